#pragma once
// The purchase contract manager: the purchase contract (材料采购合同) as a configuration of the document core. A
// contract names the supplier, its dates and text, and the contracted materials with quantity, price and brand;
// it posts no stock. It keeps the rules of the purchase chain (PurchaseDocMan.h) in its own words (a quantity of
// 0 is asked about, a price of 0 is refused for holders of "247-6"; a contract in approval is altered by nobody,
// "1696" notwithstanding); beyond them it has its attachments and arrival reminder and the supplier's bank data
// for the prints.
#include "purchase/PurchaseDocMan.h"
#include "purchase/UpstreamCheck.h"

namespace senvara::purchase {

// Line grid columns.
enum TContractLineColumn : int {
    clcLineID = 0, // DETAILID (hidden)
    clcResID = 1,  // hidden; "-1" for a material the library does not know
    clcSeq = 2,
    clcResNo = 3,
    clcName = 4,
    clcSpec = 5,
    clcUnit = 6,
    clcResType = 7,
    clcBrand = 8,
    clcQty = 9,
    clcPrice = 10,
    clcAmount = 11,
    clcFlag = 12, // hidden: the mark of the checks against upstream documents
    clcRemark = 13,
    clcColumnCount = 14
};

const document::TDocLineColumns &ContractLineColumns();

// Contract list columns.
enum TContractListColumn : int { cllState = 0, cllNo = 1, cllName = 2, cllDate = 3, cllOrgNo = 4 };

// The supplier's bank data printed on a contract.
struct TSupplierBankInfo {
    QString BankNo, BankName, TaxNo, Fax;
};

class TPurchaseContractMan : public TPurchaseDocMan {
    Q_OBJECT
public:
    explicit TPurchaseContractMan(shell::TDocumentMan &workspace);

    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    QString AlterInApprovalRight() const override { return QString(); }

    // The supplier's company name (the stored name when no supplier has the identifier).
    QString SupplierName(const QString &supplierId, const QString &storedName) const;
    // The supplier's bank data (the workspace's, by identifier, else by company name); empty when not found.
    TSupplierBankInfo SupplierBankInfo(const QString &supplierId, const QString &companyName) const;

protected:
    QString BlankMaterialMessage() const override { return QStringLiteral("合同明细中材料编号、材料名称不能为空！"); }
    QString ZeroQuantityQuestion() const override
    {
        return QStringLiteral("合同明细中存在计划用量为0的材料，是否继续？");
    }
    QString ZeroPriceRight() const override { return QStringLiteral("247-6"); }
    const TUpstreamCaller *UpstreamCaller() const override { return &PurchaseContractUpstreamCaller(); }
    int FlagColumn() const override { return clcFlag; }
};

} // namespace senvara::purchase
