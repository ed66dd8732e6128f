#include "purchase/PurchaseContractMan.h"

#include "document/DocLineChecks.h"
#include "document/DocLineEntry.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseContractTables.h"
#include "shell/DocumentMan.h"
#include "stock/transfer/StockLineChecks.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"

using namespace senvara::db;
using namespace senvara::document;
using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::purchase {

namespace {

// The approval states in which a stored contract is neither altered nor deleted.
constexpr int kInApproval = 1;
constexpr int kApproved = 2;

QString Cell(TdxTreeListNode *node, int column)
{
    return LineCellText(node, column).trimmed();
}

} // namespace

TPurchaseContractMan::TPurchaseContractMan(shell::TDocumentMan &workspace)
    : TDocModuleMan(workspace, TDocModule::PurchaseContract)
{}

std::unique_ptr<TIoDataTable> TPurchaseContractMan::CreateHeaderTable() const
{
    return TIoTable::Create<TPurchaseContractTable>(DbOp());
}

std::unique_ptr<TIoDataTable> TPurchaseContractMan::CreateLineTable() const
{
    return TIoTable::Create<TPurchaseContractDetailTable>(DbOp());
}

const TDocLineColumns &ContractLineColumns()
{
    static const TDocLineColumns columns = [] {
        TDocLineColumns c;
        c.Seq = clcSeq;
        c.ResID = clcResID;
        c.ResNo = clcResNo;
        c.Name = clcName;
        c.Spec = clcSpec;
        c.Unit = clcUnit;
        c.ResType = clcResType;
        c.Brand = clcBrand;
        c.LibNo = -1;
        c.Qty = clcQty;
        c.Price = clcPrice;
        c.State = -1;
        c.Amount = clcAmount;
        c.LineID = clcLineID;
        c.Remark = clcRemark;
        return c;
    }();
    return columns;
}

const TDocLineColumns &TPurchaseContractMan::LineColumns() const
{
    return ContractLineColumns();
}

QList<TSearchField> TPurchaseContractMan::SearchFields() const
{
    return transfer::TextSearchFields({{"合同单号", "CONTRACTNO"},
                                       {"合同名称", "CONTRACTNAME"},
                                       {"供应商", "SUPPLIERNAME"},
                                       {"经办人", "HANDLED"},
                                       {"原始单号", "CONTRACTORGNO"}});
}

void TPurchaseContractMan::FillListRow(TdxTreeListNode *node, TIoObject *record)
{
    auto *h = qobject_cast<TPurchaseContract *>(record);
    if (!node || !h)
        return;
    node->setValue(cllState, AuditStatusName(h->AuditStatus));
    node->setValue(cllNo, h->ContractNo);
    node->setValue(cllName, h->ContractName);
    node->setValue(cllDate, h->LastDate.isValid() ? h->LastDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    node->setValue(cllOrgNo, h->ContractOrgNo);
    node->setRecord(h);
}

void TPurchaseContractMan::FillLineRow(TdxTreeListNode *node, TIoObject *record)
{
    if (qobject_cast<TPurchaseContractDetail *>(record))
        transfer::FillStockLineRow(Workspace(), node, record, LineColumns());
}

void TPurchaseContractMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *record)
{
    auto *line = qobject_cast<TPurchaseContractDetail *>(record);
    if (!node || !line)
        return;
    line->ResID = Cell(node, clcResID);
    line->Quantity = RoundQuantity(LineCellNumber(node, clcQty), QuantityPlaces());
    line->Price = RoundValue(LineColumnPlaces(DetailGrid(), clcPrice), LineCellNumber(node, clcPrice));
    line->Brand = Cell(node, clcBrand);
    line->SEQ = int(LineCellNumber(node, clcSeq));
    line->Remark = Cell(node, clcRemark);
}

TDocLineRules TPurchaseContractMan::LineRules() const
{
    // the cells are checked by CheckOwnLines (a quantity of 0 is asked about, not refused); no depots
    TDocLineRules rules;
    rules.cells = false;
    rules.depots = false;
    return rules;
}

TDocResult TPurchaseContractMan::CheckOwnLines(const TDocAnswers &answers)
{
    TdxTreeList *grid = DetailGrid();
    if (!grid)
        return TDocResult::Refuse();
    // a row that names no material of the library (blank, or "-1" from an import)
    TDocResult r = SelectLineRows(
        grid, [](TdxTreeListNode *n) { return Cell(n, clcResID).size() < 10; },
        QStringLiteral("单据明细中被选中的材料不在于材料库，请添加"));
    if (r.IsDone())
        r = SelectLineRows(
            grid, [](TdxTreeListNode *n) { return Cell(n, clcResNo).isEmpty() || Cell(n, clcName).isEmpty(); },
            QStringLiteral("合同明细中材料编号、材料名称不能为空！"));
    if (!r.IsDone())
        return r;
    const int places = QuantityPlaces();
    const auto zeroQuantity = [places](TdxTreeListNode *n) {
        return RoundQuantity(LineCellNumber(n, clcQty), places) == 0;
    };
    if (!SelectLineRows(grid, zeroQuantity, QString()).IsDone()) {
        r = AskOnce(answers, QStringLiteral("contract-zero-quantity"),
                    QStringLiteral("合同明细中存在计划用量为0的材料，是否继续？"));
        if (!r.IsDone())
            return r;
    }
    if (HoldsRight(QStringLiteral("247-6")))
        return SelectLineRows(
            grid, [](TdxTreeListNode *n) { return LineCellNumber(n, clcPrice) == 0; },
            QStringLiteral("单据明细中存在单价为0的材料，不允许保存！"));
    return TDocResult::Ok();
}

TDocResult TPurchaseContractMan::CheckSaveRules(TIoObject *header, const TDocAnswers &answers)
{
    return CheckUpstream(header, answers);
}

TDocResult TPurchaseContractMan::CheckUpstream(TIoObject *, const TDocAnswers &)
{
    return TDocResult::Ok();
}

void TPurchaseContractMan::PrepareNewHeader(TIoObject *record)
{
    TDocModuleMan::PrepareNewHeader(record);
    if (auto *h = qobject_cast<TPurchaseContract *>(record)) {
        if (h->Handled.isEmpty())
            h->Handled = UserName();
    }
}

TDocResult TPurchaseContractMan::CheckAlter(TIoObject *record)
{
    const int status = AuditStatusOf(record);
    if (status == kInApproval || status == kApproved)
        return TDocResult::Refuse(QStringLiteral("单据参与审核不能修改！"));
    return TDocModuleMan::CheckAlter(record);
}

TDocResult TPurchaseContractMan::CheckDelete(TIoObject *record, const TDocAnswers &)
{
    const int status = AuditStatusOf(record);
    if (status == kInApproval || status == kApproved)
        return TDocResult::Refuse(QStringLiteral("单据参与审核不能删除！"));
    return TDocResult::Ok();
}

TSqlFilter TPurchaseContractMan::StateCondition(int status, const TIoObject *) const
{
    // a deletion checks the stored state again inside its transaction: a contract sent meanwhile stays
    if (status == -1)
        return TSqlFilter{QStringLiteral("COALESCE(AUDITSTATUS,0) NOT IN (1,2)"), {}};
    return {};
}

QString TPurchaseContractMan::SupplierName(const QString &supplierId, const QString &storedName) const
{
    return Workspace().LookupSupplierName(supplierId.trimmed(), storedName);
}

TSupplierBankInfo TPurchaseContractMan::SupplierBankInfo(const QString &supplierId, const QString &companyName) const
{
    TSupplierBankInfo info;
    Workspace().GetSupplierBankInfo(supplierId, companyName, info.BankNo, info.BankName, info.TaxNo, info.Fax);
    return info;
}

} // namespace senvara::purchase
