/*
 * Takes the list texts of a node server apart into node and load records. ListLines cuts a text
 * into lines and Fields cuts a line into columns, both as views into the caller's text. The two
 * parsers check the column count first and then copy what they keep, so the records outlive the
 * text.
 */
#include "middleware/NodeLists.h"

#include <QStringList>

namespace senvara::middleware {

namespace {

// The first `most` TAB-separated fields of a line (fewer when it has fewer); what follows them is not looked at.
QList<QStringView> Fields(QStringView line, qsizetype most)
{
    QList<QStringView> fields;
    // An empty column counts as a field, also at the end: "a", TAB gives "a" and "", and an empty
    // line gives one empty field.
    for (qsizetype from = 0; fields.size() < most;) {
        const qsizetype tab = line.indexOf(u'\t', from);
        fields.append(tab < 0 ? line.mid(from) : line.mid(from, tab - from));
        if (tab < 0)
            break;
        from = tab + 1;
    }
    return fields;
}

// The lines of a list text, at most kMaxNodes: each ended by CR (an LF after it is dropped); nullopt for a text
// without CR. The lines are views into text.
std::optional<QList<QStringView>> ListLines(QStringView text)
{
    const qsizetype last = text.lastIndexOf(u'\r');
    if (last < 0)
        return std::nullopt;
    QList<QStringView> lines;
    // While from has not passed the last CR, the search below is sure to find one. "A", CR, LF,
    // "B", CR, "C" gives the lines A and B.
    for (qsizetype from = 0; from <= last && lines.size() < kMaxNodes;) {
        const qsizetype cr = text.indexOf(u'\r', from);
        QStringView line = text.mid(from, cr - from);
        if (line.startsWith(u'\n'))
            line = line.mid(1);
        lines.append(line);
        from = cr + 1;
    }
    return lines;
}

} // namespace

qsizetype ListLineCount(const QString &text)
{
    return text.count(QLatin1Char('\r'));
}

QList<TNodeAddressRecord> ParseNodeList(const QString &nodeList, const QString &portList, qint64 stateTime)
{
    const QList<QStringView> nodes = ListLines(nodeList).value_or(QList<QStringView>());
    const QList<QStringView> ports = ListLines(portList).value_or(QList<QStringView>());
    QList<TNodeAddressRecord> records;
    for (qsizetype n = 0; n < nodes.size(); ++n) {
        // n counts skipped lines too, so a bad node line does not shift the ports of the nodes
        // after it.
        const QList<QStringView> f = Fields(nodes[n], 6);
        if (f.size() < 6 || f[0].trimmed().isEmpty())
            continue;
        const QList<QStringView> p = n < ports.size() ? Fields(ports[n], 2) : QList<QStringView>();
        // A port line with a single field counts as missing: both ports then take their defaults.
        const bool portsGiven = p.size() >= 2;
        TNodeAddressRecord r;
        r.NodeId = f[0].toString();
        r.NodeName = f[1].toString();
        r.NodeType = f[2].toInt();
        r.NodeAddress = f[3].toString();
        r.MsgPort = f[4].toInt();
        r.TaskPort = f[5].toInt();
        r.WebPort = portsGiven ? p[0].toInt() : 1880;
        r.WsPort = portsGiven ? p[1].toInt() : 1881;
        r.StateTime = stateTime;
        records.append(r);
    }
    return records;
}

std::optional<QList<TLoadNodeRecord>> ParseBalanceList(const QString &balanceList)
{
    const std::optional<QList<QStringView>> lines = ListLines(balanceList);
    // Unlike ParseNodeList, this keeps "no list" apart from a list without a usable line, which
    // gives an empty result.
    if (!lines)
        return std::nullopt;
    QList<TLoadNodeRecord> records;
    for (const QStringView line : *lines) {
        const QList<QStringView> f = Fields(line, 8);
        if (f.size() < 8)
            continue;
        TLoadNodeRecord r;
        r.NodeId = f[0].toString();
        r.Address = f[1].toString();
        for (int i = 0; i < 4; ++i)
            r.Values[i] = f[2 + i].toInt();
        r.Load = f[6].toDouble();
        r.BalanceText = f[7].toString();
        records.append(r);
    }
    return records;
}

} // namespace senvara::middleware
