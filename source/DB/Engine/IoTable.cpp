/*
 * Presents the rows of one database table as record objects. A column catalogue, built from the
 * record class, drives table creation, query type hints and the pairing of dataset columns with
 * properties. Asking for the record of a row looks its identifier up in a cache that owns the
 * records, and fills a new record on a miss; saving runs the other way, from the record into the
 * dataset row and into SQL. Bindings, save plan, last record and record index belong to the
 * dataset that is open, so replacing the dataset must reset them, while the cache outlives a
 * close.
 */
#include "DB/Engine/IoTable.h"

#include "platform/core/ClassName.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"

#include <QBuffer>
#include <QSet>
#include <limits>

using namespace senvara::platform;

namespace senvara::db {

namespace {

const QString kIdField = QStringLiteral("ID");
const QString kDzFlagField = QStringLiteral("DZFLAG");

// Dates and date-times share one dataset type; the difference survives only in the record's
// property. An unknown kind is treated as text.
TFieldType DataSetTypeOf(int kind)
{
    switch (kind) {
    case ckInteger: return TFieldType::Integer;
    case ckFloat: return TFieldType::Float;
    case ckString: return TFieldType::String;
    case ckMemo: return TFieldType::Memo;
    case ckDateTime:
    case ckDate: return TFieldType::DateTime;
    case ckBlob: return TFieldType::Blob;
    default: return TFieldType::String;
    }
}

// An identifier as the record cache keys it: in upper case. Identifiers are upper-case hexadecimal digits as a
// rule, and such a one is the key itself (shared, not copied).
QString Key(const QString &id)
{
    // Only a lower-case ASCII letter or a character beyond ASCII calls for a converted copy: "A1"
    // is returned as it is, "a1" becomes "A1".
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= u'a' && u <= u'z'))
            return id.toUpper();
    }
    return id;
}

} // namespace

// A property as the record layer reads and writes it: straight through the meta-call of the class that declares
// it, with a value of the property's own type, as QMetaProperty::read and write do once they have one (no QVariant
// made and converted per value).
struct TIoTable::PropertyAccess {
    const QMetaObject *owner = nullptr; // the class that declares the property
    int relative = -1;                  // its index there
    int absolute = -1;                  // its index in the record's class

    explicit PropertyAccess(const QMetaProperty &p = {})
        : owner(p.enclosingMetaObject()), relative(p.relativePropertyIndex()), absolute(p.propertyIndex())
    {}
    void Call(TIoObject *record, QMetaObject::Call call, void **argv) const
    {
        // The relative index counts from the declaring class and suits its own generated function.
        // The general metacall starts from the record's class, so it needs the absolute index.
        if (owner && owner->d.static_metacall)
            owner->d.static_metacall(record, call, relative, argv);
        else
            QMetaObject::metacall(record, call, absolute, argv);
    }
    // T must be exactly the property's type. The generated code takes the address in argv as a
    // pointer to that type and converts nothing, so a mismatch would read the wrong bytes.
    template <class T>
    void Write(TIoObject *record, T value) const
    {
        int status = -1;
        int flags = 0;
        void *argv[] = {&value, nullptr, &status, &flags};
        Call(record, QMetaObject::WriteProperty, argv);
    }
    template <class T>
    T Read(const TIoObject *record) const
    {
        T value{};
        int status = -1;
        void *argv[] = {&value, nullptr, &status};
        // The meta-call takes a non-const object for reading too.
        Call(const_cast<TIoObject *>(record), QMetaObject::ReadProperty, argv);
        return value;
    }
};

namespace {

// A value of the dataset as it is bound in INSERT/UPDATE.
QVariant BoundValue(const QVariant &v, int kind)
{
    // Gives the column's value in the form the statements bind: dates go through the dialect's
    // parameter form, Booleans become 1 or 0, and every kind of null becomes an invalid QVariant.
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (kind == ckDateTime || kind == ckDate)
        return TSqlDialect::DateTimeParam(TSqlDialect::DateTimeFromValue(v));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v;
}

// Whether two bound values of a column say the same. No value (NULL) and the blank a record holds for it (an empty
// text or byte array, 0) say the same: a record cannot tell them apart, so a save that did not touch the column
// gives the blank back for the NULL it read.
bool SameBoundValue(const QVariant &a, const QVariant &b)
{
    const auto blank = [](const QVariant &v) {
        if (!v.isValid() || v.isNull())
            return true;
        switch (v.typeId()) {
        case QMetaType::QString: return v.toString().isEmpty();
        case QMetaType::QByteArray: return v.toByteArray().isEmpty();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double: return v.toDouble() == 0;
        default: return false;
        }
    };
    // Blanks are settled before the plain comparison. NULL against 0 counts as the same, 0 against
    // 5 as different, and only two real values reach the == below.
    if (blank(a) || blank(b))
        return blank(a) && blank(b);
    return a == b;
}

} // namespace

// One dataset column paired with the place in the record it belongs to. prop and access describe
// the same property: access serves the typed path, prop the QVariant path. A column without a
// matching property is still listed, with hasProp false.
struct TIoTable::Binding {
    int dsCol = -1;
    int fieldType = 0;
    bool isKey = false;
    bool isDz = false;
    bool isId = false; // the record's own ID member
    int metaType = 0;
    QMetaProperty prop;
    PropertyAccess access;
    bool hasProp = false;
};

// The columns a save writes from the open dataset's row, made once per dataset: the catalogue's columns that the
// dataset has (by the dataset's own name of each, to see that the dataset is still the one it was made for), then
// DZFLAG; and the texts of the statements that write them, the same text for every row (prepared once).
struct TIoTable::TSavePlan {
    struct Column {
        QString name;   // the catalogue's name
        QString dsName; // the dataset's
        int dsCol = -1;
        int kind = 0;
    };
    const TDataSet *ds = nullptr;
    QString table;
    QVector<Column> columns;
    int idAt = -1;     // ID's place in columns
    QString insertSql; // every column
    QString updateSql; // every column but ID, by ID; empty when there is none

    // The address alone does not prove that the dataset is the same one, so the column names are
    // compared as well. The position is checked against the field count first, which keeps the
    // lookup in FieldDefs within range.
    bool Fits(const TDataSet &d, const QString &tableName) const
    {
        if (&d != ds || tableName != table)
            return false;
        for (const Column &c : columns)
            if (c.dsCol >= d.FieldCount() || d.FieldDefs()[size_t(c.dsCol)].Name != c.dsName)
                return false;
        return true;
    }
};

// ---------------------------------------------------------------------------------------------------------------
// TIoTable

TIoTable::TIoTable(TIntfDbOp *dbOp, const QString &where, const QVariantList &params)
    : m_dbOp(dbOp), m_where(where), m_whereParams(params)
{}

TIoTable::~TIoTable()
{
    // Uncache and ChangeID refuse to work once this flag is set, so it goes up before the cache is
    // emptied. The bare pointer in m_lastRecord is dropped before the record it may point to is
    // freed.
    m_destroying = true;
    m_lastRecord = nullptr;
    m_cache.clear();
    m_dataSet.reset();
}

// ID is entered first. AddField refuses a second column of the same name, so an ID declared by the
// record class cannot replace this entry or its key mark.
void TIoTable::DefineFields(TIoFieldInfoArray &fields) const
{
    fields.clear();
    AddField(fields, kIdField, ckString, 16, true);
    AddRecordColumns(fields, RecordClass());
}

