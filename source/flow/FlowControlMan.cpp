/*
 * Runs the message side of document approval: it stores hints for the next approver, finds those
 * still waiting for the logged-in user, warns about low stock and opens the rule and message-flow
 * windows. SetDbOp supplies the database operation the rest depends on, and changing it drops the
 * cached rule table and the pending messages. The stock check runs on a worker with its own
 * connection when a connection string is available, otherwise in place; both ways end in
 * CheckStockWarnings, which fills the hint window. Database errors in hints and stock checks
 * become a false result or a stored text.
 */
#include "flow/FlowControlMan.h"

#include "DB/Engine/InstAdoOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "flow/AuditRuleForm.h"
#include "flow/FlowTables.h"
#include "flow/MsgFlowForm.h"
#include "flow/MsgHintForm.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "toolkit/SearchFilter.h"
#include "util/PathUtils.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QtConcurrent/QtConcurrentRun>

namespace senvara::flow {

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::toolkit;
using organisation::TSysUser;

namespace {

constexpr auto kStockWarningRight = "3701-2";

// Clears the flag on each way out of the scope, exceptions included. It does not nest: an inner
// scope on the same flag would clear it while the outer one is still active.
struct TBusyScope {
    explicit TBusyScope(bool &flag) : flag(flag) { flag = true; }
    ~TBusyScope() { flag = false; }
    bool &flag;
};

} // namespace

int KindOfRecType(const QString &recType)
{
    // The first text contained in recType wins, so a longer text has to stand before a shorter one
    // it contains. "甲供材入库单" gives 8 because its rule precedes "入库", which would give 2. The result
    // 0 means either "预算" or no match.
    static const struct {
        const char *text;
        int kind;
    } kRules[] = {
        {"预算", 0},     {"申请采购", 14},   {"采购计划", 1}, {"甲供材入库", 8},      {"入库", 2},  {"甲供材退货", 9},
        {"退货", 3},     {"甲供材出库", 10}, {"出库", 4},     {"甲供材返料归库", 11}, {"归库", 5},  {"调出", 6},
        {"直进直出", 7}, {"损耗", 12},       {"调入", 13},    {"付款单", 20},         {"盘点", 15},
    };
    for (const auto &rule : kRules)
        if (recType.contains(QString::fromUtf8(rule.text)))
            return rule.kind;
    return 0;
}

// ---- dormant threads -------------------------------------------------------------------------------------------

TFlowTimerThread::TFlowTimerThread(std::function<void()> callback, int pollMs, bool callFirst)
    : m_callback(std::move(callback)), m_pollMs(pollMs), m_callFirst(callFirst)
{}

TFlowTimerThread::~TFlowTimerThread()
{
    // A QThread must not be destroyed while run() is still executing, and run() reads the members
    // of this object. For a thread that was never started, wait() returns at once.
    requestInterruption();
    wait();
}

void TFlowTimerThread::run()
{
    // The callback runs in the thread of the application object, where widgets may be touched, and
    // this thread blocks until it returns. Called from the application's own thread, it would
    // deadlock.
    auto call = [this] {
        if (!isInterruptionRequested() && m_callback)
            QMetaObject::invokeMethod(QCoreApplication::instance(), m_callback, Qt::BlockingQueuedConnection);
    };
    while (!isInterruptionRequested()) {
        if (m_callFirst)
            call();
        // Sleeps in slices of at most 1000 ms, so that an interruption is noticed within about a
        // second. A poll of 300000 ms takes 300 slices, one of 150 ms a single short one.
        for (int waited = 0; waited < m_pollMs && !isInterruptionRequested(); waited += 1000)
            msleep(std::min(1000, m_pollMs - waited));
        if (!m_callFirst)
            call();
    }
}

// ---- controller ------------------------------------------------------------------------------------------------

TFlowControlMan::TFlowControlMan(TFlowContext *context, QObject *parent) : QObject(parent), m_context(context)
{
    // Created and never started: the five-minute poll of waiting approvals and the 150 ms button flasher.
    m_pollThread = std::make_unique<TFlowTimerThread>([this] { PollMessages(); }, 300 * 1000, true);
    m_flashThread = std::make_unique<TFlowTimerThread>([this] { FlashButton(); }, 150, false);
    // With this object as context, the handler runs in the controller's thread and may use the
    // window. A failed check only leaves its text in m_warningError; a successful one is passed on
    // even without rows.
    connect(&m_warningWatcher, &QFutureWatcher<TStockWarningResult>::finished, this, [this] {
        const TStockWarningResult result = m_warningWatcher.result();
        m_warningError = result.Error;
        if (result.Error.isEmpty())
            CheckStockWarnings(result.Rows);
    });
}

TFlowControlMan::~TFlowControlMan()
{
    m_warningWatcher.waitForFinished();
    // The poll goes before the flasher because PollMessages can start the flasher. Clearing the
    // button in between makes a late FlashButton return without touching it.
    m_pollThread.reset();
    m_messageButton = nullptr;
    m_flashThread.reset();
}

void TFlowControlMan::SetDbOp(TIntfDbOp *dbOp)
{
    // Both were opened on the previous operation, so they are released before the pointer changes.
    m_ruleTable.reset();
    m_pending.reset();
    m_dbOp = dbOp;
    if (m_dbOp && m_dbOp->IsConnected())
        EnsureFlowSchema(*m_dbOp);
}

// False means that no hint was stored: a blank document number, a SendFlag of 0, no database, or a
// database error.
bool TFlowControlMan::WriteNextStep(const TStepInfo &step)
{
    if (step.RecNo.trimmed().isEmpty() || step.SendFlag == 0 || !m_dbOp)
        return false;
    const TSysUser *user = m_context ? m_context->LoggedInUser() : nullptr;
    try {
        TIoTable::Create<TMessageHintTable>(m_dbOp)->EnsureSchema();
        // Ten columns take eight parameters: six before the server's time expression and the fixed
        // MSGKIND 1, two after them. LoadPendingMessages selects by that same 1.
        const QString sql =
            QStringLiteral("INSERT INTO tbMessageHint(ID,PRONO,STEPNO,RECID,RECNO,RECTYPE,LASTDATE,MSGKIND,"
                           "NEXTAPPROVER,OPUSER) VALUES(?,?,?,?,?,?,") +
            m_dbOp->Dialect().NowExpr() + QStringLiteral(",1,?,?)");
        return m_dbOp->ExecSQL(sql, {NewObjectID(), step.ProNo, QString(), step.RecID, step.RecNo, step.RecType,
                                     step.NextApprover, user ? user->SysUserName : QString()});
    } catch (const EDatabaseError &) {
        return false;
    }
}

bool TFlowControlMan::LoadPendingMessages()
{
    m_pending.reset();
    const TSysUser *user = m_context ? m_context->LoggedInUser() : nullptr;
    if (!user || !m_dbOp)
        return false;
    try {
        EnsureFlowSchema(*m_dbOp);
        const QString day = m_dbOp->Dialect().DateToTextExpr(QStringLiteral("A.LASTDATE"));
        // A hint counts only while its approval is open, its sender is still the latest one and
        // the next approver is still this user, so hints of steps already passed drop out.
        // Grouping by day merges repeats: two hints from one sender for the same document on one
        // day give one row with the later time, on two days two rows. NEXTAPPROVER is compared
        // with the user's ID, OPUSER with a name.
        const QString sql = QStringLiteral("SELECT A.PRONO,A.RECID,A.RECNO,A.RECTYPE,A.OPUSER,") + day +
                            QStringLiteral(" AS LASTDATE,MAX(A.LASTDATE) AS LASTTIME FROM tbMessageHint A "
                                           "JOIN tbReceiptAuditInfo B ON A.RECNO=B.RECNO "
                                           "WHERE A.MSGKIND=1 AND A.OPUSER=B.SENDAPPROVER AND B.AUDITCOMPLETE<>1 "
                                           "AND B.NEXTAPPROVER=? AND A.NEXTAPPROVER=B.NEXTAPPROVER "
                                           "GROUP BY A.PRONO,A.RECID,A.RECNO,A.RECTYPE,A.OPUSER,") +
                            day + QStringLiteral(" ORDER BY LASTTIME DESC");
        m_pending = m_dbOp->OpenQuery(sql, {user->ID});
    } catch (const EDatabaseError &) {
        m_pending.reset();
    }
    // True means the query ran; the result may still hold no rows, which HasPendingMessages tests
    // separately.
    return m_pending != nullptr;
}

bool TFlowControlMan::HasPendingMessages()
{
    return LoadPendingMessages() && !m_pending->IsEmpty();
}

// ---- stock warning ---------------------------------------------------------------------------------------------

bool TFlowControlMan::StockWarningTablesExist(TIntfDbOp &db)
{
    if (!db.CanDescribeSchema())
        return false;
    for (const char *table : {"tbProStock", "tbProStockWarning", "tbProjectInfo"})
        if (!db.TableExists(QString::fromLatin1(table)))
            return false;
    return true;
}

// Works only on its arguments, so the worker can call it with a connection of its own.
QList<TStockWarning> TFlowControlMan::QueryStockWarnings(TIntfDbOp &db, const QString &userName)
{
    QList<TStockWarning> rows;
    const TSqlDialect &dialect = db.Dialect();
    // Without a material table the check still runs, and ResNo, Name, Spec and Unt stay unset.
    // Where the schema cannot be described, the table is taken to exist.
    const bool materials = !db.CanDescribeSchema() || db.TableExists(QStringLiteral("tbResource"));
    const TSqlFilter browse = BrowseListFilter(QStringLiteral("P.RIGHTS"), userName);
    // Both sides are grouped before the join, as two stock rows joined to two warning rows would
    // count each quantity twice. Stock of 3 and 4 with limits of 5 and 8 compares 7 with 8 and is
    // reported; a sum of 8 is not. Rounding to 5 places keeps 7.9999999 from counting as less than
    // 8. Resources without a limit drop out, those without a material row stay.
    QString sql =
        QStringLiteral("SELECT S.PRONO,P.NAME AS PRONAME,S.RESID,S.QUANTITY,W.WARNQTY") +
        (materials ? QStringLiteral(",R.RESNO,R.NAME,R.SPEC,R.UNT") : QString()) +
        QStringLiteral(" FROM (SELECT PRONO,RESID,SUM(QUANTITY) AS QUANTITY FROM tbProStock GROUP BY PRONO,RESID) S"
                       " JOIN (SELECT PRONO,RESID,MAX(WARNQTY) AS WARNQTY FROM tbProStockWarning"
                       " GROUP BY PRONO,RESID) W ON W.PRONO=S.PRONO AND W.RESID=S.RESID"
                       " JOIN tbProjectInfo P ON P.PRONO=S.PRONO") +
        (materials ? QStringLiteral(" LEFT JOIN tbResource R ON R.ID=S.RESID") : QString()) +
        QStringLiteral(" WHERE ") + dialect.RoundExpr(QStringLiteral("S.QUANTITY"), 5) + QStringLiteral("<") +
        dialect.RoundExpr(QStringLiteral("W.WARNQTY"), 5) + QStringLiteral(" AND ") + browse.Sql +
        QStringLiteral(" ORDER BY P.NAME,S.PRONO") + (materials ? QStringLiteral(",R.RESNO") : QString()) +
        QStringLiteral(",S.RESID");
    std::unique_ptr<TDataSet> ds = db.OpenQuery(sql, browse.Params);
    if (!ds)
        return rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TStockWarning w;
        w.ProNo = ds->FieldByName(QStringLiteral("PRONO")).AsString();
        w.ProName = ds->FieldByName(QStringLiteral("PRONAME")).AsString();
        w.ResID = ds->FieldByName(QStringLiteral("RESID")).AsString();
        w.Quantity = ds->FieldByName(QStringLiteral("QUANTITY")).AsFloat();
        w.WarnQty = ds->FieldByName(QStringLiteral("WARNQTY")).AsFloat();
        if (materials) {
            w.ResNo = ds->FieldByName(QStringLiteral("RESNO")).AsString();
            w.Name = ds->FieldByName(QStringLiteral("NAME")).AsString();
            w.Spec = ds->FieldByName(QStringLiteral("SPEC")).AsString();
            w.Unt = ds->FieldByName(QStringLiteral("UNT")).AsString();
        }
        rows << w;
    }
    return rows;
}

