/*
 * Keeps the number prefix of each document type in an ini file and lets the user edit most of them
 * in a dialog. One table drives both halves: it supplies the section, the default, the two lookup
 * numbers and, where there is one, the input field. Showing the dialog loads the stored texts; OK
 * checks the typed ones against each other and against the stored prefixes that have no visible
 * field, and only then writes and closes. The dialog works on an options object it is handed
 * before it is shown. Lookups read the ini object again on each call, so no second copy of the
 * prefixes has to be kept in step.
 */
#include "shell/AppOption.h"

#include "platform/core/DialogButtons.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "shell/ShellColours.h"
#include "util/PathUtils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::shell {

namespace {

// Each document type has its own ini section with this same key in it. With another key the stored
// prefixes would no longer be found and the defaults would come back.
const QString kPrefixKey = QStringLiteral("Prefix");
const QColor kDialogColour(213, 229, 250);

// Indexed directly by TPrefixSetting, so rows must stay in the order of that enumeration. A kind
// or finance number of 0 means the row can't be found by that number. Rows without a field name
// get no input in the dialog, yet their prefixes still count in the duplicate check, so a new
// default must differ from all the others.
const TPrefixInfo kPrefixes[psPrefixCount] = {
    {"Budget", "YS", 1, 0, "edtBudgetPrefix", "预算单前缀：", false},
    {"Purchase", "CG", 2, 0, "edtPurchasePrefix", "采购单前缀：", false},
    {"Collar", "CK", 3, 0, "edtCollarPrefix", "出库单前缀：", false},
    {"ReturnMat", "FK", 4, 0, "edtReturnMatPrefix", "返库单前缀：", false},
    {"Allocation", "DB", 5, 0, "edtAllocationPrefix", "调拨单前缀：", false},
    {"StockMat", "PD", 6, 0, "edtStockMatPrefix", "盘点单前缀：", false},
    {"MatStorage", "RK", 7, 0, "edtMatStoragePrefix", "入库单前缀：", false},
    {"MatsReturn", "TH", 8, 0, "edtMatsReturnPrefix", "退货单前缀：", false},
    {"DirectInOut", "ZJZC", 9, 0, "edtDirectInOutPrefix", "直进直出单前缀：", false},
    {"Pay", "ZF", 10, 1, "edtPayPrefix", "支付单前缀：", false},
    {"Collection", "SK", 11, 2, "edtCollectionPrefix", "收款单前缀：", false},
    {"PartyAMatStorage", "JGCRK", 12, 0, "edtPartyAMatStoragePrefix", "甲供材入库单前缀：", false},
    {"PartyAMatsReturn", "JGCTH", 13, 0, "edtPartyAMatsReturnPrefix", "甲供材退货单前缀：", false},
    {"LOSS", "SH", 14, 0, nullptr, nullptr, false},
    {"PURCHASEREQUISITION", "SQCG", 15, 0, "edtPurchaseRequisitionPrefix", "申请采购单前缀：", false},
    {"XS", "XS", 16, 0, "edtXS", "销售单前缀：", true},
    {"XSTH", "XSTH", 17, 0, "edtXSTH", "销售退货单前缀：", true},
    {"PAYADVANCES", "YFK", 0, 3, nullptr, nullptr, false},
};

} // namespace

const TPrefixInfo &PrefixInfo(TPrefixSetting setting)
{
    return kPrefixes[setting];
}

// The loss and advance payment rows have no label in the table, so their names are given here. The
// others reuse the dialog label without its full-width colon: "预算单前缀：" becomes "预算单前缀", ready to
// stand inside a message.
QString PrefixName(TPrefixSetting setting)
{
    if (setting == psLoss)
        return QStringLiteral("损耗单前缀");
    if (setting == psPayAdvances)
        return QStringLiteral("预付款单前缀");
    QString label = QString::fromUtf8(kPrefixes[setting].label);
    if (label.endsWith(QStringLiteral("：")))
        label.chop(1);
    return label;
}

// ---- options --------------------------------------------------------------------------------------------------

TAppOption::TAppOption() : TAppOption(ExpandPath(QStringLiteral("$APPDIR\\Conf\\AppOtion.ini"))) {}

TAppOption::TAppOption(const QString &fileName) : m_ini(fileName) {}

