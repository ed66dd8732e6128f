// The manager's ini: defaults, the password and its key, the start-up entry and the port tests.
#include "servicemanager/VantrelSettings.h"

#include "servicemanager/AutoStart.h"
#include "servicemanager/PortProbe.h"
#include "util/TextScramble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

using namespace senvara::servicemanager;
using namespace senvara::util;

namespace {

// ASSERT_TRUE returns from the function it stands in, which is why this helper is void; after a
// failure the calling test runs on. Truncate makes each call replace the whole file, and it is
// closed on return, so a read that follows sees all of the text.
void WriteFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QString ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(VantrelSettings, KeysWithSpacesAreReadAndMissingOnesTakeTheirDefaults)
{
    QTemporaryDir dir;
    const QString ini = VantrelIniPath(dir.path());
    WriteFile(ini, "[System]\n");
    TVantrelSettings s = ReadVantrelSettings(dir.path());
    EXPECT_FALSE(s.autoRun);
    EXPECT_EQ(s.instanceName, QStringLiteral("Vantrel"));
    EXPECT_EQ(s.socketPort, 7878);
    EXPECT_EQ(s.appDatabase, QStringLiteral("senvara"));
    EXPECT_EQ(s.saLogin, QStringLiteral("sa"));
    EXPECT_EQ(s.dataFolder, dir.filePath(QStringLiteral("Data/pgdata")));
    EXPECT_EQ(s.serviceUser, QStringLiteral("postgres"));
    EXPECT_EQ(s.passwordState, TPasswordState::NoKey);
    EXPECT_TRUE(s.saPassword.isEmpty());

    // Two hundred characters go in and 127 come back, so a longer database name is cut, not
    // refused. Section and key names are written in other cases than the usual ones, and some with
    // blanks around the equals sign, to show that neither matters.
    const QString name(200, QLatin1Char('n'));
    WriteFile(ini, ("[system]\n"
                    "autorun=1x\n"
                    "Instance Name = 工地 一号\n"
                    "SOCKET PORT=15432\n"
                    "App Database=" +
                    name +
                    "\n"
                    "Data Folder=/srv/pg/data\n"
                    "Server Options=-c \"work_mem=8MB\" -k /run/site\n")
                       .toUtf8());
    s = ReadVantrelSettings(dir.path());
    EXPECT_TRUE(s.autoRun); // the first character decides
    EXPECT_EQ(s.instanceName, QStringLiteral("工地 一号"));
    EXPECT_EQ(s.socketPort, 15432);
    EXPECT_EQ(s.appDatabase.size(), 127);
    EXPECT_EQ(s.dataFolder, QStringLiteral("/srv/pg/data"));
    // Quotes group and are dropped: -c "work_mem=8MB" -k /run/site gives four arguments, with
    // work_mem=8MB bare.
    EXPECT_EQ(s.serverOptions, QStringList({QStringLiteral("-c"), QStringLiteral("work_mem=8MB"), QStringLiteral("-k"),
                                            QStringLiteral("/run/site")}));
    // A number outside the port range reads as 0, while text that is no number takes the default:
    // 70000 and -1 give 0, port gives 7878.
    for (const char *port : {"0", "70000", "-1", "port"}) {
        WriteFile(ini, QByteArray("[System]\nSocket Port=") + port + "\n");
        EXPECT_EQ(ReadVantrelSettings(dir.path()).socketPort, QByteArray(port) == "port" ? 7878 : 0) << port;
    }
}

TEST(VantrelSettings, APasswordIsStoredScrambledUnderAKeyMadeOnceAndTheIniKeptPrivate)
{
    QTemporaryDir dir;
    const QString ini = VantrelIniPath(dir.path());
    QString password;
    EXPECT_EQ(ReadSaPassword(dir.path(), &password), TPasswordState::NoFile);

    WriteSaPassword(dir.path(), QStringLiteral("first; pw"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TVantrelSettings s = ReadVantrelSettings(dir.path());
    ASSERT_EQ(s.passwordState, TPasswordState::Ok);
    EXPECT_EQ(s.saPassword, QStringLiteral("first; pw"));
    EXPECT_EQ(s.scrambleKey.size(), 16);
    const QString text = ReadFile(ini);
    EXPECT_FALSE(text.contains(QStringLiteral("first"))) << "the password stands in the clear";

    // A second password keeps the key; settings written by hand beside them stay.
    WriteFile(ini, text.toUtf8() + "Socket Port=9000\n");
    WriteSaPassword(dir.path(), QStringLiteral("second"));
    s = ReadVantrelSettings(dir.path());
    EXPECT_EQ(s.saPassword, QStringLiteral("second"));
    EXPECT_EQ(s.socketPort, 9000);
    EXPECT_EQ(ReadVantrelSettings(dir.path()).scrambleKey, s.scrambleKey);

    // A password is stored only when it comes back whole; a refused one leaves the stored one in place.
    const QString control = QStringLiteral("a") + QChar(1) + QStringLiteral("b");
    // Each of these is turned down in both ways: PasswordProblem returns a reason and
    // WriteSaPassword throws. U+FFFD is the mark decoders leave for text they could not read.
    for (const QString &bad : {QString(), control, QStringLiteral("pw\uFFFD")}) {
        EXPECT_THROW(WriteSaPassword(dir.path(), bad), std::invalid_argument) << bad.toStdString();
        EXPECT_FALSE(PasswordProblem(bad).isEmpty());
        EXPECT_EQ(ReadVantrelSettings(dir.path()).saPassword, QStringLiteral("second"));
    }
    // The characters here take one to four bytes in UTF-8, and the emoji is two QChars, so code
    // that handled only Latin-1 or cut a surrogate pair would not give the same string back.
    const QString wide = QStringLiteral("工地密码€😀 ñ");
    WriteSaPassword(dir.path(), wide);
    EXPECT_EQ(ReadVantrelSettings(dir.path()).saPassword, wide);

    // What cannot be read says why; the password asked for is left alone.
    struct Case {
        QByteArray ini;
        TPasswordState state;
    };
    // A password without a key gives NoKey, a key without a password gives Missing, and a key with
    // a text that does not unscramble gives Unreadable. The key is the one read from the ini
    // above, so only the missing or damaged part decides the state.
    const Case cases[] = {
        {"[System]\nSA Password=" + ScrambleText(QByteArray("x1"), s.scrambleKey) + "\n", TPasswordState::NoKey},
        {"[System]\nScramble Key=" + s.scrambleKey + "\n", TPasswordState::Missing},
        {"[System]\nScramble Key=" + s.scrambleKey + "\nSA Password=sa12\n", TPasswordState::Unreadable},
        {"[System]\nScramble Key=" + s.scrambleKey + "\nSA Password=5A\n", TPasswordState::Unreadable},
    };
    for (const Case &c : cases) {
        WriteFile(ini, c.ini);
        // Both out parameters hold a marker first, so a function that cleared or half filled them
        // on failure would show. The same ini is read through both entry points, which have to
        // agree on the state.
        password = QStringLiteral("kept");
        const TVantrelSettings read = ReadVantrelSettings(dir.path());
        QByteArray key = "kept";
        EXPECT_EQ(ReadSaPassword(dir.path(), &password, &key), c.state) << c.ini.toStdString();
        EXPECT_EQ(read.passwordState, c.state);
        EXPECT_EQ(password, QStringLiteral("kept"));
        EXPECT_EQ(key, QByteArray("kept"));
        EXPECT_FALSE(PasswordStateText(c.state).isEmpty());
    }
}

TEST(AutoStart, AUnitOrASessionEntryIsWrittenOnRequestAndRemovedOtherwise)
{
    QTemporaryDir dir;
    const QString exe = QStringLiteral("/opt/site one/vantrel%\"x");
    const QString instance = QStringLiteral("工地 A");

    const TAutoStart unit(true, dir.filePath(QStringLiteral("system")));
    const QString unitPath = unit.EntryPath(instance);
    // The UTF-8 bytes of the blank and the wide characters are written as \x and two hex digits: 工
    // is e5 b7 a5, 地 is e5 9c b0, the blank is 20, and A stays as it is.
    EXPECT_EQ(QFileInfo(unitPath).fileName(), QStringLiteral("vantrel-\\xe5\\xb7\\xa5\\xe5\\x9c\\xb0\\x20A.service"));
    QString error;
    ASSERT_TRUE(unit.Apply(true, instance, exe, &error)) << error.toStdString();
    const QString text = ReadFile(unitPath);
    EXPECT_TRUE(text.contains(QStringLiteral("Description=Vantrel（工地 A） database service manager\n")));
    // systemd reads a percent sign as the start of a specifier and a bare quote as the end of the
    // quoted path, so vantrel%"x is written as vantrel%%\"x inside the quotes.
    EXPECT_TRUE(text.contains(QStringLiteral("ExecStart=\"/opt/site one/vantrel%%\\\"x\"\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("WantedBy=multi-user.target")));
    const QString link =
        dir.filePath(QStringLiteral("system/multi-user.target.wants/")) + QFileInfo(unitPath).fileName();
    EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(unitPath).canonicalFilePath());
    // Written on every start: a second write finds its link in place.
    ASSERT_TRUE(unit.Apply(true, instance, exe, &error)) << error.toStdString();
    ASSERT_TRUE(unit.Apply(false, instance, exe, &error));
    EXPECT_FALSE(QFileInfo::exists(unitPath));
    // isSymLink looks at the link itself; exists would follow it and report false for a link left
    // dangling after its unit was deleted.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(unit.Apply(false, instance, exe, &error)) << "removing what is not there";

    const TAutoStart session(false, dir.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(session.Apply(true, QStringLiteral("Vantrel"), exe, &error));
    const QString entry = ReadFile(dir.filePath(QStringLiteral("autostart/vantrel-Vantrel.desktop")));
    EXPECT_TRUE(entry.contains(QStringLiteral("Name=Vantrel（Vantrel）\n")));
    // A desktop entry is unescaped twice, first as a string value and then as a quoted argument,
    // so the backslash before the quote is doubled: \" in the unit becomes \\" here.
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"/opt/site one/vantrel%%\\\\\"x\"\n"))) << entry.toStdString();
    ASSERT_TRUE(session.Apply(false, QStringLiteral("Vantrel"), exe, &error));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("autostart"))).isEmpty());

