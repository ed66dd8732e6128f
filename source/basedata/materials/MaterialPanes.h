#pragma once
// The pane seam: history panes the material browser carries beside its list (supply records, stock-in prices,
// issue prices, batch stock, sale prices). The supply pane lives in this library; the other panes come from
// the modules that own their tables and register a factory here (RegisterResPane), so this library never
// includes them. The browser creates each registered pane once, owns it, docks the one the calling document's
// kind wants, asks it to show the focused material, and copies its reference into a picked material.
#include "basedata/materials/MaterialTypes.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::materials {

enum class TResPaneKind { Supply, InLibPrice, OutLibPrice, BatchStock, SalePrice };

// A price or batch row the user picked in a pane (double-click), handed to the docking document.
using TInLibPricePicked = std::function<void(QObject *sender, const TInLibPriceRec &rec)>;
using TOutLibPricePicked = std::function<void(QObject *sender, const TOutLibPriceRec &rec)>;
using TSupplierPricePicked = std::function<void(QObject *sender, const TSupplierRec &quote)>;

class TResHistoryPane {
public:
    virtual ~TResHistoryPane() = default;

    // The pane's widget; the browser docks it into its side panel and owns it through this interface.
    virtual QWidget *Widget() = 0;

    // Lists the material's history in the project (the supply pane ignores the project); false when nothing
    // could be listed (blank identifier or project number, a query that failed). The list is cleared first.
    virtual bool ShowMaterial(const QString &resId, const QString &proNo) = 0;

    // What a material picked in the browser takes from the pane, when it is the material of ResID:
    // - batch pane: the reference batch row (the oldest batch): price, batch number, depot number;
    // - stock-in pane: the reasonable unit price (batch and depot empty);
    // - issue pane: the focused row: its material, price, batch number, depot number.
    // Prices rounded to 3 decimals. An empty ResID: the pane has nothing to give.
    struct TReference {
        QString ResID;
        double Price = 0;
        QString BatchNo;
        QString LibNo;
    };
    virtual TReference Reference() { return {}; }

    // Shows or hides the pane's price column (documents pass the visibility of their own unit price).
    virtual void SetPriceVisible(bool visible) = 0;
    // Owner-supplied ("甲供") filter of the stock-in and issue panes.
    virtual void SetPartyAMode(bool ownerSupplied) {}
    // The callback of a pick in the pane (nullptr clears it): stock-in, batch and sale panes hand a
    // TInLibPriceRec, the issue pane a TOutLibPriceRec. A pane ignores the kind it does not hand out.
    virtual void SetOnInLibPicked(TInLibPricePicked callback) {}
    virtual void SetOnOutLibPicked(TOutLibPricePicked callback) {}
    // Supply pane: the quote picked in it, and deleting the supply records of removed document lines.
    virtual void SetOnSupplierPicked(TSupplierPricePicked callback) {}
    virtual void DeleteSupplyRecords(const TMatSupplyRecArray &lines) {}

    // Batch pane: splits quantity over the batches it lists for the material, the named batch first, less what
    // taken says other lines take of them; false when nothing is listed or the listed batches hold less than the
    // quantity.
    virtual bool AllocateBatches(const QString &resId, const QString &proNo, const QString &batchNo, double quantity,
                                 const TBatchInfoRecArray &taken, TBatchInfoRecArray &batches)
    {
        return false;
    }
};

// Everything a pane factory may use: the program's database operation (the panes' managers run their queries
// on it).
struct TResPaneContext {
    db::TIntfDbOp *DbOp = nullptr;
};

using TResPaneFactory = std::function<std::unique_ptr<TResHistoryPane>(const TResPaneContext &context)>;

// A module registers its pane once at start (a second registration of a kind replaces the first); the
// browser creates the registered panes when it receives its database operation.
void RegisterResPane(TResPaneKind kind, TResPaneFactory factory);
void UnregisterResPane(TResPaneKind kind);
TResPaneFactory RegisteredResPane(TResPaneKind kind);

} // namespace senvara::materials
