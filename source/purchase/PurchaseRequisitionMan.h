#pragma once
// The purchase requisition manager: the requisition (申请采购单) as a configuration of the document core. A
// requisition asks for a project's materials with quantity, brand, place of use and date of use; it has no price
// and posts no stock. Beyond the rules of the purchase chain (PurchaseDocMan.h) it has: lines never filled are
// dropped, a quantity of 0 or below is refused, the Excel import of requisition sheets (place and date of use
// too; a repeated material adds its quantity), and the places already used in the project.
#include "purchase/PurchaseDocMan.h"
#include "purchase/UpstreamCheck.h"

#include <memory>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::purchase {

// Line grid columns.
enum TRequisitionLineColumn : int {
    rlcLineID = 0,
    rlcResID = 1,
    rlcSeq = 2,
    rlcResNo = 3,
    rlcName = 4,
    rlcSpec = 5,
    rlcUnit = 6,
    rlcResType = 7,
    rlcBrand = 8,
    rlcQty = 9,
    rlcLocation = 10,
    rlcUseDate = 11,
    rlcRemark = 12,
    rlcFlag = 13,
    rlcColumnCount = 14
};

const document::TDocLineColumns &RequisitionLineColumns();

// Requisition list columns.
enum TRequisitionListColumn : int { rllState = 0, rllNo = 1, rllName = 2, rllHandled = 3, rllDate = 4, rllOrgNo = 5 };

class TPurchaseRequisitionMan : public TPurchaseDocMan {
    Q_OBJECT
public:
    explicit TPurchaseRequisitionMan(shell::TDocumentMan &workspace);

    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;

    // "导入Excel": the import dialog over the nine columns of a requisition sheet ("材料编号" ... "材料使用部位",
    // "材料使用时间", "材料备注"), then the core's merge of imported rows.
    void ImportRequisitionLines();
    // The places of use already used in the open project (its issues, returns and requisitions).
    std::unique_ptr<platform::TDataSet> OpenPlacesOfUse() const;

protected:
    void PrepareNewHeader(db::TIoObject *header) override;
    void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material) override;
    document::TDocResult CheckOwnLines(const document::TDocAnswers &answers) override;
    QString NoLinesMessage() const override { return QStringLiteral("单据明细中没有材料，不予以保存！"); }
    bool DropsUnfilledLines() const override { return true; }
    QString ZeroQuantityRefusal() const override { return QStringLiteral("单据明细中不允许存在数量为0的材料！"); }
    // a requisition has no price: no right refuses one of 0
    QString ZeroPriceRight() const override { return QString(); }
    const TUpstreamCaller *UpstreamCaller() const override { return &RequisitionUpstreamCaller(); }
    int FlagColumn() const override { return rlcFlag; }
};

} // namespace senvara::purchase
