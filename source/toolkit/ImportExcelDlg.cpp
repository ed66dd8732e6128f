/*
 * Imports rows of an Excel or CSV sheet into a data set through a dialog in which each field is
 * mapped to a sheet column. Opening a file replaces the workbook, shows its active sheet and tries
 * to map the fields, first from a row of headings, then from the columns kept for this kind of
 * import. The user can change that mapping by clicking a column or taking the preset one. The
 * import then walks the rows, appends a record for each row with data, and asks what to keep when
 * rows were refused or the run was cancelled. The mapping lives as text in the left-hand table,
 * with the markers over the column headings following it, so both have to change together. The
 * entry functions at the end prepare the form before running it modally and return its result: 1
 * for an import, 2 for the exit button.
 */
#include "toolkit/ImportExcelDlg.h"

#include "platform/core/EditEntry.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/data/DataSet.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/Workbook.h"
#include "toolkit/LongRun.h"
#include "util/PathUtils.h"
#include "util/Variants.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QShowEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <type_traits>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::toolkit {

namespace {

const QString kLoadError = QStringLiteral("无效的Excel格式或文件正被其他程序使用中！");
const QString kCsvLoadError = QStringLiteral("无法读取CSV文件，或文件正被其他程序使用中！");
// The shade of required fields in the mapping sheet and the colour of column markers.
const QColor kRequiredShade(255, 230, 153);
const QColor kSkyBlue(166, 202, 240);
// After this many consecutive rows without data the import stops.
constexpr int kMaxSkippedRows = 20;
// A sheet of exactly 2000 rows is still imported without the progress window, and so cannot be
// cancelled; 2001 rows get one.
constexpr int kProgressThreshold = 2000;
// The rows searched for the headings: an export's title above them, a few lines of a supplier's letterhead.
constexpr int kHeadingRowsSearched = 10;

// The mappings users made, by the kind of import: "<field>=<column>|<heading>".
QString KeptMappingFile()
{
    return ExpandPath(QStringLiteral("$APPDIR\\Conf\\ImportMap.ini"));
}

// Field definitions may carry a required mark (a member "Required"); older definitions do not.
template <class D>
bool DefRequired(const D &d)
{
    // The test has to stay inside a template: there a D without the member makes the requires
    // expression false, while in an ordinary function the same expression would not compile.
    if constexpr (requires { d.Required; })
        return bool(d.Required);
    else
        return false;
}

// Goes by the text after the last dot, in any case, so "a.b.CSV" counts. The answer picks both the
// reader and the wording of the load error.
bool IsCsvFile(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
}

void ShowLoadError(const QString &detail, bool csv)
{
    const QString text = csv ? kCsvLoadError : kLoadError;
    TMessageRequest r;
    r.kind = TMessageKind::Error;
    r.caption = QStringLiteral("导入错误：");
    r.text = detail.isEmpty() ? text : text + u'\n' + detail;
    r.buttons = {mrOk};
    MessagePresenter().Message(r);
}

// Tries written dates first and a bare day number last, and returns an invalid QDateTime when
// nothing fits. The order matters for digits alone: "20240305" is taken by yyyyMMdd, while "45356"
// fits no format and goes on to the day number.
QDateTime ReadDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() == 10) { // the common "yyyy-MM-dd" first, cheaply
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    static const char *const formats[] = {
        "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy-M-d H:mm:ss", "yyyy-M-d H:mm", "yyyy-M-d",
        "yyyy/M/d H:mm:ss",    "yyyy/M/d H:mm",    "yyyy/M/d",   "yyyy.M.d",         "yyyyMMdd",      "yyyy年M月d日",
        "yyyy-MM-ddTHH:mm:ss", "HH:mm:ss",         "H:mm",
    };
    // A format has to match the whole text, and the first one that does wins, so a new format
    // belongs after the ones it could be confused with.
    for (const char *f : formats) {
        const QString fmt = QString::fromUtf8(f);
        QDateTime dt = QDateTime::fromString(t, fmt);
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(t, fmt);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
            else if (const QTime tm = QTime::fromString(t, fmt); tm.isValid())
                dt = sheet::SerialToDateTime(tm.msecsSinceStartOfDay() / 86400000.0);
        }
        if (dt.isValid())
            return dt;
    }
    // A day number (a date cell that lost its date format).
    double serial = 0;
    // The value is read as a double, so a fraction of a day is passed on with the number. Numbers
    // below 1, or from 2958466 up, are not taken as days and leave the result invalid.
    if (ReadNumber(t, serial) && serial >= 1 && serial < 2958466)
        return sheet::SerialToDateTime(sheet::Excel1900ToSerial(serial));
    return {};
}

// Text that is neither one of the listed words nor a number other than 0 counts as false: "是", "Y"
// and "2" give true, while "0", "否" and "abc" give false without an error.
bool ReadBool(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("y") ||
        t == QStringLiteral("是") || t == QStringLiteral("真"))
        return true;
    double n = 0;
    return ReadNumber(t, n) && n != 0;
}

} // namespace

