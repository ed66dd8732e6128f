/*
 * Builds the editor for an advance and supplies its own versions of the base editor's steps.
 * ShowExtra copies the record into the widgets; CheckHeader, CopyExtra and StoreDocument serve the
 * way back: required fields, header values, and the manager's save with no lines. The remaining
 * amount travels one way, from record to screen, and CopyExtra leaves it alone. Printing combines
 * widget texts with amounts from m_record, so it runs only in the browse state, where unsaved
 * input cannot mix with stored amounts.
 */
#include "finance/PayAdvancesForm.h"

#include "finance/FinanceMan.h"
#include "finance/PayAmounts.h"
#include "finance/PayRecForm.h"
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using namespace senvara::platform;

namespace senvara::finance {

namespace {

// The constructor and Register both use this table, so the open form and its registration work
// from the same rights.
const TPayEditorRight kRights[] = {{"YFK-1", "预付款单-新增"},
                                   {"YFK-2", "预付款单-修改"},
                                   {"YFK-3", "预付款单-保存"},
                                   {"YFK-4", "预付款单-审核"},
                                   {"YFK-5", "预付款单-反审核"}};

QString Plain(double value)
{
    // Fixed two decimals without group separators, 1234.5 as "1234.50", so that ReadNumber can
    // parse edtTotal again in CopyExtra.
    return QString::number(value, 'f', 2);
}

} // namespace

TPayAdvancesForm::TPayAdvancesForm(TPayRecMan &man, QWidget *parent)
    : TPayRecEditor(man, prkAdvance, QStringLiteral("新建预付款单"), QStringLiteral("预付款单"), kRights, parent)
{
    setObjectName(QStringLiteral("TPayAdvancesForm"));
    QWidget *panel = HeaderPanel();
    edtMoney = new QLineEdit(panel);
    edtMoney->setObjectName(QStringLiteral("edtMoney"));
    // what is left follows from the payments that used the advance: it is shown, never typed
    edtMoney->setReadOnly(true);
    cbbPayType->addItems({QStringLiteral("现付"), QStringLiteral("拨付")});
    cbbInvoiceKind = new QComboBox(panel);
    cbbInvoiceKind->setObjectName(QStringLiteral("cbbInvoiceKind"));
    cbbInvoiceKind->addItems({QStringLiteral("无"), QStringLiteral("普票"), QStringLiteral("专票")});
    RefuseLetters({edtTotal, edtMoney});
    Put(2, 0, QStringLiteral("预付总金额："), edtTotal);
    Put(2, 2, QStringLiteral("剩余金额："), edtMoney);
    Put(2, 4, QStringLiteral("结算方式："), cbbPayType);
    Put(3, 0, QStringLiteral("发票类型："), cbbInvoiceKind);
    FinishHeader(4);

    auto *files = new QWidget(this);
    BuildAttachments(files);
    btnPrint = new QPushButton(QStringLiteral("打印"), files);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setAutoDefault(false);
    // Has to follow BuildAttachments, because the layout is looked up among what that call put
    // into files; without one, btnPrint stays outside any layout.
    if (auto *bar = files->findChild<QHBoxLayout *>())
        bar->insertWidget(3, btnPrint);
    MainLayout()->addWidget(files, 1);
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { btnPrintClick(); }));
    resize(900, 480);
}

void TPayAdvancesForm::ClearExtra()
{
    edtMoney->clear();
    // Index -1 selects nothing, which is different from choosing "无".
    cbbInvoiceKind->setCurrentIndex(-1);
}

void TPayAdvancesForm::ShowExtra(const TPayRec &record)
{
    // A kind that is not among the three entries gives -1 and leaves the box blank.
    cbbInvoiceKind->setCurrentIndex(cbbInvoiceKind->findText(record.InvoiceKind));
    edtTotal->setText(Plain(record.TotalAmount));
    // For an advance PayAmount is what is left, not what has been used.
    edtMoney->setText(Plain(record.PayAmount));
}

void TPayAdvancesForm::RefreshSummary()
{
    if (m_record)
        ShowExtra(*m_record);
}

bool TPayAdvancesForm::CheckHeader()
{
    if (edtProName->text().trimmed().isEmpty() || ProjectNo.isEmpty()) {
        HintBox(pay_text::NoProject);
        return false;
    }
    // && stops at the first failure, so a missing party is dealt with before the handler. The
    // handler has no separate identifier here, and its text serves as both arguments.
    return Require(edtUnt->text(), SupplierID, pay_text::NoAdvanceParty) &&
           Require(edtManager->text(), edtManager->text(), pay_text::NoHandler);
}

void TPayAdvancesForm::CopyExtra(TPayRec &header)
{
    header.InvoiceKind = cbbInvoiceKind->currentText();
    // the amount to the cent; what is left is recomputed by the save from the lines that used the advance
    const double typed = TPayAmounts::ReadNumber(edtTotal->text()).value_or(0);
    // Unreadable text counts as 0. Rounding goes through whole cents: 1234.567 becomes 123456.7,
    // then 123457, then 1234.57.
    header.TotalAmount = std::round(typed * 100) / 100;
}

bool TPayAdvancesForm::StoreDocument(TPayRec &header)
{
    QList<TPayLine> none;
    return m_man.SaveDocument(header, none);
}

bool TPayAdvancesForm::CheckBeforeAudit()
{
    if (m_state != pesBrowse) {
        HintBox(QStringLiteral("请保存之后再审核！"));
        return false;
    }
    return true;
}

void TPayAdvancesForm::PrepareAudit(TPayRec &)
{
    // an advance goes for approval with the settlement kind it was saved with
}

void TPayAdvancesForm::AfterUnaudit()
{
    RefreshSummary();
}

void TPayAdvancesForm::btnPrintClick()
{
    if (m_state != pesBrowse) {
        HintBox(QStringLiteral("编辑状态不能打印！"));
        return;
    }
    if (!m_record) {
        HintBox(QStringLiteral("没有选中单据，不能打印！"));
        return;
    }
    // With 1000.00 advanced and 400.00 left, 600.00 was offset.
    const double used = m_record->TotalAmount - m_record->PayAmount;
    const QList<QPair<QString, QString>> fields =
        PrintTexts({{QStringLiteral("工程名称"), edtProName->text().trimmed()},
                    {QStringLiteral("发生日期"), dtpDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
                    {QStringLiteral("付款日期"), dtpDate->date().toString(QStringLiteral("yyyy-MM-dd"))},
                    {QStringLiteral("付款方式"), CmbKind->currentText().trimmed()},
                    {QStringLiteral("结算方式"), cbbPayType->currentText().trimmed()},
                    {QStringLiteral("付款人"), QString()},
                    {QStringLiteral("预付总金额"), Plain(m_record->TotalAmount)},
                    {QStringLiteral("剩余金额"), Plain(m_record->PayAmount)},
                    {QStringLiteral("冲抵金额"), Plain(used)}});
    // A null hub or a report that returns false ends here, so the log records only prints reported
    // as done.
    if (!m_man.Hub() || !PrintPayRecReport(*m_man.Hub(), 103, fields, nullptr))
        return;
    m_man.WriteLog(m_record->PayRecNo.trimmed(), QStringLiteral("打印：") + Caption());
}

void TPayAdvancesForm::Register()
{
    RegisterPayRecEditorForm<TPayAdvancesForm>(prkAdvance, kRights);
}

void TPayAdvancesForm::Unregister()
{
    UnregisterPayRecEditor(prkAdvance);
}

} // namespace senvara::finance
