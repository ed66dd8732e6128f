#pragma once
// "材料信息": the material browser and picker every document form docks below its lines (one instance for the
// whole program). Its rules live in TResInfoMan; the form shows the list and the history panes and hands a
// double-clicked material to the docking document.
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/ResInfoMan.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <set>

class QAction;
class QCheckBox;
class QMenu;
class QProgressBar;
class QStackedLayout;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::util {
class TAsSplitter;
}

namespace senvara::materials {

// Columns of the list.
enum TResInfoColumn {
    rcResNo,       // 编号
    rcResType,     // 类别
    rcName,        // 名称
    rcSpec,        // 规格
    rcUnt,         // 单位
    rcPrice,       // 参考价
    rcRemark,      // 备注
    rcBudgetQty,   // 预算数量
    rcPurchaseQty, // 采购数量
    rcStockQty,    // 库存数量
    rcResID,       // ResID (hidden)
};

class TResInfoForm : public QWidget, public TMaterialPicker {
    Q_OBJECT
public:
    explicit TResInfoForm(QWidget *parent = nullptr);
    ~TResInfoForm() override;

    // ---- set-up by the owner of the library ----
    // The database operation (also the cache's); the registered panes are created the first time.
    void SetDbOp(db::TIntfDbOp *dbOp);
    void SetTableProvider(TResTableProvider provider) { m_man.Cache().SetTableProvider(std::move(provider)); }
    TResInfoMan &Man() { return m_man; }
    TResCache &Cache() { return m_man.Cache(); }
    // Creates the panes registered for the kinds the browser holds none of yet, and docks them.
    void CreateRegisteredPanes();
    // A pane of one kind (owned from now on; replaces and frees the one held before).
    void SetPane(TResPaneKind kind, std::unique_ptr<TResHistoryPane> pane);
    TResHistoryPane *Pane(TResPaneKind kind) const;
    bool PaneDocked(TResPaneKind kind) const;
    bool PanePanelVisible() const;

    // ---- the cache ----
    bool LoadCache();
    // The table read again, the file rewritten, the cache and the list reloaded (waits for the end).
    void RebuildCache();
    // "刷新" and "刷新材料库(&S)": the same without holding the window; the bar under the list shows how far it
    // is and the list refills at the end. Nothing happens while a load runs.
    void StartCacheRebuild();
    // The one background load of the run (the hub calls it after the login; the first showing does too).
    void EnsureCacheLoaded();

    // ---- TMaterialPicker ----
    void DockInto(QWidget *host) override;
    void Undock(QWidget *host) override;
    QWidget *Host() const override { return m_host; }
    void SetOnSelectMaterials(TSelectMaterials callback) override { m_onSelect = std::move(callback); }
    TSelectMaterials OnSelectMaterials() const override { return m_onSelect; }
    void SetProject(const organisation::TProjectInfo *project) override { m_project = project; }
    void SetReceiptKind(TReceiptKind kind) override;
    TReceiptKind ReceiptKind() const override { return m_kind; }
    void SetPartyAMode(bool ownerSupplied) override;
    void SetPriceColumnsVisible(bool visible) override;
    void SetPanePriceWithheld(TResPaneKind kind, bool withheld) override;
    void SetOnSupplierPriceSelected(TSupplierPricePicked callback) override;
    void SetOnInLibPriceSelected(TInLibPricePicked callback) override;
    void SetOnOutLibPriceSelected(TOutLibPricePicked callback) override;
    void SetOnBatchSelected(TInLibPricePicked callback) override;
    void SetOnSalePriceSelected(TInLibPricePicked callback) override;
    void ListMaterials(int mode, const QString &field, const QString &text) override;
    TResource *FindResource(const QString &id) override { return m_man.Cache().FindResource(id); }
    bool FindResRecByID(const QString &id, TResRec &rec) override { return m_man.FindResRecByID(id, rec); }
    bool FindResRecByNo(const QString &resNo, TResRec &rec) override { return m_man.FindResRecByNo(resNo, rec); }
    bool FindResRec(const QString &resNo, const QString &name, const QString &spec, const QString &unit,
                    TResRec &rec) override
    {
        return m_man.FindResRec(resNo, name, spec, unit, rec);
    }
    void ReloadMaterials() override;
    bool ShowInLibPrices(const QString &resId, const QString &proNo) override;
    bool ShowOutLibPrices(const QString &resId, const QString &proNo) override;
    bool ShowSalePrices(const QString &resId, const QString &proNo) override;
    bool AllocateBatches(const QString &resId, const QString &proNo, const QString &batchNo, double quantity,
                         const TBatchInfoRecArray &taken, TBatchInfoRecArray &batches) override;
    void ShowSupplyRecords(const TMatSupplyRec &rec) override;
    void DeleteSupplyRecords(const TMatSupplyRecArray &lines) override;

