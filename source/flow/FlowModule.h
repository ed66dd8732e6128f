#pragma once
// The flow module in the program: the approval dialog behind the workspace's SubmitForAudit (workspace slot
// ReceiptAudit), the flow controller of the master-data hub (notifications, stock warning, rule editors) and the
// SMS outbox of the builder. RegisterModule registers their factories with the shell.
#include "flow/FlowRecords.h"
#include "flow/ReceiptAuditMan.h"
#include "shell/WorkspaceModule.h"

#include <memory>

namespace senvara::shell {
class TAppBuilder;
}

namespace senvara::flow {

class TReceiptAuditForm;

// The flow's view of the program: the builder's logged-in user, the workspace's open project, its opening of
// documents and the builder's SMS outbox.
class TShellFlowContext : public TFlowContext {
public:
    explicit TShellFlowContext(shell::TAppBuilder &builder) : m_builder(builder) {}
    organisation::TSysUser *LoggedInUser() const override;
    organisation::TProjectInfo *OpenProject() const override;
    void OpenReceiptByMsgHint(const TMsgHintRec &hint) override;
    void SendSMS(const TSMSMsgRec &message) override;

private:
    shell::TAppBuilder &m_builder;
};

// The approval dialog's manager in the workspace: the audit manager and its dialog "单据送审".
class TReceiptAuditModule : public shell::TWorkspaceManager, public shell::TIntfReceiptAudit {
    Q_OBJECT
public:
    TReceiptAuditModule(shell::TDocumentMan &workspace, shell::TAppBuilder &builder);
    ~TReceiptAuditModule() override;

    // Prepares the dialog; shows it modally when the module has a rule. The request's OnConfirm runs in the
    // transaction of the confirmed step (without a rule: in a transaction of its own, the document approved at
    // once). True when confirmed and stored; Complete, Returned, InProgress and NextUser (a user ID) filled.
    bool RunAuditDialog(toolkit::TRecAuditRec &rec) override;
    TReceiptAuditMan &AuditMan() { return m_man; }
    TReceiptAuditForm *Dialog();

private:
    TShellFlowContext m_context;
    TReceiptAuditMan m_man;
    std::unique_ptr<TReceiptAuditForm> m_form;
};

// Registers the flow's managers, window and outbox with the shell (before TAppBuilder::Initialize).
void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::flow
