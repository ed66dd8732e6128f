// The clearing commands of the main window: two questions, all tables in one transaction, then the end.
#include "shell/Maintenance.h"

#include "basedata/organisation/OrganisationTables.h"
#include "shell/ShellTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::shell;

using namespace shelltest;
using testenv::Backend;

namespace {

class MaintenanceTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(StartAsAdministrator(builder, db));
        TIntfDbOp &op = *builder.DbOp();
        for (const QString &t : {QStringLiteral("tbInLib"), QStringLiteral("TBRECNO"), QStringLiteral("TBLIBINFO"),
                                 QStringLiteral("TBRESOURCE")}) {
            if (!op.TableExists(t)) {
                ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE %1 (ID VARCHAR(16))").arg(t)));
            }
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID) VALUES ('x%2')").arg(t).arg(t.size())));
        }
    }
    int Rows(const QString &table) { return RawValue(db, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    TScriptedPresenterScope presenter;
    testenv::TestDatabase db{GetParam()};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    TAppBuilder builder;
};

TEST_P(MaintenanceTest, ClearingAsksTwiceEmptiesItsTablesLogsAndEnds)
{
    const struct {
        const char *command;
        QString emptied, kept, log;
    } cases[] = {
        {"ClearBusinessData", QStringLiteral("tbInLib"), QStringLiteral("TBLIBINFO"), QStringLiteral("初始化业务数据")},
        {"ClearBasicData", QStringLiteral("TBLIBINFO"), QStringLiteral("TBRESOURCE"), QStringLiteral("初始化基础数据")},
        {"ClearMaterialLibrary", QStringLiteral("TBRESOURCE"), QStringLiteral("tbInLib"),
         QStringLiteral("清空材料数据")},
    };
    QFile cache(dir.file(QStringLiteral("CacheData/Res.Data")));
    QDir().mkpath(dir.file(QStringLiteral("CacheData")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.close();
    int ends = 0;
    builder.SetTerminateHandler([&ends] { ++ends; });
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.command);
        ASSERT_TRUE(builder.CommandAvailable(name)) << c.command;
        // No to the second question: nothing happens.
        presenter->Clear();
        presenter->QueueButton(mrNo);
        presenter->QueueButton(mrNo);
        builder.RunCommand(name);
        EXPECT_EQ(Rows(c.emptied), 1) << c.command;
        EXPECT_EQ(ends, 0);
        // Yes: the tables of the command are empty, the others not; a log row; the program ends.
        presenter->Clear();
        presenter->QueueButton(mrNo);
        presenter->QueueButton(mrYes);
        builder.RunCommand(name);
        EXPECT_EQ(Rows(c.emptied), 0) << c.command;
        EXPECT_EQ(Rows(c.kept), 1) << c.command;
        EXPECT_TRUE(presenter->HasText(QStringLiteral("请重新启动软件!"))) << c.command;
        EXPECT_EQ(RawValue(db, QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPTYPE=?"), {c.log}).toInt(), 1)
            << c.command;
        EXPECT_EQ(ends, 1) << c.command;
        ends = 0;
        ASSERT_TRUE(builder.DbOp()->ExecSQL(QStringLiteral("INSERT INTO %1 (ID) VALUES ('again')").arg(c.emptied)));
    }
    EXPECT_FALSE(cache.exists()); // the material cache went with the library
}

TEST_P(MaintenanceTest, BackupCommandWritesTheMenuBackupAndRestoreNeedsItsRight)
{
    int ends = 0;
    builder.SetTerminateHandler([&ends] { ++ends; });
    builder.RunCommand(QStringLiteral("BackupDatabase"));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("数据备份成功！")))
        << presenter->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(
        QDir(dir.file(QStringLiteral("BackUp"))).entryList({QStringLiteral("ResourceDB_*.bak")}, QDir::Files).size(),
        1);
    EXPECT_EQ(ends, 1);

    presenter->Clear();
    builder.User()->Permission = QStringLiteral("156;");
    builder.RunCommand(QStringLiteral("RestoreDatabase"));
    EXPECT_TRUE(presenter->Messages().isEmpty());
    EXPECT_EQ(ends, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, MaintenanceTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
