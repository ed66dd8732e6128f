// Editing a dataset: appending, inserting, editing, posting, cancelling and deleting records, and rows appended
// in bulk.
#include "platform/data/DataSet.h"
#include "platform/data/DataSetValues.h"

#include <algorithm>

namespace senvara::platform {

using namespace dsvalues;

// ---------------------------------------------------------------------------------------------------------------
// editing

int TDataSet::NewRecordId()
{
    // A record id is the record's index in m_alive and in each column, so both must grow by one
    // row together: with 5 entries in m_alive the new id is 5. Delete only clears the flag, which
    // keeps the other ids valid.
    const int id = int(m_alive.size());
    m_alive.push_back(1);
    for (auto &c : m_cols)
        c.AddRows(1);
    ++m_liveCount;
    return id;
}

// Opens an empty edit buffer and stops there. Post creates the row, so until then there is nothing
// in the columns for Cancel to take back.
void TDataSet::Append()
{
    CheckBrowse();
    m_buffer.assign(m_defs.size(), QVariant());
    m_bufferSet.assign(m_defs.size(), 0);
    m_state = TDataSetState::dsInsert;
    // -2 tells Post to put the record last in m_order, and last in an unsorted view, wherever the
    // cursor stands.
    m_insertPos = -2;
    m_editRec = -1;
    m_modified = false;
    m_eof = true;
    if (OnNewRecord)
        OnNewRecord(*this);
}

void TDataSet::Insert()
{
    CheckBrowse();
    m_buffer.assign(m_defs.size(), QVariant());
    m_bufferSet.assign(m_defs.size(), 0);
    m_state = TDataSetState::dsInsert;
    // Post only tests this against -2 and then works from m_pos, which stays put while the new
    // record is being filled in.
    m_insertPos = m_pos < 0 ? 0 : m_pos;
    m_editRec = -1;
    m_modified = false;
    if (OnNewRecord)
        OnNewRecord(*this);
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return;
    // With no record to edit this becomes an insertion, so a caller can find itself in dsInsert
    // after Edit.
    if (m_view.empty()) {
        Insert();
        return;
    }
    m_editRec = m_view[size_t(m_pos < 0 ? 0 : m_pos)];
    m_buffer.assign(m_defs.size(), QVariant());
    // The flags start at 0 because Post writes only flagged fields; the others keep their stored
    // values.
    m_bufferSet.assign(m_defs.size(), 0);
    m_state = TDataSetState::dsEdit;
    m_modified = false;
}

void TDataSet::Post()
{
    CheckActive();
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    // The handler runs before the state changes, so if it throws, the buffer is still there and
    // the caller can Cancel.
    if (OnBeforePost)
        OnBeforePost(*this);
    const bool inserting = m_state == TDataSetState::dsInsert;
    int rec;
    int oldPos = m_pos;
    if (inserting) {
        // the natural order follows Insert's position
        rec = NewRecordId();
        if (m_insertPos == -2 || m_pos < 0 || m_pos >= int(m_view.size())) {
            m_order.push_back(rec);
        } else {
            // The new record goes in front of the current one: m_order {0, 1, 2} with the cursor
            // on record 1 and new id 3 becomes {0, 3, 1, 2}.
            const int before = m_view[size_t(m_pos)];
            auto it = std::find(m_order.begin(), m_order.end(), before);
            m_order.insert(it, rec);
        }
        for (size_t c = 0; c < m_defs.size(); ++c)
            if (m_bufferSet[c])
                m_cols[c].Set(size_t(rec), m_buffer[c]);
        IndexAdd(rec);
    } else {
        rec = m_editRec;
        // The removal must see the old cell values and the addition the new ones, so the two index
        // calls enclose the writes.
        IndexRemove(rec);
        for (size_t c = 0; c < m_defs.size(); ++c)
            if (m_bufferSet[c])
                m_cols[c].Set(size_t(rec), m_buffer[c]);
        IndexAdd(rec);
    }
    m_buffer.clear();
    m_state = TDataSetState::dsBrowse;
    m_editRec = -1;
    m_modified = false;

    // Place the record in the view.
    const bool visible = !m_filtered || PassesFilter(rec);
    if (!inserting) {
        const bool sorted = !m_sortFields.empty();
        const int cur = oldPos;
        if (visible && !sorted && cur >= 0 && cur < int(m_view.size()) && m_view[size_t(cur)] == rec) {
            // stays where it is
        } else {
            // The sort key may have changed or the record may no longer pass the filter, so it
            // leaves the view first and is placed again only if visible.
            if (cur >= 0 && cur < int(m_view.size()) && m_view[size_t(cur)] == rec) {
                m_view.erase(m_view.begin() + cur);
                m_viewPosValid = false;
            }
            if (visible) {
                m_pos = PlaceRecordInView(rec, cur);
            } else {
                // The record dropped out, so the cursor takes the one that moved up. From position
                // 3 in a view now 3 long it falls back to 2, and an empty view gives -1.
                m_pos = std::min(cur, int(m_view.size()) - 1);
            }
        }
    } else if (visible) {
        m_pos = PlaceRecordInView(rec, m_insertPos == -2 ? -2 : oldPos);
    } else {
        m_pos = std::min(std::max(oldPos, 0), int(m_view.size()) - 1);
    }
    m_eof = m_view.empty();
    m_bof = m_view.empty();
    if (OnAfterPost)
        OnAfterPost(*this);
}

// Puts the record into the view and returns its position; setting m_pos is left to Post. A sorted
// view ignores preferredPos, and a negative one means the end.
int TDataSet::PlaceRecordInView(int rec, int preferredPos)
{
    int pos;
    if (!m_sortFields.empty()) {
        // upper_bound places the record after those with an equal key: among keys 10, 20, 20, 30 a
        // new 20 lands at position 3.
        auto it =
            std::upper_bound(m_view.begin(), m_view.end(), rec, [this](int a, int b) { return RecordLess(a, b); });
        pos = int(it - m_view.begin());
    } else if (preferredPos < 0 || preferredPos > int(m_view.size())) {
        pos = int(m_view.size());
    } else {
        pos = preferredPos;
    }
    if (pos == int(m_view.size())) {
        m_view.push_back(rec);
        // Adding at the end shifts nobody, so the position table can be extended in place. An
        // insertion further up moves the later records and makes the table invalid.
        if (m_viewPosValid) {
            if (m_viewPos.size() < m_alive.size())
                m_viewPos.resize(m_alive.size(), -1);
            m_viewPos[size_t(rec)] = pos;
        }
    } else {
        m_view.insert(m_view.begin() + pos, rec);
        m_viewPosValid = false;
    }
    return pos;
}

void TDataSet::Cancel()
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    const bool inserting = m_state == TDataSetState::dsInsert;
    m_buffer.clear();
    m_state = TDataSetState::dsBrowse;
    m_editRec = -1;
    m_modified = false;
    if (inserting) {
        // Append and Insert leave m_pos alone, so the cursor is back on the earlier record, or at
        // -1 if the view is empty.
        m_pos = std::min(m_pos, int(m_view.size()) - 1);
        m_eof = m_view.empty();
        m_bof = m_view.empty();
    }
}

