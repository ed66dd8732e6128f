#pragma once
// Small components beside a user connection: the reconnector that brings a lost connection back on a timer
// (asking its owner first), the list of users online on a node and the removal of one, and the settings of a
// node's database list.
#include "middleware/TaskClient.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::middleware {

class TUserConnection;

// While the connection is lost, every RetryInterval milliseconds: asks OnNeedReconnect (both answers start
// true), then connects again and logs in again, each with the connection's own handlers of that step set
// aside for the moment, and fires the outcome of each step. Runs on the owner's (the window's) thread.
class TReconnector : public QObject {
    Q_OBJECT
public:
    explicit TReconnector(QObject *parent = nullptr);
    ~TReconnector() override;

    int RetryInterval() const { return m_interval; }
    void SetRetryInterval(int ms);
    TUserConnection *UserConn() const { return m_connection.data(); }
    void SetUserConn(TUserConnection *connection) { m_connection = connection; }
    // The owner's memory of the user's answer (the database operation keeps -1 never, 1 always).
    int Tag = 0;

    std::function<void(bool &needReconnect, bool &needRelogin)> OnNeedReconnect;
    std::function<void()> OnReconnectSuccess, OnReconnectFail, OnReloginSuccess, OnReloginFail;

    void Start();
    void Stop();
    bool Active() const { return m_timer.isActive(); }
    // One look (what the timer runs).
    void Tick();

private:
    QPointer<TUserConnection> m_connection;
    int m_interval = 5000;
    QTimer m_timer;
};

// The users online on a node (task 1) and the removal of one (task 4).
class TUserManage : public TTaskClient {
    Q_OBJECT
public:
    explicit TUserManage(QObject *parent = nullptr);
    ~TUserManage() override;

    std::function<void()> OnFetchUserListSuccess, OnFetchUserListFail, OnRemoveUserSuccess, OnRemoveUserFail;
    // Nothing fires these.
    std::function<void()> OnAddUserSuccess, OnAddUserFail, OnUpdateUserSuccess, OnUpdateUserFail;

    // dataSet receives the node's list: one row per connection (UserId, UserName, IpAddress, Online, ...).
    bool FetchUserList(platform::TDataSet &dataSet);
    bool RemoveUser(const QString &userId);
    const QString &LastErrorCode() const { return m_lastErrorCode; }
    const QString &LastErrorText() const { return m_lastErrorText; }
    // Why the last FetchUserList refused a list that came (larger than the client holds), in the program's own
    // words; empty after any other outcome.
    const QString &LastRefusal() const { return m_lastRefusal; }

private:
    bool Fail(const QString &code, const QString &text, const std::function<void()> &event);

    QString m_lastErrorCode, m_lastErrorText, m_lastReply, m_lastRefusal;
};

// The settings of a node's database list; it has no operation of its own.
class TDbConfig : public TTaskClient {
    Q_OBJECT
public:
    explicit TDbConfig(QObject *parent = nullptr) : TTaskClient(parent) {}

    std::function<void()> OnFetchDatabaseListSuccess, OnFetchDatabaseListFail, OnAddDatabaseSuccess, OnAddDatabaseFail,
        OnUpdateDatabaseSuccess, OnUpdateDatabaseFail, OnRemoveDatabaseSuccess, OnRemoveDatabaseFail;
};

} // namespace senvara::middleware
