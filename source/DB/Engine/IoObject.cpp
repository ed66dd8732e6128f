/*
 * Gives each record object access to its own columns by name or index, through the properties the
 * meta-object lists. The property list is worked out once per class in Info and shared by its
 * records; copying, snapshots, GetValue and SetValue all walk or index that list and choose a
 * conversion by the kind stored beside each property. Records are created through the class's
 * invokable constructor, and Save and Delete are handed to the owning table, so a record without
 * an owner can be filled and copied but not stored.
 */
#include "DB/Engine/IoObject.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "platform/core/ClassName.h"

#include <QHash>
#include <QIODevice>
#include <QMetaMethod>
#include <QMutex>
#include <QUuid>

using namespace senvara::platform;

namespace senvara::db {

namespace {

enum class TPropKind { Integer, Boolean, Float, String, DateTime, Date, Bytes, Other };

// An enum property counts as an integer, so its number is what gets copied, compared and
// converted. A type not named here becomes Other, which CopyFrom, PropText, GetValue and SetValue
// pass over.
TPropKind KindOf(const QMetaProperty &p)
{
    switch (p.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort: return TPropKind::Integer;
    case QMetaType::Bool: return TPropKind::Boolean;
    case QMetaType::Double:
    case QMetaType::Float: return TPropKind::Float;
    case QMetaType::QString: return TPropKind::String;
    case QMetaType::QDateTime: return TPropKind::DateTime;
    case QMetaType::QDate: return TPropKind::Date;
    case QMetaType::QByteArray: return TPropKind::Bytes;
    default: return p.isEnumType() ? TPropKind::Integer : TPropKind::Other;
    }
}

// Day 0 is 1899-12-30 and the fraction is the time of day: 1.5 gives 129600000 ms, that is
// 1899-12-31 12:00. Rounding to whole milliseconds removes the small error a binary fraction
// brings.
QDateTime FromDelphiDays(double days)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.addMSecs(qint64(std::llround(days * 86400000.0)));
}

QString DateTimeText(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString();
}

} // namespace

// props and kinds run in parallel, and byName holds indexes into both. Names that differ only in
// case share one key, and the later property takes it.
struct TIoObject::ClassInfo {
    QVector<QMetaProperty> props;
    QVector<TPropKind> kinds;
    QHash<QString, int> byName; // upper-cased name -> index
};

namespace {

// The index of the record class's invokable constructor that takes its owner (its type spelt "TIoTable*",
// "db::TIoTable*", ...), -1 when it has none. Found once per class: a record is then made by calling that
// constructor directly, without matching a signature text for every record.
int OwnerConstructor(const QMetaObject *recordClass)
{
    static QMutex mutex;
    static QHash<const QMetaObject *, int> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(recordClass);
    if (it == cache.constEnd()) {
        int index = -1;
        for (int i = 0; i < recordClass->constructorCount() && index < 0; ++i) {
            const QMetaMethod ctor = recordClass->constructor(i);
            if (ctor.parameterCount() != 1)
                continue;
            // The parameter's type is compared as text, because the meta-object records it as the
            // class spelt it.
            const QByteArray type = ctor.parameterTypes().constFirst();
            if (type == "TIoTable*" || type.endsWith("::TIoTable*"))
                index = i;
        }
        // A class without such a constructor is cached too, as -1, so the search is not repeated
        // for it.
        it = cache.insert(recordClass, index);
    }
    return *it;
}

} // namespace

// The pointer kept in m_info spares later calls the lock and the lookup. The first call must come
// once the object is fully constructed: inside a base-class constructor metaObject() is still that
// base's, and its shorter list would stay with the record.
const TIoObject::ClassInfo &TIoObject::Info() const
{
    if (m_info)
        return *m_info;
    static QMutex mutex;
    static QHash<const QMetaObject *, ClassInfo *> cache;
    const QMetaObject *mo = metaObject();
    QMutexLocker lock(&mutex);
    ClassInfo *&slot = cache[mo];
    if (!slot) {
        auto *info = new ClassInfo; // one per record class for the whole run
        // Starting at TIoObject's own offset leaves out what QObject declares, so ObjState has
        // index 0 and ID index 1. CopyFrom and the snapshot methods depend on those two positions.
        const int first = TIoObject::staticMetaObject.propertyOffset();
        for (int i = first; i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            info->byName.insert(QString::fromLatin1(p.name()).toUpper(), int(info->props.size()));
            info->props.append(p);
            info->kinds.append(KindOf(p));
        }
        slot = info;
    }
    m_info = slot;
    return *m_info;
}

