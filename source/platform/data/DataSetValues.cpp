/*
 * Turns loosely typed QVariant values into the form a field type holds, then orders, keys and
 * displays them by that type. Coerce is the gate for incoming values and CoerceField its throwing
 * form; comparison, key and display text take the field type as an argument rather than trusting
 * the variant's own. Date text goes through ParseDateParts whichever function needs it, and
 * date-times compare as wall-clock milliseconds with no zone conversion. TypeFromDeclared stands
 * apart: it picks a field type from an SQL column declaration. The functions share no state, so
 * they can be called in any order.
 */
#include "platform/data/DataSetValues.h"

#include "platform/core/NumberTypes.h"

#include <cmath>

namespace senvara::platform {

namespace dsvalues {

namespace {

// Reads up to maxDigits digits from position i and leaves i on the first character not taken. -1
// means no digit was there, which keeps a missing number apart from a real 0. Reading "071" with a
// limit of 2 gives 7 and leaves the "1" for the caller to reject.
int Digits(const QChar *p, int n, int &i, int maxDigits)
{
    int v = 0, k = 0;
    while (i < n && k < maxDigits && p[i].isDigit()) {
        v = v * 10 + (p[i].unicode() - '0');
        ++i;
        ++k;
    }
    return k == 0 ? -1 : v;
}

// Whole numbers below 1e15 print without exponent or decimals, so 3.0 gives "3"; the magnitude
// test also keeps the value within qint64 before the cast. Others get 15 significant digits, which
// hides binary noise: 0.1 + 0.2 shows as "0.3".
QString FloatText(double d)
{
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

} // namespace

QDateTime ParseDateTime(const QString &text)
{
    QDate date;
    QTime time;
    if (!ParseDateParts(text, date, time))
        return QDateTime();
    return QDateTime(date, time);
}

// Julian day times 86400000 plus the milliseconds since midnight, so 1970-01-01 00:00:01 gives
// 2440588 * 86400000 + 1000. The zone of a QDateTime plays no part. An unreadable value returns
// the smallest qint64, which sorts before every real date.
qint64 WallMsecs(const QVariant &v)
{
    QDate d;
    QTime t;
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return std::numeric_limits<qint64>::min();
        d = dt.date();
        t = dt.time();
    } else if (!ParseDateParts(v.toString(), d, t)) {
        return std::numeric_limits<qint64>::min();
    }
    return d.toJulianDay() * 86400000LL + t.msecsSinceStartOfDay();
}

// NULL and unreadable text both come back as an invalid QDateTime, so callers test isValid().
QDateTime CellDateTime(const QVariant &v)
{
    if (v.isNull())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    return ParseDateTime(v.toString());
}

// Accepts year, month and day with an optional time, without needing leading zeros: "2024/3/7
// 9:05" is valid. A missing time means midnight and missing seconds mean 0. On false, date may
// already have been overwritten, so use the results only after true.
bool ParseDateParts(QStringView text, QDate &date, QTime &time)
{
    const QStringView s = text.trimmed();
    const QChar *p = s.constData();
    const int n = s.size();
    int i = 0;
    const int y = Digits(p, n, i, 4);
    if (y < 0 || i >= n || (p[i] != QLatin1Char('-') && p[i] != QLatin1Char('/') && p[i] != QLatin1Char('.')))
        return false;
    // The first separator fixes the second: "2024-03/07" is refused.
    const QChar sep = p[i++];
    const int mo = Digits(p, n, i, 2);
    if (mo < 0 || i >= n || p[i] != sep)
        return false;
    ++i;
    const int d = Digits(p, n, i, 2);
    if (d < 0)
        return false;
    // QDate checks the calendar, so 2024-02-30 fails here although its digits parsed.
    date = QDate(y, mo, d);
    if (!date.isValid())
        return false;
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (i < n && (p[i] == QLatin1Char(' ') || p[i] == QLatin1Char('T'))) {
        ++i;
        while (i < n && p[i] == QLatin1Char(' '))
            ++i;
        h = Digits(p, n, i, 2);
        if (h < 0 || i >= n || p[i] != QLatin1Char(':'))
            return false;
        ++i;
        mi = Digits(p, n, i, 2);
        if (mi < 0)
            return false;
        if (i < n && p[i] == QLatin1Char(':')) {
            ++i;
            sec = Digits(p, n, i, 2);
            if (sec < 0)
                return false;
            if (i < n && (p[i] == QLatin1Char('.') || p[i] == QLatin1Char(','))) {
                ++i;
                int k = 0, frac = 0;
                // Only the first three fraction digits count, but all are consumed so that they
                // aren't taken for a suffix. ".123456" gives 123 ms; ".5" gives 5, which the loop
                // below scales to 500.
                while (i < n && p[i].isDigit()) {
                    if (k < 3)
                        frac = frac * 10 + (p[i].unicode() - '0');
                    ++k;
                    ++i;
                }
                if (k == 0)
                    return false;
                for (int z = std::min(k, 3); z < 3; ++z)
                    frac *= 10;
                ms = frac;
            }
        }
    }
    // Anything left must be a zone suffix (Z, +08, +08:00) which we ignore: times are wall-clock times.
    if (i < n) {
        const QChar c = p[i];
        if (c != QLatin1Char('Z') && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char(' '))
            return false;
    }
    time = QTime(h, mi, sec, ms);
    return time.isValid();
}

// Returns true with a null out for NULL, and also for blank text going into a number, boolean or
// date field. On false, out is left untouched and err, if given, holds the message. Text fields
// keep an empty string as text.
bool Coerce(TFieldType t, const QVariant &v, QVariant &out, QString *err)
{
    if (v.isNull() || !v.isValid()) {
        out = QVariant();
        return true;
    }
    const int id = v.metaType().id();
    auto fail = [&](const QString &what) {
        if (err)
            *err = QStringLiteral("“%1”不是有效的%2").arg(v.toString(), what);
        return false;
    };
    switch (t) {
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Unknown:
        // Date-times are written in a fixed format that ParseDateParts reads back to the
        // millisecond, and floats go through FloatText so that 2.0 is stored as "2".
        if (id == QMetaType::QString)
            out = v;
        else if (id == QMetaType::QByteArray)
            out = QString::fromUtf8(v.toByteArray());
        else if (id == QMetaType::QDateTime)
            out = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        else if (IsFloatTypeId(id))
            out = FloatText(v.toDouble());
        else
            out = v.toString();
        return true;
    case TFieldType::Integer:
    case TFieldType::LargeInt: {
        qint64 x = 0;
        if (IsIntegerTypeId(id)) {
            x = v.toLongLong();
        } else if (IsFloatTypeId(id)) {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                return fail(QStringLiteral("整数"));
            // A floating-point value is rounded (2.5 becomes 3), whereas text with a fractional
            // part is refused further down.
            x = qRound64(d);
        } else if (id == QMetaType::Bool) {
            x = v.toBool() ? 1 : 0;
        } else {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) {
                out = QVariant();
                return true;
            }
            // The direct integer parse comes first because a double can't hold every integer above
            // 2^53: "9007199254740993" would lose its last digit. The double parse is the fallback
            // for whole numbers written as "3.0" or "1e3".
            bool ok = false;
            x = s.toLongLong(&ok);
            if (!ok) {
                const double d = s.toDouble(&ok);
                if (!ok || !std::isfinite(d) || d != std::floor(d))
                    return fail(QStringLiteral("整数"));
                x = qint64(d);
            }
        }
        // Integer fields hold 32 bits, so 2147483648 is an error here but fits a LargeInt field.
        if (t == TFieldType::Integer) {
            if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
                return fail(QStringLiteral("整数"));
            out = QVariant(int(x));
        } else {
            out = QVariant(qlonglong(x));
        }
        return true;
    }
    case TFieldType::Float:
    case TFieldType::Currency: {
        if (id == QMetaType::Double) {
            out = v;
            return true;
        }
        if (IsNumberTypeId(id)) {
            out = QVariant(v.toDouble());
            return true;
        }
        if (id == QMetaType::Bool) {
            out = QVariant(v.toBool() ? 1.0 : 0.0);
            return true;
        }
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) {
            out = QVariant();
            return true;
        }
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return fail(QStringLiteral("数值"));
        out = QVariant(d);
        return true;
    }
    case TFieldType::Boolean: {
        if (id == QMetaType::Bool) {
            out = v;
            return true;
        }
        if (IsNumberTypeId(id)) {
            out = QVariant(v.toDouble() != 0.0);
            return true;
        }
        const QString s = v.toString().trimmed().toUpper();
        if (s.isEmpty()) {
            out = QVariant();
            return true;
        }
        // Text must match one of these words after upper-casing, so "yes" is true but "2" is an
        // error, although the number 2 counts as true above.
        if (s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("Y") ||
            s == QLatin1String("YES") || s == QLatin1String("1") || s == QStringLiteral("是")) {
            out = QVariant(true);
            return true;
        }
        if (s == QLatin1String("FALSE") || s == QLatin1String("F") || s == QLatin1String("N") ||
            s == QLatin1String("NO") || s == QLatin1String("0") || s == QStringLiteral("否")) {
            out = QVariant(false);
            return true;
        }
        return fail(QStringLiteral("逻辑值"));
    }
    case TFieldType::DateTime: {
        if (id == QMetaType::QDateTime) {
            // An invalid QDateTime becomes NULL instead of an error.
            out = v.toDateTime().isValid() ? v : QVariant();
            return true;
        }
        if (id == QMetaType::QDate) {
            out = QVariant(QDateTime(v.toDate(), QTime(0, 0)));
            return true;
        }
        if (id == QMetaType::QString || id == QMetaType::QByteArray) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) {
                out = QVariant();
                return true;
            }
            const QDateTime dt = ParseDateTime(s);
            if (!dt.isValid())
                return fail(QStringLiteral("日期时间"));
            out = QVariant(dt);
            return true;
        }
        if (IsFloatTypeId(id)) {
            // days since 1899-12-30, as stored by older byte formats
            const double days = v.toDouble();
            const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
            // Rounding keeps a product that falls just short of a whole millisecond from losing
            // it.
            out = QVariant(base.addMSecs(qint64(std::llround(days * 86400000.0))));
            return true;
        }
        // Integers and booleans end here: only a floating-point value is read as a day count.
        return fail(QStringLiteral("日期时间"));
    }
    case TFieldType::Blob:
        if (id == QMetaType::QByteArray)
            out = v;
        else if (id == QMetaType::QString)
            out = v.toString().toUtf8();
        else
            out = v.toByteArray();
        return true;
    }
    out = v;
    return true;
}