// True says that the check was started or has run, not that stock is low or that it succeeded.
bool TFlowControlMan::BeginStockWarning(TSysUser *user)
{
    if (m_warningStarted)
        return false;
    if (!user || !organisation::IsRightHeld(user->Permission, QString::fromLatin1(kStockWarningRight)))
        return false;
    if (!m_dbOp || !StockWarningTablesExist(*m_dbOp))
        return false;
    // Set only after the guards, so a refused call can be repeated, for example once a user is
    // logged in. A check that fails later still counts as started.
    m_warningStarted = true;
    m_warningError.clear();
    const QString userName = user->SysUserName;
    const auto *ado = dynamic_cast<TInstAdoOp *>(m_dbOp);
    const QString connection = ado ? ado->ConnectionString() : QString();
    if (connection.isEmpty()) {
        // No second connection can be made to this operation's database: the check runs here.
        try {
            CheckStockWarnings(QueryStockWarnings(*m_dbOp, userName));
        } catch (const EDatabaseError &e) {
            m_warningError = e.message();
        }
        return true;
    }
    // The worker gets copies of two strings and opens its own operation, leaving m_dbOp and the
    // user object to the calling thread. Errors travel back as text in the result, which the
    // finished handler reads.
    m_warningWatcher.setFuture(QtConcurrent::run([connection, userName] {
        TStockWarningResult result;
        TInstAdoOp op;
        QString error;
        if (!op.ConnectTo(connection, &error)) {
            result.Error = error;
            return result;
        }
        try {
            result.Rows = QueryStockWarnings(op, userName);
        } catch (const EDatabaseError &e) {
            result.Error = e.message();
        }
        op.Disconnect();
        return result;
    }));
    return true;
}

