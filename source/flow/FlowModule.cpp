/*
 * Connects the approval flow to the shell through factories registered by manager id. The
 * workspace gets the audit manager with its dialog, the master-data hub gets the flow controller,
 * and the builder gets the SMS outbox. Both the audit manager and the controller reach the user,
 * the open project and the workspace through a context that asks the builder afresh on every call,
 * so nothing is cached across a project change.
 */
#include "flow/FlowModule.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "flow/FlowControlMan.h"
#include "flow/FlowTables.h"
#include "flow/ReceiptAuditForm.h"
#include "flow/SMSMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/DocumentMan.h"
#include "shell/ShellRegistry.h"

namespace senvara::flow {

using namespace senvara::shell;

// ---- context -----------------------------------------------------------------------------------------------------

organisation::TSysUser *TShellFlowContext::LoggedInUser() const
{
    return m_builder.User();
}

organisation::TProjectInfo *TShellFlowContext::OpenProject() const
{
    const TDocumentMan *workspace = m_builder.Workspace();
    // Null covers three cases alike: no workspace yet, no project open, or an open workspace
    // without a current project.
    return workspace && workspace->ProjectOpen() ? workspace->CurrentProject() : nullptr;
}

void TShellFlowContext::OpenReceiptByMsgHint(const TMsgHintRec &hint)
{
    if (TDocumentMan *workspace = m_builder.Workspace())
        workspace->OpenReceiptByMsgHint(hint);
}

void TShellFlowContext::SendSMS(const TSMSMsgRec &message)
{
    m_builder.SendSMS(message);
}

// ---- approval dialog -----------------------------------------------------------------------------------------------

TReceiptAuditModule::TReceiptAuditModule(TDocumentMan &workspace, TAppBuilder &builder)
    : TWorkspaceManager(workspace), m_context(builder), m_man(&m_context, workspace.DbOp())
{
    // The tables are prepared only on a live connection; a workspace without one still gets its
    // manager.
    if (workspace.DbOp() && workspace.DbOp()->IsConnected())
        EnsureFlowSchema(*workspace.DbOp());
}

TReceiptAuditModule::~TReceiptAuditModule() = default;

TReceiptAuditForm *TReceiptAuditModule::Dialog()
{
    // Built on first use and then kept, so later requests reuse the same dialog. It holds a
    // pointer to m_man, which is declared before m_form and therefore outlives it.
    if (!m_form) {
        m_form = std::make_unique<TReceiptAuditForm>();
        m_form->SetAuditMan(&m_man);
    }
    return m_form.get();
}

bool TReceiptAuditModule::RunAuditDialog(toolkit::TRecAuditRec &rec)
{
    TReceiptAuditForm *dialog = Dialog();
    if (!dialog->LoadAudit(rec)) {
        // Nothing to ask: approved at once (the flags are set); the caller's writes still run in a transaction.
        bool failed = false;
        if (!rec.OnConfirm || !Workspace().DbOp() ||
            WriteInTransaction(
                *Workspace().DbOp(), [&rec] { return rec.OnConfirm(rec); }, &failed))
            return true;
        // Only a database failure is reported here; when OnConfirm itself refuses, the result is
        // false without a message from this method.
        if (failed)
            platform::HintBox(rec.FailedText);
        return false;
    }
    // The hook has to be in place before the dialog runs, since the confirmed step calls it inside
    // its own transaction.
    dialog->SetStoreHook(rec.OnConfirm);
    const bool confirmed = platform::RunModal(*dialog) == QDialog::Accepted;
    rec.Returned = dialog->Returned();
    rec.Complete = dialog->Completed();
    rec.InProgress = true;
    // A cancelled dialog leaves the next user empty, while Returned and Complete are copied in
    // either case.
    rec.NextUser = confirmed ? dialog->GetNextApprover().ID : QString();
    return confirmed;
}

// ---- registration ------------------------------------------------------------------------------------------------

void RegisterModule()
{
    RegisterWorkspaceManager(TManagerId::ReceiptAudit,
                             [](TDocumentMan &workspace) -> std::unique_ptr<TWorkspaceManager> {
                                 return std::make_unique<TReceiptAuditModule>(workspace, workspace.Builder());
                             });
    RegisterBasicManager(TBasicManagerId::FlowControlMan, [](TBasicDataMan &hub, db::TIntfDbOp &db) {
        // Ties the context's lifetime to the controller. The base is constructed first, so the
        // context is handed over in the constructor body, and it is destroyed before the base
        // destructor runs, which therefore must not use it.
        struct TOwned : TFlowControlMan {
            explicit TOwned(TAppBuilder &builder) : context(builder) { SetContext(&context); }
            TShellFlowContext context;
        };
        auto flow = std::make_unique<TOwned>(hub.Owner());
        flow->SetDbOp(&db);
        return std::unique_ptr<QObject>(std::move(flow));
    });
    RegisterBuilderComponent(TBuilderComponent::SmsMan, [](TAppBuilder &, db::TIntfDbOp &db) {
        return std::unique_ptr<QObject>(std::make_unique<TSMSMan>(&db));
    });
}

void UnregisterModule()
{
    UnregisterWorkspaceManager(TManagerId::ReceiptAudit);
    UnregisterBasicManager(TBasicManagerId::FlowControlMan);
    UnregisterBuilderComponent(TBuilderComponent::SmsMan);
}

} // namespace senvara::flow
