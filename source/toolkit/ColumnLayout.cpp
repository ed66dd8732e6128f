/*
 * Remembers which columns of a grid are shown, in one ini file per grid, and lets the user change
 * them in a dialog. Loading and saving both derive the file name from the object names of the grid
 * and its parents, so renaming any of these makes the grid lose its saved layout. Flags belong to
 * column positions, not captions, so reordering columns in code shifts their meaning. Loading
 * checks the whole file before it changes the grid; the dialog applies the ticks to the grid first
 * and then saves the grid's state.
 */
#include "toolkit/ColumnLayout.h"

#include "platform/core/DialogButtons.h"
#include "platform/core/IniFile.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/GridSetup.h"
#include "util/DesHex.h"
#include "util/PathUtils.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::toolkit {

namespace {

// Key of the file-name encipherment (one printable character); reading and writing use the same one.
const QString kLayoutNameKey = QStringLiteral("S");
const QString kSection = QStringLiteral("Info");
// Upper limit for a Count read from a file; a larger one marks the file as unusable.
constexpr int kMaxColumns = 10000;

QString layoutFolder()
{
    return ExpandPath(QStringLiteral("$APPDIR\\Conf\\ColIni\\"));
}

// "0" or "1" (a few spellings of the same); anything else makes the file unreadable.
bool parseFlag(const QString &text, bool &ok)
{
    const QString t = text.trimmed().toLower();
    // ok tells an unreadable text apart from a proper "0", as both return false.
    ok = true;
    if (t == QLatin1String("1") || t == QLatin1String("true"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false"))
        return false;
    ok = false;
    return false;
}

} // namespace

QString ColumnLayoutFileName(TdxTreeList *grid)
{
    if (!grid)
        return {};
    // Starts from the view where there is one, since the widget parents lead up to the form.
    // Example: grid "g" on panel "p" in form "f" gives "gpf".
    QObject *start = grid->view() ? static_cast<QObject *>(grid->view()) : grid;
    QString name = grid->objectName();
    if (name.isEmpty() && grid->view())
        name = grid->view()->objectName();
    if (name.isEmpty())
        return {}; // an unnamed grid has no file of its own
    for (QObject *o = start->parent(); o; o = o->parent()) {
        // The grid may itself be among the view's parents; its name already opens the text and
        // must not enter twice.
        if (o == grid)
            continue;
        name += o->objectName();
        // Tested after the name is appended, so the form's own name is included and whatever holds
        // the form is not.
        if (IsFormObject(o))
            break;
    }
    try {
        // Hex digits are valid in a file name whatever characters the object names contain. An
        // empty result or an exception yields no name, which the callers treat as having no file.
        const QString hex = DesEncryptToHex(name, kLayoutNameKey);
        if (hex.isEmpty())
            return {};
        return QDir(layoutFolder()).filePath(hex + QStringLiteral(".ini"));
    } catch (...) {
        return {};
    }
}

bool LoadColumnLayout(TdxTreeList *grid)
{
    if (!grid)
        return false;
    // Comes before the early returns so that a grid without a saved layout gets its tools as well.
    AttachGridTools(grid);
    const QString file = ColumnLayoutFileName(grid);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    // Read and check the whole file before touching the grid: a corrupt or foreign file changes nothing.
    QVector<bool> flags;
    try {
        TIniFile ini(file);
        if (!ini.ValueExists(kSection, QStringLiteral("Count")))
            return false;
        bool ok = false;
        const int count = ini.ReadString(kSection, QStringLiteral("Count")).trimmed().toInt(&ok);
        if (!ok || count < 1 || count > kMaxColumns)
            return false;
        // The file may come from a grid with a different number of columns. With 12 flags and 10
        // columns the last two flags are ignored; with 10 flags and 12 columns the last two
        // columns keep their own visible setting.
        const int n = std::min(count, grid->columnCount());
        flags.resize(n);
        for (int i = 0; i < n; ++i) {
            const QString key = QStringLiteral("Flag%1").arg(i);
            // A missing flag means visible, whereas a flag that is present but unreadable rejects
            // the whole file.
            if (!ini.ValueExists(kSection, key)) {
                flags[i] = true;
                continue;
            }
            flags[i] = parseFlag(ini.ReadString(kSection, key), ok);
            if (!ok)
                return false;
        }
    } catch (...) {
        return false;
    }
    // a layout that would leave no column visible is not taken
    bool anyVisible = false;
    for (int i = 0; i < flags.size(); ++i)
        anyVisible = anyVisible || flags[i];
    if (!anyVisible)
        return false;

    // All bands go off first, then each visible column switches its band on again. Setting bands
    // column by column without this step could not hide a band whose columns are all hidden.
    for (int b = 0; b < grid->bandCount(); ++b)
        grid->band(b)->setVisible(false);
    for (int i = 0; i < flags.size(); ++i) {
        TdxTreeListColumn *c = grid->column(i);
        c->setVisible(flags[i]);
        if (flags[i] && c->band())
            c->band()->setVisible(true);
    }
    return true;
}

bool SaveColumnLayout(TdxTreeList *grid)
{
    if (!grid)
        return false;
    const QString file = ColumnLayoutFileName(grid);
    if (file.isEmpty())
        return false;
    return RewriteIniSection(file, kSection, [grid](TIniFile &ini) {
        // Three columns with the middle one hidden are written as Count=3, Flag0=1, Flag1=0,
        // Flag2=1.
        ini.WriteInteger(kSection, QStringLiteral("Count"), grid->columnCount());
        for (int i = 0; i < grid->columnCount(); ++i)
            ini.WriteInteger(kSection, QStringLiteral("Flag%1").arg(i), grid->column(i)->isVisible() ? 1 : 0);
    });
}

bool RewriteIniSection(const QString &file, const QString &section, const std::function<void(TIniFile &)> &write)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    try {
        TIniFile ini(file);
        // Without the erase, flags of columns that no longer exist would stay behind in the
        // section.
        ini.EraseSection(section);
        write(ini);
        ini.UpdateFile();
    } catch (...) {
        // Exceptions thrown by the write callback also end here and become a plain false.
        return false;
    }
    return true;
}

void ShowColumnDialog(TdxTreeList *grid)
{
    if (!grid)
        return;
    TColumnDialog dlg(grid->view());
    dlg.LoadColumns(grid);
    if (RunModal(dlg) != QDialog::Accepted)
        return;
    // Must come before the save, which reads visibility from the grid and not from the dialog.
    dlg.ApplyColumns(grid);
    SaveColumnLayout(grid);
}

TColumnDialog::TColumnDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ColumnDialog"));
    setWindowTitle(QStringLiteral("列控制显示"));
    SetPanelColour(this, QColor(213, 230, 250));
    auto *lay = new QVBoxLayout(this);
    ckbColumns = new QListWidget(this);
    ckbColumns->setObjectName(QStringLiteral("ckbColumns"));
    lay->addWidget(ckbColumns, 1);
    auto *panel = new QWidget(this);
    SetPanelColour(panel, QColor(213, 230, 250));
    QPushButton *ok = nullptr, *cancel = nullptr;
    OkCancelButtons(this, ok, cancel, QStringLiteral("确定"), true, panel);
    lay->addWidget(panel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, 400);
}

