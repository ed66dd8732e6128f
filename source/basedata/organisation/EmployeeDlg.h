#pragma once
// "员工信息": the dialog of a new or changed employee.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace senvara::organisation {

class TEmployeeMan;
class TStaffIndex;

class TNewEmployeeForm : public QDialog {
    Q_OBJECT
public:
    // isNew: the name must not be any employee's yet (asked of the manager).
    TNewEmployeeForm(TEmployeeMan *man, bool isNew, QWidget *parent = nullptr);

    QLineEdit *edtName = nullptr;         // "姓名*"
    QLineEdit *edtCardID = nullptr;       // "身份证号"
    QComboBox *cbSex = nullptr;           // "性别": "男", "女"
    QLineEdit *edtAge = nullptr;          // "年龄"
    QLineEdit *edtTel = nullptr;          // "电话号码"
    QLineEdit *edtDepart = nullptr;       // "所属部门*" (read-only)
    QLineEdit *edtPost = nullptr;         // "职务"
    QLineEdit *edtBirthPlace = nullptr;   // "籍贯"
    QLineEdit *edtEmergContact = nullptr; // "紧急联系人"
    QLineEdit *edtEmergTel = nullptr;     // "紧急电话"
    QLineEdit *edtRemark = nullptr;       // "备注"
    QPushButton *btnSave = nullptr;       // "保存"
    QPushButton *btnCancel = nullptr;     // "取消"

    void ShowEmployee(const TStaffIndex &staff, const QString &departName);
    // Department and name must be given; a new employee's name must be free.
    void btnSaveClick();
    // The typed values into the record (texts trimmed, the age 0 when it is no number).
    void ReadInto(TStaffIndex &staff) const;

private:
    TEmployeeMan *m_man;
    bool m_isNew;
};

// The dialog for a new employee of the department (staff carries the department's ID); on OK staff holds the
// typed values and the result is true.
bool NewEmployeeDialog(TEmployeeMan *man, TStaffIndex &staff, const QString &departName);
// The dialog for a stored employee; on OK staff holds the typed values.
bool EditEmployeeDialog(TEmployeeMan *man, TStaffIndex &staff, const QString &departName);

} // namespace senvara::organisation
