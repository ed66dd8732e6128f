/*
 * Holds the rules of document approval: the manager opens the rule and audit tables and answers
 * lookups, and the session carries one document through one step. Load asks PrepareAudit for the
 * steps, the stored record and the role whose turn it is, then decides whether the user may act.
 * OpinionChanged derives the next role and its candidates, and Confirm checks the answer, records
 * it in memory and saves it together with the caller's writes. Record and steps are pointers into
 * tables owned by the manager, so they have to be fetched again whenever those tables are
 * reopened.
 */
#include "flow/ReceiptAuditMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "flow/FlowTables.h"
#include "platform/core/MessageBoxes.h"

namespace senvara::flow {

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;
using organisation::TProjectInfo;
using organisation::TSysUser;

namespace {

// A value cut to the width of its column (the history keeps the whole text).
QString Fit(const TIoTable *table, const QString &column, const QString &value)
{
    // A size of 0 or less means that the width is not known, and the value passes uncut. With a
    // width of 20, a text of 25 characters keeps its first 20.
    const int size = table ? table->FieldSize(column) : -1;
    return size > 0 ? value.left(size) : value;
}

// A connection that cannot describe its schema is taken to have the table; the query then finds
// out, and the callers here catch its database error.
bool TableMissing(TIntfDbOp *db, const QString &table)
{
    return !db || (db->CanDescribeSchema() && !db->TableExists(table));
}

} // namespace

// ---- manager ---------------------------------------------------------------------------------------------------

TReceiptAuditMan::TReceiptAuditMan(TFlowContext *context, TIntfDbOp *dbOp) : m_context(context), m_dbOp(dbOp) {}

TReceiptAuditMan::~TReceiptAuditMan() = default;

// The open tables belong to the old connection and are dropped before the switch. Rules are
// reopened by the next FindRule, the audit table by the next OpenAuditInfo.
void TReceiptAuditMan::SetDbOp(TIntfDbOp *dbOp)
{
    m_auditTable.reset();
    m_ruleTable.reset();
    m_dbOp = dbOp;
}

void TReceiptAuditMan::OpenAuditInfo(const QString &modId, const QString &recNo)
{
    m_auditTable.reset();
    if (!m_dbOp)
        return;
    // The neutral first condition lets each filter be appended with AND. A module without a number
    // gives "1=1 AND MODID=?" with one parameter; with both arguments empty the whole table is
    // opened.
    QString where = QStringLiteral("1=1");
    QVariantList params;
    if (!modId.isEmpty()) {
        where += QStringLiteral(" AND MODID=?");
        params << modId;
    }
    if (!recNo.isEmpty()) {
        where += QStringLiteral(" AND RECNO=?");
        params << recNo;
    }
    m_auditTable = TIoTable::Create<TReceiptAuditInfoTable>(m_dbOp, where, params);
    m_auditTable->Open();
}

void TReceiptAuditMan::OpenAuditRules()
{
    m_ruleTable.reset();
    if (!m_dbOp)
        return;
    m_ruleTable = TIoTable::Create<TReceiptAuditRuleTable>(m_dbOp);
    m_ruleTable->Open();
}

// Opens the rules on first use and walks them to the first whose module id is exactly equal;
// blanks around modId are not removed for the comparison. Null stands for a blank id, no open
// table or no matching rule.
TReceiptAuditRule *TReceiptAuditMan::FindRule(const QString &modId)
{
    if (modId.trimmed().isEmpty())
        return nullptr;
    if (!m_ruleTable || !m_ruleTable->Active())
        OpenAuditRules();
    if (!m_ruleTable || !m_ruleTable->Active())
        return nullptr;
    for (TIoObject *r = m_ruleTable->FirstRecord(true); r; r = m_ruleTable->NextRecord(true)) {
        auto *rule = qobject_cast<TReceiptAuditRule *>(r);
        if (rule && rule->ModID == modId)
            return rule;
    }
    return nullptr;
}

// The result points into the rule record, so it must not be used after OpenAuditRules has replaced
// the table.
TFlowInfoStream *TReceiptAuditMan::GetFlowInfo(const QString &modId)
{
    TReceiptAuditRule *rule = FindRule(modId);
    return rule ? &rule->Steps() : nullptr;
}

QString TReceiptAuditMan::GetRuleName(const QString &modId)
{
    TReceiptAuditRule *rule = FindRule(modId);
    return rule ? rule->Name : QString();
}

// Works out whose turn it is. False means that the module has no approval steps, which Load treats
// as approved; record may still be null on true, when the document has not been through a step
// yet.
bool TReceiptAuditMan::PrepareAudit(const TRecAuditRec &rec, QString &actingRole, TReceiptAuditInfo *&record,
                                    TFlowInfoStream *&steps)
{
    actingRole.clear();
    record = nullptr;
    steps = nullptr;
    if (rec.ModId.trimmed().isEmpty())
        return false;
    // Read afresh for each request, so a changed flow takes effect at once. Step pointers from an
    // earlier call end here.
    OpenAuditRules();
    TFlowInfoStream *rule = GetFlowInfo(rec.ModId);
    if (!rule || rule->Count() == 0)
        return false;
    steps = rule;
    OpenAuditInfo(rec.ModId, rec.DocNo);
    if (m_auditTable && m_auditTable->Active() &&
        m_auditTable->Locate(QStringLiteral("MODID;RECNO"), QVariantList{rec.ModId, rec.DocNo}))
        record = qobject_cast<TReceiptAuditInfo *>(m_auditTable->CurrentRecord());
    // The last history entry names the role that follows it. For steps of roles A, B and C, a
    // document without history waits for A; once A has agreed and B was recorded as next role, it
    // waits for B.
    if (record && record->History().Count() > 0)
        actingRole = record->History().Last()->NextRole;
    else
        actingRole = steps->Item(0)->RoleID;
    return true;
}

// Lists the users of the role, ordered by name and then id, and keeps those whom the project's
// Rights text admits. A blank role, a missing table or a database error gives an empty list.
QList<TApprover> TReceiptAuditMan::ListApprovers(const QString &roleId)
{
    QList<TApprover> out;
    if (roleId.trimmed().isEmpty() || TableMissing(m_dbOp, QStringLiteral("tbSysUser")))
        return out;
    std::unique_ptr<TDataSet> ds;
    try {
        ds = m_dbOp->OpenQuery(
            QStringLiteral("SELECT ID, SYSUSERNAME FROM tbSysUser WHERE SYSUSERTYPEID=? ORDER BY SYSUSERNAME, ID"),
            {roleId});
    } catch (const EDatabaseError &) {
        return out;
    }
    if (!ds)
        return out;
    const TProjectInfo *project = GetProject();
    const QString members = project ? project->Rights.trimmed() : QString();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString name = ds->FieldByName(QStringLiteral("SYSUSERNAME")).AsString();
        if (organisation::BrowseListAdmits(members, name))
            out << TApprover{ds->FieldByName(QStringLiteral("ID")).AsString(), name};
    }
    return out;
}

