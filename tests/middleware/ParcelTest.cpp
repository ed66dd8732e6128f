// The parcel: field lookup, puts over existing fields, block growth, encrypted fields, and a loader that takes
// nothing it cannot hold; random parcels go through the client's codec and the test peer's own codec both ways.
#include "middleware/Parcel.h"

#include "middleware/FieldCipher.h"
#include "platform/data/DataSet.h"
#include "support/MiddlewarePeer.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QTemporaryFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace senvara::middleware;
using testpeer::PeerParcel;

namespace {

// Shared by both codecs in this file. The enciphered text expected in
// EncryptedFieldsNeedTheKeyInForceAtFirstUse was made with this key, so changing a character here
// makes that comparison fail.
const QByteArray kKey = "0123456789abcdefghijkl";

// Four bytes, low byte first whatever the host's order, for patching counts, offsets and lengths
// into a byte form. A negative value goes in as its two's complement, so -1 becomes four bytes of
// 0xFF.
QByteArray Le32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

} // namespace

// A stored name is cut to 29 characters, but a name asked for is compared as given. A caller that
// puts a longer name must therefore ask with its first 29 characters.
TEST(Parcel, LookupByNameIgnoresCaseAndKeepsTwentyNineCharacters)
{
    TParcel p;
    p.PutInt64("SessionId", 42);
    EXPECT_EQ(p.GetInt64("SESSIONID"), 42);
    p.PutInt64("SESSIONID", 43); // the same field
    EXPECT_EQ(p.Count(), 1);
    EXPECT_EQ(p.GetInt64("sessionid"), 43);
    EXPECT_EQ(p.IndexOf(" SessionId"), -1) << "the name asked for is not trimmed";

    // 26 capitals and 14 small letters; the stored name is the capitals followed by "abc".
    const QByteArray longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"; // 40 characters
    p.PutRawString(longName, "v");
    EXPECT_FALSE(p.FieldExists(longName));
    EXPECT_EQ(p.GetRawString(longName.left(29)), "v");
    EXPECT_EQ(p.FieldName(1), longName.left(29));

    // Missing fields.
    EXPECT_EQ(p.GetInteger("Nothing"), 0);
    // Each getter answers a missing field with the zero value of its type, so a stored 0 and an
    // absent field look the same here; FieldExists tells them apart.
    EXPECT_EQ(p.GetInt64("Nothing"), 0);
    EXPECT_FALSE(p.GetBoolean("Nothing"));
    EXPECT_TRUE(p.GetRawString("Nothing").isEmpty());
    EXPECT_TRUE(p.GetString("Nothing").isEmpty());
}

// A field keeps the type and the attribute of its first put; a later put of the same type replaces
// the value alone. On a type conflict PutInteger leaves the field as it is without a word, while
// PutBinary returns false.
TEST(Parcel, PutsOverExistingFields)
{
    TParcel p;
    p.PutRawString("Text", "abc");
    p.PutInteger("Text", 7); // another type: nothing changes
    EXPECT_EQ(p.GetRawString("Text"), "abc");
    EXPECT_FALSE(p.PutBinary("Text", "bin")) << "PutBinary reports the other type";
    EXPECT_EQ(p.Count(), 1);

    // The third argument is the attribute: the second put passes 1, yet 3 is still read back
    // below.
    p.PutInteger("Number", 1, 3);
    p.PutInteger("Number", 2, 1);
    EXPECT_EQ(p.GetInteger("Number"), 2);
    EXPECT_EQ(p.FieldAttr(p.IndexOf("Number")), 3) << "the attribute stays";

    // A middle value replaced by a longer one, then by an empty one: the others stay readable, and the byte form
    // loads back to the same fields in the same order.
    TParcel q;
    q.PutString("First", QStringLiteral("第一"));
    q.PutRawString("Middle", "mm");
    q.PutInt64("Last", -5);
    // 20000 bytes do not fit the first 8192-byte block, so the block has to grow in the middle of
    // a replacement, with a field already stored on either side.
    q.PutRawString("Middle", QByteArray(20000, 'M'));
    EXPECT_EQ(q.GetString("First"), QStringLiteral("第一"));
    EXPECT_EQ(q.GetRawString("Middle"), QByteArray(20000, 'M'));
    EXPECT_EQ(q.GetInt64("Last"), -5);
    q.PutRawString("Middle", "");
    EXPECT_TRUE(q.GetRawString("Middle").isEmpty());
    EXPECT_EQ(q.GetInt64("Last"), -5);
    TParcel back;
    ASSERT_TRUE(back.LoadFromText(q.SaveToBytes()));
    // An emptied value is still a field: Middle keeps its place between First and Last and counts
    // as one of the three.
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.FieldName(0), "First");
    EXPECT_EQ(back.FieldName(2), "Last");
    EXPECT_EQ(back.GetString("First"), QStringLiteral("第一"));
    EXPECT_EQ(back.GetInt64("Last"), -5);
    EXPECT_EQ(back.DataSize(), q.DataSize());
}

