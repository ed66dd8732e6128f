#include "middleware/NodeLists.h"

#include <QStringList>

namespace senvara::middleware {

namespace {

// The lines of a list text, split at TAB: each ended by CR (an LF after it is dropped); nullopt for a text
// without CR.
std::optional<QList<QStringList>> ListLines(const QString &text)
{
    const qsizetype last = text.lastIndexOf(QLatin1Char('\r'));
    if (last < 0)
        return std::nullopt;
    QList<QStringList> lines;
    const QStringList raw = text.left(last).split(QLatin1Char('\r'));
    for (QString line : raw) {
        if (line.startsWith(QLatin1Char('\n')))
            line.remove(0, 1);
        lines.append(line.split(QLatin1Char('\t')));
    }
    return lines;
}

} // namespace

QList<TNodeAddressRecord> ParseNodeList(const QString &nodeList, const QString &portList, qint64 stateTime)
{
    const QList<QStringList> nodes = ListLines(nodeList).value_or(QList<QStringList>());
    const QList<QStringList> ports = ListLines(portList).value_or(QList<QStringList>());
    QList<TNodeAddressRecord> records;
    for (qsizetype n = 0; n < nodes.size(); ++n) {
        const QStringList &f = nodes[n];
        if (f.size() < 6 || f[0].trimmed().isEmpty())
            continue;
        const bool portsGiven = n < ports.size() && ports[n].size() >= 2;
        TNodeAddressRecord r;
        r.NodeId = f[0];
        r.NodeName = f[1];
        r.NodeType = f[2].toInt();
        r.NodeAddress = f[3];
        r.MsgPort = f[4].toInt();
        r.TaskPort = f[5].toInt();
        r.WebPort = portsGiven ? ports[n][0].toInt() : 1880;
        r.WsPort = portsGiven ? ports[n][1].toInt() : 1881;
        r.StateTime = stateTime;
        records.append(r);
    }
    return records;
}

std::optional<QList<TLoadNodeRecord>> ParseBalanceList(const QString &balanceList)
{
    const std::optional<QList<QStringList>> lines = ListLines(balanceList);
    if (!lines)
        return std::nullopt;
    QList<TLoadNodeRecord> records;
    for (const QStringList &f : *lines) {
        if (f.size() < 8)
            continue;
        TLoadNodeRecord r;
        r.NodeId = f[0];
        r.Address = f[1];
        for (int i = 0; i < 4; ++i)
            r.Values[i] = f[2 + i].toInt();
        r.Load = f[6].toDouble();
        r.BalanceText = f[7];
        records.append(r);
    }
    return records;
}

} // namespace senvara::middleware
