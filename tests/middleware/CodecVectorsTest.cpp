// The byte formats of the middleware protocol against fixed vectors: parcel byte and framed forms, the text
// envelope, the field cipher (block function and text form), payload compression, the handshake proof and the
// address test.
#include "middleware/Compression.h"
#include "middleware/FieldCipher.h"
#include "middleware/Parcel.h"
#include "middleware/SystemHelpers.h"
#include "middleware/TextEnvelope.h"
#include "support/MiddlewarePeer.h"
#include "util/TextScramble.h"

#include <QString>
#include <gtest/gtest.h>

using namespace senvara::middleware;

namespace {

// Pins the protocol's byte layouts to literal expected values, so that a change in an encoder
// shows even when its decoder changes with it. Most tests encode a known input, compare the bytes,
// then decode them again; others feed damaged or badly formed input and expect a refusal. The
// cipher and the handshake are also compared with the test peer's separate implementation, and
// both use the one test key. The tests share no changing state and can run in any order.
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Parcel names fill a fixed field of 30 bytes, padded with spaces, so a one-letter name takes 29
// of them.
QByteArray Name(char first)
{
    return QByteArray(1, first) + QByteArray(29, ' ');
}

// 22 bytes long, which is within the cipher's limit of 56. The literal cipher texts and the
// handshake proof below were made with this key, so changing it invalidates them all.
const QByteArray kTestKey = "0123456789abcdefghijkl";

} // namespace

// A parcel is an entry count and a data size, four bytes each with the low byte first, then
// 40-byte entries, then the data they point into. The framed form puts the decimal length and a
// carriage return in front.
TEST(CodecVectors, ParcelByteAndFramedForms)
{
    TParcel empty;
    EXPECT_EQ(empty.SaveToBytes(), QByteArray(8, '\0'));
    EXPECT_EQ(empty.SaveToFramedText(), QByteArray("8\r") + QByteArray(8, '\0'));

    TParcel one;
    one.PutInteger("A", 5);
    // After the name come two single bytes, then the value's offset in the data area (0) and its
    // length (4). The whole parcel is 8 + 40 + 4 = 52 bytes.
    const QByteArray entryA = Name('A') + Hex("01 06 00000000 04000000");
    const QByteArray oneForm = Hex("01000000 04000000") + entryA + Hex("05000000");
    EXPECT_EQ(one.SaveToBytes(), oneForm);
    EXPECT_EQ(oneForm.size(), 52);
    EXPECT_EQ(one.SaveToFramedText(), "52\r" + oneForm);

    one.PutRawString("B", "xy");
    // The later entry B stands before A, yet its value is appended after A's: offset 4, length 2.
    // Entry order and data order therefore differ, and readers must follow the offsets. The size
    // is 8 + 2 × 40 + 6 = 94.
    const QByteArray twoForm =
        Hex("02000000 06000000") + Name('B') + Hex("01 20 04000000 02000000") + entryA + Hex("05000000") + "xy";
    EXPECT_EQ(one.SaveToBytes(), twoForm);
    EXPECT_EQ(one.SaveToFramedText(), "94\r" + twoForm);
    // Framing inside the block gives the same bytes as the framed text.
    const char *inPlace = one.FrameInPlace();
    EXPECT_EQ(QByteArray(inPlace, one.FramedLength()), "94\r" + twoForm);
}

