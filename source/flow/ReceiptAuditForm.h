#pragma once
// "单据送审": the approval dialog. It shows the module's flow line, the document's history and, when the user
// is the one expected to act, the opinion, the next approver among the candidates and a remark. OK stores the
// step (and what the caller writes with it) before the dialog closes; a failed store keeps the dialog open.
#include "flow/ReceiptAuditMan.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::flow {

class TReceiptAuditForm : public QDialog {
    Q_OBJECT
public:
    explicit TReceiptAuditForm(QWidget *parent = nullptr);
    ~TReceiptAuditForm() override;

    void SetAuditMan(TReceiptAuditMan *man);
    // Prepares the dialog for the request; false when there is nothing to ask (see TAuditSession::Load).
    bool LoadAudit(toolkit::TRecAuditRec &rec);
    // The writes of the caller that go into the transaction of the audit row (cleared by every LoadAudit).
    void SetStoreHook(TAuditStoreHook hook) { m_hook = std::move(hook); }
    // The chosen next approver (after the dialog closed with OK).
    TApprover GetNextApprover() const;
    bool Completed() const;
    bool Returned() const;
    TAuditSession *Session() const { return m_session.get(); }

    QLabel *lblTitle = nullptr;
    QLabel *lblFlowHint = nullptr;
    QLineEdit *edtAuditRecNo = nullptr;
    QLineEdit *edtSendApprover = nullptr;
    QComboBox *cbbAuditOpinion = nullptr;
    QComboBox *cbbNextApprover = nullptr;
    QPlainTextEdit *memRemark = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnSendMsg = nullptr;
    platform::TdxTreeListView *tlAuditListView = nullptr;
    platform::TdxTreeList *tlAuditList = nullptr;

    void btnOKClick();
    void btnSendMsgClick();
    void cbbAuditOpinionChange();
    // What the send-message button would do: the short message to the next approver, handed to the outbox.
    void SendMessageToNextApprover();

private:
    void FillCandidates();
    void FillHistory();

    TReceiptAuditMan *m_man = nullptr;
    std::unique_ptr<TAuditSession> m_session;
    TAuditStoreHook m_hook;
    bool m_loading = false;
};

} // namespace senvara::flow
