#pragma once
// The company pickers "查询供应商" and "查询买家": the register's category tree and the matching companies,
// filtered by category or by typed initial letters; a company may be renamed in place, deleted (after a
// question, refused while in use) or added through the register's maintenance form.
#include "basedata/organisation/PickerForm.h"

class QAction;
class QMenu;

namespace senvara::organisation {

class TBuyer;
class TBuyerMan;
class TCompanyMan;
class TCompanyRecord;
class TSuppliers;
class TSuppliersMan;

class TSearchCompanyForm : public TTreePickerForm {
    Q_OBJECT
public:
    explicit TSearchCompanyForm(TCompanyMan *man, QWidget *parent = nullptr);

    QAction *acRefresh = nullptr; // "刷新" (suppliers only)
    QAction *acAdd = nullptr;     // "增加"
    QMenu *pmList = nullptr;      // "新增", "修改", "删除"
    QAction *mnuNew = nullptr;
    QAction *mnuEdit = nullptr;
    QAction *mnuDelete = nullptr;

    // "增加", "新增", "修改": the register's maintenance form, then both lists again.
    void MaintainClick();
    // "删除": the focused company after "确定删除？".
    void DeleteClick();

private:
    TCompanyMan *m_man;
};

// Shows the picker over the register. True when closed with "确定"; company is then the focused row's company,
// or none when no row was focused.
bool ShowSearchCompanyForm(TCompanyMan *man, TCompanyRecord *&company);
bool PickSupplier(TSuppliersMan *man, TSuppliers *&supplier);
bool PickBuyer(TBuyerMan *man, TBuyer *&buyer);

} // namespace senvara::organisation
