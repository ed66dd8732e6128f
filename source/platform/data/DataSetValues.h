#pragma once
// Value conversions shared by the dataset: canonical storage per field type, ordering, display text.

#include "platform/data/DataSet.h"

namespace senvara::platform {

namespace dsvalues {

// Converts v to the canonical storage of type t (NULL stays NULL; empty text is NULL for non-text types).
// Returns false with a message when v cannot be a value of that type.
bool Coerce(TFieldType t, const QVariant &v, QVariant &out, QString *err);
// The value converted to the field's type; a value that cannot be converted raises the field's error.
QVariant CoerceField(TFieldType type, const QVariant &v, const QString &fieldName);

// Orders two canonical values of type t; NULL sorts first.
int CompareValues(TFieldType t, const QVariant &a, const QVariant &b, bool caseInsensitive);

// Hash key text of a canonical value.
QString KeyText(TFieldType t, const QVariant &v, bool caseInsensitive);

// Text of a canonical value as a field's AsString shows it.
QString ToDisplayString(TFieldType t, const QVariant &v);

// "yyyy-MM-dd[ HH:mm[:ss[.zzz]]]" ('/' or '-' date separators, 'T' or ' ' before the time, a trailing zone
// suffix is ignored). Invalid QDateTime when the text is no date.
QDateTime ParseDateTime(const QString &text);

// Date and time of a text such as ParseDateTime reads, without building a QDateTime (no time-zone work).
bool ParseDateParts(QStringView text, QDate &date, QTime &time);

// Wall-clock milliseconds of a DateTime cell (a QDateTime, or ISO text as read from SQLite) on one linear scale,
// for ordering and keys; INT64_MIN when the value is no date.
qint64 WallMsecs(const QVariant &v);

// A DateTime cell as QDateTime (cells read from SQLite keep their ISO text until asked).
QDateTime CellDateTime(const QVariant &v);

// Maps a database column type name (as declared in a CREATE TABLE) to a field type; Unknown when unclear.
TFieldType TypeFromDeclared(const QString &declared, int *size);

} // namespace dsvalues

} // namespace senvara::platform
