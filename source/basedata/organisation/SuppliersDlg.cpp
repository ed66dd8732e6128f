/*
 * Builds the details dialog of one company, checks what was typed and copies it into a record.
 * ShowCompanyEditor runs the whole path: it constructs the form, fills it from an existing record,
 * runs it modally and calls ReadInto after OK. btnOKClick stands between the OK button and
 * accept(), so ReadInto works on values that have passed its checks. The manager supplies the
 * register's wording, the name check and the project picker, and the form copes with having none.
 * Saving the record is left to the caller.
 */
#include "basedata/organisation/SuppliersDlg.h"

#include "basedata/organisation/CompanyTables.h"
#include "basedata/organisation/RegisterFormParts.h"
#include "basedata/organisation/RegisterValues.h"
#include "basedata/organisation/SuppliersMan.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::organisation {

namespace {

const QStringList &TaxKinds()
{
    static const QStringList kinds{QStringLiteral("未核实"), QStringLiteral("小规模纳税人"),
                                   QStringLiteral("一般纳税人")};
    return kinds;
}

} // namespace

TNewSuppliersForm::TNewSuppliersForm(TCompanyMan *man, const QString &companyId, QWidget *parent)
    : QDialog(parent), m_man(man), m_id(companyId)
{
    setWindowTitle(Party() + QStringLiteral("详细信息"));
    setObjectName(QStringLiteral("NewSuppliersForm"));
    auto *layout = new QVBoxLayout(this);
    auto *panel = new QWidget(this);
    SetPanelColour(panel, QColor(213, 229, 250));
    auto *grid = new QGridLayout(panel);
    edtCategory = NewFieldEdit("edtCategory", 200);
    // Not for typing: ShowCompanyEditor fills it after construction, and btnOKClick refuses an
    // empty one.
    edtCategory->setEnabled(false);
    edtCompanyName = NewFieldEdit("edtCompanyName", 100);
    edtContact = NewFieldEdit("edtContact", 500);
    edtTel = NewFieldEdit("edtTel", 50);
    cbSex = new QComboBox;
    cbSex->setObjectName(QStringLiteral("cbSex"));
    cbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    edtAge = NewFieldEdit("edtAge", 3);
    MakeNumberField(edtAge, kMinAge, kMaxAge, 0);
    edtFax = NewFieldEdit("edtFax", 50);
    edtAddress = NewFieldEdit("edtAddress", 100);
    edtLegalPeo = NewFieldEdit("edtLegalPeo", 500);
    edtTaxNo = NewFieldEdit("edtTaxNo", 50);
    mmRemark = new QPlainTextEdit;
    mmRemark->setObjectName(QStringLiteral("mmRemark"));
    mmRemark->setMaximumHeight(70);
    cbBankName = new QComboBox;
    cbBankName->setObjectName(QStringLiteral("cbBankName"));
    // Must come before lineEdit() below, which is null while a combo box is not editable.
    cbBankName->setEditable(true);
    cbBankName->lineEdit()->setMaxLength(50);
    cbBankName->addItems({QString(), QStringLiteral("中国工商银行"), QStringLiteral("中国农业银行"),
                          QStringLiteral("中国银行"), QStringLiteral("中国建设银行"), QStringLiteral("交通银行")});
    edtBankNo = NewFieldEdit("edtBankNo", 50);
    cbTaxKind = new QComboBox;
    cbTaxKind->setObjectName(QStringLiteral("cbTaxKind"));
    cbTaxKind->addItem(QString());
    cbTaxKind->addItems(TaxKinds());
    edtTaxRate = NewFieldEdit("edtTaxRate", 50);
    edtProject = NewFieldEdit("edtProject", 50);
    edtProject->setReadOnly(true);
    btnProject = new QPushButton(QStringLiteral("..."));
    btnProject->setObjectName(QStringLiteral("btnProject"));
    btnProject->setFixedWidth(28);
    btnProject->setEnabled(m_man && m_man->PickProject);
    btnClearProject = new QPushButton(QStringLiteral("清除"));
    btnClearProject->setObjectName(QStringLiteral("btnClearProject"));
    auto *project = new QHBoxLayout;
    project->addWidget(edtProject);
    project->addWidget(btnProject);
    project->addWidget(btnClearProject);

    int row = 0;
    // Places the next caption and field, two pairs to a grid row: captions in columns 0 and 2,
    // fields in 1 and 3. The sixth pair (row = 5) gets r = 2 and c = 2, so its field lands in
    // column 3. A layout, when given, is placed instead of the widget.
    auto pair = [&](const QString &caption, QWidget *w, QLayout *l = nullptr) {
        const int r = row / 2, c = (row % 2) * 2;
        grid->addWidget(new QLabel(caption), r, c);
        if (l)
            grid->addLayout(l, r, c + 1);
        else
            grid->addWidget(w, r, c + 1);
        ++row;
    };
    pair(QStringLiteral("所属分类*："), edtCategory);
    pair(QStringLiteral("单位名称*："), edtCompanyName);
    pair(QStringLiteral("联系人姓名*："), edtContact);
    pair(QStringLiteral("电话号码*："), edtTel);
    pair(QStringLiteral("性    别："), cbSex);
    pair(QStringLiteral("年龄："), edtAge);
    pair(QStringLiteral("传真号码："), edtFax);
    pair(QStringLiteral("单位地址："), edtAddress);
    pair(QStringLiteral("法人代表："), edtLegalPeo);
    pair(QStringLiteral("税务登记号："), edtTaxNo);
    pair(QStringLiteral("开户银行："), cbBankName);
    pair(QStringLiteral("银行账号："), edtBankNo);
    // The two tax pairs fill one whole grid row, so the project starts in the left column with or
    // without them, as pair 15 or 13.
    if (m_man && m_man->Info().TaxFields) {
        auto *rate = new QHBoxLayout;
        rate->addWidget(edtTaxRate);
        rate->addWidget(new QLabel(QStringLiteral("%")));
        pair(QStringLiteral("纳税类型："), cbTaxKind);
        pair(QStringLiteral("综合税率："), nullptr, rate);
    } else {
        // a register without tax columns: the fields are kept (owned, hidden) but not offered
        for (QWidget *w : {static_cast<QWidget *>(cbTaxKind), static_cast<QWidget *>(edtTaxRate)}) {
            // Left out of the grid, the two widgets have no parent yet; this makes the dialog
            // delete them. They must exist in any case, because ShowCompany writes to them.
            w->setParent(this);
            w->hide();
        }
    }
    pair(QStringLiteral("所属项目："), nullptr, project);
    // Rounds up to the first free grid row below a half-filled one: 13 pairs give 7, 15 give 8.
    const int last = (row + 1) / 2;
    grid->addWidget(new QLabel(QStringLiteral("备    注：")), last, 0);
    grid->addWidget(mmRemark, last, 1, 1, 3);
    layout->addWidget(panel);
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnProject, &QPushButton::clicked, this, Guarded([this] { btnProjectClick(); }));
    connect(btnClearProject, &QPushButton::clicked, this, [this] { SetProject(QString()); });
    resize(620, sizeHint().height());
}

