/*
 * Moves the manager's settings and the SA password between "vantrel.ini" and memory.
 * ReadVantrelSettings collects the values with their defaults and leaves the password to
 * ReadSaPassword, which opens the ini again by itself and so can also be called alone later.
 * WriteSaPassword goes the other way: check the text, narrow the file's mode, make sure a key
 * exists, then store the scrambled password. Nothing is kept between calls, and both directions
 * take the key through ReadKey, so a blank key counts as none in both.
 */
#include "servicemanager/VantrelSettings.h"

#include "platform/core/IniFile.h"
#include "util/TextScramble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::servicemanager {

namespace {

const QString kSection = QStringLiteral("System");
const QString kPasswordKey = QStringLiteral("SA Password");
const QString kScrambleKey = QStringLiteral("Scramble Key");
constexpr int kKeyLength = 16;
constexpr int kNameLength = 127;

QByteArray ReadKey(const TIniFile &ini)
{
    return ini.ReadString(kSection, kScrambleKey).trimmed().toLatin1();
}

QByteArray NewKey()
{
    // I, O, l, 0 and 1 are left out, which leaves 57 characters. sizeof also counts the closing
    // zero byte (58), hence the - 1 below: bounded(57) gives 0 to 56 and never picks that byte.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QByteArray key;
    for (int i = 0; i < kKeyLength; ++i)
        key.append(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return key;
}

// The ini holds the password: it is made readable by its owner only before anything is written into it.
void MakePrivate(const QString &fileName)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    const QByteArray path = QFile::encodeName(fileName);
    // The mode given here counts only when the call creates the file; an ini that already exists
    // keeps its old mode until the chmod below. Without O_TRUNC its contents stay as they are.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    ::chmod(path.constData(), 0600);
}

} // namespace

QString VantrelIniPath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("vantrel.ini"));
}

// The tests run from the file to the key to the password, and the first that fails decides the
// state: an ini lacking both key and password gives NoKey, not Missing.
TPasswordState ReadSaPassword(const QString &programFolder, QString *password, QByteArray *key)
{
    const QString fileName = VantrelIniPath(programFolder);
    if (!QFileInfo(fileName).isReadable())
        return TPasswordState::NoFile;
    const TIniFile ini(fileName);
    const QByteArray scrambleKey = ReadKey(ini);
    if (scrambleKey.isEmpty())
        return TPasswordState::NoKey;
    const QString scrambled = ini.ReadString(kSection, kPasswordKey).trimmed().left(255);
    if (scrambled.isEmpty())
        return TPasswordState::Missing;
    // The text is unscrambled into a local first, so an EConvertError leaves before either output
    // is written.
    try {
        const QString clear = UnscrambleText(scrambled, QString::fromLatin1(scrambleKey));
        if (password)
            *password = clear;
        if (key)
            *key = scrambleKey;
        return TPasswordState::Ok;
    } catch (const EConvertError &) {
        return TPasswordState::Unreadable;
    }
}

QString PasswordStateText(TPasswordState state)
{
    switch (state) {
    case TPasswordState::Ok: return {};
    case TPasswordState::NoFile: return QStringLiteral("vantrel.ini不存在或没有读取权限，SA Password无法读取。");
    case TPasswordState::NoKey: return QStringLiteral("vantrel.ini中没有Scramble Key，SA Password无法读取。");
    case TPasswordState::Missing: return QStringLiteral("vantrel.ini中没有设置SA Password。");
    case TPasswordState::Unreadable:
        return QStringLiteral("vantrel.ini中的SA Password不是用本机密钥加密的文本，无法读取。");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new state lacks its text.
    return {};
}

TVantrelSettings ReadVantrelSettings(const QString &programFolder)
{
    const TIniFile ini(VantrelIniPath(programFolder));
    TVantrelSettings s;
    s.programFolder = QDir(programFolder).absolutePath();
    // Only the first character counts: "1" and "10" switch it on, "0" and "true" do not.
    s.autoRun = ini.ReadString(kSection, QStringLiteral("AutoRun"), QStringLiteral("0")).startsWith(QLatin1Char('1'));
    s.instanceName = ini.ReadString(kSection, QStringLiteral("Instance Name"), QStringLiteral("Vantrel"));
    s.instanceName = s.instanceName.left(kNameLength);
    const int port = ini.ReadInteger(kSection, QStringLiteral("Socket Port"), 7878);
    // A port out of range, such as 70000 or -1, becomes 0; SendControlCommand then sends nothing
    // and RunServiceManager skips its port checks.
    s.socketPort = port > 0 && port <= 65535 ? port : 0;
    s.appDatabase =
        ini.ReadString(kSection, QStringLiteral("App Database"), QStringLiteral("senvara")).left(kNameLength);
    s.scrambleKey = ReadKey(ini);
    // The key is not asked for here because the line above has set it, whatever state the password
    // turns out to be in.
    s.passwordState = ReadSaPassword(programFolder, &s.saPassword);
    s.saLogin = ini.ReadString(kSection, QStringLiteral("SA Login"), QStringLiteral("sa"));
    const QString data = ini.ReadString(kSection, QStringLiteral("Data Folder"), QStringLiteral("Data/pgdata"));
    // A relative folder is taken from the program folder, an absolute one stays: with the program
    // in /opt/app, "Data/pgdata" becomes /opt/app/Data/pgdata.
    s.dataFolder = QDir::cleanPath(QDir(s.programFolder).absoluteFilePath(QDir::fromNativeSeparators(data)));
    s.serverFolder = ini.ReadString(kSection, QStringLiteral("Server Folder"));
    s.serviceUser = ini.ReadString(kSection, QStringLiteral("Service User"), QStringLiteral("postgres"));
    s.serverOptions = QProcess::splitCommand(ini.ReadString(kSection, QStringLiteral("Server Options")));
    return s;
}

QString PasswordProblem(const QString &password)
{
    if (password.isEmpty())
        return QStringLiteral("密码不能为空。");
    // U+FFFD is what a decoder puts in place of bytes it cannot read, so its presence means the
    // typed text was already lost.
    for (const QChar c : password)
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            return QStringLiteral("密码中含有控制字符或无法识别的字符。");
    // A trial run with a fixed key, since the ini may have no key yet when the password is
    // checked.
    if (UnscrambleText(ScrambleText(password, QStringLiteral("K")), QStringLiteral("K")) != password)
        return QStringLiteral("密码中含有无法保存的字符。");
    return {};
}

void WriteSaPassword(const QString &programFolder, const QString &password)
{
    // Checked before the file is touched: a refused password neither creates an ini nor changes
    // one.
    if (const QString problem = PasswordProblem(password); !problem.isEmpty())
        throw std::invalid_argument(problem.toStdString());
    const QString fileName = VantrelIniPath(programFolder);
    MakePrivate(fileName);
    TIniFile ini(fileName);
    QByteArray key = ReadKey(ini);
    // An existing key is kept, because control datagrams are built with it too; a new one is made
    // only when the ini has none.
    if (key.isEmpty()) {
        key = NewKey();
        ini.WriteString(kSection, kScrambleKey, QString::fromLatin1(key));
    }
    ini.WriteString(kSection, kPasswordKey, ScrambleText(password, QString::fromLatin1(key)));
}

} // namespace senvara::servicemanager
