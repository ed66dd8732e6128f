// The stored connection string, the connect sequence with the connection dialog, and connection-string parsing.
#include "DB/Engine/ConnectionDlg.h"
#include "DB/Engine/EngineTestSupport.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "util/DesHex.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;

using testenv::Backend;

namespace {
// The settings file below the test's own application directory; tests fill it before connecting
// and look at it afterwards.
QString NodeInfo(const TAppDirScope &dir)
{
    return dir.file(QStringLiteral("Conf/NodeInfo.ini"));
}
// The value as it stands in the file, still enciphered if it was stored so. The file is opened
// anew on each call, so a change made by Connect is seen.
QString StoredValue(const TAppDirScope &dir)
{
    return TIniFile(NodeInfo(dir)).ReadString(QStringLiteral("NodeInfo"), QStringLiteral("ConnectionStr"));
}
} // namespace

// Runs a table of texts through ParseConnectionString; the PostgreSQL rows that parse are also
// built into a string and parsed again.
TEST(ConnectionString, ParsesBothProvidersAndRejectsGarbage)
{
    // The fields from host on are compared only for PostgreSQL rows; in the others they are
    // fillers.
    struct Case {
        const char *text;
        bool ok;
        TConnectionParams::Provider provider;
        const char *host;
        int port;
        const char *database;
        const char *user;
        const char *password;
    };
    using P = TConnectionParams::Provider;
    // The accepted rows fix the quoting rule, where "p;w""x" in quotes means p;w"x, and the
    // default port 5432 when the data source names none. The rejected ones include a port that is
    // no number, an unknown provider and a missing provider.
    const Case cases[] = {
        {"Provider=SQLite;Data Source=/tmp/a.db", true, P::SQLite, "", 5432, "", "", ""},
        {"provider=postgresql; data source=db.example:6543; initial catalog=ResourceDB; user id=sa; password=p;w",
         false, P::Unknown, "", 0, "", "", ""}, // "w" is a key without "="
        {"Provider=PostgreSQL;Data Source=db.example:6543;Initial Catalog=ResourceDB;User ID=sa;Password=\"p;w\"\"x\"",
         true, P::PostgreSQL, "db.example", 6543, "ResourceDB", "sa", "p;w\"x"},
        {"Provider=PostgreSQL;Data Source=10.0.0.5;Initial Catalog=db;User ID=u;Password=", true, P::PostgreSQL,
         "10.0.0.5", 5432, "db", "u", ""},
        {"Provider=PostgreSQL;Data Source=h:notaport;Initial Catalog=db", false, P::Unknown, "", 0, "", "", ""},
        {"Provider=SQLOLEDB.1;Data Source=.", false, P::Unknown, "", 0, "", "", ""},
        {"just some text", false, P::Unknown, "", 0, "", "", ""},
        {"Data Source=x.db", false, P::Unknown, "", 0, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QString err;
        const auto p = ParseConnectionString(QString::fromUtf8(c.text), &err);
        // Fatal on a mismatch, because p is dereferenced below.
        ASSERT_EQ(p.has_value(), c.ok) << err.toStdString();
        if (!c.ok) {
            // A refusal must come with a reason, not only with an empty result.
            EXPECT_FALSE(err.isEmpty());
            continue;
        }
        EXPECT_EQ(p->provider, c.provider);
        if (c.provider == P::PostgreSQL) {
            EXPECT_EQ(p->host, QString::fromUtf8(c.host));
            EXPECT_EQ(p->port, c.port);
            EXPECT_EQ(p->database, QString::fromUtf8(c.database));
            EXPECT_EQ(p->userName, QString::fromUtf8(c.user));
            EXPECT_EQ(p->password, QString::fromUtf8(c.password));
            // Building and parsing again gives the same values.
            const auto again = ParseConnectionString(BuildConnectionString(*p));
            ASSERT_TRUE(again);
            // The password with a semicolon and a quote is the hard case: written without quoting,
            // it would split into further keys.
            EXPECT_EQ(again->password, p->password);
            EXPECT_EQ(again->port, p->port);
        }
    }
}

// Goes up the order of precedence in one run: the built-in default, then the ini value, then the
// environment variable.
TEST(ConnectionString, TransferKeyIsASettingWithTheBuiltInDefault)
{
    TAppDirScope dir;
    // A variable inherited from the shell would outrank both the default and the ini value.
    qunsetenv("SENVARA_TRANSFER_KEY");
    EXPECT_EQ(TransferKey(), QString::fromLatin1(kDefaultTransferKey));
    EXPECT_TRUE(ConfiguredTransferKey().isEmpty()) << "the default is the stored string's only";
    // Catches an accidental edit of the default: strings enciphered under the old key would not
    // decipher with a changed one.
    EXPECT_EQ(QString::fromLatin1(kDefaultTransferKey).size(), 22);
    // Written after TransferKey has already been called, so the checks below also show that the
    // key is read afresh and not cached.
    TIniFile(NodeInfo(dir))
        .WriteString(QStringLiteral("Security"), QStringLiteral("TransferKey"), QStringLiteral("OtherKey"));
    EXPECT_EQ(TransferKey(), QStringLiteral("OtherKey"));
    EXPECT_EQ(ConfiguredTransferKey(), QStringLiteral("OtherKey"));
    // The ini value is still in place, so this shows that the environment wins over it.
    qputenv("SENVARA_TRANSFER_KEY", "EnvKey12");
    EXPECT_EQ(TransferKey(), QStringLiteral("EnvKey12"));
    // The environment belongs to the whole process; left set, the variable would change the key
    // for the tests that follow.
    qunsetenv("SENVARA_TRANSFER_KEY");
}

// Runs each TEST_P once per backend, with a new application directory, message presenter and
// database for each test.
class ConnectTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        db = std::make_unique<testenv::TestDatabase>(GetParam());
        SENVARA_REQUIRE_DB(*db);
    }
    // Declared first and so destroyed last: the directory outlives the presenter and the database.
    TAppDirScope dir;
    TScriptedPresenterScope presenter;
    std::unique_ptr<testenv::TestDatabase> db;
};