void TNewSuppliersForm::ShowCompany(const TCompanyRecord &s)
{
    edtCompanyName->setText(s.CompanyName);
    edtContact->setText(s.ConTact);
    edtTel->setText(s.Tel);
    cbSex->setCurrentIndex(s.Sex == QStringLiteral("女") ? 1 : 0);
    edtAge->setText(s.Age != 0 ? QString::number(s.Age) : QString());
    edtFax->setText(s.FaxNum);
    edtAddress->setText(s.ComPanyAddr);
    edtLegalPeo->setText(s.LegalPeo);
    edtTaxNo->setText(s.TaxNo);
    mmRemark->setPlainText(s.Remark);
    cbBankName->setCurrentText(s.BankName);
    edtBankNo->setText(s.BankNo);
    // The blank entry is index 0 and "一般纳税人" index 3. findText gives -1 for a text that is not in
    // the list, and qMax turns that into the blank entry.
    cbTaxKind->setCurrentIndex(qMax(0, cbTaxKind->findText(s.Value(QStringLiteral("TaxKind")).toString())));
    edtTaxRate->setText(s.Value(QStringLiteral("TaxRate")).toString());
    SetProject(s.Value(QStringLiteral("ProNo")).toString());
}

QString TNewSuppliersForm::Party() const
{
    return m_man && !m_man->Info().PartyName.isEmpty() ? m_man->Info().PartyName : QStringLiteral("供应商");
}

// The one place that sets m_proNo, so the number shown and the number ReadInto stores stay the
// same. An empty argument means no project.
void TNewSuppliersForm::SetProject(const QString &proNo)
{
    m_proNo = proNo.trimmed();
    edtProject->setText(m_proNo);
}

