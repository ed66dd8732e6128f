#include "util/Pinyin.h"

#include <gtest/gtest.h>

using namespace senvara::util;

namespace {

TEST(PinyinTest, WordsOfBothLevelsMixedTextAndSymbols)
{
    const struct {
        const char *text;
        const char *initials;
    } cases[] = {
        {"钢筋混凝土", "GJHNT"},           // level 1
        {"参数", "SS"},                    // the exception: 参 gives S
        {"参差", "SC"},                    // 差 sits right after the exception and stays C
        {"C30混凝土", "C30HNT"},           // ASCII passes unchanged
        {"φ12钢筋，HRB400", "12GJHRB400"}, // Greek and full-width comma are symbols: dropped
        {"abc-Def_1", "abc-Def_1"},        // letters keep their case, signs stay
        {"丐乩冢匕嗳噢", "GJZBAO"},        // level 2 (lead bytes D8..E0)
        {"鳜鳝鹦麒龌", "GSYQW"},           // level 2, last rows
        {"啊座", "AZ"},                    // first and last codes of level 1
        {"（）【】", ""},
        {"", ""},
        {"€😀钢", "G"}, // outside GB2312: dropped
    };
    for (const auto &c : cases)
        EXPECT_EQ(PinyinInitials(QString::fromUtf8(c.text)), QString::fromLatin1(c.initials)) << c.text;
}

// Second-level letters that a pinyin dictionary reads otherwise than the old table did (radicals read by their
// stroke names, rare characters misplaced): each one checked against the dictionary's reading.
TEST(PinyinTest, SecondLevelLettersFollowTheReadings)
{
    const struct {
        const char *text;
        const char *initials;
    } cases[] = {
        {"嫔", "P"}, {"桎", "Z"}, {"轳", "L"}, {"鸲", "Q"}, {"慝", "T"}, {"霰", "X"}, {"豸", "Z"},
        {"诜", "S"}, {"刭", "J"}, {"埤", "P"}, {"殳", "S"}, {"绨", "T"}, {"丨", "G"}, {"亻", "R"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PinyinInitials(QString::fromUtf8(c.text)), QString::fromLatin1(c.initials)) << c.text;
}

TEST(PinyinTest, ByteRulesOfTheGbForm)
{
    // blanks of the second-level table give no letter
    EXPECT_EQ(PinyinInitial(0xE2, 0xBB), 0);
    EXPECT_EQ(PinyinInitial(0xEC, 0xEA), 0);
    EXPECT_EQ(PinyinInitial(0xF2, 0xAE), 0);
    EXPECT_EQ(PinyinInitial(0xE2, 0xBA), 'Z'); // 夂 zhi, beside the blank
    // a lead byte wholly inside one row gives its letter whatever the trail byte
    EXPECT_EQ(PinyinInitial(0xB1, 0x41), 'B');
    EXPECT_EQ(PinyinInitial(0xC9, 0xFF), 'S');
    // a split lead byte needs a trail byte in A1..FE
    EXPECT_EQ(PinyinInitial(0xB0, 0x41), 0);
    EXPECT_EQ(PinyinInitial(0xB0, 0xC5), 'B');
    EXPECT_EQ(PinyinInitial(0xD8, 0xA0), 0);
    EXPECT_EQ(PinyinInitial(0xA3, 0xAC), 0);
    EXPECT_EQ(PinyinInitial(0xF8, 0xA1), 0);

    // symbols are consumed with their second byte; a trailing single byte stays
    EXPECT_EQ(PinyinInitialsGb(QByteArray("\xB8\xD6\xA3\xAC"
                                          "A\xBD",
                                          6)),
              QByteArray("GA\xBD"));
    EXPECT_EQ(PinyinInitialsGb(ToGb2312(QString::fromUtf8("钢筋，C30"))), QByteArray("GJC30"));
    EXPECT_EQ(ToGb2312(QString::fromUtf8("钢€A")), QByteArray("\xB8\xD6"
                                                              "A"));
}

TEST(PinyinTest, TypedInitialsOfThePickers)
{
    struct Case {
        const char *value;
        const char *typed;
        bool anywhere;
        bool passes;
    };
    const Case cases[] = {
        {"中国钢铁公司", "", false, true},     {"中国钢铁公司", "  ", true, true},
        {"中国钢铁公司", "zg", false, true},                                         // lower case as upper case
        {"中国钢铁公司", "ZG", false, true},   {"中国钢铁公司", "GT", false, false}, // not at the beginning
        {"中国钢铁公司", "GT", true, true},                                          // anywhere
        {"ABC建材", "bcj", true, true},        // ASCII letters of the name count as themselves
        {"中国钢铁公司", "钢铁", false, true}, // Chinese text: contained
        {"中国钢铁公司", "钢材", true, false}, {"a张三建材", "a张", true, false}, // ASCII first, Chinese after: nothing
        {"李四", "LS", false, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesTypedInitials(QString::fromUtf8(c.value), QString::fromUtf8(c.typed), c.anywhere), c.passes)
            << c.value << " / " << c.typed;
}

} // namespace
