#pragma once
// Table objects: every module reads and writes its tables through them.
//
// A table class names its table and its record class; the record class's column declarations (IoColumns.h)
// are the catalogue, and the catalogue is the schema:
//
//     class TRecNoTable : public db::TAdoDataTable {
//     public:
//         using db::TAdoDataTable::TAdoDataTable; // (TIntfDbOp *db, const QString &where = {}, params = {})
//         QString GetTableName() const override { return QStringLiteral("TBRECNO"); }
//         const QMetaObject *RecordClass() const override { return &TRecNo::staticMetaObject; }
//         void DefineIndexes(db::TIoIndexInfoArray &ix) const override
//         {
//             ix << db::TIoIndexInfo{QStringLiteral("PK_TBRECNO"), {QStringLiteral("RECNO")}, true};
//         }
//     };
//
// DefineFields gives "ID" (string 16, key) and the record's columns; a table class overrides it only to add
// columns that have no member (calling the base first, then AddField).
//
// On the first open per database operation the table is created when missing, missing columns (and the
// integer "DZFlag") are added and the declared indexes are made; UpgradeSchema then runs once.
//
// Rows are copied between the dataset and the record by ReadFields / WriteFields; the default copies every
// catalogue column into the record property of the same name (without regard to case), and "DZFLAG" into
// TIoObject::DZFlagValue. Table classes override them only for columns that need more.
//
// WHERE texts are our own code's text ("RECNO=?", "1=1 ORDER BY SEQ"); every value inside them is a "?" bound
// from the params list. Records belong to the table: a successful delete, a delete by condition, clearing the
// cache and destroying the table free them. Tables never open transactions of their own.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

class QIODevice;

namespace senvara::db {

// One column of the catalogue.
struct TIoFieldInfo {
    QString Name;      // upper-cased
    int FieldType = 0; // TColumnKind: 1 integer, 2 float, 5 string, 6 memo, 7 date-time, 8 blob, 9 date
    int Reserved = 0;
    int Size = 0;       // characters for strings, 0 otherwise
    bool IsKey = false; // "ID" only
    quint8 Option1 = 1;
    quint8 Option2 = 0; // the field flag (FieldFlag)
    quint8 Option3 = 1;
    int Extra = -1;
};
using TIoFieldInfoArray = QVector<TIoFieldInfo>;

// An index declared beside the catalogue.
struct TIoIndexInfo {
    QString Name;
    QStringList Columns;
    bool Unique = false;
};
using TIoIndexInfoArray = QVector<TIoIndexInfo>;

// Page size of paged loading.
inline constexpr int kIoPageSize = 2000;

class TIoTable {
public:
    TIoTable(TIntfDbOp *dbOp, const QString &where = {}, const QVariantList &params = {});
    virtual ~TIoTable();
    TIoTable(const TIoTable &) = delete;
    TIoTable &operator=(const TIoTable &) = delete;

    // Constructs a table class and checks its definition at once (throws "no tablename or no Fields!").
    template <class T, class... Args>
    static std::unique_ptr<T> Create(Args &&...args)
    {
        auto t = std::make_unique<T>(std::forward<Args>(args)...);
        t->AfterCreate();
        t->CheckDefinition();
        return t;
    }

    // ---- what every table class gives ----
    virtual QString GetTableName() const = 0;
    void GetTableName(QString &name) const { name = GetTableName(); }
    virtual const QMetaObject *RecordClass() const = 0;
    const QMetaObject *GetRecordClass() const { return RecordClass(); }
    // Empties the list, adds "ID" (string 16, key) and the columns the record class declares (AddRecordColumns);
    // table classes extend it with columns that have no member.
    virtual void DefineFields(TIoFieldInfoArray &fields) const;
    virtual void DefineIndexes(TIoIndexInfoArray &indexes) const {}
    // Extra schema work of a table class (widening columns ...); runs once per database operation, after the
    // catalogue columns were ensured.
    virtual void UpgradeSchema() {}
    virtual void AfterCreate() {}

