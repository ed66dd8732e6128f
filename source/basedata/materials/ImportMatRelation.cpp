/*
 * Turns spreadsheet rows into supply records through an editable grid that holds the working
 * state. Rows come in from the sheet with names as text; matching or picking then fills the hidden
 * ID cells for material, supplier and project, and saving reads those IDs, not the names. One flag
 * cell per row drives the red marking, and each check rewrites it, so it tells the result of the
 * latest pass alone. SaveRows repeats none of the checks, so CheckRows must have passed first; the
 * form keeps that order and supplies the picker and the message boxes.
 */
#include "basedata/materials/ImportMatRelation.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "basedata/materials/LibraryMan.h"
#include "basedata/materials/MatSupplyTable.h"
#include "basedata/materials/MaterialPicker.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridSetup.h"
#include "toolkit/SmallDialogs.h"

#include <QAction>
#include <QDate>
#include <QHash>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::materials {

namespace {

// The number of a quantity or price cell: the number its editor or the sheet stored (an empty cell: 0), or a
// text that is a number; nullopt when the cell holds anything else.
std::optional<double> CellNumber(const TdxTreeListNode *row, int column)
{
    const QVariant v = row->value(column);
    if (!v.isValid() || v.isNull())
        return 0.0;
    // Values already stored as numbers are taken as they are; anything else goes through its text.
    // So " 12.5 " gives 12.5, a blank text gives 0 and "12x" gives nullopt, which CheckNumbers
    // reports.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toDouble();
    default: break;
    }
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// A date typed in the sheet: ISO or with "/" or "."; invalid when it is none.
QDate ReadDate(const QString &text)
{
    const QString t = text.trimmed();
    // The first format that yields a valid date wins. At most ten characters are looked at, so a
    // time behind a full date is dropped: "2024-03-05 08:30" is read as 2024-03-05.
    for (const char *format : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t.left(10).trimmed(), QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return QDate::fromString(t.left(10), Qt::ISODate);
}

// The supply date of a row: a date the editor stored, or the date the sheet's text names.
QDate RowDate(const TdxTreeListNode *row)
{
    // The cell holds a text after a sheet import and may hold a real date after an edit, so both
    // kinds must be read. A blank or unreadable text ends as an invalid date, which MarkBlank
    // treats as a blank cell.
    const QVariant v = row->value(siDate);
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return v.toDate();
    return ReadDate(row->text(siDate));
}

} // namespace

// AddSheetRows looks the values up by these same captions, so a caption changed here has to change
// there too. The two numeric columns carry 0 in place of a text width.
QList<QPair<QString, int>> TImportMatRelationMan::SheetFields()
{
    return {{QStringLiteral("材料编号"), 50}, {QStringLiteral("材料名称"), 500}, {QStringLiteral("材料规格"), 50},
            {QStringLiteral("材料单位"), 50}, {QStringLiteral("材料品牌"), 50},  {QStringLiteral("材料数量"), 0},
            {QStringLiteral("材料单价"), 0},  {QStringLiteral("备注"), 500},     {QStringLiteral("供应商"), 100},
            {QStringLiteral("供应时间"), 10}, {QStringLiteral("工程名称"), 100}, {QStringLiteral("产地"), 100}};
}

// A column's index is its place in this list, and the other methods reach cells by the si
// constants. A column added, removed or moved here therefore needs the same change in those
// constants, or values land in the wrong cells.
void TImportMatRelationMan::SetupGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    const struct {
        const char *caption;
        bool shown;
        TdxColumnKind kind;
    } columns[] = {{"ID", false, TdxColumnKind::Text},
                   {"序号", true, TdxColumnKind::Text},
                   {"材料编号", true, TdxColumnKind::Text},
                   {"材料名称", true, TdxColumnKind::Text},
                   {"规格", true, TdxColumnKind::Text},
                   {"单位", true, TdxColumnKind::Text},
                   {"品牌", true, TdxColumnKind::Text},
                   {"数量", true, TdxColumnKind::Currency},
                   {"单价", true, TdxColumnKind::Currency},
                   {"金额", true, TdxColumnKind::Currency},
                   {"供应商", true, TdxColumnKind::Button},
                   {"供应商ID", false, TdxColumnKind::Text},
                   {"供应时间", true, TdxColumnKind::Date},
                   {"工程名称", true, TdxColumnKind::Button},
                   {"工程编号ProNo", false, TdxColumnKind::Text},
                   {"Flag", false, TdxColumnKind::Text},
                   {"备注", true, TdxColumnKind::Text},
                   {"产地", true, TdxColumnKind::Text}};
    for (const auto &c : columns)
        grid.addColumn(QString::fromUtf8(c.caption), c.kind)->setVisible(c.shown);
    for (int c : {siQuantity, siPrice, siAmount}) {
        grid.column(c)->setDisplayFormat(QStringLiteral("0.000"));
        grid.column(c)->setTag(1);
    }
    // Number, name and specification are typed to search the material browser; the material itself comes from
    // a pick or a match.
    for (int c : {siID, siSeq, siUnit, siAmount, siSupplier, siProName})
        grid.column(c)->setReadOnly(true);
    grid.setOption(aoEditing, true);
    grid.setOption(aoMultiSelect, true);
    grid.setShowFooter(true);
}

