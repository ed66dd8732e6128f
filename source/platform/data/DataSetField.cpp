// A field of a dataset's current record: its value read and written in every type, to and from streams and files;
// and the names of the field types.
#include "platform/data/DataSet.h"
#include "platform/data/DataSetValues.h"

#include <QFile>
#include <QIODevice>
#include <limits>

namespace senvara::platform {

using namespace dsvalues;

QString FieldTypeName(TFieldType t)
{
    switch (t) {
    case TFieldType::Unknown: return QStringLiteral("Unknown");
    case TFieldType::String: return QStringLiteral("String");
    case TFieldType::Memo: return QStringLiteral("Memo");
    case TFieldType::Integer: return QStringLiteral("Integer");
    case TFieldType::LargeInt: return QStringLiteral("LargeInt");
    case TFieldType::Float: return QStringLiteral("Float");
    case TFieldType::Currency: return QStringLiteral("Currency");
    case TFieldType::Boolean: return QStringLiteral("Boolean");
    case TFieldType::DateTime: return QStringLiteral("DateTime");
    case TFieldType::Blob: return QStringLiteral("Blob");
    }
    // Reached only for a value outside the enumeration; leaving out a default case lets the
    // compiler point out a type that has no name here.
    return QString();
}

// ---------------------------------------------------------------------------------------------------------------
// TField

const QString &TField::FieldName() const
{
    // The reference points into the dataset's definitions, so it must not be kept across a change
    // to them.
    return m_ds->m_defs.at(size_t(m_index)).Name;
}
TFieldType TField::DataType() const
{
    return m_ds->m_defs.at(size_t(m_index)).DataType;
}
int TField::Size() const
{
    return m_ds->m_defs.at(size_t(m_index)).Size;
}

QVariant TField::AsVariant() const
{
    return m_ds->CurrentCell(m_index);
}

bool TField::IsNull() const
{
    // CurrentRef gives either a buffer holding a value being edited or a record number. A negative
    // number means there is no current record, which counts as null here.
    const auto ref = m_ds->CurrentRef(m_index);
    if (ref.buffer)
        return ref.buffer->isNull();
    return ref.rec < 0 || m_ds->m_cols[size_t(m_index)].IsNull(size_t(ref.rec));
}

QString TField::AsString() const
{
    const auto ref = m_ds->CurrentRef(m_index);
    if (!ref.buffer) {
        if (ref.rec < 0)
            return QString();
        const TDataColumn &col = m_ds->m_cols[size_t(m_index)];
        if (col.IsNull(size_t(ref.rec)))
            return QString();
        // Text is read straight from the column, which spares the detour through a QVariant; other
        // types go through ToDisplayString.
        if (col.IsTextual())
            return col.TextAt(size_t(ref.rec)).toString();
        return ToDisplayString(col.Type(), col.Get(size_t(ref.rec)));
    }
    return ToDisplayString(DataType(), *ref.buffer);
}

// Offers stored text without copying it. On false the argument is untouched and AsString is the
// fallback; this happens for null, for other types and for a value in the edit buffer. The view
// owns no text, so use it before the dataset changes.
bool TField::TextView(QStringView &text) const
{
    const auto ref = m_ds->CurrentRef(m_index);
    if (ref.buffer || ref.rec < 0)
        return false;
    const TDataColumn &col = m_ds->m_cols[size_t(m_index)];
    if (!col.IsTextual() || col.IsNull(size_t(ref.rec)))
        return false;
    text = col.TextAt(size_t(ref.rec));
    return true;
}

int TField::AsInteger() const
{
    const qint64 v = AsLargeInt();
    // A value such as 2147483648 raises an error instead of wrapping round to a negative number.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EDataSetError(QStringLiteral("字段“%1”的值 %2 超出整数范围").arg(FieldName()).arg(v));
    return int(v);
}

// Null and a missing record both read as 0, so only IsNull can tell them from a stored zero.
qint64 TField::AsLargeInt() const
{
    const auto ref = m_ds->CurrentRef(m_index);
    QVariant v;
    if (ref.buffer) {
        v = *ref.buffer;
    } else {
        if (ref.rec < 0)
            return 0;
        const TDataColumn &col = m_ds->m_cols[size_t(m_index)];
        if (col.IsNull(size_t(ref.rec)))
            return 0;
        // The integer behind a DateTime cell is its internal form, so dates skip this shortcut and
        // are converted at the end.
        if (col.IsIntegral() && col.Type() != TFieldType::DateTime)
            return col.IntAt(size_t(ref.rec));
        // Fractions are rounded, not cut off: 2.6 gives 3. The buffer branch below rounds the same
        // way, so the result does not change when the record is posted.
        if (col.IsFloat())
            return qRound64(col.FloatAt(size_t(ref.rec)));
        v = col.Get(size_t(ref.rec));
    }
    if (v.isNull())
        return 0;
    // Serves values from the edit buffer and columns without a shortcut above. What the cases
    // don't cover, such as text and dates, is left to CoerceField.
    switch (DataType()) {
    case TFieldType::Integer:
    case TFieldType::LargeInt: return v.toLongLong();
    case TFieldType::Float:
    case TFieldType::Currency: return qRound64(v.toDouble());
    case TFieldType::Boolean: return v.toBool() ? 1 : 0;
    default: break;
    }
    return CoerceField(TFieldType::LargeInt, v, FieldName()).toLongLong();
}

// Follows the same path as AsLargeInt, with 0.0 for null or no record.
double TField::AsFloat() const
{
    const auto ref = m_ds->CurrentRef(m_index);
    QVariant v;
    if (ref.buffer) {
        v = *ref.buffer;
    } else {
        if (ref.rec < 0)
            return 0.0;
        const TDataColumn &col = m_ds->m_cols[size_t(m_index)];
        if (col.IsNull(size_t(ref.rec)))
            return 0.0;
        if (col.IsFloat())
            return col.FloatAt(size_t(ref.rec));
        // A double holds whole numbers exactly only up to 2^53, so for larger ones AsLargeInt is
        // the precise reading.
        if (col.IsIntegral() && col.Type() != TFieldType::DateTime)
            return double(col.IntAt(size_t(ref.rec)));
        v = col.Get(size_t(ref.rec));
    }
    if (v.isNull())
        return 0.0;
    switch (DataType()) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Float:
    case TFieldType::Currency: return v.toDouble();
    case TFieldType::Boolean: return v.toBool() ? 1.0 : 0.0;
    default: break;
    }
    return CoerceField(TFieldType::Float, v, FieldName()).toDouble();
}

