#pragma once
// "单据跟踪分析": a window of its own, kept on top beside the document forms, that follows one document of the open
// project. Its upper grid is the material flow of the document (MatFlowSum.h): per material every stage from budget
// to stock, beside what the document itself holds. Below it, the conditions " 查询条件  " and the result
// " 单据明细 " of the document line search (RecDetailSearch.h) over the open project: texts match by substring,
// a supplier by name, the date range on the date each document was entered; eight buttons search one kind at
// once, a click on a material of the flow puts its number into the conditions, and a double click on a found line
// opens its document.
//
// Document forms show it through the workspace (TDocumentMan::ShowRecTracking, "跟踪对比").
#include "document/FigureRights.h"
#include "reports/queries/RecDetailSearch.h"
#include "shell/WorkspaceModule.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::queries {

class TStreamedRows;

// The flow grid's columns.
enum TFlowColumn : int {
    fcSeq,
    fcResNo,
    fcName,
    fcSpec,
    fcUnit,
    fcResType,
    fcCurQty,
    fcCurPrice,
    fcCurTotal,
    fcContrastQty,
    fcContrastTotal,
    fcResID,
    fcFirstFigure // then one column per TFlowFigure, banded by stage
};

class TRecTrackingDialog : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TRecTrackingDialog(QWidget *parent = nullptr);

    void TrackDocument(const shell::TTrackRequest &request) override;

    platform::TdxTreeList *tlMatInfo = nullptr;   // the flow
    platform::TdxTreeList *dxTreeList1 = nullptr; // the found lines
    QTabWidget *pgc = nullptr;
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QCheckBox *ckbDate = nullptr;
    QLineEdit *edtResNo = nullptr;
    QLineEdit *edtResType = nullptr;
    QComboBox *cbbRecType = nullptr;
    QLineEdit *edtLibNo = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtRecNo = nullptr;
    QLineEdit *edtRecName = nullptr;
    QLineEdit *edtSupplier = nullptr;
    QLineEdit *edtHandled = nullptr;
    QLineEdit *edtOpUser = nullptr;
    QLineEdit *edtMatStaff = nullptr;
    QLineEdit *edtOrgRecNo = nullptr;
    QLineEdit *edtSite = nullptr;
    QLineEdit *edtDepartment = nullptr;
    QLineEdit *edtRemark = nullptr;
    QPushButton *btnLibNo = nullptr, *btnSupplier = nullptr, *btnHandled = nullptr, *btnOpUser = nullptr,
                *btnMatStaff = nullptr, *btnDepartment = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnExportExcel = nullptr;
    // 预算计划, 采购申请, 采购计划, 采购合同, 材料入库, 材料退货, 领料出库, 返料归库
    QList<QPushButton *> KindButtons;

    // The document followed: the flow of its materials in the open project; false when it lists nothing (an
    // unknown kind, a document without materials).
    bool RunTracking();
    // The conditions of the panel (the open project's lines).
    TSearchInfo Conditions() const;
    // "查询": the found lines of the conditions; false when no project is open or another search still runs.
    bool Search();
    // A quick-kind button: its kind alone, the other conditions as they are.
    bool SearchKind(const QString &kind);
    // The flow row's material into 材料编号.
    void TakeFlowMaterial();
    void OpenListDocument();
    void Print();
    void ExportExcel();
    // The grid layout key of the document's kind (its prefix), as the last run named the flow grid.
    QString FlowLayoutName() const;

private:
    void BindFigures();
    document::TWithheldFigures m_figures;
    void ShowBatchColumn();
    // The flow into the grid (emptied first), under the busy cursor, the grid set up afterwards.
    bool LoadTracking();
    void FillCurrentColumns();

    shell::TTrackRequest m_request;
    TStreamedRows *m_rows = nullptr;
};

} // namespace senvara::queries
