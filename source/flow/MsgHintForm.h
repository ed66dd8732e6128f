#pragma once
// "工作通知": the work-notification window. The tab "审核消息" lists the approvals waiting for the logged-in
// user (a double click opens the document), " 库存预警 " the materials below their warning level; the tab
// "流程消息" exists but is never filled.
#include <QDialog>
#include <QList>

class QTabWidget;
class QToolButton;
class QWidget;

namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::flow {

class TFlowControlMan;
struct TStockWarning;

class TMsgHintForm : public QDialog {
    Q_OBJECT
public:
    explicit TMsgHintForm(QWidget *parent = nullptr);
    ~TMsgHintForm() override;

    void SetFlowControl(TFlowControlMan *flow) { m_flow = flow; }
    // The waiting approvals (columns PRONO, RECID, RECNO, RECTYPE, OPUSER, LASTDATE); the audit tab becomes
    // the current one.
    void FillAuditHints(platform::TDataSet *dataSet);
    void FillStock(const QList<TStockWarning> &rows);

    QTabWidget *pgcClient = nullptr;
    QWidget *tsAuditHint = nullptr;
    QWidget *tsMsgHint = nullptr;
    QWidget *tbStockWaring = nullptr;
    platform::TdxTreeListView *tlAuditHintView = nullptr;
    platform::TdxTreeList *tlAuditHint = nullptr;
    platform::TdxTreeListView *tlMsgHintView = nullptr;
    platform::TdxTreeList *tlMsgHint = nullptr;
    platform::TdxTreeListView *tlStockView = nullptr;
    platform::TdxTreeList *tlStock = nullptr;
    QToolButton *btnExportExcel = nullptr;

    // Columns of the two notification grids and of the stock grid.
    enum { hcRecType, hcRecNo, hcOpUser, hcDate, hcProNo, hcRecID };
    enum { scProName, scName, scSpec, scUnt, scQty, scWarningQty };

    void FormShow();
    // A double click on a notification: the document is opened and the window closes.
    void HintDblClick(platform::TdxTreeList *grid);
    void btnExportExcelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TFlowControlMan *m_flow = nullptr;
};

} // namespace senvara::flow
