#pragma once
// The history panes the material browser docks beside its list: "入库价格信息" (the project's stock-in lines
// of the material), "出库信息" (its issue lines with the source of their batch and the issued and returned
// totals) and "批次库存价格信息" (its batches with stock, newest first, the oldest marked as the reference).
// They are read-only; a double-click hands the focused row to the document.
#include "basedata/materials/MaterialPanes.h"
#include "ledger/PriceInfoMan.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::ledger {

// The rights text of the logged-in user, for the panes' guarded commands (set by the stock manager when the
// workspace is built).
void SetPaneUserRights(std::function<QString()> rights);
QString PaneUserRights();

// What the three panes share: the manager, the grid (odd rows tinted, edits refused) and the price column.
class TPricePane : public QWidget, public materials::TResHistoryPane {
    Q_OBJECT
public:
    explicit TPricePane(db::TIntfDbOp *db, QWidget *parent = nullptr);
    ~TPricePane() override;

    QWidget *Widget() override { return this; }
    void SetPriceVisible(bool visible) override;
    TPriceInfoMan &Man() { return m_man; }
    platform::TdxTreeList *Grid() const { return m_grid; }

protected:
    // Builds the grid's columns (the price column's index is remembered).
    void AddColumns(const QStringList &captions, int priceColumn);
    void ClearGrid();

    TPriceInfoMan m_man;
    platform::TdxTreeListView *m_view = nullptr;
    platform::TdxTreeList *m_grid = nullptr;
    int m_priceColumn = -1;
};

class TInLibPriceInfoForm : public TPricePane {
    Q_OBJECT
public:
    explicit TInLibPriceInfoForm(db::TIntfDbOp *db, QWidget *parent = nullptr);
    bool ShowMaterial(const QString &resId, const QString &proNo) override;
    TReference Reference() override { return m_reference; }
    void SetPartyAMode(bool ownerSupplied) override { m_partyA = ownerSupplied; }
    void SetOnInLibPicked(materials::TInLibPricePicked callback) override { m_onPicked = std::move(callback); }

    QLabel *lblConsumed = nullptr; // "总消耗量：", "平均价：", "合理单价："
    QLabel *lblAverage = nullptr;
    QLabel *lblFair = nullptr;

private:
    bool m_partyA = false;
    double m_total = 0;
    TReference m_reference;
    QList<TInLibPriceRow> m_rows;
    materials::TInLibPricePicked m_onPicked;
};

class TOutLibPriceInfoForm : public TPricePane {
    Q_OBJECT
public:
    explicit TOutLibPriceInfoForm(db::TIntfDbOp *db, QWidget *parent = nullptr);
    bool ShowMaterial(const QString &resId, const QString &proNo) override;
    // The focused row.
    TReference Reference() override;
    void SetPartyAMode(bool ownerSupplied) override { m_partyA = ownerSupplied; }
    void SetOnOutLibPicked(materials::TOutLibPricePicked callback) override { m_onPicked = std::move(callback); }

    QLabel *lblTotals = nullptr; // "总领料量:... 总返料量:..."

private:
    bool m_partyA = false;
    QString m_resId;
    QList<TOutLibPriceRow> m_rows;
    materials::TOutLibPricePicked m_onPicked;
};

class TBatchStockPriceInfoForm : public TPricePane {
    Q_OBJECT
public:
    explicit TBatchStockPriceInfoForm(db::TIntfDbOp *db, QWidget *parent = nullptr);
    bool ShowMaterial(const QString &resId, const QString &proNo) override;
    // The oldest batch (the marked last row).
    TReference Reference() override { return m_reference; }
    void SetOnInLibPicked(materials::TInLibPricePicked callback) override { m_onPicked = std::move(callback); }
    // The shares of the quantity over the material's batches in the project, the named batch first, then the
    // others oldest first (the stored batches decide, not the pane's sorting), each batch holding what taken leaves
    // of it.
    bool AllocateBatches(const QString &resId, const QString &proNo, const QString &batchNo, double quantity,
                         const materials::TBatchInfoRecArray &taken, materials::TBatchInfoRecArray &batches) override;

    // "同步批次时间": shown only with the maintenance marker to a user holding "CS-01"; asks first.
    void SyncBatchDatesClick();
    QPushButton *btnSyncDate = nullptr;
    QWidget *pnlTop = nullptr; // "总消耗量：0", "平均价：0", "合理单价：0" (hidden)

private:
    TReference m_reference;
    QString m_resId;
    QList<TBatchPriceRow> m_rows;
    materials::TInLibPricePicked m_onPicked;
};

} // namespace senvara::ledger
