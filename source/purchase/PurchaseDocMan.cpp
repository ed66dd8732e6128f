/*
 * Common manager of the purchase documents: a kind record supplies tables, columns and list fields
 * as data, and small virtuals supply the rules. Filling a line, writing it back and checking it
 * all find their cells through the same TDocLineColumns, so a grid layout is described once. On a
 * save, the line checks work on the grid, the upstream check compares with other documents, and
 * columns that change outside the edit are read again from the database. The quantity map and the
 * arrival reminder work on stored documents instead of the grid.
 */
#include "purchase/PurchaseDocMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "document/DocLineChecks.h"
#include "document/DocLineEntry.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "purchase/ArrivalReminders.h"
#include "purchase/PurchaseAttachments.h"
#include "purchase/UpstreamCheck.h"
#include "stock/transfer/StockLineChecks.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridRows.h"

using namespace senvara::db;
using namespace senvara::document;
using namespace senvara::platform;

namespace senvara::purchase {

TDocLineColumns PurchaseLineColumns(int seq, int resId, int resNo, int qty, int price, int amount, int lineId,
                                    int remark)
{
    TDocLineColumns c;
    c.Seq = seq;
    c.ResID = resId;
    c.ResNo = resNo;
    // The material's cells must stand side by side in this order. With resNo 3 the name is column
    // 4, the specification 5, the unit 6, the category 7 and the brand 8.
    c.Name = resNo + 1;
    c.Spec = resNo + 2;
    c.Unit = resNo + 3;
    c.ResType = resNo + 4;
    c.Brand = resNo + 5;
    // A value of -1 means the grid has no such column; CheckOwnLines tests Price for this before
    // reading it.
    c.LibNo = -1;
    c.Qty = qty;
    c.Price = price;
    c.State = -1;
    c.Amount = amount;
    c.LineID = lineId;
    c.Remark = remark;
    return c;
}

// The kind is held by reference, not copied, so it must live at least as long as the manager.
TPurchaseDocMan::TPurchaseDocMan(shell::TDocumentMan &workspace, TDocModule module, const TPurchaseDocKind &kind)
    : TDocModuleMan(workspace, module), m_kind(kind)
{}

std::unique_ptr<TIoDataTable> TPurchaseDocMan::CreateHeaderTable() const
{
    // The kind must have this function set, since calling an empty std::function throws. The new
    // table belongs to the caller.
    return m_kind.headerTable(DbOp());
}

std::unique_ptr<TIoDataTable> TPurchaseDocMan::CreateLineTable() const
{
    return m_kind.lineTable(DbOp());
}

const TDocLineColumns &TPurchaseDocMan::LineColumns() const
{
    return m_kind.lineColumns();
}

QList<toolkit::TSearchField> TPurchaseDocMan::SearchFields() const
{
    return m_kind.searchFields;
}

void TPurchaseDocMan::FillListRow(TdxTreeListNode *node, TIoObject *record)
{
    if (!node || !record)
        return;
    // Column 0 is taken by the approval state, so list field i goes to column i + 1: the first
    // field is in column 1.
    node->setValue(0, toolkit::AuditStatusName(record->property("AuditStatus").toInt()));
    for (int i = 0; i < m_kind.listFields.size(); ++i) {
        // The field is read by its property name; a name the record does not have gives an invalid
        // value, which shows as an empty cell.
        const QVariant v = record->property(m_kind.listFields.at(i).toLatin1().constData());
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime date = v.toDateTime();
            // An invalid date shows as an empty cell.
            node->setValue(i + 1, date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
        } else {
            node->setValue(i + 1, v.toString());
        }
    }
    node->setRecord(record);
}

void TPurchaseDocMan::FillLineRow(TdxTreeListNode *node, TIoObject *record)
{
    if (node && record)
        transfer::FillStockLineRow(Workspace(), node, record, LineColumns());
}

void TPurchaseDocMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *record)
{
    if (!node || !record)
        return;
    const TDocLineColumns &c = LineColumns();
    // The record takes the material by its id; name, specification and unit are not written from
    // the grid.
    record->setProperty("ResID", Cell(node, c.ResID));
    // The rounding is the one CheckOwnLines applies. With 3 places an entry of 0.0004 is stored as
    // 0, and the check has treated it as 0 as well.
    record->setProperty("Quantity", RoundQuantity(LineCellNumber(node, c.Qty), QuantityPlaces()));
    record->setProperty("Brand", Cell(node, c.Brand));
    record->setProperty("SEQ", int(LineCellNumber(node, c.Seq)));
    record->setProperty("Remark", Cell(node, c.Remark));
}

TDocLineRules TPurchaseDocMan::LineRules() const
{
    // the cells are checked by CheckOwnLines (a quantity of 0 is asked about, not refused); no depots
    TDocLineRules rules;
    rules.cells = false;
    rules.depots = false;
    return rules;
}

