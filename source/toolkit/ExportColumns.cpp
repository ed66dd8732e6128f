/*
 * Decides which columns of a grid are exported and in what order, and lets each user change and
 * keep that choice. ExportColumns starts from the exportable columns in grid order and lays the
 * stored choice over them; ExportedColumnIndexes reduces the result to indexes for the export.
 * ShowExportColumnsDialog loads the same list into the dialog, reads it back after OK and passes
 * it to SaveExportColumns. Reading and saving both take their path from ExportColumnsFileName, so
 * the user source has to be set before either, or the choice goes to the file without a user.
 */
#include "toolkit/ExportColumns.h"

#include "platform/core/DialogButtons.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ColumnLayout.h"
#include "toolkit/ExportToExcel.h"
#include "util/PathUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::toolkit {

namespace {

// Columns holds the keys in export order, including those switched off; Off repeats the ones not
// to export. "Columns=A;C;B" with "Off=C" exports A, then B, and still remembers the place of C.
const QString kExportSection = QStringLiteral("Export");
const QString kColumnsKey = QStringLiteral("Columns");
const QString kOffKey = QStringLiteral("Off");
const QChar kSeparator = QLatin1Char(';');

std::function<QString()> &UserSource()
{
    static std::function<QString()> user;
    return user;
}

// The key ties a stored choice to a column. An unnamed column gets its index, such as "#3", so its
// stored choice applies to whichever unnamed column has that index later.
QString KeyOf(TdxTreeListColumn *c)
{
    const QString name = c->name().trimmed();
    return name.isEmpty() ? QStringLiteral("#%1").arg(c->index()) : name;
}

// The band goes in front so that equal captions under different bands can be told apart in the
// dialog: "Plan-Qty" and "Actual-Qty".
QString CaptionOf(TdxTreeListColumn *c)
{
    const QString band = c->band() ? c->band()->caption().trimmed() : QString();
    return band.isEmpty() ? c->caption() : band + QLatin1Char('-') + c->caption();
}

} // namespace

void SetExportColumnsUser(std::function<QString()> user)
{
    UserSource() = std::move(user);
}

bool IsExportableColumn(TdxTreeList *grid, TdxTreeListColumn *column)
{
    // A withheld column is refused whatever its tag. A hidden one is refused too unless its tag is
    // 2.
    if (!column || column->isWithheld() || (!column->isVisible() && column->tag() != 2))
        return false;
    // texts (tag 0), date-times (tag 2) and numbers; a column of another tag only when it holds dates
    return column->tag() == 0 || column->tag() == 2 || IsNumericExportColumn(column->tag(), column->caption()) ||
           IsDateExportColumn(grid, column);
}

QString ExportColumnsFileName(TdxTreeList *grid)
{
    // the grid as its layout names it, and the user
    const QString layout = ColumnLayoutFileName(grid);
    // A grid without a layout name has no place for a choice: ExportColumns then gives the
    // defaults and SaveExportColumns returns false.
    if (layout.isEmpty())
        return {};
    const QString user = UserSource() ? UserSource()().trimmed() : QString();
    QString name = QFileInfo(layout).completeBaseName();
    // The user name goes in as the hex digits of its UTF-8 bytes, so signs that a file name may
    // not hold cause no trouble: "Li" adds "_4c69". Without a user the name has no ending, and all
    // such sessions share one file.
    if (!user.isEmpty())
        name += QLatin1Char('_') + QString::fromLatin1(user.toUtf8().toHex());
    return QDir(util::ExpandPath(QStringLiteral("$APPDIR\\Conf\\ExportCol\\"))).filePath(name + QStringLiteral(".ini"));
}

// With grid columns A, B, C, D and a stored "Columns=C;A;X", "Off=A", the result is C, A, B, D
// with A off. X is passed over because the grid does not have it, and B and D follow switched on
// because the choice does not mention them.
QList<TExportColumn> ExportColumns(TdxTreeList *grid)
{
    QList<TExportColumn> columns;
    if (!grid)
        return columns;
    QHash<QString, int> byKey; // key -> position in columns
    for (int i = 0; i < grid->columnCount(); ++i) {
        TdxTreeListColumn *c = grid->column(i);
        if (!IsExportableColumn(grid, c))
            continue;
        byKey.insert(KeyOf(c), int(columns.size()));
        columns.append({i, KeyOf(c), CaptionOf(c), true});
    }
    const QString file = ExportColumnsFileName(grid);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return columns;
    QStringList order, off;
    try {
        TIniFile ini(file);
        order = ini.ReadString(kExportSection, kColumnsKey).split(kSeparator, Qt::SkipEmptyParts);
        off = ini.ReadString(kExportSection, kOffKey).split(kSeparator, Qt::SkipEmptyParts);
    } catch (...) {
        // A file that cannot be read counts as no choice: every exportable column, on, in grid
        // order.
        return columns;
    }
    QList<TExportColumn> chosen;
    QSet<QString> placed;
    for (const QString &key : std::as_const(order)) {
        const auto at = byKey.constFind(key.trimmed());
        // Skips keys that are no longer exportable and repeated keys, so a damaged or outdated
        // entry cannot place a column twice.
        if (at == byKey.cend() || placed.contains(at.key()))
            continue;
        placed.insert(at.key());
        chosen << columns[*at];
    }
    // the columns the choice does not know follow, as the grid orders them
    for (const TExportColumn &c : std::as_const(columns))
        if (!placed.contains(c.Key))
            chosen << c;
    const QSet<QString> offKeys(off.cbegin(), off.cend());
    bool any = false;
    for (TExportColumn &c : chosen) {
        c.On = !offKeys.contains(c.Key);
        any = any || c.On;
    }
    // a choice that leaves nothing to export is not taken
    return any ? chosen : columns;
}