// An envelope is the code page in four hex digits, the length, the body and a check. The check is
// the code page XOR the length: 03A8 (936) with length 3 gives 03AB.
TEST(CodecVectors, TextEnvelope)
{
    struct Case {
        QByteArray ansi;
        QByteArray envelope;
    };
    const Case cases[] = {
        {"", "03A8000003A8"},
        {"abc", "03A80003abc03AB"},
        {Hex("D6D0CEC4"), "03A80004" + Hex("D6D0CEC4") + "03AC"}, // 中文 in GBK
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EncodeCodePagedBytes(c.ansi, 936), c.envelope) << c.envelope.toStdString();
        EXPECT_EQ(EncodeCodePagedBytes(c.ansi, 0), c.envelope) << "code page 0 is the system's, 936";
    }
    EXPECT_EQ(EncodeCodePagedText(QStringLiteral("中文")), cases[2].envelope);
    EXPECT_EQ(DecodeCodePagedText(cases[2].envelope), QStringLiteral("中文"));
    EXPECT_EQ(DecodeCodePagedBytes("03a80003abc03ab"), "abc") << "lower-case hex is read too";

    // A body of 70000 bytes carries its length as packed BCD.
    const QByteArray big = EncodeCodePagedBytes(QByteArray(70000, 'z'));
    // 70000 does not fit in four hex digits, so four BCD bytes replace them. The check keeps the
    // low 16 bits of the XOR: 70000 is 11170 in hex, and with 03A8 that gives 112D8, written as
    // 12D8.
    EXPECT_EQ(big.mid(4, 4), Hex("00070000"));
    EXPECT_EQ(big.right(4), "12D8");
    EXPECT_EQ(DecodeCodePagedBytes(big), QByteArray(70000, 'z'));

    // The UTF-16 body that other writers use: 2 × L bytes.
    const QString wide = QStringLiteral("材料");
    // The length field says 2 while the body has 4 bytes. A body of twice the stated length is how
    // the decoder recognises UTF-16; a body of exactly that length is read in the code page.
    const QByteArray utf16(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
    EXPECT_EQ(DecodeCodePagedText(QByteArray(QByteArray("03A80002") + utf16 + "03AA")), wide);

    // Invalid envelopes read as the empty text.
    for (const QByteArray &bad : {QByteArray("03A80003abc03AC"),  // wrong check
                                  QByteArray("00030003abcXYZW"),  // a check that is no number (the right one is 0)
                                  QByteArray("00000003abc0003"),  // code page 0
                                  QByteArray("03A80003abcd03AB"), // body not a multiple of the length
                                  QByteArray("03A8000003A8"),     // the empty text's own envelope
                                  QByteArray("03A8"), QByteArray()})
        EXPECT_TRUE(DecodeCodePagedBytes(bad).isEmpty()) << bad.toStdString();
    EXPECT_EQ(WideToAnsi(QStringLiteral("a€b"), 1252), Hex("618062"));
    EXPECT_EQ(WideToAnsi(QStringLiteral("a中b"), 1252), "a?b") << "a character the page lacks becomes ?";
    // A code page the system cannot convert to: the conversion fails, and so does the envelope's UTF-16 body.
    EXPECT_TRUE(WideToAnsi(QStringLiteral("abc"), 12345).isEmpty());
    // Both envelopes below have a correct check (04E4 XOR 2 = 04E6, 3039 XOR 2 = 303B), so the
    // second can come back empty only because its code page cannot be converted to.
    const QString ab = QStringLiteral("ab");
    const QByteArray abUtf16(reinterpret_cast<const char *>(ab.utf16()), 4);
    EXPECT_EQ(DecodeCodePagedBytes(QByteArray(QByteArray("04E40002") + abUtf16 + "04E6")), "ab") << "code page 1252";
    EXPECT_TRUE(DecodeCodePagedBytes(QByteArray(QByteArray("30390002") + abUtf16 + "303B")).isEmpty())
        << "code page 12345";
}

// Tests the bare 8-byte block step, without padding or text form. Both calls work in place, so the
// same buffer must hold the cipher text after the first and the plain text again after the second.
TEST(CodecVectors, BlowfishBlockFunction)
{
    struct Case {
        const char *key, *plain, *cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    };
    for (const Case &c : cases) {
        TFieldCipher cipher;
        cipher.SetKey(Hex(c.key));
        QByteArray block = Hex(c.plain);
        cipher.EncryptBlock(reinterpret_cast<unsigned char *>(block.data()));
        EXPECT_EQ(block.toHex().toUpper(), QByteArray(c.cipher)) << c.key;
        cipher.DecryptBlock(reinterpret_cast<unsigned char *>(block.data()));
        EXPECT_EQ(block, Hex(c.plain));
    }
}