void TNewSuppliersForm::btnProjectClick()
{
    QString proNo, name;
    // When the picker returns false or a blank number, the current project stays; btnClearProject
    // is the way to remove it.
    if (m_man && m_man->PickProject && m_man->PickProject(proNo, name) && !proNo.trimmed().isEmpty())
        SetProject(proNo);
}

// Checks in turn the required fields, the name, the remark's length and the age. The first failure
// returns before accept(), which leaves the dialog open.
void TNewSuppliersForm::btnOKClick()
{
    const struct {
        QWidget *field;
        QString text;
        const char *message;
    } required[] = {
        {edtCategory, edtCategory->text(), "所属分类"},
        {edtCompanyName, edtCompanyName->text(), "单位名称"},
        {edtContact, edtContact->text(), "联系人姓名"},
        {edtTel, edtTel->text(), "电话号码"},
    };
    for (const auto &r : required)
        if (r.text.trimmed().isEmpty()) {
            HintBox(QStringLiteral("请输入") + Party() + QString::fromUtf8(r.message) + QLatin1Char('!'));
            r.field->setFocus();
            return;
        }
    // m_id keeps the company's own record out of the search, so an unchanged name passes when
    // editing.
    if (m_man && m_man->NameTaken(edtCompanyName->text(), m_id)) {
        HintBox(QStringLiteral("单位名称已存在!"));
        edtCompanyName->setFocus();
        return;
    }
    // QPlainTextEdit has no length limit of its own, so the trimmed text, which is what ReadInto
    // stores, is measured here: 500 characters pass, 501 do not.
    if (mmRemark->toPlainText().trimmed().size() > 500) {
        HintBox(QStringLiteral("备注不能超过500个字符！"));
        mmRemark->setFocus();
        return;
    }
    double age = 0; // "abc" or "-5" is said, not stored as 0 or -5
    // Used as a check alone: the number in age is dropped, and ReadInto converts the text again.
    if (!ReadNumberField(edtAge, QStringLiteral("年龄"), age))
        return;
    accept();
}

void TNewSuppliersForm::ReadInto(TCompanyRecord &s) const
{
    s.CompanyName = edtCompanyName->text().trimmed();
    s.ConTact = edtContact->text().trimmed();
    s.Tel = edtTel->text().trimmed();
    s.Sex = cbSex->currentText();
    s.Age = TypedInteger(edtAge->text());
    s.FaxNum = edtFax->text().trimmed();
    s.ComPanyAddr = edtAddress->text().trimmed();
    s.LegalPeo = edtLegalPeo->text().trimmed();
    s.TaxNo = edtTaxNo->text().trimmed();
    s.Remark = mmRemark->toPlainText().trimmed();
    s.BankName = cbBankName->currentText().trimmed();
    s.BankNo = edtBankNo->text().trimmed();
    // Without tax fields the hidden widgets are not copied, so what the record holds under these
    // names stays untouched.
    if (m_man && m_man->Info().TaxFields) {
        s.SetValue(QStringLiteral("TaxKind"), cbTaxKind->currentText());
        s.SetValue(QStringLiteral("TaxRate"), edtTaxRate->text().trimmed());
    }
    // Written even when empty, so that clearing the project also clears it in a record that had
    // one.
    s.SetValue(QStringLiteral("ProNo"), m_proNo);
}

bool ShowCompanyEditor(TCompanyMan *man, TCompanyRecord *&company, const QString &categoryText)
{
    db::TIoDataTable *table = man ? man->CompanyTable() : nullptr;
    if (!table)
        return false;
    TNewSuppliersForm dlg(man, company ? company->ID : QString());
    dlg.edtCategory->setText(categoryText);
    if (company)
        dlg.ShowCompany(*company);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    // Created after OK, so a cancelled dialog adds no record to the table.
    if (!company)
        company = qobject_cast<TCompanyRecord *>(table->NewRecord());
    if (!company)
        return false;
    dlg.ReadInto(*company);
    return true;
}

bool ShowSupplierEditor(TSuppliersMan *man, TSuppliers *&supplier, const QString &categoryText)
{
    // A TSuppliers pointer cannot bind to the TCompanyRecord *& parameter, so a local base pointer
    // goes in and is cast back. When the editor returns false, supplier is unchanged.
    TCompanyRecord *company = supplier;
    if (!ShowCompanyEditor(man, company, categoryText))
        return false;
    supplier = qobject_cast<TSuppliers *>(company);
    return supplier != nullptr;
}

} // namespace senvara::organisation
