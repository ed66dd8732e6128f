/*
 * Adapts the shared purchase document manager to the plan's two tables, its line columns and its
 * search fields. A line travels from record to grid in FillLineRow and back in WriteLineRecord;
 * both let the base do the common cells and then add the plan's own. WriteLineRecord also settles
 * price and amount, and CompleteHeader adds those amounts up for the header. Supplier changes are
 * made in the grid cells and reach the record when the line is written.
 */
#include "purchase/PurchasePlanMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MaterialTypes.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocLineEntry.h"
#include "platform/core/ModalRunner.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchasePlanTables.h"
#include "shell/DocumentMan.h"
#include "stock/transfer/StockLineChecks.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::db;
using namespace senvara::document;
using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::purchase {

// Built once on the first call, so the returned reference stays valid for the program's run. The
// arguments are bare column numbers told apart by position alone; two swapped ones would still
// compile.
const TDocLineColumns &PurchasePlanLineColumns()
{
    static const TDocLineColumns columns =
        PurchaseLineColumns(plcSeq, plcResID, plcResNo, plcQty, plcPrice, plcAmount, plcLineID, plcRemark);
    return columns;
}

namespace {

// The line columns are passed as a function and not as its result. The last list names the
// record's fields in the order of the plan list's columns from pllNo to pllOrgNo.
const TPurchaseDocKind &PurchasePlanKind()
{
    static const TPurchaseDocKind kind{PurchaseTable<TPurChasePlanTable>,
                                       PurchaseTable<TPurchasePlanDetailTable>,
                                       PurchasePlanLineColumns,
                                       transfer::TextSearchFields({{"采购单号", "PLANNO"},
                                                                   {"单据名称", "PLANNAME"},
                                                                   {"经办人", "HANDLED"},
                                                                   {"日期", "OPERATORDATE"},
                                                                   {"原始单号", "ORIGINALNO"}}),
                                       {"PlanNo", "PlanName", "OperatorDate", "OriginalNo"}};
    return kind;
}

} // namespace

TPurchasePlanMan::TPurchasePlanMan(shell::TDocumentMan &workspace)
    : TPurchaseDocMan(workspace, TDocModule::PurchasePlan, PurchasePlanKind())
{}

void TPurchasePlanMan::FillLineRow(TdxTreeListNode *node, TIoObject *record)
{
    auto *line = qobject_cast<TPurchasePlanDetail *>(record);
    if (!node || !line)
        return;
    TPurchaseDocMan::FillLineRow(node, line);
    node->setValue(plcSupplier, line->Supplier);
}

void TPurchasePlanMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *record)
{
    auto *line = qobject_cast<TPurchasePlanDetail *>(record);
    if (!node || !line)
        return;
    TPurchaseDocMan::WriteLineRecord(node, line);
    TdxTreeList *g = DetailGrid();
    // The base has to run first, because the amount uses the record's quantity, which is not set
    // here. The price is rounded before multiplying, and the amount cell is not read. With two
    // places, quantity 3 and price 1.236 give price 1.24 and amount 3.72, where the unrounded
    // price would give 3.71.
    line->Price = RoundValue(LineColumnPlaces(g, plcPrice), LineCellNumber(node, plcPrice));
    line->Amount = RoundValue(LineColumnPlaces(g, plcAmount), line->Quantity * line->Price);
    line->Supplier = Cell(node, plcSupplier);
}

QList<QPair<int, QString>> TPurchasePlanMan::LineTextFields() const
{
    return TPurchaseDocMan::LineTextFields() << QPair<int, QString>{plcSupplier, QStringLiteral("SUPPLIER")};
}

void TPurchasePlanMan::FillSupplier(const QString &name, bool allLines)
{
    TdxTreeList *grid = DetailGrid();
    if (!grid || !Editing())
        return;
    if (!allLines) {
        if (TdxTreeListNode *node = grid->focusedNode())
            SetLineCell(node, plcSupplier, name);
        return;
    }
    // Names already entered are overwritten, not just empty cells filled.
    for (int i = 0; i < grid->count(); ++i)
        SetLineCell(grid->item(i), plcSupplier, name);
}

void TPurchasePlanMan::ApplySupplierPrice(const materials::TSupplierRec &quote)
{
    // The base is reached only while editing with a focused line, so a quote never changes the
    // supplier without the price step following it.
    TdxTreeListNode *node = DetailGrid() ? DetailGrid()->focusedNode() : nullptr;
    if (!Editing() || !node)
        return;
    // the quote's supplier as the supplier register names it, its price, the amount following
    SetLineCell(node, plcSupplier, Workspace().LookupSupplierName(quote.SupplierID, quote.SupplierName).trimmed());
    TPurchaseDocMan::ApplySupplierPrice(quote);
}

QString TPurchasePlanMan::ZeroQuantityQuestion() const
{
    return QStringLiteral("单据明细中存在计划用量为0的材料，是否继续？");
}

// Sums the amounts held in the line records, so these must be written beforehand. The old total is
// replaced: lines of 3.72 and 10.00 give 13.72, and no lines give 0.
void TPurchasePlanMan::CompleteHeader(TIoObject *record, const QList<TIoObject *> &lines)
{
    auto *h = qobject_cast<TPurChasePlan *>(record);
    if (!h)
        return;
    double amount = 0;
    for (TIoObject *l : lines)
        if (auto *line = qobject_cast<TPurchasePlanDetail *>(l))
            amount += line->Amount;
    h->Amount = amount;
}

} // namespace senvara::purchase