// The text form pads the input to whole 8-byte blocks and writes six bits per symbol, with no
// trailing = signs. Its alphabet uses + and -, and / is refused. Empty text stays empty in both
// directions and gets no padding block.
TEST(CodecVectors, FieldCipherTexts)
{
    struct Case {
        QByteArray plain, cipher;
    };
    const Case cases[] = {
        {"Task_Request", "23a+VMg83S7lxpHrhGQHv+"},
        {"Message_Request", "OZOaGI-O1PB-IJ3DEScYOE"},
        {"Addressing_Request", "D+iPb1jzRHe9OIsba9gzmR9i03DfiLxR"},
        {"1234567", "dYEZr6ndNpw"},
        {"", ""},
    };
    TFieldCipher cipher;
    cipher.SetKey(kTestKey);
    for (const Case &c : cases) {
        EXPECT_EQ(cipher.EncryptString(c.plain), c.cipher) << c.plain.toStdString();
        EXPECT_EQ(cipher.DecryptString(c.cipher), c.plain);
        EXPECT_EQ(testpeer::PeerEncrypt(kTestKey, c.plain), c.cipher) << "the peer's own cipher agrees";
    }
    // Sizes: 7 bytes are one block (11 symbols), 8 bytes two (the second all padding), 16 bytes three.
    for (const auto &[length, symbols] : {std::pair{7, 11}, {8, 22}, {16, 32}}) {
        EXPECT_EQ(cipher.EncryptString(QByteArray(length, 'k')).size(), symbols) << length;
    }

    struct Refusal {
        const char *what;
        std::function<void()> call;
        const char *message;
    };
    // Must stay without a key: the "no key" case below captures it by reference.
    TFieldCipher unkeyed;
    const Refusal refusals[] = {
        {"57-byte key", [] { TFieldCipher().SetKey(QByteArray(57, 'k')); },
         "Blowfish: Key must be between 1 and 56 bytes"},
        {"empty key", [] { TFieldCipher().SetKey(QByteArray()); }, "Blowfish: Key must be between 1 and 56 bytes"},
        {"no key", [&] { unkeyed.EncryptString("x"); }, "Blowfish: Key not set"},
        {"10 symbols (7 bytes)", [&] { cipher.DecryptString("dYEZr6ndNp"); }, "Blowfish: Input not valid - too short"},
        {"bad symbol", [&] { cipher.DecryptString("dYEZr6ndN/w"); },
         "Blowfish: Error converting from Base64 - invalid character"},
    };
    for (const Refusal &r : refusals) {
        // The message is compared as well as the type, so a call refused for a different reason
        // still fails the test. An exception of an unrelated type is not caught here and fails the
        // test too.
        try {
            r.call();
            ADD_FAILURE() << r.what << " was accepted";
        } catch (const ECipherError &e) {
            EXPECT_STREQ(e.what(), r.message) << r.what;
        }
    }
    // The longest key allowed, one byte below the refused 57.
    EXPECT_NO_THROW(TFieldCipher().SetKey(QByteArray(56, 'k')));
    // 13 symbols carry 78 bits, or 9 whole bytes: enough for one block, but not a multiple of 8.
    EXPECT_THROW(cipher.DecryptString("dYEZr6ndNpwdY"), EInputError) << "not a whole number of blocks";
}

