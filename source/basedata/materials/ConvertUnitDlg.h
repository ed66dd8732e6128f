#pragma once
// "单位换算": a further unit of a material with its factor to the material's unit.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace senvara::materials {

class TResConvertUnits;

class TResConvertUntForm : public QDialog {
    Q_OBJECT
public:
    explicit TResConvertUntForm(QWidget *parent = nullptr);

    void ShowUnit(const TResConvertUnits &unit);
    // The unit name must not be blank ("单位名称不能为空！"), the factor a number above 0 ("系数必须大于0！").
    void btnOKClick();
    void TakeUnit(TResConvertUnits &unit) const;

    QLineEdit *edtUntName = nullptr;
    QLineEdit *edtCoeff = nullptr;
    QLineEdit *edtRemark = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The modal dialog over the unit; true (the unit changed) on "确定", false (unchanged) on "取消".
bool EditResConvertUnit(TResConvertUnits &unit);

} // namespace senvara::materials
