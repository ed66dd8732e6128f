#pragma once
// "云供应商": the window over the cloud supplier catalogue, built as the supplier register's window is (the
// categories with their toolbar and pop-up menu, the suppliers of the focused category with theirs, the rights
// "440" ... "450-2", which also cover the pop-up menus that share the toolbar's commands), with what the catalogue
// has besides: "停用" and "恢复", "查询" on the toolbar, and the Excel import of suppliers into the focused
// category.
#include "basedata/organisation/CompanyManForm.h"

namespace senvara::cloud {

class TYunSuppliersMan;

class TYunSuppliersManForm : public organisation::TCompanyManForm {
    Q_OBJECT
public:
    explicit TYunSuppliersManForm(QWidget *parent = nullptr);
    ~TYunSuppliersManForm() override;

    // Binds the manager and opens its tables on its current connection (at every showing: the connection is new).
    void SetManager(TYunSuppliersMan *man);
    TYunSuppliersMan *Manager() const { return m_man; }

    QAction *btnLoadExcel = nullptr; // "导入Excel"

private:
    TYunSuppliersMan *m_man = nullptr;
};

} // namespace senvara::cloud
