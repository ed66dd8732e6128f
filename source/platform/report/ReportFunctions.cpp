/*
 * Turns amounts and dates into the Chinese wording that receipts use, and keeps the overprint flag
 * that templates can query. An amount first becomes decimal text and then whole fen, so that the
 * numerals are built from integers and not from binary fractions. Input that cannot be read gives
 * nullopt or an empty string. The flag is one variable shared by the whole program, and
 * TOverprintScope raises it for as long as the scope object lives.
 */
#include "platform/report/ReportFunctions.h"

#include <QDate>
#include <QStringList>
#include <cmath>
#include <cstdio>

namespace senvara::platform {

namespace {

int g_overprint = 0;

const QString kCapitalDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString kWordDigits = QStringLiteral("零一二三四五六七八九");

// The amount's decimal text with at most 15 significant digits, without an exponent ("0.29", "1234.5").
QString DecimalText(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    QString text = QString::fromLatin1(buf);
    // %.15g switches to an exponent below 0.0001 and from 1e15 up, and FenOfText would misread
    // "1.5e-05" as 1.50. Three decimals are enough there, as it looks at no digit beyond the
    // third.
    if (text.contains(QLatin1Char('e')) || text.contains(QLatin1Char('E'))) {
        std::snprintf(buf, sizeof buf, "%.3f", value);
        text = QString::fromLatin1(buf);
    }
    return text;
}

// Whole fen of a non-negative decimal text; truncate drops the fraction of a fen instead of rounding it.
std::optional<qint64> FenOfText(const QString &text, bool truncate)
{
    const int point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // 16 digits plus the two for the fen make 18, which still fits a qint64.
    if (whole.size() > 16)
        return std::nullopt;
    qint64 fen = 0;
    for (QChar c : whole) {
        if (!c.isDigit())
            return std::nullopt;
        fen = fen * 10 + c.digitValue();
    }
    // Missing decimals count as zero: "12.5" becomes 1250.
    for (int i = 0; i < 2; ++i)
        fen = fen * 10 + (i < fraction.size() ? fraction.at(i).digitValue() : 0);
    // Rounding looks at the third decimal of the text, so 1.005 gives 101 although its binary
    // value lies slightly below.
    if (!truncate && fraction.size() > 2 && fraction.at(2).digitValue() >= 5)
        ++fen;
    return fen;
}

// Chinese number word of 0..39 ("十一", "二十", "三十一"); empty from 40 on.
QString DayWord(int n)
{
    if (n < 0 || n >= 40)
        return {};
    if (n < 10)
        return kWordDigits.at(n);
    // The tens digit is written from 20 on only: 11 is "十一", 31 is "三十一".
    QString word = n >= 20 ? QString(kWordDigits.at(n / 10)) : QString();
    word += QStringLiteral("十");
    if (n % 10)
        word += kWordDigits.at(n % 10);
    return word;
}

} // namespace

std::optional<qint64> AmountToFen(double amount, bool truncate)
{
    if (!std::isfinite(amount))
        return std::nullopt;
    // The sign is taken off first because FenOfText accepts nothing but digits before the point;
    // it is put back below.
    auto fen = FenOfText(DecimalText(std::fabs(amount)), truncate);
    if (fen && amount < 0)
        *fen = -*fen;
    return fen;
}

QString MoneyConverStr(double amount)
{
    const auto fenOpt = AmountToFen(amount);
    if (!fenOpt)
        return {};
    qint64 fen = *fenOpt;
    QString out;
    if (fen < 0) {
        out = QStringLiteral("负");
        fen = -fen;
    }
    const qint64 yuan = fen / 100;
    const int jiao = int(fen / 10 % 10);
    const int cent = int(fen % 10);
    if (yuan >= 10000000000000000LL)
        return {};

    static const QString inner[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    static const QString groupUnit[] = {QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("万亿")};
    // Groups of four digits, lowest first: 10001 yuan gives {1, 1, 0, 0}.
    int groups[4] = {int(yuan % 10000), int(yuan / 10000 % 10000), int(yuan / 100000000 % 10000),
                     int(yuan / 1000000000000LL % 10000)};
    bool any = false;
    bool pendingZero = false;
    for (int g = 3; g >= 0; --g) {
        if (groups[g] == 0) {
            if (any)
                pendingZero = true;
            continue;
        }
        static const int pow10[] = {1, 10, 100, 1000};
        for (int pos = 3; pos >= 0; --pos) {
            const int d = groups[g] / pow10[pos] % 10;
            // A zero is only remembered here and written once before the next nonzero digit, so
            // 1001 reads "壹仟零壹" with a single "零". Zeros ahead of the first digit are dropped
            // because any is still false.
            if (d == 0) {
                if (any)
                    pendingZero = true;
                continue;
            }
            if (pendingZero)
                out += kCapitalDigits.at(0);
            pendingZero = false;
            out += kCapitalDigits.at(d);
            out += inner[pos];
            any = true;
        }
        out += groupUnit[g];
        pendingZero = false; // the group's unit stands for its trailing zeros
    }
    if (yuan > 0)
        out += QStringLiteral("元");
    if (jiao == 0 && cent == 0) {
        out += yuan > 0 ? QStringLiteral("整") : QStringLiteral("零元整");
        if (out.startsWith(QStringLiteral("负零")))
            out.remove(0, 1);
    } else if (cent == 0) {
        out += kCapitalDigits.at(jiao) + QStringLiteral("角整");
    } else if (jiao == 0) {
        // The "零" marks the missing jiao after a yuan part: 100.05 is "壹佰元零伍分", while 0.05 is just
        // "伍分".
        if (yuan > 0)
            out += kCapitalDigits.at(0);
        out += kCapitalDigits.at(cent) + QStringLiteral("分");
    } else {
        out += kCapitalDigits.at(jiao) + QStringLiteral("角") + kCapitalDigits.at(cent) + QStringLiteral("分");
    }
    return out;
}

QString DateConverStr(const QString &text, int flag)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    int year = 0, month = 0, day = 0;
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid()) {
        year = d.year();
        month = d.month();
        day = d.day();
    } else {
        const int y = t.indexOf(QStringLiteral("年"));
        // Each search starts behind the previous mark and passes on a miss as -1, so the marks
        // must come in this order. The day mark is required even when flag leaves the day out.
        const int m = y < 0 ? -1 : t.indexOf(QStringLiteral("月"), y + 1);
        const int dd = m < 0 ? -1 : t.indexOf(QStringLiteral("日"), m + 1);
        if (dd < 0)
            return {};
        bool ok1 = false, ok2 = false, ok3 = false;
        year = t.left(y).trimmed().toInt(&ok1);
        month = t.mid(y + 1, m - y - 1).trimmed().toInt(&ok2);
        day = t.mid(m + 1, dd - m - 1).trimmed().toInt(&ok3);
        if (!ok1 || !ok2 || !ok3)
            return {};
    }
    QString out;
    // The year is spelled digit by digit, unlike month and day: 2023 becomes "二零二三".
    for (QChar c : QString::number(year))
        out += c.isDigit() ? kWordDigits.at(c.digitValue()) : c;
    out += QStringLiteral("年") + DayWord(month) + QStringLiteral("月");
    if (flag == 1)
        out += DayWord(day) + QStringLiteral("日");
    return out;
}

int IsTaoDa()
{
    return g_overprint;
}
QString IsTaoDaStr()
{
    return QString::number(g_overprint);
}

// Keeping the old value lets scopes nest: an inner one that ends leaves the flag at 1 for the
// outer one.
TOverprintScope::TOverprintScope() : m_previous(g_overprint)
{
    g_overprint = 1;
}
TOverprintScope::~TOverprintScope()
{
    g_overprint = m_previous;
}

} // namespace senvara::platform