// Falls back to the id as given when the name cannot be found, so the dialog still shows something
// that identifies the approver.
QString TReceiptAuditMan::ApproverName(const QString &userId)
{
    if (userId.trimmed().isEmpty() || TableMissing(m_dbOp, QStringLiteral("tbSysUser")))
        return userId;
    try {
        const QVariant name =
            m_dbOp->QueryValue(QStringLiteral("SELECT SYSUSERNAME FROM tbSysUser WHERE ID=?"), {userId.trimmed()});
        return name.isValid() ? name.toString() : userId;
    } catch (const EDatabaseError &) {
        return userId;
    }
}

TProjectInfo *TReceiptAuditMan::GetProject() const
{
    return m_context ? m_context->OpenProject() : nullptr;
}

TSysUser *TReceiptAuditMan::GetUser() const
{
    return m_context ? m_context->LoggedInUser() : nullptr;
}

QString TReceiptAuditMan::GetStaffTel(const QString &name)
{
    if (name.trimmed().isEmpty() || TableMissing(m_dbOp, QStringLiteral("TBSTAFFINDEX")))
        return {};
    try {
        return m_dbOp->QueryValue(QStringLiteral("SELECT TEL FROM TBSTAFFINDEX WHERE NAME=?"), {name.trimmed()})
            .toString();
    } catch (const EDatabaseError &) {
        return {};
    }
}

// For project P, rule R and number 12 the text is "P/R:12". Without a record it shrinks to ":12";
// a missing project or rule leaves its place empty, but the slash stays.
QString TReceiptAuditMan::BuildSMSContent(const TReceiptAuditInfo *record, const QString &recNo)
{
    QString text;
    if (record) {
        const TProjectInfo *project = GetProject();
        text = (project ? project->Name : QString()) + QLatin1Char('/') + GetRuleName(record->ModID);
    }
    return text + QLatin1Char(':') + recNo.trimmed();
}

void TReceiptAuditMan::SendSMS(const TSMSMsgRec &message)
{
    if (m_context)
        m_context->SendSMS(message);
}

// ---- session ---------------------------------------------------------------------------------------------------

