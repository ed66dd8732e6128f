#pragma once
// In-memory dataset: query results, client datasets and memory tables are all TDataSet.
//
// Records live in typed columns (TDataColumn) indexed by record id; the visible view is a list of record ids
// in index order that pass the filter. Bookmarks are record ids, so they survive sorting, filtering and the
// deletion of other records.
//
// Values are given out in a canonical type per field: String/Memo -> QString, Integer -> int (qlonglong past
// 32 bits), LargeInt -> qlonglong, Float/Currency -> double, Boolean -> bool, DateTime -> QDateTime (wall-clock
// time, local), Blob -> QByteArray; NULL is an invalid QVariant.
//
// Setting values requires dsEdit or dsInsert (Edit/Append/Insert first, then Post), exactly like a field of a
// classic dataset. Scrolling while editing posts the pending change first.

#include "platform/data/DataColumn.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;
class QSqlQuery;

namespace senvara::platform {

enum class TFieldType : uint8_t {
    Unknown,
    String,   // VARCHAR(n)
    Memo,     // TEXT
    Integer,  // 32-bit
    LargeInt, // 64-bit
    Float,    // double
    Currency, // double, money columns
    Boolean,
    DateTime,
    Blob, // bytes
};

QString FieldTypeName(TFieldType t);

struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::String;
    int Size = 0; // characters for String, 0 = unlimited
};

enum class TDataSetState : uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };

// Thrown for misuse (closed dataset, unknown field, bad value, not in edit mode) and malformed filters.
class EDataSetError : public std::runtime_error {
public:
    explicit EDataSetError(const QString &msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    const QString &Message() const { return m_msg; }

private:
    QString m_msg;
};

// An image refused for its size (LoadFromStream): more records or values than one image may hold.
class EDataSetTooLarge : public EDataSetError {
public:
    using EDataSetError::EDataSetError;
};

struct TLocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // string fields: value is a prefix of the field
};

using TBookmark = qint64; // -1 = none
constexpr TBookmark kNoBookmark = -1;

class TDataSet;

// Light accessor to one field of the current record (or of the record under a filter callback).
class TField {
public:
    TField() = default;
    TField(TDataSet *ds, int index) : m_ds(ds), m_index(index) {}

    bool IsValid() const { return m_ds != nullptr && m_index >= 0; }
    int Index() const { return m_index; }
    const QString &FieldName() const;
    TFieldType DataType() const;
    int Size() const;

    QVariant AsVariant() const;
    QVariant Value() const { return AsVariant(); }
    bool IsNull() const;
    QString AsString() const;
    // The stored text of a text field without a copy (valid until the dataset changes); false for other fields,
    // NULL and values being edited (AsString serves those).
    bool TextView(QStringView &text) const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    double AsCurrency() const { return AsFloat(); }
    bool AsBoolean() const;
    QDateTime AsDateTime() const; // invalid when NULL or not a date
    // The calendar day of AsDateTime(); a stored date-time gives it without a time-zone conversion, so long
    // lists show their dates at the cost of a number, not of a local-time lookup per value.
    QDate AsDate() const;
    QByteArray AsBytes() const; // blob content (or UTF-8 of text)

    void SetAsVariant(const QVariant &v) const;
    void SetValue(const QVariant &v) const { SetAsVariant(v); }
    void SetAsString(const QString &v) const;
    void SetAsInteger(int v) const;
    void SetAsLargeInt(qint64 v) const;
    void SetAsFloat(double v) const;
    void SetAsCurrency(double v) const { SetAsFloat(v); }
    void SetAsBoolean(bool v) const;
    void SetAsDateTime(const QDateTime &v) const;
    void SetAsBytes(const QByteArray &v) const;
    void Clear() const;

    // Blob streaming.
    void LoadFromStream(QIODevice &in) const;
    void SaveToStream(QIODevice &out) const;
    bool LoadFromFile(const QString &path) const;
    bool SaveToFile(const QString &path) const;

private:
    TDataSet *m_ds = nullptr;
    int m_index = -1;
};

class TDataSet {
public:
    TDataSet();
    ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    // ---- field definitions (case-insensitive names) ----
    int AddField(const QString &name, TFieldType type, int size = 0); // returns index; may be called with records
    const std::vector<TFieldDef> &FieldDefs() const { return m_defs; }
    int FieldCount() const { return int(m_defs.size()); }
    int FindField(const QString &name) const; // index or -1
    void ClearFields();                       // closes the dataset and forgets fields, sort and filter text
    QStringList FieldNames() const;

    // ---- life cycle ----
    void CreateDataSet(); // activates with the current field defs, no records
    void Open();          // activates, keeps records
    void Close();         // deactivates and drops records (field defs stay)
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void SetActive(bool on) { on ? Open() : Close(); }
    void EmptyDataSet(); // drops every record, stays active
    TDataSetState State() const { return m_state; }

