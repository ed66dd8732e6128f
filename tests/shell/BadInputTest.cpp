// What start-up does with a broken installation: an unreadable stored connection, a wrong connection string and
// an upgrade script, each with the system's message and the database as it was.
#include "platform/core/IniFile.h"
#include "shell/ShellTestSupport.h"
#include "shell/UpgradeScript.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::shell;

using namespace shelltest;
using testenv::Backend;

namespace {

void WriteFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

TEST(StartupBadInput, UnreadableOrWrongConnectionSaysConnectingFailed)
{
    const struct {
        const char *name;
        QByteArray nodeInfo;
    } cases[] = {
        {"not hex", "[NodeInfo]\nConnectionStr=zz-this-is-no-hex\n"},
        {"binary junk", QByteArray("\xff\xfe\x00\x01[[[", 8)},
        {"server that is not there", "[NodeInfo]\nConnectionStr=Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial "
                                     "Catalog=none;User ID=x;Password=\n"},
    };
    for (const auto &c : cases) {
        testenv::TempAppDir dir;
        AppDirScope appDir(dir.path());
        WriteFile(dir.file(QStringLiteral("Conf/NodeInfo.ini")), c.nodeInfo);
        TScriptedPresenterScope presenter;
        // Cancelling the connection dialog would take its default (the local data file), which connects; the
        // user here builds a server string in it that does not answer either, so connecting fails.
        int dialogs = 0;
        TModalHandlerScope modal([&dialogs](QDialog &dlg) {
            ++dialogs;
            auto *provider = dlg.findChild<QComboBox *>(QStringLiteral("cmbProvider"));
            ASSERT_NE(provider, nullptr);
            provider->setCurrentIndex(1);
            dlg.findChild<QLineEdit *>(QStringLiteral("edtHost"))->setText(QStringLiteral("127.0.0.1"));
            dlg.findChild<QSpinBox *>(QStringLiteral("spnPort"))->setValue(1);
            dlg.findChild<QLineEdit *>(QStringLiteral("edtDatabase"))->setText(QStringLiteral("none"));
            dlg.accept();
        });
        TAppBuilder builder;
        EXPECT_FALSE(builder.Initialize()) << c.name;
        EXPECT_GE(dialogs, 1) << c.name;
        EXPECT_TRUE(presenter->HasText(QStringLiteral("连接数据库失败!"))) << c.name;
        EXPECT_EQ(builder.User(), nullptr);
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Data/ResourceDB.db")))) << c.name;
    }
}

// The clerk whose server is down cancels the connection dialog: the program ends saying so; it neither opens an
// empty local database nor asks for a new administrator, and the stored server stays for the next start.
TEST(StartupBadInput, CancellingTheConnectionDialogKeepsTheServerAndEndsTheStart)
{
    testenv::TempAppDir dir;
    AppDirScope appDir(dir.path());
    const QString server =
        QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=site;User ID=clerk;Password=pw");
    StoreConnection(server);
    TScriptedPresenterScope presenter;
    QStringList dialogs;
    TModalHandlerScope modal([&dialogs](QDialog &dlg) {
        dialogs << dlg.windowTitle();
        dlg.reject();
    });
    TAppBuilder builder;
    EXPECT_FALSE(builder.Initialize());
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("数据库连接")}); // no first-administrator dialog
    EXPECT_TRUE(presenter->HasText(QStringLiteral("连接数据库失败!")));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Data/ResourceDB.db"))));
    senvara::db::TInstAdoOp op;
    QString stored;
    op.LoadConnectionString(stored);
    EXPECT_EQ(stored, server);
}

TEST(UpgradeScript, StatementsAreSplitOutsideQuotesAndComments)
{
    const struct {
        QString script;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("CREATE TABLE a (x INT);\nINSERT INTO a VALUES (1);"),
         {QStringLiteral("CREATE TABLE a (x INT)"), QStringLiteral("INSERT INTO a VALUES (1)")}},
        {QStringLiteral("UPDATE a SET t='x;y' -- a ; comment\nGO\r\nDELETE FROM a"),
         {QStringLiteral("UPDATE a SET t='x;y'"), QStringLiteral("DELETE FROM a")}},
        {QStringLiteral("/* one; two */ SELECT 'it''s';;\n  \n"), {QStringLiteral("SELECT 'it''s'")}},
        {QStringLiteral("   \n-- nothing\n"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitSqlScript(c.script), c.expected) << c.script.toStdString();
}

class UpgradeScriptRun : public ::testing::TestWithParam<Backend> {};

TEST_P(UpgradeScriptRun, CleanScriptRunsOnceFailingScriptChangesNothing)
{
    testenv::TestDatabase db(GetParam());
    SENVARA_REQUIRE_DB(db);
    testenv::TempAppDir dir;
    AppDirScope appDir(dir.path());
    StoreConnection(db.connectionString());
    const QString script = dir.file(QStringLiteral("Conf/UpdateDb.Sql"));
    const QString done = dir.file(QStringLiteral("Conf/_UPDATEDB.SQL"));

    // A failing script: its first statement is undone, the file stays for the next start.
    WriteFile(script, "CREATE TABLE tbUpgradeA (ID VARCHAR(16));\nINSERT INTO tbNoSuchTable VALUES ('1');\n");
    {
        TScriptedPresenterScope presenter;
        TAppBuilder builder;
        ASSERT_TRUE(builder.Connect());
        EXPECT_FALSE(builder.RunUpgradeScript());
        EXPECT_TRUE(presenter->HasText(QStringLiteral("数据库升级失败!")));
        EXPECT_TRUE(QFileInfo::exists(script));
        EXPECT_FALSE(QFileInfo::exists(done));
        EXPECT_FALSE(RawValue(db, QStringLiteral("SELECT COUNT(*) FROM tbUpgradeA")).isValid());
    }
    // A clean one: applied and renamed, so the next start does not run it.
    WriteFile(script, "CREATE TABLE tbUpgradeA (ID VARCHAR(16), NAME VARCHAR(20));\n"
                      "INSERT INTO tbUpgradeA (ID, NAME) VALUES ('1', '钢筋;螺纹');\n");
    {
        TScriptedPresenterScope presenter;
        TAppBuilder builder;
        ASSERT_TRUE(builder.Connect());
        EXPECT_TRUE(builder.RunUpgradeScript());
        EXPECT_TRUE(presenter->Messages().isEmpty()) << presenter->Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(script));
        EXPECT_TRUE(QFileInfo::exists(done));
        EXPECT_EQ(RawValue(db, QStringLiteral("SELECT NAME FROM tbUpgradeA WHERE ID='1'")).toString(),
                  QStringLiteral("钢筋;螺纹"));
    }
    {
        TScriptedPresenterScope presenter;
        TAppBuilder builder;
        ASSERT_TRUE(builder.Connect());
        EXPECT_TRUE(builder.RunUpgradeScript());
        EXPECT_EQ(RawValue(db, QStringLiteral("SELECT COUNT(*) FROM tbUpgradeA")).toInt(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, UpgradeScriptRun, testenv::AllBackends(), testenv::BackendName);

} // namespace
