#pragma once
// The budget plan manager: the budget plan (材料预算计划) as a configuration of the document core. A plan lists a
// project's budgeted materials with quantity and price beside the tender's; it posts no stock. Its own rules:
// the line checks of a plan (a quantity of 0 is asked about, a negative one lowers a supplementary budget, a
// price of 0 is refused for holders of "217-3"), a plan in approval or approved is neither altered nor deleted
// (a holder of "1696" may alter one in approval), the tender amount follows its quantity and price, the Excel
// import of budget lines (tender figures too; a repeated material adds quantity and amount, the price becoming
// amount ÷ quantity), and the budget quantity map of a project.
#include "purchase/BudgetReal.h"
#include "purchase/PurchaseDocMan.h"

#include <QPointer>

namespace senvara::purchase {

// Line grid columns.
enum TBudgetLineColumn : int {
    blcSeq = 0,
    blcResNo = 1,
    blcName = 2,
    blcSpec = 3,
    blcUnit = 4,
    blcResType = 5,
    blcBrand = 6,
    blcTenderQty = 7,
    blcTenderPrice = 8,
    blcTenderAmount = 9,
    blcQty = 10,
    blcPrice = 11,
    blcAmount = 12,
    blcLineID = 13,
    blcResID = 14,
    blcRemark = 15,
    blcColumnCount = 16
};

const document::TDocLineColumns &BudgetLineColumns();

// Plan list columns.
enum TBudgetListColumn : int { bllState = 0, bllNo = 1, bllName = 2, bllDate = 3, bllOrgNo = 4 };

class TBudgetPlanMan : public TPurchaseDocMan {
    Q_OBJECT
public:
    explicit TBudgetPlanMan(shell::TDocumentMan &workspace);

    void FillLineRow(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void WriteLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line) override;
    void LineEdited(platform::TdxTreeListNode *node, int column) override;
    void FillPickedRow(platform::TdxTreeListNode *node, const materials::TResRec &material) override;

    // "导入Excel": the import dialog over the eleven columns of a budget sheet ("材料编号" ... "标书数量",
    // "标书单价", "材料数量", "材料单价", "备注"), then the core's merge of imported rows.
    void ImportBudgetLines();

    // ---- "材料预算实况表": the query's three grids, read and filled by BudgetReal.h for the open project ----
    void SetBudgetListGrid(platform::TdxTreeList *grid);
    void SetMaterialsGrid(platform::TdxTreeList *grid);
    void SetAllMaterialsGrid(platform::TdxTreeList *grid);
    void FillBudgetList(const TBudgetListFilter &filter);
    // The material grid for the plan (empty for a blank number).
    void QueryPlanBudgetReal(const QString &planNo);
    void QueryAllBudgetReal(const TSumMaterialFilter &filter);
    // The plan shown in the budget plan module's tab; false when it is gone.
    bool OpenPlanDocument(const QString &planNo);

protected:
    QString ZeroQuantityQuestion() const override;
    QString ZeroPriceRight() const override { return QStringLiteral("217-3"); }

private:
    QString QueryProjectNo() const;
    QPointer<platform::TdxTreeList> m_budgetListGrid, m_materialsGrid, m_allMaterialsGrid;
};

} // namespace senvara::purchase
