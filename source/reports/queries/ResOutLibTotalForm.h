#pragma once
// "领料汇总": the issues and returns to store of a project and the enabled projects below it, on three sheets:
//   "领料汇总"        per material, issued and returned, the owner-supplied part apart; a click on a material lists
//                     its document lines, a double click on a line opens its document;
//   "领料分类汇总"    per receiving department one pair of columns (net quantity, net amount) per material category,
//                     the columns made from the categories found, from one grouped statement;
//   " 使用部位汇总 "  per place of use recorded on the lines and material.
// Each sheet has its own project: a pick on one sheet never changes what another searches. Only reads; every value
// bound, names and categories by substring ("%" and "_" literal), dates whole days.
#include "document/FigureRights.h"
#include "reports/queries/SumQueryHelpers.h"
#include "shell/WorkspaceModule.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::settlement {
class TPickedBox;
}

namespace senvara::queries {

struct TOutLibSumInfo {
    QString MatStaff, Department, Site, ResName, ResType;
    QString Remark;  // a line's remark, matched whole (the material summary only)
    QString RecKind; // "", "领料" or "返料" (the material summary only)
    bool DateTicked = false;
    QDate BeginDate, EndDate;
};

// The statements, over the projects of the scope.
TSqlFilter OutLibMaterialSql(const purchase::TProjectScope &scope, const TOutLibSumInfo &info,
                             const platform::TSqlDialect &dialect);
TSqlFilter OutLibLinesSql(const purchase::TProjectScope &scope, const QString &resId);
TSqlFilter OutLibSiteSql(const purchase::TProjectScope &scope, const TOutLibSumInfo &info,
                         const platform::TSqlDialect &dialect);
// The places of use of the issue headers, the issue lines and (when the table is there) the requisition lines.
TSqlFilter OutLibPlacesSql(const purchase::TProjectScope &scope, bool requisitions);

enum TOutLibMaterialColumn : int {
    omResID,
    omSeq,
    omResNo,
    omName,
    omSpec,
    omUnt,
    omResType,
    omBrand,
    omQty,
    omJGQty,
    omQtyTotal,
    omPrice,
    omTotal,
    omFLQty,
    omFLJGQty,
    omFLQtyTotal,
    omFLPrice,
    omFLTotal,
    omColumnCount
};
enum TOutLibListColumn : int {
    olSeq,
    olProName,
    olKind,
    olDate,
    olRecNo,
    olOrgRecNo,
    olName,
    olQty,
    olPrice,
    olTotal,
    olHandled,
    olMatStaff,
    olDepartment,
    olSite,
    olRemark,
    olRecID,
    olProNo,
    olColumnCount
};
enum TOutLibSiteColumn : int {
    osResID,
    osSeq,
    osSite,
    osResNo,
    osName,
    osSpec,
    osUnt,
    osResType,
    osBrand,
    osQty,
    osJGQty,
    osQtyTotal,
    osPrice,
    osTotal,
    osFLQty,
    osFLJGQty,
    osFLQtyTotal,
    osFLPrice,
    osFLTotal,
    osColumnCount
};
// The classification grid: 序号, 班组名称, then 数量 and 金额 of each category, then the department's 合计-金额.
enum TOutLibTypeColumn : int { otSeq, otDepartment, otFirstCategory };

inline constexpr int kOutLibTotalPrintCode = 1281;

// The conditions that the sheets "领料汇总" and " 使用部位汇总" share: the sheet's own project, receiver, department,
// place of use, the dates and the material's name and category.
struct TIssuePanel {
    // Adds them to the sheet's panel from row 1 on, the controls named with the sheet's infix ("", "Site").
    TIssuePanel(shell::TModuleForm *form, QGridLayout *layout, const char *infix);
    ~TIssuePanel();
    TOutLibSumInfo Conditions() const;

    std::unique_ptr<settlement::TPickedBox> project;
    QLineEdit *staff = nullptr, *department = nullptr, *site = nullptr, *resName = nullptr, *resType = nullptr;
    QPushButton *staffButton = nullptr, *departmentButton = nullptr, *siteButton = nullptr;
    QDateEdit *begin = nullptr, *end = nullptr;
    QCheckBox *ticked = nullptr;
};

class TResOutLibTotalForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TResOutLibTotalForm(QWidget *parent = nullptr);
    ~TResOutLibTotalForm() override;

    QTabWidget *pgcMain = nullptr; // the three sheets
    // sheet "领料汇总": its panel's shared conditions, the remark and the document kind
    TIssuePanel &MainPanel() const { return *m_main; }
    settlement::TPickedBox *Project() const { return m_main->project.get(); }
    QLineEdit *edtRemark = nullptr;
    QComboBox *cbbRecKind = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnExportExcel = nullptr;
    QPushButton *btnListExport = nullptr; // "导出Excel" of the document list
    platform::TdxTreeList *tlRecDetail = nullptr;
    platform::TdxTreeList *tlRecList = nullptr;
    platform::TdxTreeListView *RecListView() const { return m_recListView; }
    // sheet "领料分类汇总"
    settlement::TPickedBox *TypeProject() const { return m_typeProject.get(); }
    QLineEdit *edtResTypeProNo = nullptr;
    QLineEdit *edtResTypeLLBM = nullptr;
    QPushButton *btnResTypeLLBM = nullptr;
    QLineEdit *edtResType1 = nullptr;
    QPushButton *btnResTypeSearch = nullptr;
    QPushButton *btnResTypeExport = nullptr;
    platform::TdxTreeList *tlResType = nullptr;
    // sheet " 使用部位汇总 "
    TIssuePanel &SitePanel() const { return *m_site; }
    settlement::TPickedBox *SiteProject() const { return m_site->project.get(); }
    QPushButton *btnSiteSearch = nullptr;
    QPushButton *btnSiteExport = nullptr;
    platform::TdxTreeList *tlSiteSum = nullptr;

    TOutLibSumInfo Conditions() const;
    TOutLibSumInfo SiteConditions() const;
    bool Search();
    bool SearchTypes();
    bool SearchSites();
    void MaterialClicked();
    void OpenListDocument();
    // The places of use in the projects of the sheet's project, into the box; false when none was chosen.
    bool PickSite(settlement::TPickedBox *project, QLineEdit *box);
    void Print();

protected:
    // An empty project box takes the open project.
    void showEvent(QShowEvent *event) override;

private:
    document::TWithheldFigures m_figures;
    void ApplyFigureRights();
    bool Scope(settlement::TPickedBox *project, purchase::TProjectScope &scope);
    void FillTypes(const TCategoryPivot &pivot);

    std::unique_ptr<TIssuePanel> m_main, m_site;
    std::unique_ptr<settlement::TPickedBox> m_typeProject;
    platform::TdxTreeListView *m_recListView = nullptr;
    purchase::TProjectScope m_scope; // of the last material summary: the click lists within it
    TStreamedRows *m_stream = nullptr;
};

} // namespace senvara::queries
