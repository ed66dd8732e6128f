/*
 * Adapts the shared payment editor to receipts by relabelling and hiding its controls and
 * replacing how amounts are entered. A typed total is spread over the lines, automatic receipt
 * works the other way and derives the total from the lines, and a single amount can be typed into
 * its cell. Both bulk paths post the open cell, read the lines, let TPayAmounts calculate and
 * write the lines back. m_totalTyped decides whether leaving the total field still has to spread
 * it.
 */
#include "finance/ReceiveForm.h"

#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace senvara::platform;

namespace senvara::finance {

namespace {

const TPayEditorRight kRights[] = {{"SK-1", "收款单-新增"},
                                   {"SK-2", "收款单-修改"},
                                   {"SK-3", "收款单-保存"},
                                   {"SK-4", "收款单-审核"},
                                   {"SK-5", "收款单-反审核"}};

} // namespace

// The base constructor builds the whole payment editor first, so the body only adjusts existing
// controls. kRights goes to the base here and to the registration in Register, which keeps the two
// in step.
TReceiveForm::TReceiveForm(TPayRecMan &man, QWidget *parent)
    : TPayForm(man, prkReceipt, QStringLiteral("新建收款单"), QStringLiteral("收款单"), kRights, parent)
{
    setObjectName(QStringLiteral("TReceiveForm"));
    // Replaces the payment types the base filled in with a blank entry and monthly settlement.
    cbbPayType->clear();
    cbbPayType->addItems({QString(), QStringLiteral("月结")});
    edtTotal->setToolTip(QStringLiteral("回车自动填写本次收款金额"));
    tlPayList->column(tlPayListColPayable)->setCaption(QStringLiteral("已收金额"));
    tlPayList->column(tlPayListColThe)->setCaption(QStringLiteral("本次收款金额"));
    for (int c : {tlPayListColPayTotal, tlPayListColPayable, tlPayListColUnpaid, tlPayListColThe})
        tlPayList->column(c)->setDisplayFormat(QStringLiteral("0.000"));
    tlPayList->column(tlPayListColDiscount)->setVisible(false);
    tlPayList->column(tlPayListColState)->setVisible(false);
    btnLoadRec->setText(QStringLiteral("加载单据"));
    btnAutoPay->setText(QStringLiteral("自动收款"));
    // a receipt takes no stock-in, labour, fee or voucher, and has no attachments
    for (QWidget *w : std::initializer_list<QWidget *>{btnRecList, btnLaborCosts, btnOtherFee, btnFeeProof})
        w->setVisible(false);
    pages->removeTab(1);
    resize(1000, 600);
    // textEdited is raised by typing and not by setText, so a total written by the program never
    // counts as typed.
    connect(edtTotal, &QLineEdit::textEdited, this, [this] { m_totalTyped = true; });
    // leaving the field spreads what was typed; a total already spread is not spread again
    connect(edtTotal, &QLineEdit::editingFinished, this, Guarded([this] {
                if (m_totalTyped)
                    TotalEntered();
            }));
}

void TReceiveForm::TotalEntered()
{
    // Cleared before anything else, so the editingFinished that follows Enter or loss of focus
    // finds nothing left to spread.
    m_totalTyped = false;
    if (m_state == pesBrowse)
        return;
    // An amount still being edited in a cell has to reach the grid before Lines() reads it, or
    // SetLines would overwrite it.
    tlPayList->postEditor();
    TPayLines lines = Lines();
    // Text that cannot be read as a number is spread as a total of 0.
    TPayAmounts::SpreadReceipt(lines, TPayAmounts::ReadNumber(edtTotal->text()).value_or(0));
    SetLines(lines);
}

void TReceiveForm::btnAutoPayClick()
{
    if (m_state == pesBrowse)
        return;
    tlPayList->postEditor();
    TPayLines lines = Lines();
    const double total = TPayAmounts::ReceiveAll(lines);
    SetLines(lines);
    // Three decimals, matching the grid's format: 1234.5 shows as 1234.500.
    edtTotal->setText(QString::number(total, 'f', 3));
    // Drops a pending typed total, which would otherwise be spread over the amounts just filled in
    // when the field is left.
    m_totalTyped = false;
}

TAmountResult TReceiveForm::EnterCell(TPayLineValues &line, int column, double typed)
{
    // The received amount is the one column that recalculates the line here; for other columns the
    // line stays as it is. Either way the default result is returned.
    if (column == tlPayListColThe)
        TPayAmounts::ReceiveAmount(line, typed);
    return {};
}

QList<QPair<QString, QString>> TReceiveForm::KindPrintTexts() const
{
    // The receipt and payment date labels both carry the one document date, and the payee and
    // payer labels get empty text.
    return {{QStringLiteral("收款日期"), dtpDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("付款日期"), dtpDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("收款方式"), CmbKind->currentText().trimmed()},
            {QStringLiteral("收款人"), QString()},
            {QStringLiteral("本次收款总金额"), edtTotal->text().trimmed()},
            {QStringLiteral("付款人"), QString()}};
}

void TReceiveForm::Register()
{
    RegisterPayRecEditorForm<TReceiveForm>(prkReceipt, kRights);
}

void TReceiveForm::Unregister()
{
    UnregisterPayRecEditor(prkReceipt);
}

} // namespace senvara::finance