// Walks every property, base classes first, and takes those that carry class info under "column:"
// and their name. Other properties are skipped. A text that ParseColumnSpec rejects raises an
// error naming the class, the column and the text.
void TIoTable::AddRecordColumns(TIoFieldInfoArray &fields, const QMetaObject *recordClass)
{
    if (!recordClass)
        return;
    for (int i = 0; i < recordClass->propertyCount(); ++i) {
        const char *name = recordClass->property(i).name();
        const QByteArray key = QByteArray(kColumnInfoPrefix) + name;
        const int info = recordClass->indexOfClassInfo(key.constData());
        if (info < 0)
            continue;
        int kind = 0, size = 0;
        if (!ParseColumnSpec(recordClass->classInfo(info).value(), kind, size))
            throw EDatabaseError(QStringLiteral("记录类 %1 的字段 %2 定义有误：%3")
                                     .arg(ClassNameOf(recordClass), QString::fromLatin1(name),
                                          QString::fromLatin1(recordClass->classInfo(info).value())));
        AddField(fields, QString::fromLatin1(name), kind, size);
    }
}

// The first entry for a name wins, without regard to case, and a repeat returns false and changes
// nothing. Names are stored in upper case, which the exact comparisons with kIdField and
// kDzFlagField elsewhere rely on.
bool TIoTable::AddField(TIoFieldInfoArray &fields, const QString &name, int fieldType, int size, bool isKey,
                        quint8 option1, quint8 option2, quint8 option3, int extra)
{
    for (const TIoFieldInfo &f : std::as_const(fields))
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    TIoFieldInfo info;
    info.Name = name.toUpper();
    info.FieldType = fieldType;
    info.Size = size;
    info.IsKey = isKey;
    info.Option1 = option1;
    info.Option2 = option2;
    info.Option3 = option3;
    info.Extra = extra;
    fields.append(info);
    return true;
}

// The catalogue is built on first use. The flag is set only after DefineFields returns, so if that
// throws, the next call clears the half-filled list and starts again.
const TIoFieldInfoArray &TIoTable::Fields() const
{
    if (!m_fieldsBuilt) {
        m_fields.clear();
        DefineFields(m_fields);
        m_fieldsBuilt = true;
    }
    return m_fields;
}

void TIoTable::CheckDefinition() const
{
    if (GetTableName().trimmed().isEmpty() || Fields().isEmpty())
        throw EDatabaseError(QStringLiteral("no tablename or no Fields!"));
}

int TIoTable::FieldCount() const
{
    return int(Fields().size());
}

// An index out of range gives an entry with an empty name. FindFieldInfo does the same for an
// unknown name, and its callers test the name for emptiness to tell that nothing was found.
TIoFieldInfo TIoTable::GetFieldInfo(int index) const
{
    const TIoFieldInfoArray &f = Fields();
    if (index < 0 || index >= f.size())
        return {};
    return f.at(index);
}

