// Several clients starting on a fresh server database at once: each creates the tables, columns and indexes it
// uses on first open, and every one of them succeeds.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/RecNo.h"
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "support/TestEnv.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/SysLogTable.h"

#include <QThread>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <vector>

using namespace senvara::db;
using namespace senvara::organisation;
using namespace senvara::toolkit;

namespace {

// What the start of the program creates on a new database (the tables of the login, the log, numbering,
// depots and projects with the tables the project table brings up to date).
void FirstStartSchema(TIntfDbOp &op)
{
    TSysUserTable users(&op);
    users.EnsureSchema();
    TUserTypeTable roles(&op);
    roles.EnsureSchema();
    EnsureSysLogTable(op);
    EnsureRecNoTable(op);
    TLibInfoTable depots(&op);
    depots.EnsureSchema();
    TProjectInfoTable projects(&op);
    projects.EnsureSchema();
    UpgradeProjectSchema(op);
}

TEST(SchemaRace, EightClientsOpeningAFreshDatabaseAtOnceAllSucceed)
{
    testenv::TestDatabase db(testenv::Backend::PostgreSQL);
    SENVARA_REQUIRE_DB(db);
    constexpr int kClients = 8;
    std::latch start(kClients);
    QString errors[kClients];
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back(QThread::create([&, c] {
            TInstAdoOp op;
            if (!op.ConnectTo(db.connectionString(), &errors[c]))
                return;
            start.arrive_and_wait();
            try {
                // Half of them meet the tables first inside a transaction of theirs (a save).
                if (c % 2 == 0) {
                    op.BeginTrans();
                    FirstStartSchema(op);
                    op.CommitTrans();
                } else {
                    FirstStartSchema(op);
                }
                // A record saved right away: the tables are usable by every client.
                QString number = QStringLiteral("T%1-001").arg(c);
                if (!ReserveNextRecNo(op, number.left(number.size() - 3)).endsWith(QLatin1String("001")))
                    errors[c] = QStringLiteral("no number");
            } catch (const std::exception &e) {
                errors[c] = QString::fromUtf8(e.what());
            }
        }));
        threads.back()->start();
    }
    for (auto &t : threads)
        t->wait();
    for (int c = 0; c < kClients; ++c)
        EXPECT_TRUE(errors[c].isEmpty()) << c << ": " << errors[c].toStdString();

    // One client that comes later finds everything in place and changes nothing.
    TInstAdoOp op;
    ASSERT_TRUE(op.ConnectTo(db.connectionString()));
    for (const char *table : {"TBSYSUSER", "TBUSERTYPE", "TBSYSLOG", "TBRECNO", "TBLIBINFO", "TBPROJECTINFO"})
        EXPECT_TRUE(op.TableExists(QString::fromLatin1(table))) << table;
    EXPECT_EQ(db.rawValue(QStringLiteral("SELECT COUNT(*) FROM TBRECNO")).toInt(), kClients);
}

} // namespace