// The default of the table is passed as the fallback, so a file without an entry for Budget gives
// "YS". The text comes back as stored; upper case is applied by the lookups by number.
QString TAppOption::Prefix(TPrefixSetting setting) const
{
    const TPrefixInfo &info = kPrefixes[setting];
    return m_ini.ReadString(QLatin1String(info.section), kPrefixKey, QString::fromUtf8(info.defaultPrefix));
}

void TAppOption::SetPrefix(TPrefixSetting setting, const QString &text)
{
    m_ini.WriteString(QLatin1String(kPrefixes[setting].section), kPrefixKey, text);
}

// Returns the message for the first faulty typed prefix in table order, or an empty string when
// all pass; faulty may be null and is written only on a fault.
QString TAppOption::CheckPrefixes(const QHash<TPrefixSetting, QString> &typed, TPrefixSetting *faulty) const
{
    QString value[psPrefixCount];
    // Typed texts replace the stored ones before anything is compared, so two prefixes can be
    // swapped in one go. Comparison is in upper case because the lookups by number hand prefixes
    // out that way.
    for (int s = 0; s < psPrefixCount; ++s)
        value[s] = typed.value(TPrefixSetting(s), Prefix(TPrefixSetting(s))).trimmed().toUpper();
    for (int s = 0; s < psPrefixCount; ++s) {
        const auto setting = TPrefixSetting(s);
        // A setting that wasn't typed is never reported itself but still takes part as the other
        // side: typing " sh " for Budget becomes "SH" and clashes with the default of the loss
        // row.
        if (!typed.contains(setting))
            continue;
        QString message;
        if (value[s].isEmpty()) {
            message = PrefixName(setting) + QStringLiteral("不能为空！");
        } else if (value[s].size() > kMaxPrefixLength) {
            message = PrefixName(setting) + QStringLiteral("不能超过%1个字符！").arg(kMaxPrefixLength);
        } else {
            for (int other = 0; other < psPrefixCount && message.isEmpty(); ++other) {
                if (other != s && value[other] == value[s])
                    message = QStringLiteral("%1与%2相同，不同单据的前缀不能相同！")
                                  .arg(PrefixName(setting), PrefixName(TPrefixSetting(other)));
            }
        }
        if (!message.isEmpty()) {
            if (faulty)
                *faulty = setting;
            return message;
        }
    }
    return {};
}

// Kind 10 gives the Pay prefix, "ZF" by default; an unknown kind gives an empty string. The test
// for a positive kind matters because the PAYADVANCES row carries 0 and would otherwise answer for
// kind 0.
QString TAppOption::PrefixOfKind(int kind) const
{
    for (int s = 0; s < psPrefixCount; ++s)
        if (kind > 0 && kPrefixes[s].kind == kind)
            return Prefix(TPrefixSetting(s)).toUpper();
    return {};
}

// Works like PrefixOfKind on the other number: 3 finds PAYADVANCES, which has no kind. Without the
// test for a positive number, 0 would match the first row, Budget.
QString TAppOption::FinancePrefix(int n) const
{
    for (int s = 0; s < psPrefixCount; ++s)
        if (n > 0 && kPrefixes[s].finance == n)
            return Prefix(TPrefixSetting(s)).toUpper();
    return {};
}

// ---- dialog ---------------------------------------------------------------------------------------------------