// LZO payloads start with the unpacked size. Below 32768 it is one 16-bit word, low byte first.
// From there on, the word holds the low 15 bits with its top bit set, and a second word counts the
// multiples of 32768.
TEST(CodecVectors, PayloadCompression)
{
    struct Case {
        QByteArray data;
        QByteArray lzo; // empty: only the header is checked
        QByteArray header;
    };
    // In the 64-byte case, 02 announces 5 literal bytes, the next four bytes copy 44 bytes from
    // earlier output, and 0C announces the last 15 literals: 5 + 44 + 15 = 64. For 100000 the
    // first word is 86A0 in hex: the top bit, plus 06A0, which is 1696.
    const Case cases[] = {
        {QByteArray(), Hex("0000"), Hex("0000")},
        {"0123456789", Hex("0A00 1B") + "0123456789", Hex("0A00")},
        {QByteArray(64, 'a'), Hex("4000 02 6161616161 20 0B 10 00 0C") + QByteArray(15, 'a'), Hex("4000")},
        {QByteArray(32768, 'q'), {}, Hex("00800100")},
        {QByteArray(100000, 'r'), {}, Hex("A08603 00") /* 100000 = 1696 + 32768 × 3 */},
        // As compressible as data get: the decoder's limit on the expansion must let it through.
        {QByteArray(10000000, '\0'), {}, Hex("80963101") /* 10000000 = 5760 + 32768 × 305 */},
    };
    for (const Case &c : cases) {
        QByteArray packed, back;
        ASSERT_TRUE(CompressByMode(QStringLiteral("LZO"), c.data, packed)) << c.data.size();
        if (!c.lzo.isEmpty()) {
            EXPECT_EQ(packed.toHex(' '), c.lzo.toHex(' ')) << c.data.size();
        }
        EXPECT_TRUE(packed.startsWith(c.header)) << packed.left(4).toHex().toStdString();
        ASSERT_TRUE(DecompressByMode(QStringLiteral("LZO"), packed, back));
        EXPECT_EQ(back, c.data);
        // The block form writes the same bytes into the room reserved for them, header included, and not
        // one byte past it.
        const qsizetype room = LzoMaxCompressedSize(c.data.size());
        // The 16 extra bytes are a guard. They lie past the reserved room, and a changed one shows
        // that the compressor wrote too far.
        QByteArray block(room + 16, '\x5A');
        EXPECT_EQ(LzoCompressBlock(c.data, block.data()), packed.size()) << c.data.size();
        EXPECT_EQ(block.left(packed.size()), packed) << c.data.size();
        EXPECT_EQ(block.mid(room), QByteArray(16, '\x5A')) << c.data.size();
    }
    // Data that do not compress at all still fit the room reserved.
    QByteArray noise(100000, Qt::Uninitialized);
    // A fixed seed gives the same noise on every run. The top byte of each step is used because
    // the low bits of such a generator repeat after short cycles.
    quint32 x = 12345;
    for (char &b : noise)
        b = char((x = x * 1103515245u + 12345u) >> 24);
    QByteArray noisePacked, noiseBack;
    ASSERT_TRUE(LzoCompressStream(noise, noisePacked));
    EXPECT_GT(noisePacked.size(), noise.size());
    EXPECT_LE(noisePacked.size(), LzoMaxCompressedSize(noise.size()));
    ASSERT_TRUE(LzoDecompressStream(noisePacked, noiseBack));
    EXPECT_EQ(noiseBack, noise);

    QByteArray gz, back;
    ASSERT_TRUE(CompressByMode(QStringLiteral("GZIP"), QByteArray("hello"), gz));
    // Ten header bytes with time and flags zero, the deflate data, then the CRC and the length 5,
    // both low byte first. With no time stamp in the header, the output can be compared as a
    // constant.
    EXPECT_EQ(gz.toHex(' '), Hex("1F8B0800000000000000 CB48CDC9C90700 86A61036 05000000").toHex(' '));
    // Only the capitals select LZO; anything else is gzip.
    for (const char *mode : {"lzo", "GZIP", "", "Lzo"}) {
        QByteArray packed;
        ASSERT_TRUE(CompressByMode(QString::fromLatin1(mode), QByteArray("payload"), packed));
        EXPECT_TRUE(packed.startsWith(Hex("1F8B0800000000000000"))) << mode;
    }
    ASSERT_TRUE(CompressByMode(QStringLiteral("GZIP"), QByteArray(), gz));
    // The CRC and the length of empty data are both zero, hence the eight zero bytes at the end.
    EXPECT_TRUE(gz.startsWith(Hex("1F8B0800000000000000")) && gz.endsWith(QByteArray(8, '\0')));
    ASSERT_TRUE(DecompressByMode(QStringLiteral("GZIP"), gz, back));
    EXPECT_TRUE(back.isEmpty());
}