TIoFieldInfo TIoTable::FindFieldInfo(const QString &name) const
{
    for (const TIoFieldInfo &f : Fields())
        if (f.Name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return {};
}

QString TIoTable::FieldName(int index) const
{
    return GetFieldInfo(index).Name;
}

int TIoTable::FieldType(const QString &name) const
{
    const TIoFieldInfo f = FindFieldInfo(name);
    return f.Name.isEmpty() ? 0 : f.FieldType;
}

// -1 means that there is no such column; a known column declared without a width gives 0.
int TIoTable::FieldSize(const QString &name) const
{
    const TIoFieldInfo f = FindFieldInfo(name);
    return f.Name.isEmpty() ? -1 : f.Size;
}

bool TIoTable::IsKeyField(const QString &name) const
{
    const TIoFieldInfo f = FindFieldInfo(name);
    return !f.Name.isEmpty() && f.IsKey;
}

bool TIoTable::FieldFlag(const QString &name) const
{
    const TIoFieldInfo f = FindFieldInfo(name);
    return !f.Name.isEmpty() && f.Option2 != 0;
}

QString TIoTable::FlaggedFieldNames() const
{
    QStringList names;
    for (const TIoFieldInfo &f : Fields())
        if (f.Option2 != 0)
            names << f.Name;
    return names.join(QStringLiteral("; "));
}

void TIoTable::GetValue(const QString &name, QVariant &value)
{
    // CurrentRecord may have to create and fill the record of the row first, so reading one value
    // can add to the cache and change m_lastRecord.
    TIoObject *rec = CurrentRecord();
    if (!rec) {
        value = QVariant();
        return;
    }
    rec->GetValue(name, value);
}

void TIoTable::SetValue(const QString &name, const QVariant &value)
{
    if (TIoObject *rec = CurrentRecord())
        rec->SetValue(name, value);
}

// Accepts the table's record class and classes derived from it. ReadFields and WriteFields depend
// on this, because the bindings address properties that another class would not have.
bool TIoTable::IsOwnRecordClass(const TIoObject *record) const
{
    return record && RecordClass() && record->metaObject()->inherits(RecordClass());
}

// Returns one shared list, kept for the last pair of dataset and record class. A call with another
// pair, such as the one-row dataset in SaveRecord, refills it, so the reference must not be held
// across such a call.
const QVector<TIoTable::Binding> &TIoTable::Bindings(TDataSet &ds, const TIoObject *record)
{
    if (m_bindingsFor == &ds && m_bindingsFieldCount == ds.FieldCount() && m_bindingsClass == record->metaObject())
        return m_bindings;
    m_bindings.clear();
    for (const TIoFieldInfo &f : Fields()) {
        Binding b;
        b.dsCol = ds.FindField(f.Name);
        if (b.dsCol < 0)
            continue;
        b.fieldType = f.FieldType;
        // ID is a key whatever the catalogue says, so an edit neither reads nor writes it.
        b.isKey = f.IsKey || f.Name == kIdField;
        const int pi = record->PropIndex(f.Name);
        if (pi >= 0) {
            b.prop = record->Prop(pi);
            b.hasProp = true;
            b.metaType = b.prop.metaType().id();
            b.access = PropertyAccess(b.prop);
            // Set only when the property is TIoObject's own, because reading and writing then go
            // straight to record->ID.
            b.isId = f.Name == kIdField && b.prop.enclosingMetaObject() == &TIoObject::staticMetaObject;
        }
        m_bindings.append(b);
    }
    // A table that lists DZFLAG in its catalogue has it handled as an ordinary column. Otherwise
    // the dataset's column, if there is one, is tied to DZFlagValue.
    if (FindFieldInfo(kDzFlagField).Name.isEmpty()) {
        Binding b;
        b.dsCol = ds.FindField(kDzFlagField);
        b.isDz = true;
        if (b.dsCol >= 0)
            m_bindings.append(b);
    }
    m_bindingsFor = &ds;
    m_bindingsFieldCount = ds.FieldCount();
    m_bindingsClass = record->metaObject();
    return m_bindings;
}

// A stored cell read typed into the record: true when the column's type and the property's give the value without a
// QVariant (the same value the QVariant path below gives); false leaves the cell to that path.
bool TIoTable::ReadStoredCell(const Binding &b, const TDataColumn &col, size_t r, TIoObject *record)
{
    const bool isNull = col.IsNull(r);
    if (b.isDz) {
        // A date-time column is passed on even if it counts as integral, because its stored number
        // is a point in time and not a flag.
        if (!isNull && (!col.IsIntegral() || col.Type() == TFieldType::DateTime))
            return false;
        record->DZFlagValue = isNull ? 0 : int(col.IntAt(r));
        return true;
    }
    // True here means that nothing is left to do: without a property there is nowhere to put the
    // cell, and the slower path need not try.
    if (!b.hasProp)
        return true;
    switch (b.metaType) {
    case QMetaType::Int: {
        if (isNull) {
            b.access.Write<int>(record, 0);
            return true;
        }
        if (!col.IsIntegral() || col.Type() == TFieldType::DateTime)
            return false;
        const qint64 v = col.IntAt(r);
        // A number too large for an int is not cut off here but left to the QVariant path.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return false;
        b.access.Write<int>(record, int(v));
        return true;
    }
    case QMetaType::Bool:
        if (!isNull && (!col.IsIntegral() || col.Type() == TFieldType::DateTime))
            return false;
        b.access.Write<bool>(record, !isNull && col.IntAt(r) != 0);
        return true;
    case QMetaType::Double:
        if (isNull)
            b.access.Write<double>(record, 0.0);
        else if (col.IsFloat())
            b.access.Write<double>(record, col.FloatAt(r));
        else if (col.IsIntegral() && col.Type() != TFieldType::DateTime)
            b.access.Write<double>(record, double(col.IntAt(r)));
        else
            return false;
        return true;
    case QMetaType::QString: {
        if (!isNull && !col.IsTextual())
            return false;
        const QStringView text = isNull ? QStringView() : col.TextAt(r);
        if (b.isId) {
            // the row's identifier is mostly in the record already (a record made for the row)
            if (record->ID != text)
                record->ID = text.toString();
            return true;
        }
        b.access.Write<QString>(record, isNull ? QString() : text.toString());
        return true;
    }
    case QMetaType::QDateTime:
        if (!isNull && col.Type() != TFieldType::DateTime)
            return false;
        b.access.Write<QDateTime>(record, isNull ? QDateTime() : TDataColumn::DateTimeOfWall(col.IntAt(r)));
        return true;
    // Dates without a time, byte arrays and other types take the QVariant path.
    default: return false;
    }
}

// Copies the dataset's current row into the record, one binding at a time. With isEdit the key
// columns are skipped, so the record keeps its identifier. Records of a foreign class are refused
// before anything is written.
bool TIoTable::ReadFields(TDataSet &ds, TIoObject *record, bool isEdit)
{
    if (!IsOwnRecordClass(record))
        return false;
    for (const Binding &b : Bindings(ds, record)) {
        if (b.isKey && isEdit)
            continue;
        size_t r = 0;
        // If there is no stored column for the row, or ReadStoredCell declines the cell, the code
        // below does the same work through a QVariant.
        if (const TDataColumn *col = ds.CurrentStored(b.dsCol, r); col && ReadStoredCell(b, *col, r, record))
            continue;
        const QVariant &v = ds.CurrentCell(b.dsCol);
        const bool isNull = !v.isValid() || v.isNull();
        if (b.isDz) {
            record->DZFlagValue = isNull ? 0 : v.toInt();
            continue;
        }
        if (!b.hasProp)
            continue;
        switch (b.metaType) {
        case QMetaType::Int: b.prop.write(record, isNull ? 0 : v.toInt()); break;
        case QMetaType::Bool: b.prop.write(record, isNull ? false : v.toBool()); break;
        case QMetaType::Double: b.prop.write(record, isNull ? 0.0 : v.toDouble()); break;
        case QMetaType::QString: b.prop.write(record, isNull ? QString() : v.toString()); break;
        case QMetaType::QDateTime: b.prop.write(record, TSqlDialect::DateTimeFromValue(v)); break;
        case QMetaType::QDate: b.prop.write(record, TSqlDialect::DateTimeFromValue(v).date()); break;
        case QMetaType::QByteArray: b.prop.write(record, isNull ? QByteArray() : v.toByteArray()); break;
        default:
            // For a type without a blank of its own here, a null cell leaves the property as it
            // is.
            if (!isNull)
                b.prop.write(record, v);
            break;
        }
    }
    return true;
}

// A record's property as a QVariant, read typed for the kinds of the columns (QMetaProperty::read for the others).
QVariant TIoTable::PropertyValue(const Binding &b, const TIoObject *record)
{
    switch (b.metaType) {
    case QMetaType::Int: return b.access.Read<int>(record);
    case QMetaType::Bool: return b.access.Read<bool>(record);
    case QMetaType::Double: return b.access.Read<double>(record);
    case QMetaType::QString: return b.isId ? QVariant(record->ID) : QVariant(b.access.Read<QString>(record));
    case QMetaType::QDateTime: return b.access.Read<QDateTime>(record);
    case QMetaType::QDate: return b.access.Read<QDate>(record);
    case QMetaType::QByteArray: return b.access.Read<QByteArray>(record);
    default: return b.prop.read(record);
    }
}

// The counterpart of ReadFields: fills the current row, which the caller must already have put
// into append or edit mode and must post afterwards. With isEdit the key cells stay as they are.
bool TIoTable::WriteFields(TDataSet &ds, TIoObject *record, bool isEdit)
{
    if (!IsOwnRecordClass(record))
        return false;
    for (const Binding &b : Bindings(ds, record)) {
        if (b.isKey && isEdit)
            continue;
        if (b.isDz) {
            ds.SetValue(b.dsCol, record->DZFlagValue);
            continue;
        }
        if (!b.hasProp)
            continue;
        const QVariant v = PropertyValue(b, record);
        switch (b.metaType) {
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            // An invalid date is stored as null, which reads back as an invalid date.
            ds.SetValue(b.dsCol, dt.isValid() ? QVariant(dt) : QVariant());
            break;
        }
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            ds.SetValue(b.dsCol, d.isValid() ? QVariant(d.startOfDay()) : QVariant());
            break;
        }
        case QMetaType::QByteArray:
            // An empty byte array is not written, so a row being edited keeps the blob it already
            // has.
            if (!v.toByteArray().isEmpty())
                ds.SetValue(b.dsCol, v);
            break;
        default: ds.SetValue(b.dsCol, v); break;
        }
    }
    return true;
}

// Refreshes the record from the open dataset without asking the database; ReadAgain does that. The
// cursor is left on the record's row.
bool TIoTable::ReloadRecord(TIoObject *record)
{
    if (!IsOwnRecordClass(record) || !m_dataSet || !m_dataSet->Active() || m_dataSet->FindField(kIdField) < 0)
        return false;
    if (!m_dataSet->Locate(kIdField, record->ID))
        return false;
    return ReadRecord(*m_dataSet, record, false);
}

bool TIoTable::Locate(const QString &fields, const QVariant &values, TLocateOptions options)
{
    if (!m_dataSet || !m_dataSet->Active())
        return false;
    return m_dataSet->Locate(fields, values, options);
}

// ---- row accessors ----

void TIoTable::GetFieldString(TDataSet &ds, const QString &name, QString &value) const
{
    // A missing column leaves value untouched, as in the other row accessors, so the caller's
    // starting value serves as the default. A null cell does overwrite it, with an empty text.
    const int c = ds.FindField(name);
    if (c < 0)
        return;
    const QVariant &v = ds.CurrentCell(c);
    value = v.isNull() ? QString() : ds.Fields(c).AsString();
}

void TIoTable::GetFieldInteger(TDataSet &ds, const QString &name, int &value) const
{
    const int c = ds.FindField(name);
    if (c >= 0)
        value = ds.Fields(c).AsInteger();
}

void TIoTable::GetFieldBoolean(TDataSet &ds, const QString &name, bool &value) const
{
    const int c = ds.FindField(name);
    if (c >= 0)
        value = ds.Fields(c).AsBoolean();
}

void TIoTable::GetFieldFloat(TDataSet &ds, const QString &name, double &value) const
{
    const int c = ds.FindField(name);
    if (c >= 0)
        value = ds.Fields(c).AsFloat();
}

void TIoTable::GetFieldDateTime(TDataSet &ds, const QString &name, QDateTime &value) const
{
    const int c = ds.FindField(name);
    if (c >= 0)
        value = TSqlDialect::DateTimeFromValue(ds.CurrentCell(c));
}

void TIoTable::GetFieldStream(TDataSet &ds, const QString &name, QByteArray &value) const
{
    const int c = ds.FindField(name);
    if (c >= 0)
        value = ds.Fields(c).AsBytes();
}