    // ---- copying between a dataset row and a record ----
    virtual bool ReadFields(platform::TDataSet &dataSet, TIoObject *record, bool isEdit);
    virtual bool WriteFields(platform::TDataSet &dataSet, TIoObject *record, bool isEdit);
    virtual bool ReadRecord(platform::TDataSet &dataSet, TIoObject *record, bool isEdit)
    {
        return ReadFields(dataSet, record, isEdit);
    }
    virtual bool WriteRecord(platform::TDataSet &dataSet, TIoObject *record, bool isEdit)
    {
        return WriteFields(dataSet, record, isEdit);
    }
    // True when the record is of the table's record class (or derived from it).
    bool IsOwnRecordClass(const TIoObject *record) const;

    // ---- the catalogue ----
    // Appends the columns a record class declares with SENVARA_COLUMN (IoColumns.h): its properties in
    // declaration order, base classes first, that carry a column declaration. A declaration that cannot be read
    // raises EDatabaseError.
    static void AddRecordColumns(TIoFieldInfoArray &fields, const QMetaObject *recordClass);
    // Appends a column (name upper-cased); false and nothing added when the name is already there (in any case).
    static bool AddField(TIoFieldInfoArray &fields, const QString &name, int fieldType, int size = 0,
                         bool isKey = false, quint8 option1 = 1, quint8 option2 = 0, quint8 option3 = 1,
                         int extra = -1);
    // Throws EDatabaseError "no tablename or no Fields!" when the name or the catalogue is empty.
    void CheckDefinition() const;
    const TIoFieldInfoArray &Fields() const;
    int FieldCount() const;
    TIoFieldInfo GetFieldInfo(int index) const; // an entry with an empty name when out of range
    void GetFieldInfo(int index, TIoFieldInfo &info) const { info = GetFieldInfo(index); }
    TIoFieldInfo FindFieldInfo(const QString &name) const; // an entry with an empty name when absent
    void FindFieldInfo(const QString &name, TIoFieldInfo &info) const { info = FindFieldInfo(name); }
    QString FieldName(int index) const;
    int FieldType(const QString &name) const; // 0 when absent
    int FieldSize(const QString &name) const; // -1 when absent
    bool IsKeyField(const QString &name) const;
    bool FieldFlag(const QString &name) const;
    QString FlaggedFieldNames() const; // joined with "; "

    // ---- the current record ----
    void GetValue(const QString &name, QVariant &value);
    void SetValue(const QString &name, const QVariant &value);

    TIntfDbOp *GetDbOp() const { return m_dbOp; }
    platform::TDataSet *DataSet() const { return m_dataSet.get(); }
    const QString &Where() const { return m_where; }
    const QVariantList &WhereParams() const { return m_whereParams; }
    virtual int RecordCount() const = 0;
    virtual bool Active() const { return false; }
    virtual TIoObject *CurrentRecord() { return m_lastRecord; }
    virtual int RecNo() const { return m_recordIndex; }

    // The batch flag: a marker that callers set around a run of saves inside their own transaction.
    void SetBatchFlag(bool value) { m_batchFlag = value; }
    bool BatchFlag() const { return m_batchFlag; }

    virtual bool AcceptRecord(TIoObject *record) { return true; }
    virtual bool Uncache(TIoObject *record) { return false; }
    virtual bool ChangeID(TIoObject *record, const QString &newId) { return false; }
    virtual bool MirrorWrites() const { return false; }
    virtual bool SaveToStream(QIODevice &stream) { return false; }
    virtual bool LoadFromStream(QIODevice &stream) { return false; }