// The data book: a sheet shown as a table with lettered columns and numbered rows.
class TSheetBookModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The model only borrows the sheet, which lives in the form's workbook. Pass nullptr before
    // that workbook is replaced or freed. The reset brackets the change because the row and column
    // counts change with the sheet.
    void setSheet(const sheet::Sheet *s)
    {
        beginResetModel();
        m_sheet = s;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Shows at least 100 rows, and columnCount at least 26 columns, so a small sheet or none
        // still fills the view. An index from the view can therefore lie outside the sheet's own
        // rows and columns: a sheet of 5 columns can be clicked in its 20th.
        return parent.isValid() ? 0 : std::max(m_sheet ? m_sheet->rowCount() : 0, 100);
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : std::max(m_sheet ? m_sheet->columnCount() : 0, 26);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_sheet || !index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return m_sheet->text(index.row(), index.column());
        if (role == Qt::ToolTipRole) // a cell's text as it stands, never as markup
            return PlainToolTip(m_sheet->text(index.row(), index.column()));
        if (role == Qt::TextAlignmentRole) {
            const auto t = m_sheet->cell(index.row(), index.column()).type;
            return int((t == sheet::CellType::Number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // Rows are numbered from 1 here while the code counts from 0. The import's messages use
        // the same r + 1, so the row a message names is the row the user sees.
        return o == Qt::Horizontal ? sheet::ColumnName(section) : QString::number(section + 1);
    }

private:
    const sheet::Sheet *m_sheet = nullptr;
};

// Starts with an empty workbook rather than a null one, so later code tests m_book->active() and
// not m_book itself. The mapping table has no rows until Prepare is called, which must happen
// before a file is opened.
TImportExcelForm::TImportExcelForm(TDataSet *DataSet, QWidget *parent)
    : QDialog(parent), m_data(DataSet), m_book(std::make_unique<sheet::Workbook>())
{
    setObjectName(QStringLiteral("ImportExcelForm"));
    setWindowTitle(QStringLiteral("数据导入"));

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_acOpen = bar->addAction(QStringLiteral("打开Excel"));
    m_acOpen->setObjectName(QStringLiteral("acOpen"));
    m_acPreset = bar->addAction(QStringLiteral("按默认列对应"));
    m_acPreset->setObjectName(QStringLiteral("acPreset"));
    m_acGet = bar->addAction(QStringLiteral("导入数据"));
    m_acGet->setObjectName(QStringLiteral("acGet"));
    m_acClose = bar->addAction(QStringLiteral("退出"));
    m_acClose->setObjectName(QStringLiteral("acClose"));
    connect(m_acOpen, &QAction::triggered, this, Guarded([this] { acOpenExecute(); }));
    connect(m_acPreset, &QAction::triggered, this, Guarded([this] { acPresetExecute(); }));
    connect(m_acGet, &QAction::triggered, this, Guarded([this] { acGetExecute(); }));
    connect(m_acClose, &QAction::triggered, this, Guarded([this] { acCloseExecute(); }));

    m_mapping = new QTableWidget(this);
    m_mapping->setObjectName(QStringLiteral("cxSSLeft"));
    m_mapping->setColumnCount(2);
    m_mapping->horizontalHeader()->hide();
    m_mapping->verticalHeader()->hide();
    m_mapping->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_mapping->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_mapping->setSelectionMode(QAbstractItemView::SingleSelection);
    m_mapping->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mapping->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_mapping->setColumnWidth(1, 50);

    m_model = new TSheetBookModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("cxSpreadSheet"));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tabSheets"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->hide();
    // Acts only when the tab differs from the sheet already shown, so a signal for the current
    // sheet does not map it a second time.
    connect(m_tabs, &QTabBar::currentChanged, this, Guarded([this] {
                if (m_tabs->currentIndex() >= 0 && m_tabs->currentIndex() != m_book->activeSheet)
                    showSheet(m_tabs->currentIndex());
            }));

    // A child of the viewport, not of the view, because cxSpreadSheetClick places it with
    // visualRect, which is in viewport coordinates.
    m_chooser = new QComboBox(m_view->viewport());
    m_chooser->setObjectName(QStringLiteral("cbbField"));
    m_chooser->hide();
    // This signal also fires when code changes the index, so code that fills or presets the
    // chooser blocks its signals; otherwise it would reassign the column clicked last.
    connect(m_chooser, &QComboBox::currentIndexChanged, this, [this](int i) { GuardUi([&] { cbbFieldChange(i); }); });
    connect(m_view, &QTableView::clicked, this,
            [this](const QModelIndex &i) { GuardUi([&] { cxSpreadSheetClick(i.row(), i.column()); }); });
    // Markers follow horizontal scrolling and column resizing; the chooser hides when its cell moves.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        placeMarkers();
        m_chooser->hide();
    });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_chooser, &QWidget::hide);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeMarkers(); });

    auto *right = new QWidget(this);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    rl->addWidget(m_view);
    rl->addWidget(m_tabs);
    auto *split = new QSplitter(this);
    split->addWidget(m_mapping);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 680});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(split);
    m_model->setSheet(nullptr);
}

TImportExcelForm::~TImportExcelForm() = default;

