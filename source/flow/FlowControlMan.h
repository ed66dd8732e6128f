#pragma once
// The notification side of the approval flow: a notification row for the next approver of every approval step
// (tbMessageHint), the approvals waiting for the logged-in user, the one-shot stock warning after login, the
// work-notification window "工作通知" from which a waiting document is opened, and the two rule editors.
//
// The stock warning runs its query on a connection of its own on a worker thread and shows the result on the
// main thread. It runs once, for a user holding "3701-2", and only when the stock ledger's project stock and
// warning tables exist. The message poll and the button flasher are built but never started.
#include "flow/AuditTables.h"
#include "flow/FlowRecords.h"

#include <QAbstractButton>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TDataSet;
}

namespace senvara::flow {

class TMsgHintForm;

// One material of a project whose summed project stock lies below its warning level.
struct TStockWarning {
    QString ProNo;
    QString ProName;
    QString ResID;
    QString ResNo;
    QString Name;
    QString Spec;
    QString Unt;
    double Quantity = 0;
    double WarnQty = 0;
};

// What the worker thread of the stock warning hands back.
struct TStockWarningResult {
    QList<TStockWarning> Rows;
    QString Error; // empty when the check ran
};

// The document kind code of a kind text (the first rule whose text occurs in it): "预算" 0, "申请采购" 14,
// "采购计划" 1, "甲供材入库" 8, "入库" 2, "甲供材退货" 9, "退货" 3, "甲供材出库" 10, "出库" 4, "甲供材返料归库" 11,
// "归库" 5, "调出" 6, "直进直出" 7, "损耗" 12, "调入" 13, "付款单" 20; anything else 0.
int KindOfRecType(const QString &recType);

// A thread that is created and never started: the five-minute message poll and the 150 ms button flasher.
class TFlowTimerThread : public QThread {
public:
    // pollMs: the wait between two callbacks (in 1000 ms slices when it is longer).
    TFlowTimerThread(std::function<void()> callback, int pollMs, bool callFirst);
    ~TFlowTimerThread() override;

protected:
    void run() override;

private:
    std::function<void()> m_callback;
    int m_pollMs;
    bool m_callFirst;
};

class TFlowControlMan : public QObject, public shell::TIntfFlowControl {
    Q_OBJECT
public:
    explicit TFlowControlMan(TFlowContext *context = nullptr, QObject *parent = nullptr);
    ~TFlowControlMan() override;

    void SetContext(TFlowContext *context) { m_context = context; }
    TFlowContext *Context() const { return m_context; }
    void SetDbOp(db::TIntfDbOp *dbOp);
    db::TIntfDbOp *DbOp() const { return m_dbOp; }

    // ---- notifications ----
    // A notification row for the step's next approver (nothing for an empty number or a send flag of 0). False
    // when the row could not be written (inside the caller's transaction that transaction then fails too).
    bool WriteNextStep(const TStepInfo &step);
    // The same, published by name for the workspace's PostFlowStep.
    Q_INVOKABLE void GoNextStep(const senvara::shell::TStepInfo &step) override { WriteNextStep(step); }
    // The notifications waiting for the logged-in user: the notifications of a document whose approval is not
    // complete, posted by its latest sender and naming the user as its audit row does; newest first. (An older
    // notice naming the user no longer counts once the document went on to someone else.)
    // Columns PRONO, RECID, RECNO, RECTYPE, OPUSER, LASTDATE ("yyyy-MM-dd"). False without a user or when the
    // query cannot run (then none are held).
    bool LoadPendingMessages();
    bool HasPendingMessages();
    platform::TDataSet *PendingMessages() const { return m_pending.get(); }

    // ---- stock warning ----
    // Once after login: for a user holding "3701-2", when the stock tables exist, the check runs on a worker
    // thread and its result is shown on the main thread (CheckStockWarnings). False when nothing was started.
    bool BeginStockWarning(organisation::TSysUser *user);
    void StartStockWarning(organisation::TSysUser *user) override { BeginStockWarning(user); }
    bool StockWarningRunning() const { return m_warningWatcher.isRunning(); }
    // Waits for a started check and shows its result (tests and shutdown).
    void WaitForStockWarning();
    // The project stock and warning tables of the stock ledger are there.
    static bool StockWarningTablesExist(db::TIntfDbOp &db);
    // Materials of the projects the user may browse whose summed project stock (over the depot rows) lies
    // below their warning level. Throws EDatabaseError when the query cannot run.
    static QList<TStockWarning> QueryStockWarnings(db::TIntfDbOp &db, const QString &userName);
    // On the main thread: the window's stock grid is filled; when there are rows the waiting approvals are
    // loaded and shown with them and the window comes up (not modally). No rows: the window stays hidden.
    void CheckStockWarnings(const QList<TStockWarning> &rows);
    // The message of a check that failed (empty when none).
    QString StockWarningError() const { return m_warningError; }

    // ---- the window ----
    TMsgHintForm *Window();
    // Opens the document of a notification through the workspace; a second call while one is being opened is
    // refused with "请放缓操作，数据正在加载！".
    void OpenMsgHint(const TMsgHintRec &hint);
    bool Busy() const { return m_busy; }

    // ---- rule editors ----
    void ShowAuditRuleForm() override;
    void ShowMsgFlowForm() override;
    // "name=id" per role of tbUserType in the order of SEQ; false without a list or when the roles cannot be read.
    bool FillRoleList(QStringList *list);
    // The approval rules, opened on first use and kept for every later editor.
    TReceiptAuditRuleTable *AuditRuleTable();

    // ---- the dormant poll and flasher ----
    void PollMessages();
    void FlashButton();
    void SetGray();
    int State() const { return m_state; }
    void SetMessageButton(QAbstractButton *button) { m_messageButton = button; }
    TFlowTimerThread *PollThread() const { return m_pollThread.get(); }
    TFlowTimerThread *FlashThread() const { return m_flashThread.get(); }

private:
    TFlowContext *m_context = nullptr;
    db::TIntfDbOp *m_dbOp = nullptr;
    std::unique_ptr<platform::TDataSet> m_pending;
    std::unique_ptr<TReceiptAuditRuleTable> m_ruleTable;
    std::unique_ptr<TMsgHintForm> m_window;
    QFutureWatcher<TStockWarningResult> m_warningWatcher;
    QString m_warningError;
    bool m_warningStarted = false;
    QPointer<QAbstractButton> m_messageButton;
    bool m_flashRed = false;
    int m_state = 0;
    bool m_busy = false;
    std::unique_ptr<TFlowTimerThread> m_pollThread;
    std::unique_ptr<TFlowTimerThread> m_flashThread;
};

} // namespace senvara::flow
