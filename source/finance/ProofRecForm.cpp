/*
 * Shows one fee voucher in a dialog and carries it between the fields and the manager. The base
 * class drives the states and calls the overrides here to show, clear, begin, save, drop or
 * submit. m_rec holds the dialog's own copy of the stored voucher, and m_newNo the number reserved
 * for one still being entered; a successful save fills the first and empties the second.
 * RunProofRecForm starts the dialog with an existing voucher, an empty new one or another module's
 * request, and hands the result back to the caller.
 */
#include "finance/ProofRecForm.h"

#include "finance/FinanceMan.h"
#include "finance/ProofRecMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "projectcost/OtherFeeMan.h"
#include "settlement/SettlementQuery.h"
#include "shell/ModuleInterfaces.h"
#include "toolkit/GridDecimal.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace senvara::platform;

namespace senvara::finance {

TProofRecForm::TProofRecForm(TProofRecMan &man, const TProofRec *rec, QWidget *parent)
    : THeaderDocDialog(QStringLiteral("费用凭证单"),
                       {QStringLiteral("新增单据"), QStringLiteral("修改单据"), QStringLiteral("保存单据"),
                        QStringLiteral("取消单据")},
                       parent),
      m_man(man)
{
    setObjectName(QStringLiteral("ProofRecForm"));
    // The dialog works on its own clone, so the caller's voucher stays untouched until
    // RunProofRecForm copies the result back.
    if (rec)
        m_rec = rec->CloneAs<TProofRec>();
    QWidget *body = Body();
    auto *g = new QGridLayout(body);
    edtRecNo = NewBox(body, "edtRecNo", 50);
    edtRecNo->setEnabled(false);
    edtName = NewBox(body, "edtName", 100);
    PlaceField(g, 0, 0, "凭证单号", edtRecNo);
    PlaceField(g, 0, 2, "凭证摘要", edtName);
    PlacePickField(g, 1, 0, "费用类型", edtFeeKind, "edtFeeKind", btnFeeKind, "btnFeeKind");
    PlacePickField(g, 1, 2, "工程名称", edtProName, "edtProName", btnProName, "btnProName", true);
    PlacePickField(g, 2, 0, "往来单位", edtUnt, "edtUnt", btnUnt, "btnUnt", true);
    PlacePickField(g, 2, 2, "经 办 人", edtHandled, "edtHandled", btnHandled, "btnHandled");
    // These boxes are created by PlacePickField, so their limits can be set only after it has run.
    edtFeeKind->setMaxLength(50);
    edtUnt->setMaxLength(100);
    edtHandled->setMaxLength(20);
    edtAmount = NewBox(body, "edtAmount");
    edtPaid = NewBox(body, "edtPaid");
    edtPaid->setReadOnly(true);
    PlaceField(g, 3, 0, "总金额", edtAmount);
    PlaceField(g, 3, 2, "已付金额", edtPaid);
    dtpReqDate = settlement::NewDateBox(body, "dtpReqDate", QDate::currentDate());
    dtpPayDate = settlement::NewDateBox(body, "dtpPayDate", QDate::currentDate());
    PlaceField(g, 4, 0, "申请日期", dtpReqDate);
    PlaceField(g, 4, 2, "付款日期", dtpPayDate);
    mmoRemark = new QPlainTextEdit(body);
    mmoRemark->setObjectName(QStringLiteral("mmoRemark"));
    mmoRemark->setTabChangesFocus(true);
    mmoRemark->setMaximumHeight(80);
    g->addWidget(NewCaption(body, "备    注"), 5, 0, Qt::AlignTop);
    g->addWidget(mmoRemark, 5, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    // The voucher number and the paid amount are left out on purpose: neither is entered in this
    // dialog.
    for (QWidget *f :
         std::initializer_list<QWidget *>{edtName, edtFeeKind, btnFeeKind, edtProName, btnProName, edtUnt, btnUnt,
                                          edtHandled, btnHandled, edtAmount, dtpReqDate, dtpPayDate, mmoRemark})
        AddField(f);
    resize(640, 320);

    connect(btnFeeKind, &QPushButton::clicked, this, [this] { GuardUi([this] { btnFeeKindClick(); }); });
    connect(btnUnt, &QPushButton::clicked, this, [this] { GuardUi([this] { btnUntClick(); }); });
    connect(btnHandled, &QPushButton::clicked, this, [this] { GuardUi([this] { btnHandledClick(); }); });
    ConnectProjectPicker(btnProName, edtProName, m_proNo, m_man.Hub());
    // Comes last, so that any override it reaches finds all widgets built and m_rec already set.
    SetState(stBrowse);
}

TProofRecForm::~TProofRecForm() = default;

const TProofRec *TProofRecForm::Voucher() const
{
    return m_rec.get();
}

bool TProofRecForm::HasDocument() const
{
    return m_rec != nullptr;
}

int TProofRecForm::Audit() const
{
    return m_rec ? m_rec->Audit : haNone;
}

void TProofRecForm::ShowDocument()
{
    if (!m_rec)
        return;
    edtRecNo->setText(m_rec->RecNo);
    edtName->setText(m_rec->RecName);
    edtFeeKind->setText(m_rec->FeeKind);
    // The number is set together with the name, because saving reads m_proNo and never works back
    // from the name.
    m_proNo = m_rec->ProNo.trimmed();
    edtProName->setText(m_man.ProjectName(m_proNo));
    edtUnt->setText(m_rec->Unt);
    edtHandled->setText(m_rec->Handled);
    // Two decimals with a point and no grouping, whatever the locale: 1234.5 appears as 1234.50.
    edtAmount->setText(QString::number(m_rec->Amount, 'f', 2));
    edtPaid->setText(QString::number(m_rec->PaidAmount, 'f', 2));
    // A date box cannot be blank, so a voucher without a valid date shows today.
    dtpReqDate->setDate(m_rec->ReqDate.isValid() ? m_rec->ReqDate.date() : QDate::currentDate());
    dtpPayDate->setDate(m_rec->PayDate.isValid() ? m_rec->PayDate.date() : QDate::currentDate());
    mmoRemark->setPlainText(m_rec->Remark);
}

void TProofRecForm::ClearFields()
{
    for (QLineEdit *e : {edtRecNo, edtName, edtFeeKind, edtProName, edtUnt, edtHandled, edtAmount, edtPaid})
        e->clear();
    mmoRemark->clear();
    m_proNo.clear();
    dtpReqDate->setDate(QDate::currentDate());
    dtpPayDate->setDate(QDate::currentDate());
    // Runs after the clearing loop, which also empties this box. The text is blank unless BeginNew
    // has reserved a number before.
    edtRecNo->setText(m_newNo);
}

// Forgets the payee of an earlier request, so its identifier cannot reach an unrelated voucher,
// then reserves a number. An empty number means failure, and no entry may begin.
bool TProofRecForm::BeginNew()
{
    m_requestUnt.clear();
    m_requestUntId.clear();
    m_newNo = m_man.NewNumber();
    return !m_newNo.isEmpty();
}

bool TProofRecForm::BeginRequest(const shell::TProofRecord &request)
{
    if (!BeginNew())
        return false;
    // The fields are filled after the switch to stNew, so clearing them on entry cannot wipe the
    // request's values. The payee pair is likewise set after BeginNew, which empties it.
    SetState(stNew);
    edtName->setText(request.RecName);
    edtFeeKind->setText(request.FeeKind);
    m_proNo = request.ProNo.trimmed();
    edtProName->setText(m_man.ProjectName(m_proNo));
    edtUnt->setText(request.Unt);
    m_requestUnt = request.Unt.trimmed();
    m_requestUntId = request.UntID.trimmed();
    edtHandled->setText(request.Handled);
    edtAmount->setText(QString::number(request.Amount, 'f', 2));
    mmoRemark->setPlainText(request.Remark);
    return true;
}

// Checks the input, builds a separate voucher and replaces m_rec only when the manager has
// accepted it. After a refusal the old voucher, the typed fields and the reserved number all
// remain for another try.
bool TProofRecForm::SaveDocument(bool isNew)
{
    // A typed name alone is not enough: without a picked project there is no number to store.
    if (edtProName->text().trimmed().isEmpty() || m_proNo.isEmpty()) {
        HintBox(QStringLiteral("请选择项目名称！"));
        return false;
    }
    if (edtUnt->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择经办单位！"));
        return false;
    }
    // an amount that is no number is not taken for 0
    const QString amountText = edtAmount->text().trimmed();
    const projectcost::TAmountText amount = projectcost::ParseAmount(amountText);
    // An empty amount is allowed and stored as 0 below; text that does not parse is refused and
    // the focus returns to the box.
    if (!amountText.isEmpty() && !amount.Ok) {
        HintBox(QStringLiteral("总金额输入不正确！"));
        edtAmount->setFocus();
        return false;
    }
    // A change starts from a clone, so values this dialog does not write, such as the paid amount,
    // carry over.
    std::unique_ptr<TProofRec> rec = isNew ? std::make_unique<TProofRec>() : m_rec->CloneAs<TProofRec>();
    rec->RecNo = isNew ? m_newNo : m_rec->RecNo;
    rec->RecName = edtName->text().trimmed();
    rec->FeeKind = edtFeeKind->text().trimmed();
    rec->Unt = edtUnt->text().trimmed();
    if (isNew)
        rec->UntID = rec->Unt == m_requestUnt ? m_requestUntId : QString();
    rec->Handled = edtHandled->text().trimmed();
    rec->ProNo = m_proNo;
    rec->Amount = amountText.isEmpty() ? 0 : amount.Value;
    rec->ReqDate = dtpReqDate->date().startOfDay();
    rec->PayDate = dtpPayDate->date().startOfDay();
    // Cut to 500 characters without a message, as a plain text edit has no length limit of its
    // own.
    rec->Remark = mmoRemark->toPlainText().left(500);
    // The manager gets the previous voucher as well, or null for a new one, so m_rec must not be
    // replaced before this call.
    if (!m_man.Save(*rec, isNew ? nullptr : m_rec.get()))
        return false;
    m_rec = std::move(rec);
    // The number now belongs to a stored voucher; if it stayed here, DropNew would free it.
    m_newNo.clear();
    return true;
}

// Gives back a number whose voucher was never saved. Emptying it afterwards makes a second call
// harmless.
void TProofRecForm::DropNew()
{
    if (!m_newNo.isEmpty())
        m_man.FreeNumber(m_newNo);
    m_newNo.clear();
}

bool TProofRecForm::SubmitDocument()
{
    return m_rec && m_man.Submit(*m_rec);
}

bool TProofRecForm::TakeBackDocument()
{
    return m_rec && m_man.TakeBackApproval(*m_rec);
}

// Acts only when the manager's last refusal was a stale voucher; m_rec is then reloaded in place.
// Other errors leave it alone and return false.
bool TProofRecForm::ReloadIfStale()
{
    if (!m_rec || m_man.LastError() != header_text::Stale)
        return false;
    m_man.Reload(*m_rec);
    return true;
}

void TProofRecForm::btnFeeKindClick()
{
    QString kind;
    if (ChooseText(m_man.FeeKinds(), kind, this))
        edtFeeKind->setText(kind);
}

void TProofRecForm::btnUntClick()
{
    QString unt;
    // The payees offered depend on the fee kind now in its box. A name other than the request's
    // makes a new voucher drop the request's identifier: "A" with "7" changed to "B" is saved with
    // none.
    if (ChooseText(m_man.Payees(edtFeeKind->text()), unt, this))
        edtUnt->setText(unt);
}

void TProofRecForm::btnHandledClick()
{
    QString id, name;
    // Without a hub the button does nothing. Only the name is kept; the employee's id is not
    // stored.
    if (m_man.Hub() && m_man.Hub()->PickEmployee(id, name))
        edtHandled->setText(name.trimmed());
}

// A request counts only when rec is null. If no number can be reserved, the function returns false
// without showing the dialog.
bool RunProofRecForm(TProofRecMan &man, TProofRec *rec, const shell::TProofRecord *request)
{
    TProofRecForm form(man, rec);
    if (!rec) {
        if (request) {
            if (!form.BeginRequest(*request))
                return false;
        } else {
            form.btnNewClick();
            if (form.State() != THeaderDocDialog::stNew)
                return false;
        }
    }
    // The dialog's own result is not used; what counts is whether it holds a voucher. An existing
    // one therefore gives true even when nothing was changed, while a new entry that was cancelled
    // gives false.
    RunModal(form);
    if (rec && form.Voucher())
        rec->CopyFrom(*form.Voucher());
    return form.Voucher() != nullptr;
}

} // namespace senvara::finance