QString NewObjectID()
{
    const QUuid u = QUuid::createUuid();
    static const char hex[] = "0123456789ABCDEF";
    QString id(16, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i) {
        // Each byte gives two digits, high half first: 0x3F becomes "3" and "F", so eight bytes
        // fill the 16 places.
        id[2 * i] = QLatin1Char(hex[(u.data4[i] >> 4) & 0xF]);
        id[2 * i + 1] = QLatin1Char(hex[u.data4[i] & 0xF]);
    }
    return id;
}

void NewObjectID(QString &id)
{
    id = NewObjectID();
}

namespace {
// Set by CreateOfClass for a record made for a row that is read: the next record constructed on this thread (that
// one) makes no identifier, which would be overwritten at once.
thread_local bool t_noNewId = false;
} // namespace

TIoObject::TIoObject(TIoTable *owner) : m_owner(owner)
{
    // The flag is used up by the first record constructed, so a further record that a derived
    // constructor builds still draws an identifier.
    if (t_noNewId)
        t_noNewId = false;
    else
        ID = NewObjectID();
}

TIoObject::~TIoObject() = default;

// Between two non-zero states the first one wins: a record at 2 does not go to 3 until it has been
// set to 0.
void TIoObject::SetObjState(int value)
{
    if (value == 0 || m_objState == 0)
        m_objState = value;
}

int TIoObject::PropCount() const
{
    return int(Info().props.size());
}

QMetaProperty TIoObject::Prop(int index) const
{
    const ClassInfo &info = Info();
    if (index < 0 || index >= info.props.size())
        return {};
    return info.props.at(index);
}

int TIoObject::PropIndex(const QString &name) const
{
    return Info().byName.value(name.toUpper(), -1);
}

QStringList TIoObject::PropNames() const
{
    QStringList out;
    for (const QMetaProperty &p : Info().props)
        out << QString::fromLatin1(p.name());
    return out;
}

// The text must come out the same for equal values, since CheckModified compares nothing else.
// Blobs and properties of other types have no text and set ok to false.
QString TIoObject::PropText(int index, bool *ok) const
{
    const ClassInfo &info = Info();
    if (ok)
        *ok = true;
    if (index < 0 || index >= info.props.size()) {
        if (ok)
            *ok = false;
        return {};
    }
    const QVariant v = info.props.at(index).read(this);
    switch (info.kinds.at(index)) {
    case TPropKind::Integer: return QString::number(v.toInt());
    case TPropKind::Boolean: return QString::number(v.toBool() ? 1 : 0);
    case TPropKind::Float: return QString::number(v.toDouble(), 'g', 15);
    case TPropKind::String: return v.toString();
    case TPropKind::DateTime: return DateTimeText(v.toDateTime());
    case TPropKind::Date: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        if (ok)
            *ok = false;
        return {};
    }
}

std::unique_ptr<TIoObject> TIoObject::CreateOfClass(const QMetaObject *recordClass, TIoTable *owner, bool withNewId)
{
    if (!recordClass)
        throw EDatabaseError(QStringLiteral("没有指定记录类。"));
    QObject *o = nullptr;
    if (const int ctor = OwnerConstructor(recordClass); ctor >= 0) {
        // The generated code expects the place for the new object first, then a pointer to each
        // argument.
        void *args[] = {&o, &owner};
        t_noNewId = !withNewId;
        // static_metacall answers -1 after it has run the class's generated code; 0 or more means
        // no code was there to run.
        const int made = recordClass->static_metacall(QMetaObject::CreateInstance, ctor, args);
        t_noNewId = false; // whatever the constructor did
        if (made >= 0)
            o = nullptr; // the class makes no instances
    }
    auto *rec = qobject_cast<TIoObject *>(o);
    if (!rec) {
        // Something may have been built that is no TIoObject; it is freed before the error is
        // raised.
        delete o;
        throw EDatabaseError(
            QStringLiteral("记录类 %1 不能创建（缺少 Q_INVOKABLE 构造函数）。").arg(ClassNameOf(recordClass)));
    }
    return std::unique_ptr<TIoObject>(rec);
}

