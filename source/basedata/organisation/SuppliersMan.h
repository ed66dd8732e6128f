#pragma once
// Suppliers: the category tree and the supplier list of "供应商管理", categories and their numbers, listing by
// category, finding and querying, new, changed, disabled and deleted suppliers, links to further categories,
// dragging, the Excel import and the look-up of a supplier's name. No widgets.
#include "basedata/organisation/CompanyMan.h"
#include "platform/grid/TreeList.h"
#include "toolkit/SearchFilter.h"

#include <QPointer>
#include <QStringList>
#include <memory>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::organisation {

// Columns of the supplier list; the captions are also the field names of the Excel import.
enum TSupplierColumn {
    spCompanyName = 0, // "单位名称"
    spContact,         // "联系人"
    spAge,             // "年龄"
    spSex,             // "性别"
    spTel,             // "电话号码"
    spTaxKind,         // "纳税类型"
    spTaxNo,           // "税务登记号"
    spTaxRate,         // "税率"
    spLegalPeo,        // "法人代表"
    spAddress,         // "单位地址"
    spBankName,        // "开户行"
    spBankNo,          // "银行账号"
    spRemark,          // "备注"
    spID,              // "ID" (hidden)
};

// Columns of the category tree.
enum TSupplierCategoryColumn { sccName = 0, sccID };

void SetupSupplierCategoryTree(platform::TdxTreeList &grid);
void SetupSupplierList(platform::TdxTreeList &grid);

class TSuppliersMan : public TCompanyMan {
    Q_OBJECT
public:
    explicit TSuppliersMan(TOrganisationHub *hub, QObject *parent = nullptr);
    ~TSuppliersMan() override;

    // ---- tables ----
    bool OpenIndexTable() override;
    bool OpenCompanyTable() override;
    bool OpenSuppliersTable() { return OpenCompanyTable(); }
    db::TIoDataTable *CompanyTable() const override;
    db::TIoDataTable *IndexTable() const override;
    TSuppliersTable *SuppliersTable() const { return m_suppliers.get(); }
    // The suppliers that stock-in documents name (TBINLIB.SUPPLIERSID), when that table exists.
    QStringList UsedCompanyIDs(const QStringList &ids) override;

    // ---- the grids of the maintenance form ----
    void SetCategoryTree(platform::TdxTreeList *grid);
    void SetSupplierList(platform::TdxTreeList *grid);
    platform::TdxTreeList *CategoryTree() const { return m_tree.Grid(); }
    platform::TdxTreeList *SupplierList() const { return m_list; }
    TCategoryTree &Categories() { return m_tree; }
    bool FillCategoryTree();
    TSuppliersIndex *FocusedCategory() const;
    TSuppliers *FocusedSupplier() const;
    void FillSupplierRow(platform::TdxTreeListNode *row, TSuppliers *supplier) const;

    // ---- categories (the form asks before a delete) ----
    TSuppliersIndex *AddCategory(bool sibling);
    bool RenameCategory();
    // Refused while the category has sub-categories or is some supplier's own category.
    bool DeleteCategory();
    bool MoveCategory(bool up);
    bool DropCategory(platform::TdxTreeListNode *dragged, platform::TdxTreeListNode *target);
    // Rights "450-1" (categories) and "450-2" (suppliers) of the logged-in user.
    bool CanDragCategories() const;
    bool CanDragSuppliers() const;

    // ---- listing ----
    // The suppliers of the category and of every category below it, each once (the focused category when
    // none is given); an empty list without one.
    void ShowCategorySuppliers(platform::TdxTreeListNode *category = nullptr);
    // The suppliers matching the condition (every supplier for an empty one), asked of the database.
    void ShowSuppliersWhere(const toolkit::TSqlFilter &condition);
    // "查找": the text (trimmed) anywhere in name, address, legal representative, telephone, fax, contact,
    // remark, tax number, bank or account; empty for a blank text.
    toolkit::TSqlFilter FindCondition(const QString &text) const;
    void FindSuppliers(const QString &text) { ShowSuppliersWhere(FindCondition(text)); }
    // "查询": the condition dialog over these fields.
    static QList<toolkit::TSearchField> SearchFields();
    void SearchSuppliers();

    // ---- suppliers ----
    // "增加": the details dialog for a new supplier of the focused category.
    TSuppliers *AddSupplier();
    // "修改": the details dialog for the focused supplier.
    bool EditSupplier();
    // The selected suppliers, or the focused one when none is selected.
    QList<TSuppliers *> SelectedSuppliers() const;
    // "删除" of the selected suppliers (the form has asked): refused when one is in use.
    bool DeleteSuppliers();
    bool SetSupplierDisabled(bool disabled);
    QString GetSupplierName(const QString &id) { return CompanyName(id); }

    // ---- links to further categories ----
    // "引用数据": remembers the selected suppliers ("已引用！" for each already remembered).
    void CopySelectedSuppliers();
    int CopiedCount() const { return int(m_copied.size()); }
    // "建立引用关系": links the remembered suppliers to the focused category, in one transaction.
    bool LinkCopiedSuppliers();
    // "清空引用关系".
    void ClearCopied() { m_copied.clear(); }
    // "解除引用": removes the focused category from the focused supplier's links.
    bool UnlinkSupplier();

    // ---- dragging suppliers onto a category: it becomes their one category ----
    bool DropSuppliers(const QList<TSuppliers *> &suppliers, platform::TdxTreeListNode *target);

    // ---- Excel import into the focused category ----
    static std::unique_ptr<platform::TDataSet> NewImportTable();
    bool ImportFromExcel();
    // Adds the rows whose company name is not blank, whose (name, contact, legal representative) is not listed
    // yet and whose name no supplier has, in one transaction. The number stored; -1 when nothing could be
    // stored or no category is focused. Rows refused for a taken name or too long a text are counted in skipped.
    int ImportRows(platform::TDataSet &rows, int *skipped = nullptr);

protected:
    QString DeleteLogAction() const override { return QStringLiteral("删除供应商"); }
    void CompaniesDeleted(const QStringList &ids) override;

private:
    void ShowSuppliers(const db::TIoObjectArray &suppliers);

    std::unique_ptr<TSuppliersTable> m_suppliers;
    std::unique_ptr<TSuppliersIndexTable> m_index;
    TCategoryTree m_tree;
    QPointer<platform::TdxTreeList> m_list;
    QStringList m_copied; // IDs of the suppliers waiting to be linked
};

} // namespace senvara::organisation
