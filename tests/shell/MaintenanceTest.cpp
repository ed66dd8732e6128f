// The maintenance commands of the main window: the clearing commands (questions, all tables in one transaction,
// then the end), the backup that keeps the program and its tabs, and the restore behind the close path.
#include "shell/Maintenance.h"

#include "basedata/organisation/OrganisationTables.h"
#include "platform/data/SqlDialect.h"
#include "shell/ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QToolButton>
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
        window.SetBuilder(&builder);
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
    // Read through the program's own connection (a restored SQLite file is a new file: a connection opened
    // before the restore still sees the old one).
    int ProgramRows(const QString &table)
    {
        return builder.DbOp()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    int LogRows(const QString &type)
    {
        return builder.DbOp()
            ->QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPTYPE=?"), {type})
            .toInt();
    }
    // The stock-in tab opened through its button, its module editing a document.
    TTestModuleForm *OpenEditingModule()
    {
        window.Button(QStringLiteral("btnMatStorage2"))->click();
        TTestModuleForm *module = modules.Form(QStringLiteral("材料入库"));
        if (module)
            module->editing = true;
        return module;
    }

    TScriptedPresenterScope presenter;
    testenv::TestDatabase db{GetParam()};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    TestModulesScope modules{{QStringLiteral("材料入库")}};
    TAppBuilder builder;
    TMainForm window{&builder};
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

// "是" to the first question backs up first; the clearing goes on only with a written backup, and only after
// every module agreed to close.
TEST_P(MaintenanceTest, ClearingBacksUpFirstAndClosesTheTabsBeforeDeleting)
{
    int ends = 0;
    builder.SetTerminateHandler([&ends] { ++ends; });
    TTestModuleForm *module = OpenEditingModule();
    ASSERT_NE(module, nullptr);
    const int asked = module->questions;

    // Yes to the backup, Yes to the clearing: the backup is written, the editing module refuses to close.
    presenter->QueueButton(mrYes);
    presenter->QueueButton(mrOk); // "数据备份成功！"
    presenter->QueueButton(mrYes);
    builder.RunCommand(QStringLiteral("ClearBusinessData"));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("数据备份成功！")));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("初始化业务数据将清除所有业务数据，是否初始化!")));
    EXPECT_GT(module->questions, asked);
    EXPECT_TRUE(builder.HasTabHost());
    EXPECT_EQ(Rows(QStringLiteral("tbInLib")), 1);
    EXPECT_EQ(ends, 0);

    // A backup that is not written (its folder cannot be made, the file dialog is cancelled) stops it all.
    QDir(dir.file(QStringLiteral("BackUp"))).removeRecursively();
    {
        QFile blocker(dir.file(QStringLiteral("BackUp")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    presenter->Clear();
    presenter->QueueButton(mrYes);
    presenter->QueueFileCancel();
    builder.RunCommand(QStringLiteral("ClearBusinessData"));
    EXPECT_FALSE(presenter->HasText(QStringLiteral("初始化业务数据将清除所有业务数据，是否初始化!")));
    EXPECT_EQ(Rows(QStringLiteral("tbInLib")), 1);

    // The module agrees: its tab closes, then the tables are emptied and the program ends.
    module->editing = false;
    presenter->Clear();
    presenter->QueueButton(mrNo);
    presenter->QueueButton(mrYes);
    builder.RunCommand(QStringLiteral("ClearBusinessData"));
    EXPECT_FALSE(builder.HasTabHost());
    EXPECT_EQ(Rows(QStringLiteral("tbInLib")), 0);
    EXPECT_EQ(ends, 1);
}

// A backup copies the committed state and changes nothing: the program, its tabs and their unsaved edits stay.
TEST_P(MaintenanceTest, BackupKeepsTheProgramTheOpenTabsAndTheirEdits)
{
    int ends = 0;
    builder.SetTerminateHandler([&ends] { ++ends; });
    TTestModuleForm *module = OpenEditingModule();
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(builder.HasTabHost());
    const int questionsBefore = module->questions;

    window.Button(QStringLiteral("btnBackUp2"))->click();
    const QDir folder(dir.file(QStringLiteral("BackUp")));
    const QStringList files = folder.entryList({QStringLiteral("ResourceDB_*.bak")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << presenter->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(presenter->Last().text(),
              QStringLiteral("数据备份成功！\n备份文件：") + QDir::toNativeSeparators(folder.filePath(files[0])));
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(builder.HasTabHost());
    EXPECT_EQ(modules.Form(QStringLiteral("材料入库")), module);
    EXPECT_EQ(module->questions, questionsBefore); // nobody was asked to close
    EXPECT_TRUE(module->editing);
    EXPECT_EQ(LogRows(QStringLiteral("备份数据库")), 1);

    // Restoring needs the backup right, whoever asks.
    presenter->Clear();
    builder.User()->Permission = QStringLiteral("156;");
    builder.RunCommand(QStringLiteral("RestoreDatabase"));
    EXPECT_TRUE(presenter->Messages().isEmpty());
    EXPECT_EQ(ends, 0);
}

// A restore runs the close path (each module's question) once the file is chosen; a restore that does not
// happen changes nothing, is not logged and keeps the program running.
TEST_P(MaintenanceTest, RestoreAsksTheModulesFirstAndAFailedOneChangesNothing)
{
    int ends = 0;
    builder.SetTerminateHandler([&ends] { ++ends; });
    builder.RunCommand(QStringLiteral("BackupDatabase"));
    const QDir folder(dir.file(QStringLiteral("BackUp")));
    const QStringList files = folder.entryList({QStringLiteral("ResourceDB_*.bak")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString backup = folder.filePath(files[0]);
    ASSERT_TRUE(builder.DbOp()->ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID) VALUES ('after')")));
    TTestModuleForm *module = OpenEditingModule();
    ASSERT_NE(module, nullptr);
    const int asked = module->questions;
    const QString junk = dir.file(QStringLiteral("junk.bak"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const auto restore = [&](const QString &file) {
        presenter->Clear();
        presenter->QueueButton(mrYes); // "还原数据库之后将会关闭本软件，是否继续？"
        presenter->QueueFile(file);
        presenter->QueueButton(mrYes); // "您真的要执行数据库恢复吗？"
        builder.RunCommand(QStringLiteral("RestoreDatabase"));
    };
    const auto nothingChanged = [&](const char *step) {
        EXPECT_EQ(ProgramRows(QStringLiteral("tbInLib")), 2) << step;
        EXPECT_EQ(LogRows(QStringLiteral("还原数据库")), 0) << step;
        EXPECT_EQ(ends, 0) << step;
        EXPECT_TRUE(builder.DbOp()->IsConnected()) << step;
    };

    // The questions default to No: Enter restores nothing.
    builder.RunCommand(QStringLiteral("RestoreDatabase"));
    EXPECT_EQ(presenter->Last().button, mrNo);
    nothingChanged("default answer");

    // A file that is no backup is refused before anything is closed.
    restore(junk);
    EXPECT_TRUE(presenter->Last().text().startsWith(QStringLiteral("数据恢复失败！")));
    EXPECT_TRUE(builder.HasTabHost());
    EXPECT_EQ(module->questions, asked);
    nothingChanged("junk file");

    // A module that keeps its document stops the restore.
    restore(backup);
    EXPECT_GT(module->questions, asked);
    EXPECT_TRUE(builder.HasTabHost());
    nothingChanged("module editing");

    // The engine fails to restore: the database stays as it was.
    module->editing = false;
    const TSqlBackend backend = GetParam() == Backend::SQLite ? TSqlBackend::SQLite : TSqlBackend::PostgreSQL;
    TSqlDialect::SetBackupHandler(backend, nullptr, [](const TDatabaseLocation &, const QString &, QString *error) {
        *error = QStringLiteral("磁盘已满");
        return false;
    });
    restore(backup);
    TSqlDialect::SetBackupHandler(backend, nullptr, nullptr);
    EXPECT_EQ(presenter->Last().text(), QStringLiteral("数据恢复失败！\n磁盘已满"));
    nothingChanged("engine failure");

    // A restore that happens: the tabs were closed first, the backup's rows are back, it is logged in the
    // restored database, and the program ends.
    OpenEditingModule()->editing = false;
    restore(backup);
    EXPECT_EQ(presenter->Last().text(), QStringLiteral("数据恢复成功！"));
    EXPECT_FALSE(builder.HasTabHost());
    EXPECT_EQ(ProgramRows(QStringLiteral("tbInLib")), 1);
    EXPECT_EQ(LogRows(QStringLiteral("还原数据库")), 1);
    EXPECT_EQ(ends, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, MaintenanceTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