void TImportMatRelationMan::SetGrid(TdxTreeList *grid)
{
    m_grid = grid;
    // A grid that already has columns keeps them; they must then stand in the order SetupGrid
    // would give them.
    if (grid && grid->columnCount() == 0)
        SetupGrid(*grid);
    if (grid)
        grid->OnEdited = [this](TdxTreeList *, TdxTreeListNode *row, int column) { MaterialTextEdited(row, column); };
}

void TImportMatRelationMan::MaterialTextEdited(TdxTreeListNode *row, int column)
{
    if (!row || (column != siResNo && column != siName && column != siSpec))
        return;
    // A typed text names no material of its own: the row keeps no material that its texts no longer show, and
    // is marked until one is picked or matched.
    if (row->text(siID).trimmed().isEmpty())
        return;
    // For example, a matched row whose specification is retyped loses its ID here, and CheckRows
    // then refuses to save until a pick or a match fills it again.
    row->setValue(siID, QString());
    row->setValue(siFlag, RowToCorrect());
    m_grid->refresh();
}

// Appends the sheet's rows to those already in the grid and returns how many found no material.
// Painting is held back between beginUpdate and endUpdate, which must stay paired.
int TImportMatRelationMan::AddSheetRows(TDataSet &rows, const TMaterialFinder &find)
{
    if (!m_grid)
        return 0;
    int marked = 0;
    m_grid->beginUpdate();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString resNo = SheetText(rows, QStringLiteral("材料编号")),
                      name = SheetText(rows, QStringLiteral("材料名称")),
                      spec = SheetText(rows, QStringLiteral("材料规格")),
                      unit = SheetText(rows, QStringLiteral("材料单位"));
        // A sheet row without a material name is dropped without being counted, so the grid can
        // end up with fewer rows than the sheet.
        if (name.isEmpty())
            continue;
        TdxTreeListNode *row = m_grid->add();
        // The count is taken after the row was added, so the first row gets 1, and a second import
        // carries on from the rows already there.
        row->setValue(siSeq, m_grid->count());
        row->setValue(siResNo, resNo);
        row->setValue(siName, name);
        row->setValue(siSpec, spec);
        row->setValue(siUnit, unit);
        TResRec rec;
        // Without a finder every row is marked. On a match just the ID is taken over; the number,
        // name, specification and unit stay as the sheet wrote them.
        if (find && find(resNo, name, spec, unit, rec)) {
            row->setValue(siID, rec.ID);
            row->setValue(siFlag, QStringLiteral("0"));
        } else {
            row->setValue(siFlag, RowToCorrect());
            ++marked;
        }
        row->setValue(siBrand, SheetText(rows, QStringLiteral("材料品牌")));
        // Supplier and project arrive as names alone. Their ID cells stay empty until
        // MatchSuppliers, MatchProjects or a pick fills them, and saving needs those IDs.
        row->setValue(siSupplier, SheetText(rows, QStringLiteral("供应商")));
        row->setValue(siDate, SheetText(rows, QStringLiteral("供应时间")));
        row->setValue(siProName, SheetText(rows, QStringLiteral("工程名称")));
        row->setValue(siPlace, SheetText(rows, QStringLiteral("产地")));
        row->setValue(siRemark, SheetText(rows, QStringLiteral("备注")));
        row->setValue(siQuantity, SheetNumber(rows, QStringLiteral("材料数量")));
        row->setValue(siPrice, SheetNumber(rows, QStringLiteral("材料单价")));
    }
    m_grid->endUpdate();
    toolkit::PrepareTreeList(m_grid, true);
    return marked;
}