void TFlowControlMan::WaitForStockWarning()
{
    // No future was set: the check was not started, or it ran in place and is already done.
    if (!m_warningWatcher.future().isValid())
        return;
    m_warningWatcher.waitForFinished();
    // The finished signal reaches this thread through the watcher's own events, delivered here: no other event is
    // handled meanwhile.
    QCoreApplication::sendPostedEvents(&m_warningWatcher);
}

void TFlowControlMan::CheckStockWarnings(const QList<TStockWarning> &rows)
{
    TMsgHintForm *window = Window();
    // The window is created and given the rows even when there are none, but only a shortage
    // brings it to the front.
    window->FillStock(rows);
    if (rows.isEmpty())
        return;
    // Messages already loaded are used again. After a failed load m_pending is still null, and
    // that null is passed on. The data set stays owned by m_pending.
    if (!m_pending)
        LoadPendingMessages();
    window->FillAuditHints(m_pending.get());
    window->show();
    window->raise();
}

// ---- window ----------------------------------------------------------------------------------------------------

TMsgHintForm *TFlowControlMan::Window()
{
    if (!m_window) {
        m_window = std::make_unique<TMsgHintForm>();
        m_window->SetFlowControl(this);
    }
    return m_window.get();
}

void TFlowControlMan::OpenMsgHint(const TMsgHintRec &hint)
{
    // m_busy stays set for the whole of OpenReceiptByMsgHint, so a second request arriving during
    // that call gets the notice instead of opening another document.
    if (m_busy) {
        HintBox(QStringLiteral("请放缓操作，数据正在加载！"));
        return;
    }
    TBusyScope busy(m_busy);
    if (m_context)
        m_context->OpenReceiptByMsgHint(hint);
}