// Checks the grid in a fixed order, and the first failure ends it: no lines, unknown material,
// blank number or name, quantity 0, price 0. A material id is judged by its length alone: fewer
// than 10 characters fails, so both a blank and "-1" are caught. The dropping of unfilled lines
// changes the grid itself and comes first, so that such lines fail none of the later checks.
TDocResult TPurchaseDocMan::CheckOwnLines(const TDocAnswers &answers)
{
    TdxTreeList *grid = DetailGrid();
    if (!grid)
        return TDocResult::Refuse();
    const TDocLineColumns &c = LineColumns();
    const auto cell = &TPurchaseDocMan::Cell;
    if (DropsUnfilledLines()) {
        // a line never filled (the one Enter adds after the last quantity) is no line of the document
        QList<TdxTreeListNode *> unfilled;
        // The rows are gathered first and deleted afterwards, because deleting inside the loop
        // would shift the indexes still to be visited.
        for (int i = 0; i < grid->count(); ++i) {
            TdxTreeListNode *n = grid->item(i);
            bool empty = true;
            // Quantity and remark do not count: a row with only those is dropped as well. A row
            // with a line id is kept.
            for (int column : {c.LineID, c.ResID, c.ResNo, c.Name, c.Spec})
                empty = empty && cell(n, column).isEmpty();
            if (empty)
                unfilled << n;
        }
        if (!unfilled.isEmpty()) {
            grid->deleteNodes(unfilled);
            // The sequence cells are what WriteLineRecord stores, so the gaps left by dropped rows
            // are closed here.
            toolkit::NumberRows(c.Seq, grid);
        }
    }
    // The count is taken after the dropping, so a document of nothing but unfilled lines is
    // refused as empty.
    if (grid->count() == 0 && !NoLinesMessage().isEmpty())
        return TDocResult::Refuse(NoLinesMessage());
    // a row that names no material of the library (blank, or "-1" from an import)
    TDocResult r = SelectLineRows(
        grid, [&](TdxTreeListNode *n) { return cell(n, c.ResID).size() < 10; },
        QStringLiteral("单据明细中被选中的材料不在于材料库，请添加"));
    // The second check runs only if the first found no row, so its message cannot replace the
    // first one.
    if (r.IsDone())
        r = SelectLineRows(
            grid, [&](TdxTreeListNode *n) { return cell(n, c.ResNo).isEmpty() || cell(n, c.Name).isEmpty(); },
            BlankMaterialMessage());
    if (!r.IsDone())
        return r;
    const int places = QuantityPlaces();
    // The quantity is compared after rounding, so an amount too small for the shown places counts
    // as 0.
    const auto zeroQuantity = [&](TdxTreeListNode *n) { return RoundQuantity(LineCellNumber(n, c.Qty), places) == 0; };
    // A refusal text takes precedence; the question is reached only in a module that gives none.
    if (!ZeroQuantityRefusal().isEmpty()) {
        r = SelectLineRows(grid, zeroQuantity, ZeroQuantityRefusal());
        if (!r.IsDone())
            return r;
    } else if (!SelectLineRows(grid, zeroQuantity, QString()).IsDone()) {
        // The module's key is part of the question's key, which keeps the answers of different
        // modules apart.
        r = AskOnce(answers, QString::fromLatin1(Module().key) + QStringLiteral("-zero-quantity"),
                    ZeroQuantityQuestion());
        if (!r.IsDone())
            return r;
    }
    // This right restricts its holder: whoever has it may not save a price of 0, while others may.
    if (c.Price >= 0 && !ZeroPriceRight().isEmpty() && HoldsRight(ZeroPriceRight()))
        return SelectLineRows(
            grid, [&](TdxTreeListNode *n) { return LineCellNumber(n, c.Price) == 0; },
            QStringLiteral("单据明细中存在单价为0的材料，不允许保存！"));
    return TDocResult::Ok();
}

bool TPurchaseDocMan::AltersInApproval() const
{
    // a document in approval is altered only by a holder of the module's right for it; an approved one never
    const QString inApproval = AlterInApprovalRight();
    // An empty code means nobody may, and it is settled before HoldsRight is asked.
    return !inApproval.isEmpty() && HoldsRight(inApproval);
}

TDocResult TPurchaseDocMan::CheckInSave(TIoObject *header, const TDocAnswers &answers)
{
    const TUpstreamCaller *caller = UpstreamCaller();
    // A module without upstream documents, or a manager without a database, passes unchecked.
    if (!caller || !DbOp())
        return TDocResult::Ok();
    const TDocLineColumns &c = LineColumns();
    // The mark column handed over is the one LineStyle paints from; it is -1 for a module without
    // marks.
    return CheckUpstreamLines(
        *DbOp(), *caller, DetailGrid(), {c.ResID, c.Qty, c.Price, FlagColumn()},
        header->Value(QStringLiteral("PRONO")).toString(), DocNoOf(header),
        [this](const QString &code) { return HoldsRight(code); }, answers);
}

void TPurchaseDocMan::LineStyle(TdxTreeListNode *node, TdxCellStyle &style)
{
    if (FlagColumn() >= 0)
        PaintUpstreamMark(Cell(node, FlagColumn()), style);
}

