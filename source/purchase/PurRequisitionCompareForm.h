#pragma once
// "申请采购对比": for every material a chosen project (and the projects below it) has requisitioned, the requisitioned
// quantity beside the tender and budget quantities of its budget plans, its purchase plans, the transfers into it
// confirmed received, and its stock-in net of returns to the supplier, with the differences. Reads only; every
// figure from the shared reader (MaterialSums.h).
#include "document/FigureRights.h"
#include "purchase/MaterialSums.h"
#include "shell/WorkspaceModule.h"

#include <QList>
#include <QString>

class QLineEdit;
class QPushButton;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::purchase {

struct TRequisitionCompareRow {
    QString ResID, ResNo, Name, Spec, Unt, ResType;
    TSum Tender, Budget, Requisition, TransferIn, PurchasePlan, Received;
};

// The project's requisitioned materials whose number, name and category equal the filter's texts (the filter's
// match is taken as exact), ordered by material number; none for a blank project. Throws db::EDatabaseError.
QList<TRequisitionCompareRow> ReadRequisitionCompare(db::TIntfDbOp *db, const QString &proNo,
                                                     TSumMaterialFilter filter = {});

// The grid's columns.
enum TReqCompareColumn : int {
    rcSeq = 0,
    rcState, // hidden, never filled
    rcResNo,
    rcName,
    rcSpec,
    rcUnt,
    rcResType,
    rcTenderQty,
    rcBudgetQty,
    rcBudgetTotal, // hidden
    rcReqQty,
    rcTransferTotal, // hidden
    rcPurchaseQty,
    rcTransferQty,
    rcPurchaseTotal, // hidden
    rcReceivedQty,
    rcReceivedTotal, // hidden
    rcTenderLessReq,
    rcBudgetLessReq,
    rcReqLessPurchase,
    rcReqLessReceived,
    rcPurchaseLessReceived,
    rcColumnCount
};

// The grid's columns, bands and red shortfalls; and its fill (cleared first, one update): a sum without a document
// behind it stays empty, the differences count it as 0.
void SetUpRequisitionCompareGrid(platform::TdxTreeList *grid);
void FillRequisitionCompareGrid(platform::TdxTreeList *grid, const QList<TRequisitionCompareRow> &rows);

class TPurRequisitionCompareForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TPurRequisitionCompareForm(QWidget *parent = nullptr);

    QLineEdit *edtProName = nullptr;
    QPushButton *btnProName = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResNo = nullptr;
    QLineEdit *edtResType = nullptr;
    QPushButton *btnSearch = nullptr;      // "查询"
    QPushButton *btnExportExcel = nullptr; // "导出Excel"
    platform::TdxTreeList *tlMatInfo = nullptr;
    platform::TdxTreeListView *View() const { return m_view; }
    QString ProNo() const { return m_proNo; }

    void PickProject();
    // "查询": "请选择项目！" without a chosen project.
    void Search();
    void ExportExcel();

protected:
    // Shown with an empty project box: the project open in the workspace; the user's rights applied.
    void showEvent(QShowEvent *event) override;

private:
    // The figures the user's rights withhold (each kind's amount as its form withholds it, the tender quantity
    // and the tender less the requisition as the budget shows them), applied when shown and before each fill.
    void WithholdFigures();

    platform::TdxTreeListView *m_view = nullptr;
    QString m_proNo;
    document::TWithheldFigures m_figures;
};

} // namespace senvara::purchase
