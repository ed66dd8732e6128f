#pragma once
// The pickers of employees ("查询员工") and departments ("首字母检索部门") that documents open through the
// master-data hub.
#include "basedata/organisation/PickerForm.h"

class QAction;

namespace senvara::organisation {

class TDepartIndex;
class TEmployeeMan;
class TStaffIndex;

// "查询员工": departments on the left, enabled employees on the right.
class TSearchEmpForm : public TTreePickerForm {
    Q_OBJECT
public:
    explicit TSearchEmpForm(TEmployeeMan *man, QWidget *parent = nullptr);

    QAction *acRefresh = nullptr; // "刷新"
    QAction *acNew = nullptr;     // "新增": the management form, then both lists again

private:
    TEmployeeMan *m_man;
};

// "首字母检索部门": the departments whose initials contain the typed letters.
class TSearchDepartForm : public TTreePickerForm {
    Q_OBJECT
public:
    explicit TSearchDepartForm(TEmployeeMan *man, QWidget *parent = nullptr);

private:
    TEmployeeMan *m_man;
};

// The employee picker: true and the focused employee (with its department's name) when confirmed.
bool PickEmployee(TEmployeeMan *man, TStaffIndex *&staff);
// The department picker: true and the focused department when confirmed with a row focused.
bool PickDepartment(TEmployeeMan *man, TDepartIndex *&depart);

} // namespace senvara::organisation