// The indexes are in export order, which need not be ascending; callers should not sort them.
QList<int> ExportedColumnIndexes(TdxTreeList *grid)
{
    QList<int> indexes;
    for (const TExportColumn &c : ExportColumns(grid))
        if (c.On)
            indexes << c.Index;
    return indexes;
}

// Stores exactly the keys it is given. A column that is not exportable at the moment loses its
// stored place and comes back at the end, switched on.
bool SaveExportColumns(TdxTreeList *grid, const QList<TExportColumn> &columns)
{
    const QString file = ExportColumnsFileName(grid);
    if (file.isEmpty())
        return false;
    QStringList order, off;
    for (const TExportColumn &c : columns) {
        order << c.Key;
        if (!c.On)
            off << c.Key;
    }
    // Refuses a choice with nothing switched on, and an empty list as well, since both counts are
    // then 0. The file keeps its earlier content.
    if (off.size() == order.size())
        return false;
    return RewriteIniSection(file, kExportSection, [&order, &off](TIniFile &ini) {
        ini.WriteString(kExportSection, kColumnsKey, order.join(kSeparator));
        ini.WriteString(kExportSection, kOffKey, off.join(kSeparator));
    });
}

// True means that a choice was stored; cancelling and a failed save both give false.
bool ShowExportColumnsDialog(TdxTreeList *grid)
{
    if (!grid)
        return false;
    TExportColumnsDialog dlg(grid->view());
    dlg.LoadColumns(ExportColumns(grid));
    // The same dialog is shown again after the hint, so the order and the marks the user has set
    // are kept.
    for (;;) {
        if (RunModal(dlg) != QDialog::Accepted)
            return false;
        const QList<TExportColumn> columns = dlg.Columns();
        bool any = false;
        for (const TExportColumn &c : columns)
            any = any || c.On;
        if (any)
            return SaveExportColumns(grid, columns);
        HintBox(QStringLiteral("请至少选择一列导出！"));
    }
}

TExportColumnsDialog::TExportColumnsDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportColumnsDialog"));
    setWindowTitle(QStringLiteral("导出列设置"));
    SetPanelColour(this, QColor(213, 230, 250));
    auto *lay = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    lstColumns = new QListWidget(this);
    lstColumns->setObjectName(QStringLiteral("lstColumns"));
    body->addWidget(lstColumns, 1);
    auto *moves = new QVBoxLayout;
    btnUp = new QPushButton(QStringLiteral("上移"), this);
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnDown = new QPushButton(QStringLiteral("下移"), this);
    btnDown->setObjectName(QStringLiteral("btnDown"));
    moves->addWidget(btnUp);
    moves->addWidget(btnDown);
    moves->addStretch(1);
    body->addLayout(moves);
    lay->addLayout(body, 1);
    QPushButton *ok = nullptr, *cancel = nullptr;
    // OkCancelButtons fills ok and cancel through its reference parameters, so the two connects
    // have to come after it.
    lay->addLayout(OkCancelButtons(this, ok, cancel, QStringLiteral("确定"), false));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnUp, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { Move(1); });
    resize(360, 420);
}

void TExportColumnsDialog::LoadColumns(const QList<TExportColumn> &columns)
{
    // The full records stay here while the list shows only captions and check marks; Columns()
    // needs them to give back the key and index.
    m_columns = columns;
    lstColumns->clear();
    for (int i = 0; i < columns.size(); ++i) {
        auto *item = new QListWidgetItem(columns[i].Caption, lstColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(columns[i].On ? Qt::Checked : Qt::Unchecked);
        // The position in m_columns travels with the item, so a row still finds its record after
        // being moved.
        item->setData(Qt::UserRole, i);
    }
    if (lstColumns->count() > 0)
        lstColumns->setCurrentRow(0);
}

// Row order gives the export order and the check mark gives On; the other fields come from the
// record loaded earlier. m_columns itself is not changed.
QList<TExportColumn> TExportColumnsDialog::Columns() const
{
    QList<TExportColumn> columns;
    for (int row = 0; row < lstColumns->count(); ++row) {
        const QListWidgetItem *item = lstColumns->item(row);
        TExportColumn c = m_columns.value(item->data(Qt::UserRole).toInt());
        c.On = item->checkState() == Qt::Checked;
        columns << c;
    }
    return columns;
}

// The target is checked before the item is taken out, because the count drops by one afterwards.
// For A, B, C with A current and by = 1, taking A leaves B, C and inserting at 1 gives B, A, C.
void TExportColumnsDialog::Move(int by)
{
    const int row = lstColumns->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= lstColumns->count())
        return;
    // takeItem hands the item over to this method, and insertItem gives it back to the list with
    // its check mark and stored position intact.
    QListWidgetItem *item = lstColumns->takeItem(row);
    lstColumns->insertItem(to, item);
    // Keeps the moved row current, so pressing the button again moves the same column further.
    lstColumns->setCurrentRow(to);
}

} // namespace senvara::toolkit
