// Several clerks on one server: the server restarts (or goes away for a while) under a running program. The
// operation that meets the broken connection says that the database was unreachable; the next one connects
// again with the stored settings; a read is read again; a save that failed can be saved again.
#include "DB/Engine/EngineTestSupport.h"
#include "platform/core/MessagePresenter.h"
#include "support/OwnPgServer.h"

#include <QSqlQuery>
#include <functional>

using namespace senvara::platform;
using namespace senvara::db;

namespace {

class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testenv::TestPgServer() && qEnvironmentVariable("SENVARA_TEST_NO_PG") == QLatin1String("1"))
            GTEST_SKIP() << "SENVARA_TEST_NO_PG=1: no PostgreSQL server";
        ASSERT_TRUE(server.Create()) << server.error().toStdString();
        settings = server.CreateDatabase(QStringLiteral("site"));
        ASSERT_FALSE(settings.isEmpty()) << server.error().toStdString();
        ASSERT_TRUE(op.ConnectTo(settings));
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBDOC (DOCNO VARCHAR(20) PRIMARY KEY, QTY INTEGER)")));
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBDOC VALUES (?, ?)"), {QStringLiteral("RK001"), 5}));
    }
    int Count()
    {
        auto ds = op.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM TBDOC"));
        return ds ? ds->Value(0).toInt() : -1;
    }
    // A save as the document managers run it: one transaction, rolled back (with its message) on failure.
    bool Save(const QString &docNo)
    {
        try {
            op.BeginTrans();
            op.ExecSQL(QStringLiteral("INSERT INTO TBDOC VALUES (?, ?)"), {docNo, 1});
            op.ExecSQL(QStringLiteral("UPDATE TBDOC SET QTY=QTY+1 WHERE DOCNO=?"), {QStringLiteral("RK001")});
            return op.CommitTrans();
        } catch (const EDatabaseError &) {
            if (op.InTransaction())
                op.RollbackTrans();
            return false;
        }
    }
    QString ErrorOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const EDatabaseError &e) {
            return e.message();
        }
        return {};
    }

    TAppDirScope dir;
    TScriptedPresenterScope presenter;
    testenv::OwnPgServer server;
    QString settings;
    TInstAdoOp op;
};

// The server restarts while the program is idle: the next read and the next save simply work.
TEST_F(ReconnectTest, AfterARestartTheNextReadAndSaveWork)
{
    ASSERT_TRUE(server.Restart()) << server.error().toStdString();
    EXPECT_EQ(Count(), 1); // the read met the broken connection and was read again on a new one
    EXPECT_TRUE(op.ConnectionProblem().isEmpty());

    ASSERT_TRUE(server.Restart()) << server.error().toStdString();
    EXPECT_TRUE(Save(QStringLiteral("RK002"))); // the transaction starts on a new connection
    EXPECT_EQ(Count(), 2);
    EXPECT_FALSE(presenter->HasText(QStringLiteral("保存数据失败！")));
}