// The block does not exist until the first put, then grows in units of 8192 bytes, and Clear gives
// it up again.
TEST(Parcel, BlockGrowsInWholeUnits)
{
    TParcel p;
    EXPECT_EQ(p.BlockSize(), 0);
    p.PutInteger("A", 1);
    EXPECT_EQ(p.BlockSize(), 8192);
    // 5152 bytes of directory and headroom: a value of 20000 bytes needs 25153 bytes, four units at once.
    p.PutBinary("Big", QByteArray(20000, 'b'));
    EXPECT_EQ(p.BlockSize(), 4 * 8192);
    // Fixed-size values past the end grow the block by one unit.
    TParcel q;
    // 8192 - 5152 - 4 = 3036 bytes leave room for exactly one 4-byte integer. "Fits" fills the
    // unit to its last byte without growth, and "Over" is the first value to need a second unit.
    q.PutBinary("Fill", QByteArray(8192 - 5152 - 4, 'f'));
    EXPECT_EQ(q.BlockSize(), 8192);
    q.PutInteger("Fits", 1);
    EXPECT_EQ(q.BlockSize(), 8192);
    q.PutInteger("Over", 2);
    EXPECT_EQ(q.BlockSize(), 2 * 8192);
    q.Clear();
    EXPECT_EQ(q.BlockSize(), 0);
    // An empty parcel still has a byte form: the 8-byte head with Count and DataSize both 0.
    EXPECT_EQ(q.SaveToBytes(), QByteArray(8, '\0'));
}

// The limit counts names, not puts. F0 to F127 fill the directory, so F128 would be the 129th
// field: PutInteger throws, PutBinary returns false, and neither leaves a trace in the count.
TEST(Parcel, HoldsAtMost128Fields)
{
    TParcel p;
    for (int i = 0; i < kParcelMaxFields; ++i)
        p.PutInteger(QByteArray(QByteArray("F") + QByteArray::number(i)), i);
    EXPECT_THROW(p.PutInteger("F128", 128), EParcelError);
    EXPECT_FALSE(p.PutBinary("F128", "x"));
    EXPECT_EQ(p.Count(), kParcelMaxFields);
    p.PutInteger("F5", 55); // replacing still works
    EXPECT_EQ(p.GetInteger("F5"), 55);
    // The full directory still frames in place: the header lands right after the headroom.
    const char *framed = p.FrameInPlace();
    // The length is passed explicitly because the form holds zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(QByteArray(framed, p.FramedLength()), p.SaveToFramedText());
}

