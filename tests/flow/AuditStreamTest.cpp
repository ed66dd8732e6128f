/*
 * Fixes the byte layout of the two lists the approval flow keeps, the steps of a rule and the
 * history of a document, and the way roles are looked up among the steps. A stream is a version,
 * an entry count and then the strings of the entries, with numbers as four little-endian bytes and
 * strings led by their length. Streams are compared with hex text, read back, built by hand in
 * other versions and cut short. The lookup test works on step lists in memory and needs no stream.
 */
#include "flow/AuditTables.h"
#include "util/StreamCodec.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace senvara::flow;
using namespace senvara::util;

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// A history stream of one entry written in an older (or newer) version: the first `strings` strings.
QByteArray HistoryOfVersion(qint32 version, int strings)
{
    // The buffer writes straight into this array, which is declared first and so outlives it.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    StreamWriteInt32(buf, version);
    StreamWriteInt32(buf, 1);
    // The order is the field order of an entry. Five strings end with the remark, six add the step
    // index and eight add the step's role and the next role.
    const QStringList values{QStringLiteral("张三"), QStringLiteral("2024-03-05 09:07:01"),
                             QStringLiteral("送审"), QStringLiteral("同意"),
                             QStringLiteral("备注"), QStringLiteral("1"),
                             QStringLiteral("R1"),   QStringLiteral("R2")};
    // The count must lie between 0 and 8, because the list is indexed without a check.
    for (int i = 0; i < strings; ++i)
        StreamWriteString(buf, values[i]);
    return bytes;
}

// A row needs at least three values: step number, role and return number. The label stays empty,
// since the lookups under test do not need it.
TFlowInfoStream Steps(const QList<QStringList> &rows)
{
    TFlowInfoStream steps;
    for (const QStringList &r : rows) {
        TFlowInfoItem *s = steps.Add();
        s->StepNo = r[0];
        s->RoleID = r[1];
        s->ReturnNo = r[2];
    }
    return steps;
}

} // namespace

TEST(FlowInfoStream, BytesOfOneStepLabelLastInGbk)
{
    TFlowInfoStream steps;
    TFlowInfoItem *s = steps.Add();
    s->StepNo = QStringLiteral("1");
    s->RoleID = QStringLiteral("R1");
    s->ReturnNo = QStringLiteral("0");
    s->StepLabel = QStringLiteral("材料员");
    // Version 2, one entry, then four strings. The length counts encoded bytes and not characters:
    // 材料员 has 3 characters but takes 6 bytes in GBK, so its length is 6.
    const QByteArray expected = Hex("02000000 01000000 01000000 31 02000000 5231 01000000 30 06000000 B2C4C1CFD4B1");
    EXPECT_EQ(steps.ToBytes(), expected);

    TFlowInfoStream back;
    back.LoadFromBytes(expected);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Item(0)->StepLabel, QStringLiteral("材料员"));
    EXPECT_EQ(back.Item(0)->ReturnNo, QStringLiteral("0"));

    // Version 1 had no label.
    TFlowInfoStream old;
    // The same entry without its last string. The reader has to go by the version here, because
    // nothing in the entry itself tells that the label is absent.
    old.LoadFromBytes(Hex("01000000 01000000 01000000 31 02000000 5231 01000000 30"));
    ASSERT_EQ(old.Count(), 1);
    EXPECT_EQ(old.Item(0)->RoleID, QStringLiteral("R1"));
    EXPECT_TRUE(old.Item(0)->StepLabel.isEmpty());
}

