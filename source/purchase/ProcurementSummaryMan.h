#pragma once
// "采购计划汇总查询": the purchase plans of the open project (and of the projects below it) that match a filter,
// and per plan line what was planned against what has arrived. The arrived figures are the project's received
// sums of the material (stock-in less returns to the supplier, with the discount) from the shared per-material
// reader, read once per fill of a grid. The manager reads and fills the grids its form hands it; it writes nothing.
#include "purchase/MaterialSums.h"
#include "purchase/PurchaseQuery.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::purchase {

// Plan list "采购单列表".
enum TPlanListColumn {
    plSeq = 0,  // 序号
    plDate,     // 采购日期
    plPlanNo,   // 采购单号
    plPlanName, // 采购名称
    plAmount,   // 总金额
    plHandled,  // 经办人
    plRemark,   // 备注
    plUseUnit,  // 使用单位 (hidden)
    plColumnCount
};

// Plan lines and all lines (bands 材料信息, 数量, 单价, 金额).
enum TPlanLineColumn {
    psSeq = 0,       // 序号
    psResNo,         // 材料编号
    psName,          // 材料名称
    psSpec,          // 材料规格
    psUnit,          // 材料单位
    psType,          // 材料类别
    psQty,           // 采购数量
    psArrivedQty,    // 到货数量
    psMissingQty,    // 未到货数量
    psPrice,         // 采购单价
    psArrivedPrice,  // 到货单价
    psAmount,        // 采购金额
    psArrivedAmount, // 到货金额
    psColumnCount
};

// What the plan page narrows by: each text, when not blank, must stand in its column (case ignored; "%" and "_"
// literal); a date bounds 采购日期 by whole days (the end day included).
struct TPlanFilter {
    QString PlanNo, PlanName, Handled, UseUnit;
    QDate From, To; // invalid: no bound
};

// One plan of the list, carried by its row.
struct TPlanRow {
    QString ID, ProNo, PlanNo, PlanName, Handled, Remark, UseUnit;
    QDateTime OperatorDate;
    double Amount = 0;
};

// The columns of both line grids, with bands, footers under the amounts, numbers "0.000".
void SetUpPlanLineGrid(platform::TdxTreeList *grid);
// The plan list's columns (使用单位 hidden) and its footer under 总金额.
void SetUpPlanListGrid(platform::TdxTreeList *grid);

// One stored plan line.
struct TPlanLine {
    QString ResID;
    double Qty = 0, Price = 0;
};
// The lines of a plan, in their order.
QList<TPlanLine> ReadPlanLines(db::TIntfDbOp *db, const QString &planNo);
// The lines of every plan of the project and the projects below it (newest plan first), narrowed by material
// number and name (each when not blank, anywhere in the text, case ignored).
QList<TPlanLine> ReadAllPlanLines(db::TIntfDbOp *db, const QString &proNo, const QString &resNo,
                                  const QString &resName);
// Fills the line grid: a row per line, the material's texts, the planned figures and the project's arrived ones
// (read once for all lines; only for the lines' materials when limitToMaterials, else for the whole project). A
// line whose material find does not give stays an empty row.
void FillPlanLineRows(db::TIntfDbOp *db, const QString &proNo, platform::TdxTreeList *grid,
                      const QList<TPlanLine> &lines, const TFindMaterial &find, bool limitToMaterials);

class TProcurementSummaryMan : public TPurchaseQueryMan {
    Q_OBJECT
public:
    explicit TProcurementSummaryMan(shell::TDocumentMan &workspace);

    void SetGrids(platform::TdxTreeList *plans, platform::TdxTreeList *planLines, platform::TdxTreeList *allLines);

    // The plans matching the filter, newest first (by 采购日期), in the plan list; the line grid cleared.
    bool FillPlans(const TPlanFilter &filter);
    // The plan's lines in the plan-lines grid (by their order in the plan).
    bool FillPlanLines(const QString &planNo);
    // The lines of every plan of the project, narrowed by material number and name, in the all-lines grid.
    bool FillAllLines(const QString &resNo, const QString &resName);
    // The plan a list row carries (none for another row).
    static std::optional<TPlanRow> PlanOf(const platform::TdxTreeListNode *node);
    // Opens the plan in the purchase plan module.
    void OpenPlan(const TPlanRow &plan);
    bool PickEmployee(QString &id, QString &name);

private:
    platform::TdxTreeList *m_plans = nullptr;
    platform::TdxTreeList *m_planLines = nullptr;
    platform::TdxTreeList *m_allLines = nullptr;
};

} // namespace senvara::purchase

Q_DECLARE_METATYPE(senvara::purchase::TPlanRow)