// The server restarts while the program is idle, and the first thing asked of the connection is a schema look-up,
// a write outside a transaction, or a raw read of the table layer on the Qt connection (after which the driver may
// have closed the connection by itself): each works, or the next operation does, on a new connection; nothing is
// left saying the database was not reached, and the write is made once.
TEST_F(ReconnectTest, AfterARestartEveryKindOfFirstStatementConnectsAgain)
{
    const struct {
        const char *first;
        std::function<void()> run;
    } cases[] = {
        {"schema look-up",
         [&] {
             EXPECT_TRUE(op.TableExists(QStringLiteral("tbDoc")));
             EXPECT_EQ(op.TableColumns(QStringLiteral("tbDoc")), (QStringList{QStringLiteral("DOCNO"), QStringLiteral("QTY")}));
         }},
        {"write",
         [&] {
             EXPECT_EQ(op.ExecSQLRows(QStringLiteral("UPDATE TBDOC SET QTY=QTY+1 WHERE DOCNO=?"), {QStringLiteral("RK001")}),
                       1);
         }},
        {"raw read",
         [&] {
             QSqlQuery raw(op.Database());
             EXPECT_FALSE(raw.exec(QStringLiteral("SELECT 1")));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(server.Restart()) << server.error().toStdString();
        c.run();
        EXPECT_EQ(Count(), 1);
        EXPECT_TRUE(op.ConnectionProblem().isEmpty()) << op.ConnectionProblem().toStdString();
        EXPECT_TRUE(Save(QStringLiteral("RK-") + QString::fromUtf8(c.first)));
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM TBDOC WHERE DOCNO<>?"), {QStringLiteral("RK001")}));
    }
    auto ds = op.OpenQuery(QStringLiteral("SELECT QTY FROM TBDOC WHERE DOCNO=?"), {QStringLiteral("RK001")});
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->Value(0).toInt(), 5 + 1 + int(std::size(cases)));
}

// The server is down: every operation says that the database was unreachable (not the server's English alone),
// nothing is half-saved, and once the server is back the same save goes through.
TEST_F(ReconnectTest, WhileTheServerIsDownOperationsSaySoAndTheSaveCanBeRepeated)
{
    ASSERT_TRUE(server.Stop()) << server.error().toStdString();
    const QString readError = ErrorOf([&] { Count(); });
    EXPECT_TRUE(readError.contains(QStringLiteral("无法连接数据库"))) << readError.toStdString();
    EXPECT_FALSE(op.ConnectionProblem().isEmpty());
    EXPECT_TRUE(op.IsConnected()); // still the program's connection: the next operation tries again

    EXPECT_FALSE(Save(QStringLiteral("RK002")));
    const QString again = ErrorOf([&] { op.BeginTrans(); });
    EXPECT_TRUE(again.contains(QStringLiteral("无法连接数据库服务器"))) << again.toStdString();
    EXPECT_FALSE(op.InTransaction());

    ASSERT_TRUE(server.Start()) << server.error().toStdString();
    EXPECT_TRUE(Save(QStringLiteral("RK002")));
    EXPECT_TRUE(op.ConnectionProblem().isEmpty());
    EXPECT_EQ(Count(), 2);
    auto ds = op.OpenQuery(QStringLiteral("SELECT QTY FROM TBDOC WHERE DOCNO=?"), {QStringLiteral("RK001")});
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->Value(0).toInt(), 6);
}

// The connection breaks in the middle of a save: the save fails as a whole, its message says the database was
// unreachable, nothing of it is stored, and the repeated save stores it once.
TEST_F(ReconnectTest, ASaveThatLostItsConnectionFailsWholeAndCanBeSavedAgain)
{
    op.BeginTrans();
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBDOC VALUES (?, ?)"), {QStringLiteral("RK002"), 1}));
    ASSERT_TRUE(server.Restart()) << server.error().toStdString();
    const QString error = ErrorOf(
        [&] { op.ExecSQL(QStringLiteral("UPDATE TBDOC SET QTY=QTY+1 WHERE DOCNO=?"), {QStringLiteral("RK001")}); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("数据库连接已中断"))) << error.toStdString();
    EXPECT_TRUE(op.TransactionFailed());
    // the rest of the transaction cannot run on a new connection: it would save half a document
    EXPECT_FALSE(ErrorOf([&] { op.OpenQuery(QStringLiteral("SELECT 1")); }).isEmpty());
    op.RollbackTrans();
    ASSERT_FALSE(presenter->Messages().isEmpty());
    EXPECT_TRUE(presenter->Last().text().startsWith(QStringLiteral("保存数据失败！数据库连接已中断")))
        << presenter->Last().text().toStdString();
    EXPECT_FALSE(op.InTransaction());

    EXPECT_EQ(Count(), 1); // RK002 went with the broken transaction
    EXPECT_TRUE(Save(QStringLiteral("RK002")));
    EXPECT_EQ(Count(), 2);
}

} // namespace
