#pragma once
// "供应商详细信息" / "买家详细信息": the dialog of a new or changed company of either register (the register's
// party names the title and the messages; only suppliers carry the tax fields).
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace senvara::organisation {

class TCompanyMan;
class TCompanyRecord;
class TSuppliersMan;
class TSuppliers;

class TNewSuppliersForm : public QDialog {
    Q_OBJECT
public:
    // companyId: the company being changed (empty for a new one), left out of the name check.
    TNewSuppliersForm(TCompanyMan *man, const QString &companyId, QWidget *parent = nullptr);

    QLineEdit *edtCategory = nullptr;       // "所属分类*：" (disabled)
    QLineEdit *edtCompanyName = nullptr;    // "单位名称*："
    QLineEdit *edtContact = nullptr;        // "联系人姓名*："
    QLineEdit *edtTel = nullptr;            // "电话号码*："
    QComboBox *cbSex = nullptr;             // "性    别："
    QLineEdit *edtAge = nullptr;            // "年龄："
    QLineEdit *edtFax = nullptr;            // "传真号码："
    QLineEdit *edtAddress = nullptr;        // "单位地址："
    QLineEdit *edtLegalPeo = nullptr;       // "法人代表："
    QLineEdit *edtTaxNo = nullptr;          // "税务登记号："
    QPlainTextEdit *mmRemark = nullptr;     // "备    注："
    QComboBox *cbBankName = nullptr;        // "开户银行：" (free text)
    QLineEdit *edtBankNo = nullptr;         // "银行账号："
    QComboBox *cbTaxKind = nullptr;         // "纳税类型：" (suppliers only)
    QLineEdit *edtTaxRate = nullptr;        // "综合税率：" ... "%" (suppliers only)
    QLineEdit *edtProject = nullptr;        // "所属项目：" the project the company stands for (read only)
    QPushButton *btnProject = nullptr;      // "..." the project picker
    QPushButton *btnClearProject = nullptr; // "清除" stands for no project
    QPushButton *btnOK = nullptr;           // "确定"
    QPushButton *btnCancel = nullptr;       // "取消"

    void ShowCompany(const TCompanyRecord &company);
    // Category, name, contact and telephone must be given, and the name must be no other company's.
    void btnOKClick();
    // The typed values (trimmed) into the record.
    void ReadInto(TCompanyRecord &company) const;
    // "...": the project picked in the workspace's picker becomes the company's.
    void btnProjectClick();

private:
    void SetProject(const QString &proNo);
    QString Party() const;

    TCompanyMan *m_man;
    QString m_id;
    QString m_proNo;
};

// The details dialog: a new company of the register's table (company none) or a change of the given one. On
// OK the company holds the typed values (a new one is created in the table, not yet saved) and the result is
// true. False without the register's table.
bool ShowCompanyEditor(TCompanyMan *man, TCompanyRecord *&company, const QString &categoryText);
bool ShowSupplierEditor(TSuppliersMan *man, TSuppliers *&supplier, const QString &categoryText);

} // namespace senvara::organisation
