#pragma once
// What every component that sends tasks keeps: its connection (forgotten when the connection goes), the reply
// time-out of its tasks and the node its tasks go to.
#include "middleware/UserConnection.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace senvara::middleware {

class TTaskClient : public QObject {
    Q_OBJECT
public:
    explicit TTaskClient(QObject *parent = nullptr) : QObject(parent) {}

    TUserConnection *UserConnection() const { return m_connection.data(); }
    void SetUserConnection(TUserConnection *connection) { m_connection = connection; }
    // The same, under the name the file and ini components publish it.
    TUserConnection *UserConn() const { return UserConnection(); }
    void SetUserConn(TUserConnection *connection) { SetUserConnection(connection); }
    int TaskTimeout() const { return m_taskTimeout; }
    // 1..300 seconds; another value shows "Invalid value! (Must be 1-300 seconds)" and keeps the old one.
    bool SetTaskTimeout(int seconds);
    const QString &TargetNodeId() const { return m_targetNodeId; }
    // Taken only when it differs ignoring case (node ids compare without case).
    void SetTargetNodeId(const QString &value);

protected:
    QPointer<TUserConnection> m_connection;
    int m_taskTimeout = 30;
    QString m_targetNodeId;
};

} // namespace senvara::middleware
