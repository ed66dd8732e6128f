/*
 * Converts QVariant values and texts to plain numbers, dates and strings without throwing, using a
 * fixed default where a value cannot be read. The VarTo functions first handle Null, then the
 * types they know directly, and send the rest through VarToStrNull and a text parser.
 * DateTimeToDouble and DoubleToDateTime hold the day-number form of date-times that byte streams
 * use.
 */
#include "util/Variants.h"

#include "platform/core/NumberTypes.h"

#include <QLocale>
#include <cmath>

using namespace senvara::platform;

namespace senvara::util {

namespace {

// Day 0 of the day-number form; data already stored as doubles depends on it.
const QDate kBaseDate(1899, 12, 30);

bool IsNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

QString FloatToStr(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NAN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3".
    QString s = QString::number(d, 'g', 15);
    return s;
}

bool ParseInt(const QString &text, qint64 &out)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')))
        out = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        out = t.mid(2).toLongLong(&ok, 16);
    else
        out = t.toLongLong(&ok, 10);
    return ok;
}

bool ParseFloat(const QString &text, double &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    static const QLocale c = [] {
        QLocale l = QLocale::c();
        // Without this option "1,234" could pass as 1234 instead of being refused.
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        return l;
    }();
    out = c.toDouble(t, &ok); // "." only, no group separators
    // The locale also accepts texts such as "inf" and "nan"; they count as unreadable here.
    return ok && std::isfinite(out);
}

} // namespace

QString VarToStrNull(const QVariant &v)
{
    if (IsNull(v))
        return {};
    const int id = v.metaType().id();
    if (IsFloatTypeId(id))
        return FloatToStr(v.toDouble());
    switch (id) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        // Milliseconds are not shown, so half a second after midnight reads "0:00:00" behind its
        // date.
        return dt.toString(QStringLiteral("yyyy-MM-dd H:mm:ss"));
    }
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("H:mm:ss"));
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

bool VarToBoolDef(const QVariant &v)
{
    if (IsNull(v))
        return false;
    const int id = v.metaType().id();
    if (id == QMetaType::Bool)
        return v.toBool();
    if (IsNumberTypeId(id))
        return v.toDouble() != 0;
    // Everything else is judged by its text: "true" in any case is true, "0.0" is false, "2" is
    // true, "yes" is false.
    const QString t = VarToStrNull(v).trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    double d = 0;
    if (ParseFloat(t, d))
        return d != 0;
    return false;
}

int VarToIntDef(const QVariant &v)
{
    if (IsNull(v))
        return VarIntDefault;
    const int id = v.metaType().id();
    qint64 n = 0;
    if (IsIntegerTypeId(id)) {
        bool ok = false;
        n = v.toLongLong(&ok);
        if (!ok && id == QMetaType::ULongLong)
            return VarIntDefault;
    } else if (IsFloatTypeId(id)) {
        const double d = v.toDouble();
        // A fraction is refused, not rounded: 3.0 gives 3 and 2.5 the default. The bound keeps the
        // cast to qint64 within range.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 1e15)
            return VarIntDefault;
        n = qint64(d);
    } else if (!ParseInt(VarToStrNull(v), n)) {
        // Texts must be written as integers: the double 12.0 gives 12, but the text "12.0" gives
        // the default.
        return VarIntDefault;
    }
    // 2147483647 passes this check but equals the default, so a caller cannot tell it from an
    // unreadable value.
    if (n < INT_MIN || n > INT_MAX)
        return VarIntDefault;
    return int(n);
}

double VarToFloatDef(const QVariant &v)
{
    if (IsNull(v))
        return 0;
    const int id = v.metaType().id();
    if (IsNumberTypeId(id)) {
        const double d = v.toDouble();
        // Infinities and NaN become 0 here, as ParseFloat refuses them in texts.
        return std::isfinite(d) ? d : 0;
    }
    double d = 0;
    return ParseFloat(VarToStrNull(v), d) ? d : 0;
}

QDate StrToDateDef(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // A date-time text (e.g. a stored timestamp) gives its date.
    const QDateTime dt = StrToDateTimeDef(t);
    if (dt.isValid())
        return dt.date();
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    return d.isValid() ? d : QDate();
}

