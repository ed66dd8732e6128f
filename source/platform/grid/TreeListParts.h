#pragma once
// What the parts of the grid share (TreeList.cpp, TreeListFormat.cpp, TreeListStore.cpp); nothing outside the
// grid includes it.
#include "platform/grid/RowStore.h"
#include "platform/grid/TreeList.h"

#include <QElapsedTimer>
#include <QHash>
#include <cstdint>
#include <vector>

namespace senvara::platform {

// The rows of a grid that keeps them in a store: the store, the order the grid shows them in, and what the grid
// knows of each row besides its cells.
struct TdxStoreRows {
    explicit TdxStoreRows(int columns) : store(columns) {}
    TdxRowStore store;
    std::vector<qint32> order;    // the rows of the grid (records), in the grid's order, before the filter
    std::vector<qint32> filtered; // with a filter: the records of order it lets through
    TdxTreeList::TRowFilter filter;
    mutable std::vector<qint32> pos; // record -> position among the rows shown, -1 when not shown
    mutable bool posValid = false;
    std::vector<uint8_t> flags;                       // per record (sized when the first is set): kRow... bits
    std::vector<QVariant> data;                       // per record, when any row was given some
    mutable QHash<qint32, TdxTreeListNode *> proxies; // the nodes that stand for rows, by record
    qsizetype published = 0;                          // the records [0, published) are rows of the grid
    QElapsedTimer sincePublished;
    bool publishQueued = false;

    const std::vector<qint32> &view() const { return filter ? filtered : order; }
    qint32 position(qint32 record) const
    {
        if (!posValid) {
            pos.assign(size_t(store.rowCount()), -1);
            const std::vector<qint32> &v = view();
            for (size_t i = 0; i < v.size(); ++i)
                pos[size_t(v[i])] = qint32(i);
            posValid = true;
        }
        return record >= 0 && size_t(record) < pos.size() ? pos[size_t(record)] : -1;
    }
};

namespace treelist {

// What a grid keeps of a store's row besides its cells.
inline constexpr uint8_t kRowSelected = 1;
inline constexpr uint8_t kRowFlagged = 2;
inline constexpr uint8_t kRowGone = 4; // deleted from the grid

// The number a cell holds (a number, a text that reads as one, or a boolean); def when it holds none.
double toNumber(const QVariant &v, double def, bool *okOut = nullptr);

} // namespace treelist

} // namespace senvara::platform