// A connection string stored in plain text must connect without any dialog and be replaced by its
// enciphered form in the file.
TEST_P(ConnectTest, PlainStoredStringIsRewrittenEnciphered)
{
    TIniFile(NodeInfo(dir))
        .WriteString(QStringLiteral("NodeInfo"), QStringLiteral("ConnectionStr"), db->connectionString());
    // Any dialog that opens fails the test, so Connect has to manage with the stored string alone.
    TModalHandlerScope noDialog([](QDialog &) { ADD_FAILURE() << "no dialog expected"; });
    TInstAdoOp op;
    ASSERT_TRUE(op.Connect());
    const QString stored = StoredValue(dir);
    // A plain connection string contains "=" and could not match, so a match shows that the file
    // was rewritten.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(stored).hasMatch()) << stored.toStdString();
    // The text must come back exactly, not merely as an equivalent set of parameters.
    EXPECT_EQ(DesDecryptFromHex(stored, TransferKey()), db->connectionString());
    EXPECT_EQ(op.ConnectionString(), db->connectionString());
    // A second operation reads the enciphered form.
    TInstAdoOp second;
    EXPECT_TRUE(second.Connect());
}

// Without a settings file Connect offers the dialog, and what is entered there is used and stored.
TEST_P(ConnectTest, MissingFileOpensTheDialogWithTheDefaultString)
{
    // Filled inside the handler while the dialog runs and checked after Connect has returned.
    QString shown;
    TModalHandlerScope handler([&](QDialog &dlg) {
        // The cast to a reference throws if some other dialog turns up.
        auto &cd = dynamic_cast<TConnectionDlg &>(dlg);
        // Read before any field is changed, so it holds the default that the dialog offered.
        shown = cd.ConnectionString();
        // Fill the fields with the test database.
        const auto p = ParseConnectionString(db->connectionString());
        auto *provider = dlg.findChild<QComboBox *>(QStringLiteral("cmbProvider"));
        // Entry 0 of the provider box is SQLite with a file field, entry 1 PostgreSQL with the
        // server fields.
        if (p->provider == TConnectionParams::Provider::SQLite) {
            provider->setCurrentIndex(0);
            dlg.findChild<QLineEdit *>(QStringLiteral("edtFile"))->setText(p->dataSource);
        } else {
            provider->setCurrentIndex(1);
            dlg.findChild<QLineEdit *>(QStringLiteral("edtHost"))->setText(p->host);
            dlg.findChild<QSpinBox *>(QStringLiteral("spnPort"))->setValue(p->port);
            dlg.findChild<QLineEdit *>(QStringLiteral("edtDatabase"))->setText(p->database);
            dlg.findChild<QLineEdit *>(QStringLiteral("edtUser"))->setText(p->userName);
        }
        // The connection test leaves the dialog open and reports by a message, which is checked
        // below; OK then ends the dialog.
        dlg.findChild<QPushButton *>(QStringLiteral("btnTest"))->click();
        dlg.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    TInstAdoOp op;
    ASSERT_TRUE(op.Connect());
    // One dialog only: the settings entered the first time were enough.
    EXPECT_EQ(handler.handled(), 1);
    EXPECT_EQ(ParseConnectionString(shown)->provider, TConnectionParams::Provider::SQLite);
    EXPECT_TRUE(shown.contains(QStringLiteral("ResourceDB.db")));
    EXPECT_TRUE(presenter->HasText(QStringLiteral("测试连接成功！")));
    // Nothing in this test writes the file, so Connect must have created it.
    ASSERT_TRUE(QFile::exists(NodeInfo(dir)));
    const auto saved = ParseConnectionString(DesDecryptFromHex(StoredValue(dir), TransferKey()));
    ASSERT_TRUE(saved);
    // Only the provider is compared: the dialog builds its string from its fields, and that need
    // not match the test database's string letter for letter.
    EXPECT_EQ(saved->provider, ParseConnectionString(db->connectionString())->provider);
}

// Without this line the TEST_P bodies above would not run for any backend.
INSTANTIATE_TEST_SUITE_P(Backends, ConnectTest, testenv::AllBackends(), testenv::BackendName);

// The stored value is neither a connection string nor hex. Connect reports that once, opens the
// dialog and goes on with its settings.
TEST(Connect, UnreadableStoredValueGivesAClearErrorAndTheDialog)
{
    TAppDirScope dir;
    TScriptedPresenterScope presenter;
    TIniFile(NodeInfo(dir))
        .WriteString(QStringLiteral("NodeInfo"), QStringLiteral("ConnectionStr"), QStringLiteral("zz!!not hex"));
    const QString file = dir.file(QStringLiteral("Data/other.db"));
    TModalHandlerScope handler([&](QDialog &dlg) {
        // The provider box is left alone; the expected result at the end shows that the dialog
        // starts with SQLite here.
        dlg.findChild<QLineEdit *>(QStringLiteral("edtFile"))->setText(file);
        dlg.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    TInstAdoOp op;
    ASSERT_TRUE(op.Connect());
    ASSERT_EQ(presenter->OfKind(TMessageKind::Error).size(), 1);
    // The message carries both the reason from the deciphering and a Chinese wording that says
    // what it concerns.
    EXPECT_TRUE(presenter->Last().text().contains(QStringLiteral("Error: not a Hex String")));
    EXPECT_TRUE(presenter->Last().text().contains(QStringLiteral("数据库连接")));
    // The unreadable value is replaced by the dialog's settings in enciphered form.
    EXPECT_EQ(DesDecryptFromHex(StoredValue(dir), TransferKey()),
              QStringLiteral("Provider=SQLite;Data Source=") + file);
}

// Both the stored settings and those from the dialog fail. Connect then returns false without
// asking a second time, and the stored connection stays.
TEST(Connect, SecondFailureGivesUpAndKeepsTheStoredString)
{
    TAppDirScope dir;
    TScriptedPresenterScope presenter;
    // A server that does not listen.
    const QString bad =
        QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=x;User ID=u;Password=");
    TIniFile(NodeInfo(dir)).WriteString(QStringLiteral("NodeInfo"), QStringLiteral("ConnectionStr"), bad);
    // One entry is added per dialog, so the sizes also tell how often it opened.
    QStringList offered, failures;
    // The dialog is offered again with the stored settings and what failed, and its result fails too.
    TModalHandlerScope handler([&](QDialog &dlg) {
        offered << dynamic_cast<TConnectionDlg &>(dlg).ConnectionString();
        // isVisibleTo asks whether the label would show along with the dialog, so the check holds
        // even if the dialog itself is not on the screen.
        if (auto *failure = dlg.findChild<QLabel *>(QStringLiteral("lblFailure"));
            failure && failure->isVisibleTo(&dlg))
            failures << failure->text();
        dlg.findChild<QComboBox *>(QStringLiteral("cmbProvider"))->setCurrentIndex(1);
        dlg.findChild<QLineEdit *>(QStringLiteral("edtHost"))->setText(QStringLiteral("127.0.0.1"));
        dlg.findChild<QSpinBox *>(QStringLiteral("spnPort"))->setValue(2);
        dlg.findChild<QLineEdit *>(QStringLiteral("edtDatabase"))->setText(QStringLiteral("x"));
        dlg.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    });
    TInstAdoOp op;
    EXPECT_FALSE(op.Connect());
    ASSERT_EQ(offered.size(), 1);
    // Compared in rebuilt form, because the dialog returns a string made from its fields and not
    // the stored text.
    EXPECT_EQ(offered.first(), BuildConnectionString(*ParseConnectionString(bad)));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().startsWith(QStringLiteral("连接数据库失败："))) << failures.first().toStdString();
    // A Chinese sentence naming the server comes before the server's own text.
    EXPECT_TRUE(op.LastConnectError().startsWith(QStringLiteral("无法连接数据库服务器 127.0.0.1:2 上的数据库“x”：")))
        << op.LastConnectError().toStdString();
    // Longer than the sentence alone, which means that the server's own text follows it.
    EXPECT_GT(op.LastConnectError().size(), QStringLiteral("无法连接数据库服务器 127.0.0.1:2 上的数据库“x”：").size());
    // The string was stored in plain text and is now enciphered; its content is the same although
    // connecting failed.
    EXPECT_EQ(DesDecryptFromHex(StoredValue(dir), TransferKey()), bad);
    EXPECT_FALSE(op.IsConnected());
}

// A server that is down: the clerk sees the stored settings and what failed. Cancelling keeps the stored
// connection and opens no other database; settings changed in the dialog replace the stored ones only when
// the user says so.
TEST(Connect, AfterAFailureTheStoredConnectionChangesOnlyWhenTheUserConfirms)
{
    const QString down =
        QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:1;Initial Catalog=site;User ID=clerk;Password=pw");
    // Each row is one way for the user to leave the dialog, with the expected connection state and
    // whether the stored string changes.
    const struct {
        const char *what;
        bool cancel;
        int saveAnswer; // the answer to the save question (0: not asked)
        bool connected, storedChanged;
    } cases[] = {
        {"cancel", true, 0, false, false},
        {"other database, not saved", false, mrNo, true, false},
        {"other database, saved", false, mrYes, true, true},
    };
    for (const auto &c : cases) {
        // New for each row, so that neither a saved string nor a message carries over to the next.
        TAppDirScope dir;
        TScriptedPresenterScope presenter;
        // Queued beforehand because the question comes up while Connect is running. The cancel row
        // queues nothing, as it must not be asked.
        if (c.saveAnswer)
            presenter->QueueButton(c.saveAnswer);
        TIniFile(NodeInfo(dir)).WriteString(QStringLiteral("NodeInfo"), QStringLiteral("ConnectionStr"), down);
        const QString other =
            QStringLiteral("Provider=SQLite;Data Source=") + dir.file(QStringLiteral("Data/other.db"));
        QString shown;
        TModalHandlerScope handler([&](QDialog &dlg) {
            shown = dynamic_cast<TConnectionDlg &>(dlg).ConnectionString();
            if (c.cancel) {
                dlg.reject();
                return;
            }
            dlg.findChild<QComboBox *>(QStringLiteral("cmbProvider"))->setCurrentIndex(0);
            dlg.findChild<QLineEdit *>(QStringLiteral("edtFile"))->setText(dir.file(QStringLiteral("Data/other.db")));
            dlg.accept();
        });
        TInstAdoOp op;
        EXPECT_EQ(op.Connect(), c.connected) << c.what;
        EXPECT_EQ(handler.handled(), 1) << c.what;
        EXPECT_EQ(ParseConnectionString(shown)->host, QStringLiteral("127.0.0.1")) << c.what; // the stored settings
        // The question must appear whenever the dialog was accepted, whatever the answer, and not
        // after a cancel.
        EXPECT_EQ(presenter->HasText(QStringLiteral("数据库连接设置已更改，是否保存为今后使用的数据库连接？")),
                  !c.cancel)
            << c.what;
        // Using and saving are separate: in the second row Connect succeeds with the other
        // database, yet the file still holds the server's string.
        EXPECT_EQ(DesDecryptFromHex(StoredValue(dir), TransferKey()), c.storedChanged ? other : down) << c.what;
        // No local database appears behind the user's back.
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Data/ResourceDB.db")))) << c.what;
    }
}

// SQLite reads a file's header only on first access, so opening alone does not show that the file
// is junk; ConnectTo must report it all the same.
TEST(Connect, FileThatIsNotADatabaseFailsToConnect)
{
    TAppDirScope dir;
    const QString file = dir.file(QStringLiteral("Data/junk.db"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content matters: SQLite would take an empty file for a new database.
    f.write(QByteArray(4096, 'x'));
    // Closed so that the bytes are on disk before SQLite opens the file.
    f.close();
    TInstAdoOp op;
    QString err;
    EXPECT_FALSE(op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + file, &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(op.IsConnected());
}

// A new site whose server has no database of that name yet: the message says so and what to do, not only the
// server's English.
TEST(Connect, MissingServerDatabaseSaysHowToCreateIt)
{
    const auto server = testenv::TestPgServer();
    if (!server) {
        // The test is skipped only when the variable says so; otherwise a missing server is a
        // failure and cannot go unnoticed.
        if (qEnvironmentVariable("SENVARA_TEST_NO_PG") == QLatin1String("1"))
            GTEST_SKIP() << "SENVARA_TEST_NO_PG=1: no PostgreSQL server";
        FAIL() << "no PostgreSQL test server";
    }
    // Database and login are put in by one arg() call, so a percent sign in the first cannot be
    // taken for the place of the second.
    const auto settings = [&](const QString &database, const QString &login) {
        return QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=")
            .arg(server->host)
            .arg(server->port)
            .arg(database, login);
    };
    // the site's login, as README has the administrator make it (a role of the whole server, kept between runs)
    const QString login = QStringLiteral("senvara_site_clerk");
    {
        TInstAdoOp admin;
        ASSERT_TRUE(admin.ConnectTo(settings(QStringLiteral("postgres"), server->user)));
        // PostgreSQL has no "if not exists" for roles, so the block swallows the error when an
        // earlier run has already made this one.
        admin.ExecSQL(QStringLiteral("DO $$ BEGIN CREATE ROLE ") + login +
                          QStringLiteral(" LOGIN; EXCEPTION WHEN OTHERS THEN NULL; END $$"),
                      true);
    }
    TInstAdoOp op;
    QString err;
    // The login has to exist by now: for an unknown role the server would refuse that and not
    // report the missing database.
    EXPECT_FALSE(op.ConnectTo(settings(QStringLiteral("senvara_nosuch_site"), login), &err));
    EXPECT_TRUE(err.startsWith(
        QStringLiteral("数据库服务器 %1:%2 上还没有数据库“senvara_nosuch_site”。").arg(server->host).arg(server->port)))
        << err.toStdString();
    // README's command for this server, owned by the login of the settings
    EXPECT_TRUE(err.contains(QStringLiteral("createdb -h %1 -p %2 -U postgres -O %3 -E UTF8 -T template0 "
                                            "--locale=C.UTF-8 senvara_nosuch_site")
                                 .arg(server->host)
                                 .arg(server->port)
                                 .arg(login)))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("在数据库服务器上建库")));
}

// The data-file field shows the file as a path of this machine; a file left as shown keeps its stored form (a
// folder macro keeps the installation movable), a file typed or picked is stored as it stands.
TEST(ConnectionDialog, DataFileIsShownAsANativePath)
{
    // Made before the dialog, because the path shown there is expanded below this directory.
    TAppDirScope dir;
    TConnectionDlg dlg(DefaultConnectionString());
    auto *file = dlg.findChild<QLineEdit *>(QStringLiteral("edtFile"));
    const QString expected = QDir::toNativeSeparators(dir.file(QStringLiteral("Data/ResourceDB.db")));
    // Both sides are normalised, so only the file they name counts and not how the separators are
    // written.
    EXPECT_EQ(QDir::cleanPath(file->text()), QDir::cleanPath(expected));
    EXPECT_FALSE(file->text().contains(QLatin1Char('\\')));
    // The field shows the expanded path, yet the untouched dialog returns the string it was given.
    EXPECT_EQ(dlg.ConnectionString(), DefaultConnectionString());
    // setText emits textChanged but not textEdited, so the dialog must notice a change made this
    // way as well.
    file->setText(dir.file(QStringLiteral("Data/other.db")));
    EXPECT_EQ(ParseConnectionString(dlg.ConnectionString())->dataSource, dir.file(QStringLiteral("Data/other.db")));
}
