// Record objects: identifiers, the state rule, snapshots, copying and access by column name.
#include "DB/Engine/EngineTestSupport.h"

#include <QBuffer>
#include <QRegularExpression>

using namespace senvara::db;

// Exercises record objects by themselves, with no table or database behind them. A record gets its
// identifier when it is constructed, lists its properties in a fixed order, and keeps a state
// number that the setter, the snapshot and the comparison treat by different rules. The later
// tests copy records whole or in part and reach their members by column name, where values are
// converted to the member's type.
TEST(NewObjectIDTest, SixteenUpperHexDigitsFromTheGuidTail)
{
    const QString a = NewObjectID();
    const QString b = NewObjectID();
    const QRegularExpression re(QStringLiteral("^[0-9A-F]{16}$"));
    EXPECT_TRUE(re.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(re.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
    TTestRec r1, r2;
    EXPECT_NE(r1.ID, r2.ID);
}

TEST(IoObjectTest, ColumnsAreEnumeratedStateIdThenDeclarationOrder)
{
    TTestRec r;
    EXPECT_EQ(r.PropNames(), (QStringList{"ObjState", "ID", "Name", "Qty", "Cnt", "Flag", "OpDate", "Memo", "Pic"}));
    // Counted from 0 over the list above: ObjState 0, ID 1, Name 2, Qty 3. The lookup ignores
    // case.
    EXPECT_EQ(r.PropIndex(QStringLiteral("qty")), 3);
    EXPECT_EQ(r.PropIndex(QStringLiteral("nope")), -1);
}

TEST(IoObjectTest, NonZeroStateIsOnlyReplacedByZero)
{
    struct Case {
        int start, set, expected;
    };
    // From 1, setting 2 is ignored and 1 stays; from 0, setting 3 is taken; from 3, setting 0
    // clears it. To go from one non-zero state to another, a caller must pass through 0.
    for (const Case c : {Case{1, 2, 1}, Case{2, 3, 2}, Case{1, 3, 1}, Case{0, 3, 3}, Case{3, 0, 0}, Case{2, 0, 0}}) {
        TTestRec r;
        r.SetObjState(c.start);
        r.SetObjState(c.set);
        EXPECT_EQ(r.ObjState(), c.expected) << c.start << "->" << c.set;
    }
    TTestRec r;
    r.SetObjState(1);
    r.SetValue(QStringLiteral("objstate"), 2); // through the property: same rule
    EXPECT_EQ(r.ObjState(), 1);
}

TEST(IoObjectTest, SnapshotDetectsChangesByTheirTextForm)
{
    TTestRec r;
    r.Qty = 1;
    r.Name = QStringLiteral("钢筋");
    // Without a snapshot there is nothing to compare with, so the state stays 0 although two
    // members were changed.
    r.CheckModified(); // no snapshot yet
    EXPECT_EQ(r.ObjState(), 0);
    r.SetObjState(1);
    // Besides storing the values, this puts the state back from 1 to 0.
    r.TakeSnapshot();
    EXPECT_EQ(r.ObjState(), 0);
    r.CheckModified();
    EXPECT_EQ(r.ObjState(), 0);
    r.Qty = 1.0000000000000002; // same at 15 significant digits
    r.CheckModified();
    EXPECT_EQ(r.ObjState(), 0);
    // A change to the blob alone leaves the state at 0, so CheckModified cannot be relied on to
    // notice it.
    r.Pic = "bytes are not compared";
    r.CheckModified();
    EXPECT_EQ(r.ObjState(), 0);
    r.OpDate = QDateTime(QDate(2024, 5, 6), QTime(9, 0));
    r.CheckModified();
    EXPECT_EQ(r.ObjState(), 2);
    r.TakeSnapshot();
    r.Name = QStringLiteral("钢管");
    r.SetObjState(1);
    // SetObjState(2) would be ignored here, since the state is already 1; CheckModified does not
    // follow that rule.
    r.CheckModified(); // overwrites any state
    EXPECT_EQ(r.ObjState(), 2);
}

TEST(IoObjectTest, AssignCloneAndCopyFrom)
{
    TTestRec src;
    src.Name = QStringLiteral("水泥");
    src.Qty = 2.5;
    src.Cnt = 7;
    src.Flag = true;
    src.OpDate = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    src.Pic = QByteArray("\x00\x01\x02", 3);
    src.DZFlagValue = 1;
    src.SetObjState(2);

    TTestRec target;
    const QString ownId = target.ID;
    // Copies the column values, the blob included, but the target keeps its own identifier and so
    // still stands for its own row.
    target.Assign(src);
    EXPECT_EQ(target.ID, ownId);
    EXPECT_EQ(target.Name, src.Name);
    EXPECT_EQ(target.Pic, src.Pic);
    EXPECT_EQ(target.OpDate, src.OpDate);
    EXPECT_TRUE(target.Flag);

    TOtherRec other;
    other.Name = QStringLiteral("x");
    TTestRec untouched;
    // Between different classes nothing is copied, not even a column both have, such as Name.
    // Assign gives no sign of it; CopyFrom returns false.
    untouched.Assign(other);
    EXPECT_TRUE(untouched.Name.isEmpty());
    EXPECT_FALSE(untouched.CopyFrom(other));

    // Unlike Assign, a clone takes over the identifier, the state and the reconciled flag, so it
    // stands for the same row as its source.
    std::unique_ptr<TTestRec> clone = src.CloneAs<TTestRec>();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.get(), &src);
    EXPECT_EQ(clone->ID, src.ID);
    EXPECT_EQ(clone->ObjState(), 2);
    EXPECT_EQ(clone->Cnt, 7);
    EXPECT_DOUBLE_EQ(clone->Qty, 2.5);
    EXPECT_EQ(clone->Pic, src.Pic);
    EXPECT_TRUE(clone->IsReconciled());
}

TEST(IoObjectTest, ValuesByColumnName)
{
    TTestRec r;
    r.SetValue(QStringLiteral("NAME"), QStringLiteral("砂"));
    r.SetValue(QStringLiteral("qty"), QStringLiteral("3.25"));
    r.SetValue(QStringLiteral("Flag"), 1);
    r.SetValue(QStringLiteral("Cnt"), true);
    r.SetValue(QStringLiteral("OpDate"), QStringLiteral("2024-05-06 09:05:07.000"));
    // An unknown name is skipped without an error, and so is a blob on the next line: Pic is still
    // empty further down.
    r.SetValue(QStringLiteral("NoSuchColumn"), 5);
    r.SetValue(QStringLiteral("Pic"), QByteArray("x"));
    EXPECT_EQ(r.Name, QStringLiteral("砂"));
    EXPECT_DOUBLE_EQ(r.Qty, 3.25);
    EXPECT_TRUE(r.Flag);
    EXPECT_EQ(r.Cnt, 1);
    EXPECT_EQ(r.OpDate, QDateTime(QDate(2024, 5, 6), QTime(9, 5, 7)));
    EXPECT_TRUE(r.Pic.isEmpty());
    r.SetValue(QStringLiteral("Flag"), QStringLiteral("False"));
    EXPECT_FALSE(r.Flag);

    // A flag is read out as an integer, not as a bool.
    EXPECT_EQ(r.Value(QStringLiteral("flag")).typeId(), QMetaType::Int);
    EXPECT_EQ(r.Value(QStringLiteral("qty")).toDouble(), 3.25);
    // For a blob or an unknown name GetValue leaves the caller's variable as it was, so a caller
    // has to give it a sensible value beforehand.
    QVariant keep(QStringLiteral("unchanged"));
    r.GetValue(QStringLiteral("Pic"), keep);
    r.GetValue(QStringLiteral("missing"), keep);
    EXPECT_EQ(keep.toString(), QStringLiteral("unchanged"));

    // Text that is no number throws; it is not stored as 0.
    EXPECT_THROW(r.SetValue(QStringLiteral("Cnt"), QStringLiteral("abc")), EDatabaseError);

    QByteArray data("stream content");
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    // The stream stands at byte 5, yet all 14 bytes must arrive, so loading does not depend on the
    // current position.
    buf.seek(5);
    EXPECT_TRUE(r.LoadStreamProperty(QStringLiteral("pic"), buf));
    EXPECT_EQ(r.Pic, data);
    EXPECT_FALSE(r.LoadStreamProperty(QStringLiteral("Name"), buf));
}