    // ---- record operations (TIoDataTable gives the bodies) ----
    virtual bool Open() = 0;
    virtual TIoObject *NewRecord(const QString &id = {}) = 0;
    virtual bool SaveRecord(TIoObject *record) = 0;
    virtual bool DeleteRecord(TIoObject *record) = 0;
    virtual bool DeleteByID(const QString &id) = 0;
    virtual TIoObject *FindByID(const QString &id) = 0;
    TIoObject *FindRecord(const QString &id) { return FindByID(id); }
    virtual bool ReloadRecord(TIoObject *record);

    // ---- cursor ----
    virtual bool Bof() const = 0;
    virtual bool Eof() const = 0;
    virtual bool First() = 0;
    virtual bool Prior() = 0;
    virtual bool Next() = 0;
    virtual bool Last() = 0;
    // move false: the record of the first / previous / next / last row, the cursor stays; move true: the
    // cursor moves there and the record of the new row is returned.
    virtual TIoObject *FirstRecord(bool move = false) = 0;
    virtual TIoObject *PriorRecord(bool move = false) = 0;
    virtual TIoObject *NextRecord(bool move = false) = 0;
    virtual TIoObject *LastRecord(bool move = false) = 0;
    // The dataset's Locate ("A;B" and a value or a QVariantList); false without a dataset.
    bool Locate(const QString &fields, const QVariant &values, platform::TLocateOptions options = {});

    // ---- row accessors (used by ReadFields / WriteFields; a column missing from the dataset is skipped) ----
    void GetFieldString(platform::TDataSet &ds, const QString &name, QString &value) const;
    void GetFieldWideString(platform::TDataSet &ds, const QString &name, QString &value) const
    {
        GetFieldString(ds, name, value);
    }
    void GetFieldInteger(platform::TDataSet &ds, const QString &name, int &value) const;
    void GetFieldBoolean(platform::TDataSet &ds, const QString &name, bool &value) const;
    void GetFieldFloat(platform::TDataSet &ds, const QString &name, double &value) const;
    void GetFieldDateTime(platform::TDataSet &ds, const QString &name, QDateTime &value) const;
    void GetFieldStream(platform::TDataSet &ds, const QString &name, QByteArray &value) const;
    void GetFieldStreamObject(platform::TDataSet &ds, const QString &name, TIoStreamObject &object) const;
    void SetFieldValue(platform::TDataSet &ds, const QString &name, const QVariant &value) const;
    // An empty stream leaves the field as it is.
    void SetFieldStream(platform::TDataSet &ds, const QString &name, const QByteArray &value) const;
    void SetFieldStreamObject(platform::TDataSet &ds, const QString &name, const TIoStreamObject *object) const;
    // Position of a column of the dataset (without regard to case), -1 when absent.
    int ColumnIndex(const QString &name) const;
    void BuildColumnIndex();

protected:
    // Record cache (keys upper-cased IDs; owns the records).
    TIoObject *CachedRecord(const QString &id) const;
    TIoObject *PutInCache(std::unique_ptr<TIoObject> record);
    std::unique_ptr<TIoObject> TakeFromCache(const QString &id);
    void FreeCached(const QString &id);
    void ClearCacheRecords();
    int CacheSize() const { return int(m_cache.size()); }
    // A record of the table's class; one for a row that is read (withNewId false) gets no identifier of its own.
    std::unique_ptr<TIoObject> CreateRecord(bool withNewId = true);

    // The schema of the table on the database operation, once per run.
    void EnsureSchemaOnce();

    TIoObject *m_lastRecord = nullptr;
    int m_recordIndex = -1;
    bool m_destroying = false;
    TIntfDbOp *m_dbOp = nullptr;
    QString m_where;
    QVariantList m_whereParams;
    std::unique_ptr<platform::TDataSet> m_dataSet;
    bool m_batchFlag = false;
    // The cache's hash of an identifier: a plain hash of its characters (identifiers are short, and the cache of a
    // long list looks each one up as its record is made). Not declared noexcept, so that the standard library keeps
    // each entry's hash beside it: growing the cache and looking into it then read no identifier's characters but
    // the one compared.
    struct TIdHash {
        size_t operator()(const QString &id) const
        {
            return std::hash<std::u16string_view>()(
                std::u16string_view(reinterpret_cast<const char16_t *>(id.utf16()), size_t(id.size())));
        }
    };
    std::unordered_map<QString, std::unique_ptr<TIoObject>, TIdHash> m_cache; // upper-cased ID -> record (owned)

