/*
 * Adapts the shared document manager to losses: it supplies the header and line tables, the column
 * positions, the search fields and the header defaults. Line rows are filled and written back by
 * the shared stock line functions, steered by one column map that the form uses as well. Before an
 * audit it has the batch balances checked and lets a shortage stop the process.
 */
#include "stock/transfer/LossMatMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/transfer/LossTable.h"
#include "stock/transfer/StockLineChecks.h"
#include "toolkit/DocRoutines.h"

using namespace senvara::db;
using namespace senvara::document;
using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::transfer {

TLossMatMan::TLossMatMan(shell::TDocumentMan &workspace) : TDocModuleMan(workspace, TDocModule::Loss) {}

std::unique_ptr<TIoDataTable> TLossMatMan::CreateHeaderTable() const
{
    return TIoTable::Create<TLossTable>(DbOp());
}

std::unique_ptr<TIoDataTable> TLossMatMan::CreateLineTable() const
{
    return TIoTable::Create<TLossDetailTable>(DbOp());
}

const TDocLineColumns &LossLineColumns()
{
    // Built once, on the first call; later calls return the same object, so form and manager
    // always agree on the positions.
    static const TDocLineColumns columns = [] {
        TDocLineColumns c;
        c.Seq = lscSeq;
        c.ResID = lscResID;
        c.ResNo = lscResNo;
        c.Name = lscName;
        c.Spec = lscSpec;
        c.Unit = lscUnit;
        c.ResType = lscResType;
        c.Brand = lscBrand;
        c.LibNo = lscLibNo;
        c.Qty = lscQty;
        c.Price = lscPrice;
        c.State = lscState;
        c.Amount = lscAmount;
        c.LineID = lscLineID;
        c.Remark = lscRemark;
        // A negative position stands for a column this grid does not have.
        c.Discount = -1;
        c.BatchNo = lscBatchNo;
        return c;
    }();
    return columns;
}

const TDocLineColumns &TLossMatMan::LineColumns() const
{
    return LossLineColumns();
}

QList<TSearchField> TLossMatMan::SearchFields() const
{
    return TextSearchFields({{"损耗单号", "RECNO"},
                             {"单据名称", "RECNAME"},
                             {"经办人", "HANDLED"},
                             {"损耗日期", "LOSSDATE"},
                             {"原始单号", "ORGRECNO"}});
}

void TLossMatMan::FillListRow(TdxTreeListNode *node, TIoObject *record)
{
    auto *h = qobject_cast<TLoss *>(record);
    // A missing node or a record of another class leaves the row untouched.
    if (!node || !h)
        return;
    node->setValue(lslState, AuditStatusName(h->AuditStatus));
    node->setValue(lslNo, h->RecNo);
    node->setValue(lslName, h->RecName);
    // An invalid date gives an empty cell.
    node->setValue(lslDate, h->LossDate.isValid() ? h->LossDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    node->setValue(lslOrgNo, h->OrgRecNo);
    node->setRecord(h);
}

void TLossMatMan::FillLineRow(TdxTreeListNode *node, TIoObject *line)
{
    FillStockLineRow(Workspace(), node, line, LineColumns());
}

void TLossMatMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *line)
{
    WriteStockLineRecord(node, line, LineColumns());
}

void TLossMatMan::PrepareNewHeader(TIoObject *record)
{
    // The base runs first, so the lines below fill only what it left blank. With project depot A1,
    // an empty LibNo becomes A1, while a LibNo of B2 stays.
    TDocModuleMan::PrepareNewHeader(record);
    if (auto *h = qobject_cast<TLoss *>(record)) {
        if (Project() && h->LibNo.isEmpty())
            h->LibNo = Project()->LibNo;
        if (h->Handled.isEmpty())
            h->Handled = UserName();
    }
}

QList<TDocModuleMan::TRequiredHeaderField> TLossMatMan::RequiredHeaderFields() const
{
    return {
        {{QStringLiteral("RECNO")}, QStringLiteral("单据编号有误，请取消此单据重新增加！")},
        {{QStringLiteral("LOSSDATE")}, QStringLiteral("请选择损耗日期! ")},
    };
}

void TLossMatMan::CheckBeforeAudit(TIoObject *record)
{
    auto *h = qobject_cast<TLoss *>(record);
    // Relies on Abort() not returning, since the check below dereferences both the record and the
    // database access.
    if (!h || !DbOp())
        Abort();
    // Passing the detail grid lets the check mark and select the short lines for the user.
    CheckBatchStockAfterPosting(*DbOp(), Module(), h->RecNo, h->ProNo, DetailGrid(), LineColumns());
}

} // namespace senvara::transfer
