#pragma once
// "材料成本查询": what the projects consumed in materials over a period, valued at the documents' prices, per
// project ("工程材料成本"), per material category ("大类成本") and per material ("明细成本"). Consumption cost is what
// was issued to the site, less what came back to the store, plus what was written off as loss, plus the net
// shortage the stock counts found (each count line once, at its own price); transfers to other depots or projects
// are no cost (the per-material view keeps them in hidden columns). Reads only; every figure comes from one read
// of the stock terms (StockTerms.h) per view.
//
// The projects: the picked project, or without one every project the user may see (the visibility rule of every
// cost view, CostAnalysisMan.h); a project the user may not see is never counted. A depot narrows every view to its
// documents (counts: to counts of that depot); the handler and maker narrow the per-material view only. Periods are
// whole days (from the first day's 00:00 to before the day after the last).
#include "settlement/CostAnalysisMan.h"
#include "settlement/CostCriteria.h"
#include "settlement/SettlementQuery.h"
#include "shell/WorkspaceModule.h"

#include <QList>
#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::settlement {

// The per-material grid's columns.
enum TMaterialCostColumn : int {
    mkSeq = 0,
    mkResNo,
    mkName,
    mkSpec,
    mkUnt,
    mkResType,
    mkIssueQty, // 领料
    mkIssueTotal,
    mkBackQty, // 返料
    mkBackTotal,
    mkOutQty, // 调出 (hidden)
    mkOutTotal,
    mkLossQty, // 损耗
    mkLossTotal,
    mkOverQty, // 盘盈
    mkOverTotal,
    mkShortQty, // 盘亏
    mkShortTotal,
    mkTotalQty,   // 总数量
    mkAvgPrice,   // 平均单价 (empty when 总数量 is 0)
    mkTotalMoney, // 总金额
    mkColumnCount
};

// One project's consumption cost.
struct TProjectCostRow {
    QString ID, ProNo, Name;
    double Total = 0;
};

// One category's consumption cost.
struct TCategoryCostRow {
    QString ResType;
    double Total = 0;
};

// The three views over the projects given (their numbers; none: nothing; for the category and material views
// nullopt: every project's documents, a deleted project's too) and the criteria's depot and period (no valid
// period: nothing); each throws db::EDatabaseError when its read fails.
// Per project: every project given, in that order, with its cost (0 when it consumed nothing).
QList<TProjectCostRow> ReadProjectMaterialCosts(db::TIntfDbOp *db, const QList<TCostProject> &projects,
                                                const TSearchRec &search);
// Per category (the library's RESTYPE of the material; a material the library no longer holds is left out) whose
// name contains the criteria's category (case ignored), by category.
QList<TCategoryCostRow> ReadCategoryMaterialCosts(db::TIntfDbOp *db, const std::optional<QStringList> &proNos,
                                                  const TSearchRec &search);
// Per material with a line in the period (a count line whatever its difference, a transfer out too) whose number,
// name and category contain the criteria's texts, narrowed by the handler and maker: the figures from mkIssueQty to
// mkTotalMoney (盘盈 / 盘亏: the net count difference on one side, the other 0; 平均单价 0 where 总数量 is 0), by
// material number.
QList<TFigureRow> ReadMaterialCosts(db::TIntfDbOp *db, const std::optional<QStringList> &proNos,
                                    const TSearchRec &search);

class TMaterialCostsForm : public TCostForm {
    Q_OBJECT
public:
    explicit TMaterialCostsForm(QWidget *parent = nullptr);

    QLineEdit *edtResNo = nullptr;   // 材料编号
    QLineEdit *edtResType = nullptr; // 材料类别
    QLineEdit *edtResName = nullptr; // 材料名称
    QLineEdit *edtHandled = nullptr; // 经 办 人
    QPushButton *btnHandled = nullptr;
    QLineEdit *edtOpUser = nullptr; // 制 单 人
    QPushButton *btnOpUser = nullptr;
    QLineEdit *edtLibName = nullptr; // 仓库名称
    QPushButton *btnGetLib = nullptr;
    QPushButton *btnSearch = nullptr; // 查询
    QTabWidget *pgcClient = nullptr;  // 工程材料成本, 大类成本, 明细成本
    platform::TdxTreeList *tlProCosts = nullptr;
    platform::TdxTreeList *tlResType = nullptr;
    platform::TdxTreeList *tlMatInfo = nullptr;
    platform::TdxTreeListView *ViewOf(int page) const { return m_views[page]; }

    // The criteria the boxes give now (project and depot: the picked ones).
    TSearchRec Criteria() const;
    // "查询": the view of the shown page.
    void Search();
    // The drill-downs: a project row's project into the criteria, then 大类成本 searched; a category row's category,
    // then 明细成本 searched.
    void OpenProjectRow();
    void OpenCategoryRow();

private:
    void LoadProjectCosts(const TSearchRec &search);
    void LoadTypeCosts(const TSearchRec &search);
    void LoadMaterialCosts(const TSearchRec &search);
    // The projects of the criteria: the picked one (when the user may see it) or every project the user may see.
    QList<TCostProject> CollectProjects(const TSearchRec &search) const;
    // The projects of the category and material views: the picked one, or every project the user sees; nullopt
    // (every project, deleted ones too) for a user who sees every project and picked none.
    std::optional<QStringList> CompanyScope(const TSearchRec &search) const;

    platform::TdxTreeListView *m_views[3] = {};
    QString m_libNo;
};

} // namespace senvara::settlement
