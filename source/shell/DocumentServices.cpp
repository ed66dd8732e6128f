// The workspace's numbered services to the modules: the published methods, approval and the flow, printing
// and shortcuts, and the stock services it forwards to the ledger the stock module registered.
#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ItemInfoMan.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/DocumentMan.h"
#include "shell/ModuleInterfaces.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/SearchFilter.h"

#include <QApplication>
#include <functional>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;
using namespace senvara::organisation;

namespace senvara::shell {

// ---- services -----------------------------------------------------------------------------------------------------

QVariant TDocumentMan::GetService(TDocumentService number)
{
    using S = TDocumentService;
    // Numbers with logic of their own are answered inside the switch; the others fall through
    // default to the table lookup below. An invalid QVariant is the common answer for a missing
    // manager, a closed project, a cancelled picker or an unknown number, so callers test the
    // variant before unpacking it.
    switch (number) {
    case S::PickInLibForPayment:
    case S::PickReturnForPayment: {
        // The stock-in (return) picker of a payment, wired to the payment manager's three operations.
        TWorkspaceManager *manager =
            Manager(number == S::PickInLibForPayment ? TManagerId::MatStorage : TManagerId::MatsReturn);
        // The picker's result does not come back through this call: it travels through the three
        // payment methods handed over here. The answer is therefore an empty variant even after a
        // successful pick.
        if (manager)
            manager->PickDocument(int(number), GetPayRecMethod(TPayRecMethod::AddInLib),
                                  GetPayRecMethod(TPayRecMethod::GetFormInfo),
                                  GetPayRecMethod(TPayRecMethod::CalcPayRecInfo));
        return {};
    }
    case S::BudgetQtyMap:
    case S::PlannedQtyMap: {
        TWorkspaceManager *manager =
            Manager(number == S::BudgetQtyMap ? TManagerId::BudgetPlan : TManagerId::PurchasePlan);
        // ProjectOpen() is tested before m_project->ProNo is read, since the quantities are asked
        // for by the number of the open project.
        if (!manager || !ProjectOpen())
            return {};
        return QVariant::fromValue(manager->GetQtyMap(m_project->ProNo));
    }
    case S::ProjectStockMap: {
        TIntfStockPosting *stock = StockPosting();
        if (!stock || !ProjectOpen())
            return {};
        return QVariant::fromValue(stock->GetProjectStockMap(m_project->ProNo));
    }
    case S::PickProject: {
        TProjectInfo *project = nullptr;
        // The project is stored under the type QObject *, so the receiver has to take it out as a
        // QObject and cast it. Leaving the picker without a choice gives an invalid variant.
        return ShowProjectPicker(project) ? QVariant::fromValue<QObject *>(project) : QVariant();
    }
    case S::ProjectTable:
        // A table that exists already is handed out as it is; otherwise OpenTable() has to succeed
        // before ProjectTable() is read again.
        if (m_projectMan && (m_projectMan->ProjectTable() || m_projectMan->OpenTable()))
            return QVariant::fromValue<TIoTable *>(m_projectMan->ProjectTable());
        return {};
    // Unlike the project maps above there is no ProjectOpen() test: the variant is valid whatever
    // the pointer holds, so it does not tell whether a project is open.
    case S::CurrentProject: return QVariant::fromValue<QObject *>(m_project.get());
    case S::Workspace: return QVariant::fromValue<QObject *>(this);
    default: break;
    }
    // The first row with the number decides, because each path after the match returns.
    for (const TTableServiceRow &row : WorkspaceTableServices()) {
        if (row.number != number)
            continue;
        TWorkspaceManager *manager = Manager(row.managerSlot);
        if (!manager)
            return {};
        // The manager (re)opens its table for the current project, then hands it out (it keeps owning it).
        if (row.detail)
            manager->OpenDetailTable();
        else
            manager->OpenDocumentTable();
        // The table is fetched only after the open call above, so the pointer is the one that
        // belongs to the current project. A null table becomes an invalid variant instead of a
        // valid one holding null.
        TIoTable *table = row.detail ? manager->GetDetailTable() : manager->GetDocumentTable();
        return table ? QVariant::fromValue<TIoTable *>(table) : QVariant();
    }
    return {};
}

QVariant TDocumentMan::GetBasicService(TBasicService number) const
{
    return Builder().GetBasicService(number);
}

TPublishedMethod TDocumentMan::GetBasicMethod(TBasicMethod number) const
{
    return Builder().GetBasicMethod(number);
}

TPublishedMethod TDocumentMan::GetDocumentMethod(TDocumentMethod number)
{
    // The method is looked up by its name as text, so renaming OpenReceiptByMsgHint means changing
    // this string too. Other numbers give an empty TPublishedMethod.
    if (number == TDocumentMethod::OpenReceiptByMsgHint)
        return TBasicDataMan::FindPublishedMethod(this, "OpenReceiptByMsgHint");
    return {};
}

QObject *TDocumentMan::GetFinanceManager(TFinanceManagerKind kind) const
{
    return Builder().GetFinanceManager(kind);
}

TPublishedMethod TDocumentMan::GetPayRecMethod(TPayRecMethod method) const
{
    return Builder().GetPayRecMethod(method);
}

bool TDocumentMan::AddProofRecord(TProofRecord record)
{
    // The record came in by value, so the stamp does not reach the caller's copy. With no user
    // set, the Handled value of the caller stands.
    if (m_user)
        record.Handled = m_user->SysUserName;
    return Builder().AddProofRecord(std::move(record));
}

bool TDocumentMan::PickInvoiceNo(QString &invoiceNo)
{
    return Builder().SelectInvoice(invoiceNo);
}

void TDocumentMan::ShowLaborCostsList(const TPaymentPick &pick, QObject *payManager)
{
    // Without the labour cost module the call does nothing and reports nothing.
    if (TWorkspaceManager *manager = Manager(TManagerId::LaborCosts))
        manager->ShowPaymentPicker(pick, payManager);
}

void TDocumentMan::ShowOtherFeePicker(const TPaymentPick &pick, QObject *payManager)
{
    if (TWorkspaceManager *manager = Manager(TManagerId::OtherFee))
        manager->ShowPaymentPicker(pick, payManager);
}

void TDocumentMan::OpenDocument(TOpenRequester requester, int kind, const QString &proNo, const QString &recordId,
                                const QString &docNo)
{
    // This test stands before the finance branch, so without a project manager finance documents
    // are not located either.
    if (!m_projectMan)
        return;
    // Finance documents are found through the builder without their project: proNo is not used and
    // the open project stays as it is.
    if (IsFinanceKind(kind)) {
        Builder().LocateFinanceDocument(kind, recordId, docNo);
        return;
    }
    TProjectInfo *project = m_projectMan->FindProjectByNo(proNo);
    if (!project)
        return;
    // When the user stays in the open project the module tab still comes up (its locate finds nothing).
    OpenProject(requester, project);
    // The row translates the document kind into a manager and a form. A kind without a row ends
    // here with the project already switched but no tab opened.
    for (const TDocumentKindRow &row : WorkspaceDocumentKinds()) {
        if (int(row.kind) != kind)
            continue;
        TWorkspaceManager *manager = Manager(row.managerSlot);
        if (!manager)
            return;
        // The tab comes before the locate, because a tab that becomes active reloads its module,
        // and a reload after the locate could lose the located record.
        OpenFormTab(row.formSlot);
        // An other-fee document is located by its document number alone; its record id is
        // deliberately blanked.
        manager->LocateDocument(proNo, row.kind == TDocumentKind::OtherFee ? QString() : recordId, docNo);
        return;
    }
}

void TDocumentMan::OpenReceiptByMsgHint(const TMsgHintRec &hint)
{
    OpenDocument(TOpenRequester::Workspace, hint.RecKind, hint.ProNo, hint.RecID, hint.RecNo);
}

bool TDocumentMan::SubmitForAudit(TRecAuditRec &rec)
{
    // The submitter is the logged-in user, whatever the caller filled in; without a user the
    // caller's values remain.
    if (m_user) {
        rec.SubmitUser = m_user->SysUserName;
        rec.SubmitRole = m_user->SysUserTypeID;
    }
    // The open project only fills a gap: with P01 open, a blank ProjectNo becomes P01, while a
    // record that already says P02 keeps it.
    if (ProjectOpen() && rec.ProjectNo.trimmed().isEmpty())
        rec.ProjectNo = m_project->ProNo;
    // Starts as true so that, without an approval module, a record with no OnConfirm or no
    // database connection still counts as approved.
    bool confirmed = true;
    if (TIntfReceiptAudit *audit = ReceiptAudit()) {
        confirmed = audit->RunAuditDialog(rec);
    } else {
        // No approval module in this build: every document is approved at once; what the caller writes with
        // its approval runs in a transaction of its own.
        rec.Complete = true;
        rec.Returned = false;
        rec.InProgress = false;
        if (rec.OnConfirm && m_dbOp) {
            // the caller's refusal (a false) explains itself; a write the database refused, or a commit that
            // did not go through, is told here
            bool failed = false;
            try {
                m_dbOp->BeginTrans();
                confirmed = rec.OnConfirm(rec);
                // There are three outcomes. If OnConfirm returns false, no commit is tried and
                // failed stays false; if it returns true and the commit fails, failed becomes true
                // and confirmed false; if both succeed, confirmed stays true and nothing is rolled
                // back.
                failed = confirmed && !m_dbOp->CommitTrans();
                confirmed = confirmed && !failed;
                // The transaction may already have ended by now, so the rollback runs only while
                // one is still open.
                if (!confirmed && m_dbOp->InTransaction())
                    m_dbOp->RollbackTrans();
            } catch (const platform::EAbort &) {
                // EAbort is a quiet cancel: the work is rolled back and confirmed turns false, but
                // failed stays false and no message appears.
                if (m_dbOp->InTransaction())
                    m_dbOp->RollbackTrans();
                confirmed = false;
            } catch (...) {
                // Other exceptions, one from BeginTrans() included, stop here and become a false
                // result with the caller's FailedText.
                if (m_dbOp->InTransaction())
                    m_dbOp->RollbackTrans();
                confirmed = false;
                failed = true;
            }
            // The box waits for the user, so it is shown only after the rollback; shown earlier it
            // would hold the transaction open.
            if (failed)
                HintBox(rec.FailedText);
        }
    }
    if (!confirmed) {
        // A refused submission must not leave a next approver in the record the caller gets back.
        rec.NextUser.clear();
        return false;
    }
    // Reached only with a confirmed record. In the branch without an approval module the commit is
    // done by then, so the log entry is not part of the caller's transaction.
    WriteAuditLog(m_dbOp, rec);
    return true;
}

namespace {
// Builds one DELETE per approval table, with the document number bound as a parameter. The list
// can be empty, which both callers count as success.
QList<TSqlStatement> AuditCleanup(TIntfDbOp &db, const QString &docNo)
{
    QList<TSqlStatement> statements;
    for (const QString &table : {QStringLiteral("TBRECEIPTAUDITINFO"), QStringLiteral("TBMESSAGEHINT")}) {
        // A table is skipped only when the connection can describe its schema and does not find
        // it. A connection that cannot describe it gets the statement unchecked, and a missing
        // table then shows up as an error of the batch.
        if (!db.CanDescribeSchema() || db.TableExists(table))
            statements << TSqlStatement{QStringLiteral("DELETE FROM %1 WHERE RECNO=?").arg(table), {docNo}};
    }
    return statements;
}
} // namespace

bool TDocumentMan::ResetAuditInfo(const QString &docNo)
{
    // A blank number is refused before anything is deleted or logged.
    if (docNo.trimmed().isEmpty() || !m_dbOp)
        return false;
    bool ok = false;
    try {
        const QList<TSqlStatement> statements = AuditCleanup(*m_dbOp, docNo);
        // With neither table present there is nothing to delete: the result is true and the
        // database is not called.
        ok = statements.isEmpty() || m_dbOp->ExecBatchSQL(statements);
    } catch (const EDatabaseError &) {
        ok = false;
    }
    // The log entry follows the batch whatever its outcome; the return value speaks of the
    // deletion alone.
    WriteUnauditLog(m_dbOp, docNo, UserName());
    return ok;
}

bool TDocumentMan::DeleteAuditInfo(const QString &docNo)
{
    if (!m_dbOp)
        return false;
    // Runs the same cleanup as ResetAuditInfo but writes no log entry. Only EDatabaseError turns
    // into false; other exceptions reach the caller.
    try {
        const QList<TSqlStatement> statements = AuditCleanup(*m_dbOp, docNo);
        return statements.isEmpty() || m_dbOp->ExecBatchSQL(statements);
    } catch (const EDatabaseError &) {
        return false;
    }
}

void TDocumentMan::PostFlowStep(TStepInfo step)
{
    // A SendFlag of 0 means the step is not to be sent, and without an open project there is no
    // number to send it under.
    if (!ProjectOpen() || step.SendFlag == 0)
        return;
    // The open project's number replaces whatever the caller put into its step; the caller's own
    // copy is unchanged, as step is passed by value.
    step.ProNo = m_project->ProNo;
    if (TIntfFlowControl *flow = Builder().FlowControl())
        flow->GoNextStep(step);
}

bool TDocumentMan::SendSMS(TSMSMsgRec message)
{
    return Builder().SendSMS(std::move(message));
}

TIntfReceiptAudit *TDocumentMan::ReceiptAudit() const
{
    // The slot holds a plain TWorkspaceManager, so the interface is found by a cast at run time.
    // Null, for an empty slot or a manager without the interface, is what makes SubmitForAudit
    // approve at once.
    return dynamic_cast<TIntfReceiptAudit *>(Manager(TManagerId::ReceiptAudit));
}

// ---- printing and shortcuts -------------------------------------------------------------------------------------

bool TDocumentMan::PrintReport(int code, const QString &variables, bool flag, platform::TdxTreeList *grid)
{
    // The variables are completed here before the report runs; PrintBatchReport passes its
    // definition on unchanged.
    return Builder().RunReport(code, CompleteReportVariables(variables), flag, grid);
}

bool TDocumentMan::PrintDataReport(TDataReport kind, const TSqlFilter &condition, const QStringList &withheldCaptions)
{
    return Builder().PrintDocument(kind, condition, withheldCaptions);
}

bool TDocumentMan::PrintBatchReport(int code, const QString &definition, bool flag, platform::TdxTreeList *grid,
                                    const TBatchPrint &batch)
{
    return Builder().RunBatchReport(code, definition, flag, grid, batch);
}

QString TDocumentMan::FindShortCutAction(const QString &moduleCaption, const QString &keyText) const
{
    return Builder().FindShortCutAction(moduleCaption, keyText);
}

// ---- stock ---------------------------------------------------------------------------------------------------------

TIntfStockPosting *TDocumentMan::StockPosting() const
{
    // Null when no manager in the slot implements the interface. The stock methods below ask anew
    // on each call and then return false or do nothing.
    return dynamic_cast<TIntfStockPosting *>(Manager(TManagerId::StockCount));
}

bool TDocumentMan::UpdateDepotStock(TIntfDbOp &db, TResRunAccountInfo info, const QString &libNo, const QString &resId,
                                    TStockDirection dir)
{
    TIntfStockPosting *stock = StockPosting();
    if (!stock)
        return false;
    // info is a copy, so the operator's name is set for this posting only. The quantity posted is
    // the one inside info.
    if (m_user)
        info.OpUser = m_user->SysUserName;
    return stock->UpdateDepotStock(db, info, libNo, resId, info.Quantity, dir);
}

bool TDocumentMan::UpdateProjectStock(TIntfDbOp &db, TResRunAccountInfo info, const QString &libNo,
                                      const QString &proNo, const QString &resId, TStockDirection dir)
{
    TIntfStockPosting *stock = StockPosting();
    if (!stock)
        return false;
    if (m_user)
        info.OpUser = m_user->SysUserName;
    return stock->UpdateProjectStock(db, info, libNo, proNo, resId, info.Quantity, dir);
}

bool TDocumentMan::UpdateStock(TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo,
                               const QString &proNo, const QString &resId, double quantity, TStockDirection dir)
{
    TIntfStockPosting *stock = StockPosting();
    // Here the quantity is the caller's separate argument, and info passes through unchanged, its
    // OpUser included.
    return stock && stock->PostOpeningStock(db, info, libNo, proNo, resId, quantity, dir);
}

void TDocumentMan::BeginStockUpdate()
{
    // Qt keeps override cursors on a stack, so each call needs one EndStockUpdate(). The cursor is
    // set even without a stock module, which keeps the pair balanced.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (TIntfStockPosting *stock = StockPosting())
        stock->BeginStockUpdate();
}

void TDocumentMan::EndStockUpdate()
{
    if (TIntfStockPosting *stock = StockPosting())
        stock->EndStockUpdate();
    // Restored last, so the wait cursor still covers whatever work the stock module does when the
    // update ends.
    QApplication::restoreOverrideCursor();
}

bool TDocumentMan::SetRunAccountDate(TIntfDbOp &db, const QString &recNo, const QDate &date)
{
    TIntfStockPosting *stock = StockPosting();
    return stock && stock->SetRunAccountDate(db, recNo, date);
}

bool TDocumentMan::RecalculateBatchStock(const QString &proNo)
{
    TIntfStockPosting *stock = StockPosting();
    const bool ok = stock && stock->RecalculateBatchStock(proNo);
    // The log entry is written for a failed or impossible run too, and after the work is done;
    // only ok tells the caller the outcome. The other two recalculations work the same way.
    WriteLog(QStringLiteral("重算批次库存"), QStringLiteral("重算批次库存"), QStringLiteral("重算批次库存"));
    return ok;
}

bool TDocumentMan::RecalculateStock()
{
    TIntfStockPosting *stock = StockPosting();
    const bool ok = stock && stock->RebuildDepotStock();
    WriteLog(QStringLiteral("重算库存"), QStringLiteral("重算库存"), QStringLiteral("重算库存"));
    return ok;
}

bool TDocumentMan::RecalculateProjectStock(const QString &proNo)
{
    TIntfStockPosting *stock = StockPosting();
    const bool ok = stock && stock->RebuildProjectStock(proNo);
    WriteLog(QStringLiteral("重算工程库存"), QStringLiteral("重算工程库存"), QStringLiteral("重算工程库存"));
    return ok;
}

void TDocumentMan::SetStockInfoCallback(std::function<void(const QString &text, bool visible)> callback)
{
    if (TIntfStockPosting *stock = StockPosting())
        stock->SetProgressCallback(std::move(callback));
}

void TDocumentMan::ConvertInLibToBatchStock()
{
    if (TIntfStockPosting *stock = StockPosting())
        stock->ConvertInLibToBatchStock();
}

bool TDocumentMan::IsCommandAvailable(const QString &name) const
{
    // This command needs the stock module, without which ConvertInLibToBatchStock() does nothing.
    // Other names, unknown ones included, are reported as available.
    if (name == QLatin1String("ConvertInLibToBatchStock"))
        return StockPosting() != nullptr;
    return true;
}

} // namespace senvara::shell
