/*
 * Checks DES encryption in three forms: raw bytes, text to bytes, and text to hex digits. Text is
 * turned into GBK bytes before it is enciphered, and decryption goes the same way back, so the
 * tests compare the forms with each other as well as with a known result. The last test covers the
 * GBK conversion on its own.
 */
#include "util/DesHex.h"

#include "platform/core/AnsiText.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::util;

namespace {

TEST(DesHex, MatchesThePublishedTestVector)
{
    const QByteArray key = QByteArray::fromHex("133457799BBCDFF1");
    const QByteArray cipher = DesEncryptBytes(QByteArray::fromHex("0123456789ABCDEF"), key);
    EXPECT_EQ(cipher.toHex(), QByteArray("85e813540f0ab405"));
    EXPECT_EQ(DesDecryptBytes(cipher, key).toHex(), QByteArray("0123456789abcdef"));
}

TEST(DesHex, RoundTripsTextsOfEveryLength)
{
    const QString key = QStringLiteral("k3y");
    struct Case {
        QString text;
        int hexDigits;
    };
    // Output comes in blocks of 8 bytes, or 16 hex digits: 3 bytes fill one block, exactly 8 still
    // need only one, and 9 need two. Empty text gives empty output, and -1 skips the length check.
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 16},
        {QStringLiteral("abcdefgh"), 16},
        {QStringLiteral("abcdefghi"), 32},
        {QStringLiteral("数据源"), 16}, // 6 GBK bytes
        {QStringLiteral("Provider=PostgreSQL;Data Source=10.0.0.5:5432;Initial Catalog=项目;User ID=sa;Password=p,w"),
         -1},
    };
    for (const Case &c : cases) {
        const QString hex = DesEncryptToHex(c.text, key);
        if (c.hexDigits >= 0) {
            EXPECT_EQ(hex.size(), c.hexDigits) << c.text.toStdString();
        }
        // Hex is written in lower case, but upper case is read back as well.
        EXPECT_EQ(hex, hex.toLower());
        EXPECT_EQ(DesDecryptFromHex(hex, key), c.text);
        EXPECT_EQ(DesDecryptFromHex(hex.toUpper(), key), c.text);
    }
}

TEST(DesHex, EnciphersTheGbkBytesOfTheText)
{
    // Texts stored by earlier installations hold GBK bytes: "中文" is D6 D0 CE C4.
    const QByteArray cipher = DesEncryptBytes(QByteArray("\xD6\xD0\xCE\xC4"), QByteArray("key"));
    EXPECT_EQ(DesEncryptString(QStringLiteral("中文"), QStringLiteral("key")), cipher);
    EXPECT_EQ(DesDecryptFromHex(QString::fromLatin1(cipher.toHex()), QStringLiteral("key")), QStringLiteral("中文"));
}

TEST(DesHex, KeysAreFilledAndCutToEightBytes)
{
    const QString text = QStringLiteral("连接串");
    // A short key is filled with zero characters to 8, and anything past the eighth is ignored.
    EXPECT_EQ(DesEncryptToHex(text, QStringLiteral("abc")),
              DesEncryptToHex(text, QStringLiteral("abc") + QString(5, QChar(0))));
    EXPECT_EQ(DesEncryptToHex(text, QStringLiteral("12345678")), DesEncryptToHex(text, QStringLiteral("12345678tail")));
    // DES ignores the lowest bit of each key byte. '8' (0x38) and '0' (0x30) differ in a higher
    // bit, so the results differ; '9' (0x39) in place of '0' would not show a difference.
    EXPECT_NE(DesEncryptToHex(text, QStringLiteral("12345678")), DesEncryptToHex(text, QStringLiteral("12345670")));
}

TEST(DesHex, BadInputRaisesAClearError)
{
    const QString key = QStringLiteral("key");
    const QString good = DesEncryptToHex(QStringLiteral("abc"), key);
    // The cases are an odd number of digits, a full length ending in non-hex letters, a short text
    // with one bad digit, and Chinese text. All must give the same message.
    for (const QString &bad : QStringList{good.left(15), good.left(14) + QStringLiteral("zz"), QStringLiteral("0g"),
                                          QStringLiteral("十六进制")}) {
        try {
            DesDecryptFromHex(bad, key);
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const EDesError &e) {
            EXPECT_STREQ(e.what(), "Error: not a Hex String");
        }
    }
    // A text containing a NUL character is refused before any hex is returned.
    EXPECT_THROW(DesEncryptToHex(QStringLiteral("ab") + QChar(0), key), EDesError);
    // A complete block with a short tail: the tail is ignored by the byte form.
    EXPECT_EQ(DesDecryptString(DesEncryptString(QStringLiteral("abc"), key) + "xyz", key), QStringLiteral("abc"));
}

TEST(AnsiText, RoundTripsEveryCharacter)
{
    // The emoji has no two-byte GBK code, so ToGbk must write it in a form that FromGbk can still
    // read back.
    const QString text = QStringLiteral("钢筋 Φ12 ㎡ 😀");
    EXPECT_EQ(FromGbk(ToGbk(text)), text);
    EXPECT_EQ(ToGbk(QStringLiteral("钢")), QByteArray("\xB8\xD6"));
}

} // namespace