// Lays out one table row per field and fixes the offsets the other methods rely on: field f sits
// in table row f + 1 below the titles, and at chooser entry f + 1 after the blank one. It reads
// the field definitions once, so the data set must have its fields by then. Fields start unmapped,
// shown as -1.
void TImportExcelForm::Prepare(int StartColumn, const QList<int> &ColumnNumbers, const QStringList &RequiredFields)
{
    const auto &defs = m_data->FieldDefs();
    m_mapping->setRowCount(int(defs.size()) + 1);
    auto item = [](const QString &t) {
        auto *i = new QTableWidgetItem(t);
        i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        return i;
    };
    m_mapping->setItem(0, 0, item(QStringLiteral("字段名")));
    m_mapping->setItem(0, 1, item(QStringLiteral("列号")));
    QFont bold = m_mapping->font();
    bold.setBold(true);
    m_mapping->item(0, 0)->setFont(bold);
    m_mapping->item(0, 1)->setFont(bold);
    m_required.assign(defs.size(), false);
    m_preset.clear();
    m_chooser->blockSignals(true);
    m_chooser->clear();
    m_chooser->addItem(QString());
    for (size_t f = 0; f < defs.size(); ++f) {
        const int row = int(f) + 1;
        m_mapping->setItem(row, 0, item(defs[f].Name));
        m_mapping->setItem(row, 1, item(QStringLiteral("-1")));
        // A field is required when either its own definition or the caller's list says so; the
        // list is compared without regard to case.
        m_required[f] = DefRequired(defs[f]) || RequiredFields.contains(defs[f].Name, Qt::CaseInsensitive);
        if (m_required[f]) {
            for (int c = 0; c < 2; ++c) {
                m_mapping->item(row, c)->setBackground(kRequiredShade);
                m_mapping->item(row, c)->setToolTip(QStringLiteral("必添字段"));
            }
        }
        // Columns count from 0, so 0 is column A. With StartColumn 1 and ColumnNumbers {3, 5},
        // fields 0 and 1 get 3 and 5, and field 2, beyond the list, gets 2 + 1 = 3. Such a clash
        // is allowed here and settled in acPresetExecute.
        m_preset << (int(f) < ColumnNumbers.size() ? ColumnNumbers[int(f)] : int(f) + StartColumn);
        m_chooser->addItem(defs[f].Name);
    }
    m_chooser->blockSignals(false);
}

bool TImportExcelForm::IsRequired(int fieldIndex) const
{
    return fieldIndex >= 0 && fieldIndex < int(m_required.size()) && m_required[size_t(fieldIndex)];
}

// Reads the mapping back from the table's text, which is its only store. A missing row, an empty
// text or a negative number all come back as -1, so callers need only test for c < 0; text that is
// not a whole number raises an error.
int TImportExcelForm::ColumnOfField(int fieldIndex) const
{
    const QTableWidgetItem *i = m_mapping->item(fieldIndex + 1, 1);
    if (!i)
        return -1;
    const QString t = i->text().trimmed();
    if (t.isEmpty())
        return -1;
    bool ok = false;
    const int c = t.toInt(&ok);
    if (!ok)
        RaiseError(QStringLiteral("'%1' is not a valid integer value").arg(t));
    return c < 0 ? -1 : c;
}

// Expects a column of 0 or more: -1 would match the first unmapped field. An empty result means
// the column is free.
QString TImportExcelForm::FieldOfColumn(int column) const
{
    for (int f = 0; f < m_data->FieldCount(); ++f)
        if (ColumnOfField(f) == column)
            return m_data->FieldDefs()[size_t(f)].Name;
    return {};
}

QLineEdit *TImportExcelForm::ColumnMarker(int column) const
{
    for (const auto &[c, m] : m_markers)
        if (c == column)
            return m;
    return nullptr;
}

void TImportExcelForm::setMapping(int fieldIndex, int column)
{
    if (QTableWidgetItem *i = m_mapping->item(fieldIndex + 1, 1))
        i->setText(QString::number(column));
}

// Deleting the widget also takes it out of its parent header, so the list entry must go in the
// same step or placeMarkers would use a dangling pointer. A column without a marker is left as it
// is.
void TImportExcelForm::removeMarker(int column)
{
    for (auto it = m_markers.begin(); it != m_markers.end();) {
        if (it->first == column) {
            delete it->second;
            it = m_markers.erase(it);
        } else {
            ++it;
        }
    }
}

// Removes the column's earlier marker first, which keeps it to one marker per column. The header
// is the parent, so marker positions are header coordinates and the header's layout does not move
// them; placeMarkers does.
void TImportExcelForm::addMarker(int column, const QString &fieldName)
{
    removeMarker(column);
    auto *m = new QLineEdit(fieldName, m_view->horizontalHeader());
    m->setObjectName(QStringLiteral("btn%1").arg(column));
    m->setReadOnly(true);
    m->setFrame(false);
    m->setAlignment(Qt::AlignCenter);
    m->setFocusPolicy(Qt::NoFocus);
    QPalette p = m->palette();
    p.setColor(QPalette::Base, kSkyBlue);
    m->setPalette(p);
    m->setAutoFillBackground(true);
    m_markers.emplace_back(column, m);
    placeMarkers();
}

void TImportExcelForm::placeMarkers()
{
    QHeaderView *h = m_view->horizontalHeader();
    for (const auto &[c, m] : m_markers) {
        // The position is negative as soon as a column's left edge leaves the view, so a column
        // scrolled halfway out already loses its marker. The second test hides markers of columns
        // that a narrower sheet does not show; they stay in the list and reappear with a wide
        // enough sheet.
        const int x = h->sectionViewportPosition(c);
        if (x < 0 || c >= m_model->columnCount()) { // scrolled out to the left
            m->hide();
            continue;
        }
        m->setGeometry(x, 0, h->sectionSize(c), std::max(h->height(), m->sizeHint().height()));
        m->show();
        m->raise();
    }
}

void TImportExcelForm::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    placeMarkers();
}