    // ---- handlers ----
    // Fills the list with the first materials (every refresh).
    void RefreshList();
    void ShowRows(const TResListRows &rows);
    void tlResInfoDblClick();
    void FocusedMaterialChanged();
    void RefreshClick();

    // ---- widgets ----
    QWidget *pnlClient = nullptr;
    QToolBar *tbTools = nullptr;
    QAction *tbxRefresh = nullptr;     // 刷新
    QCheckBox *chkInLibOnly = nullptr; // 入库材料 (hidden)
    QCheckBox *chkInStock = nullptr;   // 库存大于0 (hidden)
    platform::TdxTreeListView *tlResInfoView = nullptr;
    platform::TdxTreeList *tlResInfo = nullptr;
    QProgressBar *pbFill = nullptr;
    util::TAsSplitter *AsSplitter1 = nullptr;
    QWidget *pnlLeft = nullptr; // the pane panel (at the right of the list)
    QMenu *pmResInfo = nullptr;
    QAction *mnuRebuild = nullptr; // 刷新材料库(&S)

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Every showing and activation: the cache read again when another save changed the materials, and the list
    // (at an activation only then).
    void CatchUpWithOtherSaves(bool listAnyway);
    std::map<TResPaneKind, TResHistoryPane *> Panes() const;
    void DockPane(TResPaneKind kind);
    void UndockPane(TResPaneKind kind);
    QString ProjectNo() const;

    TResInfoMan m_man;
    std::map<TResPaneKind, std::unique_ptr<TResHistoryPane>> m_panes;
    QStackedLayout *m_paneStack = nullptr;
    TReceiptKind m_kind = TReceiptKind::None;
    const organisation::TProjectInfo *m_project = nullptr;
    TSelectMaterials m_onSelect;
    TSupplierPricePicked m_onSupplierPrice;
    TInLibPricePicked m_onInLibPrice;
    TOutLibPricePicked m_onOutLibPrice;
    TInLibPricePicked m_onBatch;
    TInLibPricePicked m_onSalePrice;
    bool m_partyA = false;
    bool m_priceVisible = true;
    std::set<TResPaneKind> m_panePricesWithheld;
    bool PanePriceShown(TResPaneKind kind) const { return m_priceVisible && !m_panePricesWithheld.count(kind); }
    // The price the picker may hand out of a pane's row, on a double-click in the pane and on a pick in the list
    // alike: the pane's shown price (the batch pane's always: it lists the stock's value, the price the line leaves
    // its batch at, shown or not).
    bool PanePriceGiven(TResPaneKind kind) const { return kind == TResPaneKind::BatchStock || PanePriceShown(kind); }
    // The callback as a pane of the kind calls it: the row's price left out while the pane withholds it.
    template <class TPicked>
    std::function<void(QObject *, const TPicked &)>
    PickedFrom(TResPaneKind kind, std::function<void(QObject *, const TPicked &)> callback) const;
    bool m_shownOnce = false;
    QPointer<QWidget> m_host;
};

} // namespace senvara::materials