void TDataSet::Delete()
{
    CheckActive();
    // A record not yet posted is merely abandoned; no stored record is deleted.
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (m_state == TDataSetState::dsEdit)
        Cancel();
    if (m_view.empty() || m_pos < 0)
        throw EDataSetError(QStringLiteral("数据集为空，不能删除记录"));
    const int rec = m_view[size_t(m_pos)];
    // This must come before the cells are set to null, while the indexed values can still be read.
    IndexRemove(rec);
    m_view.erase(m_view.begin() + m_pos);
    m_viewPosValid = false;
    m_alive[size_t(rec)] = 0;
    for (auto &c : m_cols)
        c.SetNull(size_t(rec));
    --m_liveCount;
    // The id stays in m_order with its alive flag at 0; this counts such leftovers.
    ++m_deadInOrder;
    // After deleting the last of 3 rows the cursor moves from 2 to 1 and m_eof is set. Elsewhere
    // the next record slides into the same position.
    if (m_pos >= int(m_view.size())) {
        m_pos = int(m_view.size()) - 1;
        m_eof = true;
    } else {
        m_eof = false;
    }
    m_bof = m_view.empty();
    if (OnAfterDelete)
        OnAfterDelete(*this);
    DoAfterScroll();
}

void TDataSet::AppendRecord(const QVariantList &values)
{
    Append();
    try {
        for (int i = 0; i < values.size() && i < int(m_defs.size()); ++i)
            SetFieldValue(i, values[i]);
        Post();
    } catch (...) {
        // If the exception came from OnAfterPost, the state is already dsBrowse, so Cancel does
        // nothing and the record stays.
        Cancel();
        throw;
    }
}