void TImportExcelForm::showEvent(QShowEvent *e)
{
    // A spontaneous show comes from the window system, for example on restoring a minimized
    // window, and must not move the dialog. m_placed limits the placing to the first show, and a
    // size set explicitly beforehand is respected.
    if (!e->spontaneous() && !m_placed) {
        m_placed = true;
        if (!testAttribute(Qt::WA_Resized))
            PlaceOnMainWindow(this, 0.85, 0.9, QSize(640, 420));
    }
    QDialog::showEvent(e);
}

// The order matters: activeSheet is set first because active() and matchTitles go by it, and the
// model gets its sheet before placeMarkers asks it for its column count. The mapping of the sheet
// shown before stays for fields that matchTitles does not assign.
void TImportExcelForm::showSheet(int index)
{
    m_chooser->hide();
    m_book->activeSheet = index;
    m_model->setSheet(m_book->active());
    matchTitles();
    placeMarkers();
}

// Compares whole texts, trimmed and in any case, with the field's name and then its captions; a
// heading that merely contains the name does not match. Blank text names no field, which keeps
// empty cells from matching an empty caption.
bool TImportExcelForm::namesField(int fieldIndex, const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty() || fieldIndex < 0 || fieldIndex >= m_data->FieldCount())
        return false;
    const QString &name = m_data->FieldDefs()[size_t(fieldIndex)].Name;
    if (name.compare(t, Qt::CaseInsensitive) == 0)
        return true;
    for (const QString &caption : m_captions.value(name))
        if (caption.trimmed().compare(t, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TImportExcelForm::matchTitles()
{
    // A sheet that names the fields in a row of headings (a sheet the program exported, below its title; a
    // template; a file mapped by hand before) is mapped by those headings; fields without a heading keep what they
    // had. The row naming the most fields is the headings.
    m_headingRow = -1;
    const sheet::Sheet *s = m_book->active();
    if (!s)
        return;
    int most = 0;
    for (int r = 0; r < std::min(s->rowCount(), kHeadingRowsSearched); ++r) {
        QSet<int> named;
        for (int c = 0; c < s->columnCount(); ++c)
            for (int f = 0; f < m_data->FieldCount(); ++f)
                if (namesField(f, s->text(r, c))) {
                    named.insert(f);
                    break;
                }
        // Counts distinct fields, so a name repeated in a row counts once. The strict comparison
        // gives a tie to the upper row: with 0 matches in row 0 and 4 each in rows 2 and 5, row 2
        // becomes the heading row. A single match is enough.
        if (named.size() > most) {
            most = int(named.size());
            m_headingRow = r;
        }
    }
    if (m_headingRow < 0) {
        applyKeptMapping();
        return;
    }
    // the first column naming a field takes it
    QSet<int> taken;
    // Goes from left to right, so a second column with the same heading is passed over once its
    // field is taken. Where two fields share a caption, the first such column goes to the field of
    // lower index and the next one to the other field.
    for (int c = 0; c < s->columnCount(); ++c)
        for (int f = 0; f < m_data->FieldCount(); ++f)
            if (!taken.contains(f) && namesField(f, s->text(m_headingRow, c))) {
                taken.insert(f);
                assignColumn(f, c);
                break;
            }
}

// Replaces the whole set, including headings that KeepMappingAs added, so it must be called before
// KeepMappingAs. Captions are looked up by the exact field name.
void TImportExcelForm::SetFieldCaptions(const QHash<QString, QStringList> &captions)
{
    m_captions = captions;
}

// Turns kept headings into extra captions, so it has to run before a file is opened. A line
// "材料名称=3|品名" gives the field 材料名称 and the heading 品名; the column 3 is ignored here, and a further
// "=" inside the heading survives. An empty kind switches off both reading and keeping.
void TImportExcelForm::KeepMappingAs(const QString &kind)
{
    m_keptKind = kind;
    if (kind.isEmpty())
        return;
    // the headings kept name their fields as the captions do
    const TIniFile ini(KeptMappingFile());
    for (const QString &line : ini.ReadSectionValues(kind)) {
        const QString field = line.section(QLatin1Char('='), 0, 0);
        const QString heading = line.section(QLatin1Char('='), 1).section(QLatin1Char('|'), 1).trimmed();
        if (!heading.isEmpty() && !m_captions.value(field).contains(heading))
            m_captions[field] << heading;
    }
}

void TImportExcelForm::applyKeptMapping()
{
    // a sheet without headings the import knows takes the columns kept for the kind, when they were kept from a
    // sheet without headings too (a column kept by its heading goes only where that heading is)
    const sheet::Sheet *s = m_book->active();
    if (m_keptKind.isEmpty() || !s)
        return;
    const TIniFile ini(KeptMappingFile());
    for (int f = 0; f < m_data->FieldCount(); ++f) {
        const QString kept = ini.ReadString(m_keptKind, m_data->FieldDefs()[size_t(f)].Name);
        // "3|品名" was kept with a heading, so its column is not used blindly; "3|" has none and is
        // applied when the sheet has a fourth column. A field without an entry fails the number
        // test below and stays as it was.
        if (!kept.section(QLatin1Char('|'), 1).trimmed().isEmpty())
            continue;
        bool ok = false;
        const int column = kept.section(QLatin1Char('|'), 0, 0).trimmed().toInt(&ok);
        if (ok && column >= 0 && column < s->columnCount())
            assignColumn(f, column);
    }
}

// Runs after the rows are read, because it needs m_firstDataRow as well as the final mapping.
// Nothing is kept without a kind.
void TImportExcelForm::keepMapping() const
{
    const sheet::Sheet *s = m_book->active();
    if (m_keptKind.isEmpty() || !s)
        return;
    try {
        TIniFile ini(KeptMappingFile());
        // Clears the section first, so a field that is no longer mapped does not keep its old
        // column.
        ini.EraseSection(m_keptKind);
        // The headings: the heading row, else the row above the first row imported when it holds words where the
        // data holds numbers (a heading row the import did not know).
        int headingRow = m_headingRow;
        if (headingRow < 0 && m_firstDataRow > 0) {
            bool words = false;
            for (int f = 0; f < m_data->FieldCount(); ++f) {
                const TFieldType type = m_data->FieldDefs()[size_t(f)].DataType;
                const int c = ColumnOfField(f);
                if (c < 0 || (type != TFieldType::Float && type != TFieldType::Currency &&
                              type != TFieldType::Integer && type != TFieldType::LargeInt))
                    continue;
                double n = 0;
                const QString text = s->text(m_firstDataRow - 1, c).trimmed();
                // Each mapped numeric field must have words above the first imported row; one
                // blank or number there ends the search with no heading. With a quantity column
                // reading "数量" in row 0 and 5 in row 1, row 0 is taken as the headings. Without a
                // mapped numeric field nothing is concluded.
                words = !text.isEmpty() && !ReadNumber(text, n);
                if (!words)
                    break;
            }
            if (words)
                headingRow = m_firstDataRow - 1;
        }
        for (int f = 0; f < m_data->FieldCount(); ++f) {
            const int c = ColumnOfField(f);
            if (c < 0)
                continue;
            // The bar separates column and heading in the stored value, so it is removed from the
            // heading to keep the value readable in KeepMappingAs.
            const QString heading =
                headingRow >= 0 ? s->text(headingRow, c).trimmed().remove(QLatin1Char('|')) : QString();
            ini.WriteString(m_keptKind, m_data->FieldDefs()[size_t(f)].Name,
                            QString::number(c) + QLatin1Char('|') + heading);
        }
    } catch (const EIniFileError &) {
        // the settings cannot be written: the import is done all the same, the next file is mapped anew
    }
}

// Keeps fields and columns paired one to one. Moving field 2 from column 4 to column 1, held by
// field 0, sets field 0 to -1, removes the markers of columns 1 and 4, and marks column 1 for
// field 2. A field index out of range, such as -1, only frees the column.
void TImportExcelForm::assignColumn(int fieldIndex, int column)
{
    // the column's former field and the field's former column lose their markers
    for (int f = 0; f < m_data->FieldCount(); ++f)
        if (ColumnOfField(f) == column)
            setMapping(f, -1);
    removeMarker(column);
    if (fieldIndex < 0 || fieldIndex >= m_data->FieldCount())
        return;
    // When the field already had this very column, the loop above has reset it, so there is no old
    // column left to clear here.
    if (const int old = ColumnOfField(fieldIndex); old >= 0)
        removeMarker(old);
    setMapping(fieldIndex, column);
    addMarker(column, m_data->FieldDefs()[size_t(fieldIndex)].Name);
}

// The answer depends on the current mapping: the name or caption must stand in the column mapped
// to that field, and the same word in another column does not count. One such cell is enough, so
// the import asks this only until data has begun.
bool TImportExcelForm::IsTitleRow(int row) const
{
    // a row in which a mapped cell holds its own field's name is the titles, not data
    const sheet::Sheet *s = m_book->active();
    if (!s)
        return false;
    for (int f = 0; f < m_data->FieldCount(); ++f)
        if (const int c = ColumnOfField(f); c >= 0 && namesField(f, s->text(row, c)))
            return true;
    return false;
}

bool TImportExcelForm::loadCsv(const QString &fileName, sheet::Workbook &book, QString &error)
{
    // Every column as it stands: the mapping decides which ones are read, and a cell that is no number for a
    // numeric field is reported with its row when the data is imported.
    sheet::Sheet raw;
    sheet::ReadOptions options;
    if (!sheet::ReadCsv(fileName, raw, &error, options))
        return false;
    raw.name = QFileInfo(fileName).completeBaseName();
    book.sheets.push_back(std::move(raw));
    book.activeSheet = 0;
    return true;
}

// Reads into a new workbook and swaps it in only on success, so a failed or stopped read leaves
// the sheet and its mapping as they were.
bool TImportExcelForm::OpenFile(const QString &fileName)
{
    m_chooser->hide();
    auto book = std::make_unique<sheet::Workbook>();
    QString error;
    bool ok;
    {
        // a file that takes a while to read shows the long run's window (LongRun.h) and can be stopped
        TLongRun run(QStringLiteral("导入Excel"), QStringLiteral("正在读取文件…"), 1000, 800);
        sheet::ReadOptions options;
        options.progress = [&](qint64 done, qint64 total) {
            // Progress runs from 0 to 1000, so 3 of 4 bytes give 750. With an unknown total the
            // bar keeps its position, which also avoids dividing by zero. Step's answer goes back
            // to the reader, which is how a stop reaches it.
            return run.Step(total > 0 ? int(std::min<qint64>(1000, done * 1000 / total)) : run.Position());
        };
        if (IsCsvFile(fileName))
            ok = loadCsv(fileName, *book, error);
        else
            ok = sheet::ReadWorkbook(fileName, *book, &error, options);
    }
    if (!ok || book->sheets.empty()) {
        ShowLoadError(error, IsCsvFile(fileName));
        return false;
    }
    // The model still points into the old workbook, which the next line frees, so it has to let go
    // first.
    m_model->setSheet(nullptr);
    m_book = std::move(book);
    // Removing and adding tabs changes the current index, which would call showSheet for
    // half-built tabs. With the signals blocked, the sheet is shown by the explicit call below.
    m_tabs->blockSignals(true);
    while (m_tabs->count())
        m_tabs->removeTab(0);
    for (const auto &s : m_book->sheets)
        m_tabs->addTab(s.name);
    m_tabs->setCurrentIndex(m_book->activeSheet);
    m_tabs->setVisible(m_book->sheets.size() > 1);
    m_tabs->blockSignals(false);
    showSheet(m_book->activeSheet);
    return true;
}

void TImportExcelForm::acOpenExecute()
{
    m_chooser->hide();
    QString fileName;
    if (!SelectOpenFile(fileName, QStringLiteral("Excel文件 |*.xls;*.xlsx;*.csv")) || fileName.isEmpty())
        return;
    OpenFile(fileName);
}

void TImportExcelForm::cxSpreadSheetClick(int row, int column)
{
    if (row < 0 || column < 0 || row >= m_model->rowCount() || column >= m_model->columnCount())
        return;
    const QModelIndex idx = m_model->index(row, column);
    m_view->setCurrentIndex(idx);
    // Scrolling hides the chooser through the scroll bar connections, so this comes before the
    // chooser is placed and shown; visualRect also needs the final position.
    m_view->scrollTo(idx);
    m_row = row;
    m_column = column;
    // The chooser shows the field now assigned to this column.
    const QString field = FieldOfColumn(column);
    m_chooser->blockSignals(true);
    m_chooser->setCurrentIndex(field.isEmpty() ? 0 : std::max(0, m_chooser->findText(field)));
    m_chooser->blockSignals(false);
    m_chooser->setGeometry(m_view->visualRect(idx));
    m_chooser->show();
    m_chooser->raise();
}

// Entry 0 is the blank one and entry n stands for field n - 1. The blank entry, or no entry at
// all, becomes -1, which makes assignColumn free the clicked column.
void TImportExcelForm::cbbFieldChange(int index)
{
    if (m_column < 0)
        return;
    assignColumn(index > 0 && index <= m_data->FieldCount() ? index - 1 : -1, m_column);
}

// Replaces the whole mapping, including columns chosen by hand. All fields are written before
// clashes are settled, so the later field wins: presets 3, 5, 3 end as -1, 5, 3.
void TImportExcelForm::acPresetExecute()
{
    for (const auto &[c, m] : m_markers)
        delete m;
    m_markers.clear();
    for (int f = 0; f < m_data->FieldCount(); ++f) {
        const int c = f < m_preset.size() ? m_preset[f] : -1;
        setMapping(f, c < 0 ? -1 : c);
    }
    // One marker per assigned column (a column named twice keeps its last field).
    for (int f = 0; f < m_data->FieldCount(); ++f) {
        const int c = ColumnOfField(f);
        if (c < 0)
            continue;
        for (int g = 0; g < f; ++g)
            if (ColumnOfField(g) == c)
                setMapping(g, -1);
        addMarker(c, m_data->FieldDefs()[size_t(f)].Name);
    }
}

// Ranges add up: with several for one field, a value has to lie in all of them. They apply to
// Integer fields only.
void TImportExcelForm::SetWholeNumberRange(const TWholeNumberRange &range)
{
    m_ranges << range;
}

// Writes one cell into the record being edited, so the caller must have called Append. An empty
// result means the cell was accepted; any other text is the reason for refusing it, worded to
// follow the quoted value in the message.
QString TImportExcelForm::assignCellText(int f, const QString &text, const sheet::Cell *cell)
{
    const QString noNumber = QStringLiteral("不是数字");
    const TField field = m_data->Fields(f);
    switch (field.DataType()) {
    case TFieldType::String:
    case TFieldType::Memo: {
        QString t = text;
        // Line breaks are dropped rather than replaced, so "A" and "B" on two lines become "AB".
        // Text fields are written even when the cell is blank, unlike the types below.
        t.remove(u'\n');
        t.remove(u'\r');
        field.SetAsString(t.trimmed());
        return {};
    }
    default: break;
    }
    if (text.trimmed().isEmpty())
        return {}; // a blank cell leaves other fields untouched
    switch (field.DataType()) {
    case TFieldType::Integer: {
        bool ok = false;
        // Only a plain whole number passes: "12" is taken, while "12.5" and "1,000" are refused.
        const int v = text.trimmed().toInt(&ok);
        if (!ok)
            return noNumber;
        const QString &name = m_data->FieldDefs()[size_t(f)].Name;
        // Both limits are included: with 0 to 100, 100 passes and 101 is refused. The field name
        // must match exactly, including case.
        for (const TWholeNumberRange &range : std::as_const(m_ranges))
            if (range.Field == name && (v < range.Minimum || v > range.Maximum))
                return QStringLiteral("不是") + WholeNumberRangeText(range.Minimum, range.Maximum);
        field.SetAsInteger(v);
        break;
    }
    case TFieldType::LargeInt: {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        if (!ok)
            return noNumber;
        field.SetAsLargeInt(v);
        break;
    }
    case TFieldType::Float:
    case TFieldType::Currency: {
        double v = 0;
        // A number cell gives its stored value directly, so its text is parsed only for other
        // cells, such as numbers typed as text.
        if (cell && cell->type == sheet::CellType::Number)
            v = cell->number;
        else if (!ReadNumber(text, v))
            return noNumber;
        field.SetAsFloat(v);
        break;
    }
    case TFieldType::Boolean: field.SetAsBoolean(ReadBool(text)); break;
    case TFieldType::DateTime: {
        // A date cell is converted directly and other cells go through ReadDateTime. Text that
        // cannot be read empties the field and does not refuse the row, unlike a bad number.
        const QDateTime dt = cell && cell->type == sheet::CellType::Date ? cell->dateTime() : ReadDateTime(text);
        if (dt.isValid())
            field.SetAsDateTime(dt);
        else
            field.Clear();
        break;
    }
    default: field.SetAsString(text); break;
    }
    return {};
}

// Removes the records of this run only; those the data set held before are not in the list. It
// goes from the last to the first and passes over a bookmark that is no longer found.
void TImportExcelForm::dropAppended(const QList<qint64> &bookmarks)
{
    for (auto it = bookmarks.rbegin(); it != bookmarks.rend(); ++it)
        if (m_data->GotoBookmark(*it))
            m_data->Delete();
}

// Checks the mapping, then reads the rows once from top to bottom. The early returns leave the
// dialog open with its mapping, so the user can correct it and try again; only reaching the end
// keeps the mapping and closes the dialog.
void TImportExcelForm::acGetExecute()
{
    m_chooser->hide();
    const int fieldCount = m_data->FieldCount();
    std::vector<int> columns(size_t(fieldCount), -1);
    bool anyMapped = false;
    for (int f = 0; f < fieldCount && !anyMapped; ++f)
        anyMapped = ColumnOfField(f) >= 0;
    if (!anyMapped) {
        HintBox(QStringLiteral("没有字段对应到Excel列，请先点击Excel列的单元格选择字段，或点“按默认列对应”！"));
        return;
    }
    for (int f = 0; f < fieldCount; ++f) {
        columns[size_t(f)] = ColumnOfField(f);
        if (IsRequired(f) && columns[size_t(f)] < 0) {
            HintBox(QStringLiteral("必添字段:") + m_data->FieldDefs()[size_t(f)].Name +
                    QStringLiteral("未定义列,不能导入数据!"));
            m_mapping->setFocus();
            m_mapping->selectRow(f + 1);
            return;
        }
    }
    const sheet::Sheet *s = m_book->active();
    const int rows = s ? s->rowCount() : 0;
    QList<qint64> appended;
    QStringList failedRows;
    int failedCount = 0;
    std::unique_ptr<TLongRun> progress;
    if (rows > kProgressThreshold)
        progress = std::make_unique<TLongRun>(QStringLiteral("导入Excel"), QStringLiteral("正在导入数据…"), rows, 500);

    m_data->DisableControls();
    // A guard object, so that the controls are enabled again on every way out, including the early
    // returns and an exception.
    struct Enable {
        TDataSet *d;
        ~Enable() { d->EnableControls(); }
    } enable{m_data};
    QStringList values(fieldCount);
    int skipped = 0;
    bool dataStarted = false;
    m_titleRowsSkipped = 0;
    int firstRow = 0;
    // Asked only when the form is set to ask and the mapping did not already recognise the first
    // row as titles. The question quotes that row's mapped cells, and is left out when they are
    // all blank.
    if (m_askTitleRow && rows > 0 && !IsTitleRow(0)) {
        QStringList titles;
        for (int f = 0; f < fieldCount; ++f)
            if (const int c = columns[size_t(f)]; c >= 0 && !s->text(0, c).trimmed().isEmpty())
                titles << s->text(0, c).trimmed();
        if (!titles.isEmpty() &&
            AskBox(QStringLiteral("表格的第1行（%1）是标题行吗？\n是：标题行，不导入\n否：第1行也是材料，一并导入")
                       .arg(titles.join(QStringLiteral("，")))) == mrYes) {
            firstRow = 1;
            m_titleRowsSkipped = 1;
        }
    }
    m_firstDataRow = -1;
    // A gap of 20 rows is passed over and the 21st in a row ends the import. A row lacking a
    // required value counts towards the gap just like an empty one, while title rows do not.
    for (int r = firstRow; r < rows && skipped <= kMaxSkippedRows; ++r) {
        // the titles above the data (a row naming the fields, the export's title above it) are no data
        if (!dataStarted && (IsTitleRow(r) || r < m_headingRow)) {
            ++m_titleRowsSkipped;
            continue;
        }
        // Steps once every 256 rows (0, 256, 512 and so on), which keeps the window's cost low but
        // means that a cancel takes effect only at the next such row.
        if (progress && (r & 255) == 0) {
            if (!progress->Step(r)) {
                // Closes the progress window before the question appears. Answering no removes the
                // records and stays in the dialog; otherwise the import ends here as if the sheet
                // had, with the refused rows still reported.
                progress.reset();
                if (AskBox(
                        QStringLiteral("导入已取消，已读入%1条记录。\n是否保留已读入的记录？").arg(appended.size())) ==
                    mrNo) {
                    dropAppended(appended);
                    return;
                }
                break;
            }
        }
        bool skip = false, any = false;
        for (int f = 0; f < fieldCount; ++f) {
            const int c = columns[size_t(f)];
            values[f] = c >= 0 ? s->text(r, c) : QString();
            const bool blank = values[f].trimmed().isEmpty();
            if (blank && IsRequired(f)) {
                skip = true;
                break;
            }
            any = any || !blank;
        }
        if (skip || !any) {
            ++skipped;
            continue;
        }
        // Reset before the record is written, so a row that is then refused also ends a gap: it
        // held data, even if unusable.
        skipped = 0;
        // Declared outside the try block because the handler needs them. When Append or Post
        // itself fails, badField stays -1 and the message names only the row.
        int badField = -1; // the field whose cell it cannot take, and why
        QString why;
        try {
            m_data->Append();
            for (int f = 0; f < fieldCount; ++f) {
                why = assignCellText(f, values[f], columns[size_t(f)] >= 0 ? &s->cell(r, columns[size_t(f)]) : nullptr);
                if (!why.isEmpty()) {
                    badField = f;
                    throw EDataSetError(QStringLiteral("“%1”%2").arg(values[f].trimmed(), why));
                }
            }
            m_data->Post();
            appended << m_data->GetBookmark();
            if (m_firstDataRow < 0)
                m_firstDataRow = r;
            dataStarted = true;
        } catch (const std::exception &) {
            // A refused row still marks the start of the data, so later rows that look like titles
            // are no longer skipped.
            dataStarted = true;
            // The row is left out; the user decides below whether the rest stays.
            if (m_data->State() == TDataSetState::dsInsert || m_data->State() == TDataSetState::dsEdit)
                m_data->Cancel();
            // Counts all failures but describes only the first 10: with 12, the question gives the
            // number 12 and ten descriptions followed by "…".
            if (++failedCount <= 10)
                failedRows << (badField < 0 ? QStringLiteral("第%1行").arg(r + 1)
                                            : QStringLiteral("第%1行“%2”的“%3”%4")
                                                  .arg(r + 1)
                                                  .arg(m_data->FieldDefs()[size_t(badField)].Name,
                                                       values[badField].trimmed(), why));
        }
    }
    if (failedCount > 0) {
        const QString rowsText =
            failedRows.join(QStringLiteral("；")) + (failedCount > 10 ? QStringLiteral("…") : QString());
        if (AskBox(QStringLiteral("有%1行数据不能导入（%2）。\n是否保留其余已导入的%3条记录？")
                       .arg(failedCount)
                       .arg(rowsText)
                       .arg(appended.size())) == mrNo) {
            dropAppended(appended);
            return;
        }
    }
    keepMapping();
    m_result = 1;
    accept();
}

void TImportExcelForm::acCloseExecute()
{
    m_result = 2;
    reject();
}

// Sets Mode to 0 in every case, so the outcome is in the return value alone; a null data set gives
// 2. The data set is created first because Prepare reads its fields. No captions or kind are set
// here, so headings match by field name only and no mapping is kept.
int ImportExcelData(int &Mode, TDataSet *DataSet, int StartColumn, const QString &Caption,
                    const QList<int> &ColumnNumbers, const QStringList &RequiredFields,
                    const QList<TWholeNumberRange> &Ranges)
{
    Mode = 0;
    if (!DataSet)
        return 2;
    if (!DataSet->Active())
        DataSet->CreateDataSet();
    TImportExcelForm form(DataSet, QApplication::activeWindow());
    if (!Caption.isEmpty()) // without one the dialog keeps its own title "数据导入"
        form.setWindowTitle(Caption);
    form.Prepare(StartColumn, ColumnNumbers, RequiredFields);
    for (const TWholeNumberRange &range : Ranges)
        form.SetWholeNumberRange(range);
    RunModal(form);
    return form.Result();
}

// The table is local, so OnImported must take what it needs before it returns. It is called
// whenever records are left in the table, whatever the dialog's result, and not at all when there
// are none.
void ImportMaterialsFromExcel(const std::function<void(TDataSet *Table)> &OnImported,
                              const QHash<QString, QStringList> &Captions)
{
    if (!OnImported)
        return;
    TDataSet table;
    table.AddField(QStringLiteral("材料编号"), TFieldType::String, 50);
    table.AddField(QStringLiteral("材料名称"), TFieldType::String, 500);
    table.AddField(QStringLiteral("材料规格"), TFieldType::String, 500);
    for (const char *name : {"材料单位", "材料类别", "材料品牌", "材料仓库号"})
        table.AddField(QString::fromUtf8(name), TFieldType::String, 50);
    // a quantity or price that is no number refuses its row, named with its row and column
    for (const char *name : {"材料数量", "材料单价"})
        table.AddField(QString::fromUtf8(name), TFieldType::Float);
    table.AddField(QStringLiteral("备注"), TFieldType::String, 500);
    ImportMappedSheet(&table, Captions, QStringLiteral("材料明细"));
    if (!table.IsEmpty())
        OnImported(&table);
}

int ImportMappedSheet(TDataSet *DataSet, const QHash<QString, QStringList> &Captions, const QString &KeptKind)
{
    if (!DataSet)
        return 2;
    if (!DataSet->Active())
        DataSet->CreateDataSet();
    QList<int> columns;
    // Presets field f to column f. The list covers every field, so the start column passed to
    // Prepare has no effect.
    for (int f = 0; f < DataSet->FieldCount(); ++f)
        columns << f;
    TImportExcelForm form(DataSet, QApplication::activeWindow());
    form.Prepare(1, columns, {});
    // Captions come before the kind, because KeepMappingAs adds the kept headings to the captions
    // set here.
    form.SetFieldCaptions(Captions);
    form.KeepMappingAs(KeptKind);
    RunModal(form);
    return form.Result();
}

} // namespace senvara::toolkit
