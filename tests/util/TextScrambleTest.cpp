// Scrambling of short texts into hex and back.
#include "util/TextScramble.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace senvara::util;

namespace {

TEST(TextScramble, KnownVectorsScrambleAndComeBack)
{
    struct Case {
        QByteArray text;
        QByteArray key;
        quint8 seed;
        QByteArray hex;
    };
    const Case cases[] = {
        {"abc", "K", 0x10, "103AD770"},
        {"sa2024", "ABCDEFGHIJKLMNOP", 0x00, "0032D147332012"},
        // Seeds 0 and 255 give the same body: (255 + c) mod 255 = c.
        {"sa2024", "ABCDEFGHIJKLMNOP", 0xFF, "FF32D147332012"},
        {"OK", "ABCDEFGHIJKLMNOP", 0x3C, "3CCA54"},
        // A text longer than its key reuses the key from its first character on.
        {"0123456789abcdefghijkl", "4660", 0xA5, "A5E12561A4EC147C838FFE5688DF72E178EB62FD58F752"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex.toStdString());
        EXPECT_EQ(ScrambleText(c.text, c.key, c.seed), c.hex);
        EXPECT_EQ(UnscrambleText(c.hex, c.key), c.text);
        // Lower-case digits read the same; one stray trailing character is ignored.
        EXPECT_EQ(UnscrambleText(c.hex.toLower(), c.key), c.text);
        EXPECT_EQ(UnscrambleText(c.hex + "7", c.key), c.text);
        EXPECT_EQ(UnscrambleText(c.hex + "Z", c.key), c.text);
    }
}

TEST(TextScramble, RandomSeedsGiveDifferentTextsOfTheSameClearText)
{
    const QByteArray key = "ABCDEFGHIJKLMNOP";
    QSet<QByteArray> seen;
    for (int i = 0; i < 64; ++i) {
        const QByteArray hex = ScrambleText(QByteArray("abc"), key);
        ASSERT_EQ(hex.size(), 8);
        EXPECT_EQ(hex, hex.toUpper());
        EXPECT_EQ(UnscrambleText(hex, key), QByteArray("abc"));
        seen.insert(hex);
    }
    EXPECT_GT(seen.size(), 8); // 64 draws from 256 seeds
    EXPECT_TRUE(ScrambleText(QByteArray(), key).isEmpty());
    EXPECT_TRUE(UnscrambleText(QByteArray(), key).isEmpty());
}

TEST(TextScramble, EveryByteFromOneTo254ComesBackUnderEverySeed)
{
    QByteArray all;
    for (int c = 1; c <= 254; ++c)
        all.append(char(c));
    for (const QByteArray &key : {QByteArray("K"), QByteArray("ABCDEFGHIJKLMNOP"), QByteArray("\xff\x01")})
        for (int seed = 0; seed < 256; ++seed)
            ASSERT_EQ(UnscrambleText(ScrambleText(all, key, quint8(seed)), key), all) << seed;
    // An empty key is allowed and still reversible.
    EXPECT_EQ(UnscrambleText(ScrambleText(all, QByteArray(), 7), QByteArray()), all);
}

TEST(TextScramble, AWrongKeyGivesAnotherTextOfTheSameLength)
{
    EXPECT_EQ(UnscrambleText(QByteArray("103AD770"), QByteArray("L")), QByteArray("fad"));
}

TEST(TextScramble, TextThatIsNotHexRaisesAConversionErrorNamingTheValue)
{
    struct Case {
        QByteArray hex;
        QByteArray named;
    };
    const Case cases[] = {
        {"10", "''"},         // a seed with no pair after it
        {"1", "''"},          // not even a seed
        {"sa", "'sa'"},       // a plain word that was never scrambled
        {"pass", "'pa'"},     // the seed is read first
        {"103AG770", "'G7'"}, // a bad pair inside
        {"10 3AD7", "' 3'"},  // blanks are no digits
        {"103AD7-0", "'-0'"}, // nor are signs
    };
    for (const Case &c : cases) {
        try {
            UnscrambleText(c.hex, QByteArray("K"));
            ADD_FAILURE() << "no error for " << c.hex.toStdString();
        } catch (const EConvertError &e) {
            EXPECT_NE(QByteArray(e.what()).indexOf(c.named), -1) << e.what();
        }
    }
    // Three characters: the seed and a one-digit pair, as the routine reads a pair cut short by the end.
    EXPECT_EQ(UnscrambleText(QByteArray("103"), QByteArray("K")).size(), 1);
}

TEST(TextScramble, TextFormsUseTheGbkBytes)
{
    const QString text = QStringLiteral("口令Ab1");
    const QString hex = ScrambleText(text, QStringLiteral("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(hex.size(), 2 + 2 * 7); // two GBK bytes per Chinese character
    EXPECT_EQ(UnscrambleText(hex, QStringLiteral("ABCDEFGHIJKLMNOP")), text);
    EXPECT_THROW(UnscrambleText(QStringLiteral("10口令"), QStringLiteral("K")), EConvertError);
}

} // namespace
