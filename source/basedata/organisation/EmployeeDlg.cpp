/*
 * Shows an employee's values in a modal dialog, checks them on save and copies them back into the
 * caller's record. RunEmployeeDialog fixes the order: ShowEmployee fills the fields, the dialog
 * runs, and ReadInto is called only after it was accepted. Nothing is stored here; saving the
 * record is left to the caller. The new and the edit entry points differ in one flag, which turns
 * on the check for a name already in use.
 */
#include "basedata/organisation/EmployeeDlg.h"

#include "basedata/organisation/EmployeeMan.h"
#include "basedata/organisation/EmployeeTables.h"
#include "basedata/organisation/RegisterFormParts.h"
#include "basedata/organisation/RegisterValues.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::organisation {

TNewEmployeeForm::TNewEmployeeForm(TEmployeeMan *man, bool isNew, QWidget *parent)
    : QDialog(parent), m_man(man), m_isNew(isNew)
{
    setWindowTitle(QStringLiteral("员工信息"));
    setObjectName(QStringLiteral("NewEmployeeForm"));
    auto *layout = new QVBoxLayout(this);
    auto *panel = new QWidget(this);
    SetPanelColour(panel, OddRowColor());
    auto *grid = new QGridLayout(panel);
    edtName = NewFieldEdit("edtName", 20);
    edtCardID = NewFieldEdit("edtCardID", 18);
    cbSex = new QComboBox;
    cbSex->setObjectName(QStringLiteral("cbSex"));
    cbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    edtAge = NewFieldEdit("edtAge", 3);
    MakeNumberField(edtAge, kMinAge, kMaxAge, 0);
    edtTel = NewFieldEdit("edtTel", 20);
    edtDepart = NewFieldEdit("edtDepart", 50);
    MakePickerField(edtDepart, nullptr); // the department chosen in the tree
    edtPost = NewFieldEdit("edtPost", 20);
    edtBirthPlace = NewFieldEdit("edtBirthPlace", 50);
    edtEmergContact = NewFieldEdit("edtEmergContact", 50);
    edtEmergTel = NewFieldEdit("edtEmergTel", 20);
    edtRemark = NewFieldEdit("edtRemark", 50);
    // Two columns of label and field.
    const QList<QPair<QString, QWidget *>> fields{
        {QStringLiteral("姓名*"), edtName},
        {QStringLiteral("身份证号"), edtCardID},
        {QStringLiteral("性别"), cbSex},
        {QStringLiteral("年龄"), edtAge},
        {QStringLiteral("电话号码"), edtTel},
        {QStringLiteral("所属部门*"), edtDepart},
        {QStringLiteral("职务"), edtPost},
        {QStringLiteral("籍贯"), edtBirthPlace},
        {QStringLiteral("紧急联系人"), edtEmergContact},
        {QStringLiteral("紧急电话"), edtEmergTel},
    };
    // Fields fill the grid left to right, two per row, each taking a label column and a field
    // column. Index 5, the department, lands in row 2 with its label in column 2 and its field in
    // column 3.
    for (int i = 0; i < fields.size(); ++i) {
        const int row = i / 2, col = (i % 2) * 2;
        grid->addWidget(new QLabel(fields[i].first), row, col);
        grid->addWidget(fields[i].second, row, col + 1);
    }
    // Rounds up to the first free row: ten fields use rows 0 to 4, so this gives 5, and nine
    // fields would give 5 as well. The remark then spans the three columns right of its label.
    const int last = int(fields.size() + 1) / 2;
    grid->addWidget(new QLabel(QStringLiteral("备注")), last, 0);
    grid->addWidget(edtRemark, last, 1, 1, 3);
    layout->addWidget(panel);
    layout->addLayout(
        OkCancelButtons(this, btnSave, btnCancel, QStringLiteral("保存"), true, nullptr, QStringLiteral("btnSave")));
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { btnSaveClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, sizeHint().height());
}

void TNewEmployeeForm::ShowEmployee(const TStaffIndex &staff, const QString &departName)
{
    edtName->setText(staff.Name);
    edtCardID->setText(staff.CardID);
    // Any stored text other than "女", an empty one included, selects the first entry, and ReadInto
    // returns that entry's text on save.
    cbSex->setCurrentIndex(staff.Sex == QStringLiteral("女") ? 1 : 0);
    // Age 0 means not given and is shown as a blank field; ReadInto turns a blank back into 0.
    edtAge->setText(staff.Age != 0 ? QString::number(staff.Age) : QString());
    edtTel->setText(staff.Tel);
    edtDepart->setText(departName);
    edtPost->setText(staff.Post);
    edtBirthPlace->setText(staff.BirthPlace);
    edtEmergContact->setText(staff.EmergContact);
    edtEmergTel->setText(staff.EmergTel);
    edtRemark->setText(staff.Remark);
}

void TNewEmployeeForm::btnSaveClick()
{
    // Each failed check returns without accept, so the dialog stays open with what was typed. The
    // department field gets no focus because it cannot be typed into.
    if (edtDepart->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入员工所属部门!"));
        return;
    }
    const QString name = edtName->text().trimmed();
    if (name.isEmpty()) {
        HintBox(QStringLiteral("请输入员工姓名!"));
        edtName->setFocus();
        return;
    }
    // Asked only for a new employee: an edited one is already stored under its own name and would
    // be found by the query.
    if (m_isNew && m_man && m_man->NameTaken(name)) {
        HintBox(QStringLiteral("当前姓名已存在，请修改!"));
        edtName->setFocus();
        return;
    }
    // The number itself is dropped here, since the call serves to check the field; ReadInto takes
    // the age from the text again after the dialog has closed.
    double age = 0;
    if (!ReadNumberField(edtAge, QStringLiteral("年龄"), age))
        return;
    accept();
}

void TNewEmployeeForm::ReadInto(TStaffIndex &staff) const
{
    // The department is not read back, as the field holds only its name; the record keeps the
    // StaffIndexID the caller gave it. A field added to the dialog needs a line here, one in
    // ShowEmployee and, for new employees, one in TEmployeeMan::AddEmployee.
    staff.Name = edtName->text().trimmed();
    staff.CardID = edtCardID->text().trimmed();
    staff.Tel = edtTel->text().trimmed();
    staff.Post = edtPost->text().trimmed();
    staff.BirthPlace = edtBirthPlace->text().trimmed();
    staff.EmergContact = edtEmergContact->text().trimmed();
    staff.EmergTel = edtEmergTel->text().trimmed();
    staff.Remark = edtRemark->text().trimmed();
    staff.Sex = cbSex->currentText();
    staff.Age = TypedInteger(edtAge->text());
}

namespace {

bool RunEmployeeDialog(TEmployeeMan *man, TStaffIndex &staff, const QString &departName, bool isNew)
{
    TNewEmployeeForm dlg(man, isNew);
    dlg.ShowEmployee(staff, departName);
    // On cancel the record is left exactly as it came in, so the caller has nothing to undo.
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    dlg.ReadInto(staff);
    return true;
}

} // namespace

bool NewEmployeeDialog(TEmployeeMan *man, TStaffIndex &staff, const QString &departName)
{
    return RunEmployeeDialog(man, staff, departName, true);
}

bool EditEmployeeDialog(TEmployeeMan *man, TStaffIndex &staff, const QString &departName)
{
    return RunEmployeeDialog(man, staff, departName, false);
}

} // namespace senvara::organisation