TAppOptionForm::TAppOptionForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("参数设置"));
    pgcOption = new QTabWidget(this);
    pgcOption->setObjectName(QStringLiteral("pgcOption"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsPrefix"));
    pgcOption->addTab(page, QStringLiteral("单号前缀"));

    // Two columns of the visible fields, the (hidden) sales fields in the last row.
    auto *grid = new QGridLayout(page);
    int visible = 0;
    int visibleCount = 0;
    for (const TPrefixInfo &info : kPrefixes)
        visibleCount += info.field && !info.hidden ? 1 : 0;
    // Rounded up so that an odd count still fits two columns. The table now has 14 visible fields,
    // hence 7 rows.
    const int rows = (visibleCount + 1) / 2;
    int hiddenColumn = 0;
    for (int s = 0; s < psPrefixCount; ++s) {
        const TPrefixInfo &info = kPrefixes[s];
        // The edit pointer of such a row is not set here, which is why the later loops test
        // m_edits before using it.
        if (!info.field)
            continue;
        auto *label = new QLabel(QString::fromUtf8(info.label), page);
        auto *edit = new QLineEdit(page);
        edit->setObjectName(QLatin1String(info.field));
        SelectContentOnEntry(edit); // the prefix shown is replaced by what is typed
        label->setBuddy(edit);
        int row, column;
        if (info.hidden) {
            row = rows;
            column = hiddenColumn++;
        } else {
            // Fills the first column downwards, then the second: with 7 rows the visible field of
            // index 13 lands in row 6, column 1. Each column takes two grid cells, label and edit,
            // so that edit sits in grid column 3.
            row = visible % rows;
            column = visible / rows;
            ++visible;
        }
        grid->addWidget(label, row, column * 2, Qt::AlignRight);
        grid->addWidget(edit, row, column * 2 + 1);
        m_labels[s] = label;
        m_edits[s] = edit;
    }
    // The empty row below the hidden fields takes the spare height, which keeps the inputs
    // together at the top.
    grid->setRowStretch(rows + 1, 1);

    auto *buttonPanel = new QWidget(this);
    buttonPanel->setObjectName(QStringLiteral("pnlButtons"));
    OkCancelButtons(this, btnOK, btnCancel, QStringLiteral("确定"), true, buttonPanel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgcOption);
    layout->addWidget(buttonPanel);

    SetPanelColour(pgcOption, kDialogColour);
    SetPanelColour(page, kDialogColour);
    SetPanelColour(buttonPanel, kDialogColour);

    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Loading here means each showing starts from the stored prefixes, so texts left over from a
// cancelled round are replaced.
void TAppOptionForm::showEvent(QShowEvent *event)
{
    for (int s = 0; s < psPrefixCount; ++s) {
        if (m_edits[s] && kPrefixes[s].hidden) {
            m_edits[s]->hide();
            m_labels[s]->hide();
        }
    }
    LoadPrefixes();
    QDialog::showEvent(event);
}

void TAppOptionForm::LoadPrefixes()
{
    if (!m_options)
        return;
    for (int s = 0; s < psPrefixCount; ++s)
        if (m_edits[s])
            m_edits[s]->setText(m_options->Prefix(TPrefixSetting(s)));
}

// Hidden fields are written back too, with the text that was loaded into them. After OK the
// defaults shown are therefore stored as explicit entries, while rows without an input are left
// alone.
void TAppOptionForm::SavePrefixes()
{
    if (!m_options)
        return;
    for (int s = 0; s < psPrefixCount; ++s) {
        if (!m_edits[s])
            continue;
        const QString text = m_edits[s]->text();
        m_options->SetPrefix(TPrefixSetting(s), kPrefixes[s].hidden ? text.trimmed() : text);
    }
}

// Only visible fields are handed over as typed, so the user is never stopped by a fault in a field
// that can't be seen; a clash with a hidden prefix is reported on the visible one. Without options
// there is nothing to check and OK simply closes the dialog.
bool TAppOptionForm::CheckFields()
{
    if (!m_options)
        return true;
    QHash<TPrefixSetting, QString> typed;
    for (int s = 0; s < psPrefixCount; ++s)
        if (m_edits[s] && !kPrefixes[s].hidden)
            typed.insert(TPrefixSetting(s), m_edits[s]->text());
    // The count serves as "no setting" and is tested before it is used as an index below.
    TPrefixSetting faulty = psPrefixCount;
    const QString message = m_options->CheckPrefixes(typed, &faulty);
    if (message.isEmpty())
        return true;
    HintBox(message);
    if (faulty < psPrefixCount && m_edits[faulty])
        m_edits[faulty]->setFocus();
    return false;
}

void TAppOptionForm::btnOKClick()
{
    // Nothing is written while a prefix is blank, too long or another kind's.
    if (!CheckFields())
        return;
    // The dialog closes only when every prefix was written; a write error is shown and the dialog stays.
    SavePrefixes();
    accept();
}

// The options must be set before the dialog runs, since showing it loads the fields from them.
// True means OK was pressed and the prefixes were written; after a cancel the options are
// unchanged.
bool ShowAppOptions(TAppOption &options)
{
    TAppOptionForm dlg;
    dlg.SetAppOption(&options);
    return RunModal(dlg) == QDialog::Accepted;
}

} // namespace senvara::shell