bool TAuditSession::Prepare()
{
    return m_man.PrepareAudit(m_rec, m_actingRole, m_record, m_steps);
}

// The texts are cut to the column widths here, before the record is ever saved. An existing record
// is kept untouched, so a call after each Prepare does no harm.
void TAuditSession::NewRecordIfNone()
{
    // A document's first step: the row is written only when the user confirms.
    if (m_record || !m_man.AuditTable())
        return;
    const TIoTable *table = m_man.AuditTable();
    m_record = m_man.AuditTable()->NewRecordAs<TReceiptAuditInfo>();
    m_record->ModID = Fit(table, QStringLiteral("MODID"), m_rec.ModId);
    m_record->RecNo = Fit(table, QStringLiteral("RECNO"), m_rec.DocNo);
    m_record->Name = Fit(table, QStringLiteral("NAME"), m_rec.Title);
}

// Starts a request from a clean state, so nothing of an earlier document survives. The session
// begins as read-only and is opened for editing only when all checks below pass. The flags in rec
// are set for the caller.
bool TAuditSession::Load(TRecAuditRec &rec)
{
    m_rec = rec;
    m_record = nullptr;
    m_steps = nullptr;
    m_candidates.clear();
    m_next = {};
    m_nextRole.clear();
    m_actingRole.clear();
    m_readOnly = true;
    m_returned = false;
    m_completed = false;
    const TSysUser *user = m_man.GetUser();
    m_userId = user ? user->ID : QString();
    // A missing module id or document number, or a module without steps, ends here with false and
    // Complete set.
    if (rec.ModId.isEmpty() || rec.DocNo.isEmpty() || !Prepare()) {
        // Nothing to ask: the document counts as approved at once.
        m_completed = true;
        rec.Complete = true;
        rec.Returned = false;
        rec.InProgress = false;
        m_rec = rec;
        return false;
    }
    rec.InProgress = true;
    m_rec.InProgress = true;
    NewRecordIfNone();
    if (!m_record)
        return true;
    const QString named = m_record->NextApprover.trimmed();
    // The user may act only if the record is not complete, the submitted role is the one whose
    // turn it is, and the record names no approver or names this user. With approver "17" stored,
    // another user of the same role gets the read-only view.
    m_readOnly =
        m_record->IsComplete() || rec.SubmitRole != m_actingRole || (!named.isEmpty() && named != m_userId.trimmed());
    // Prepares next role and candidates for the opinion that the dialog selects first, so Confirm
    // works even if the user never touches the opinion.
    if (!m_readOnly)
        OpinionChanged(kOpinionAgree);
    return true;
}

// Two steps labelled A and B give "审批流程：A->B->结束"; without steps only the start and the end
// remain.
QString TAuditSession::FlowHint() const
{
    QString text = QStringLiteral("审批流程：");
    if (m_steps)
        for (int i = 0; i < m_steps->Count(); ++i)
            text += m_steps->Item(i)->StepLabel + QStringLiteral("->");
    return text + QStringLiteral("结束");
}

QString TAuditSession::ShownNextApprover()
{
    return m_record ? m_man.ApproverName(m_record->NextApprover) : QString();
}

// Agreeing looks up the role of the following step, disagreeing the role to which the document
// goes back. An opinion that is neither clears the next role, yet the old candidates stay, which
// is why the result is false.
bool TAuditSession::OpinionChanged(const QString &opinion)
{
    if (m_actingRole.trimmed().isEmpty() || !m_steps || !m_record || opinion.trimmed().isEmpty())
        return false;
    const QString o = opinion.trimmed();
    if (o == kOpinionAgree)
        m_nextRole = m_steps->NextStepRole(m_actingRole);
    else if (o == kOpinionDisagree)
        m_nextRole = m_steps->ReturnStepRole(m_actingRole);
    else {
        m_nextRole.clear();
        return false;
    }
    m_candidates = m_man.ListApprovers(m_nextRole);
    return true;
}