bool TField::AsBoolean() const
{
    const QVariant v = AsVariant();
    // Null reads as false; a caller that needs three states must ask IsNull as well.
    if (v.isNull())
        return false;
    return CoerceField(TFieldType::Boolean, v, FieldName()).toBool();
}

QDateTime TField::AsDateTime() const
{
    const auto ref = m_ds->CurrentRef(m_index);
    // A stored date is built directly from the cell's integer. A value still in the buffer takes
    // the longer way below, by the type it actually has.
    if (!ref.buffer && ref.rec >= 0) {
        const TDataColumn &col = m_ds->m_cols[size_t(m_index)];
        if (col.Type() == TFieldType::DateTime)
            return col.IsNull(size_t(ref.rec)) ? QDateTime() : TDataColumn::DateTimeOfWall(col.IntAt(size_t(ref.rec)));
    }
    const QVariant v = AsVariant();
    if (v.isNull())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QString)
        return ParseDateTime(v.toString());
    QVariant out;
    // No error text is requested: a value that cannot be converted yields an invalid QDateTime, so
    // callers should test isValid().
    if (!Coerce(TFieldType::DateTime, v, out, nullptr))
        return QDateTime();
    return out.toDateTime();
}

// Works out only the date part for a stored DateTime. In other cases an invalid result from
// AsDateTime becomes an invalid QDate.
QDate TField::AsDate() const
{
    const auto ref = m_ds->CurrentRef(m_index);
    if (!ref.buffer && ref.rec >= 0) {
        const TDataColumn &col = m_ds->m_cols[size_t(m_index)];
        if (col.Type() == TFieldType::DateTime)
            return col.IsNull(size_t(ref.rec)) ? QDate() : TDataColumn::DateOfWall(col.IntAt(size_t(ref.rec)));
    }
    return AsDateTime().date();
}

QByteArray TField::AsBytes() const
{
    const QVariant v = AsVariant();
    if (v.isNull())
        return QByteArray();
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    // Values that are not bytes are given as their display text in UTF-8, so the length can exceed
    // the number of characters: é takes two bytes.
    return AsString().toUtf8();
}

// The setters are const because they change the dataset and not this object. They all go through
// SetFieldValue, which is also what AppendRecord uses.
void TField::SetAsVariant(const QVariant &v) const
{
    m_ds->SetFieldValue(m_index, v);
}
void TField::SetAsString(const QString &v) const
{
    m_ds->SetFieldValue(m_index, QVariant(v));
}
void TField::SetAsInteger(int v) const
{
    m_ds->SetFieldValue(m_index, QVariant(v));
}
void TField::SetAsLargeInt(qint64 v) const
{
    m_ds->SetFieldValue(m_index, QVariant(qlonglong(v)));
}
void TField::SetAsFloat(double v) const
{
    m_ds->SetFieldValue(m_index, QVariant(v));
}
void TField::SetAsBoolean(bool v) const
{
    m_ds->SetFieldValue(m_index, QVariant(v));
}
void TField::SetAsDateTime(const QDateTime &v) const
{
    // An invalid date is passed on as an empty QVariant, the same value Clear sends, so no invalid
    // QDateTime is handed over.
    m_ds->SetFieldValue(m_index, v.isValid() ? QVariant(v) : QVariant());
}
void TField::SetAsBytes(const QByteArray &v) const
{
    m_ds->SetFieldValue(m_index, QVariant(v));
}
void TField::Clear() const
{
    m_ds->SetFieldValue(m_index, QVariant());
}

// Reads from the stream's current position to its end, not from the beginning.
void TField::LoadFromStream(QIODevice &in) const
{
    SetAsBytes(in.readAll());
}
void TField::SaveToStream(QIODevice &out) const
{
    const QByteArray b = AsBytes();
    // A short write counts as a failure, so a partly written value is reported by an exception.
    if (out.write(b) != b.size())
        throw EDataSetError(QStringLiteral("写入字段“%1”的数据失败：%2").arg(FieldName(), out.errorString()));
}
// False means only that the file could not be opened; an exception raised while setting the field
// passes through to the caller.
bool TField::LoadFromFile(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    LoadFromStream(f);
    return true;
}
// Replaces any existing content; a null field leaves an empty file. Unlike SaveToStream it reports
// a failed write by returning false.
bool TField::SaveToFile(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray b = AsBytes();
    // QFile buffers its output, so a full count from write proves little until flush has succeeded
    // too.
    return f.write(b) == b.size() && f.flush();
}

} // namespace senvara::platform