// Puts a material from the browser into the focused row and clears its mark; without a focused row
// nothing happens.
void TImportMatRelationMan::MaterialPicked(const TResRec &rec)
{
    TdxTreeListNode *row = m_grid ? m_grid->focusedNode() : nullptr;
    if (!row)
        return;
    // The typed search text is closed first, so the picked material's texts stay.
    m_grid->postEditor();
    row->setValue(siID, rec.ID);
    row->setValue(siResNo, rec.ResNo);
    row->setValue(siName, rec.Name);
    row->setValue(siSpec, rec.Spec);
    row->setValue(siUnit, rec.Unt);
    // A material without a brand leaves the brand already in the row, whereas the price below is
    // replaced in any case.
    if (!rec.Brand.isEmpty())
        row->setValue(siBrand, rec.Brand);
    row->setValue(siPrice, rec.Price);
    row->setValue(siFlag, QStringLiteral("0"));
    m_grid->refresh();
}

// Looks each row up by its exact name and then by its trimmed specification, and returns the
// number of rows still without a material ID, or -1 when the database fails. The lookup runs row
// by row, so after a failure the earlier rows keep what they were given.
int TImportMatRelationMan::MatchMaterials()
{
    if (!m_grid || !m_dbOp)
        return -1;
    try {
        for (int i = 0; i < m_grid->count(); ++i) {
            TdxTreeListNode *row = m_grid->item(i);
            const QString name = row->text(siName).trimmed(), spec = row->text(siSpec).trimmed();
            if (name.isEmpty())
                continue;
            auto ds = m_dbOp->OpenQuery(
                QStringLiteral("SELECT ID,RESNO,NAME,SPEC,UNT FROM TBRESOURCE WHERE NAME=? ORDER BY RESNO,ID"), {name});
            if (!ds)
                return -1;
            // Names can repeat, so the first row in RESNO, ID order with an equal specification
            // wins. If none is equal, the row stays as it was, with any ID it already had.
            for (ds->First(); !ds->Eof(); ds->Next())
                if (ds->FieldByName(QStringLiteral("SPEC")).AsString().trimmed() == spec) {
                    row->setValue(siID, ds->FieldByName(QStringLiteral("ID")).AsString());
                    row->setValue(siResNo, ds->FieldByName(QStringLiteral("RESNO")).AsString());
                    row->setValue(siName, ds->FieldByName(QStringLiteral("NAME")).AsString());
                    row->setValue(siSpec, ds->FieldByName(QStringLiteral("SPEC")).AsString());
                    row->setValue(siUnit, ds->FieldByName(QStringLiteral("UNT")).AsString());
                    break;
                }
        }
    } catch (const EDatabaseError &) {
        return -1;
    }
    // The flags are set in one pass over the finished grid, so a row picked by hand earlier counts
    // as matched as well.
    return MarkBlank(siID);
}

