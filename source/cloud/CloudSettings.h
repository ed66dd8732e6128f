#pragma once
// Where the cloud catalogue is reached: the middleware node that keeps the shared material library and supplier
// catalogue, and the account this installation uses there. Nothing of it is built into the program: an
// installation that uses the cloud names it in "$APPDIR\Conf\NodeInfo.ini" section "Cloud":
//
//   RootNodeAddress   address of the cloud's root node (required)
//   RootNodeID        its node id ("china" when not given); UserNodeId likewise
//   UserId            the installation's account on the cloud (required)
//   UserPassword      its password; written there in plain text it is enciphered under the cloud's transfer key
//                     on first read (stored "DES:" + hex)
//   DataSource        the cloud's database on the node ("主云数据" when not given)
//   RootNodeAddressingPort, UserNodeMsgPort, UserNodeTaskPort   6880, 6882, 6881 when not given
//
// The cloud's transfer key is the environment's SENVARA_CLOUD_TRANSFER_KEY, else "TransferKey" of that section; a
// blank one is none. The cloud never works under the site's key: without a key of its own it is not reached.
// Without an address and an account the installation has no cloud: its entries end without a word.
#include <QString>

namespace senvara::cloud {

struct TCloudSettings {
    QString RootNodeAddress;
    QString RootNodeId = QStringLiteral("china");
    QString UserNodeId = QStringLiteral("china");
    QString UserId;
    QString UserPassword;
    QString TransferKey;
    QString DataSource = QStringLiteral("主云数据");
    int RootNodeAddressingPort = 6880;
    int UserNodeMsgPort = 6882;
    int UserNodeTaskPort = 6881;
    // Why the password written in plain text could not be stored enciphered (the file cannot be made readable by
    // its owner only, or not written); empty when nothing went wrong. The password is used all the same.
    QString FileProblem;

    // The settings of this installation (the defaults above where the file is silent).
    static TCloudSettings Read();
    // An address and an account are given.
    bool Configured() const;
    // The cloud's node runs on this machine (a loopback address or "localhost"): no network is needed to reach it.
    bool OnThisMachine() const;
};

// The file and section of the settings.
QString CloudSettingsFile();
inline QString CloudSettingsSection()
{
    return QStringLiteral("Cloud");
}

} // namespace senvara::cloud