    // The columns a save writes from the open dataset's row and its statements' texts (TAdoDataTable).
    struct TSavePlan;
    const TSavePlan &SavePlan();

private:
    struct PropertyAccess;
    struct Binding;
    const QVector<Binding> &Bindings(platform::TDataSet &ds, const TIoObject *record);
    static bool ReadStoredCell(const Binding &b, const platform::TDataColumn &col, size_t r, TIoObject *record);
    static QVariant PropertyValue(const Binding &b, const TIoObject *record);

    mutable TIoFieldInfoArray m_fields;
    mutable bool m_fieldsBuilt = false;
    QVector<Binding> m_bindings;
    const platform::TDataSet *m_bindingsFor = nullptr;
    int m_bindingsFieldCount = -1;
    const QMetaObject *m_bindingsClass = nullptr;
    std::unique_ptr<TSavePlan> m_savePlan;
};

class TIoDataTable : public TIoTable {
public:
    using TIoTable::TIoTable;
    ~TIoDataTable() override;

    // Opens with the table's condition; false when already open or nothing could be opened.
    bool Open() override;
    // Sets a new condition (and its values) and opens; false when already open.
    bool Open(const QString &where, const QVariantList &params = {});
    // Drops the dataset (the record cache stays) so the next Open reads again.
    void Close();
    bool Reopen();
    bool Active() const override;
    int RecordCount() const override;
    int RecNo() const override;

    TIoObject *CurrentRecord() override;
    TIoObject *FindByID(const QString &id) override;
    // For a table opened over every row of its table (its condition at most orders them), which other clients may
    // add to while it is open: FindByID, and on a miss the row is read from the database and appended to the open
    // dataset. nullptr when no row has the ID.
    TIoObject *FetchByID(const QString &id);
    // For such a table: the rows other clients added since it was read are appended to the open dataset (the
    // records already handed out stay valid); the number of rows appended.
    int FetchNewRows();
    TIoObject *NewRecord(const QString &id = {}) override;
    template <class T>
    T *NewRecordAs(const QString &id = {})
    {
        return qobject_cast<T *>(NewRecord(id));
    }
    // The remote save through the database operation's AppendRecord / UpdateRecord (used with the middleware
    // operation): a refusal shows "保存失败!" and aborts silently.
    bool SaveRecord(TIoObject *record) override;
    bool DeleteRecord(TIoObject *record) override;
    bool DeleteByID(const QString &id) override;
    // Deletes the rows matching condition; their cached records are freed. An empty condition deletes nothing.
    // False when the statement fails. The rows stay in the open dataset until it is read again.
    bool DeleteWhere(const QString &condition, const QVariantList &params = {});
    // Deletes every row except the one with id and frees every other cached record. An empty id is refused
    // (false, nothing deleted): use DeleteAll for that.
    bool DeleteAllExcept(const QString &id);
    // Deletes every row of the table and frees every cached record.
    bool DeleteAll();
    void UncacheWhere(const QString &condition, const QVariantList &params = {});
    bool Uncache(TIoObject *record) override;
    bool ChangeID(TIoObject *record, const QString &newId) override;
    void ClearCache();