// Fills supplier IDs from the supplier names and returns how many named rows still lack one, or -1
// when there is nothing to work on or the query gives no rows object.
int TImportMatRelationMan::MatchSuppliers()
{
    if (!m_grid || !m_dbOp)
        return -1;
    QHash<QString, QString> ids;
    // The table is read unless the database can tell that it does not exist. When it is missing
    // the map stays empty, and the rows are judged by the IDs they already hold.
    if (!m_dbOp->CanDescribeSchema() || m_dbOp->TableExists(QStringLiteral("tbSuppliers"))) {
        auto ds = m_dbOp->OpenQuery(QStringLiteral("SELECT ID,COMPANYNAME FROM tbSuppliers ORDER BY ID"));
        if (!ds)
            return -1;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString name = ds->Fields(1).AsString().trimmed();
            // Of several suppliers with the same name the first one read is kept, which the
            // ordering makes the one with the lowest ID.
            if (!ids.contains(name))
                ids.insert(name, ds->Fields(0).AsString());
        }
    }
    int marked = 0;
    for (int i = 0; i < m_grid->count(); ++i) {
        TdxTreeListNode *row = m_grid->item(i);
        // Clearing the flag first drops marks left by other checks, so red now stands for a
        // missing supplier alone. A row with no supplier name stays unmarked here, but CheckRows
        // still refuses it for its blank ID.
        row->setValue(siFlag, QStringLiteral("0"));
        const QString name = row->text(siSupplier).trimmed();
        if (name.isEmpty())
            continue;
        if (ids.contains(name))
            row->setValue(siSupplierID, ids.value(name));
        // A name that was not found does not erase an ID set earlier, so a row filled through a
        // pick passes.
        if (row->text(siSupplierID).trimmed().isEmpty()) {
            row->setValue(siFlag, RowToCorrect());
            ++marked;
        }
    }
    m_grid->refresh();
    return marked;
}

// Works as MatchSuppliers does, with the project number as the key: the first number read wins
// among equal names, a row that already has a number passes, and rows without a project name are
// left unmarked.
int TImportMatRelationMan::MatchProjects()
{
    if (!m_grid || !m_dbOp)
        return -1;
    QHash<QString, QString> numbers;
    if (!m_dbOp->CanDescribeSchema() || m_dbOp->TableExists(QStringLiteral("tbProjectInfo"))) {
        // A project whose DISABLE is NULL counts as 0 and is offered; those with 1 are left out,
        // so a row naming such a project is marked unless it already has a number.
        auto ds = m_dbOp->OpenQuery(
            QStringLiteral("SELECT PRONO,NAME FROM tbProjectInfo WHERE COALESCE(DISABLE,0)<>1 ORDER BY PRONO"));
        if (!ds)
            return -1;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString name = ds->Fields(1).AsString().trimmed();
            if (!numbers.contains(name))
                numbers.insert(name, ds->Fields(0).AsString());
        }
    }
    int marked = 0;
    for (int i = 0; i < m_grid->count(); ++i) {
        TdxTreeListNode *row = m_grid->item(i);
        row->setValue(siFlag, QStringLiteral("0"));
        const QString name = row->text(siProName).trimmed();
        if (name.isEmpty())
            continue;
        if (numbers.contains(name))
            row->setValue(siProNo, numbers.value(name));
        if (row->text(siProNo).trimmed().isEmpty()) {
            row->setValue(siFlag, RowToCorrect());
            ++marked;
        }
    }
    m_grid->refresh();
    return marked;
}

// Writes one ID and name pair over a range of rows that depends on the mode: 1 takes the whole
// grid, 2 takes count rows from the focused one down, and any other value takes the focused row
// alone. The mark is cleared on each row written.
void TImportMatRelationMan::Fill(int idColumn, int nameColumn, const QString &id, const QString &name, int mode,
                                 int count)
{
    TdxTreeListNode *focused = m_grid ? m_grid->focusedNode() : nullptr;
    if (!focused)
        return;
    int from = focused->index(), to = from;
    if (mode == 1) {
        from = 0;
        to = m_grid->count() - 1;
    } else if (mode == 2) {
        // The range includes its first row and stops at the grid's end. With focus at index 3, a
        // count of 4 and 10 rows, it is min(9, 3 + 4 - 1) = 6, so rows 3 to 6 are filled; a count
        // of 0 is raised to 1.
        to = std::min(m_grid->count() - 1, from + std::max(count, 1) - 1);
    }
    for (int i = from; i <= to; ++i) {
        m_grid->item(i)->setValue(idColumn, id);
        m_grid->item(i)->setValue(nameColumn, name);
        m_grid->item(i)->setValue(siFlag, QStringLiteral("0"));
    }
    m_grid->refresh();
}

void TImportMatRelationMan::FillSupplier(const QString &id, const QString &name, int mode, int count)
{
    Fill(siSupplierID, siSupplier, id, name, mode, count);
}

void TImportMatRelationMan::FillProject(const QString &proNo, const QString &name, int mode, int count)
{
    Fill(siProNo, siProName, proNo, name, mode, count);
}