TEST(AuditInfoStream, RoundTripAndEveryVersion)
{
    TAuditInfoStream history;
    EXPECT_EQ(history.ToBytes(), Hex("03000000 00000000")); // an empty history is still 8 bytes
    EXPECT_TRUE(history.LastSender().isEmpty());
    for (int i = 1; i <= 2; ++i) {
        TAuditInfoItem *e = history.Add();
        e->Sender = QStringLiteral("用户%1").arg(i);
        e->AuditTime = QStringLiteral("2024-03-05 09:07:0%1").arg(i);
        e->AuditState = QStringLiteral("送审");
        e->Opinion = QStringLiteral("同意");
        // The outer spaces are deliberate test data: reading back must not trim them.
        e->Remark = QStringLiteral("  备注 ");
        e->StepIndex = QString::number(i);
        e->StepRole = QStringLiteral("R%1").arg(i);
        e->NextRole = QStringLiteral("R%1").arg(i + 1);
    }
    TAuditInfoStream back;
    back.LoadFromBytes(history.ToBytes());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.LastSender(), QStringLiteral("用户2"));
    EXPECT_EQ(back.Item(0)->Remark, QStringLiteral("  备注 "));
    EXPECT_EQ(back.Item(1)->NextRole, QStringLiteral("R3"));
    // Writing the copy again compares every field of both entries, including those not checked one
    // by one above.
    EXPECT_EQ(back.ToBytes(), history.ToBytes());

    // Older versions leave the later strings empty; a newer version is read like version 3.
    const struct {
        qint32 version;
        int strings;
        // Tell which late fields the version carries: version 1 neither, version 2 the step index,
        // version 3 and later the two roles as well.
        bool index, roles;
    } cases[] = {{1, 5, false, false}, {2, 6, true, false}, {3, 8, true, true}, {4, 8, true, true}};
    for (const auto &c : cases) {
        TAuditInfoStream s;
        s.LoadFromBytes(HistoryOfVersion(c.version, c.strings));
        ASSERT_EQ(s.Count(), 1) << c.version;
        EXPECT_EQ(s.Item(0)->Remark, QStringLiteral("备注")) << c.version;
        EXPECT_EQ(s.Item(0)->StepIndex, c.index ? QStringLiteral("1") : QString()) << c.version;
        EXPECT_EQ(s.Item(0)->StepRole, c.roles ? QStringLiteral("R1") : QString()) << c.version;
        EXPECT_EQ(s.Item(0)->NextRole, c.roles ? QStringLiteral("R2") : QString()) << c.version;
    }
}

TEST(AuditInfoStream, EmptyStreamKeepsEntriesAndShortStreamRaises)
{
    TAuditInfoStream history;
    history.Add()->Sender = QStringLiteral("甲");
    // No bytes at all is different from an empty history, which still has its 8-byte header:
    // nothing is read and the present entry stays.
    history.LoadFromBytes(QByteArray());
    EXPECT_EQ(history.Count(), 1);

    const QByteArray whole = HistoryOfVersion(3, 8);
    // The missing byte belongs to the last string, so the error comes after seven strings were
    // read. Entries must therefore not replace the old ones before the whole stream has been read.
    EXPECT_THROW(history.LoadFromBytes(whole.left(whole.size() - 1)), EStreamError);
    ASSERT_EQ(history.Count(), 1); // a broken stream leaves the history as it was
    EXPECT_EQ(history.LastSender(), QStringLiteral("甲"));

    TAuditInfoStream copy;
    copy.Assign(history);
    EXPECT_EQ(copy.ToBytes(), history.ToBytes());
    copy.Assign(TFlowInfoStream()); // another kind of list: ignored
    EXPECT_EQ(copy.Count(), 1);
}

TEST(FlowInfoStream, NextAndReturnStepRoles)
{
    // The next step is the one numbered one higher. R2 is in steps 2 and 4, as case does not
    // count, and step 2 wins: next is step 3 with R3, back is step 1 with R1. The return number 9
    // of step 4 is thus never reached.
    const TFlowInfoStream steps = Steps({{"1", "R1", "0"}, {"2", "R2", "1"}, {"3", "R3", "2"}, {"4", "r2", "9"}});
    const struct {
        const char *role;
        const char *next;
        const char *back;
    } cases[] = {
        {"R1", "R2", ""},                   // return step 0 is no step
        {"R2", "R3", "R1"},                 // a role in two steps resolves to its first step
        {"r2", "R3", "R1"},                 // roles compare without regard to case
        {"R3", "r2", "R2"}, {"R9", "", ""}, // a role of no step
        {" ", "", ""},                      // a blank role
    };
    for (const auto &c : cases) {
        // A null and an empty QString compare equal, so these checks do not settle which of the
        // two stands for no role.
        EXPECT_EQ(steps.NextStepRole(QString::fromLatin1(c.role)), QString::fromLatin1(c.next)) << c.role;
        EXPECT_EQ(steps.ReturnStepRole(QString::fromLatin1(c.role)), QString::fromLatin1(c.back)) << c.role;
    }
    // Step numbers compare as text: "02" is not the step after "1"; the last step has none after it.
    const TFlowInfoStream padded = Steps({{"1", "A", "0"}, {"02", "B", "1"}});
    EXPECT_TRUE(padded.NextStepRole(QStringLiteral("A")).isEmpty());
    EXPECT_TRUE(Steps({{"1", "A", "0"}, {"2", "B", "1"}}).NextStepRole(QStringLiteral("B")).isEmpty());
    // A return number that no step carries.
    EXPECT_TRUE(Steps({{"1", "A", "0"}, {"2", "B", "7"}}).ReturnStepRole(QStringLiteral("B")).isEmpty());
}