void TIoTable::GetFieldStreamObject(TDataSet &ds, const QString &name, TIoStreamObject &object) const
{
    const int c = ds.FindField(name);
    if (c < 0)
        return;
    QByteArray bytes = ds.Fields(c).AsBytes();
    // The buffer reads from the local bytes, which therefore have to live until LoadFromStream
    // returns.
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    object.LoadFromStream(buf);
}

void TIoTable::SetFieldValue(TDataSet &ds, const QString &name, const QVariant &value) const
{
    const int c = ds.FindField(name);
    if (c >= 0)
        ds.SetValue(c, value);
}

void TIoTable::SetFieldStream(TDataSet &ds, const QString &name, const QByteArray &value) const
{
    const int c = ds.FindField(name);
    // An empty value is not written, the same rule WriteFields has for byte arrays.
    if (c >= 0 && !value.isEmpty())
        ds.SetValue(c, value);
}

void TIoTable::SetFieldStreamObject(TDataSet &ds, const QString &name, const TIoStreamObject *object) const
{
    if (!object)
        return;
    const int c = ds.FindField(name);
    if (c < 0)
        return;
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    object->SaveToStream(buf);
    buf.close();
    // An object that writes no bytes leaves the cell as it was.
    if (!bytes.isEmpty())
        ds.SetValue(c, bytes);
}

int TIoTable::ColumnIndex(const QString &name) const
{
    return m_dataSet ? m_dataSet->FindField(name) : -1;
}

// Only throws away what was derived from the dataset; Bindings and SavePlan rebuild it when next
// asked. It must be called whenever m_dataSet is replaced, because a new dataset may lie at the
// old address and Bindings compares only address, field count and class.
void TIoTable::BuildColumnIndex()
{
    m_bindingsFor = nullptr;
    m_savePlan.reset();
}

