#pragma once
// Record objects: one object per row of one of the program's own tables.
//
// A record class derives from TIoObject and declares each column of its table once (IoColumns.h): the line
// gives the member, its property (named after the column) and the column's catalogue entry.
//
//     class TRecNo : public db::TIoObject {
//         Q_OBJECT
//         SENVARA_COLUMN(QString, RecNo, ckString, 50) // the number
//         SENVARA_COLUMN(int, State, ckInteger)
//     public:
//         Q_INVOKABLE explicit TRecNo(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
//     };
//
// The constructor must be Q_INVOKABLE with exactly this signature (the owner's class may be written qualified
// or not): tables and Clone create records of a class through it. Properties are enumerated through the
// meta-object: ObjState, ID, then the class's properties in declaration order (base classes first); a plain
// Q_PROPERTY is a property that is no column. Value kinds: int and bool (integers), double, QString, QDateTime
// and QDate (date-times), QByteArray (blob columns, copied but kept out of snapshots and GetValue/SetValue).
#include "DB/Engine/IoColumns.h"

#include <QByteArray>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class QIODevice;

namespace senvara::platform {
class TDataSet;
}
namespace senvara::db {
class TIoTable;
}
Q_DECLARE_OPAQUE_POINTER(senvara::db::TIoTable *)

namespace senvara::db {

// States of a record.
enum TObjState : int { osUnchanged = 0, osNew = 1, osModified = 2, osDeleted = 3 };

// A new row identifier: the last eight bytes of a new GUID as 16 upper-case hexadecimal digits.
QString NewObjectID();
void NewObjectID(QString &id);

class TIoObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(int ObjState READ ObjState WRITE SetObjState)
    Q_PROPERTY(QString ID MEMBER ID)
public:
    Q_INVOKABLE explicit TIoObject(TIoTable *owner = nullptr);
    ~TIoObject() override;

    QString ID;
    // The grid row that shows the record (set and read by forms; not owned).
    void *LinkObject = nullptr;
    int Tag = 0;

    TIoTable *Owner() const { return m_owner; }

    // ---- state ----
    int ObjState() const { return m_objState; }
    // Stores the value only when it is 0 or the current state is 0: a new record marked modified stays new.
    void SetObjState(int value);

    // ---- copying ----
    // Same class only: copies every value but keeps the own ID. Another class: nothing happens.
    virtual void Assign(const TIoObject &source);
    // Copies every property (ObjState through its setter rule, ID included) from a record of this class or a
    // class derived from it; false (nothing copied) for any other source.
    virtual bool CopyFrom(const TIoObject &source);
    // A new record of the same class and owner with the same ID, values and state; owned by the caller.
    virtual std::unique_ptr<TIoObject> Clone() const;
    template <class T>
    std::unique_ptr<T> CloneAs() const
    {
        std::unique_ptr<TIoObject> c = Clone();
        if (auto *t = qobject_cast<T *>(c.get())) {
            c.release();
            return std::unique_ptr<T>(t);
        }
        return nullptr;
    }
    // Creates a record of the given record class through its invokable constructor; throws EDatabaseError when
    // the class has none. A record made for a row that is read (withNewId false) gets no new identifier of its own:
    // the row's is read into it at once.
    static std::unique_ptr<TIoObject> CreateOfClass(const QMetaObject *recordClass, TIoTable *owner,
                                                    bool withNewId = true);

    // ---- datasets and SQL (record classes override where they need them) ----
    virtual std::unique_ptr<platform::TDataSet> ToClientDataSet() const { return nullptr; }
    virtual bool AppendToDataSet(platform::TDataSet &dataSet) const { return false; }
    // One statement (with its bound values) that saves the record by adding to an existing row; empty here.
    virtual void GetSaveSQL(QString &sql, QVariantList &params) const
    {
        sql.clear();
        params.clear();
    }

    // ---- through the owner table ----
    bool Save();
    // After a successful delete the table has freed the record: the caller must not touch it again.
    bool Delete();
    bool GetTableBatchFlag() const;
    void SetTableBatchFlag(bool value);

    // ---- snapshot ----
    void TakeSnapshot();
    // ObjState := 0, or 2 when a value's text form differs from the snapshot (no snapshot: 0).
    void CheckModified();
    bool SnapshotTaken() const { return m_snapshotTaken; }

    // ---- reconciliation flag (column DZFLAG) ----
    int DZFlagValue = 0;
    bool IsReconciled() const { return DZFlagValue == 1; }
    void SetReconciled(bool value) { DZFlagValue = value ? 1 : 0; }

    // ---- access by column name (without regard to case) ----
    // Integers and Booleans as int, doubles as double, strings as QString, date-times as QDateTime; an unknown
    // name or a blob property leaves value unchanged.
    void GetValue(const QString &name, QVariant &value) const;
    QVariant Value(const QString &name) const
    {
        QVariant v;
        GetValue(name, v);
        return v;
    }
    // Assigns through the property (ObjState keeps its setter rule; a Boolean takes 0/1 or true/false). Unknown
    // names and blob properties: nothing. A value that cannot be converted raises EDatabaseError.
    void SetValue(const QString &name, const QVariant &value);
    // Blob properties only: the property receives the whole of source (read from position 0); false otherwise.
    bool LoadStreamProperty(const QString &name, QIODevice &source);
    bool LoadStreamProperty(const QString &name, const QByteArray &bytes);

    // ---- the published columns ----
    int PropCount() const;
    // The property at index (0 = ObjState, 1 = ID, ...).
    QMetaProperty Prop(int index) const;
    // Index of a property by name without regard to case, -1 when none.
    int PropIndex(const QString &name) const;
    QStringList PropNames() const;
    // Text form used by snapshots: integers in decimal, doubles with 15 significant digits, strings as they
    // are, date-times "yyyy-MM-dd HH:mm:ss.zzz"; nullopt-like empty QString with ok=false for blobs.
    QString PropText(int index, bool *ok = nullptr) const;

private:
    friend class TIoTable;
    struct ClassInfo;
    const ClassInfo &Info() const;

    TIoTable *m_owner = nullptr;
    int m_objState = 0;
    bool m_snapshotTaken = false;
    std::unique_ptr<QStringList> m_snapshot;
    mutable const ClassInfo *m_info = nullptr;
};

// A list of records (not owning).
using TIoObjectArray = QVector<TIoObject *>;

// Lists of items that a record keeps in one blob column: descendants define the byte layout with the stream
// codec. The table stores them with TIoTable::SetFieldStreamObject / GetFieldStreamObject.
class TIoStreamObject {
public:
    explicit TIoStreamObject(QObject *owner = nullptr) {}
    virtual ~TIoStreamObject() = default;
    virtual void Assign(const TIoStreamObject &source) {}
    virtual void SaveToStream(QIODevice &stream) const {}
    virtual void LoadFromStream(QIODevice &stream) {}
};

class TIoStreamItem {
public:
    explicit TIoStreamItem(QObject *owner = nullptr) {}
    virtual ~TIoStreamItem() = default;
    virtual void Assign(const TIoStreamItem &source) {}
    int Reserved = 0;
};

} // namespace senvara::db
