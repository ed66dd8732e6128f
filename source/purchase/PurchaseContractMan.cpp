/*
 * Gives the shared purchase manager what is particular to contracts: tables, line columns, search
 * fields and list fields, bundled in ContractKind and handed over by the constructor.
 * WriteLineRecord extends the base's copying of a grid line with the rounded price. The supplier
 * questions of the form and its prints are passed on to the workspace.
 */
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

const TDocLineColumns &ContractLineColumns()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const TDocLineColumns columns =
        PurchaseLineColumns(clcSeq, clcResID, clcResNo, clcQty, clcPrice, clcAmount, clcLineID, clcRemark);
    return columns;
}

namespace {

const TPurchaseDocKind &ContractKind()
{
    static const TPurchaseDocKind kind{PurchaseTable<TPurchaseContractTable>,
                                       PurchaseTable<TPurchaseContractDetailTable>,
                                       ContractLineColumns,
                                       transfer::TextSearchFields({{"合同单号", "CONTRACTNO"},
                                                                   {"合同名称", "CONTRACTNAME"},
                                                                   {"供应商", "SUPPLIERNAME"},
                                                                   {"经办人", "HANDLED"},
                                                                   {"原始单号", "CONTRACTORGNO"}}),
                                       {"ContractNo", "ContractName", "LastDate", "ContractOrgNo"}};
    return kind;
}

} // namespace

TPurchaseContractMan::TPurchaseContractMan(shell::TDocumentMan &workspace)
    : TPurchaseDocMan(workspace, TDocModule::PurchaseContract, ContractKind())
{}

void TPurchaseContractMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *record)
{
    auto *line = qobject_cast<TPurchaseContractDetail *>(record);
    if (!node || !line)
        return;
    // The base copies first, so the price set below is the one that stays. It is rounded to the
    // places of the price column: with 3 places, 12.3456 becomes 12.346.
    TPurchaseDocMan::WriteLineRecord(node, line);
    line->Price = RoundValue(LineColumnPlaces(DetailGrid(), clcPrice), LineCellNumber(node, clcPrice));
}

QString TPurchaseContractMan::SupplierName(const QString &supplierId, const QString &storedName) const
{
    return Workspace().LookupSupplierName(supplierId.trimmed(), storedName);
}

TSupplierBankInfo TPurchaseContractMan::SupplierBankInfo(const QString &supplierId, const QString &companyName) const
{
    TSupplierBankInfo info;
    // The four results are filled through references of the same type, so the compiler would not
    // notice two of them swapped.
    Workspace().GetSupplierBankInfo(supplierId, companyName, info.BankNo, info.BankName, info.TaxNo, info.Fax);
    return info;
}

} // namespace senvara::purchase