// Reuses the plan as long as it fits the open dataset and table name. The reference is valid only
// until the plan is rebuilt or BuildColumnIndex drops it.
const TIoTable::TSavePlan &TIoTable::SavePlan()
{
    const QString table = GetTableName();
    if (m_savePlan && m_dataSet && m_savePlan->Fits(*m_dataSet, table))
        return *m_savePlan;
    auto plan = std::make_unique<TSavePlan>();
    plan->ds = m_dataSet.get();
    plan->table = table;
    const auto add = [&](const QString &name, int kind) {
        const int c = m_dataSet ? m_dataSet->FindField(name) : -1;
        // Catalogue columns that the dataset lacks are left out of the statements as well.
        if (c < 0)
            return;
        // The place is noted before the append, so it is the index ID is about to get. RowValues
        // uses it to leave the identifier out of an update.
        if (name == kIdField)
            plan->idAt = int(plan->columns.size());
        plan->columns.append({name, m_dataSet->FieldDefs()[size_t(c)].Name, c, kind});
    };
    bool dzInCatalogue = false;
    for (const TIoFieldInfo &f : Fields()) {
        dzInCatalogue = dzInCatalogue || f.Name == kDzFlagField;
        add(f.Name, f.FieldType);
    }
    if (!dzInCatalogue)
        add(kDzFlagField, ckInteger);
    // For the columns ID, NAME and DZFLAG of a table T this gives "INSERT INTO T (ID,NAME,DZFLAG)
    // VALUES (?,?,?)" and "UPDATE T SET NAME=?,DZFLAG=? WHERE ID=?". The marks follow the order of
    // plan->columns, and RowValues must deliver its values in that same order.
    QStringList all, set;
    for (const TSavePlan::Column &c : std::as_const(plan->columns)) {
        all << c.name;
        if (c.name != kIdField)
            set << c.name;
    }
    plan->insertSql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + all.join(QLatin1Char(',')) +
                      QStringLiteral(") VALUES (") +
                      QStringList(all.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    if (!set.isEmpty())
        plan->updateSql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                          set.join(QStringLiteral("=?,")) + QStringLiteral("=? WHERE ID=?");
    m_savePlan = std::move(plan);
    return *m_savePlan;
}

// ---- record cache ----

TIoObject *TIoTable::CachedRecord(const QString &id) const
{
    auto it = m_cache.find(Key(id));
    return it == m_cache.end() ? nullptr : it->second.get();
}

// Takes ownership and returns the bare pointer, which stays good while the record is cached. A
// different record already held under the same identifier is freed, so m_lastRecord must let go of
// it first.
TIoObject *TIoTable::PutInCache(std::unique_ptr<TIoObject> record)
{
    TIoObject *raw = record.get();
    auto &slot = m_cache[Key(raw->ID)];
    if (slot && slot.get() != raw && m_lastRecord == slot.get())
        m_lastRecord = nullptr;
    slot = std::move(record);
    return raw;
}

// Hands the record over to the caller. m_lastRecord is cleared as well, since the table can no
// longer tell how long the object will live.
std::unique_ptr<TIoObject> TIoTable::TakeFromCache(const QString &id)
{
    auto it = m_cache.find(Key(id));
    if (it == m_cache.end())
        return nullptr;
    std::unique_ptr<TIoObject> rec = std::move(it->second);
    m_cache.erase(it);
    if (m_lastRecord == rec.get())
        m_lastRecord = nullptr;
    return rec;
}

void TIoTable::FreeCached(const QString &id)
{
    TakeFromCache(id); // freed on return
}

// Frees every cached record, so pointers handed out earlier, including those in record lists, must
// not be used afterwards.
void TIoTable::ClearCacheRecords()
{
    m_lastRecord = nullptr;
    m_recordIndex = -1;
    m_cache.clear();
}

std::unique_ptr<TIoObject> TIoTable::CreateRecord(bool withNewId)
{
    return TIoObject::CreateOfClass(RecordClass(), this, withNewId);
}

// Brings the database table up to the catalogue, once per table name as the database operation
// remembers it. Without a connection it returns without marking the table, so a later call tries
// again.
void TIoTable::EnsureSchemaOnce()
{
    CheckDefinition();
    const QString table = GetTableName().trimmed();
    if (!m_dbOp || m_dbOp->SchemaChecked(table) || !m_dbOp->IsConnected())
        return;
    // One client at a time changes the schema; what it finds is read under the lock.
    TIntfDbOp::TSchemaChange change(*m_dbOp);
    if (m_dbOp->CanDescribeSchema()) {
        const TSqlDialect &d = m_dbOp->Dialect();
        const TIoFieldInfoArray &fields = Fields();
        const bool hasDz = !FindFieldInfo(kDzFlagField).Name.isEmpty();
        if (!m_dbOp->TableExists(table)) {
            QStringList cols;
            for (const TIoFieldInfo &f : fields) {
                QString c = f.Name + QLatin1Char(' ') + d.ColumnType(f.FieldType, f.Size);
                // ID alone becomes the primary key; the key mark of other columns does not reach
                // the database.
                if (f.Name == kIdField)
                    c += QStringLiteral(" NOT NULL PRIMARY KEY");
                cols << c;
            }
            if (!hasDz)
                cols << QStringLiteral("DZFlag INTEGER");
            m_dbOp->ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (") +
                                cols.join(QStringLiteral(", ")) + QLatin1Char(')'),
                            true);
        } else {
            // An existing table only gains columns. Those with another type or width are not
            // altered, and columns the catalogue does not know stay.
            const QStringList existing = m_dbOp->TableColumns(table);
            for (const TIoFieldInfo &f : fields)
                if (!existing.contains(f.Name, Qt::CaseInsensitive))
                    m_dbOp->ExecSQL(d.AddColumnSql(table, f.Name, d.ColumnType(f.FieldType, f.Size)), true);
            if (!hasDz && !existing.contains(kDzFlagField, Qt::CaseInsensitive))
                m_dbOp->ExecSQL(d.AddColumnSql(table, QStringLiteral("DZFlag"), QStringLiteral("INTEGER")), true);
        }
        // Indexes are matched by name alone, so a new column list under an old name has no effect
        // on an existing index. They come after the columns they may refer to.
        TIoIndexInfoArray indexes;
        DefineIndexes(indexes);
        if (!indexes.isEmpty()) {
            const QStringList existing = m_dbOp->TableIndexes(table);
            for (const TIoIndexInfo &ix : std::as_const(indexes))
                if (!existing.contains(ix.Name, Qt::CaseInsensitive))
                    m_dbOp->ExecSQL(d.CreateIndexSql(ix.Name, table, ix.Columns, ix.Unique), true);
        }
    }
    UpgradeSchema();
    // Marked last: an exception in any step above leaves the table unmarked, and the next call
    // goes through the steps again.
    m_dbOp->SetSchemaChecked(table);
}

// ---------------------------------------------------------------------------------------------------------------
// TIoDataTable

TIoDataTable::~TIoDataTable() = default;

// A condition that begins with ORDER BY is attached without WHERE: "ORDER BY RecNo" gives "SELECT
// * FROM T ORDER BY RecNo", while "State=1 ORDER BY RecNo" follows WHERE. The text goes into the
// statement as it stands, so values belong in bound parameters.
QString TIoDataTable::SelectSql(const QString &columns, const QString &where) const
{
    const QString w = where.trimmed();
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + GetTableName();
    if (w.isEmpty())
        return sql;
    if (w.startsWith(QLatin1String("ORDER BY"), Qt::CaseInsensitive))
        return sql + QLatin1Char(' ') + w;
    return sql + QStringLiteral(" WHERE ") + w;
}

// DZFLAG gets a hint even when the catalogue lacks it, since EnsureSchemaOnce adds that column to
// the table by itself.
TFieldTypeHints TIoDataTable::TypeHints() const
{
    TFieldTypeHints hints;
    for (const TIoFieldInfo &f : Fields())
        hints.insert(f.Name, DataSetTypeOf(f.FieldType));
    if (!hints.contains(kDzFlagField))
        hints.insert(kDzFlagField, TFieldType::Integer);
    return hints;
}

// An open table is refused; it has to be closed first. The schema step precedes the query, so that
// the table and its columns exist when they are selected.
bool TIoDataTable::Open()
{
    if (!m_dbOp || Active())
        return false;
    EnsureSchemaOnce();
    m_dataSet.reset();
    BuildColumnIndex();
    m_lastRecord = nullptr;
    m_recordIndex = -1;
    std::unique_ptr<TDataSet> ds =
        m_dbOp->OpenQuery(SelectSql(QStringLiteral("*"), m_where), m_whereParams, TypeHints());
    if (!ds)
        return false;
    m_dataSet = std::move(ds);
    m_dataSet->First();
    return true;
}

bool TIoDataTable::Open(const QString &where, const QVariantList &params)
{
    if (Active())
        return false;
    // The condition is kept, so a later Reopen runs the same query.
    m_where = where;
    m_whereParams = params;
    return Open();
}

// The cached records stay, so pointers to them remain good. After Reopen a row whose identifier is
// cached gives that same object with the values it held, not those newly read; ReloadRecord or
// ReadAgain refreshes it.
void TIoDataTable::Close()
{
    m_dataSet.reset();
    BuildColumnIndex();
    m_lastRecord = nullptr;
    m_recordIndex = -1;
}

bool TIoDataTable::Reopen()
{
    Close();
    return Open();
}

bool TIoDataTable::Active() const
{
    return m_dataSet && m_dataSet->Active();
}

int TIoDataTable::RecordCount() const
{
    return m_dataSet && m_dataSet->Active() ? m_dataSet->RecordCount() : 0;
}

int TIoDataTable::RecNo() const
{
    return m_dataSet && m_dataSet->Active() ? m_dataSet->RecNo() : -1;
}

namespace {
// For a list of 5000 rows the cache grows normally up to 1024 records, and then makes room for
// 5000 in one step.
constexpr size_t kCacheGrowsWhole = 1024;
}

// Gives the record of the row under the cursor: the last record if the identifier matches, else
// the cached one, else a new one read from the row. It leaves m_lastRecord and m_recordIndex
// alone, so looking at a neighbouring row does not change which record counts as current. A row
// without an identifier gives no record.
TIoObject *TIoDataTable::RecordOfCurrentRow()
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return nullptr;
    const int idCol = m_dataSet->FindField(kIdField);
    if (idCol < 0)
        return nullptr;
    QString id;
    size_t r = 0;
    if (const TDataColumn *col = m_dataSet->CurrentStored(idCol, r); col && col->IsTextual()) {
        if (col->IsNull(r))
            return nullptr;
        // the identifier's text compared in place: no copy for the record at hand
        const QStringView text = col->TextAt(r);
        if (m_lastRecord && m_lastRecord->ID.compare(text, Qt::CaseInsensitive) == 0)
            return m_lastRecord;
        id = text.toString();
    } else {
        const QVariant &v = m_dataSet->CurrentCell(idCol);
        if (!v.isValid() || v.isNull())
            return nullptr;
        id = v.toString();
        if (m_lastRecord && m_lastRecord->ID.compare(id, Qt::CaseInsensitive) == 0)
            return m_lastRecord;
    }
    // A cache that has grown past a few pages of the list is made as large as the list at once: a list whose
    // records are walked is walked whole, and the cache is not rebuilt again and again on the way.
    if (m_cache.size() == kCacheGrowsWhole && m_dataSet->RecordCount() > int(kCacheGrowsWhole))
        m_cache.reserve(size_t(m_dataSet->RecordCount()));
    // one look into the cache: the slot of a record not yet made is filled here (an entry stays where it is while
    // the cache grows, and readers drop no records of their own table)
    const QString key = Key(id);
    auto [slot, made] = m_cache.try_emplace(key);
    std::unique_ptr<TIoObject> &owned = slot->second;
    if (!made && owned)
        return owned.get();
    std::unique_ptr<TIoObject> rec;
    try {
        // No identifier is generated, because the row's own is assigned in the next step. It is
        // set before ReadRecord, so a reader already finds it there.
        rec = CreateRecord(false);
        rec->ID = id;
        ReadRecord(*m_dataSet, rec.get(), false);
    } catch (...) {
        // try_emplace has already put an empty entry into the cache; it must not remain behind
        // when the record could not be made.
        m_cache.erase(key);
        throw;
    }
    // A reader may have blanked the identifier. The row's is restored, or the record would be
    // filed under an empty key.
    if (rec->ID.isEmpty())
        rec->ID = id;
    if (Key(rec->ID) != key) { // a table's reader gave the record another identifier
        m_cache.erase(key);
        return PutInCache(std::move(rec));
    }
    owned = std::move(rec);
    return owned.get();
}

// Unlike RecordOfCurrentRow, this also notes the record as the current one. RecNo counts from 1
// and m_recordIndex from 0, so row 1 gives index 0.
TIoObject *TIoDataTable::CurrentRecord()
{
    TIoObject *rec = RecordOfCurrentRow();
    if (rec) {
        m_lastRecord = rec;
        m_recordIndex = m_dataSet->RecNo() - 1;
    }
    return rec;
}

TIoObject *TIoDataTable::FindByID(const QString &id)
{
    if (id.isEmpty())
        return nullptr;
    // The cache is asked first, so this also finds a record from NewRecord that has no row yet,
    // and works while the dataset is closed.
    if (TIoObject *cached = CachedRecord(id))
        return cached;
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return nullptr;
    const int idCol = m_dataSet->FindField(kIdField);
    if (idCol < 0)
        return nullptr;
    const TBookmark mark = m_dataSet->GetBookmark();
    if (m_dataSet->CurrentCell(idCol).toString() != id && !m_dataSet->Locate(kIdField, id))
        return nullptr;
    // The record has to be made while the cursor is on its row; only then does the cursor return
    // to where the caller had it.
    TIoObject *rec = RecordOfCurrentRow();
    if (mark != kNoBookmark)
        m_dataSet->GotoBookmark(mark);
    return rec;
}