    // Identifiers (in result order) of the rows matching where (every row for an empty where); true when at
    // least one was read.
    bool GetIDs(const QString &where, QStringList &ids, const QVariantList &params = {});
    // GetIDs then FindByID of each (nullptr for a row that is not in the open dataset).
    bool GetRecords(const QString &where, TIoObjectArray &records, const QVariantList &params = {});
    // The record takes what its row holds in the database now (a record cached from an earlier read keeps its
    // values until then); the open dataset's row follows. False, and the record left as it is, when the row is
    // gone or cannot be read.
    bool ReadAgain(TIoObject *record);
    // Whether the record's row is in the open dataset: it was read from the table or saved through it (a record
    // made by NewRecord and never saved is not).
    bool IsStored(const TIoObject *record) { return record && LocateRecordRow(record); }

    bool Bof() const override;
    bool Eof() const override;
    bool First() override;
    bool Prior() override;
    bool Next() override;
    bool Last() override;
    TIoObject *FirstRecord(bool move = false) override;
    TIoObject *PriorRecord(bool move = false) override;
    TIoObject *NextRecord(bool move = false) override;
    TIoObject *LastRecord(bool move = false) override;

    // ---- paged loading ----
    bool PageOpen(const QString &where, int page, TIoObjectArray &records, int &pageCount, int pageSize = kIoPageSize,
                  const QVariantList &params = {});
    bool OpenFirstPage(const QString &where, TIoObjectArray &records, const QVariantList &params = {});
    void GotoPage(int page);
    void FirstPage() { GotoPage(1); }
    void LastPage() { GotoPage(m_pageCount); }
    void NextPage() { GotoPage(m_currentPage + 1); }
    void PriorPage() { GotoPage(m_currentPage - 1); }
    int CurrentPage() const { return m_currentPage; }
    int PageCount() const { return m_pageCount; }
    std::function<void(const TIoObjectArray &records)> OnPageLoaded;

    // The schema (table, columns, DZFlag, indexes, UpgradeSchema) without opening; once per database operation.
    void EnsureSchema() { EnsureSchemaOnce(); }

protected:
    // "SELECT * FROM t [WHERE ...]" for a condition (an ORDER BY alone gets no WHERE).
    QString SelectSql(const QString &columns, const QString &where) const;
    TIoObject *RecordOfCurrentRow();
    // New or existing: the current row carries the record's ID, or locating it succeeds.
    bool LocateRecordRow(const TIoObject *record);
    TFieldTypeHints TypeHints() const;
    // Appends the rows (columns taken by name) whose upper-cased ID is not in skip to the open dataset; the count.
    int AppendRows(platform::TDataSet &rows, const QSet<QString> &skip);
    // Column values of the current dataset row (after WriteRecord) for INSERT/UPDATE, in the plan's order: catalogue
    // columns that the dataset has, plus DZFLAG (ID only withId).
    QVariantList RowValues(const TSavePlan &plan, bool withId) const;

    int m_currentPage = 0;
    int m_pageCount = 0;
    QString m_pageWhere;
    QVariantList m_pageParams;
};

// The table base of the program's business tables: records are saved and deleted with bound INSERT, UPDATE and
// DELETE by ID on the database operation, and the open dataset is kept in line.
class TAdoDataTable : public TIoDataTable {
public:
    using TIoDataTable::TIoDataTable;

    // New record: INSERT (identifier written); existing: UPDATE by ID (identifier not written). A failure shows
    // "新增失败！" / "更新失败！" and gives false (and fails the caller's transaction); so does an UPDATE that
    // finds no row (another client deleted it since it was read): nothing was saved.
    bool SaveRecord(TIoObject *record) override;
    // DELETE by ID; on success the record is freed. False (record kept) when its row is not in the dataset or
    // the statement fails.
    bool DeleteRecord(TIoObject *record) override;

protected:
    // Whether an UPDATE writes only the columns the save changed against the row as this table read (or last
    // saved) it, leaving the others as the database holds them: a table some of whose columns have writers of
    // their own (another client's table, a window that writes one column by ID). False: the whole row.
    virtual bool UpdatesChangedColumnsOnly() const { return false; }
};

} // namespace senvara::db
