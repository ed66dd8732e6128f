/*
 * Shows one project receipt in a dialog and passes edits to TProjectBillingMan. m_rec is the
 * dialog's own copy of the receipt as last loaded or stored, and it stays null until a new receipt
 * is first saved. SaveDocument never edits m_rec: it fills a separate record from the boxes, hands
 * both to the manager and swaps them only on success. The overrides give the base dialog the
 * document's state and actions, and RunProjectBillingForm copies the outcome back to the caller.
 */
#include "finance/ProjectBillingForm.h"

#include "finance/FinanceMan.h"
#include "finance/ProjectBilling.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "projectcost/OtherFeeMan.h"
#include "settlement/SettlementQuery.h"
#include "toolkit/GridDecimal.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace senvara::platform;

namespace senvara::finance {

TProjectBillingForm::TProjectBillingForm(TProjectBillingMan &man, const TProjectBilling *rec, QWidget *parent)
    : THeaderDocDialog(QStringLiteral("工程项目收款单"),
                       {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("保存"), QStringLiteral("取消")},
                       parent),
      m_man(man)
{
    setObjectName(QStringLiteral("ProjectBillingForm"));
    // Working on a clone leaves the caller's record untouched until the dialog closes.
    if (rec)
        m_rec = rec->CloneAs<TProjectBilling>();
    QWidget *body = Body();
    auto *g = new QGridLayout(body);
    PlacePickField(g, 0, 0, "项目部：", edtProDepartment, "edtProDepartment", btnProDepart, "btnProDepart", true);
    PlacePickField(g, 0, 2, "项目名称：", edtProName, "edtProName", btnProName, "btnProName", true);
    PlacePickField(g, 1, 0, "付款单位：", edtUnt, "edtUnt", btnUnt, "btnUnt", true);
    PlacePickField(g, 1, 2, "实际付款单位：", edtActualPayUnt, "edtActualPayUnt", btnActualPayUnt, "btnActualPayUnt");
    // 50 is the width of these columns. The project name box is left out because its text is not
    // stored; the number in m_proNo is.
    for (QLineEdit *e : {edtProDepartment, edtUnt, edtActualPayUnt})
        e->setMaxLength(50);
    edtContractAmount = NewBox(body, "edtContractAmount");
    edtFinalAmount = NewBox(body, "edtFinalAmount");
    edtCompletion = NewBox(body, "edtCompletion", 50);
    edtCompletion->setPlaceholderText(QStringLiteral("填百分比"));
    edtCollection = NewBox(body, "edtCollection");
    edtReqAmount = NewBox(body, "edtReqAmount");
    dtpActualDate = settlement::NewDateBox(body, "dtpActualDate", QDate::currentDate());
    edtActualAmount = NewBox(body, "edtActualAmount");
    PlaceField(g, 2, 0, "合同金额：", edtContractAmount);
    PlaceField(g, 2, 2, "决算金额：", edtFinalAmount);
    PlaceField(g, 3, 0, "完工进度：", edtCompletion);
    PlaceField(g, 3, 2, "累计收款：", edtCollection);
    PlaceField(g, 4, 0, "本次申请进度款：", edtReqAmount);
    PlaceField(g, 4, 2, "实际收款日期：", dtpActualDate);
    PlaceField(g, 5, 0, "实际收款金额：", edtActualAmount);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    for (QWidget *f :
         std::initializer_list<QWidget *>{edtProDepartment, btnProDepart, edtProName, btnProName, edtUnt, btnUnt,
                                          edtActualPayUnt, btnActualPayUnt, edtContractAmount, edtFinalAmount,
                                          edtCompletion, edtCollection, edtReqAmount, dtpActualDate, edtActualAmount})
        AddField(f);
    resize(640, 300);

    connect(btnProDepart, &QPushButton::clicked, this, Guarded([this] {
                QString v;
                if (ChooseText(m_man.Departments(), v, this))
                    edtProDepartment->setText(v);
            }));
    ConnectProjectPicker(btnProName, edtProName, m_proNo, m_man.Hub());
    // The inner lambda runs long after this call has ended, so it holds the box pointer by value.
    // The pointers must already be set when unitPicker is called, which is why the connections
    // follow the layout.
    const auto unitPicker = [this](QLineEdit *box) {
        return Guarded([this, box] {
            QString v;
            if (ChooseText(m_man.Units(), v, this))
                box->setText(v);
        });
    };
    connect(btnUnt, &QPushButton::clicked, this, unitPicker(edtUnt));
    connect(btnActualPayUnt, &QPushButton::clicked, this, unitPicker(edtActualPayUnt));
    // Kept last, when all boxes exist, are registered with AddField and have their pickers
    // connected.
    SetState(stBrowse);
}

TProjectBillingForm::~TProjectBillingForm() = default;

const TProjectBilling *TProjectBillingForm::Receipt() const
{
    return m_rec.get();
}

bool TProjectBillingForm::HasDocument() const
{
    return m_rec != nullptr;
}

// A receipt not yet saved counts as haNone.
int TProjectBillingForm::Audit() const
{
    return m_rec ? m_rec->Audit : haNone;
}

// This order is a contract: ShowDocument lists its amounts in it, and SaveDocument reads index 0
// as the contract amount through index 4 as the amount received. A new box here needs an entry in
// both, and a larger array in SaveDocument.
QList<QLineEdit *> TProjectBillingForm::AmountBoxes() const
{
    return {edtContractAmount, edtFinalAmount, edtCollection, edtReqAmount, edtActualAmount};
}

void TProjectBillingForm::ShowDocument()
{
    if (!m_rec)
        return;
    edtProDepartment->setText(m_rec->ProDepartment);
    m_proNo = m_rec->ProNo.trimmed();
    edtProName->setText(m_man.ProjectName(m_proNo));
    edtUnt->setText(m_rec->PayUnt);
    edtActualPayUnt->setText(m_rec->ActualPayUnt);
    const double amounts[] = {m_rec->ContractAmount, m_rec->FinalAmount, m_rec->Collection, m_rec->ReqAmount,
                              m_rec->ActualAmount};
    const QList<QLineEdit *> boxes = AmountBoxes();
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setText(QString::number(amounts[i], 'f', 2));
    edtCompletion->setText(m_rec->Completion);
    // A receipt without a valid date shows today, and the next save stores the date shown.
    dtpActualDate->setDate(m_rec->ActualDate.isValid() ? m_rec->ActualDate.date() : QDate::currentDate());
}

void TProjectBillingForm::ClearFields()
{
    for (QLineEdit *e : {edtProDepartment, edtProName, edtUnt, edtActualPayUnt, edtCompletion})
        e->clear();
    for (QLineEdit *e : AmountBoxes())
        e->clear();
    // SaveDocument takes the project from here, not from the name shown, so the number has to be
    // cleared along with the name.
    m_proNo.clear();
    dtpActualDate->setDate(QDate::currentDate());
}

bool TProjectBillingForm::SaveDocument(bool isNew)
{
    if (edtProDepartment->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择项目部!"));
        return false;
    }
    // Both are needed: the name is what the user sees, the number is what gets stored. A name
    // without a number behind it is refused.
    if (edtProName->text().trimmed().isEmpty() || m_proNo.isEmpty()) {
        HintBox(QStringLiteral("请选择项目名称!"));
        return false;
    }
    if (edtUnt->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请选择付款单位!"));
        return false;
    }
    // an amount that is no number is not taken for 0: the box is shown to the user
    double amounts[5] = {};
    const QList<QLineEdit *> boxes = AmountBoxes();
    for (int i = 0; i < boxes.size(); ++i) {
        const QString text = boxes[i]->text().trimmed();
        const projectcost::TAmountText a = projectcost::ParseAmount(text);
        // An empty box is let through and becomes 0 below; only text that cannot be parsed stops
        // the save. Nothing has been changed by then, so the user can correct the box and save
        // again.
        if (!text.isEmpty() && !a.Ok) {
            HintBox(QStringLiteral("金额输入不正确！"));
            boxes[i]->setFocus();
            return false;
        }
        amounts[i] = text.isEmpty() ? 0 : a.Value;
    }
    // An altered receipt starts as a clone, so ID, AUDIT and the other values without a box carry
    // over from m_rec.
    std::unique_ptr<TProjectBilling> rec =
        isNew ? std::make_unique<TProjectBilling>() : m_rec->CloneAs<TProjectBilling>();
    rec->ProDepartment = edtProDepartment->text().trimmed();
    rec->ProNo = m_proNo;
    rec->PayUnt = edtUnt->text().trimmed();
    rec->ActualPayUnt = edtActualPayUnt->text().trimmed();
    rec->Completion = edtCompletion->text().trimmed();
    rec->ContractAmount = amounts[0];
    rec->FinalAmount = amounts[1];
    rec->Collection = amounts[2];
    rec->ReqAmount = amounts[3];
    rec->ActualAmount = amounts[4];
    rec->ActualDate = dtpActualDate->date().startOfDay();
    // m_rec still holds the values the user was shown, which the manager needs to detect a change
    // made by someone else. If the save fails, it remains the reference for the next attempt.
    if (!m_man.Save(*rec, isNew ? nullptr : m_rec.get()))
        return false;
    // By now Save has reloaded rec from the database, so the next edit starts from that copy.
    m_rec = std::move(rec);
    return true;
}

bool TProjectBillingForm::SubmitDocument()
{
    return m_rec && m_man.Submit(*m_rec);
}

bool TProjectBillingForm::TakeBackDocument()
{
    return m_rec && m_man.TakeBackApproval(*m_rec);
}

// Acts only when the manager's last error is the stale one; after any other failure it returns
// false and m_rec stays as it was.
bool TProjectBillingForm::ReloadIfStale()
{
    if (!m_rec || m_man.LastError() != header_text::Stale)
        return false;
    m_man.Reload(*m_rec);
    return true;
}

bool RunProjectBillingForm(TProjectBillingMan &man, TProjectBilling *rec)
{
    TProjectBillingForm form(man, rec);
    // With no receipt given there is nothing to browse, so the dialog goes straight to entering a
    // new one.
    if (!rec)
        form.btnNewClick();
    RunModal(form);
    // Copies back whatever the dialog holds at closing, so the caller also sees a submit, a
    // withdrawal or a reload. A receipt created without rec is reported only through the result.
    if (rec && form.Receipt())
        rec->CopyFrom(*form.Receipt());
    return form.Receipt() != nullptr;
}

} // namespace senvara::finance
