#include "cloud/CloudSettings.h"

#include "DB/Engine/InstAdoOp.h"
#include "middleware/UserConnection.h"
#include "platform/core/IniFile.h"
#include "util/DesHex.h"

#include <QFileInfo>
#include <QHostAddress>

namespace senvara::cloud {

namespace {

// A password enciphered under the cloud's transfer key is stored with this mark in front.
const QString kEnciphered = QStringLiteral("DES:");

QString Password(platform::TIniFile &ini, const QString &cloudKey, QString &problem)
{
    // a key the connection refuses enciphers and deciphers nothing either
    const QString key = middleware::TUserConnection::UsableTransferKey(cloudKey) ? cloudKey : QString();
    const QString stored = ini.ReadString(CloudSettingsSection(), QStringLiteral("UserPassword"));
    if (stored.isEmpty() || key.isEmpty())
        return key.isEmpty() ? QString() : stored;
    if (stored.startsWith(kEnciphered)) {
        try {
            return util::DesDecryptFromHex(stored.mid(kEnciphered.size()), key);
        } catch (const std::exception &) {
            return {}; // an unreadable stored text gives no password: the login is refused
        }
    }
    try {
        ini.WriteString(CloudSettingsSection(), QStringLiteral("UserPassword"),
                        kEnciphered + util::DesEncryptToHex(stored, key));
    } catch (const platform::EIniFileError &e) {
        // the file keeps its plain text, which is said; the password is used all the same
        problem = QString::fromStdString(e.what());
    } catch (const std::exception &) {
        // not enciphered: the plain text stays, and the password is used all the same
    }
    return stored;
}

} // namespace

QString CloudSettingsFile()
{
    return db::NodeInfoFile();
}

TCloudSettings TCloudSettings::Read()
{
    TCloudSettings s;
    const QString file = CloudSettingsFile();
    if (!QFileInfo::exists(file))
        return s;
    platform::TIniFile ini = db::NodeInfoIni(); // the password is written back enciphered: the file stays its owner's
    const QString section = CloudSettingsSection();
    const auto text = [&](const char *key, const QString &def) {
        const QString v = ini.ReadString(section, QString::fromLatin1(key)).trimmed();
        return v.isEmpty() ? def : v;
    };
    s.RootNodeAddress = text("RootNodeAddress", {});
    s.RootNodeId = text("RootNodeID", s.RootNodeId);
    s.UserNodeId = text("UserNodeId", s.RootNodeId);
    s.UserId = text("UserId", {});
    s.DataSource = text("DataSource", s.DataSource);
    s.RootNodeAddressingPort = ini.ReadInteger(section, QStringLiteral("RootNodeAddressingPort"), 6880);
    s.UserNodeMsgPort = ini.ReadInteger(section, QStringLiteral("UserNodeMsgPort"), 6882);
    s.UserNodeTaskPort = ini.ReadInteger(section, QStringLiteral("UserNodeTaskPort"), 6881);
    s.TransferKey = qEnvironmentVariable("SENVARA_CLOUD_TRANSFER_KEY");
    if (s.TransferKey.isEmpty())
        s.TransferKey = ini.ReadString(section, QStringLiteral("TransferKey"));
    if (s.TransferKey.trimmed().isEmpty())
        s.TransferKey.clear(); // "TransferKey=" left blank: no key
    s.UserPassword = Password(ini, s.TransferKey, s.FileProblem);
    return s;
}

bool TCloudSettings::Configured() const
{
    return !RootNodeAddress.isEmpty() && !UserId.isEmpty();
}

bool TCloudSettings::OnThisMachine() const
{
    if (RootNodeAddress.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(RootNodeAddress);
    return !address.isNull() && address.isLoopback();
}

} // namespace senvara::cloud