// Adds the entries in column order, so that a list row number equals the column index.
// ApplyColumns depends on this, so the list must not be sorted or filtered.
void TColumnDialog::LoadColumns(TdxTreeList *grid)
{
    ckbColumns->clear();
    if (!grid)
        return;
    for (int i = 0; i < grid->columnCount(); ++i) {
        TdxTreeListColumn *c = grid->column(i);
        const QString bandCap = c->band() ? c->band()->caption() : QString();
        // Band "A" with column "B" reads "A-B", which tells apart equal captions under different
        // bands.
        const QString text = bandCap.isEmpty() ? c->caption() : bandCap + QLatin1Char('-') + c->caption();
        auto *item = new QListWidgetItem(text, ckbColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c->isVisible() ? Qt::Checked : Qt::Unchecked);
        // The entry stays in the list, greyed, rather than being left out, which would shift the
        // rows after it. Its tick cannot be changed and goes back to the column as it was loaded.
        if (c->isWithheld()) // the user's rights hide it: not his to show
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
    }
}

void TColumnDialog::ApplyColumns(TdxTreeList *grid)
{
    if (!grid)
        return;
    for (int b = 0; b < grid->bandCount(); ++b)
        grid->band(b)->setVisible(false);
    // Keeps the index valid on both sides should the grid's column count differ from when the list
    // was filled.
    const int n = std::min(ckbColumns->count(), grid->columnCount());
    for (int i = 0; i < n; ++i) {
        const bool on = ckbColumns->item(i)->checkState() == Qt::Checked;
        TdxTreeListColumn *c = grid->column(i);
        if (on && c->band())
            c->band()->setVisible(true);
        c->setVisible(on);
    }
}

} // namespace senvara::toolkit