// The cipher is set up by the first encrypted put and stays with the key it found then. SetKey
// must therefore come before that put; a later call does not change how fields are enciphered.
TEST(Parcel, EncryptedFieldsNeedTheKeyInForceAtFirstUse)
{
    TParcel p;
    EXPECT_THROW(p.PutEncryptedString("SystemFlag", QStringLiteral("Task_Request")), EKeyError)
        << "no encrypted field before a key is set";
    EXPECT_EQ(p.Count(), 0);
    p.SetKey(QByteArray(57, 'k')); // refused: too long
    // SetKey does not throw for the 57-byte key; the refusal shows in Key() staying empty.
    EXPECT_TRUE(p.Key().isEmpty());
    p.SetKey(kKey);
    p.PutEncryptedString("SystemFlag", QStringLiteral("Task_Request"));
    // Compared with a fixed text and not just read back, so that a change made alike to
    // enciphering and deciphering is still noticed.
    EXPECT_EQ(p.GetRawString("SystemFlag"), "23a+VMg83S7lxpHrhGQHv+");
    p.SetKey(QByteArray("another key")); // the cipher keeps the key of its first use
    p.PutEncryptedString("UserId", QStringLiteral("张三"));
    // The peer deciphers with the first key. Had "another key" taken effect, this text would not
    // come back.
    EXPECT_EQ(*PeerParcel::parse(p.SaveToBytes())->enc("UserId", kKey), QStringLiteral("张三"));
    // An empty text is stored as an empty value with no cipher text, and reads back as empty.
    p.PutEncryptedString("Empty", QString());
    EXPECT_TRUE(p.GetRawString("Empty").isEmpty());
    EXPECT_TRUE(p.GetEncryptedString("Empty").isEmpty());

    // What cannot be deciphered reads as the empty text.
    TParcel q;
    // With a key in force, the empty results below come from the values themselves and not from a
    // missing key.
    q.SetKey(kKey);
    q.PutRawString("Garbled", "not/base64");
    q.PutRawString("Short", "dYEZr6ndNp");
    EXPECT_TRUE(q.GetEncryptedString("Garbled").isEmpty());
    EXPECT_TRUE(q.GetEncryptedString("Short").isEmpty());
    EXPECT_TRUE(q.GetEncryptedString("Missing").isEmpty());
}

