#pragma once
// "供应商详细信息" of the cloud supplier catalogue: the dialog in which one supplier is entered or changed, with
// every column the catalogue shows. The category is shown (not edited); company name, contact and telephone must
// be given, the company name must be no other supplier's (asked of the cloud's database), numbers must be
// numbers and texts must fit their columns. The supplier's account password is never shown: a password typed
// replaces the stored one (kept as a salted hash), an empty field keeps it.
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::cloud {

class TYunSuppliers;
class TYunSuppliersMan;

class TYunNewSuppliersForm : public QDialog {
    Q_OBJECT
public:
    // supplierId: the supplier being changed (empty for a new one), left out of the name check.
    TYunNewSuppliersForm(TYunSuppliersMan *man, const QString &supplierId, QWidget *parent = nullptr);

    QLineEdit *edtSupType = nullptr;       // "所属分类*：" (disabled)
    QLineEdit *edtSupUnt = nullptr;        // "单位名称*："
    QLineEdit *edtSupContact = nullptr;    // "联系人姓名*："
    QLineEdit *edtTel = nullptr;           // "公司电话*："
    QComboBox *cbbSex = nullptr;           // "性    别："
    QLineEdit *edtAge = nullptr;           // "年龄："
    QLineEdit *edtFaxNum = nullptr;        // "传真号码："
    QLineEdit *edtSupAddr = nullptr;       // "单位地址："
    QLineEdit *edtLegalPeo = nullptr;      // "法人代表："
    QLineEdit *edtLegalTel = nullptr;      // "法人电话："
    QLineEdit *edtTaxNo = nullptr;         // "税务登记号："
    QComboBox *cbbBankName = nullptr;      // "开户银行："
    QLineEdit *edtBankNo = nullptr;        // "银行账号："
    QLineEdit *edtType = nullptr;          // "企业类型："
    QComboBox *cbbGrade = nullptr;         // "资质等级："
    QLineEdit *edtContractTel = nullptr;   // "手机号码*："
    QLineEdit *edtQQ = nullptr;            // "  QQ号码："
    QLineEdit *edtProvince = nullptr;      // "公司省份："
    QLineEdit *edtCity = nullptr;          // "市："
    QDateEdit *dtpFoundedDate = nullptr;   // "成立日期："
    QLineEdit *edtRegCapital = nullptr;    // "注册资金："
    QLineEdit *edtBrand = nullptr;         // "公司品牌："
    QLineEdit *edtMainProducts = nullptr;  // "主要产品："
    QLineEdit *edtBusinessScope = nullptr; // "经营范围："
    QLineEdit *edtUserName = nullptr;      // "账号："
    QLineEdit *edtUserPwd = nullptr;       // "密码："
    QComboBox *cbbAudit = nullptr;         // "审核：" "通过" / "不通过"
    QLineEdit *edtEmail = nullptr;         // "邮箱号："
    QPlainTextEdit *mmoRemark = nullptr;   // "备    注："
    QPushButton *btnOK = nullptr;          // "确定"
    QPushButton *btnCancel = nullptr;      // "取消"

    void ShowSupplier(const TYunSuppliers &supplier);
    // The checks; OK closes the dialog.
    void btnOKClick();
    // The typed values (texts trimmed) into the record.
    void ReadInto(TYunSuppliers &supplier) const;

private:
    TYunSuppliersMan *m_man;
    QString m_id;
};

// The dialog over a new supplier (supplier none: made in the catalogue's table on OK, not yet saved) or a change
// of the given one; true on OK with the record holding the typed values. False without the catalogue's table.
bool EditCloudSupplier(TYunSuppliersMan *man, TYunSuppliers *&supplier, const QString &categoryName);

} // namespace senvara::cloud
