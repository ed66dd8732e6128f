/*
 * Reads one kind of header-only document from its table, checks rights, and moves a document's
 * AUDIT state on and back. Queries are built from a WHERE text and a parameter list that must grow
 * together, and ForEachRow runs them. A state change locks the row, compares it with the copy the
 * user opened and only then writes, so an outdated copy is refused. Such refusals are thrown
 * inside the work and told outside it, and m_lastError keeps the last one for ReloadAfterRefusal.
 */
#include "finance/HeaderDocMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "DB/Engine/StoredCopy.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "shell/ModuleInterfaces.h"
#include "toolkit/DocRoutines.h"

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::finance {

// Returned wins over complete: true for both gives haReturned.
int AuditStateOfStep(bool returned, bool complete)
{
    return returned ? haReturned : (complete ? haApproved : haInApproval);
}

// An invalid date and anything up to the end of 1899-12-31 go in as the same empty date; the first
// day of 1900 is the earliest one kept.
QVariant StoredDate(const QDateTime &value)
{
    if (!value.isValid() || value.date() <= QDate(1899, 12, 31))
        return TIntfDbOp::DateTimeParam(QDateTime());
    return TIntfDbOp::DateTimeParam(value);
}

void AddDayRange(QString &where, QVariantList &params, const QString &column, const QDate &from, const QDate &to)
{
    where += QStringLiteral(" AND %1>=? AND %1<?").arg(column);
    // The upper bound is the start of the next day and is itself excluded: up to the 30th the
    // limit is 0:00 on the following day, so 23:59 on the 30th still counts.
    params << TIntfDbOp::DateTimeParam(from.startOfDay()) << TIntfDbOp::DateTimeParam(to.addDays(1).startOfDay());
}

THeaderDocMan::THeaderDocMan(TFinanceMan *hub, TIntfDbOp &db, QString table, QString modId, QString title,
                             QString kindName, QObject *parent)
    : QObject(parent), m_hub(hub), m_db(db), m_table(std::move(table)), m_modId(std::move(modId)),
      m_title(std::move(title)), m_kindName(std::move(kindName))
{}

THeaderDocMan::~THeaderDocMan() = default;

TIoTable &THeaderDocMan::Table()
{
    if (!m_ioTable) {
        m_ioTable = MakeTable();
        m_ioTable->EnsureSchema();
    }
    return *m_ioTable;
}

QHash<QString, QString> EnabledProjectNames(db::TIntfDbOp &db)
{
    // only the projects in use: a disabled project names nothing here
    QHash<QString, QString> names;
    // In SQL, DISABLE<>1 is not true for NULL, so rows without a value need the first condition to
    // be listed.
    auto rows =
        db.OpenQuery(QStringLiteral("SELECT PRONO,NAME FROM TBPROJECTINFO WHERE DISABLE IS NULL OR DISABLE<>1"));
    for (; rows && !rows->Eof(); rows->Next())
        names.insert(rows->Value(QStringLiteral("PRONO")).toString().trimmed(),
                     rows->Value(QStringLiteral("NAME")).toString().trimmed());
    return names;
}

// The names are read once per manager, so projects added or disabled later do not show here. An
// unknown or disabled number gives an empty text.
QString THeaderDocMan::ProjectName(const QString &proNo)
{
    if (!m_projectsRead) {
        m_projectsRead = true;
        m_projects = EnabledProjectNames(m_db);
    }
    return m_projects.value(proNo.trimmed());
}

// A blank value sets no condition. Only the value is bound; the column goes into the SQL text and
// must be a fixed name. The added text starts with AND, so where needs a condition before it.
void THeaderDocMan::AddEqual(QString &where, QVariantList &params, const char *column, const QString &value)
{
    if (value.trimmed().isEmpty())
        return;
    where += QStringLiteral(" AND %1=?").arg(QString::fromLatin1(column));
    params << value.trimmed();
}

void THeaderDocMan::AddScope(QString &where, QVariantList &params, const QString &column)
{
    if (m_hub && m_hub->PayRecMan())
        where += QStringLiteral(" AND ") + m_hub->PayRecMan()->ScopeCondition(column, params);
}

// where may not be empty, for it follows WHERE directly; order may.
void THeaderDocMan::ForEachRow(const QString &where, const QVariantList &params, const QString &order,
                               const std::function<void(TIoTable &, TDataSet &)> &each)
{
    EnsureTable();
    auto rows =
        m_db.OpenQuery(QStringLiteral("SELECT * FROM %1 WHERE %2%3")
                           .arg(m_table, where, order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order),
                       params);
    if (!rows)
        throw EDatabaseError(QStringLiteral("读取单据失败！"));
    for (rows->First(); !rows->Eof(); rows->Next())
        each(Table(), *rows);
}

// Takes the first column. Trimming comes before removeDuplicates, so padded and unpadded spellings
// of one text give one entry.
QStringList THeaderDocMan::DistinctTexts(const QString &sql, const QVariantList &params)
{
    EnsureTable();
    QStringList out;
    auto rows = m_db.OpenQuery(sql, params);
    for (; rows && !rows->Eof(); rows->Next())
        if (const QString v = rows->Value(0).toString().trimmed(); !v.isEmpty())
            out << v;
    out.removeDuplicates();
    out.sort();
    return out;
}

// Refreshes rec in place; false covers both a deleted row and a failed read.
bool THeaderDocMan::ReadStored(TIoObject &rec)
{
    bool found = false;
    try {
        ForEachRow(QStringLiteral("ID=?"), {rec.ID}, {},
                   [&](TIoTable &table, TDataSet &row) { found = table.ReadRecord(row, &rec, false); });
    } catch (const EDatabaseError &) {
        return false;
    }
    return found;
}

// Must follow the refused command directly: Guarded and SubmitForAudit clear m_lastError when they
// start.
void THeaderDocMan::ReloadAfterRefusal(TIoObject &rec)
{
    if (m_lastError == header_text::Stale)
        ReadStored(rec);
}

QStringList THeaderDocMan::OthersColumns() const
{
    return {QStringLiteral("AUDIT"), QStringLiteral("DZFLAG")};
}

bool THeaderDocMan::HoldsRight(const QString &code) const
{
    const organisation::TSysUser *user = m_hub ? m_hub->User() : nullptr;
    return !user || organisation::IsRightHeld(user->Permission, code);
}

bool THeaderDocMan::CheckRight(const QString &code)
{
    return HoldsRight(code) || Refuse(header_text::NoRight);
}

bool THeaderDocMan::Refuse(const QString &text)
{
    m_lastError = text;
    HintBox(text);
    return false;
}

// EnsureTable is passed as the step before the transaction, so a missing table is not created
// inside it.
bool THeaderDocMan::Guarded(const QString &failure, const std::function<void()> &work)
{
    m_lastError.clear();
    return RunGuardedWork(m_db,
                          {failure, [this](const QString &text) { return Refuse(text); }, [this] { EnsureTable(); }},
                          m_lastError, work);
}

// Gives -1 when the row is gone; a NULL state counts as 0. Call it inside a transaction, which
// holds the lock to its end.
int THeaderDocMan::LockStoredAudit(const QString &id)
{
    auto row = m_db.OpenQuery(QStringLiteral("SELECT COALESCE(AUDIT,0) AS A FROM %1 WHERE ID=?").arg(m_table) +
                                  RowLockClause(m_db, TRowLock::Exclusive),
                              {id});
    if (!row)
        throw EDatabaseError(QStringLiteral("读取单据失败！"));
    if (row->IsEmpty())
        return -1;
    row->First();
    return row->Value(QStringLiteral("A")).toInt();
}

// The lock comes before the comparison, so no other client can change the row between check and
// write. Refusals are thrown, so it must run where TRefusal is caught.
int THeaderDocMan::LockStoredCopy(const TIoObject &opened)
{
    const int stored = LockStoredAudit(opened.ID);
    if (stored < 0)
        RefuseWith(header_text::Gone);
    if (CompareWithStored(Table(), opened, OthersColumns()) != TStoredCopy::Same)
        RefuseWith(header_text::Stale);
    return stored;
}

bool THeaderDocMan::StoreState(const QString &id, int state)
{
    // Any count other than one row, such as 0 for a deleted document, is raised as a database
    // error.
    if (m_db.ExecSQLRows(QStringLiteral("UPDATE %1 SET AUDIT=? WHERE ID=?").arg(m_table), {state, id}) != 1)
        throw EDatabaseError(header_text::SaveFailed);
    return true;
}

bool THeaderDocMan::SubmitForAudit(const TIoObject &opened, const QString &docNo, const QString &proNo, int &audit)
{
    const QString id = opened.ID;
    m_lastError.clear();
    if (!m_hub)
        return false;
    EnsureTable();
    // Read without a lock, only to choose the path; OnConfirm checks again under the lock.
    const QVariant storedValue =
        m_db.QueryValue(QStringLiteral("SELECT COALESCE(AUDIT,0) FROM %1 WHERE ID=?").arg(m_table), {id});
    if (!storedValue.isValid())
        return Refuse(header_text::Gone);
    const int stored = storedValue.toInt();
    if (stored == haApproved) {
        audit = haApproved;
        return true;
    }
    toolkit::TRecAuditRec rec;
    rec.ProjectNo = proNo;
    rec.ModId = m_modId;
    rec.Title = m_title;
    rec.RecID = id;
    rec.DocNo = docNo;
    rec.AuditStatus = stored;
    int confirmedState = stored;
    QString refusal;
    // The lambda writes to locals by reference, so it may run only during the SubmitForAudit call
    // below. Its refusal is kept and told after that call has returned.
    rec.OnConfirm = [&](const toolkit::TRecAuditRec &outcome) {
        const int state = AuditStateOfStep(outcome.Returned, outcome.Complete);
        // what is approved is the copy shown, in the state it was sent from: nobody changed, deleted or sent it since
        try {
            if (LockStoredCopy(opened) != stored)
                RefuseWith(header_text::Stale);
        } catch (const TRefusal &r) {
            refusal = r.text;
            return false;
        }
        StoreState(id, state);
        confirmedState = state;
        // A step is posted only when someone is next: a complete one gets SendFlag 0, one in
        // progress gets 1.
        if (!outcome.NextUser.isEmpty() && (outcome.InProgress || outcome.Complete)) {
            shell::TStepInfo step;
            step.ProNo = proNo;
            step.RecID = id;
            step.RecNo = docNo;
            step.RecType = m_kindName;
            step.ModID = m_modId;
            step.SendFlag = outcome.Complete ? 0 : 1;
            step.NextApprover = outcome.NextUser;
            m_hub->PostFlowStep(step);
        }
        return true;
    };
    const bool confirmed = m_hub->SubmitForAudit(rec);
    audit = confirmed ? confirmedState : stored;
    if (!refusal.isEmpty())
        return Refuse(refusal);
    if (confirmed)
        emit DocumentChanged(id);
    return confirmed;
}

bool THeaderDocMan::UnAudit(const TIoObject &opened, const QString &docNo, int &audit)
{
    const QString id = opened.ID;
    int stored = -1;
    const bool done = Guarded(header_text::SaveFailed, [&] {
        stored = LockStoredCopy(opened);
        if (stored == haNone)
            RefuseWith(header_text::NothingToUnaudit);
        StoreState(id, haNone);
    });
    if (!done) {
        // stored is set once the row is locked and matches, so for a document already at haNone
        // the caller learns that state. After a stale or deleted copy it is still -1 and audit
        // keeps its value.
        if (stored >= 0)
            audit = stored;
        return false;
    }
    // the history goes after the state: an approval step arriving meanwhile finds a document to send again
    if (m_hub)
        m_hub->ResetAuditInfo(docNo);
    audit = haNone;
    emit DocumentChanged(id);
    return true;
}

} // namespace senvara::finance
