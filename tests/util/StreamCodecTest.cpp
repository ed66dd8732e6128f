/*
 * Checks the binary form of integers, doubles, dates, strings and nested streams. Exact bytes are
 * compared first, then a record is written and read back in the same order, and last come
 * truncated inputs, which must raise EStreamError. The buffers live in memory, so each test can
 * also check positions and leftovers.
 */
#include "util/StreamCodec.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace senvara::util;

namespace {

template <class Fn>
QByteArray Written(Fn fn)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    fn(buf);
    return bytes;
}

TEST(StreamCodec, ByteLayouts)
{
    // Integers are four bytes with the lowest first: -2 is FFFFFFFE, hence fe ff ff ff.
    EXPECT_EQ(Written([](QIODevice &s) { StreamWriteInt32(s, -2); }).toHex(' '), QByteArray("fe ff ff ff"));
    EXPECT_EQ(Written([](QIODevice &s) { StreamWriteInt32(s, 0x01020304); }).toHex(' '), QByteArray("04 03 02 01"));
    EXPECT_EQ(Written([](QIODevice &s) { StreamWriteDouble(s, 1.5); }).toHex(' '),
              QByteArray("00 00 00 00 00 00 f8 3f"));
    EXPECT_EQ(
        Written([](QIODevice &s) { StreamWriteDateTime(s, QDateTime(QDate(1900, 1, 1), QTime(12, 0))); }).toHex(' '),
        QByteArray("00 00 00 00 00 00 04 40")); // 2.5 days
    EXPECT_EQ(Written([](QIODevice &s) { StreamWriteString(s, QStringLiteral("abc")); }).toHex(' '),
              QByteArray("03 00 00 00 61 62 63"));
    EXPECT_EQ(Written([](QIODevice &s) { StreamWriteString(s, QString()); }).toHex(' '), QByteArray("00 00 00 00"));
    // The length prefix counts encoded bytes, not characters: this one character takes two.
    EXPECT_EQ(Written([](QIODevice &s) { StreamWriteString(s, QStringLiteral("中")); }).toHex(' '),
              QByteArray("02 00 00 00 d6 d0"));
    QByteArray inner("xyz");
    QBuffer src(&inner);
    src.open(QIODevice::ReadOnly);
    // The source stands at position 2, yet all three bytes are expected, so the copy must not
    // start from the current position.
    src.seek(2);
    EXPECT_EQ(Written([&](QIODevice &s) { StreamWriteStream(s, src); }).toHex(' '), QByteArray("03 00 00 00 78 79 7a"));
}

TEST(StreamCodec, RoundTripOfARecordLayout)
{
    // The layout holds no type marks, so the reads below must follow the order of the writes
    // exactly.
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    const QDateTime when(QDate(2024, 5, 17), QTime(9, 30, 15, 500));
    StreamWriteInt32(out, 3);
    StreamWriteString(out, QStringLiteral("螺纹钢 HRB400"));
    StreamWriteDouble(out, -0.125);
    StreamWriteDateTime(out, when);
    StreamWriteString(out, QString());
    // The size is given because the data begins with a zero byte, which would otherwise end the
    // literal.
    QByteArray nestedBytes("\x00\x01\x02", 3);
    QBuffer nested(&nestedBytes);
    nested.open(QIODevice::ReadOnly);
    StreamWriteStream(out, nested);
    QByteArray none;
    QBuffer emptyNested(&none);
    emptyNested.open(QIODevice::ReadOnly);
    StreamWriteStream(out, emptyNested);
    out.close();

    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(StreamReadInt32(in), 3);
    EXPECT_EQ(StreamReadString(in), QStringLiteral("螺纹钢 HRB400"));
    EXPECT_DOUBLE_EQ(StreamReadDouble(in), -0.125);
    EXPECT_EQ(StreamReadDateTime(in), when);
    // Filled beforehand to show that reading an empty string clears the old value.
    QString s = QStringLiteral("old");
    StreamReadString(in, s);
    EXPECT_TRUE(s.isEmpty());
    QByteArray target("AB");
    QBuffer t(&target);
    t.open(QIODevice::ReadWrite);
    // The nested bytes go in at the current position, after AB, and the target is then rewound to
    // 0.
    t.seek(2);
    StreamReadStream(in, t);
    EXPECT_EQ(target, QByteArray("AB\x00\x01\x02", 5));
    EXPECT_EQ(t.pos(), 0);
    // Moved off 0 so that a rewind by the empty nested stream would show.
    t.seek(1);
    StreamReadStream(in, t); // empty nested stream: target untouched
    EXPECT_EQ(t.pos(), 1);
    EXPECT_EQ(target.size(), 5);
    EXPECT_TRUE(in.atEnd());
}

TEST(StreamCodec, TruncatedOrCorruptStreamsRaise)
{
    // Each input ends too early for its kind: three bytes for an integer, seven for a double, or a
    // length of 10 with nothing after it.
    const struct {
        const char *hex;
        int kind; // 0 int32, 1 double, 2 string, 3 nested stream
    } cases[] = {
        {"050000006162", 2}, // length 5, 2 bytes left
        {"ffffff7f61", 2},   // huge length: refused before reading
        {"0102 03", 0},      {"00000000000000", 1}, {"0a000000", 3}, {"", 0},
    };
    for (const auto &c : cases) {
        QByteArray bytes = QByteArray::fromHex(QByteArray(c.hex).replace(' ', ""));
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        QByteArray sink;
        QBuffer target(&sink);
        target.open(QIODevice::WriteOnly);
        EXPECT_THROW(
            {
                switch (c.kind) {
                case 0: StreamReadInt32(in); break;
                case 1: StreamReadDouble(in); break;
                case 2: StreamReadString(in); break;
                default: StreamReadStream(in, target); break;
                }
            },
            EStreamError)
            << c.hex;
        // A failed nested read must leave nothing half written in the target.
        EXPECT_TRUE(sink.isEmpty());
    }
    // A negative length reads as empty and consumes only the length.
    QByteArray neg = QByteArray::fromHex("feffffff07000000");
    // The first four bytes are -2 as a length; reading 7 next proves that no more than those were
    // consumed.
    QBuffer in(&neg);
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(StreamReadString(in), QString());
    EXPECT_EQ(StreamReadInt32(in), 7);
}

} // namespace
