// Numbers as the grid shows them: a cell read as a number, and a number laid out by a display format (sections
// for positive, negative and zero values, digits, grouping, literal text).
#include "platform/core/NumberTypes.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace senvara::platform {

using namespace treelist;

// Reads cell values as doubles and lays doubles out as display text. toNumber() takes numbers,
// booleans and text that parses; otherwise it returns def and reports false through okOut. In the
// other direction formatFloat() chooses a section of the format by the value's sign and passes the
// magnitude to formatSection(). That splits the section into prefix, digit pattern and suffix, and
// has decimalDigits() round to as many places as the pattern allows.
double treelist::toNumber(const QVariant &v, double def, bool *okOut)
{
    bool ok = false;
    double d = def;
    if (IsNumber(v)) {
        d = v.toDouble();
        ok = true;
    } else if (v.typeId() == QMetaType::QString) {
        const double r = v.toString().trimmed().toDouble(&ok);
        if (ok)
            d = r;
    } else if (v.typeId() == QMetaType::Bool) {
        d = v.toBool() ? 1 : 0;
        ok = true;
    }
    if (!ok)
        d = def;
    if (okOut)
        *okOut = ok;
    return d;
}

namespace {

// Decimal digits of |value| rounded to `decimals` places, halves away from zero, on the value's 15-significant-
// digit form (so the binary noise of 1.005 = 1.00499999999999989... does not decide the rounding).
void decimalDigits(double value, int decimals, QString &intPart, QString &fracPart)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde[+-]XX
    QString digits;
    int i = 0;
    // Picking out digits alone skips the decimal separator, whichever one the C locale prints.
    for (; buf[i] && buf[i] != 'e'; ++i)
        if (buf[i] >= '0' && buf[i] <= '9')
            digits += QLatin1Char(buf[i]);
    const int exp = buf[i] == 'e' ? std::atoi(buf + i + 1) : 0;
    // value = 0.digits * 10^(exp+1); pointPos = digits before the decimal point
    int pointPos = exp + 1;
    // Small values get their leading zeros written out: 0.00123 has exponent -3 and pointPos -2,
    // so two zeros go in front and the point stands before them.
    if (pointPos < 0) {
        digits = QString(-pointPos, QLatin1Char('0')) + digits;
        pointPos = 0;
    }
    const int keep = pointPos + decimals; // digits kept
    QString kept;
    if (keep < digits.size()) {
        kept = digits.left(std::max(keep, 0));
        // The first dropped digit decides alone. For 1.005 at two places keep is 3, the dropped
        // digit is 5, and 100 becomes 101, giving 1 and 01.
        const bool roundUp = keep >= 0 && digits.at(keep) >= QLatin1Char('5');
        if (roundUp) {
            int j = kept.size() - 1;
            for (; j >= 0; --j) {
                if (kept[j] == QLatin1Char('9')) {
                    kept[j] = QLatin1Char('0');
                } else {
                    kept[j] = QChar(kept[j].unicode() + 1);
                    break;
                }
            }
            // The carry ran past the first digit, so the number gains one: 9.99 at one place goes
            // from 99 to 00 to 100, with the point now after two digits. With nothing kept, 0.6 at
            // no places becomes 1 in the same way.
            if (j < 0) {
                kept.prepend(QLatin1Char('1'));
                ++pointPos;
            }
        }
    } else {
        kept = digits + QString(keep - digits.size(), QLatin1Char('0'));
    }
    intPart = kept.left(pointPos);
    fracPart = kept.mid(pointPos);
    if (fracPart.size() < decimals)
        fracPart += QString(decimals - fracPart.size(), QLatin1Char('0'));
    // strip leading zeros of the integer part
    int lead = 0;
    // Values below 1 end up with an empty integer part, which leaves it to the pattern whether a
    // zero is shown before the point.
    while (lead < intPart.size() && intPart[lead] == QLatin1Char('0'))
        ++lead;
    intPart = intPart.mid(lead);
}

// Splits at semicolons outside quotes. The quotes stay in the parts because formatSection() reads
// them again, and there is always at least one part, even for an empty format.
QStringList splitSections(const QString &format)
{
    QStringList parts;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts << cur;
    return parts;
}

QString formatSection(const QString &section, double absValue, bool negative)
{
    // Placeholders: 0 # , . ; literal text before the first and after the last placeholder.
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    auto literal = [](const QString &s) {
        QString out;
        QChar quote;
        for (QChar c : s) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else
                    out += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without placeholders shows just its text, and the value does not appear.
    if (first < 0)
        return literal(section);
    const QString prefix = literal(section.left(first));
    const QString suffix = literal(section.mid(last + 1));
    const QString body = section.mid(first, last - first + 1);
    const int dot = body.indexOf(QLatin1Char('.'));
    const QString intFmt = dot >= 0 ? body.left(dot) : body;
    const QString fracFmt = dot >= 0 ? body.mid(dot + 1) : QString();
    // A comma anywhere in the integer pattern turns on grouping by thousands; its position does
    // not matter.
    const bool grouping = intFmt.contains(QLatin1Char(','));
    const int minInt = int(intFmt.count(QLatin1Char('0')));
    const int minFrac = int(fracFmt.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracFmt.count(QLatin1Char('#')));

    QString ip, fp;
    decimalDigits(absValue, maxFrac, ip, fp);
    // Places marked # are dropped when they end in zeros, those marked 0 stay: with 0.0# the value
    // 2.25 gives 2.25 and 3 gives 3.0.
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    if (ip.size() < minInt)
        ip = QString(minInt - ip.size(), QLatin1Char('0')) + ip;
    // Runs after the zero padding, so padded zeros are grouped too: 12 under 0,000 becomes 0012
    // and then 0,012. The test on i keeps 123456 from starting with a comma.
    if (grouping && ip.size() > 3) {
        QString g;
        int n = 0;
        for (int i = ip.size() - 1; i >= 0; --i) {
            g.prepend(ip[i]);
            if (++n % 3 == 0 && i > 0)
                g.prepend(QLatin1Char(','));
        }
        ip = g;
    }
    QString number = ip;
    if (!fp.isEmpty())
        number += QLatin1Char('.') + fp;
    // A pattern of # alone leaves no digits for zero, which still has to show something.
    if (number.isEmpty())
        number = QStringLiteral("0");
    bool allZero = true;
    for (QChar c : number)
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    // Judged on the rounded digits, so -0.001 under 0.00 shows 0.00 without a minus.
    if (negative && !allZero)
        number.prepend(QLatin1Char('-'));
    return prefix + number + suffix;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

QString TdxTreeList::formatFloat(const QString &format, double value)
{
    // decimalDigits() picks digits out of printed text and would find none in these values.
    if (std::isnan(value) || std::isinf(value))
        return QString::number(value);
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList sections = splitSections(format);
    // The negative section brings its own sign, so no minus is added: -5 under 0.00;(0.00) gives
    // (5.00). If that section is empty, the first one is used with a minus.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], -value, false);
    // Tests the value before rounding, so 0.001 under a two-place format still takes the first
    // section.
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], 0, false);
    return formatSection(sections[0], std::fabs(value), value < 0);
}

} // namespace senvara::platform
