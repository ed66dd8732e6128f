#pragma once
// The audit manager and the state of one approval request (the approval dialog's business rules, without
// widgets).
//
// A document module fills a TRecAuditRec and the workspace hands it to the approval dialog. The module's rule
// (tbReceiptAuditRule) says which role acts in which step and where a disagreement returns to; the document's
// audit row (tbReceiptAuditInfo) holds its history. The role expected to act is the NextRole of the last
// history entry (the first step's role for a new document). Next approvers are users of the next role that the
// open project's browse list admits (whole entries); they are identified by their user ID, which the audit row
// and the notification carry as NEXTAPPROVER.
#include "flow/AuditTables.h"
#include "flow/FlowRecords.h"
#include "toolkit/DocRoutines.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::flow {

// One user offered as next approver.
struct TApprover {
    QString ID;   // tbSysUser.ID
    QString Name; // display name
    bool operator==(const TApprover &) const = default;
};

inline const QString kOpinionAgree = QStringLiteral("同意");
inline const QString kOpinionDisagree = QStringLiteral("不同意");

class TReceiptAuditMan {
public:
    explicit TReceiptAuditMan(TFlowContext *context = nullptr, db::TIntfDbOp *dbOp = nullptr);
    ~TReceiptAuditMan();

    void SetContext(TFlowContext *context) { m_context = context; }
    void SetDbOp(db::TIntfDbOp *dbOp);
    db::TIntfDbOp *DbOp() const { return m_dbOp; }

    // A new audit table on one document: "1=1" [AND MODID=?] [AND RECNO=?] (the previous table is freed).
    void OpenAuditInfo(const QString &modId, const QString &recNo);
    // A new rule table over every rule (the previous one is freed).
    void OpenAuditRules();
    TReceiptAuditInfoTable *AuditTable() const { return m_auditTable.get(); }
    TReceiptAuditRuleTable *RuleTable() const { return m_ruleTable.get(); }

    // The rule of a module (rules opened when not yet open); none for a blank id or a module without rule.
    TReceiptAuditRule *FindRule(const QString &modId);
    TFlowInfoStream *GetFlowInfo(const QString &modId);
    QString GetRuleName(const QString &modId);

    // Reopens the rules; false when the module id is blank or the module has no rule with steps. Otherwise the
    // document's audit row (none for a document never approved) and the acting role: the NextRole of the last
    // history entry, or the first step's role when there is no row or no entry.
    bool PrepareAudit(const toolkit::TRecAuditRec &rec, QString &actingRole, TReceiptAuditInfo *&record,
                      TFlowInfoStream *&steps);

    // Users of the role (in name order) that the open project's browse list admits as whole entries (every user
    // of the role when the project has no list or no project is open). Empty for a blank role.
    QList<TApprover> ListApprovers(const QString &roleId);
    // The display name of a user ID (the ID itself when no user has it).
    QString ApproverName(const QString &userId);

    organisation::TProjectInfo *GetProject() const;
    organisation::TSysUser *GetUser() const;
    // The telephone number of an employee (TBSTAFFINDEX); empty for a blank name or when unknown.
    QString GetStaffTel(const QString &name);
    // The short message's text: project name + "/" + rule name + ":" + document number (the "/" part only with
    // an audit record).
    QString BuildSMSContent(const TReceiptAuditInfo *record, const QString &recNo);
    void SendSMS(const TSMSMsgRec &message);

private:
    TFlowContext *m_context = nullptr;
    db::TIntfDbOp *m_dbOp = nullptr;
    std::unique_ptr<TReceiptAuditInfoTable> m_auditTable;
    std::unique_ptr<TReceiptAuditRuleTable> m_ruleTable;
};

// What the caller writes together with the audit row, in the same transaction (the document's status and the
// notification): false (or an exception) undoes the audit row as well.
using TAuditStoreHook = std::function<bool(const toolkit::TRecAuditRec &outcome)>;

// One approval request as the dialog works on it.
class TAuditSession {
public:
    explicit TAuditSession(TReceiptAuditMan &man) : m_man(man) {}

    // Prepares the request (the dialog's LoadAudit). False when there is nothing to ask: an empty module id or
    // number (request untouched), or a module without rule steps (then Completed, not InFlow). True: the dialog
    // is to be shown; ReadOnly tells whether the user may act.
    bool Load(toolkit::TRecAuditRec &rec);

    bool ReadOnly() const { return m_readOnly; }
    QString ActingRole() const { return m_actingRole; }
    QString NextRole() const { return m_nextRole; }
    TReceiptAuditInfo *Record() const { return m_record; }
    TFlowInfoStream *Steps() const { return m_steps; }
    const QString &Title() const { return m_rec.Title; }
    QString RecNo() const { return m_rec.DocNo; }
    QString Sender() const { return m_rec.SubmitUser; }
    // "审批流程：" + the step labels, each followed by "->", then "结束".
    QString FlowHint() const;
    // Values the read-only dialog shows: the record's last opinion, next approver (by name) and remark.
    QString ShownNextApprover();

    // The opinion changed: "同意" takes the role of the next step, "不同意" that of the return step, and the
    // candidates are that role's users (true: the candidates were refilled). Any other text: no next role.
    bool OpinionChanged(const QString &opinion);
    const QList<TApprover> &Candidates() const { return m_candidates; }

    enum class TConfirm { Stored, NeedOpinion, NeedApprover, NotACandidate, Failed };
    // OK of the dialog. The next approver is the candidate at candidateIndex when its name is the typed text,
    // else the first candidate of that name; a text that names no candidate is refused. An empty text is
    // accepted only when no candidate is offered. Stored: the step is in the audit row (and the hook's writes
    // committed with it). Failed: nothing was stored, the user was told, and the session is as before.
    TConfirm Confirm(const QString &opinion, const QString &nextApproverText, int candidateIndex, const QString &remark,
                     const TAuditStoreHook &hook = {});

    bool Completed() const { return m_completed; }
    bool Returned() const { return m_returned; }
    // The chosen next approver after Stored (empty ID when nobody was chosen).
    TApprover NextApprover() const { return m_next; }
    // The request with the outcome filled in (Completed, Returned, InFlow, NextUser).
    const toolkit::TRecAuditRec &Request() const { return m_rec; }
    // Whether the last Confirm that gave Failed failed in the database (a write refused, the commit failed) rather
    // than by the caller's refusal.
    bool WriteFailed() const { return m_writeFailed; }

    // True when the history reaches the rule's length, the acting role is the last step's role and the record's
    // opinion is "同意".
    static bool IsAuditComplete(const TReceiptAuditInfo &record, const TFlowInfoStream &steps,
                                const QString &actingRole);

private:
    // Writes the step into the record: fields, a new history entry, the flags.
    void RecordAudit(const QString &opinion, const TApprover &next, const QString &remark);
    bool Prepare();
    void NewRecordIfNone();

    TReceiptAuditMan &m_man;
    toolkit::TRecAuditRec m_rec;
    bool m_writeFailed = false;
    QString m_userId;
    QString m_actingRole;
    QString m_nextRole;
    TReceiptAuditInfo *m_record = nullptr;
    TFlowInfoStream *m_steps = nullptr;
    QList<TApprover> m_candidates;
    TApprover m_next;
    bool m_readOnly = false;
    bool m_completed = false;
    bool m_returned = false;
};

} // namespace senvara::flow