// Extends FindByID to rows the open dataset lacks: the row is queried from the database, appended
// to the dataset and then found there, so its record is made and cached in the usual way.
TIoObject *TIoDataTable::FetchByID(const QString &id)
{
    if (TIoObject *found = FindByID(id))
        return found;
    if (!m_dbOp || id.isEmpty() || !Active())
        return nullptr;
    std::unique_ptr<TDataSet> row =
        m_dbOp->OpenQuery(SelectSql(QStringLiteral("*"), QStringLiteral("ID=?")), {id}, TypeHints());
    if (!row || row->IsEmpty())
        return nullptr;
    AppendRows(*row, {});
    return FindByID(id);
}

int TIoDataTable::FetchNewRows()
{
    if (!m_dbOp || !Active())
        return 0;
    const int idCol = m_dataSet->FindField(kIdField);
    if (idCol < 0)
        return 0;
    // Identifiers are collected in upper case, and AppendRows compares in the same form. The query
    // below carries no condition, so it covers the whole table and not only what the dataset was
    // opened with.
    QSet<QString> known;
    const TBookmark mark = m_dataSet->GetBookmark();
    for (m_dataSet->First(); !m_dataSet->Eof(); m_dataSet->Next())
        known.insert(m_dataSet->CurrentCell(idCol).toString().toUpper());
    if (mark != kNoBookmark)
        m_dataSet->GotoBookmark(mark);
    std::unique_ptr<TDataSet> rows = m_dbOp->OpenQuery(SelectSql(QStringLiteral("*"), QString()), {}, TypeHints());
    return rows ? AppendRows(*rows, known) : 0;
}

// Copies rows into the open dataset, matching columns by name because the two may order them
// differently. An entry of -1 in into marks a column the open dataset lacks, and its value is
// dropped. Rows whose identifier is in skip are left out, and the cursor goes back to its old row.
int TIoDataTable::AppendRows(TDataSet &rows, const QSet<QString> &skip)
{
    const int idCol = rows.FindField(kIdField);
    if (idCol < 0)
        return 0;
    // the columns of the fetched rows in the open dataset
    QVector<int> into;
    for (int f = 0; f < rows.FieldCount(); ++f)
        into << m_dataSet->FindField(rows.FieldDefs()[size_t(f)].Name);
    const TBookmark mark = m_dataSet->GetBookmark();
    int added = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (skip.contains(rows.Value(idCol).toString().toUpper()))
            continue;
        m_dataSet->Append();
        for (int f = 0; f < into.size(); ++f)
            if (into[f] >= 0)
                m_dataSet->SetValue(into[f], rows.Value(f));
        m_dataSet->Post();
        ++added;
    }
    if (mark != kNoBookmark)
        m_dataSet->GotoBookmark(mark);
    return added;
}

// The record exists only in the cache at first; it gets a row when SaveRecord runs. If the given
// identifier is already cached, the record held there is freed and replaced.
TIoObject *TIoDataTable::NewRecord(const QString &id)
{
    CheckDefinition();
    std::unique_ptr<TIoObject> rec = CreateRecord();
    if (!id.isEmpty())
        rec->ID = id;
    return PutInCache(std::move(rec));
}

// Moves the cursor to the record's row and leaves it there, which the callers use to edit or
// delete that row. For SaveRecord the answer also decides between an update and an insert.
bool TIoDataTable::LocateRecordRow(const TIoObject *record)
{
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->IsEmpty())
        return false;
    const int idCol = m_dataSet->FindField(kIdField);
    if (idCol < 0)
        return false;
    // The cursor is often on the row already, and then no search is needed.
    if (m_dataSet->CurrentCell(idCol).toString() == record->ID)
        return true;
    return m_dataSet->Locate(kIdField, record->ID);
}

// Reads the bound values from the dataset's current row, not from the record, in the order of
// plan.columns. The extra place reserved is for the identifier that an update adds at the end.
QVariantList TIoDataTable::RowValues(const TSavePlan &plan, bool withId) const
{
    QVariantList values;
    values.reserve(plan.columns.size() + 1);
    for (int i = 0; i < plan.columns.size(); ++i) {
        if (i == plan.idAt && !withId)
            continue;
        const TSavePlan::Column &c = plan.columns.at(i);
        values << BoundValue(m_dataSet->CurrentCell(c.dsCol), c.kind);
    }
    return values;
}

bool TIoDataTable::SaveRecord(TIoObject *record)
{
    // The remote save: the database operation writes a one-row dataset of the record.
    if (!record || !m_dbOp || !m_dataSet || !m_dataSet->Active())
        return false;
    // Decided before anything is written, and the cursor stays on the row it found. The edit
    // further down relies on that position.
    const bool existing = LocateRecordRow(record);
    std::unique_ptr<TDataSet> one = record->ToClientDataSet();
    if (!one) {
        // Without a dataset from the record class, one is built from the catalogue. isEdit is
        // false in this write, so the key columns are filled too.
        one = std::make_unique<TDataSet>();
        for (const TIoFieldInfo &f : Fields())
            one->AddField(f.Name, DataSetTypeOf(f.FieldType), f.FieldType == ckString ? f.Size : 0);
        one->CreateDataSet();
        one->Append();
        WriteRecord(*one, record, false);
        one->Post();
    }
    const QString table = GetTableName();
    QString quotedId = record->ID;
    // Quotes are doubled because the identifier is placed in the text: O'B becomes 'O''B'.
    quotedId.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString where = QStringLiteral("ID='") + quotedId + QLatin1Char('\'');
    const bool ok = existing ? m_dbOp->UpdateRecord(table, where, *one) : m_dbOp->AppendRecord(table, *one);
    if (!ok) {
        ErrorBox(QStringLiteral("保存失败!"));
        Abort();
    }
    if (MirrorWrites()) {
        if (existing)
            m_dbOp->MirrorUpdateRecord(table, where, *one);
        else
            m_dbOp->MirrorAppendRecord(table, *one);
    }
    // The open dataset follows only after the database write, so it repeats what has been stored.
    // An edited row keeps its key cells.
    if (existing) {
        m_dataSet->Edit();
        WriteRecord(*m_dataSet, record, true);
    } else {
        m_dataSet->Append();
        WriteRecord(*m_dataSet, record, false);
    }
    m_dataSet->Post();
    return true;
}

// The order matters: first the database row, then the dataset row, and the record last, because
// its identifier is needed for both. An exception marks the transaction as failed and leaves the
// record alive.
bool TIoDataTable::DeleteRecord(TIoObject *record)
{
    if (!m_dbOp || !record || !m_dataSet || !m_dataSet->Active())
        return false;
    try {
        if (!LocateRecordRow(record))
            return false;
        if (!m_dbOp->ExecSQL(QStringLiteral("DELETE FROM ") + GetTableName() + QStringLiteral(" WHERE ID=?"),
                             QVariantList{record->ID})) {
            HintBox(QStringLiteral("网络故障，删除失败！"));
            return false;
        }
        if (MirrorWrites())
            m_dbOp->MirrorExecSQL(QStringLiteral("DELETE FROM ") + GetTableName() + QStringLiteral(" WHERE ID='") +
                                  QString(record->ID).replace(QLatin1Char('\''), QStringLiteral("''")) +
                                  QLatin1Char('\''));
        m_dataSet->Delete();
    } catch (const std::exception &) {
        m_dbOp->MarkTransactionFailed();
        return false;
    }
    // Frees the record if the cache holds it, so after a true result the caller's pointer must not
    // be used.
    Uncache(record);
    return true;
}

