/*
 * Edits one conversion unit in a modal dialog. EditResConvertUnit fills the fields from the unit,
 * runs the dialog and copies the fields back after an accepted close, so a cancelled dialog leaves
 * the unit as it was. The OK button checks name and factor before it accepts, which is why the
 * copying back makes no check of its own.
 */
#include "basedata/materials/ConvertUnitDlg.h"

#include "basedata/materials/ResourceTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/grid/TreeList.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

using namespace senvara::platform;

namespace senvara::materials {

namespace {

// Text that is no number gives 0, which the OK check refuses just like a typed 0: " 1.5 " gives
// 1.5, "1.5x" gives 0.
double Factor(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

TResConvertUntForm::TResConvertUntForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("单位换算"));
    setObjectName(QStringLiteral("ResConvertUntForm"));
    auto *form = new QFormLayout(this);
    edtUntName = new QLineEdit(this);
    edtCoeff = new QLineEdit(this);
    edtRemark = new QLineEdit(this);
    form->addRow(QStringLiteral("单位名称："), edtUntName);
    form->addRow(QStringLiteral("系数："), edtCoeff);
    form->addRow(QStringLiteral("备注："), edtRemark);
    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    form->addRow(buttons);
    SetPanelColour(this, OddRowColor());
    connect(btnOK, &QPushButton::clicked, this, &TResConvertUntForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TResConvertUntForm::ShowUnit(const TResConvertUnits &unit)
{
    edtUntName->setText(unit.UntName);
    // Fifteen significant digits show 0.1 as 0.1, without the tail of its binary form.
    edtCoeff->setText(QString::number(unit.Coeff, 'g', 15));
    edtRemark->setText(unit.Remark);
}

void TResConvertUntForm::btnOKClick()
{
    if (edtUntName->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("单位名称不能为空！"));
        return;
    }
    // The negated comparison also refuses NaN, for which every > is false.
    if (!(Factor(edtCoeff->text()) > 0)) {
        HintBox(QStringLiteral("系数必须大于0！"));
        return;
    }
    accept();
}

void TResConvertUntForm::TakeUnit(TResConvertUnits &unit) const
{
    unit.UntName = edtUntName->text().trimmed();
    unit.Coeff = Factor(edtCoeff->text());
    unit.Remark = edtRemark->text().trimmed();
}

bool EditResConvertUnit(TResConvertUnits &unit)
{
    TResConvertUntForm dlg;
    dlg.ShowUnit(unit);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    dlg.TakeUnit(unit);
    return true;
}

} // namespace senvara::materials
