/*
 * Keeps records in typed columns and shows them through a list of record ids, with a cursor that
 * is a position in that list. A record id is a row number shared by the columns and m_alive.
 * RebuildView turns the natural order in m_order into m_view by dropping deleted ids, filtering
 * and then sorting, and reads go from the cursor through m_view to a column, unless an edit buffer
 * or a running filter callback takes precedence. Cursor moves and searches call CheckBrowse first,
 * which posts a pending edit and may change the view, so positions are worked out after it.
 * Searches use hash indexes over the live records and map the ids they find back to view
 * positions.
 */
#include "platform/data/DataSet.h"

#include "platform/data/DataSetValues.h"

#include <QMultiHash>
#include <algorithm>
#include <numeric>

namespace senvara::platform {

using namespace dsvalues;

// ---------------------------------------------------------------------------------------------------------------
// hash index used by Locate

struct TDataSet::HashIndex {
    // Column order is part of the index identity: an index on columns 0 and 2 does not serve a
    // search on 2 and 0.
    std::vector<int> cols;
    bool ci = false;
    // Maps a composite key to record ids, not view positions, so sorting or filtering leaves it
    // usable. A multi-hash is needed because several records may share a key.
    QMultiHash<QString, int> map;
};

namespace {
const QVariant kNull;

// Points the slot at a record for the length of a scope. The destructor puts the former value back
// even when a filter callback throws, and nested use restores the outer record.
struct FilterRecGuard {
    const TDataSet *ds;
    int &slot;
    int saved;
    FilterRecGuard(const TDataSet *d, int &s, int rec) : ds(d), slot(s), saved(s) { slot = rec; }
    ~FilterRecGuard() { slot = saved; }
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TDataSet: structure and life cycle

TDataSet::TDataSet() = default;
// Defined here because the unique_ptr members can delete a HashIndex only where that type is
// complete.
TDataSet::~TDataSet() = default;

int TDataSet::AddField(const QString &name, TFieldType type, int size)
{
    const QString key = name.trimmed().toUpper();
    if (key.isEmpty())
        throw EDataSetError(QStringLiteral("字段名不能为空"));
    if (m_nameIndex.contains(key))
        throw EDataSetError(QStringLiteral("字段“%1”重复").arg(name));
    // The edit buffer is indexed by field number, so a field added during an edit would have no
    // slot in it.
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        throw EDataSetError(QStringLiteral("数据集正在编辑，不能增加字段“%1”").arg(name));
    const size_t oldCount = m_defs.size();
    m_cols.emplace_back(type);
    // Gives the new column a row for each existing record id, deleted ones included, so that one
    // id addresses the same record in every column.
    m_cols.back().AddRows(m_alive.size());
    m_defs.push_back(TFieldDef{name.trimmed(), type, size});
    m_nameIndex.insert(key, int(oldCount));
    // Indexes are rebuilt on demand by GetHashIndex, so dropping them costs time at the next
    // search but loses nothing.
    m_hashIndexes.clear();
    return int(oldCount);
}

int TDataSet::FindField(const QString &name) const
{
    // Callers mostly write names in upper case already: try that before making an upper-case copy.
    auto it = m_nameIndex.constFind(name);
    if (it != m_nameIndex.constEnd())
        return it.value();
    it = m_nameIndex.constFind(name.toUpper());
    if (it != m_nameIndex.constEnd())
        return it.value();
    // Last attempt, for names with surrounding blanks: " id " misses twice, then is found as "ID",
    // the form AddField stores.
    const QString t = name.trimmed().toUpper();
    it = m_nameIndex.constFind(t);
    return it == m_nameIndex.constEnd() ? -1 : it.value();
}

int TDataSet::FieldIndexOrThrow(const QString &name) const
{
    const int i = FindField(name);
    if (i < 0)
        throw EDataSetError(QStringLiteral("字段“%1”不存在").arg(name));
    return i;
}

void TDataSet::ClearFields()
{
    // Closing comes first so that records, view and indexes are gone before the columns they refer
    // to. The filter callback and the filtered switch are kept.
    Close();
    m_defs.clear();
    m_cols.clear();
    m_nameIndex.clear();
    m_sortFields.clear();
    m_indexFieldNames.clear();
    m_filterRoot.reset();
    m_filterText.clear();
}

QStringList TDataSet::FieldNames() const
{
    QStringList out;
    out.reserve(int(m_defs.size()));
    for (const auto &d : m_defs)
        out << d.Name;
    return out;
}

void TDataSet::DropRecords()
{
    for (auto &c : m_cols)
        c.Clear();
    m_alive.clear();
    m_order.clear();
    m_view.clear();
    m_viewPos.clear();
    m_viewPosValid = false;
    m_liveCount = 0;
    // Bookmarks carry the generation they were made in, so this step makes the old ones fail
    // BookmarkValid even after record ids start from 0 again.
    ++m_generation;
    m_hashIndexes.clear();
    m_buffer.clear();
    m_editRec = -1;
    m_pos = -1;
    // With no records the cursor is at both ends at once, which ends a loop on Eof or Bof straight
    // away.
    m_eof = m_bof = true;
}

void TDataSet::CreateDataSet()
{
    if (m_defs.empty())
        throw EDataSetError(QStringLiteral("无法创建数据集：没有字段定义"));
    // A pending edit is discarded here, not posted, and this also applies when the dataset is
    // already active.
    DropRecords();
    m_state = TDataSetState::dsBrowse;
    if (OnAfterOpen)
        OnAfterOpen(*this);
}

void TDataSet::Open()
{
    if (Active())
        return;
    if (m_defs.empty())
        throw EDataSetError(QStringLiteral("无法打开数据集：没有字段定义"));
    // The state must change before First, whose CheckBrowse throws on an inactive dataset.
    // OnAfterScroll therefore fires before OnAfterOpen.
    m_state = TDataSetState::dsBrowse;
    RebuildView();
    First();
    if (OnAfterOpen)
        OnAfterOpen(*this);
}

void TDataSet::Close()
{
    // Does not go through CheckBrowse, so an unposted edit is lost.
    DropRecords();
    m_state = TDataSetState::dsInactive;
}

void TDataSet::EmptyDataSet()
{
    CheckActive();
    DropRecords();
    m_state = TDataSetState::dsBrowse;
    DoAfterScroll();
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDataSetError(QStringLiteral("数据集未打开，不能执行此操作"));
}

void TDataSet::CheckBrowse()
{
    CheckActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        Post();
}

// ---------------------------------------------------------------------------------------------------------------
// cursor

void TDataSet::DoAfterScroll()
{
    if (m_disableCount == 0 && OnAfterScroll)
        OnAfterScroll(*this);
}

void TDataSet::EnableControls()
{
    // Calls nest, and the hook works again when the count is back at 0. Scrolls that happened
    // meanwhile are not reported afterwards, and a surplus call is ignored.
    if (m_disableCount > 0)
        --m_disableCount;
}

void TDataSet::First()
{
    CheckBrowse();
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowse();
    // On an empty view this gives -1, the same "no record" position that First sets.
    m_pos = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    DoAfterScroll();
}

void TDataSet::Next()
{
    CheckBrowse();
    if (m_eof)
        return;
    MoveBy(1);
}

void TDataSet::Prior()
{
    CheckBrowse();
    if (m_bof)
        return;
    MoveBy(-1);
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowse();
    const int n = int(m_view.size());
    if (n == 0) {
        m_eof = m_bof = true;
        return 0;
    }
    if (distance == 0)
        return 0;
    const int from = m_pos < 0 ? 0 : m_pos;
    int to = from + distance;
    // Both flags are cleared and then set again only when the move runs past an end. Landing
    // exactly on the last record leaves Eof false, so a loop on Eof still handles that record.
    m_eof = m_bof = false;
    // With 5 records and the cursor at position 3, MoveBy(4) aims at 7, stops at 4, sets Eof and
    // returns 1. Next on the last record sets Eof but moves 0, so no scroll event fires.
    if (to >= n) {
        to = n - 1;
        m_eof = true;
    } else if (to < 0) {
        to = 0;
        m_bof = true;
    }
    m_pos = to;
    if (to != from)
        DoAfterScroll();
    return to - from;
}

int TDataSet::RecNo() const
{
    if (m_state == TDataSetState::dsInsert || m_pos < 0 || m_pos >= int(m_view.size()))
        return -1;
    return m_pos + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowse();
    if (m_view.empty())
        return;
    // Out-of-range numbers are pulled in: with 5 records, 0 gives the first and 9 the last. Unlike
    // First and Last, this leaves Bof and Eof false even there.
    m_pos = std::clamp(recNo, 1, int(m_view.size())) - 1;
    m_eof = m_bof = false;
    DoAfterScroll();
}

int TDataSet::RecordCount() const
{
    return int(m_view.size());
}

bool TDataSet::IsEmpty() const
{
    // A record being inserted is not in the view yet, but the dataset still counts as non-empty.
    return m_view.empty() && m_state != TDataSetState::dsInsert;
}

int TDataSet::CurrentRecordId() const
{
    // While a filter callback runs, the current record is the one being tested, wherever the
    // cursor stands.
    if (m_filterRec >= 0)
        return m_filterRec;
    if (m_pos >= 0 && m_pos < int(m_view.size()))
        return m_view[size_t(m_pos)];
    return -1;
}

TDataSet::CellRef TDataSet::CurrentRef(int col) const
{
    if (col < 0 || col >= int(m_defs.size()))
        throw EDataSetError(QStringLiteral("字段序号 %1 超出范围").arg(col));
    CellRef ref;
    // A filter callback must see stored values of the tested record, so the edit buffer is
    // bypassed while m_filterRec is set.
    if (m_filterRec < 0 && (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)) {
        if (m_bufferSet[size_t(col)])
            ref.buffer = &m_buffer[size_t(col)];
        else
            ref.rec = m_state == TDataSetState::dsEdit ? m_editRec : -1;
        return ref;
    }
    ref.rec = CurrentRecordId();
    // Having no record is an error only when the dataset is closed; an open dataset without a
    // current record yields an empty reference.
    if (ref.rec < 0 && !Active())
        CheckActive();
    return ref;
}

QVariant TDataSet::CurrentCell(int index) const
{
    const CellRef ref = CurrentRef(index);
    if (ref.buffer)
        return *ref.buffer;
    if (ref.rec < 0)
        return QVariant();
    return m_cols[size_t(index)].Get(size_t(ref.rec));
}

const TDataColumn *TDataSet::CurrentStored(int index, size_t &record) const
{
    const CellRef ref = CurrentRef(index);
    // The record argument is left untouched on this path, so callers must test the pointer before
    // using it.
    if (ref.buffer || ref.rec < 0)
        return nullptr;
    record = size_t(ref.rec);
    return &m_cols[size_t(index)];
}

// ---------------------------------------------------------------------------------------------------------------
// values

TField TDataSet::FieldByName(const QString &name) const
{
    return TField(const_cast<TDataSet *>(this), FieldIndexOrThrow(name));
}

TField TDataSet::Fields(int index) const
{
    if (index < 0 || index >= int(m_defs.size()))
        throw EDataSetError(QStringLiteral("字段序号 %1 超出范围").arg(index));
    return TField(const_cast<TDataSet *>(this), index);
}

QVariant TDataSet::Value(int index) const
{
    return CurrentCell(index);
}

void TDataSet::SetValue(int index, const QVariant &v)
{
    if (index < 0 || index >= int(m_defs.size()))
        throw EDataSetError(QStringLiteral("字段序号 %1 超出范围").arg(index));
    SetFieldValue(index, v);
}

QVariant TDataSet::FieldValues(const QString &names) const
{
    const QStringList parts = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // One name gives the bare value, not a list of one; no names at all give an empty list.
    if (parts.size() == 1)
        return Value(parts.first().trimmed());
    QVariantList out;
    for (const QString &p : parts)
        out << Value(p.trimmed());
    return out;
}

void TDataSet::SetFieldValue(int col, const QVariant &v)
{
    CheckActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        throw EDataSetError(QStringLiteral("数据集不在编辑状态，不能修改字段“%1”").arg(m_defs[size_t(col)].Name));
    // The value is converted before the set flag is raised, so the buffer holds values in the
    // field's own type and Post need not guess.
    m_buffer[size_t(col)] = CoerceField(m_defs[size_t(col)].DataType, v, m_defs[size_t(col)].Name);
    m_bufferSet[size_t(col)] = 1;
    m_modified = true;
}

// ---------------------------------------------------------------------------------------------------------------
// bookmarks

TBookmark TDataSet::GetBookmark() const
{
    // The cursor may still point at an existing record during an insert, and its bookmark would be
    // mistaken for the new one.
    if (m_state == TDataSetState::dsInsert)
        return kNoBookmark;
    const int rec = CurrentRecordId();
    if (rec < 0)
        return kNoBookmark;
    // The generation takes the high 32 bits and the record id the low 32: generation 3 with record
    // 7 gives 12884901895.
    return (TBookmark(m_generation) << 32) | TBookmark(rec);
}

bool TDataSet::BookmarkValid(TBookmark b) const
{
    // The sign test also rejects kNoBookmark. A differing generation means the records were
    // dropped since, and the same id may now belong to another record.
    if (b < 0 || quint32(b >> 32) != m_generation)
        return false;
    const qint64 rec = b & 0xffffffffLL;
    return rec < qint64(m_alive.size()) && m_alive[size_t(rec)];
}

int TDataSet::ViewPosOf(int rec) const
{
    // The reverse map is built on first use after a view change; the size test also catches record
    // ids added since. With 5 records and the view 4, 0, 2 it becomes 1, -1, 2, -1, 0. The
    // argument must be an existing record id.
    if (!m_viewPosValid || m_viewPos.size() < m_alive.size()) {
        m_viewPos.assign(m_alive.size(), -1);
        for (size_t i = 0; i < m_view.size(); ++i)
            m_viewPos[size_t(m_view[i])] = int(i);
        m_viewPosValid = true;
    }
    return m_viewPos[size_t(rec)];
}

bool TDataSet::GotoBookmark(TBookmark b)
{
    // Posts a pending edit even if the jump then fails, and comes before the lookup because
    // posting can move records in the view.
    CheckBrowse();
    if (!BookmarkValid(b))
        return false;
    const int pos = ViewPosOf(int(b & 0xffffffffLL));
    // The record exists but the filter hides it, so the cursor stays where it is.
    if (pos < 0)
        return false;
    m_pos = pos;
    m_eof = m_bof = false;
    DoAfterScroll();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// view: filter and sort

bool TDataSet::RecordLess(int a, int b) const
{
    for (const auto &[col, desc] : m_sortFields) {
        const int c = m_cols[size_t(col)].Compare(size_t(a), size_t(b), m_sortCI);
        // Descending order tests for greater instead of negating the result, and equal fields fall
        // through to the next one; std::sort needs such a strict ordering.
        if (c != 0)
            return desc ? c > 0 : c < 0;
    }
    // Record ids break ties in ascending order, also under a descending field. This makes the
    // result repeatable although std::sort itself is not stable.
    return a < b;
}

void TDataSet::RebuildView()
{
    if (m_deadInOrder > 0) {
        // Deleted ids must leave before the view is filled, because the steps below do not look at
        // m_alive.
        std::erase_if(m_order, [this](int r) { return !m_alive[size_t(r)]; });
        m_deadInOrder = 0;
    }
    m_view.clear();
    m_view.reserve(m_order.size());
    // Being filtered without a filter text or callback shows all records.
    if (m_filtered && (m_filterRoot || m_onFilter)) {
        for (int r : m_order)
            if (PassesFilter(r))
                m_view.push_back(r);
    } else {
        m_view = m_order;
    }
    if (!m_sortFields.empty())
        std::sort(m_view.begin(), m_view.end(), [this](int a, int b) { return RecordLess(a, b); });
    // Positions have changed, so the reverse map is stale; ViewPosOf rebuilds it when next asked.
    m_viewPosValid = false;
}

void TDataSet::RebuildKeepingCurrent(bool toFirst)
{
    // Remembers the record id, since the position means nothing after the rebuild. If record 2 was
    // at position 1 of 5, 2, 9 and the new order is 2, 5, 9, the cursor follows it to position 0.
    const int cur = (m_pos >= 0 && m_pos < int(m_view.size())) ? m_view[size_t(m_pos)] : -1;
    RebuildView();
    int pos = -1;
    if (!toFirst && cur >= 0)
        pos = ViewPosOf(cur);
    // Reached when the caller wants the first record, when there was no current one, or when the
    // current one is no longer visible.
    if (pos < 0) {
        m_pos = m_view.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_view.empty();
    } else {
        m_pos = pos;
        m_bof = m_eof = false;
    }
    DoAfterScroll();
}

void TDataSet::Refresh()
{
    CheckBrowse();
    RebuildKeepingCurrent(false);
}

std::vector<std::pair<int, bool>> TDataSet::ParseSortFields(const QString &fields) const
{
    std::vector<std::pair<int, bool>> sf;
    // "A;B DESC;C:D" yields A ascending, B descending and C descending. Suffixes are recognised in
    // any letter case, and an unknown field throws.
    for (QString part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        bool desc = false;
        const QString up = part.toUpper();
        if (up.endsWith(QLatin1String(":D"))) {
            desc = true;
            part.chop(2);
        } else if (up.endsWith(QLatin1String(":A"))) {
            part.chop(2);
        } else if (up.endsWith(QLatin1String(" DESC"))) {
            desc = true;
            part.chop(5);
        } else if (up.endsWith(QLatin1String(" ASC"))) {
            part.chop(4);
        }
        sf.emplace_back(FieldIndexOrThrow(part.trimmed()), desc);
    }
    return sf;
}

void TDataSet::SetIndexFieldNames(const QString &fields)
{
    // Parsing comes before any change, so an unknown field name leaves the present sort in force
    // and a pending edit unposted.
    auto sf = ParseSortFields(fields);
    if (Active())
        CheckBrowse();
    m_sortFields = std::move(sf);
    m_indexFieldNames = fields;
    if (Active())
        RebuildKeepingCurrent(false);
}

void TDataSet::SetSortCaseInsensitive(bool on)
{
    m_sortCI = on;
    // Without sort fields the setting has no effect on the view, so it is only stored.
    if (Active() && !m_sortFields.empty()) {
        CheckBrowse();
        RebuildKeepingCurrent(false);
    }
}

void TDataSet::SetOnFilterRecord(std::function<bool(const TDataSet &)> fn)
{
    if (Active())
        CheckBrowse();
    m_onFilter = std::move(fn);
    // The callback is stored even while filtering is off and takes effect once SetFiltered turns
    // it on. A new filter moves the cursor to the first record.
    if (Active() && m_filtered)
        RebuildKeepingCurrent(true);
}

void TDataSet::SetFiltered(bool on)
{
    if (Active())
        CheckBrowse();
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (Active())
        RebuildKeepingCurrent(true);
}

bool TDataSet::PassesFilter(int rec) const
{
    // The text filter and the callback must both accept the record; the callback is not run for
    // records the text has already rejected.
    if (m_filterRoot && !EvalFilter(*m_filterRoot, rec))
        return false;
    if (m_onFilter) {
        FilterRecGuard g(this, m_filterRec, rec);
        return m_onFilter(*this);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Locate / Lookup

static QVariantList KeyValueList(const QVariant &keyValues, int count)
{
    if (count == 1) {
        // A one-field search accepts a bare value or a list, whose first element counts; an empty
        // list searches for NULL.
        if (keyValues.metaType().id() == QMetaType::QVariantList) {
            const QVariantList l = keyValues.toList();
            return l.isEmpty() ? QVariantList{QVariant()} : QVariantList{l.first()};
        }
        return QVariantList{keyValues};
    }
    QVariantList l = keyValues.toList();
    // Missing values are searched as NULL: fields "A;B" with the list 7 look for A = 7 and B NULL.
    // Surplus values are not read.
    while (l.size() < count)
        l << QVariant();
    return l;
}

std::vector<int> TDataSet::ParseFieldList(const QString &fields) const
{
    std::vector<int> cols;
    for (const QString &p : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (p.trimmed().isEmpty())
            continue;
        cols.push_back(FieldIndexOrThrow(p.trimmed()));
    }
    if (cols.empty())
        throw EDataSetError(QStringLiteral("没有指定查找字段"));
    return cols;
}

QString TDataSet::RecordKey(const std::vector<int> &cols, int rec, bool ci) const
{
    QString key;
    for (size_t i = 0; i < cols.size(); ++i) {
        // The separator keeps "ab","c" apart from "a","bc". FindRecordPos builds its search key
        // with the same separator and column order, and the two must stay in step.
        if (i)
            key += QChar(0x1F);
        key += m_cols[size_t(cols[i])].Key(size_t(rec), ci);
    }
    return key;
}

TDataSet::HashIndex *TDataSet::GetHashIndex(const std::vector<int> &cols, bool ci) const
{
    // The same columns in the same order with the same case setting reuse a built index; other
    // combinations get their own.
    for (auto &h : m_hashIndexes)
        if (h->cols == cols && h->ci == ci)
            return h.get();
    auto h = std::make_unique<HashIndex>();
    h->cols = cols;
    h->ci = ci;
    h->map.reserve(m_liveCount);
    // Hidden records are indexed as well, so one index serves under different filters.
    // FindRecordPos leaves out the ones not in the view.
    for (size_t r = 0; r < m_alive.size(); ++r)
        if (m_alive[r])
            h->map.insert(RecordKey(cols, int(r), ci), int(r));
    // The vector owns the index. The returned pointer survives later additions, since only the
    // unique_ptr moves, but not a clearing of the indexes.
    m_hashIndexes.push_back(std::move(h));
    return m_hashIndexes.back().get();
}

void TDataSet::DropHashIndexes()
{
    m_hashIndexes.clear();
}

void TDataSet::IndexAdd(int rec)
{
    // Computes keys from the values stored now, so the record's columns must be filled before this
    // call.
    for (auto &h : m_hashIndexes)
        h->map.insert(RecordKey(h->cols, rec, h->ci), rec);
}

void TDataSet::IndexRemove(int rec)
{
    // Must run while the columns still hold the values the record was indexed under, or its key
    // will not be found. Passing the id removes just this record and leaves others with an equal
    // key.
    for (auto &h : m_hashIndexes)
        h->map.remove(RecordKey(h->cols, rec, h->ci), rec);
}

int TDataSet::FindRecordPos(const QString &keyFields, const QVariant &keyValues, TLocateOptions options) const
{
    CheckActive();
    // one field (a record looked for by its identifier, as every save does): no list to split
    std::vector<int> cols;
    if (!keyFields.contains(QLatin1Char(';')) && !keyFields.trimmed().isEmpty())
        cols.push_back(FieldIndexOrThrow(keyFields.trimmed()));
    else
        cols = ParseFieldList(keyFields);
    const QVariantList vals = KeyValueList(keyValues, int(cols.size()));
    // Coerce the search values to the field types; a value that cannot be a field's value matches nothing.
    QVariantList coerced;
    for (size_t i = 0; i < cols.size(); ++i) {
        QVariant out;
        const TFieldType t = m_defs[size_t(cols[i])].DataType;
        // Returning "not found" instead of throwing lets callers search with unsuitable input,
        // whereas an unknown field name does throw.
        if (!Coerce(t, vals[int(i)], out, nullptr))
            return -1;
        coerced << out;
    }
    // Checked after the names and values, so a wrong field name is reported even on an empty view,
    // and before any index is built.
    if (m_view.empty())
        return -1;

    // Prefix matching concerns text fields alone. If none is among the keys, the option changes
    // nothing and the hash lookup can serve.
    bool anyPartial = false;
    if (options.partialKey)
        for (int c : cols) {
            const TFieldType t = m_defs[size_t(c)].DataType;
            if (t == TFieldType::String || t == TFieldType::Memo)
                anyPartial = true;
        }

    if (!anyPartial) {
        QString key;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i)
                key += QChar(0x1F);
            key += KeyText(m_defs[size_t(cols[i])].DataType, coerced[int(i)], options.caseInsensitive);
        }
        const HashIndex *h = GetHashIndex(cols, options.caseInsensitive);
        int best = -1;
        // Entries with equal keys are adjacent in the hash but in no useful order, so the smallest
        // view position is kept. Matches at positions 5 and 2 give 2, the record a scan from the
        // top would meet first.
        for (auto it = h->map.constFind(key); it != h->map.cend() && it.key() == key; ++it) {
            const int p = ViewPosOf(it.value());
            if (p >= 0 && (best < 0 || p < best))
                best = p;
        }
        return best;
    }

    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A hash cannot find prefixes, so the view is walked in order and the first hit is the answer.
    for (size_t p = 0; p < m_view.size(); ++p) {
        const int rec = m_view[p];
        bool ok = true;
        for (size_t i = 0; i < cols.size() && ok; ++i) {
            const TDataColumn &col = m_cols[size_t(cols[i])];
            const QVariant &want = coerced[int(i)];
            // NULL matches NULL only; it is settled before the text and value comparisons so that
            // they see real values on both sides.
            if (want.isNull()) {
                ok = col.IsNull(size_t(rec));
            } else if (col.IsNull(size_t(rec))) {
                ok = false;
            } else if (col.IsTextual()) {
                ok = col.TextAt(size_t(rec)).startsWith(want.toString(), cs);
            } else {
                // Non-text fields in a mixed key must still match in full.
                ok = col.CompareTo(size_t(rec), want, options.caseInsensitive) == 0;
            }
        }
        if (ok)
            return int(p);
    }
    return -1;
}

bool TDataSet::Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    CheckBrowse();
    const int pos = FindRecordPos(keyFields, keyValues, options);
    // On failure the cursor, Bof and Eof stay as they were, although a pending edit has been
    // posted.
    if (pos < 0)
        return false;
    m_pos = pos;
    m_eof = m_bof = false;
    DoAfterScroll();
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    CheckBrowse();
    // Uses default options, so the match is exact and case-sensitive. The cursor does not move and
    // no scroll event fires.
    const int pos = FindRecordPos(keyFields, keyValues, {});
    if (pos < 0)
        return QVariant();
    const int rec = m_view[size_t(pos)];
    const QStringList parts = resultFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const auto value = [&](const QString &name) {
        const int col = FieldIndexOrThrow(name.trimmed());
        // Reads the column by record id and so bypasses the cursor. Result field names are
        // resolved only after a match.
        return m_cols[size_t(col)].Get(size_t(rec));
    };
    if (parts.size() == 1)
        return value(parts.first());
    QVariantList out;
    for (const QString &p : parts)
        out << value(p);
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// copying

void TDataSet::CopyStructure(const TDataSet &src)
{
    // Leaves the dataset closed, since adding fields does not open it; records can be copied in
    // once it has been activated, as CopyFrom does.
    ClearFields();
    for (const auto &d : src.m_defs)
        AddField(d.Name, d.DataType, d.Size);
}

void TDataSet::CopyRecordsFrom(const TDataSet &src)
{
    CheckBrowse();
    // Holds the source column for each field here, or -1 where the source has none; such fields
    // are skipped for the new records.
    std::vector<int> map(m_defs.size(), -1);
    for (size_t c = 0; c < m_defs.size(); ++c)
        map[c] = src.FindField(m_defs[c].Name);
    // Decided once for the whole copy: if each matched pair has the same type, values are stored
    // without a conversion per cell.
    const bool sameTypes = [&] {
        for (size_t c = 0; c < m_defs.size(); ++c)
            if (map[c] >= 0 && src.m_defs[size_t(map[c])].DataType != m_defs[c].DataType)
                return false;
        return true;
    }();
    // src may be this dataset: take a copy of its view first.
    const std::vector<int> srcView = src.m_view;
    for (int srec : srcView) {
        const int rec = NewRecordId();
        for (size_t c = 0; c < m_defs.size(); ++c) {
            if (map[c] < 0)
                continue;
            const QVariant v = src.m_cols[size_t(map[c])].Get(size_t(srec)); // src may be this dataset
            if (sameTypes) {
                m_cols[c].Set(size_t(rec), v);
            } else {
                QVariant out;
                // A value that does not convert is skipped without failing the copy, and the rest
                // of the record is still taken over.
                if (Coerce(m_defs[c].DataType, v, out, nullptr))
                    m_cols[c].Set(size_t(rec), out);
            }
        }
        m_order.push_back(rec);
    }
    // The loop writes to the columns without calling IndexAdd, so existing indexes would miss the
    // new records.
    m_hashIndexes.clear();
    // The new ids are in m_order but not yet in the view; one rebuild at the end filters and sorts
    // them together.
    RebuildKeepingCurrent(true);
}

} // namespace senvara::platform