bool TIoDataTable::DeleteByID(const QString &id)
{
    TIoObject *rec = FindByID(id);
    if (!rec)
        return false;
    return DeleteRecord(rec);
}

void TIoDataTable::UncacheWhere(const QString &condition, const QVariantList &params)
{
    if (!m_dbOp || !m_dataSet || CacheSize() == 0)
        return;
    // The identifiers come from the database, so this has to run while the rows still exist. Those
    // that are not cached are passed over by FreeCached.
    std::unique_ptr<TDataSet> ids = m_dbOp->OpenQuery(SelectSql(QStringLiteral("ID"), condition), params);
    if (!ids)
        return;
    for (ids->First(); !ids->Eof(); ids->Next())
        FreeCached(ids->Value(0).toString());
}

bool TIoDataTable::DeleteWhere(const QString &condition, const QVariantList &params)
{
    // An empty condition is refused, so that it cannot stand for the whole table; DeleteAll is the
    // call for that.
    if (condition.trimmed().isEmpty() || !m_dbOp)
        return false;
    CheckDefinition();
    try {
        // The affected records leave the cache before the statement runs, so they are gone from it
        // even if the delete then fails. The rows of the open dataset are not touched here.
        UncacheWhere(condition, params);
        return m_dbOp->ExecSQL(QStringLiteral("DELETE FROM ") + GetTableName() + QStringLiteral(" WHERE ") + condition,
                               params);
    } catch (const EDatabaseError &) {
        return false;
    }
}

bool TIoDataTable::DeleteAllExcept(const QString &id)
{
    if (id.isEmpty() || !m_dbOp)
        return false;
    CheckDefinition();
    // The record to keep is taken out first, so that ClearCacheRecords does not free it and
    // pointers to it stay good. Each way out puts it back.
    std::unique_ptr<TIoObject> kept = TakeFromCache(id);
    bool ok = false;
    try {
        ok = m_dbOp->ExecSQL(QStringLiteral("DELETE FROM ") + GetTableName() + QStringLiteral(" WHERE ID <> ?"),
                             QVariantList{id});
    } catch (const EDatabaseError &) {
        ok = false;
    }
    if (!ok) {
        if (kept)
            PutInCache(std::move(kept));
        return false;
    }
    ClearCacheRecords();
    if (kept) {
        m_lastRecord = PutInCache(std::move(kept));
        m_recordIndex = 0;
    }
    return true;
}

bool TIoDataTable::DeleteAll()
{
    if (!m_dbOp)
        return false;
    CheckDefinition();
    try {
        if (!m_dbOp->ExecSQL(QStringLiteral("DELETE FROM ") + GetTableName(), QVariantList{}))
            return false;
    } catch (const EDatabaseError &) {
        return false;
    }
    // The cache is emptied only once the database has carried out the delete; on failure the
    // records stay.
    ClearCacheRecords();
    return true;
}

bool TIoDataTable::Uncache(TIoObject *record)
{
    if (!record || m_destroying)
        return false;
    auto it = m_cache.find(Key(record->ID));
    if (it == m_cache.end() || it->second.get() != record) {
        // If ID was changed directly after caching, the record is still filed under its old key,
        // so the whole cache is searched for the object itself. The scan also covers the case
        // where another record now holds that key.
        it = m_cache.begin();
        while (it != m_cache.end() && it->second.get() != record)
            ++it;
        if (it == m_cache.end())
            return false;
    }
    if (m_lastRecord == record)
        m_lastRecord = nullptr;
    m_cache.erase(it);
    return true;
}

// A cached record must be renamed here and not by setting ID, because the cache key has to change
// with it. The object stays the same, so pointers remain good, but a different record cached under
// newId is freed. Neither the dataset nor the database is changed.
bool TIoDataTable::ChangeID(TIoObject *record, const QString &newId)
{
    if (!record || m_destroying)
        return false;
    auto it = m_cache.find(Key(record->ID));
    if (it != m_cache.end() && it->second.get() == record) {
        std::unique_ptr<TIoObject> owned = std::move(it->second);
        m_cache.erase(it);
        owned->ID = newId;
        PutInCache(std::move(owned));
    } else {
        record->ID = newId;
    }
    return true;
}

void TIoDataTable::ClearCache()
{
    ClearCacheRecords();
}

// False also means that the query ran but found nothing, not only that it failed.
bool TIoDataTable::GetIDs(const QString &where, QStringList &ids, const QVariantList &params)
{
    ids.clear();
    if (!m_dbOp)
        return false;
    CheckDefinition();
    EnsureSchemaOnce();
    std::unique_ptr<TDataSet> ds = m_dbOp->OpenQuery(SelectSql(QStringLiteral("ID"), where), params);
    if (!ds)
        return false;
    m_dbOp->NotifyDataSetFetched(m_dataSet ? *m_dataSet : *ds);
    for (ds->First(); !ds->Eof(); ds->Next())
        ids << ds->Value(0).toString();
    return !ids.isEmpty();
}

// The list has one entry per identifier found. An entry is null when FindByID knows no such
// record, which happens for rows outside the open dataset, so callers must check each one.
bool TIoDataTable::GetRecords(const QString &where, TIoObjectArray &records, const QVariantList &params)
{
    records.clear();
    QStringList ids;
    if (!GetIDs(where, ids, params))
        return false;
    records.reserve(ids.size());
    for (const QString &id : std::as_const(ids))
        records.append(FindByID(id));
    return true;
}

// Reads the row from the database into the record, then carries the values into the open dataset
// if the row is there, so that both agree. The key cells are left alone in that step.
bool TIoDataTable::ReadAgain(TIoObject *record)
{
    if (!record || !m_dbOp || record->ID.isEmpty() || !IsOwnRecordClass(record))
        return false;
    std::unique_ptr<TDataSet> row =
        m_dbOp->OpenQuery(SelectSql(QStringLiteral("*"), QStringLiteral("ID=?")), {record->ID}, TypeHints());
    if (!row || row->IsEmpty())
        return false;
    row->First();
    if (!ReadRecord(*row, record, false))
        return false;
    if (LocateRecordRow(record)) {
        m_dataSet->Edit();
        WriteRecord(*m_dataSet, record, true);
        m_dataSet->Post();
    }
    return true;
}

bool TIoDataTable::Bof() const
{
    // A closed table counts as being at its beginning and its end, so a loop that runs until Eof
    // stops at once.
    return !m_dataSet || !m_dataSet->Active() || m_dataSet->Bof();
}

bool TIoDataTable::Eof() const
{
    return !m_dataSet || !m_dataSet->Active() || m_dataSet->Eof();
}

bool TIoDataTable::First()
{
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->First();
    return false;
}

bool TIoDataTable::Prior()
{
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->Prior();
    return false;
}

bool TIoDataTable::Next()
{
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->Next();
    return false;
}

bool TIoDataTable::Last()
{
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->Last();
    return false;
}

namespace {
enum class TStep { First, Prior, Next, Last };
}

// Finds the record one step or jump away. With move false the cursor goes back afterwards, so this
// is only a look. Row numbers start at 1: on row 5 of 5, Next returns null without moving, and so
// does Prior on row 1.
static TIoObject *StepRecord(TIoDataTable &t, TDataSet *ds, TStep step, bool move,
                             const std::function<TIoObject *()> &current)
{
    if (!ds || !ds->Active() || ds->IsEmpty())
        return nullptr;
    const int recNo = ds->RecNo();
    if (step == TStep::Prior && recNo <= 1)
        return nullptr;
    if (step == TStep::Next && recNo >= ds->RecordCount())
        return nullptr;
    const TBookmark mark = ds->GetBookmark();
    switch (step) {
    case TStep::First: ds->First(); break;
    case TStep::Prior: ds->Prior(); break;
    case TStep::Next: ds->Next(); break;
    case TStep::Last: ds->Last(); break;
    }
    // Has to run before the cursor goes back, since it reads the row the cursor is on.
    TIoObject *rec = current();
    if (!move && mark != kNoBookmark)
        ds->GotoBookmark(mark);
    return rec;
}

