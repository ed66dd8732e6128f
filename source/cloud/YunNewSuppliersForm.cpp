/*
 * Builds the dialog for one cloud supplier and moves its values between widgets and record.
 * EditCloudSupplier is the way in: it creates the dialog, sets the category text, lets
 * ShowSupplier fill the fields when a record is given, and runs the dialog modally. OK leads to
 * btnOKClick, which accepts only after its checks pass; then ReadInto writes the fields to the
 * record. ShowSupplier and ReadInto mirror each other, so a field added to one belongs in the
 * other; the password is the exception and goes only from dialog to record.
 */
#include "cloud/YunNewSuppliersForm.h"

#include "basedata/organisation/PasswordHash.h"
#include "basedata/organisation/RegisterFormParts.h"
#include "basedata/organisation/RegisterValues.h"
#include "cloud/YunSuppliers.h"
#include "cloud/YunSuppliersMan.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::organisation;
using namespace senvara::platform;

namespace senvara::cloud {

namespace {

// One constant for the audit list, ShowSupplier and ReadInto, because ReadInto recognises a passed
// audit by comparing this text.
const QString kPassed = QStringLiteral("通过");

} // namespace

TYunNewSuppliersForm::TYunNewSuppliersForm(TYunSuppliersMan *man, const QString &supplierId, QWidget *parent)
    : QDialog(parent), m_man(man), m_id(supplierId)
{
    setWindowTitle(QStringLiteral("供应商详细信息"));
    setObjectName(QStringLiteral("YunNewSuppliersForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("详细资料"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlClient"));
    SetPanelColour(panel, OddRowColor());
    SetPanelColour(this, OddRowColor());
    auto *grid = new QGridLayout(panel);

    // Every text is as long as its column takes.
    const db::TIoDataTable *table = man ? man->CompanyTable() : nullptr;
    // The column's size becomes the edit's maximum length. Without a table, or when the size is
    // not positive, 50 is used: a column of 20 gives 20, a size of -1 gives 50.
    const auto edit = [table](const char *name, const char *column) {
        const int width = table ? table->FieldSize(QString::fromLatin1(column)) : -1;
        return NewFieldEdit(name, width > 0 ? width : 50);
    };
    edtSupType = edit("edtSupType", "INDEXID");
    edtSupType->setEnabled(false);
    edtSupUnt = edit("edtSupUnt", "COMPANYNAME");
    edtSupContact = edit("edtSupContact", "CONTACT");
    edtTel = edit("edtTel", "TEL");
    cbbSex = new QComboBox;
    cbbSex->setObjectName(QStringLiteral("cbbSex"));
    cbbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    edtAge = NewFieldEdit("edtAge", 3);
    // The last argument is the number of decimals: age takes whole numbers, the registered capital
    // below takes two decimals.
    MakeNumberField(edtAge, kMinAge, kMaxAge, 0);
    edtFaxNum = edit("edtFaxNum", "FAXNUM");
    edtSupAddr = edit("edtSupAddr", "COMPANYADDR");
    edtLegalPeo = edit("edtLegalPeo", "LEGALPEO");
    edtLegalTel = edit("edtLegalTel", "LEGALTEL");
    edtTaxNo = edit("edtTaxNo", "TAXNO");
    cbbBankName = new QComboBox;
    cbbBankName->setObjectName(QStringLiteral("cbbBankName"));
    // The list has no entries of its own, so the bank name is typed; the length limit therefore
    // sits on the combo box's inner line edit.
    cbbBankName->setEditable(true);
    cbbBankName->lineEdit()->setMaxLength(table ? std::max(1, table->FieldSize(QStringLiteral("BANKNAME"))) : 50);
    edtBankNo = edit("edtBankNo", "BANKNO");
    edtType = edit("edtType", "COMPANYTYPE");
    cbbGrade = new QComboBox;
    cbbGrade->setObjectName(QStringLiteral("cbbGrade"));
    cbbGrade->addItems({QStringLiteral("高"), QStringLiteral("中"), QStringLiteral("低")});
    edtContractTel = edit("edtContractTel", "CONTACTMTEL");
    edtQQ = edit("edtQQ", "QQ");
    edtProvince = edit("edtProvince", "PROVINCE");
    edtCity = edit("edtCity", "CITY");
    dtpFoundedDate = new QDateEdit(QDate::currentDate());
    dtpFoundedDate->setObjectName(QStringLiteral("dtpFoundedDate"));
    dtpFoundedDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpFoundedDate->setCalendarPopup(true);
    edtRegCapital = NewFieldEdit("edtRegCapital", 20);
    MakeNumberField(edtRegCapital, 0, 1e15, 2);
    edtBrand = edit("edtBrand", "BRAND");
    edtMainProducts = edit("edtMainProducts", "MAINPRODUCTS");
    edtBusinessScope = edit("edtBusinessScope", "BUSINESSSCOPE");
    edtUserName = edit("edtUserName", "USERNAME");
    // Limits the password as typed and is not taken from the column, since the record receives the
    // result of HashPassword and not this text.
    edtUserPwd = NewFieldEdit("edtUserPwd", 64);
    edtUserPwd->setEchoMode(QLineEdit::Password);
    edtUserPwd->setPlaceholderText(QStringLiteral("不修改请留空"));
    cbbAudit = new QComboBox;
    cbbAudit->setObjectName(QStringLiteral("cbbAudit"));
    // The blank first entry is what a new supplier starts with. ReadInto treats it like "不通过" and
    // stores 1, the column's default.
    cbbAudit->addItems({QString(), kPassed, QStringLiteral("不通过")});
    edtEmail = edit("edtEmail", "EMAIL");
    mmoRemark = new QPlainTextEdit;
    mmoRemark->setObjectName(QStringLiteral("mmoRemark"));
    mmoRemark->setMaximumHeight(60);

    int row = 0;
    const auto pair = [&](const char *caption, QWidget *w) {
        const int r = row / 2, c = (row % 2) * 2;
        grid->addWidget(new QLabel(QString::fromUtf8(caption)), r, c);
        grid->addWidget(w, r, c + 1);
        ++row;
    };
    pair("所属分类*：", edtSupType);
    pair("单位名称*：", edtSupUnt);
    pair("联系人姓名*：", edtSupContact);
    pair("公司电话*：", edtTel);
    pair("性    别：", cbbSex);
    pair("年龄：", edtAge);
    pair("手机号码*：", edtContractTel);
    pair("  QQ号码：", edtQQ);
    pair("传真号码：", edtFaxNum);
    pair("邮箱号：", edtEmail);
    pair("法人代表：", edtLegalPeo);
    pair("法人电话：", edtLegalTel);
    pair("企业类型：", edtType);
    pair("资质等级：", cbbGrade);
    pair("公司省份：", edtProvince);
    pair("市：", edtCity);
    pair("单位地址：", edtSupAddr);
    pair("成立日期：", dtpFoundedDate);
    pair("注册资金：", edtRegCapital);
    pair("税务登记号：", edtTaxNo);
    pair("开户银行：", cbbBankName);
    pair("银行账号：", edtBankNo);
    pair("公司品牌：", edtBrand);
    pair("主要产品：", edtMainProducts);
    pair("经营范围：", edtBusinessScope);
    pair("审核：", cbbAudit);
    pair("账号：", edtUserName);
    pair("密码：", edtUserPwd);
    const int last = (row + 1) / 2;
    grid->addWidget(new QLabel(QStringLiteral("备    注：")), last, 0);
    grid->addWidget(mmoRemark, last, 1, 1, 3);
    layout->addWidget(panel);
    // Sets btnOK and btnCancel, so it has to come before the two connects.
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because sizeHint only covers the whole form once all fields are laid out.
    resize(640, sizeHint().height());
}

void TYunNewSuppliersForm::ShowSupplier(const TYunSuppliers &s)
{
    edtSupUnt->setText(s.CompanyName);
    edtSupContact->setText(s.ConTact);
    edtTel->setText(s.Tel);
    // Any stored value other than "女", an empty one included, selects "男".
    cbbSex->setCurrentIndex(s.Sex == QStringLiteral("女") ? 1 : 0);
    // An age of 0 counts as not given and shows as an empty field; the registered capital is
    // treated the same way.
    edtAge->setText(s.Age != 0 ? QString::number(s.Age) : QString());
    edtFaxNum->setText(s.FaxNum);
    edtSupAddr->setText(s.ComPanyAddr);
    edtLegalPeo->setText(s.LegalPeo);
    edtLegalTel->setText(s.LegalTel);
    edtTaxNo->setText(s.TaxNo);
    cbbBankName->setCurrentText(s.BankName);
    edtBankNo->setText(s.BankNo);
    edtType->setText(s.ComPanyType);
    // findText returns -1 for an empty or unknown grade; max turns that into 0, so the first entry
    // "高" is selected.
    cbbGrade->setCurrentIndex(std::max(0, cbbGrade->findText(s.Grade)));
    edtContractTel->setText(s.ConTactMTel);
    edtQQ->setText(s.QQ);
    edtProvince->setText(s.Province);
    edtCity->setText(s.City);
    if (s.FoundedDate.isValid())
        dtpFoundedDate->setDate(s.FoundedDate);
    edtRegCapital->setText(s.RegCapital != 0 ? QString::number(s.RegCapital) : QString());
    edtBrand->setText(s.Brand);
    edtMainProducts->setText(s.MainProducts);
    edtBusinessScope->setText(s.BusinessScope);
    edtUserName->setText(s.UserName);
    // Must stay empty here: ReadInto takes any text in this field as a new password, so a stored
    // hash shown here would be hashed again on OK.
    edtUserPwd->clear();
    cbbAudit->setCurrentText(s.Audit == 0 ? kPassed : QStringLiteral("不通过"));
    edtEmail->setText(s.Email);
    mmoRemark->setPlainText(s.Remark);
}

// The checks run from cheap to costly, with empty fields tested before the database is asked for
// the name. Each failure returns without accept, so the dialog stays open with the input intact.
void TYunNewSuppliersForm::btnOKClick()
{
    const std::pair<QLineEdit *, const char *> required[] = {
        {edtSupType, "请输入供应商所属分类!"},
        {edtSupUnt, "请输入供应商单位名称!"},
        {edtSupContact, "请输入供应商联系人姓名!"},
        {edtTel, "请输入供应商电话号码!"},
    };
    // Blanks alone count as empty. The first failing field in array order is reported, one message
    // at a time.
    for (const auto &[field, message] : required)
        if (field->text().trimmed().isEmpty()) {
            HintBox(QString::fromUtf8(message));
            field->setFocus();
            return;
        }
    // A name check that cannot be asked stops here (the error is shown), as any failed check does.
    if (m_man && m_man->NameTaken(edtSupUnt->text(), m_id)) {
        HintBox(QStringLiteral("单位名称已存在!"));
        edtSupUnt->setFocus();
        return;
    }
    // Only the verdict matters here; the value read is discarded and ReadInto takes it from the
    // fields again.
    double number = 0;
    if (!ReadNumberField(edtAge, QStringLiteral("年龄"), number) ||
        !ReadNumberField(edtRegCapital, QStringLiteral("注册资金"), number))
        return;
    // The remark is the one text without a length of its own in the dialog.
    TYunSuppliers probe(m_man ? m_man->CompanyTable() : nullptr);
    // Trimmed just as ReadInto does it, so the text measured is the text that will be stored. The
    // probe is a scratch record, made with the company table for the width check, and the supplier
    // itself is not touched.
    probe.Remark = mmoRemark->toPlainText().trimmed();
    const QString refusal = TextWidthRefusal(probe, {{QStringLiteral("REMARK"), QStringLiteral("备注")}});
    if (!refusal.isEmpty()) {
        HintBox(refusal);
        mmoRemark->setFocus();
        return;
    }
    accept();
}

// Does no checking and relies on btnOKClick having accepted the input. The category text is not
// written back, and columns without a field in the dialog keep their values.
void TYunNewSuppliersForm::ReadInto(TYunSuppliers &s) const
{
    s.CompanyName = edtSupUnt->text().trimmed();
    s.ConTact = edtSupContact->text().trimmed();
    s.Tel = edtTel->text().trimmed();
    s.Sex = cbbSex->currentText();
    s.Age = TypedInteger(edtAge->text());
    s.FaxNum = edtFaxNum->text().trimmed();
    s.ComPanyAddr = edtSupAddr->text().trimmed();
    s.LegalPeo = edtLegalPeo->text().trimmed();
    s.LegalTel = edtLegalTel->text().trimmed();
    s.TaxNo = edtTaxNo->text().trimmed();
    s.BankName = cbbBankName->currentText().trimmed();
    s.BankNo = edtBankNo->text().trimmed();
    s.ComPanyType = edtType->text().trimmed();
    s.Grade = cbbGrade->currentText();
    s.ConTactMTel = edtContractTel->text().trimmed();
    s.QQ = edtQQ->text().trimmed();
    s.Province = edtProvince->text().trimmed();
    s.City = edtCity->text().trimmed();
    s.FoundedDate = dtpFoundedDate->date();
    // An empty field gives 0, which ShowSupplier turns back into an empty field.
    s.RegCapital = edtRegCapital->text().trimmed().toDouble();
    s.Brand = edtBrand->text().trimmed();
    s.MainProducts = edtMainProducts->text().trimmed();
    s.BusinessScope = edtBusinessScope->text().trimmed();
    s.UserName = edtUserName->text().trimmed();
    // Tested and hashed untrimmed, so blanks are part of the password. When the field is empty,
    // UserPwd is left as it is.
    if (!edtUserPwd->text().isEmpty())
        s.UserPwd = HashPassword(edtUserPwd->text());
    // Only "通过" gives 0; both "不通过" and the blank entry give 1.
    s.Audit = cbbAudit->currentText() == kPassed ? 0 : 1;
    s.Email = edtEmail->text().trimmed();
    s.Remark = mmoRemark->toPlainText().trimmed();
}

bool EditCloudSupplier(TYunSuppliersMan *man, TYunSuppliers *&supplier, const QString &categoryName)
{
    db::TIoDataTable *table = man ? man->CompanyTable() : nullptr;
    if (!table)
        return false;
    // For a new supplier the ID is empty, so the name check has no record to leave out.
    TYunNewSuppliersForm dlg(man, supplier ? supplier->ID : QString());
    // categoryName must not be blank: btnOKClick requires this text, and the user cannot type into
    // the disabled field.
    dlg.edtSupType->setText(categoryName);
    if (supplier)
        dlg.ShowSupplier(*supplier);
    // Cancelling returns before a record is made or changed, so a new supplier leaves nothing
    // behind in the table and an existing one keeps its values.
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    // supplier is a reference, so the caller receives the new record through it. The cast gives
    // null if the table makes records of another type, and the call then returns false.
    if (!supplier)
        supplier = qobject_cast<TYunSuppliers *>(table->NewRecord());
    if (!supplier)
        return false;
    dlg.ReadInto(*supplier);
    return true;
}

} // namespace senvara::cloud
