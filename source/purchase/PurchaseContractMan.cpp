#include "purchase/PurchaseContractMan.h"

#include "document/DocLineChecks.h"
#include "document/DocLineEntry.h"
#include "platform/grid/TreeList.h"
#include "purchase/ArrivalReminders.h"
#include "purchase/PurchaseAttachments.h"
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

TPurchaseContractMan::TPurchaseContractMan(shell::TDocumentMan &workspace)
    : TPurchaseDocMan(workspace, TDocModule::PurchaseContract)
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

const TAttachmentDocument &TPurchaseContractMan::AttachmentDocument()
{
    static const TAttachmentDocument document{"tbPurchaseContract", "采购合同", "249-4"};
    return document;
}

const TArrivalReminderSource &TPurchaseContractMan::ArrivalReminderSource()
{
    static const TArrivalReminderSource source{"tbPurchaseContract", "CONTRACTNO",  "CONTRACTNAME",    "CONTRACTDATE",
                                               " 采购合同编号：",    " 合同名称：", "采购合同到货提醒"};
    return source;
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

void TPurchaseContractMan::PrepareNewHeader(TIoObject *record)
{
    TPurchaseDocMan::PrepareNewHeader(record);
    if (auto *h = qobject_cast<TPurchaseContract *>(record)) {
        if (h->Handled.isEmpty())
            h->Handled = UserName();
    }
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
