#pragma once
// What the tests of the middleware's database, file and plug-in work share: a node (the test peer) serving an
// SQLite database of the test's own, under a temporary $APPDIR, and a logged-in connection to it.
#include "PeerConnection.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "support/PeerSite.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace middlewaretest {

class NodeTest : public ::testing::Test {
protected:
    NodeTest() { senvara::platform::SetAppDir(appDir.path()); }
    ~NodeTest() override { senvara::platform::SetAppDir(QString()); }

    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        site = std::make_unique<testpeer::PeerSite>(db.connectionString());
        ASSERT_TRUE(site->start()) << site->error().toStdString();
        SetUpFor(connection, site->peer(), pool);
        ASSERT_TRUE(connection.Connect()) << connection.LastErrorText().toStdString();
        ASSERT_TRUE(connection.Login()) << connection.LastErrorText().toStdString();
    }
    void TearDown() override { connection.Disconnect(); }

    MiddlewarePeer &peer() { return site->peer(); }
    testpeer::PeerNode &node() { return site->node(); }
    // The task requests of one number that the peer read.
    QList<PeerParcel> Tasks(int taskId) const
    {
        QList<PeerParcel> out;
        for (const PeerParcel &p : site->peer().received(Channel::Task))
            if (p.i32("TaskId") == taskId)
                out << p;
        return out;
    }
    // An SQL statement run straight on the database (setting up rows).
    void Sql(const QString &sql, const QVariantList &params = {}) { db.rawValue(sql, params); }
    QVariant Value(const QString &sql, const QVariantList &params = {}) { return db.rawValue(sql, params); }

    testenv::TempAppDir appDir;
    senvara::platform::TScriptedPresenterScope presenter;
    testenv::TestDatabase db{testenv::Backend::SQLite};
    std::unique_ptr<testpeer::PeerSite> site;
    senvara::middleware::TSocketPool pool;
    senvara::middleware::TUserConnection connection;
};

} // namespace middlewaretest