    // A folder that cannot be written says so.
    WriteFile(dir.filePath(QStringLiteral("plainfile")), "x");
    // The parent of the units folder is a plain file, so making the folder fails for root too;
    // taking away write permission would not stop root.
    const TAutoStart broken(true, dir.filePath(QStringLiteral("plainfile/units")));
    EXPECT_FALSE(broken.Apply(true, instance, exe, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("plainfile"))) << error.toStdString();
}

TEST(PortProbe, AListenerOrABoundDatagramSocketMakesThePortBusyAndPastConnectionsDoNot)
{
    QTcpServer listener;
    // Port 0 lets the system pick a free port, so the test does not collide with servers already
    // running on the machine.
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const int tcpPort = listener.serverPort();
    EXPECT_TRUE(IsTcpPortBusy(tcpPort));

    // A connection the listener's side closed first leaves a TIME_WAIT entry on the port: no longer busy once
    // the listener is gone, so a manager started again at once can start its server.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(tcpPort));
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(listener.waitForNewConnection(5000));
    QTcpSocket *accepted = listener.nextPendingConnection();
    accepted->close();
    client.waitForDisconnected(2000);
    listener.close();
    EXPECT_FALSE(IsTcpPortBusy(tcpPort));

    QUdpSocket udp;
    // DontShareAddress keeps other sockets from binding the same address and port, so the probe
    // meets a port that is truly taken.
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    EXPECT_TRUE(IsUdpPortBusy(udp.localPort()));
    udp.close();
    EXPECT_FALSE(IsUdpPortBusy(udp.localPort()));
}

} // namespace