    // ---- cursor ----
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance); // returns the distance actually moved
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const; // 1-based position in the view, -1 when empty (or inserting a new record)
    void SetRecNo(int recNo);
    int RecordCount() const; // visible records
    bool IsEmpty() const;

    // ---- values of the current record ----
    TField FieldByName(const QString &name) const; // throws EDataSetError when unknown
    TField Fields(int index) const;
    QVariant Value(const QString &name) const { return FieldByName(name).AsVariant(); }
    QVariant Value(int index) const;
    void SetValue(const QString &name, const QVariant &v) { FieldByName(name).SetAsVariant(v); }
    void SetValue(int index, const QVariant &v);
    // Values of several fields "A;B" (a QVariantList), like FieldValues of a classic dataset.
    QVariant FieldValues(const QString &names) const;

    // ---- editing ----
    void Append();
    void Insert(); // before the current record (unsorted view)
    void Edit();   // on an empty dataset this inserts, like a classic dataset
    void Post();
    void Cancel();
    void Delete();
    void AppendRecord(const QVariantList &values); // by field index; shorter lists leave NULLs
    // Bulk loading (caches, files): appends records at the end of the natural order while next(row) returns true;
    // row sets the new record's fields by index (typed, without a QVariant per value); what it leaves stays NULL.
    // No edit state and no per-record events; the view is rebuilt once at the end (cursor on the first record).
    // An exception from next leaves the records completed before it and passes on.
    class TRowWriter;
    void AppendRows(const std::function<bool(TRowWriter &row)> &next, qsizetype expected = 0);
    void InsertRecord(const QVariantList &values);
    bool Modified() const { return m_modified; }

    // ---- bookmarks ----
    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark b) const; // record exists (not deleted, not emptied)
    bool GotoBookmark(TBookmark b);        // false when the record is gone or filtered out

    // ---- search ----
    // keyFields "A;B"; keyValues a single value or a QVariantList with one value per field.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // ---- filtering ----
    // Grammar: cond { (AND|OR) cond }, cond := [NOT] ( '(' expr ')' | field op literal | field IS [NOT] NULL ),
    // op := = <> < > <= >= LIKE; literals '...' ('' escapes) or numbers. Throws EDataSetError when malformed
    // (the filter is then left unchanged).
    void SetFilterText(const QString &text);
    const QString &FilterText() const { return m_filterText; }
    void SetFilterCaseInsensitive(bool on);
    void SetOnFilterRecord(std::function<bool(const TDataSet &)> fn);
    void SetFiltered(bool on);
    bool Filtered() const { return m_filtered; }
    // Re-evaluates filter and sort over every record (after a filter callback's inputs changed).
    void Refresh();

    // ---- sorting ----
    // "A;B DESC;C:D" — stable, NULLs first ascending. Empty string = natural (insertion) order.
    void SetIndexFieldNames(const QString &fields);
    const QString &IndexFieldNames() const { return m_indexFieldNames; }
    void SetSortCaseInsensitive(bool on);

    // ---- loading and copying ----
    // Replaces structure and records with the query's: field defs from its record (SQLite: the declared column
    // types), then every remaining row; the cursor ends on the first record. typeHints (upper- or any-case column
    // name -> type) overrides the mapped type of named columns. Throws EDataSetError when the query is not active.
    // Sort and filter settings carry over; a filter text naming a column the new result lacks is dropped with an
    // EDataSetError (after loading) rather than silently showing everything.
    void LoadFromQuery(QSqlQuery &q, const QHash<QString, TFieldType> &typeHints = {});
    // Appends the query's remaining rows to the current structure; columns are matched by name, others ignored.
    void AppendFromQuery(QSqlQuery &q);
    void CopyStructure(const TDataSet &src);
    // Appends the source's visible records in its view order; fields are matched by name.
    void CopyRecordsFrom(const TDataSet &src);
    // Structure + records.
    void CopyFrom(const TDataSet &src)
    {
        CopyStructure(src);
        CreateDataSet();
        CopyRecordsFrom(src);
    }
    // Binary image of the structure and the visible records (view order), for caches and transfers.
    void SaveToStream(QIODevice &out) const;
    // Replaces structure and records with an image of SaveToStream, or with append appends its records (fields
    // matched by name). A damaged or foreign image raises EDataSetError and leaves the dataset as it was, and so
    // does an image larger than one is allowed to be: more than kMaxImageRecords records or maxValues values
    // (records times fields), refused before a record is read. An image that says more records than its bytes
    // could hold (every value takes at least its NULL flag) is a damaged one.
    void LoadFromStream(QIODevice &in, bool append = false, qint64 maxValues = kMaxImageValues);
    // What one image may hold: a NULL value costs up to 25 bytes of column storage and the load copies the
    // records once more, so a small image must not be able to demand more than the client can hold.
    static constexpr qint64 kMaxImageRecords = 1000000;
    static constexpr qint64 kMaxImageValues = 4000000;

    // ---- notifications (cheap hooks; DisableControls suppresses AfterScroll) ----
    std::function<void(TDataSet &)> OnAfterScroll;
    std::function<void(TDataSet &)> OnBeforePost;
    std::function<void(TDataSet &)> OnAfterPost;
    std::function<void(TDataSet &)> OnAfterDelete;
    std::function<void(TDataSet &)> OnNewRecord;
    std::function<void(TDataSet &)> OnAfterOpen;
    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // ---- value of the current record (or edit buffer) by field index ----
    QVariant CurrentCell(int index) const;
    // The stored cell of the current record, for readers that take values typed (no QVariant per value): the
    // field's column, with the record in record; nullptr when the current value is not a stored one (a value being
    // edited, no current record). The column is valid until the dataset changes.
    const TDataColumn *CurrentStored(int index, size_t &record) const;