QString TPurchaseDocMan::Cell(TdxTreeListNode *node, int column)
{
    // Trimming here lets the isEmpty tests of the line checks treat a cell of blanks as empty.
    return LineCellText(node, column).trimmed();
}

void TPurchaseDocMan::PrepareNewHeader(TIoObject *header)
{
    TDocModuleMan::PrepareNewHeader(header);
    // A handler already in the record is kept; the user's name only fills an empty one.
    if (header->Value(QStringLiteral("HANDLED")).toString().isEmpty())
        header->SetValue(QStringLiteral("HANDLED"), UserName());
}

const TAttachmentDocument *PurchaseAttachmentDocument(TDocModule module)
{
    // The entries are static because callers keep pointers and references to them, as the form's
    // attachment object does.
    static const TAttachmentDocument plan{"tbPurChasePlan", "采购计划", "239-4"};
    static const TAttachmentDocument contract{"tbPurchaseContract", "采购合同", "249-4"};
    switch (module) {
    case TDocModule::PurchasePlan: return &plan;
    case TDocModule::PurchaseContract: return &contract;
    default: return nullptr;
    }
}

const TArrivalReminderSource *PurchaseArrivalReminder(TDocModule module)
{
    static const TArrivalReminderSource plan{"tbPurChasePlan", "PLANNO",      "PLANNAME",    "ARRIVALDATE",
                                             " 采购单编号：",  " 单据名称：", "采购到货提醒"};
    // a contract's date is its expected arrival
    static const TArrivalReminderSource contract{"tbPurchaseContract", "CONTRACTNO",  "CONTRACTNAME",    "CONTRACTDATE",
                                                 " 采购合同编号：",    " 合同名称：", "采购合同到货提醒"};
    // Null tells callers that the module has no reminder; ShowArrivalReminder and BeforeSaveLines
    // both rely on it.
    switch (module) {
    case TDocModule::PurchasePlan: return &plan;
    case TDocModule::PurchaseContract: return &contract;
    default: return nullptr;
    }
}

const TAttachmentDocument *TPurchaseDocMan::KeptAttachments() const
{
    return PurchaseAttachmentDocument(Module().module);
}

const TArrivalReminderSource *TPurchaseDocMan::ArrivalReminder() const
{
    return PurchaseArrivalReminder(Module().module);
}

void TPurchaseDocMan::BeforeSaveLines(TIoObject *header, const QList<TIoObject *> &)
{
    // the attachment list and the arrival confirmation change outside the edit (the attachment commands, the
    // arrival reminder): a save writes them as stored, never as the form read them
    QStringList columns;
    if (KeptAttachments())
        columns << QStringLiteral("FILELIST");
    if (ArrivalReminder())
        columns << QStringLiteral("CONFIRMARRIVAL");
    const QString id = header ? header->Value(QStringLiteral("ID")).toString() : QString();
    // A module with neither column needs no query, and a header without an id has no stored row to
    // read.
    if (columns.isEmpty() || id.isEmpty() || !DbOp())
        return;
    // table and column names are constants; the identifier is bound
    auto ds = DbOp()->OpenQuery(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(columns.join(QLatin1Char(',')), Module().HeaderTable()),
        {id});
    // When no row is stored under the id, the header keeps its own values.
    if (!ds || ds->Eof())
        return;
    // The stored value replaces the one the form loaded, so a file attached during the edit is not
    // lost from the list.
    for (const QString &column : columns)
        header->SetValue(column, ds->Value(column));
}

// The source is tested before HeaderTable(), so a module without a reminder does not open its
// table for this.
void TPurchaseDocMan::ShowArrivalReminder()
{
    // the header table is made when first opened
    if (const TArrivalReminderSource *source = ArrivalReminder(); source && HeaderTable())
        RemindOfArrivals(DbOp(), *source, Project());
}

QHash<QString, double> TPurchaseDocMan::GetQtyMap(const QString &proNo)
{
    QHash<QString, double> map;
    TIntfDbOp *db = DbOp();
    // the tables are made when first opened: a map asked for before the module was ever used reads them too
    if (!db || proNo.trimmed().isEmpty() || !HeaderTable() || !LineTable())
        return map;
    // table and column names are the module row's constants; the project is bound
    const TDocModuleRow &row = Module();
    // The sum runs over all documents of the project: lines of 5 and 3 for one material in two
    // documents give 8.
    auto ds = db->OpenQuery(QStringLiteral("SELECT B.RESID, SUM(B.QUANTITY) AS QUANTITY FROM %1 A JOIN %2 B ON "
                                           "A.%3=B.%3 WHERE A.PRONO=? GROUP BY B.RESID")
                                .arg(row.HeaderTable(), row.LineTable(), row.DocNoColumn()),
                            {proNo});
    if (!ds)
        return map;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const double quantity = ds->Value(QStringLiteral("QUANTITY")).toDouble();
        // Ids are trimmed after the database has grouped them, so two groups may meet in one key;
        // adding keeps both quantities where assigning would lose one.
        if (quantity != 0)
            map[ds->Value(QStringLiteral("RESID")).toString().trimmed()] += quantity;
    }
    return map;
}

} // namespace senvara::purchase
