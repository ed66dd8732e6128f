#pragma once
// The node and load tables of a user connection and the list texts a node server fills them from.
//
// A node list line: NodeId TAB NodeName TAB NodeType TAB NodeAddress TAB MsgPort TAB TaskPort, ended by CR; the
// port list holds one line WebPort TAB WsPort per node list line, in the same order (a missing line gives 1880
// and 1881). A balance list line: NodeId TAB Address TAB four integers TAB Load TAB BalanceText, ended by CR.
// A text without any CR is no list; text after the last CR is no line.
//
// A node table and a load table hold at most kMaxNodes records, a figure no site comes near (a site has a few
// nodes, a large one dozens): a list of more lines is refused whole by the connection, before it is taken apart.
// The parsers read a list in place and take only the fields they use, at most kMaxNodes lines of it.
#include <QList>
#include <QString>
#include <optional>

namespace senvara::middleware {

inline constexpr qsizetype kMaxNodes = 4096;

// The lines of a list text (its CRs), counted without taking it apart.
qsizetype ListLineCount(const QString &text);

// One node of the root's tree.
struct TNodeAddressRecord {
    QString NodeId;
    QString NodeName;
    int NodeType = 0;
    QString NodeAddress;
    int MsgPort = 0;
    int TaskPort = 0;
    int WebPort = 0;
    int WsPort = 0;
    QString ResolvedAddress = QStringLiteral("0.0.0.0");
    qint64 StateTime = 0; // wall-clock milliseconds since the epoch
};

// One node's load, for load-balanced tasks.
struct TLoadNodeRecord {
    QString NodeId;
    QString Address;
    int Values[4] = {};
    double Load = 0;
    QString BalanceText;
};

// The nodes of a node list with their ports, in order, each with stateTime; lines of fewer than six fields or
// without a node id are skipped.
QList<TNodeAddressRecord> ParseNodeList(const QString &nodeList, const QString &portList, qint64 stateTime);
// The loads of a balance list, lines of fewer than eight fields skipped; nullopt when the text is no list.
std::optional<QList<TLoadNodeRecord>> ParseBalanceList(const QString &balanceList);

} // namespace senvara::middleware