// Marks the rows whose cell in the given column is blank, clears the mark on the others and
// returns the number marked. The caller must have made sure there is a grid, as this method does
// not test for it.
int TImportMatRelationMan::MarkBlank(int column)
{
    int marked = 0;
    for (int i = 0; i < m_grid->count(); ++i) {
        TdxTreeListNode *row = m_grid->item(i);
        const bool blank = column == siDate ? !RowDate(row).isValid() : row->text(column).trimmed().isEmpty();
        row->setValue(siFlag, blank ? RowToCorrect() : QStringLiteral("0"));
        marked += blank ? 1 : 0;
    }
    m_grid->refresh();
    return marked;
}

// Returns an empty text when the rows may be saved, a message to show when they may not, or "-"
// when the user declined to go on without projects. Each step rewrites all flags, so it has to
// return at once on a failure for the red rows to match the message.
QString TImportMatRelationMan::CheckRows(const std::function<bool(const QString &)> &askProject)
{
    if (!m_grid || m_grid->count() == 0)
        return QStringLiteral("没有要保存的供应记录！");
    if (MarkBlank(siID) > 0)
        return QStringLiteral("标记为红色的行，请对应材料信息！");
    if (MarkBlank(siSupplierID) > 0)
        return QStringLiteral("标记为红色的行，请对应供应商信息！");
    // A missing project is the one gap the user may accept; without a callback to ask, it counts
    // as declined.
    if (MarkBlank(siProNo) > 0 &&
        !(askProject && askProject(QStringLiteral("标记为红色的行,没有对应工程信息，是否继续！"))))
        return QStringLiteral("-");
    if (MarkBlank(siDate) > 0)
        return QStringLiteral("标记为红色的行，请对应供应时间！");
    return CheckNumbers();
}

QString TImportMatRelationMan::CheckNumbers()
{
    // a quantity or a price that is no number is named as the sheet import names it; the row is marked and
    // every cell keeps what was typed, for the user to mend
    QStringList wrong;
    for (int i = 0; i < m_grid->count(); ++i) {
        TdxTreeListNode *row = m_grid->item(i);
        bool marked = false;
        for (int column : {siQuantity, siPrice}) {
            // The test is on whether the optional holds a value, not on the number, so a quantity
            // of 0 or an empty cell passes.
            if (CellNumber(row, column))
                continue;
            marked = true;
            wrong << QStringLiteral("第%1行“%2”的“%3”不是数字")
                         .arg(i + 1)
                         .arg(m_grid->column(column)->caption(), row->value(column).toString().trimmed());
        }
        // a text longer than its stored column is named too (PostgreSQL would refuse the whole save)
        for (const auto &[column, field] : {std::pair{siBrand, "Brand"}, {siRemark, "REMARK"}, {siPlace, "Place"}}) {
            const int width = toolkit::ColumnWidth(TMatSupplyDetail::staticMetaObject, QString::fromLatin1(field));
            // A width of 0 or less sets no limit. The trimmed text is measured because SaveRows
            // stores it trimmed: with a width of 50, 50 characters between spaces pass and 51 do
            // not.
            if (width <= 0 || row->text(column).trimmed().size() <= width)
                continue;
            marked = true;
            wrong << QStringLiteral("第%1行“%2”不能超过%3个字符")
                         .arg(i + 1)
                         .arg(m_grid->column(column)->caption())
                         .arg(width);
        }
        // One row can add several messages to the list but carries a single mark, set after all
        // its cells were looked at.
        row->setValue(siFlag, marked ? RowToCorrect() : QStringLiteral("0"));
    }
    m_grid->refresh();
    return wrong.join(QStringLiteral("；"));
}

