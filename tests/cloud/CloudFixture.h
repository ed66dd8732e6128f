#pragma once
// What the cloud catalogue's tests share: a temporary program folder whose settings name the cloud's node (the
// test peer over a database of the cloud's, CloudPeer), the local database of this installation on one backend
// with its material library, scripted message boxes, and the cloud door as the program makes it.
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/MatMan.h"
#include "cloud/MatCloudMan.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "support/CloudPeer.h"
#include "support/DialogAnswers.h"
#include "support/TestEnv.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace cloudtest {

// The local database's backend and the cloud's.
struct Backends {
    testenv::Backend local;
    testenv::Backend cloud;
};
inline void PrintTo(const Backends &b, std::ostream *os)
{
    *os << "local ";
    testenv::PrintTo(b.local, os);
    *os << ", cloud ";
    testenv::PrintTo(b.cloud, os);
}
inline std::string BackendsName(const ::testing::TestParamInfo<Backends> &info)
{
    const auto name = [](testenv::Backend b) { return b == testenv::Backend::SQLite ? "SQLite" : "PostgreSQL"; };
    return std::string("Local") + name(info.param.local) + "Cloud" + name(info.param.cloud);
}
// The local side on both engines (the cloud's node on SQLite), and once a cloud on PostgreSQL.
inline auto AllBackends()
{
    return ::testing::Values(Backends{testenv::Backend::SQLite, testenv::Backend::SQLite},
                             Backends{testenv::Backend::PostgreSQL, testenv::Backend::SQLite},
                             Backends{testenv::Backend::SQLite, testenv::Backend::PostgreSQL});
}

class CloudTest : public ::testing::TestWithParam<Backends> {
protected:
    CloudTest() : local(GetParam().local), cloud(GetParam().cloud) { senvara::platform::SetAppDir(app.path()); }
    ~CloudTest() override
    {
        door.reset();
        senvara::platform::SetAppDir(QString());
    }

    void SetUp() override
    {
        SENVARA_REQUIRE_DB(local);
        SENVARA_REQUIRE_DB(cloud.database());
        QString error;
        ASSERT_TRUE(localOp.ConnectTo(local.connectionString(), &error)) << error.toStdString();
        ASSERT_TRUE(cloud.start()) << cloud.error().toStdString();
        library.SetDbOp(&localOp);
        ASSERT_NE(library.GetResourceTable(), nullptr);
        ASSERT_NE(library.GetResIndexTable(), nullptr);
        senvara::cloud::TCloudHost host;
        host.WriteLog = [this](const QString &docNo, const QString &opType, const QString &content) {
            log << docNo + u'|' + opType + u'|' + content;
        };
        host.LocalLibrary = [this] { return &library; };
        door = std::make_unique<senvara::cloud::TMatCloudMan>(std::move(host));
    }

    senvara::platform::TScriptedPresenter &Messages() { return messages.presenter(); }
    QVariant LocalValue(const QString &sql, const QVariantList &params = {}) { return localOp.QueryValue(sql, params); }
    // A connection of the door to the cloud (the test fails without it).
    senvara::db::TIntfDbOp &CloudOp()
    {
        if (!door->CloudDbOp()) {
            EXPECT_TRUE(door->ConnectCloud());
        }
        return *door->CloudDbOp();
    }

    testenv::TempAppDir app;
    senvara::platform::TScriptedPresenterScope messages;
    testenv::TestDatabase local;
    senvara::db::TInstAdoOp localOp;
    senvara::materials::TMatMan library;
    testpeer::CloudPeer cloud;
    QStringList log;
    std::unique_ptr<senvara::cloud::TMatCloudMan> door;
};

} // namespace cloudtest