TEST(CodecVectors, DamagedPayloadsAreRefused)
{
    const QByteArray data = QByteArray("a payload that compresses: ").repeated(50);
    QByteArray gz, lzo, out;
    ASSERT_TRUE(GzipCompress(data, gz));
    ASSERT_TRUE(LzoCompressStream(data, lzo));

    QByteArray badCrc = gz;
    // The last eight bytes of a gzip member are the CRC and then the length. This flips one bit in
    // the first CRC byte, and the change below sets the highest length byte, claiming 16777216
    // bytes too many.
    badCrc[badCrc.size() - 8] = char(badCrc[badCrc.size() - 8] ^ 1);
    QByteArray badLength = gz;
    badLength[badLength.size() - 1] = 1;
    QByteArray withName = gz; // a member with a file name and a comment is read past them
    // Flag 8 announces a file name and 16 a comment. Both are zero-terminated and follow the ten
    // fixed header bytes, hence the insertion at 10. The explicit 17 keeps the zeros inside the
    // literal: 9 bytes for the name, 8 for the comment.
    withName[3] = char(8 | 16);
    withName.insert(10, QByteArray("name.txt\0comment\0", 17));
    QByteArray lzoLonger = lzo; // the header promises more than the data give
    // The data are 27 × 50 = 1350 bytes, 0546 in hex, so the low byte goes from 46 to 47 without a
    // carry and the header promises 1351.
    lzoLonger[0] = char(lzoLonger[0] + 1);
    // The original header is one word, which mid(2) drops. The new one claims 32767 + 65535 ×
    // 32768 = 2147483647 bytes, so the refusal has to come from the size limit.
    QByteArray lzoHuge = Hex("FFFF FFFF") + lzo.mid(2);

    struct Case {
        const char *what;
        QString mode;
        QByteArray input;
        bool ok;
    };
    // Flag 32 is a reserved bit in the gzip format, so a reader cannot know what would follow the
    // header and must refuse it. One byte of LZO is less than the shortest size header.
    const Case cases[] = {
        {"gzip as written", "GZIP", gz, true},
        {"gzip with name and comment", "GZIP", withName, true},
        {"gzip with a wrong CRC", "GZIP", badCrc, false},
        {"gzip with a wrong length", "GZIP", badLength, false},
        {"gzip cut short", "GZIP", gz.left(gz.size() - 3), false},
        {"gzip with flags of 32", "GZIP", gz.left(3) + char(32) + gz.mid(4), false},
        {"not gzip", "GZIP", QByteArray(40, 'x'), false},
        {"lzo as written", "LZO", lzo, true},
        {"lzo cut short", "LZO", lzo.left(lzo.size() / 2), false},
        {"lzo header longer than its data", "LZO", lzoLonger, false},
        {"lzo header beyond the payload limit", "LZO", lzoHuge, false},
        {"lzo of one byte", "LZO", Hex("05"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DecompressByMode(c.mode, c.input, out), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(out, data) << c.what;
        }
    }
}

TEST(CodecVectors, HandshakeProof)
{
    // The transfer key scrambled with the decimal connection id, as a node server proves that it knows it.
    const QByteArray proof = "A5E12561A4EC147C838FFE5688DF72E178EB62FD58F752";
    // The proof is 23 bytes in hex: the start value A5 itself, then one byte for each of the 22
    // key characters. As the start value travels in front, UnscrambleText needs only the
    // connection id.
    EXPECT_EQ(testpeer::PeerScramble(kTestKey, "4660", 0xA5), proof);
    EXPECT_EQ(senvara::util::UnscrambleText(QString::fromLatin1(proof), QStringLiteral("4660")),
              QString::fromLatin1(kTestKey));
    // The neighbouring id must not yield the key, which ties a proof to its own connection.
    EXPECT_NE(senvara::util::UnscrambleText(QString::fromLatin1(proof), QStringLiteral("4661")),
              QString::fromLatin1(kTestKey));
}

TEST(CodecVectors, DottedAddresses)
{
    struct Case {
        const char *text;
        bool ok;
    };
    const Case cases[] = {
        {"127.0.0.1", true},   {"192.168.100.200", true}, {"1.2.3.4", true},     {"0.0.0.0", false},
        {"localhost", false},  {"1.2.3.4.5", false},      {"1.2.3.1000", false}, {"1.2.3.256", false},
        {"256.1.1.1", false},  {"1..2.3", false},         {"1.2.3.4 ", false},   {"", false},
        {"1234.1.1.1", false}, {"255.255.255.255", true}, {"1.2.3.4444", false}, {"a.b.c.d", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsIPv4Address(QString::fromLatin1(c.text)), c.ok) << c.text;
    }
}