// Values pass between streams, datasets and the parcel. A target is emptied before it is written
// and stands at position 0 afterwards, so old content cannot survive behind a shorter new one.
TEST(Parcel, StreamsAndDataSets)
{
    TParcel p;
    QByteArray content = "stream content";
    QBuffer in(&content);
    in.open(QIODevice::ReadOnly);
    // PutStream takes the whole stream and not the rest from the current position: the comparison
    // with content further down includes the first five bytes. It leaves the source rewound.
    in.seek(5);
    EXPECT_TRUE(p.PutStream("Stream", &in));
    EXPECT_EQ(in.pos(), 0);
    // No stream is no error: it stores an empty value, and GetStream later empties its target with
    // it.
    EXPECT_TRUE(p.PutStream("None", nullptr));
    QByteArray target = "old";
    QBuffer out(&target);
    out.open(QIODevice::ReadWrite);
    EXPECT_TRUE(p.GetStream("Stream", out));
    EXPECT_EQ(target, content);
    EXPECT_EQ(out.pos(), 0);
    EXPECT_TRUE(p.GetStream("None", out));
    EXPECT_TRUE(target.isEmpty());

    // A file is emptied too: nothing of a longer old content stays behind the new one.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // Rewinds first and leaves the position at the end of the file, so the GetStream and
    // SaveToStream calls that follow it cannot count on starting at 0.
    const auto contentOf = [&file] {
        file.seek(0);
        return file.readAll();
    };
    file.write("an old content, longer than the new one");
    EXPECT_TRUE(p.GetStream("Stream", file));
    EXPECT_EQ(file.pos(), 0);
    EXPECT_EQ(contentOf(), content);
    EXPECT_TRUE(p.GetStream("None", file));
    EXPECT_TRUE(contentOf().isEmpty());
    file.write("an old content, longer than the new one, and then some more of it");
    EXPECT_TRUE(p.SaveToStream(file));
    EXPECT_EQ(contentOf(), p.SaveToBytes());
    // A stream that takes nothing is no success.
    QFile readOnly(file.fileName());
    // A second handle on the same file, opened for reading, makes every write fail; both calls
    // have to pass that on as false.
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_FALSE(p.GetStream("Stream", readOnly));
    EXPECT_FALSE(p.SaveToStream(readOnly));

    senvara::platform::TDataSet ds;
    ds.AddField(QStringLiteral("名称"), senvara::platform::TFieldType::String, 20);
    ds.AddField(QStringLiteral("数量"), senvara::platform::TFieldType::Float);
    ds.CreateDataSet();
    ds.Append();
    ds.SetValue(QStringLiteral("名称"), QStringLiteral("水泥"));
    ds.SetValue(QStringLiteral("数量"), 12.5);
    ds.Post();
    EXPECT_TRUE(p.PutDataSet("Dataset", ds));
    TParcel back;
    // The dataset is read from a reloaded byte form, so its image is shown to survive the whole
    // way and not just a put and a get on one object.
    ASSERT_TRUE(back.LoadFromText(p.SaveToBytes()));
    senvara::platform::TDataSet read;
    ASSERT_TRUE(back.GetDataSet("Dataset", read));
    ASSERT_EQ(read.RecordCount(), 1);
    EXPECT_EQ(read.Value(QStringLiteral("名称")).toString(), QStringLiteral("水泥"));
    EXPECT_DOUBLE_EQ(read.Value(QStringLiteral("数量")).toDouble(), 12.5);
    EXPECT_FALSE(back.GetDataSet("Missing", read));
    EXPECT_EQ(read.RecordCount(), 1) << "a missing value leaves the dataset alone";
    back.PutBinary("Junk", "not a dataset image");
    EXPECT_FALSE(back.GetDataSet("Junk", read));

    // A date-time so far from day 0 that its day and time of day overflow is refused with the image.
    const auto dateImage = [](qint64 wall) {
        QByteArray image;
        QDataStream ds(&image, QIODevice::WriteOnly);
        // QDataStream's encoding of some types depends on its version, so it is fixed here and
        // does not follow the Qt in use.
        ds.setVersion(QDataStream::Qt_6_0);
        ds << quint32(0x53564453) << quint32(1) << qint32(1) << QStringLiteral("日期")
           << quint8(senvara::platform::TFieldType::DateTime) << qint32(0) << qint64(1) << quint8(0) << wall;
        return image;
    };
    struct Case {
        qint64 wall;
        bool ok;
    };
    // The accepted range includes both 2^62 and -2^62; 2^62 + 1 is the first value refused above
    // it. The smallest qint64 is listed because its negation does not fit the type, which would
    // trip a check on the absolute value.
    const Case cases[] = {
        {0, true},
        {qint64(1) << 62, true},
        {-(qint64(1) << 62), true},
        {(qint64(1) << 62) + 1, false},
        {std::numeric_limits<qint64>::min(), false},
        {std::numeric_limits<qint64>::max(), false},
    };
    for (const Case &c : cases) {
        back.PutBinary("Dates", dateImage(c.wall));
        senvara::platform::TDataSet dates;
        EXPECT_EQ(back.GetDataSet("Dates", dates), c.ok) << c.wall;
        if (c.ok) {
            EXPECT_EQ(dates.RecordCount(), 1) << c.wall;
        }
    }
}

