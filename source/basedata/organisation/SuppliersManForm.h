#pragma once
// "供应商管理": the company window over the supplier register, with what suppliers alone have: the Excel
// import, links to further categories, and below the list the pane of the materials a supplier supplies
// (docked in by the materials module).
#include "basedata/organisation/CompanyManForm.h"

class QVBoxLayout;

namespace senvara::organisation {

class TSuppliersMan;

class TSuppliersManForm : public TCompanyManForm {
    Q_OBJECT
public:
    explicit TSuppliersManForm(QWidget *parent = nullptr);
    ~TSuppliersManForm() override;

    void SetSuppliersMan(TSuppliersMan *man);
    TSuppliersMan *SuppliersMan() const { return m_suppliers; }
    // Docks the pane of a supplier's materials under the list (nothing for none). show is called with the
    // focused supplier's ID whenever it changes.
    void DockMatRelationForm(QWidget *pane, std::function<void(const QString &supplierId)> show);
    // Lists only that supplier (every supplier for a blank ID); the caller then shows the form.
    void ShowSupplier(const QString &supplierId) { ShowCompany(supplierId); }

    QAction *acImport = nullptr;  // "导入Excel"
    QAction *mnuCopy = nullptr;   // "引用数据"
    QAction *mnuLink = nullptr;   // "建立引用关系"
    QAction *mnuClear = nullptr;  // "清空引用关系"
    QAction *mnuUnlink = nullptr; // "解除引用"
    QWidget *pnlRelation = nullptr;

protected:
    void FocusedCompanyChanged(const QString &id) override;

private:
    TSuppliersMan *m_suppliers = nullptr;
    QVBoxLayout *m_relationLayout = nullptr;
    QWidget *m_relationPane = nullptr;
    std::function<void(const QString &)> m_showRelations;
    QString m_shownSupplier;
};

} // namespace senvara::organisation
