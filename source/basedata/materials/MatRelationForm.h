#pragma once
// "供应材料": what one supplier has supplied, the distinct materials and the supply history, shown in the
// supplier window (which calls the two published views with the focused supplier's ID). The history's pop-up
// opens "导入供应记录".
#include <QWidget>
#include <functional>

class QTabWidget;
class QMenu;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::materials {

class TMatSupplyRelationMan;
class TImportMatRelationForm;

class TMatRelationForm : public QWidget {
    Q_OBJECT
public:
    explicit TMatRelationForm(QWidget *parent = nullptr);

    void SetMatSupplyRelationMan(TMatSupplyRelationMan *man) { m_man = man; }
    // Prepares the import dialog before it is shown (its browser and pickers); set by the program.
    std::function<void(TImportMatRelationForm &dialog)> PrepareImport;
    // Whether the user's rights withhold the supply prices (SupplyPriceWithheld of the user's rights), asked each
    // time a supplier's materials are shown; set by the program.
    std::function<bool()> PriceWithheld;

    Q_INVOKABLE void ShowSupplierMaterials(const QString &supplierId);
    Q_INVOKABLE void ShowSupplierRecords(const QString &supplierId);
    // "导入供应明细": the import dialog, modal.
    void ImportRecords();

    QTabWidget *pgcMain = nullptr;
    platform::TdxTreeListView *tlMatInfoView = nullptr;
    platform::TdxTreeList *tlMatInfo = nullptr;
    platform::TdxTreeListView *tlMatDetailView = nullptr;
    platform::TdxTreeList *tlMatDetail = nullptr;

private:
    // The supply price column of both lists withheld or shown as PriceWithheld says.
    void WithholdPrices();

    TMatSupplyRelationMan *m_man = nullptr;
};

} // namespace senvara::materials
