#pragma once
// The stock count form's line grid as the stock manager serves it: the recomputed differences of an edited
// line, and the lines removed from a count before it is saved, kept per count.
#include "ledger/MovementKinds.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::ledger {

// A count line taken out of the count form's grid before the count is saved.
struct TDeletedCountLine {
    QString LineID; // the stored line's identifier (its row goes with the save)
    QString ResID;
    QString BatchNo;
    double StockNum = 0;     // book quantity
    double InventoryNum = 0; // counted quantity
    double AvgPrice = 0;
};

class TCountLines {
public:
    // Binds the count detail grid: the line number cannot be edited; an edited book quantity (column 6),
    // counted quantity (7) or average price (8) recomputes the difference (10), the counted amount (9) and the
    // difference's amount (13), columns counted from 1.
    void SetCountDetailGrid(platform::TdxTreeList *grid, std::function<void()> onEditChange = {});
    // Lines removed from a count's grid are kept per count until that count is saved (CollectDeletedCountLines)
    // or its editing is cancelled (ForgetDeletedCountLines); another count never sees them.
    void RememberDeletedCountLine(const QString &checkNo, const TDeletedCountLine &line);
    void ForgetDeletedCountLines(const QString &checkNo);
    // The reversal of each removed line of the count at its depot (minus its counted difference), in the order
    // removed; the count's list is emptied.
    TMatInfoRecArray CollectDeletedCountLines(const QString &checkNo, const QString &libNo);
    QList<TDeletedCountLine> DeletedCountLines(const QString &checkNo) const { return m_deleted.value(checkNo); }

private:
    QHash<QString, QList<TDeletedCountLine>> m_deleted;
    bool m_edited = false;
};

} // namespace senvara::ledger