// Writes one new record per grid row inside a single transaction, so either all rows are stored or
// none.
TSupplyImportResult TImportMatRelationMan::SaveRows()
{
    TSupplyImportResult result;
    if (!m_grid || !m_dbOp)
        return result;
    // The condition matches no row: the table is opened to take new records, without loading the
    // stored ones.
    auto table = TIoTable::Create<TMatSupplyDetailTable>(m_dbOp, QStringLiteral("1=0"));
    table->Open();
    result.Saved = RunInTransaction(*m_dbOp, [&] {
        table->SetBatchFlag(true);
        for (int i = 0; i < m_grid->count(); ++i) {
            TdxTreeListNode *row = m_grid->item(i);
            auto *r = table->NewRecordAs<TMatSupplyDetail>(NewObjectID());
            if (!r)
                return false;
            r->SetObjState(osNew);
            // Records entered by hand: no document line, so every row is a record of its own.
            r->RecDetailID.clear();
            r->RESID = row->text(siID).trimmed();
            r->Brand = row->text(siBrand).trimmed();
            // The fallback of 0 would store a cell that is no number as 0, which is why
            // CheckNumbers has to turn such cells away beforehand.
            r->Quantity = CellNumber(row, siQuantity).value_or(0);
            r->Price = CellNumber(row, siPrice).value_or(0);
            r->SUPPLYID = row->text(siSupplierID).trimmed();
            r->REMARK = row->text(siRemark).trimmed();
            // The record's field takes a date with a time, so the day is stored as its first
            // moment.
            r->LASTDATE = RowDate(row).startOfDay();
            r->ProNo = row->text(siProNo).trimmed();
            r->Place = row->text(siPlace).trimmed();
            if (!r->Save())
                return false;
            ++result.Written;
        }
        table->SetBatchFlag(false);
        return true;
    });
    // The counter ran up while rows were being written; after a rollback none of them exist, so it
    // goes back to 0.
    if (!result.Saved)
        result.Written = 0;
    return result;
}

// ---- the dialog -------------------------------------------------------------------------------------------------

TImportMatRelationForm::TImportMatRelationForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("导入供应记录"));
    setObjectName(QStringLiteral("ImportMatRelationDlg"));
    resize(1100, 640);
    auto *layout = new QVBoxLayout(this);
    tbTools = new QToolBar(this);
    btnDelRes = tbTools->addAction(QStringLiteral("删除"));
    btnLoadExcel = tbTools->addAction(QStringLiteral("导入Excel"));
    btnLoadRes = tbTools->addAction(QStringLiteral("匹配材料信息"));
    btnLoadSupplier = tbTools->addAction(QStringLiteral("匹配供应商信息"));
    btnLoadPro = tbTools->addAction(QStringLiteral("匹配工程信息"));
    btnSaveData = tbTools->addAction(QStringLiteral("保存数据"));
    layout->addWidget(tbTools);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    tlMatView = new TdxTreeListView(splitter);
    tlMatView->setObjectName(QStringLiteral("tlMat"));
    tlMat = tlMatView->grid();
    // This creates the grid's columns, so it must come before the column lookups by caption
    // further down.
    m_man.SetGrid(tlMat);
    pnlBottom = new QWidget(splitter);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    new QVBoxLayout(pnlBottom);
    pnlBottom->layout()->setContentsMargins(0, 0, 0, 0);
    splitter->setSizes({420, 215});
    layout->addWidget(splitter);
    SetPanelColour(tbTools, OddRowColor());

    // Selection keeps its own colours, then the red mark goes before the striping. The stripes
    // fall on odd indexes, so the second, fourth and further even-numbered rows are tinted.
    tlMat->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (style.selected)
            return;
        if (node->text(siFlag) == RowToCorrect())
            style.background = FlaggedRowColor();
        else if (node->index() % 2 == 1)
            style.background = OddRowColor();
    };
    tlMat->columnByCaption(QStringLiteral("供应商"))->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        GuardUi([this] { PickInto(true); });
    };
    tlMat->columnByCaption(QStringLiteral("工程名称"))->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        GuardUi([this] { PickInto(false); });
    };
    connect(btnDelRes, &QAction::triggered, this, [this] {
        if (TdxTreeListNode *row = tlMat->focusedNode())
            tlMat->deleteNode(row);
    });
    connect(btnLoadExcel, &QAction::triggered, this, [this] { GuardUi([this] { LoadExcelClick(); }); });
    connect(btnLoadRes, &QAction::triggered, this, [this] {
        GuardUi([this] {
            btnLoadRes->setEnabled(false);
            const int marked = m_man.MatchMaterials();
            btnLoadRes->setEnabled(true);
            // A negative result means the match itself failed and a positive one is the number of
            // marked rows; 0 needs no message.
            if (marked < 0)
                ErrorBox(QStringLiteral("材料信息匹配失败！"));
            else if (marked > 0)
                HintBox(QStringLiteral("标记为红色的行，需要重新从材料库选择！"));
        });
    });
    connect(btnLoadSupplier, &QAction::triggered, this, [this] {
        GuardUi([this] {
            if (m_man.MatchSuppliers() > 0)
                HintBox(QStringLiteral("标记为红色的行，需要重新选择供应商！"));
        });
    });
    connect(btnLoadPro, &QAction::triggered, this, [this] {
        GuardUi([this] {
            if (m_man.MatchProjects() > 0)
                HintBox(QStringLiteral("标记为红色的行，需要重新选择工程！"));
        });
    });
    connect(btnSaveData, &QAction::triggered, this, [this] { GuardUi([this] { SaveClick(); }); });
}

