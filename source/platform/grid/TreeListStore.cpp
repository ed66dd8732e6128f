// The grid's row store: a long list kept as rows of a store rather than nodes, streamed in, published to the view,
// filtered, selected, flagged and sorted by key.
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListItemModel.h"
#include "platform/grid/TreeListParts.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace senvara::platform {

using namespace treelist;

namespace {

// While rows stream into a grid a view shows, the view hears of new rows at once until this many are shown (the
// first screen), then every kPublishMs and a millisecond more for each kRowsPerPublishMs rows it shows: the view lays
// every row out again each time it hears of some, so a long list is told less often.
constexpr int kFirstScreenRows = 200;
// Both values feed the interval worked out in rowsAppended().
constexpr int kPublishMs = 150;
constexpr int kRowsPerPublishMs = 400;

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The row store

TdxTreeList::TRowFeed::~TRowFeed() = default;

// Counts top-level rows only: the records the filter lets through, or the root nodes without their
// children.
int TdxTreeList::count() const
{
    return m_rows ? int(m_rows->view().size()) : int(m_roots.size());
}

TdxTreeListNode *TdxTreeList::item(int i) const
{
    if (i < 0 || i >= count())
        return nullptr;
    return m_rows ? storeNode(i) : m_roots[size_t(i)];
}

// The row must lie within view(), since nothing is checked here; item() checks it first.
TdxTreeListNode *TdxTreeList::storeNode(int viewRow) const
{
    return proxyOf(m_rows->view()[size_t(viewRow)], viewRow);
}

// Gives the one node that stands for a record, creating it at the first request with the flags and
// data kept for that record. Later calls return the same pointer until the store is dropped or
// left, so callers may hold on to it. viewRow matters only at creation; afterwards
// storeOrderChanged() keeps m_index right.
TdxTreeListNode *TdxTreeList::proxyOf(qint32 record, int viewRow) const
{
    TdxStoreRows &r = *m_rows;
    // The reference points into the hash, so assigning n below also registers the new node.
    TdxTreeListNode *&n = r.proxies[record];
    if (!n) {
        n = new TdxTreeListNode(const_cast<TdxTreeList *>(this));
        n->m_record = record;
        n->m_index = viewRow;
        const uint8_t f = rowFlagsOf(record);
        n->m_selected = f & kRowSelected;
        n->m_flagged = f & kRowFlagged;
        if (size_t(record) < r.data.size())
            n->m_data = r.data[size_t(record)];
    }
    return n;
}

// Null for a record that is not shown, so an index kept from before a filter change finds no node.
TdxTreeListNode *TdxTreeList::storeNodeOfRecord(qint32 record) const
{
    if (!m_rows)
        return nullptr;
    const qint32 at = m_rows->position(record);
    return at >= 0 ? proxyOf(record, at) : nullptr;
}

QVariant TdxTreeList::storeValue(qint32 record, int column) const
{
    // Row numbers are not stored but follow the position on screen: the record shown at position 2
    // reads 3 and changes with each sort or filter. A hidden record has no number.
    if (column >= 0 && column == m_rowNumberColumn) {
        const qint32 p = m_rows->position(record);
        return p >= 0 ? QVariant(p + 1) : QVariant();
    }
    return m_rows->store.value(record, column);
}

void TdxTreeList::setStoreValue(TdxTreeListNode *proxy, int column, const QVariant &value)
{
    TdxStoreRows &r = *m_rows;
    if (column == m_rowNumberColumn) {
        // the numbers become cells of their own from here on
        const std::vector<qint32> &v = r.view();
        // Only rows now shown get a number. This has to happen before m_rowNumberColumn is
        // cleared, because from then on storeValue() reads the column from the store.
        for (size_t i = 0; i < v.size(); ++i)
            r.store.setValue(v[i], column, int(i + 1));
        m_rowNumberColumn = -1;
    }
    // The old value is read before it is overwritten because the total moves by the difference:
    // changing 10 to 15 adds 5. The filter is not run again here, so an edited row stays shown or
    // hidden as it was.
    const QVariant old = r.store.value(proxy->m_record, column);
    r.store.setValue(proxy->m_record, column, value);
    contentChanged();
    if (proxy->m_index < 0)
        return; // a row the filter hides
    TdxTreeListColumn *c = m_columns[size_t(column)].get();
    if (c->m_summary) {
        c->m_sum += toNumber(value, 0) - toNumber(old, 0);
        if (!isUpdating())
            Q_EMIT footerChanged();
    }
    if (m_model && !isUpdating()) {
        const QModelIndex idx = m_model->indexOf(proxy, column);
        Q_EMIT m_model->dataChanged(idx, idx);
    }
}

// Starts an empty store with as many columns as the grid has now. The grid owns the store, so the
// returned pointer must not be used once the store is dropped or left. Whoever fills it calls
// rowsAppended() for the new rows to appear.
TdxRowStore *TdxTreeList::beginRows()
{
    clearNodes();
    m_rows = std::make_unique<TdxStoreRows>(columnCount());
    m_rowsStopped = false;
    return &m_rows->store;
}

TdxRowStore *TdxTreeList::rowStore() const
{
    return m_rows ? &m_rows->store : nullptr;
}

// Publishes new records at once, or puts them off to a timer when a view is shown and the last
// publishing was too recent. The records are already in the store either way; only their
// appearance as rows is delayed.
void TdxTreeList::rowsAppended()
{
    if (!m_rows)
        return;
    TdxStoreRows &r = *m_rows;
    // With 40000 rows shown the interval is 150 + 40000 / 400 = 250 ms.
    const qint64 interval = kPublishMs + count() / kRowsPerPublishMs;
    if (!m_view || !isStreaming() || count() < kFirstScreenRows || !r.sincePublished.isValid() ||
        r.sincePublished.elapsed() >= interval) {
        publishRows();
        return;
    }
    // One waiting timer is enough, since publishRows() takes everything the store holds when it
    // fires.
    if (r.publishQueued)
        return;
    r.publishQueued = true;
    // Time has gone on since the test above, so the remainder may have reached zero or less; at
    // least 1 ms is asked for. The captured pointer is only compared and never followed, because
    // its store may be gone by then.
    QTimer::singleShot(int(std::max<qint64>(1, interval - r.sincePublished.elapsed())), this,
                       [this, rows = m_rows.get()] {
                           if (m_rows.get() != rows)
                               return; // another list meanwhile
                           m_rows->publishQueued = false;
                           publishRows();
                       });
}

// For cells changed directly in the store: totals are computed afresh, as the old values that
// setStoreValue() would subtract are not known here.
void TdxTreeList::rowsRewritten()
{
    if (!m_rows)
        return;
    contentChanged();
    for (auto &c : m_columns)
        if (c->m_summary)
            recomputeSummary(c.get());
    refresh();
}

// Turns the records from published up to the store's row count into rows at the end of the list.
// With 100 published, 150 in the store, 80 rows shown and 30 of the new records passing the
// filter, the view is told of rows 80 to 109. A second call with nothing new only restarts the
// clock.
void TdxTreeList::publishRows()
{
    if (!m_rows)
        return;
    TdxStoreRows &r = *m_rows;
    r.sincePublished.start();
    const qsizetype total = r.store.rowCount();
    if (r.published >= total)
        return;
    // The filter runs before anything changes, because Qt must be told the exact range of rows
    // before they are inserted.
    std::vector<qint32> shown;
    shown.reserve(size_t(total - r.published));
    for (qsizetype record = r.published; record < total; ++record)
        if (!r.filter || r.filter(r.store, record))
            shown.push_back(qint32(record));
    const int first = count();
    // A batch the filter hides entirely is not announced: beginInsertRows() cannot describe an
    // empty range.
    const bool notify = m_model && !isUpdating() && !shown.empty();
    if (notify)
        m_model->beginInsertRows(QModelIndex(), first, first + int(shown.size()) - 1);
    contentChanged();
    // Hidden records enter order as well, so that a later filter can bring them back.
    for (qsizetype record = r.published; record < total; ++record)
        r.order.push_back(qint32(record));
    if (r.filter)
        r.filtered.insert(r.filtered.end(), shown.begin(), shown.end());
    r.published = total;
    // A valid position table is extended rather than thrown away, which spares a rebuild over the
    // whole list for each batch. New records that the filter hides keep the -1 that resize() gives
    // them.
    if (r.posValid) {
        r.pos.resize(size_t(total), -1);
        for (size_t i = 0; i < shown.size(); ++i)
            r.pos[size_t(shown[i])] = first + qint32(i);
    }
    bool sums = false;
    for (auto &c : m_columns) {
        if (!c->m_summary)
            continue;
        sums = true;
        long double s = 0;
        // Only the rows just added are summed, so the cost of a batch does not grow with the list.
        for (qint32 record : shown) {
            double d = 0;
            // For the row number column the comma expression sets d to the shown number and makes
            // the condition true; other columns count only where the cell holds a number.
            if (c->m_index == m_rowNumberColumn ? (d = r.position(record) + 1, true)
                                                : r.store.number(record, c->m_index, d))
                s += d;
        }
        c->m_sum += s;
    }
    if (notify)
        m_model->endInsertRows();
    if (sums && !isUpdating())
        Q_EMIT footerChanged();
    if (isStreaming())
        Q_EMIT streamChanged();
}

// Needs a store and an existing column, so it belongs after beginRows(); otherwise the column is
// set to -1, which means none.
void TdxTreeList::setRowNumberColumn(int column)
{
    m_rowNumberColumn = m_rows && this->column(column) ? column : -1;
    if (m_rowNumberColumn >= 0)
        refresh();
}

// Replaces the filter and rebuilds the shown rows from order, so the current sort is kept. An
// empty filter shows every row again.
void TdxTreeList::setRowFilter(TRowFilter filter)
{
    if (!m_rows)
        return; // a grid of nodes shows every row
    // Pending records are published first, since that sends its own insert notice, which must not
    // fall inside the model reset below.
    publishRows();
    TdxStoreRows &r = *m_rows;
    const bool notify = m_model && !isUpdating();
    if (notify)
        m_model->beginResetModel();
    contentChanged();
    r.filter = std::move(filter);
    r.filtered.clear();
    if (r.filter)
        for (qint32 record : r.order)
            if (r.filter(r.store, record))
                r.filtered.push_back(record);
    // Must come before the focus and selection checks, which rely on fresh positions.
    storeOrderChanged();
    // what the filter hides is neither focused nor selected
    TdxTreeListNode *oldFocus = m_focused;
    if (m_focused && m_focused->m_index < 0)
        m_focused = nullptr;
    bool selection = false;
    // The flags are walked rather than the nodes, because a row can be selected without a node
    // having been made for it.
    for (size_t record = 0; record < r.flags.size(); ++record) {
        if ((r.flags[record] & kRowSelected) && r.position(qint32(record)) < 0) {
            r.flags[record] &= ~kRowSelected;
            --m_selectedCount;
            selection = true;
        }
    }
    // Nodes carry a copy of the selected bit, which is brought in line with the flags here.
    for (TdxTreeListNode *p : std::as_const(r.proxies))
        p->m_selected = rowFlagsOf(p->m_record) & kRowSelected;
    for (auto &c : m_columns)
        if (c->m_summary)
            recomputeSummary(c.get());
    if (notify)
        m_model->endResetModel();
    // Signals go out only after the reset has ended, so that listeners find the model and the grid
    // in agreement.
    Q_EMIT footerChanged();
    if (selection)
        Q_EMIT selectionChanged();
    if (oldFocus != m_focused) {
        Q_EMIT focusChanged();
        if (OnChangeNode)
            OnChangeNode(this, oldFocus, nullptr);
    }
}

bool TdxTreeList::hasRowFilter() const
{
    return m_rows && m_rows->filter;
}

// Must follow every change to the order of rows or to the filtered list. The position table is
// rebuilt by the first position() call, and each existing node gets its new row, or -1 when
// hidden.
void TdxTreeList::storeOrderChanged()
{
    TdxStoreRows &r = *m_rows;
    r.posValid = false;
    for (TdxTreeListNode *p : std::as_const(r.proxies))
        p->m_index = r.position(p->m_record);
}

// Gives write access to a record's flags, growing the array to the store's size when needed. The
// record must be in the store, and the reference holds only until the array next grows.
uint8_t &TdxTreeList::rowFlags(qint32 record)
{
    std::vector<uint8_t> &f = m_rows->flags;
    const size_t rows = size_t(m_rows->store.rowCount());
    if (f.size() < rows)
        f.resize(rows, 0);
    return f[size_t(record)];
}

// Reads without growing the array: a record beyond its end has never been marked and counts as 0.
uint8_t TdxTreeList::rowFlagsOf(qint32 record) const
{
    const std::vector<uint8_t> &f = m_rows->flags;
    return record >= 0 && size_t(record) < f.size() ? f[size_t(record)] : 0;
}

// Keeps the node and the record's flag in step. The selected count and the signals are left to the
// caller.
void TdxTreeList::setRowSelected(TdxTreeListNode *node, bool selected)
{
    node->m_selected = selected;
    if (node->m_record >= 0) {
        uint8_t &f = rowFlags(node->m_record);
        f = selected ? uint8_t(f | kRowSelected) : uint8_t(f & ~kRowSelected);
    }
}

// Clears the marks only; m_selectedCount is not touched here.
void TdxTreeList::clearSelectionMarks()
{
    if (m_rows) {
        for (uint8_t &f : m_rows->flags)
            f &= ~kRowSelected;
        for (TdxTreeListNode *p : std::as_const(m_rows->proxies))
            p->m_selected = false;
        return;
    }
    forEachNode([](TdxTreeListNode *n) { n->m_selected = false; });
}

void TdxTreeList::setRecordFlagged(qsizetype record, bool flagged)
{
    if (!m_rows || record < 0 || record >= m_rows->store.rowCount())
        return;
    uint8_t &f = rowFlags(qint32(record));
    f = flagged ? uint8_t(f | kRowFlagged) : uint8_t(f & ~kRowFlagged);
    // value() finds a node without adding an entry to the hash. If there is none, proxyOf() will
    // copy the flag when it makes one.
    if (TdxTreeListNode *p = m_rows->proxies.value(qint32(record)))
        p->m_flagged = flagged;
}

void TdxTreeList::setRecordData(qsizetype record, const QVariant &data)
{
    if (!m_rows || record < 0 || record >= m_rows->store.rowCount())
        return;
    std::vector<QVariant> &d = m_rows->data;
    // The array is made as long as the store at the first use, and again when a record lies past
    // its end.
    if (d.size() <= size_t(record))
        d.resize(size_t(m_rows->store.rowCount()));
    d[size_t(record)] = data;
    if (TdxTreeListNode *p = m_rows->proxies.value(qint32(record)))
        p->m_data = data;
}

// Reads a cell by its shown row without making a node, which keeps walks over a long list light.
QVariant TdxTreeList::rowValue(int row, int column) const
{
    if (row < 0 || row >= count())
        return {};
    if (m_rows)
        return storeValue(m_rows->view()[size_t(row)], column);
    return m_roots[size_t(row)]->value(column);
}

QString TdxTreeList::rowText(int row, int column) const
{
    const TdxTreeListColumn *c = this->column(column);
    return c ? c->displayText(rowValue(row, column)) : QString();
}

// Numbers of a store's column are read directly, without a QVariant. Row numbers are not in the
// store and go through rowValue(), as do the cells of nodes; there out is left alone when the cell
// holds no number.
bool TdxTreeList::rowNumber(int row, int column, double &out) const
{
    if (row < 0 || row >= count())
        return false;
    if (m_rows && column != m_rowNumberColumn)
        return m_rows->store.number(m_rows->view()[size_t(row)], column, out);
    bool ok = false;
    const double d = toNumber(rowValue(row, column), 0, &ok);
    if (ok)
        out = d;
    return ok;
}

bool TdxTreeList::isRowFlagged(int row) const
{
    return rowMarked(row, kRowFlagged);
}

bool TdxTreeList::isRowSelected(int row) const
{
    return rowMarked(row, kRowSelected);
}

bool TdxTreeList::rowMarked(int row, uint8_t mark) const
{
    if (row < 0 || row >= count())
        return false;
    if (m_rows)
        return rowFlagsOf(m_rows->view()[size_t(row)]) & mark;
    const TdxTreeListNode *n = m_roots[size_t(row)];
    // Nodes know two marks, so anything other than kRowSelected is answered with the flagged
    // state.
    return mark == kRowSelected ? n->m_selected : n->m_flagged;
}

QVariant TdxTreeList::rowData(int row) const
{
    if (row < 0 || row >= count())
        return {};
    if (!m_rows)
        return m_roots[size_t(row)]->m_data;
    const qint32 record = m_rows->view()[size_t(row)];
    // An existing node answers with its own data; otherwise the array does, which may be shorter
    // than the store.
    if (const TdxTreeListNode *p = m_rows->proxies.value(record))
        return p->m_data;
    return size_t(record) < m_rows->data.size() ? m_rows->data[size_t(record)] : QVariant();
}

// Gives -1 for a grid of nodes as well as for a row out of range.
qsizetype TdxTreeList::rowRecord(int row) const
{
    if (!m_rows || row < 0 || row >= count())
        return -1;
    return m_rows->view()[size_t(row)];
}

bool TdxTreeList::hasChildRows() const
{
    if (m_rows)
        return false;
    for (const TdxTreeListNode *n : m_roots)
        if (!n->m_children.empty())
            return true;
    return false;
}

// Attaches a feed to the current store and starts one if there is none; rows already there stay.
// The old feed is taken out of m_feed, stopped and destroyed before the new one takes its place,
// so two feeds never fill the store together.
void TdxTreeList::streamRows(std::unique_ptr<TRowFeed> feed)
{
    if (!m_rows)
        beginRows();
    if (auto old = std::move(m_feed)) {
        old->stop();
        old.reset();
    }
    m_feed = std::move(feed);
    m_rowsStopped = false;
    Q_EMIT streamChanged();
}

// Called when the feed has no more rows or was stopped. The last records are published without
// waiting for the timer, and only then is the store squeezed, as no more rows are due.
void TdxTreeList::endRows(bool stopped)
{
    publishRows();
    if (m_rows)
        m_rows->store.squeeze();
    m_rowsStopped = stopped;
    if (m_feed) {
        // the feed is likely still in the call that ended it: it goes once that has returned
        std::shared_ptr<TRowFeed> done(m_feed.release());
        // The empty function exists to own the feed: once the queued call is done and discarded,
        // the last reference goes and the feed is deleted.
        QMetaObject::invokeMethod(
            this, [done] {}, Qt::QueuedConnection);
    }
    // A pending sort runs after publishRows(), so the last records are put in order too.
    if (m_sortPending) {
        m_sortPending = false;
        sort();
    }
    if (stopped)
        Q_EMIT footerChanged(); // its totals are marked as those of the rows read
    Q_EMIT streamChanged();
}

// Only asks the feed to stop; m_feed stays set here, and endRows() is what lets it go.
void TdxTreeList::stopRows()
{
    if (m_feed)
        m_feed->stop();
}

// Counts all records in the store, including those not yet published and those the filter hides,
// so it can exceed count().
qsizetype TdxTreeList::rowsRead() const
{
    return m_rows ? m_rows->store.rowCount() : count();
}

// An estimate: reserved capacity is counted rather than use, each node adds a rough cost for its
// hash entry, and what a QVariant holds outside itself is left out.
size_t TdxTreeList::rowsMemoryBytes() const
{
    if (!m_rows)
        return 0;
    const TdxStoreRows &r = *m_rows;
    return sizeof(TdxStoreRows) + r.store.memoryBytes() +
           (r.order.capacity() + r.filtered.capacity() + r.pos.capacity()) * sizeof(qint32) + r.flags.capacity() +
           r.data.capacity() * sizeof(QVariant) +
           size_t(r.proxies.size()) * (sizeof(TdxTreeListNode) + 2 * sizeof(void *) + sizeof(qint32));
}

// Throws away the store with its feed and nodes. The feed goes first because it fills the store.
// No model signal is sent here, so the caller has to cover the change.
void TdxTreeList::dropStore()
{
    m_sortPending = false;
    if (auto feed = std::move(m_feed)) {
        feed->stop();
        feed.reset(); // the feed's reading ends with it
    }
    if (!m_rows)
        return;
    for (TdxTreeListNode *p : std::as_const(m_rows->proxies)) {
        // The focus is cleared before its node is deleted, so m_focused never points to a dead
        // node.
        if (m_focused == p)
            m_focused = nullptr;
        delete p;
    }
    m_rows.reset();
    m_rowNumberColumn = -1;
}

// Turns the shown rows of the store into ordinary root nodes, in their present order and with
// their cells copied. Nodes already handed out are reused, so pointers to shown rows, the focus
// among them, stay valid.
void TdxTreeList::leaveStore()
{
    if (!m_rows)
        return;
    if (auto feed = std::move(m_feed)) {
        feed->stop();
        feed.reset();
        m_rowsStopped = true;
    }
    m_sortPending = false;
    // Records read but not yet published would otherwise be lost with the store.
    publishRows();
    const bool notify = m_model && !isUpdating();
    if (notify)
        m_model->beginResetModel();
    TdxStoreRows &r = *m_rows;
    const std::vector<qint32> view = r.view();
    std::vector<TdxTreeListNode *> roots;
    roots.reserve(view.size());
    for (size_t i = 0; i < view.size(); ++i) {
        const qint32 record = view[i];
        // take() also removes the node from the hash, so that what remains after the loop is
        // exactly the nodes of hidden rows.
        TdxTreeListNode *n = r.proxies.take(record);
        if (!n) {
            n = new TdxTreeListNode(this);
            const uint8_t f = rowFlagsOf(record);
            n->m_selected = f & kRowSelected;
            n->m_flagged = f & kRowFlagged;
            if (size_t(record) < r.data.size())
                n->m_data = r.data[size_t(record)];
        }
        // The cells are copied while the store and m_rowNumberColumn still stand. Row numbers
        // thereby become fixed values: the first row keeps 1 wherever it is moved later.
        n->m_values.resize(columnCount());
        for (int c = 0; c < columnCount(); ++c)
            n->m_values[c] = storeValue(record, c);
        // A record of -1 makes it an ordinary node, which indexOf() then describes by pointer
        // instead of by record.
        n->m_record = -1;
        n->m_index = int(i);
        roots.push_back(n);
    }
    // the rows the filter hid go with the store
    for (TdxTreeListNode *p : std::as_const(r.proxies)) {
        if (m_focused == p)
            m_focused = nullptr;
        // The drag list and the pending edits may hold this node, so it is taken out of both
        // before it is deleted.
        m_dragNodes.removeAll(p);
        std::erase_if(m_pendingEdits, [p](const PendingEdit &e) { return e.node == p; });
        if (p->m_selected)
            --m_selectedCount;
        delete p;
    }
    m_rows.reset();
    m_rowNumberColumn = -1;
    m_roots = std::move(roots);
    contentChanged();
    for (auto &c : m_columns)
        if (c->m_summary)
            recomputeSummary(c.get());
    if (notify)
        m_model->endResetModel();
}

namespace {

// Numbers come before texts. Texts are compared byte by byte, and when one is the start of the
// other the shorter comes first, so the key of "ab" precedes that of "abc".
bool KeyLess(const TdxSortKey &a, const TdxSortKey &b)
{
    if (a.isNumber != b.isNumber)
        return a.isNumber;
    if (a.isNumber)
        return a.number < b.number;
    const int n = int(std::min(a.bytes.size(), b.bytes.size()));
    const int r = std::memcmp(a.bytes.constData(), b.bytes.constData(), size_t(n));
    return r != 0 ? r < 0 : a.bytes.size() < b.bytes.size();
}

// The grid's own comparison as a key: numbers by value when every value of the column is one, otherwise the
// display texts without regard to case.
void OwnKey(const TdxTreeListColumn *column, const QVariant &value, bool numbers, TdxSortKey &key)
{
    if (numbers) {
        key.isNumber = true;
        key.number = toNumber(value, 0);
        return;
    }
    const QString folded = column->displayText(value).toCaseFolded();
    // Each UTF-16 unit is written high byte first so that memcmp() orders by unit: U+00FF becomes
    // 00 FF and U+0100 becomes 01 00. With the low byte first the two would change places.
    key.bytes.resize(folded.size() * 2);
    char *out = key.bytes.data();
    for (const QChar ch : folded) {
        *out++ = char(ch.unicode() >> 8);
        *out++ = char(ch.unicode() & 0xff);
    }
}

} // namespace

// Sorts order, hidden records included, and then derives the shown rows from it. Unless OnCompare
// alone decides, each distinct value gets a key, the keys are ranked, and the rows are sorted by
// rank, so a comparison of two rows is one of two integers.
void TdxTreeList::sortStore(int column, bool descending)
{
    TdxStoreRows &r = *m_rows;
    const TdxTreeListColumn *c = m_columns[size_t(column)].get();
    if (OnCompare && !OnSortKey && column != m_rowNumberColumn) {
        // a comparison without keys: the rows are compared as nodes
        std::vector<TdxTreeListNode *> nodes;
        // Every record needs a node here, so this way is far heavier on a long list than sorting
        // by keys.
        nodes.reserve(r.order.size());
        for (qint32 record : r.order)
            nodes.push_back(proxyOf(record, r.position(record)));
        std::stable_sort(nodes.begin(), nodes.end(),
                         [this](TdxTreeListNode *x, TdxTreeListNode *y) { return compareNodes(x, y) < 0; });
        for (size_t i = 0; i < nodes.size(); ++i)
            r.order[i] = nodes[i]->m_record;
    } else {
        // one key per distinct value: a coded text's code, a pooled text's characters, or the row's value
        std::vector<qint32> slotOf(size_t(r.store.rowCount()), -1);
        // slotOf leads from a record to its entry in values. Records outside order keep -1, which
        // is never looked up, as only those in order are ranked.
        std::vector<QVariant> values;
        if (column == m_rowNumberColumn) {
            // The numbers are those of the order before this sort, so sorting them descending
            // turns the shown list round.
            for (qint32 record : r.order) {
                slotOf[size_t(record)] = qint32(values.size());
                values.push_back(storeValue(record, column));
            }
        } else if (r.store.isCodedText(column)) {
            const std::vector<QString> &texts = r.store.codedTexts(column);
            for (const QString &t : texts)
                values.push_back(t);
            // Codes serve directly as slots, and one more slot takes the rows without a code: with
            // 3 texts the codes use 0 to 2 and the empty cells 3.
            const qint32 empty = qint32(values.size());
            values.push_back(QVariant());
            for (qint32 record : r.order) {
                const qint32 code = r.store.textCode(record, column);
                slotOf[size_t(record)] = code >= 0 ? code : empty;
            }
        } else {
            // Rows reading "Oslo", "Rome", "Oslo" get slots 0, 1, 0. The hash keys are views of
            // the store's own text, so the store must not change during this loop. Values that
            // have no text view each take a slot of their own, even when equal.
            QHash<QStringView, qint32> distinct;
            for (qint32 record : r.order) {
                QStringView text;
                if (r.store.textView(record, column, text)) {
                    auto it = distinct.find(text);
                    if (it == distinct.end()) {
                        it = distinct.insert(text, qint32(values.size()));
                        values.push_back(text.toString());
                    }
                    slotOf[size_t(record)] = *it;
                } else {
                    slotOf[size_t(record)] = qint32(values.size());
                    values.push_back(r.store.value(record, column));
                }
            }
        }
        std::vector<TdxSortKey> keys(values.size());
        // A single value that is not a number makes the whole column sort as text, because mixed
        // keys would split it into two groups.
        bool numbers = true;
        if (!OnSortKey)
            for (const QVariant &v : values) {
                bool ok = false;
                toNumber(v, 0, &ok);
                numbers = numbers && ok;
            }
        for (size_t i = 0; i < values.size(); ++i) {
            // The hook is called once for each slot, not once for each comparison.
            if (OnSortKey && column != m_rowNumberColumn)
                OnSortKey(this, column, values[i], keys[i]);
            else
                OwnKey(c, values[i], numbers || column == m_rowNumberColumn, keys[i]);
        }
        // the keys' places, equal keys sharing theirs
        std::vector<qint32> byKey(keys.size());
        for (size_t i = 0; i < byKey.size(); ++i)
            byKey[i] = qint32(i);
        std::sort(byKey.begin(), byKey.end(),
                  [&](qint32 x, qint32 y) { return KeyLess(keys[size_t(x)], keys[size_t(y)]); });
        // The place rises only where a key is greater than the one before it: sorted keys a, a, b
        // get ranks 0, 0, 1.
        std::vector<quint32> rank(keys.size(), 0);
        quint32 place = 0;
        for (size_t i = 0; i < byKey.size(); ++i) {
            if (i > 0 && KeyLess(keys[size_t(byKey[i - 1])], keys[size_t(byKey[i])]))
                ++place;
            rank[size_t(byKey[i])] = place;
        }
        const auto rankOf = [&](qint32 record) { return rank[size_t(slotOf[size_t(record)])]; };
        // Descending swaps the operands instead of reversing the result, so rows of equal rank
        // keep their former order in both directions.
        std::stable_sort(r.order.begin(), r.order.end(), [&](qint32 x, qint32 y) {
            return descending ? rankOf(y) < rankOf(x) : rankOf(x) < rankOf(y);
        });
    }
    // The filter is asked again for every record, so a row edited since the last run is judged by
    // its present cells.
    if (r.filter) {
        r.filtered.clear();
        for (qint32 record : r.order)
            if (r.filter(r.store, record))
                r.filtered.push_back(record);
    }
    storeOrderChanged();
}

// Blocks until the grid's stream has ended, while timers and other events go on. Returns false
// when the grid was destroyed meanwhile, in which case the caller must not touch it again.
bool WaitForRows(TdxTreeList *grid)
{
    // a wait of its own, as a long run's step: the user's input stays queued and no guarded entry point starts
    const TRunEventsScope nothingElse;
    QPointer<TdxTreeList> g(grid);
    while (g && g->isStreaming()) {
        QEventLoop loop;
        QObject::connect(g, &TdxTreeList::streamChanged, &loop, &QEventLoop::quit);
        QObject::connect(g, &QObject::destroyed, &loop, &QEventLoop::quit);
        // Any stream change or 50 ms ends this round and the state is asked again, so the wait
        // does not depend on a signal arriving.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return !g.isNull();
}

} // namespace senvara::platform