TDataColumn &TDataSet::TRowWriter::Column(int field, bool ok)
{
    // The range check comes first because the second message looks up the field's name by its
    // number.
    if (field < 0 || field >= int(m_ds.m_defs.size()))
        throw EDataSetError(QStringLiteral("字段序号 %1 不存在").arg(field));
    if (!ok)
        throw EDataSetError(QStringLiteral("字段“%1”不能存放这种值").arg(m_ds.m_defs[size_t(field)].Name));
    return m_ds.m_cols[size_t(field)];
}

void TDataSet::TRowWriter::SetText(int field, QStringView text)
{
    const bool ok = field >= 0 && field < int(m_ds.m_defs.size()) && m_ds.m_cols[size_t(field)].IsTextual();
    Column(field, ok).SetText(m_record, text);
}

void TDataSet::TRowWriter::SetInteger(int field, qint64 value)
{
    // DateTime cells are held as integers too, so they are excluded by name to keep a plain number
    // from being stored as a date.
    const bool ok = field >= 0 && field < int(m_ds.m_defs.size()) && m_ds.m_cols[size_t(field)].IsIntegral() &&
                    m_ds.m_defs[size_t(field)].DataType != TFieldType::DateTime;
    Column(field, ok).SetInteger(m_record, value);
}

void TDataSet::TRowWriter::SetFloat(int field, double value)
{
    const bool ok = field >= 0 && field < int(m_ds.m_defs.size()) && m_ds.m_cols[size_t(field)].IsFloat();
    Column(field, ok).SetFloat(m_record, value);
}

void TDataSet::TRowWriter::SetValue(int field, const QVariant &value)
{
    TDataColumn &c = Column(field, true);
    // A null or invalid value is skipped, leaving the cell as AddRows created it.
    if (value.isValid() && !value.isNull())
        c.Set(m_record, CoerceField(m_ds.m_defs[size_t(field)].DataType, value, m_ds.m_defs[size_t(field)].Name));
}

// Fills the columns directly, without the edit buffer or the per-record events, until next returns
// false. The expected count only reserves space.
void TDataSet::AppendRows(const std::function<bool(TRowWriter &row)> &next, qsizetype expected)
{
    CheckBrowse();
    const size_t start = m_alive.size();
    if (expected > 0) {
        for (auto &c : m_cols)
            c.Reserve(start + size_t(expected));
        m_alive.reserve(start + size_t(expected));
        m_order.reserve(start + size_t(expected));
    }
    // Rows go into the columns in blocks, as query results do; the unused tail is cut off at the end.
    constexpr size_t kBlock = 1024;
    size_t used = start, allocated = start;
    // Runs on success and on failure alike, so rows completed before an exception are kept. With
    // 10 records at the start and 1500 added, two blocks bring the columns to 2058 rows and
    // Truncate cuts them to 1510.
    const auto finish = [&] {
        for (auto &c : m_cols)
            c.Truncate(used);
        m_liveCount += int(used - start);
        DropHashIndexes();
        m_viewPosValid = false;
        RebuildKeepingCurrent(true);
    };
    try {
        for (;;) {
            if (used == allocated) {
                for (auto &c : m_cols)
                    c.AddRows(kBlock);
                allocated += kBlock;
            }
            TRowWriter row(*this, used);
            // A row for which next returns false or throws is not counted, and its half-filled
            // cells go with the unused tail.
            if (!next(row))
                break;
            m_alive.push_back(1);
            m_order.push_back(int(used));
            ++used; // a record counts once every value is in
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TDataSet::InsertRecord(const QVariantList &values)
{
    Insert();
    try {
        for (int i = 0; i < values.size() && i < int(m_defs.size()); ++i)
            SetFieldValue(i, values[i]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

} // namespace senvara::platform