// ---- rule editors ----------------------------------------------------------------------------------------------

TReceiptAuditRuleTable *TFlowControlMan::AuditRuleTable()
{
    // Opened on first use and kept until SetDbOp is called again; the result is null without a
    // database.
    if (!m_ruleTable && m_dbOp) {
        m_ruleTable = TIoTable::Create<TReceiptAuditRuleTable>(m_dbOp);
        m_ruleTable->Open();
    }
    return m_ruleTable.get();
}

bool TFlowControlMan::FillRoleList(QStringList *list)
{
    if (!list || !m_dbOp)
        return false;
    // Cleared before the table is opened, so a failed load returns false with an empty list.
    list->clear();
    // The condition 1=1 accepts all rows and is there to carry the ORDER BY. Each entry then reads
    // name=ID: a role "会计" with ID "R7" becomes "会计=R7".
    auto roles = TIoTable::Create<organisation::TUserTypeTable>(m_dbOp, QStringLiteral("1=1 ORDER BY SEQ"));
    if (!roles->Open())
        return false;
    for (TIoObject *r = roles->FirstRecord(true); r; r = roles->NextRecord(true)) {
        auto *role = qobject_cast<organisation::TUserType *>(r);
        *list << role->Name + QLatin1Char('=') + role->ID;
    }
    return true;
}