// The walk uses this record's own property list, so what a derived source adds is ignored.
// ObjState follows its setter: a target at 1 stays 1 when the source has 2, but drops to 0 when
// the source has 0.
bool TIoObject::CopyFrom(const TIoObject &source)
{
    if (!source.metaObject()->inherits(metaObject()))
        return false;
    const ClassInfo &info = Info();
    for (int i = 0; i < info.props.size(); ++i) {
        const QMetaProperty &p = info.props.at(i);
        switch (info.kinds.at(i)) {
        case TPropKind::Other: break;
        case TPropKind::Integer:
            if (i == 0)
                SetObjState(source.ObjState());
            else
                p.write(this, p.read(&source));
            break;
        default: p.write(this, p.read(&source)); break;
        }
    }
    // DZFlagValue is a plain member and not one of TIoObject's properties, so the loop does not
    // reach it.
    DZFlagValue = source.DZFlagValue;
    return true;
}

void TIoObject::Assign(const TIoObject &source)
{
    if (source.metaObject() != metaObject())
        return;
    // CopyFrom overwrites ID as well, so the own one is put aside and restored.
    const QString ownId = ID;
    CopyFrom(source);
    ID = ownId;
}

std::unique_ptr<TIoObject> TIoObject::Clone() const
{
    // The new record starts in state 0, which lets CopyFrom take over any state. The snapshot is
    // not copied, so CheckModified on the copy gives 0 until it takes one of its own.
    std::unique_ptr<TIoObject> c = CreateOfClass(metaObject(), m_owner);
    c->CopyFrom(*this);
    return c;
}

bool TIoObject::Save()
{
    return m_owner ? m_owner->SaveRecord(this) : false;
}

bool TIoObject::Delete()
{
    return m_owner ? m_owner->DeleteRecord(this) : false;
}

bool TIoObject::GetTableBatchFlag() const
{
    return m_owner ? m_owner->BatchFlag() : false;
}

void TIoObject::SetTableBatchFlag(bool value)
{
    if (m_owner)
        m_owner->SetBatchFlag(value);
}

void TIoObject::TakeSnapshot()
{
    m_snapshotTaken = true;
    if (!m_snapshot)
        m_snapshot = std::make_unique<QStringList>();
    m_snapshot->clear();
    SetObjState(0);
    const ClassInfo &info = Info();
    // Index 0 is ObjState, which is left out so that a change of state alone never counts as a
    // changed value.
    for (int i = 1; i < info.props.size(); ++i) {
        bool ok = false;
        const QString text = PropText(i, &ok);
        if (ok)
            m_snapshot->append(QString::fromLatin1(info.props.at(i).name()) + QLatin1Char('=') + text);
    }
}

void TIoObject::CheckModified()
{
    // The state is written past the setter, so a record at 1 also ends as 0 or 2. Blobs are not
    // compared, and a change in one alone goes unnoticed.
    m_objState = 0;
    if (!m_snapshot)
        return;
    QHash<QString, QString> old;
    for (const QString &line : std::as_const(*m_snapshot)) {
        // The first "=" ends the name, since a property name cannot contain one; "LibNo=A=1"
        // splits into "LibNo" and "A=1".
        const int eq = line.indexOf(QLatin1Char('='));
        old.insert(line.left(eq), line.mid(eq + 1));
    }
    const ClassInfo &info = Info();
    for (int i = 1; i < info.props.size(); ++i) {
        bool ok = false;
        const QString text = PropText(i, &ok);
        if (!ok)
            continue;
        if (text != old.value(QString::fromLatin1(info.props.at(i).name()))) {
            m_objState = 2;
            return;
        }
    }
}