TIoObject *TIoDataTable::FirstRecord(bool move)
{
    return StepRecord(*this, m_dataSet.get(), TStep::First, move, [this] { return RecordOfCurrentRow(); });
}

TIoObject *TIoDataTable::PriorRecord(bool move)
{
    return StepRecord(*this, m_dataSet.get(), TStep::Prior, move, [this] { return RecordOfCurrentRow(); });
}

TIoObject *TIoDataTable::NextRecord(bool move)
{
    return StepRecord(*this, m_dataSet.get(), TStep::Next, move, [this] { return RecordOfCurrentRow(); });
}

TIoObject *TIoDataTable::LastRecord(bool move)
{
    return StepRecord(*this, m_dataSet.get(), TStep::Last, move, [this] { return RecordOfCurrentRow(); });
}

bool TIoDataTable::PageOpen(const QString &where, int page, TIoObjectArray &records, int &pageCount, int pageSize,
                            const QVariantList &params)
{
    records.clear();
    // Kept for GotoPage, which asks for other pages of the same query.
    m_pageWhere = where;
    m_pageParams = params;
    if (!m_dbOp)
        return false;
    EnsureSchemaOnce();
    // The old dataset is handed to PagedQuery, which may replace it through ds. m_dataSet is empty
    // meanwhile, so a failure leaves the table closed.
    std::unique_ptr<TDataSet> ds = std::move(m_dataSet);
    BuildColumnIndex();
    m_lastRecord = nullptr;
    m_recordIndex = -1;
    if (!m_dbOp->PagedQuery(SelectSql(QStringLiteral("*"), where), page, ds, pageCount, pageSize, params) || !ds) {
        m_dataSet.reset();
        return false;
    }
    m_dataSet = std::move(ds);
    m_dbOp->NotifyDataSetFetched(*m_dataSet);
    // Page number and count change only after success, so a failed request leaves the earlier ones
    // standing.
    m_currentPage = page;
    m_pageCount = pageCount;
    records.reserve(m_dataSet->RecordCount());
    // Walking the page creates the missing records, while those already cached are returned with
    // the values they hold. The cursor is then set back to the first row, before OnPageLoaded
    // runs.
    for (m_dataSet->First(); !m_dataSet->Eof(); m_dataSet->Next())
        records.append(RecordOfCurrentRow());
    m_dataSet->First();
    if (OnPageLoaded)
        OnPageLoaded(records);
    return true;
}

bool TIoDataTable::OpenFirstPage(const QString &where, TIoObjectArray &records, const QVariantList &params)
{
    int pageCount = 0;
    return PageOpen(where, 1, records, pageCount, kIoPageSize, params);
}

void TIoDataTable::GotoPage(int page)
{
    // Pages count from 1 to m_pageCount; requests outside that range or for the page being shown
    // do nothing. The local list is dropped at the end, so a listener gets the records through
    // OnPageLoaded.
    if (page == m_currentPage || page < 1 || page > m_pageCount)
        return;
    TIoObjectArray records;
    int pageCount = 0;
    PageOpen(m_pageWhere, page, records, pageCount, kIoPageSize, m_pageParams);
}

// ---------------------------------------------------------------------------------------------------------------
// TAdoDataTable

bool TAdoDataTable::SaveRecord(TIoObject *record)
{
    if (!record || !m_dbOp || !m_dataSet || !m_dataSet->Active())
        return false;
    if (!IsOwnRecordClass(record))
        return false;
    const bool existing = LocateRecordRow(record);
    try {
        // The dataset row is filled first, the statement takes its values from that row, and Post
        // follows only after the database has accepted them. An exception on the way leads to the
        // handler below, which undoes the row.
        const TSavePlan &plan = SavePlan();
        if (!existing) {
            m_dataSet->Append();
            WriteRecord(*m_dataSet, record, false);
            if (!m_dbOp->ExecSQL(plan.insertSql, RowValues(plan, true)))
                throw EDatabaseError(QStringLiteral("数据库未连接。"));
            m_dataSet->Post();
        } else {
            // the row as read or last saved: a table whose columns have writers of their own writes only what the
            // save changed, and leaves the rest as the database holds it
            const bool changedOnly = UpdatesChangedColumnsOnly();
            // Must be taken before Edit and WriteRecord, since afterwards the row holds the new
            // values and nothing would look changed.
            const QVariantList read = changedOnly ? RowValues(plan, false) : QVariantList();
            m_dataSet->Edit();
            WriteRecord(*m_dataSet, record, true);
            QVariantList values = RowValues(plan, false);
            QString updateSql = plan.updateSql;
            if (changedOnly) {
                QStringList changed;
                QVariantList changedValues;
                // Counts positions in the value lists, which leave ID out, while i counts the
                // plan's columns. With the columns ID, NAME and STATE, STATE has i = 2 and at = 1.
                // If only STATE went from 1 to 2, the result is "UPDATE T SET STATE=? WHERE ID=?"
                // with 2 and the identifier.
                int at = 0;
                for (int i = 0; i < plan.columns.size(); ++i) {
                    if (i == plan.idAt)
                        continue;
                    if (!SameBoundValue(read.at(at), values.at(at))) {
                        changed << plan.columns.at(i).name;
                        changedValues << values.at(at);
                    }
                    ++at;
                }
                values = changedValues;
                // With nothing changed no statement is sent, and the edit is simply posted.
                updateSql = changed.isEmpty()
                                ? QString()
                                : QStringLiteral("UPDATE ") + plan.table + QStringLiteral(" SET ") +
                                      changed.join(QStringLiteral("=?,")) + QStringLiteral("=? WHERE ID=?");
            }
            if (!updateSql.isEmpty()) {
                // The identifier goes last, to match the closing "WHERE ID=?".
                values << record->ID;
                const int rows = m_dbOp->ExecSQLRows(updateSql, values);
                if (rows < 0)
                    throw EDatabaseError(QStringLiteral("数据库未连接。"));
                // the row another client deleted since it was read: nothing was saved
                if (rows == 0)
                    throw EDatabaseError(QStringLiteral("记录已不存在。"));
            }
            m_dataSet->Post();
        }
    } catch (const std::exception &) {
        // The failure may have come before Append or Edit, so the state is checked first. Cancel
        // then drops the unfinished row or edit, and the dataset again shows what it had before.
        // The record keeps the user's values.
        if (m_dataSet->State() == TDataSetState::dsInsert || m_dataSet->State() == TDataSetState::dsEdit)
            m_dataSet->Cancel();
        m_dbOp->MarkTransactionFailed();
        HintBox(existing ? QStringLiteral("更新失败！") : QStringLiteral("新增失败！"));
        return false;
    }
    return true;
}

// Follows the order of the base version, database, dataset, then cache, but without a mirrored
// statement or a message. A true result again means that a cached record has been freed.
bool TAdoDataTable::DeleteRecord(TIoObject *record)
{
    if (!m_dbOp || !record || !m_dataSet || !m_dataSet->Active())
        return false;
    try {
        if (!LocateRecordRow(record))
            return false;
        if (!m_dbOp->ExecSQL(QStringLiteral("DELETE FROM ") + GetTableName() + QStringLiteral(" WHERE ID=?"),
                             QVariantList{record->ID}))
            return false;
        m_dataSet->Delete();
    } catch (const std::exception &) {
        m_dbOp->MarkTransactionFailed();
        return false;
    }
    Uncache(record);
    return true;
}

} // namespace senvara::db