QDateTime StrToDateTimeDef(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    t.replace(QLatin1Char('T'), QLatin1Char(' '));
    static const char *formats[] = {"yyyy-M-d H:mm:ss.zzz", "yyyy-M-d H:mm:ss", "yyyy-M-d H:mm", "yyyy-M-d"};
    // A format has to match the whole text: "2024/5/1 8:30" becomes "2024-5-1 8:30", fails the two
    // formats with seconds and matches the third.
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
        // Hours written with two digits
        const QDateTime dt2 =
            QDateTime::fromString(t, QString::fromLatin1(f).replace(QLatin1String("H:"), QLatin1String("HH:")));
        if (dt2.isValid())
            return dt2;
    }
    return {};
}

QDate VarToDateDef(const QVariant &v)
{
    if (IsNull(v))
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    default:
        // A number is not taken as a day number; callers that hold one use DoubleToDateTime.
        if (IsNumber(v))
            return {};
        return StrToDateDef(VarToStrNull(v));
    }
}

QDateTime VarToDateTimeDef(const QVariant &v)
{
    if (IsNull(v))
        return {};
    switch (v.metaType().id()) {
    // The first moment of the day in local time, which is later than 00:00 where a clock change
    // skips midnight.
    case QMetaType::QDate: return v.toDate().startOfDay();
    case QMetaType::QDateTime: return v.toDateTime();
    default:
        if (IsNumber(v))
            return {};
        return StrToDateTimeDef(VarToStrNull(v));
    }
}

double DateTimeToDouble(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    const qint64 days = kBaseDate.daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day 0 the time is subtracted so that the whole part still names the day: 1899-12-28
    // 18:00 is day -2 with fraction 0.75, hence -2.75. Adding it would give -1.25, a time on the
    // next day.
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

QDateTime DoubleToDateTime(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 3000000.0) // beyond 9999-12-31: unreadable
        return {};
    // Truncation goes towards zero, the counterpart of DateTimeToDouble: -2.75 splits into day -2
    // and 0.75 of a day, which is 64800000 ms or 18:00.
    const double whole = std::trunc(value);
    qint64 days = qint64(whole);
    qint64 ms = qint64(std::llround(std::fabs(value - whole) * 86400000.0));
    // Rounding can reach a full day, which QTime cannot hold: 1.9999999999 rounds to 86400000 ms
    // and becomes day 2 at 00:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += value >= 0 ? 1 : -1;
    }
    return QDateTime(kBaseDate.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

int DeleteStrings(QStringList &list, int index, int count)
{
    // The sum is made in 64 bits so that it cannot overflow. It is 0 or less when the range ends
    // before the first entry, as for index -3 and count 2.
    if (list.isEmpty() || count <= 0 || index >= list.size() || qint64(index) + count <= 0)
        return 0;
    if (index < 0) {
        // Index -2 with count 5 leaves 3 entries to delete from the start.
        count += index; // the part before the start is not there to delete
        index = 0;
    }
    // Cut to what the list holds: with 4 entries, index 3 and count 5 delete one.
    const int n = std::min<int>(count, int(list.size()) - index);
    list.erase(list.begin() + index, list.begin() + index + n);
    return n;
}

bool ReadNumber(const QString &text, double &value)
{
    QString t = text.trimmed();
    bool ok = false;
    value = t.toDouble(&ok);
    // Grouping is tried only after the plain reading failed. Commas go wherever they stand:
    // "1,234.5" gives 1234.5.
    if (!ok && t.contains(u',')) {
        t.remove(u',');
        value = t.toDouble(&ok);
    }
    if (!ok || !std::isfinite(value)) {
        value = 0;
        return false;
    }
    return true;
}

TTypedNumber ParseTypedNumber(const QString &text)
{
    TTypedNumber number;
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // number starts as not Ok with value 0 and is filled only here, so a failure needs no reset.
    if (ok && std::isfinite(value)) {
        number.Ok = true;
        number.Value = value;
    }
    return number;
}

} // namespace senvara::util