void TIoObject::GetValue(const QString &name, QVariant &value) const
{
    const int i = PropIndex(name);
    if (i < 0)
        return;
    const ClassInfo &info = Info();
    const QVariant v = info.props.at(i).read(this);
    switch (info.kinds.at(i)) {
    case TPropKind::Integer: value = v.toInt(); break;
    case TPropKind::Boolean: value = v.toBool() ? 1 : 0; break;
    case TPropKind::Float: value = v.toDouble(); break;
    case TPropKind::String: value = v.toString(); break;
    case TPropKind::DateTime: value = v.toDateTime(); break;
    case TPropKind::Date: value = v.toDate().startOfDay(); break;
    default: break;
    }
}

// Values are converted by the property's kind, and null or invalid ones store zero, false, empty
// text or an empty date. bad() throws before the write, so a refused value leaves the property as
// it was.
void TIoObject::SetValue(const QString &name, const QVariant &value)
{
    const int i = PropIndex(name);
    if (i < 0)
        return;
    const ClassInfo &info = Info();
    const QMetaProperty &p = info.props.at(i);
    const bool isNull = !value.isValid() || value.isNull();
    auto bad = [&]() {
        throw EDatabaseError(
            QStringLiteral("不能把“%1”赋给 %2。").arg(value.toString(), QString::fromLatin1(p.name())));
    };
    bool ok = true;
    switch (info.kinds.at(i)) {
    case TPropKind::Integer: {
        int v = 0;
        if (!isNull) {
            // A double is rounded, halves away from zero, so 2.5 gives 3. Other types go through
            // their text, which must be a whole number: "12.5" and an empty text are both refused.
            if (value.typeId() == QMetaType::Bool)
                v = value.toBool() ? 1 : 0;
            else if (value.typeId() == QMetaType::Double)
                v = int(std::lround(value.toDouble()));
            else
                v = value.toString().trimmed().toInt(&ok);
        }
        if (!ok)
            bad();
        p.write(this, v);
        break;
    }
    case TPropKind::Boolean: {
        bool v = false;
        if (!isNull) {
            if (value.typeId() == QMetaType::Bool) {
                v = value.toBool();
            } else {
                const QString s = value.toString().trimmed().toLower();
                if (s == QLatin1String("true"))
                    v = true;
                else if (s == QLatin1String("false") || s.isEmpty())
                    v = false;
                else {
                    // Any other text must be a number, and all but zero is true: "2" is true,
                    // "0.0" false, "yes" raises the error.
                    const double d = s.toDouble(&ok);
                    v = d != 0;
                }
            }
        }
        if (!ok)
            bad();
        p.write(this, v);
        break;
    }
    case TPropKind::Float: {
        double v = 0;
        if (!isNull)
            v = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok)
            bad();
        p.write(this, v);
        break;
    }
    case TPropKind::String: p.write(this, isNull ? QString() : value.toString()); break;
    case TPropKind::DateTime:
    case TPropKind::Date: {
        QDateTime dt;
        if (!isNull) {
            // Plain numbers are read as days, fraction included; everything else is parsed as a
            // date. Blank text clears the value, while text that gives no date is refused.
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
                value.typeId() == QMetaType::LongLong)
                dt = FromDelphiDays(value.toDouble());
            else {
                dt = TSqlDialect::DateTimeFromValue(value);
                if (!dt.isValid() && !value.toString().trimmed().isEmpty())
                    bad();
            }
        }
        if (info.kinds.at(i) == TPropKind::Date)
            p.write(this, dt.date());
        else
            p.write(this, dt);
        break;
    }
    default: break;
    }
}

bool TIoObject::LoadStreamProperty(const QString &name, const QByteArray &bytes)
{
    const int i = PropIndex(name);
    if (i < 0 || Info().kinds.at(i) != TPropKind::Bytes)
        return false;
    Info().props.at(i).write(this, bytes);
    return true;
}

bool TIoObject::LoadStreamProperty(const QString &name, QIODevice &source)
{
    const int i = PropIndex(name);
    // The name and kind are checked before the source is touched, so a refused call leaves its
    // position alone.
    if (i < 0 || Info().kinds.at(i) != TPropKind::Bytes)
        return false;
    source.seek(0);
    return LoadStreamProperty(name, source.readAll());
}

} // namespace senvara::db
