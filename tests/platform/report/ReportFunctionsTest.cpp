/*
 * Checks the functions that report expressions can call, and the expression language itself,
 * against expected results. Amounts and dates go straight into the functions, while expressions
 * are first parsed to a node and then evaluated against MapContext, which supplies field values
 * and a fixed aggregate. Some expression cases call the money, date and overprint functions by
 * name, so a change in one of those can fail two tests.
 */
#include "platform/report/ReportFunctions.h"

#include "platform/report/ReportExpression.h"

#include <QDateTime>
#include <QHash>
#include <gtest/gtest.h>
#include <limits>

using namespace senvara::platform;

namespace {

struct MoneyCase {
    double amount;
    const char *text;
};

TEST(MoneyConverStrTest, StandardCapitalForms)
{
    // 整 closes an amount without fen. Zeros inside a number shrink to one 零, as in 1001, but
    // 105000.07 has none after 万 because its thousands digit is filled, while 100500 has one. Less
    // than half a fen gives 零元整 without a sign, and 0.005 rounds up to 壹分.
    const MoneyCase cases[] = {
        {0, "零元整"},
        {0.004, "零元整"},
        {-0.004, "零元整"},
        {0.005, "壹分"},
        {0.01, "壹分"},
        {0.05, "伍分"},
        {0.1, "壹角整"},
        {1, "壹元整"},
        {10.10, "壹拾元壹角整"},
        {10.5, "壹拾元伍角整"},
        {100.05, "壹佰元零伍分"},
        {1001, "壹仟零壹元整"},
        {1010, "壹仟零壹拾元整"},
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {100000, "壹拾万元整"},
        {105000.07, "壹拾万伍仟元零柒分"},
        {100500, "壹拾万零伍佰元整"},
        {1000010, "壹佰万零壹拾元整"},
        {10005000, "壹仟万伍仟元整"},
        {100000000, "壹亿元整"},
        {100000000.01, "壹亿元零壹分"},
        {100010000, "壹亿零壹万元整"},
        {123456789012.34, "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角肆分"},
        {-12.3, "负壹拾贰元叁角整"},
        {-0.05, "负伍分"},
        {-100000000.01, "负壹亿元零壹分"},
        {0.29, "贰角玖分"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyConverStr(c.amount), QString::fromUtf8(c.text)) << c.amount;
}

TEST(MoneyConverStrTest, AmountsOutsideTheRangeGiveNoText)
{
    EXPECT_TRUE(MoneyConverStr(std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_TRUE(MoneyConverStr(1e17).isEmpty());
}

// 0.29 * 100 falls slightly below 29 in binary floating point, so cutting off the product would
// lose a fen.
TEST(AmountToFenTest, DecimalFormIsReadNotTheBinaryOne)
{
    EXPECT_EQ(AmountToFen(0.29), 29);
    EXPECT_EQ(AmountToFen(12.345), 1235);
    // The third decimal is half a fen: by default it rounds up to 1235, with true it is dropped.
    EXPECT_EQ(AmountToFen(12.345, true), 1234);
    EXPECT_EQ(AmountToFen(-3.333), -333);
    EXPECT_EQ(AmountToFen(21474836.48), 2147483648LL); // past 32 bits
}

TEST(DateConverStrTest, ChineseDates)
{
    struct Case {
        const char *text;
        int flag;
        const char *result;
    };
    // Flag 1 includes the day, 0 stops at the month. Years are read digit by digit, months and
    // days as numbers, so 31 gives 三十一. Unreadable text gives an empty result, not a partial date.
    const Case cases[] = {
        {"2023-03-05", 1, "二零二三年三月五日"},
        {"2023-11-20", 0, "二零二三年十一月"},
        {"2024年12月31日", 1, "二零二四年十二月三十一日"},
        {" 2023-10-01 ", 1, "二零二三年十月一日"},
        {"2024-02-20", 1, "二零二四年二月二十日"},
        {"", 1, ""},
        {"abc", 1, ""},
        {"2024年x月1日", 1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DateConverStr(QString::fromUtf8(c.text), c.flag), QString::fromUtf8(c.result)) << c.text;
}

TEST(OverprintFlagTest, OnlyInsideTheScope)
{
    EXPECT_EQ(IsTaoDa(), 0);
    {
        // The inner braces matter: the flag must drop when this object is destroyed, before the
        // checks below.
        TOverprintScope scope;
        EXPECT_EQ(IsTaoDa(), 1);
        EXPECT_EQ(IsTaoDaStr(), QStringLiteral("1"));
    }
    EXPECT_EQ(IsTaoDa(), 0);
    EXPECT_EQ(IsTaoDaStr(), QStringLiteral("0"));
}

// Fields and variables of a small context for expressions.
class MapContext : public TExprContext {
public:
    QVariant Resolve(const QString &qualifier, const QString &name, bool &found) override
    {
        const QString key = qualifier.isEmpty() ? name : qualifier + QLatin1Char('.') + name;
        // A missing key yields an invalid QVariant, so found tells an unknown name from a stored
        // empty value.
        found = values.contains(key);
        return values.value(key);
    }
    // Ignores both arguments; sum(金额) giving 42 shows that the evaluator leaves aggregates to the
    // context.
    QVariant Aggregate(const QString &, const TExprNode *) override { return 42.0; }
    QHash<QString, QVariant> values;
};

TEST(ReportExpressionTest, EvaluatesTheTemplateLanguage)
{
    MapContext ctx;
    // 单价 is stored as text on purpose: 数量*单价 must convert it to give 10, while + beside 名称 must
    // join it as text.
    ctx.values = {{QStringLiteral("数量"), 2.5},
                  {QStringLiteral("单价"), QStringLiteral("4")},
                  {QStringLiteral("名称"), QStringLiteral("钢筋")},
                  {QStringLiteral("入库明细表.1"), QStringLiteral("￥")},
                  {QStringLiteral("单价(元)"), 3.0},
                  {QStringLiteral("外挂 报表.金额"), 7.0}};
    struct Case {
        const char *expr;
        QVariant result;
    };
    // Braces let a name hold parentheses or spaces. Division by zero gives 0, and an unknown name
    // gives an empty value, not an error.
    const Case cases[] = {
        {"数量*单价", 10.0},
        {"数量 + 1.5", 4.0},
        {"名称 + '(' + 单价 + ')'", QStringLiteral("钢筋(4)")},
        {"-数量", -2.5},
        {"(1+2)*3", 9.0},
        {"7/0", 0.0},
        {"数量 >= 2.5", true},
        {"名称 = '钢筋'", true},
        {"名称 <> \"钢筋\"", false},
        {"入库明细表.1", QStringLiteral("￥")},
        {"{单价(元)} * 2", 6.0},
        {"{外挂 报表}.{金额}", 7.0},
        {"MoneyConverStr(数量*单价)", QStringLiteral("壹拾元整")},
        {"DateConverStr('2023-03-05', 1)", QStringLiteral("二零二三年三月五日")},
        {"format(1234.5, '#,##0.00')", QStringLiteral("1,234.50")},
        {"if(数量 > 1, 'many', 'one')", QStringLiteral("many")},
        {"sum(金额)", 42.0},
        {"IsTaoDa()", 0},
        {"unknownField", QVariant()},
        {"'it''s'", QStringLiteral("it's")},
    };
    for (const auto &c : cases) {
        QString error;
        auto node = ParseReportExpression(QString::fromUtf8(c.expr), &error);
        ASSERT_TRUE(node) << c.expr << ": " << error.toStdString();
        const QVariant v = EvaluateReportExpression(*node, ctx);
        // Doubles are compared with a tolerance, the rest by printed text, so a type difference
        // that prints the same passes.
        if (c.result.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(v.toDouble(), c.result.toDouble()) << c.expr;
        else
            EXPECT_EQ(ReportValueText(v), ReportValueText(c.result)) << c.expr;
    }
}

TEST(ReportExpressionTest, MalformedExpressionsAreRefusedWithAReason)
{
    for (const char *bad : {"1 +", "(1", "'open", "sum(1", "a.", "1 2", "{name"}) {
        QString error;
        EXPECT_FALSE(ParseReportExpression(QString::fromUtf8(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(ReportExpressionTest, ValueTexts)
{
    EXPECT_EQ(ReportValueText(12.0), QStringLiteral("12"));
    // The binary sum is 0.30000000000000004; that tail must not reach the paper.
    EXPECT_EQ(ReportValueText(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(ReportValueText(-0.0), QStringLiteral("0"));
    // 1e20 exceeds a 64-bit integer, and its text carries two decimals where 12.0 has none.
    EXPECT_EQ(ReportValueText(1e20), QStringLiteral("100000000000000000000.00"));
    EXPECT_EQ(ReportValueText(QDateTime(QDate(2024, 1, 5), QTime(0, 0))), QStringLiteral("2024-01-05"));
    EXPECT_EQ(ReportValueText(QDateTime(QDate(2024, 1, 5), QTime(9, 3, 4))), QStringLiteral("2024-01-05 9:03:04"));
    EXPECT_EQ(ReportValueText(QVariant()), QString());
}

} // namespace