TImportMatRelationForm::~TImportMatRelationForm() = default;

void TImportMatRelationForm::SetPicker(TMaterialPicker *picker)
{
    // Borrowed while the dialog is open: the document form it came from gets it back as it was.
    m_picker.Borrow(picker, pnlBottom, TReceiptKind::Requisition, [this](QObject *, const TResRecArray &materials) {
        for (const TResRec &rec : materials)
            m_man.MaterialPicked(rec);
    });
    // Typing a number or a name lists materials in the borrowed browser by that field while the
    // editor is still open. The row itself changes later, when the edit is finished or a material
    // is picked.
    tlMat->OnEditChange = [this](TdxTreeList *, TdxTreeListNode *, int column, const QString &text) {
        if (m_picker && (column == siResNo || column == siName))
            m_picker->ListMaterials(1, column == siResNo ? QStringLiteral("RESNO") : QStringLiteral("NAME"), text);
    };
}

void TImportMatRelationForm::LoadExcelClick()
{
    auto rows = AskSheetRows(TImportMatRelationMan::SheetFields(), QString());
    if (!rows || rows->RecordCount() == 0)
        return;
    TMaterialPicker *picker = m_picker.Picker();
    // With no picker borrowed the finder returns false for each row, so the sheet is still loaded
    // but all its rows come in marked.
    const int marked = m_man.AddSheetRows(
        *rows, [picker](const QString &resNo, const QString &name, const QString &spec, const QString &unit,
                        TResRec &rec) { return picker && picker->FindResRec(resNo, name, spec, unit, rec); });
    if (marked > 0)
        HintBox(QStringLiteral("表格中红色行的材料，系统材料库中不存在，请补充到系统库，否则不保存此材料"));
}

void TImportMatRelationForm::PickInto(bool supplier)
{
    QString id, name;
    const auto &pick = supplier ? PickSupplier : PickProject;
    // The focused row is tested first, so the pick dialog does not open when there is no row to
    // fill. A cancelled pick changes nothing.
    if (!tlMat->focusedNode() || !pick || !pick(id, name))
        return;
    // Both values start at 0, which Fill takes as the focused row alone.
    int mode = 0, count = 0;
    toolkit::AskFillMode(mode, count, this);
    if (supplier)
        m_man.FillSupplier(id, name, mode, count);
    else
        m_man.FillProject(id, name, mode, count);
}

void TImportMatRelationForm::SaveClick()
{
    const QString refusal = m_man.CheckRows([](const QString &q) { return AskBox(q) != mrNo; });
    // The user has just answered the question about missing projects, so no further message is
    // shown.
    if (refusal == QStringLiteral("-"))
        return;
    if (!refusal.isEmpty()) {
        HintBox(refusal);
        return;
    }
    // The button comes back after a failed save, so the user can try again. After a successful one
    // it stays disabled, since each save creates new records and a second click would store the
    // same rows twice.
    btnSaveData->setEnabled(false);
    const TSupplyImportResult result = m_man.SaveRows();
    if (!result.Saved) {
        btnSaveData->setEnabled(true);
        return; // the transaction told the user
    }
    HintBox(QStringLiteral("完成！共保存%1条供应记录。").arg(result.Written));
}

} // namespace senvara::materials
