#pragma once
// Conversions of grid cells, dataset fields and report variables (QVariant) to plain values, each with a
// fixed default for Null, empty or unreadable values, and a few basic types and helpers.
//
// Numbers are read with "." as decimal point and no thousands separator; dates as "yyyy-MM-dd" (also
// "yyyy/M/d"), date-times as "yyyy-MM-dd H:mm:ss" (optionally ".zzz", or "T" between date and time).
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <climits>

class QObject;

namespace senvara::util {

using TPointerArray = QList<void *>;
using TStringArrays = QList<QStringList>;

// Default of VarToIntDef.
constexpr int VarIntDefault = INT_MAX;

// "" for Null/invalid; numbers as their shortest text with up to 15 significant digits; bools as
// "True"/"False"; dates "yyyy-MM-dd"; date-times "yyyy-MM-dd H:mm:ss" (date only at midnight).
QString VarToStrNull(const QVariant &v);
// True for true, "True", non-zero numbers or numeric texts; false otherwise (the default).
bool VarToBoolDef(const QVariant &v);
// Integer value, or 2147483647 for Null, empty, non-integral or out-of-range values. Texts may be decimal or
// hexadecimal with a "$" or "0x" prefix.
int VarToIntDef(const QVariant &v);
// Floating-point value, or 0.
double VarToFloatDef(const QVariant &v);
// The date, or an invalid QDate (the "zero" date) for Null or unreadable values (e.g. the 30th of February).
QDate VarToDateDef(const QVariant &v);
// The date-time, or an invalid QDateTime.
QDateTime VarToDateTimeDef(const QVariant &v);

// A number from a text as users write it: surrounding blanks and digit grouping are allowed. False (value 0)
// when the text is no finite number.
bool ReadNumber(const QString &text, double &value);

// A number typed into a box: "." as decimal point, surrounding blanks allowed. Ok is false (value 0) for text that
// is no finite number, blank text included.
struct TTypedNumber {
    bool Ok = false;
    double Value = 0;
};
TTypedNumber ParseTypedNumber(const QString &text);

// Text to date / date-time in the program's formats; invalid when unreadable.
QDate StrToDateDef(const QString &text);
QDateTime StrToDateTimeDef(const QString &text);

// Date-times as stored in byte streams and older data: days since 1899-12-30, the time as the fraction
// (before that day the fraction still counts forward: -1.25 is 1899-12-29 06:00). An invalid QDateTime is 0.
double DateTimeToDouble(const QDateTime &dt);
QDateTime DoubleToDateTime(double value);

// Deletes up to count entries of list from index on (a negative index counts as 0); returns how many went.
int DeleteStrings(QStringList &list, int index, int count);

} // namespace senvara::util