// Changes the record in memory only; Confirm does the saving. The row holds the latest step, cut
// to its columns, while the history entry keeps the full remark.
void TAuditSession::RecordAudit(const QString &opinion, const TApprover &next, const QString &remark)
{
    const TIoTable *table = m_man.AuditTable();
    TIntfDbOp *db = m_man.DbOp();
    TAuditInfoStream &history = m_record->History();
    m_record->RecNo = Fit(table, QStringLiteral("RECNO"), m_rec.DocNo.trimmed());
    // Has to be read before history.Add below, or the last sender would be the entry of this very
    // step.
    m_record->PriorApprover = Fit(table, QStringLiteral("PRIORAPPROVER"), history.LastSender());
    m_record->SendApprover = Fit(table, QStringLiteral("SENDAPPROVER"), m_rec.SubmitUser.trimmed());
    m_record->AuditOpinion = opinion;
    m_record->NextApprover = next.ID;
    m_record->Remark = Fit(table, QStringLiteral("REMARK"), remark);
    m_record->LastDate = GetServerDate(db);

    TAuditInfoItem *entry = history.Add();
    entry->Sender = m_rec.SubmitUser.trimmed();
    entry->AuditTime = GetServerDateTime(db, true).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    entry->Opinion = opinion;
    entry->Remark = remark;
    // The entry has been added already, so the first step is numbered 1, not 0.
    entry->StepIndex = QString::number(history.Count());
    m_returned = opinion != kOpinionAgree;
    entry->AuditState = m_returned ? QStringLiteral("退审") : QStringLiteral("送审");
    entry->StepRole = m_actingRole;
    // This is the value from which PrepareAudit derives the acting role when the document is next
    // loaded.
    entry->NextRole = m_nextRole;
    // Comes last because the test counts the new history entry and reads the opinion just set.
    m_record->SetComplete(IsAuditComplete(*m_record, *m_steps, m_actingRole));
    m_completed = m_record->IsComplete();
}

// The checks come first and change nothing, so after NeedOpinion, NeedApprover or NotACandidate
// the session is as it was. From RecordAudit on, a failure has to be undone by reloading.
TAuditSession::TConfirm TAuditSession::Confirm(const QString &opinion, const QString &nextApproverText,
                                               int candidateIndex, const QString &remark, const TAuditStoreHook &hook)
{
    if (m_readOnly || !m_record || !m_steps)
        return TConfirm::Failed;
    const QString o = opinion.trimmed();
    if (o.isEmpty())
        return TConfirm::NeedOpinion;
    const QString text = nextApproverText.trimmed();
    TApprover next;
    // An empty approver is accepted only when there is nobody to choose.
    if (text.isEmpty()) {
        if (!m_candidates.isEmpty())
            return TConfirm::NeedApprover;
    } else if (candidateIndex >= 0 && candidateIndex < m_candidates.size() &&
               m_candidates[candidateIndex].Name == text) {
        // The index wins while its name still matches the text, so of two candidates with one name
        // the picked one is taken. For typed text the search below settles on the first of that
        // name.
        next = m_candidates[candidateIndex];
    } else {
        auto it = std::find_if(m_candidates.cbegin(), m_candidates.cend(),
                               [&](const TApprover &a) { return a.Name == text; });
        if (it == m_candidates.cend())
            return TConfirm::NotACandidate;
        next = *it;
    }

    RecordAudit(o, next, remark);
    // The result is filled in before the transaction, since the hook receives this request and may
    // depend on it.
    m_rec.Complete = m_completed;
    m_rec.Returned = m_returned;
    m_rec.InProgress = true;
    m_rec.NextUser = next.ID;

    // The hook runs only after the audit row has been saved, and false from either makes the whole
    // step fail.
    const bool ok = WriteInTransaction(
        *m_man.DbOp(), [&] { return m_record->Save() && (!hook || hook(m_rec)); }, &m_writeFailed);
    if (!ok) {
        // Back to what the database holds: the next try starts from the stored state again.
        const QString nextRole = m_nextRole;
        const QList<TApprover> candidates = m_candidates;
        // RecordAudit has already appended its entry to the history in memory; without reading the
        // record again, a second try would add the same step twice.
        Prepare();
        NewRecordIfNone();
        m_nextRole = nextRole;
        m_candidates = candidates;
        m_completed = m_returned = false;
        m_rec.Complete = m_rec.Returned = false;
        m_rec.NextUser.clear();
        return TConfirm::Failed;
    }
    // Set only once the step is stored, so a failed attempt never passes for a chosen approver.
    m_next = next;
    HintBox(QStringLiteral("审批成功！"));
    return TConfirm::Stored;
}

// With three steps, two history entries are never enough. At three or more, the acting role must
// be that of the last step and the opinion must be agreement. Returned rounds also add entries, so
// the count can exceed the steps and does not decide on its own.
bool TAuditSession::IsAuditComplete(const TReceiptAuditInfo &record, const TFlowInfoStream &steps,
                                    const QString &actingRole)
{
    const int a = record.History().Count();
    const int n = steps.Count();
    if (a == 0 || n == 0 || a < n)
        return false;
    return actingRole == steps.Item(n - 1)->RoleID && record.AuditOpinion == kOpinionAgree;
}

} // namespace senvara::flow