// Throws EDataSetError naming the field when Coerce refuses the value; otherwise returns the
// converted value, which may be null.
QVariant CoerceField(TFieldType type, const QVariant &v, const QString &fieldName)
{
    QVariant out;
    QString err;
    if (!Coerce(type, v, out, &err))
        throw EDataSetError(QStringLiteral("字段“%1”：%2").arg(fieldName, err));
    return out;
}

// Returns -1, 0 or 1. NULL sorts before any value and two NULLs are equal. ci affects only the
// types compared as text in the default branch.
int CompareValues(TFieldType t, const QVariant &a, const QVariant &b, bool ci)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (t) {
    case TFieldType::Integer: {
        const int x = a.toInt(), y = b.toInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldType::LargeInt: {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldType::Float:
    case TFieldType::Currency: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldType::Boolean: {
        const int x = a.toBool(), y = b.toBool();
        return x - y;
    }
    case TFieldType::DateTime: {
        const qint64 x = WallMsecs(a), y = WallMsecs(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case TFieldType::Blob: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    default: {
        const int c = QString::compare(a.toString(), b.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

// The NULL key is a control character so that it differs from the key of an empty text.
QString KeyText(TFieldType t, const QVariant &v, bool ci)
{
    if (v.isNull())
        return QStringLiteral("\x01");
    switch (t) {
    case TFieldType::Integer:
    case TFieldType::LargeInt: return QString::number(v.toLongLong());
    case TFieldType::Float:
    // 17 significant digits keep different doubles apart; the 15 of FloatText would give 0.3 and
    // 0.1 + 0.2 the same key.
    case TFieldType::Currency: return QString::number(v.toDouble(), 'g', 17);
    case TFieldType::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TFieldType::DateTime: return QString::number(WallMsecs(v)); // as TDataColumn::Key
    // Base64 keeps every byte distinct, where decoding as UTF-8 would merge invalid sequences.
    case TFieldType::Blob: return QString::fromLatin1(v.toByteArray().toBase64());
    default: return ci ? v.toString().toCaseFolded() : v.toString();
    }
}

QString ToDisplayString(TFieldType t, const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (t) {
    case TFieldType::Float:
    case TFieldType::Currency: return FloatText(v.toDouble());
    case TFieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::DateTime: {
        const QDateTime dt = CellDateTime(v);
        if (!dt.isValid())
            return v.toString();
        // Midnight is shown as a bare date; otherwise the time is shown to the second and
        // milliseconds are dropped.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case TFieldType::Blob: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

// Matches parts of the declaration in order, so the first hit wins and moving a test can change
// the result. size may be null; then a length in parentheses has no influence on the type.
TFieldType TypeFromDeclared(const QString &declared, int *size)
{
    if (size)
        *size = 0;
    const QString d = declared.trimmed().toUpper();
    if (d.isEmpty())
        return TFieldType::Unknown;
    const int paren = d.indexOf(QLatin1Char('('));
    // Takes the first number in the parentheses: NUMERIC(12,2) gives 12. Text that isn't a number
    // gives 0, the same as no length.
    if (paren > 0 && size)
        *size = d.mid(paren + 1).section(QLatin1Char(')'), 0, 0).section(QLatin1Char(','), 0, 0).trimmed().toInt();
    // Must precede the general INT test, which would otherwise make BIGINT a 32-bit Integer.
    if (d.startsWith(QLatin1String("BIGINT")) || d.startsWith(QLatin1String("INT8")))
        return TFieldType::LargeInt;
    if (d.startsWith(QLatin1String("BOOL")))
        return TFieldType::Boolean;
    if (d.contains(QLatin1String("INT")))
        return TFieldType::Integer;
    // VARCHAR is String with or without a length, while CLOB is Memo unless a length is given, as
    // in CLOB(200).
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")))
        return (size && *size > 0) || d.contains(QLatin1String("VAR")) || d.startsWith(QLatin1String("CHAR")) ||
                       d.startsWith(QLatin1String("NCHAR"))
                   ? TFieldType::String
                   : TFieldType::Memo;
    if (d.startsWith(QLatin1String("TEXT")))
        return TFieldType::Memo;
    if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("BYTEA")) || d.contains(QLatin1String("BINARY")))
        return TFieldType::Blob;
    if (d.contains(QLatin1String("MONEY")) || d.contains(QLatin1String("CURRENCY")))
        return TFieldType::Currency;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")) ||
        d.contains(QLatin1String("NUMERIC")) || d.contains(QLatin1String("DECIMAL")))
        return TFieldType::Float;
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME")))
        return TFieldType::DateTime;
    // Unknown makes LoadFromQuery fall back to the type the driver reports.
    return TFieldType::Unknown;
}

} // namespace dsvalues

} // namespace senvara::platform
