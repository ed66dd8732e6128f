#pragma once
// The purchase requisition manager: the requisition (申请采购单) as a configuration of the document core. A
// requisition asks for a project's materials with quantity, brand, place of use and date of use; it has no price
// and posts no stock. Its own rules: the line checks of a requisition (a material of the library on every line,
// a quantity that is neither 0 nor negative), a requisition in approval or approved is neither altered nor
// deleted (a holder of "1696" may alter one in approval), the Excel import of requisition sheets (place and date
// of use too; a repeated material adds its quantity), and the places already used in the project.
#include "document/DocModuleMan.h"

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

class TPurchaseRequisitionMan : public document::TDocModuleMan {
    Q_OBJECT
public:
    explicit TPurchaseRequisitionMan(shell::TDocumentMan &workspace);

    std::unique_ptr<db::TIoDataTable> CreateHeaderTable() const override;
    std::unique_ptr<db::TIoDataTable> CreateLineTable() const override;
    const document::TDocLineColumns &LineColumns() const override;
    QList<toolkit::TSearchField> SearchFields() const override;
    void FillListRow(platform::TdxTreeListNode *node, db::TIoObject *header) override;
    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    document::TDocLineRules LineRules() const override;

    // "导入Excel": the import dialog over the nine columns of a requisition sheet ("材料编号" ... "材料使用部位",
    // "材料使用时间", "材料备注"), then the core's merge of imported rows.
    void ImportRequisitionLines();
    // The places of use already used in the open project (its issues, returns and requisitions).
    std::unique_ptr<platform::TDataSet> OpenPlacesOfUse() const;

protected:
    void PrepareNewHeader(db::TIoObject *header) override;
    void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material) override;
    document::TDocResult CheckAlter(db::TIoObject *header) override;
    document::TDocResult CheckOwnLines(const document::TDocAnswers &answers) override;
    document::TDocResult CheckSaveRules(db::TIoObject *header, const document::TDocAnswers &answers) override;
    document::TDocResult CheckDelete(db::TIoObject *header, const document::TDocAnswers &answers) override;
    toolkit::TSqlFilter StateCondition(int status, const db::TIoObject *header) const override;
    // The check of the lines against the project's budget plans (held by "227-1": a material beyond its budget
    // or in no budget asked about, refused with "227-2"). The quantity and price check of the purchase chain
    // gives it; until then every requisition passes.
    virtual document::TDocResult CheckAgainstBudgets(const document::TDocAnswers &answers)
    {
        return document::TDocResult::Ok();
    }
};

} // namespace senvara::purchase
