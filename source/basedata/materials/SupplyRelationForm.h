#pragma once
// "供应明细": the supply history of one material as a list and a price curve, with adding, changing and
// deleting the records entered by hand, and the supplier quotes. It is the material browser's supply pane
// (and the material library window docks one of its own).
#include "basedata/materials/MatSupplyRelationMan.h"
#include "basedata/materials/MaterialPanes.h"

#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QTabWidget;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::materials {

class TMatSupplyDetail;
class TPriceChart;

// Columns of the supply list.
enum TSupplyColumn {
    scSupplyID,   // ID (hidden): the supplier
    scSupplyName, // 供应商名称
    scBrand,      // 品牌
    scPrice,      // 供应价格
    scDate,       // 供应时间
    scLevel,      // 综合评分
    scRemark,     // 评分备注
    scProName,    // 工程名称
    scDetailID,   // DetailID (hidden): the supply record
    scPlace,      // 产地
};

class TSupplyRelationForm : public QWidget, public TResHistoryPane {
    Q_OBJECT
public:
    explicit TSupplyRelationForm(QWidget *parent = nullptr);
    ~TSupplyRelationForm() override;

    void SetMatSupplyRelationMan(TMatSupplyRelationMan *man);
    TMatSupplyRelationMan *Man() const { return m_man; }
    const QString &MaterialID() const { return m_resId; }

    // ---- TResHistoryPane ----
    QWidget *Widget() override { return this; }
    // Lists the material's supply history, draws the curve and lists the quotes (the project is not asked).
    bool ShowMaterial(const QString &resId, const QString &proNo = {}) override;
    void SetPriceVisible(bool visible) override;
    void SetOnSupplierPicked(TSupplierPricePicked callback) override { m_onPicked = std::move(callback); }
    void DeleteSupplyRecords(const TMatSupplyRecArray &lines) override;

    void ShowSupplyRecords(const TMatSupplyRec &rec) { ShowMaterial(rec.ResID); }
    // The rights of the logged-in user on the toolbar: 412-1 add, 412-2 change, 412-3 delete; and, where the pane
    // lists the records on its own (PriceWithheldBy set), on the supply price.
    void ApplyRights();
    // Whether the rights withhold the supply price (set for the library's own pane; a docked browser's pane is told
    // by SetPriceVisible).
    std::function<bool(const QString &rights)> PriceWithheldBy;
    bool PriceShown() const { return m_priceVisible; }

    // ---- handlers ----
    void AddClick();
    void EditClick();
    void DeleteClick();
    void ExportClick();
    void SupplierDblClick();

    // ---- widgets ----
    QTabWidget *pcSupply = nullptr;
    QToolBar *tbSupply = nullptr;
    QAction *btnAdd = nullptr;    // 新增
    QAction *btnEdit = nullptr;   // 修改
    QAction *btnDelete = nullptr; // 删除
    QAction *btnExport = nullptr; // 导出Excel
    platform::TdxTreeListView *tlSupplierView = nullptr;
    platform::TdxTreeList *tlSupplier = nullptr;
    QToolBar *tbChart = nullptr;
    QAction *btnZoomIn = nullptr, *btnZoomOut = nullptr, *btnZoomReset = nullptr;
    QAction *btnLeft = nullptr, *btnUp = nullptr, *btnDown = nullptr, *btnRight = nullptr;
    QAction *btnBySupplier = nullptr;     // 区分供应商绘图
    QAction *btnOneLine = nullptr;        // 不区分绘图
    QCheckBox *chkShowValue = nullptr;    // 标值
    QCheckBox *chkShowSupplier = nullptr; // 标显供应商
    TPriceChart *chtPrice = nullptr;
    platform::TdxTreeListView *tlSupplyQuotesView = nullptr;
    platform::TdxTreeList *tlSupplyQuotes = nullptr;
    bool QuotesPageVisible() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The supply record of a list row (none for a row of a stock-in line).
    TMatSupplyDetail *RecordOfRow(int row);
    void FillRow(int row, const TMatSupplyDetail &record);
    TSupplyRows ListedRows() const;
    // The price curve of the rows; no curve at all while the price is withheld.
    void DrawChart(const TSupplyRows &rows, bool bySupplier);
    void ListQuotes();
    static QString ValuesText(const TMatSupplyDetail &record);

    TMatSupplyRelationMan *m_man = nullptr;
    QString m_resId;
    TSupplierPricePicked m_onPicked;
    bool m_priceVisible = true;
};

} // namespace senvara::materials
