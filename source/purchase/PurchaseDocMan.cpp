#include "purchase/PurchaseDocMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "document/DocLineChecks.h"
#include "document/DocLineEntry.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "purchase/ArrivalReminders.h"
#include "purchase/PurchaseAttachments.h"
#include "purchase/UpstreamCheck.h"
#include "toolkit/GridRows.h"

using namespace senvara::db;
using namespace senvara::document;
using namespace senvara::platform;

namespace senvara::purchase {

TDocLineRules TPurchaseDocMan::LineRules() const
{
    // the cells are checked by CheckOwnLines (a quantity of 0 is asked about, not refused); no depots
    TDocLineRules rules;
    rules.cells = false;
    rules.depots = false;
    return rules;
}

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
        for (int i = 0; i < grid->count(); ++i) {
            TdxTreeListNode *n = grid->item(i);
            bool empty = true;
            for (int column : {c.LineID, c.ResID, c.ResNo, c.Name, c.Spec})
                empty = empty && cell(n, column).isEmpty();
            if (empty)
                unfilled << n;
        }
        if (!unfilled.isEmpty()) {
            grid->deleteNodes(unfilled);
            toolkit::NumberRows(c.Seq, grid);
        }
    }
    if (grid->count() == 0 && !NoLinesMessage().isEmpty())
        return TDocResult::Refuse(NoLinesMessage());
    // a row that names no material of the library (blank, or "-1" from an import)
    TDocResult r = SelectLineRows(
        grid, [&](TdxTreeListNode *n) { return cell(n, c.ResID).size() < 10; },
        QStringLiteral("单据明细中被选中的材料不在于材料库，请添加"));
    if (r.IsDone())
        r = SelectLineRows(
            grid, [&](TdxTreeListNode *n) { return cell(n, c.ResNo).isEmpty() || cell(n, c.Name).isEmpty(); },
            BlankMaterialMessage());
    if (!r.IsDone())
        return r;
    const int places = QuantityPlaces();
    const auto zeroQuantity = [&](TdxTreeListNode *n) { return RoundQuantity(LineCellNumber(n, c.Qty), places) == 0; };
    if (!ZeroQuantityRefusal().isEmpty()) {
        r = SelectLineRows(grid, zeroQuantity, ZeroQuantityRefusal());
        if (!r.IsDone())
            return r;
    } else if (!SelectLineRows(grid, zeroQuantity, QString()).IsDone()) {
        r = AskOnce(answers, QString::fromLatin1(Module().key) + QStringLiteral("-zero-quantity"),
                    ZeroQuantityQuestion());
        if (!r.IsDone())
            return r;
    }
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
    return !inApproval.isEmpty() && HoldsRight(inApproval);
}

TDocResult TPurchaseDocMan::CheckInSave(TIoObject *header, const TDocAnswers &answers)
{
    const TUpstreamCaller *caller = UpstreamCaller();
    if (!caller || !DbOp())
        return TDocResult::Ok();
    const TDocLineColumns &c = LineColumns();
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
    return LineCellText(node, column).trimmed();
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
    if (columns.isEmpty() || id.isEmpty() || !DbOp())
        return;
    // table and column names are constants; the identifier is bound
    auto ds = DbOp()->OpenQuery(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(columns.join(QLatin1Char(',')), Module().HeaderTable()),
        {id});
    if (!ds || ds->Eof())
        return;
    for (const QString &column : columns)
        header->SetValue(column, ds->Value(column));
}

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
    auto ds = db->OpenQuery(QStringLiteral("SELECT B.RESID, SUM(B.QUANTITY) AS QUANTITY FROM %1 A JOIN %2 B ON "
                                           "A.%3=B.%3 WHERE A.PRONO=? GROUP BY B.RESID")
                                .arg(row.HeaderTable(), row.LineTable(), row.DocNoColumn()),
                            {proNo});
    if (!ds)
        return map;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const double quantity = ds->Value(QStringLiteral("QUANTITY")).toDouble();
        if (quantity != 0)
            map[ds->Value(QStringLiteral("RESID")).toString().trimmed()] += quantity;
    }
    return map;
}

} // namespace senvara::purchase