void TFlowControlMan::ShowAuditRuleForm()
{
    TReceiptAuditRuleTable *table = AuditRuleTable();
    if (!table)
        return;
    TAuditRuleForm form;
    // The form works on the controller's cached table, not on a copy, and needs it before the
    // modal loop starts.
    form.SetFlowControl(this, table);
    RunModal(form);
}

void TFlowControlMan::ShowMsgFlowForm()
{
    if (!m_dbOp)
        return;
    TMsgFlowForm form;
    form.SetDbOp(m_dbOp);
    RunModal(form);
}

// ---- dormant poll and flasher ----------------------------------------------------------------------------------

void TFlowControlMan::PollMessages()
{
    // An interruption requested while this call was queued ends it before any query is made.
    if (m_pollThread && m_pollThread->isInterruptionRequested())
        return;
    if (HasPendingMessages()) {
        if (m_flashThread && !m_flashThread->isRunning())
            m_flashThread->start();
        m_state = 2;
    } else {
        m_state = 0;
        if (m_flashThread && m_flashThread->isRunning()) {
            // The request has to precede SetGray: FlashButton returns early once it is set, so a
            // late flash cannot turn the button red again.
            m_flashThread->requestInterruption();
        }
        SetGray();
    }
}

void TFlowControlMan::FlashButton()
{
    if (!m_messageButton || (m_flashThread && m_flashThread->isInterruptionRequested()))
        return;
    const QString gray = util::ExpandPath(QStringLiteral("$APPDIR\\Image\\Gray.bmp"));
    const QString red = util::ExpandPath(QStringLiteral("$APPDIR\\Image\\Red.bmp"));
    // Without both pictures nothing changes, not even m_flashRed, so the flag keeps matching the
    // icon shown.
    if (!QFile::exists(gray) || !QFile::exists(red))
        return;
    m_flashRed = !m_flashRed;
    m_messageButton->setIcon(QIcon(m_flashRed ? red : gray));
    // The tag records the colour, 2 for red and 1 for gray. Starting from false, the first call
    // shows red with tag 2 and the next gray with tag 1.
    m_messageButton->setProperty("flashTag", m_flashRed ? 2 : 1);
}

void TFlowControlMan::SetGray()
{
    // A button without the tag reads as 0 and is therefore painted once; one already gray is left
    // alone.
    if (!m_messageButton || m_messageButton->property("flashTag").toInt() == 1)
        return;
    const QString gray = util::ExpandPath(QStringLiteral("$APPDIR\\Image\\Gray.bmp"));
    if (!QFile::exists(gray))
        return;
    m_messageButton->setIcon(QIcon(gray));
    m_messageButton->setProperty("flashTag", 1);
    // The next flash toggles this to true and so starts with red.
    m_flashRed = false;
}

} // namespace senvara::flow