// Starts from a valid byte form and spoils one number at a time, so each refusal can be traced to
// one rule. A refused load leaves the parcel empty and does not restore what it held.
TEST(Parcel, LoaderRefusesWhatItCannotHold)
{
    TParcel good;
    good.PutInteger("A", 5);
    good.PutRawString("B", "xy");
    const QByteArray form = good.SaveToBytes(); // 2 fields, 6 data bytes; entry B first, then A
    // The 8-byte head is followed by entries of 40 bytes, with the value's offset at +32 and its
    // length at +36. Here A has offset 0 and length 4, B offset 4 and length 2; the data starts at
    // 88 and the form is 94 bytes long.
    const int entryB = 8, entryA = 48;
    // Overwrites as many bytes as it is given, so the copy keeps its length and no later position
    // shifts.
    const auto with = [&form](int at, const QByteArray &bytes) {
        QByteArray b = form;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    struct Case {
        const char *what;
        QByteArray bytes;
        bool ok;
        int count;
    };
    // In numbers: B with length 3 would end at 4 + 3 = 7, past the 6 data bytes; B at offset 0
    // would lie over A's bytes 0 to 3; B at offset 5 would leave byte 4 to no field.
    const Case cases[] = {
        {"the byte form as written", form, true, 2},
        {"with bytes after it", form + "tail", true, 2},
        {"Count 0 whatever DataSize says", Le32(0) + Le32(12345), true, 0},
        {"seven bytes", QByteArray(7, '\0'), false, 0},
        {"fewer bytes than promised", form.left(form.size() - 1), false, 0},
        {"Count 129", with(0, Le32(129)), false, 0},
        {"Count negative", with(0, Le32(-1)), false, 0},
        {"DataSize negative", with(4, Le32(-6)), false, 0},
        {"DataSize beyond the frame limit", with(4, Le32(kMaxFrameLength + 1)) + QByteArray(64, '\0'), false, 0},
        {"a value past the data area", with(entryB + 36, Le32(3)), false, 0},
        {"a negative offset", with(entryA + 32, Le32(-4)), false, 0},
        {"a negative length", with(entryB + 36, Le32(-2)), false, 0},
        {"values overlapping", with(entryB + 32, Le32(0)), false, 0},
        {"an integer of two bytes", with(entryA + 36, Le32(2)), false, 0},
        {"a gap before the last value", with(entryB + 32, Le32(5)), false, 0},
    };
    for (const Case &c : cases) {
        TParcel p;
        p.PutInteger("Earlier", 1); // loading replaces what was there
        EXPECT_EQ(p.LoadFromText(c.bytes), c.ok) << c.what;
        EXPECT_EQ(p.Count(), c.count) << c.what;
        if (!c.ok) {
            EXPECT_FALSE(p.FieldExists("Earlier")) << c.what;
        }
    }
    // The stream form reads from its position and leaves it after the byte form.
    QByteArray streamed = "xx" + form + "yy";
    QBuffer stream(&streamed);
    stream.open(QIODevice::ReadOnly);
    stream.seek(2);
    TParcel p;
    ASSERT_TRUE(p.LoadFromStream(stream));
    // 2 + 94 = 96: the two bytes behind the form are left unread for whoever reads the stream
    // next.
    EXPECT_EQ(stream.pos(), 2 + form.size());
    EXPECT_EQ(p.GetRawString("B"), "xy");
}

// Builds the same fields in both codecs, then compares the byte forms and reads each one with the
// other side's decoder.
TEST(Parcel, RandomParcelsThroughBothCodecs)
{
    // The fixed seed makes a run repeatable with the same build, so a failing round can be met
    // again.
    std::mt19937 rng(76);
    // Gives 0 to n - 1; n must be at least 1, since 0 would divide by zero.
    const auto below = [&rng](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 200; ++round) {
        TParcel ours;
        ours.SetKey(kKey);
        PeerParcel theirs;
        // 0 to 128 fields, so both the empty parcel and the full directory can come up.
        const int fields = below(kParcelMaxFields + 1);
        for (int f = 0; f < fields; ++f) {
            // Unique names of 1 to 40 characters, unique in their first 29.
            const QByteArray name =
                QByteArray("f") + QByteArray::number(f) + QByteArray(below(40), char('a' + below(26)));
            // The client cuts the name itself; the peer is handed the cut name so that both store
            // the same one.
            const QByteArray stored = name.left(29);
            switch (below(6)) {
            case 0: {
                const qint32 v = qint32(rng());
                ours.PutInteger(name, v);
                theirs.addI32(stored, v);
                break;
            }
            case 1: {
                // One draw has 32 bits, so two are joined to cover the whole 64-bit range,
                // negative values included; the shift binds before the "or".
                const qint64 v = qint64(rng()) << 32 | rng();
                ours.PutInt64(name, v);
                theirs.addI64(stored, v);
                break;
            }
            case 2: {
                const bool v = below(2);
                ours.PutBoolean(name, v);
                theirs.addBool(stored, v);
                break;
            }
            case 3: {
                // Two times in three the value is shorter than 300 bytes, otherwise it may reach
                // 29999 and need several block units. Length 0 is possible in both cases.
                QByteArray v(below(3) ? below(300) : below(30000), Qt::Uninitialized);
                for (char &c : v)
                    c = char(rng());
                ours.PutRawString(name, v);
                theirs.addRaw(stored, v);
                break;
            }
            case 4: {
                const QString v = QStringLiteral("材料%1-").arg(rng()).repeated(below(5));
                ours.PutString(name, v);
                theirs.addText(stored, v);
                break;
            }
            case 5: {
                // repeated(0) gives the empty text, which brings the uncoded empty value into the
                // comparison as well.
                const QString v = QStringLiteral("密%1").arg(rng()).repeated(below(4));
                ours.PutEncryptedString(name, v);
                theirs.addEnc(stored, v, kKey);
                break;
            }
            }
        }
        // Ours → the peer's decoder, field by field.
        const QByteArray ourForm = ours.SaveToBytes();
        const auto parsed = PeerParcel::parse(ourForm);
        ASSERT_TRUE(parsed) << round;
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(parsed->fields.size(), theirs.fields.size());
        for (int f = 0; f < fields; ++f) {
            EXPECT_EQ(parsed->fields[f].name, theirs.fields[f].name);
            EXPECT_EQ(parsed->fields[f].type, theirs.fields[f].type);
            EXPECT_EQ(parsed->fields[f].value, theirs.fields[f].value) << theirs.fields[f].name.toStdString();
        }
        // The peer's encoder → ours: the same bytes, and each value read back by its getter.
        EXPECT_EQ(theirs.bytes(), ourForm);
        TParcel back;
        back.SetKey(kKey);
        // The peer's framed text is its byte form behind a header that ends with '\r'. Cutting
        // after the first '\r' leaves the form, and a byte 13 inside the data does no harm.
        ASSERT_TRUE(back.LoadFromText(theirs.framed().mid(theirs.framed().indexOf('\r') + 1)));
        for (const testpeer::PeerField &f : theirs.fields) {
            switch (f.type) {
            case 6: EXPECT_EQ(back.GetInteger(f.name), theirs.i32(f.name)); break;
            case 7: EXPECT_EQ(back.GetInt64(f.name), theirs.i64(f.name)); break;
            case 11: EXPECT_EQ(back.GetBoolean(f.name), theirs.flag(f.name)); break;
            case 0x22: EXPECT_EQ(back.GetString(f.name), theirs.text(f.name)); break;
            default:
                EXPECT_EQ(back.GetRawString(f.name), f.value);
                // Raw and encrypted fields both arrive here. The deciphered texts are compared
                // just where the peer's decoder yields one; otherwise the raw bytes above are the
                // whole check.
                if (auto clear = theirs.enc(f.name, kKey); clear && !f.value.isEmpty()) {
                    EXPECT_EQ(back.GetEncryptedString(f.name), *clear);
                }
            }
        }
        // Framing in place also has to work on a parcel filled by loading, not just on one built
        // by puts.
        const char *inPlace = back.FrameInPlace();
        EXPECT_EQ(QByteArray(inPlace, back.FramedLength()), theirs.framed());
    }
}
