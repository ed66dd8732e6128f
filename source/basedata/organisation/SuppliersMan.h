#pragma once
// Suppliers: the company register of "供应商管理" (categories, listing, finding, new, changed, disabled, dragged
// and deleted suppliers are the register's common work, see TCompanyMan) and what suppliers alone have: links to
// further categories, the Excel import and the look-up of a supplier's name. No widgets.
#include "basedata/organisation/CompanyMan.h"
#include "platform/grid/TreeList.h"
#include "toolkit/SearchFilter.h"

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

// The supplier list's columns (TSupplierColumn order).
QList<TCompanyField> SupplierListFields();
void SetupSupplierCategoryTree(platform::TdxTreeList &grid);
void SetupSupplierList(platform::TdxTreeList &grid);

class TSuppliersMan : public TCompanyMan {
    Q_OBJECT
public:
    explicit TSuppliersMan(TOrganisationHub *hub, QObject *parent = nullptr);
    ~TSuppliersMan() override;

    // ---- tables ----
    bool OpenSuppliersTable() { return OpenCompanyTable(); }
    db::TIoDataTable *CompanyTable() const override;
    db::TIoDataTable *IndexTable() const override;
    TSuppliersTable *SuppliersTable() const { return m_suppliers.get(); }
    // The suppliers that stock-in documents name (TBINLIB.SUPPLIERSID), when that table exists.
    QStringList UsedCompanyIDs(const QStringList &ids) override;

    // ---- the maintenance window's supplier list, in the register's own types ----
    void SetSupplierList(platform::TdxTreeList *grid) { SetCompanyList(grid); }
    platform::TdxTreeList *SupplierList() const { return CompanyList(); }
    TSuppliersIndex *FocusedCategory() const { return qobject_cast<TSuppliersIndex *>(TCompanyMan::FocusedCategory()); }
    TSuppliers *FocusedSupplier() const { return qobject_cast<TSuppliers *>(FocusedCompany()); }
    void FillSupplierRow(platform::TdxTreeListNode *row, TSuppliers *supplier) const { FillCompanyRow(row, supplier); }
    void ShowCategorySuppliers(platform::TdxTreeListNode *category = nullptr) { ShowCategoryCompanies(category); }
    void ShowSuppliersWhere(const toolkit::TSqlFilter &condition) { ShowCompaniesWhere(condition); }
    void FindSuppliers(const QString &text) { FindCompanies(text); }
    void SearchSuppliers() { SearchCompanies(); }
    TSuppliers *AddSupplier() { return qobject_cast<TSuppliers *>(AddCompany()); }
    bool EditSupplier() { return EditCompany(); }
    QList<TSuppliers *> SelectedSuppliers() const;
    bool DeleteSuppliers() { return DeleteSelectedCompanies(); }
    bool SetSupplierDisabled(bool disabled) { return SetCompanyDisabled(disabled); }
    bool CanDragSuppliers() const { return CanDragCompanies(); }
    bool DropSuppliers(const QList<TSuppliers *> &suppliers, platform::TdxTreeListNode *target)
    {
        return DropCompanies(QList<TCompanyRecord *>(suppliers.begin(), suppliers.end()), target);
    }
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

protected:
    db::TIoDataTable *RenewIndexTable() override;
    db::TIoDataTable *RenewCompanyTable() override;

private:
    std::unique_ptr<TSuppliersTable> m_suppliers;
    std::unique_ptr<TSuppliersIndexTable> m_index;
    QStringList m_copied; // IDs of the suppliers waiting to be linked
};

} // namespace senvara::organisation