public:
    struct FilterNode; // parsed filter text (internal)

private:
    friend class TField;
    struct HashIndex;

    void CheckActive() const;
    void CheckBrowse(); // posts pending edits
    void DropRecords();
    int FieldIndexOrThrow(const QString &name) const;
    int CurrentRecordId() const;
    // Where the current value of a column lives: the edit buffer, a record, or nowhere (empty dataset).
    struct CellRef {
        const QVariant *buffer = nullptr;
        int rec = -1;
    };
    CellRef CurrentRef(int col) const;
    int NewRecordId();
    void SetFieldValue(int col, const QVariant &v);
    void RebuildView();
    void RebuildKeepingCurrent(bool toFirst);
    bool PassesFilter(int rec) const;
    bool EvalFilter(const FilterNode &n, int rec) const;
    std::shared_ptr<FilterNode> ParseFilter(const QString &text) const;
    bool RecordLess(int a, int b) const;
    std::vector<std::pair<int, bool>> ParseSortFields(const QString &fields) const;
    int PlaceRecordInView(int rec, int preferredPos);
    void DoAfterScroll();
    int ViewPosOf(int rec) const;
    std::vector<int> ParseFieldList(const QString &fields) const;
    QString RecordKey(const std::vector<int> &cols, int rec, bool ci) const;
    HashIndex *GetHashIndex(const std::vector<int> &cols, bool ci) const;
    void IndexAdd(int rec);
    void DropHashIndexes();
    void IndexRemove(int rec);
    int FindRecordPos(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const;
    // How a query column got its type: declared by the database, from its first row's value, or not yet (its
    // first value was NULL). A column typed by value is widened by the rows that follow (WidenToValue).
    static constexpr uint8_t kDeclared = 0, kFirstValue = 1, kNoValueYet = 2;
    void ReadQueryRows(QSqlQuery &q, const std::vector<int> &colMap, std::vector<uint8_t> *typedByValue = nullptr);
    void WidenToValue(size_t col, TFieldType value, std::vector<uint8_t> &typedByValue);

    std::vector<TFieldDef> m_defs;
    QHash<QString, int> m_nameIndex; // upper-case name -> index
    std::vector<TDataColumn> m_cols; // one per field, indexed by record id
    std::vector<uint8_t> m_alive;    // per record id
    int m_liveCount = 0;
    std::vector<int> m_order; // natural order (insertion / Insert position); may hold deleted ids
    int m_deadInOrder = 0;
    quint32 m_generation = 1;

    std::vector<int> m_view;            // record ids in view order
    mutable std::vector<int> m_viewPos; // record id -> view position (-1), lazily built
    mutable bool m_viewPosValid = false;
    int m_pos = -1; // cursor position in m_view
    bool m_eof = true;
    bool m_bof = true;

    TDataSetState m_state = TDataSetState::dsInactive;
    std::vector<QVariant> m_buffer; // edit / insert buffer: values set since Edit/Append/Insert
    std::vector<uint8_t> m_bufferSet;
    int m_editRec = -1;   // record being edited
    int m_insertPos = -1; // view position for Insert
    bool m_modified = false;

    mutable int m_filterRec = -1; // record evaluated by a filter callback

    QString m_filterText;
    std::shared_ptr<FilterNode> m_filterRoot;
    bool m_filterCI = false;
    std::function<bool(const TDataSet &)> m_onFilter;
    bool m_filtered = false;

    QString m_indexFieldNames;
    std::vector<std::pair<int, bool>> m_sortFields; // column, descending
    bool m_sortCI = false;

    mutable std::vector<std::unique_ptr<HashIndex>> m_hashIndexes;
    int m_disableCount = 0;
};

// The record AppendRows is filling: typed stores by field index. A store of a type the field cannot hold
// (text into a number field, a number into a text field) raises EDataSetError.
class TDataSet::TRowWriter {
public:
    void SetText(int field, QStringView text);
    void SetInteger(int field, qint64 value);
    void SetFloat(int field, double value);
    // Any value, converted as a posted value would be (NULL leaves the field NULL).
    void SetValue(int field, const QVariant &value);

private:
    friend class TDataSet;
    TRowWriter(TDataSet &ds, size_t record) : m_ds(ds), m_record(record) {}
    TDataColumn &Column(int field, bool ok);
    TDataSet &m_ds;
    size_t m_record;
};

} // namespace senvara::platform
