/*
 * Builds the entry dialog for one labour item and moves values between its boxes and a
 * TLaborCosts. LoadItem fills the boxes; the save button runs CheckInput, which parses the number
 * boxes into the m_ members, and then OnSave, whose handler is expected to call StoreItem.
 * StoreItem takes its numbers from those members and not from the boxes, so CheckInput must have
 * succeeded first. Names, unit and dates are read from the boxes directly.
 */
#include "projectcost/LaborCostsDlgForm.h"

#include "platform/core/DialogButtons.h"
#include "platform/core/EditEntry.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::projectcost {

namespace {

// The largest amount the boxes take, and their decimals.
constexpr double kMaxNumber = 1e12;
constexpr int kDecimals = 6;

QString NumberText(double value)
{
    // Fifteen significant digits hide binary rounding noise and drop trailing zeros: 0.1 + 0.2
    // shows as 0.3. The largest amount, 1e12, still appears in full as 1000000000000, since 'g'
    // turns to an exponent only from 15 digits before the point upward.
    return QString::number(value, 'g', 15);
}

} // namespace

TLaborCostsDlgForm::TLaborCostsDlgForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LaborCostsDlgForm"));
    setWindowTitle(QStringLiteral("施工条目明细"));
    auto *layout = new QVBoxLayout(this);
    auto *head = new QLabel(QStringLiteral("施工条目"), this);
    head->setObjectName(QStringLiteral("lblHead"));
    QFont font = head->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    head->setFont(font);
    head->setContentsMargins(8, 6, 8, 6);
    SetPanelColour(head, QColor(213, 229, 250));
    layout->addWidget(head);

    auto *panel = new QWidget(this);
    SetPanelColour(panel, QColor(213, 229, 250));
    auto *g = new QGridLayout(panel);
    const auto edit = [&](const char *name) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    const auto label = [&](const char *text, bool red = false) {
        auto *l = new QLabel(QString::fromUtf8(text), panel);
        if (red)
            l->setStyleSheet(QStringLiteral("color: red;"));
        return l;
    };
    const auto date = [&](const char *name) {
        auto *d = new QDateEdit(panel);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    edtItemName = edit("edtItemName");
    edtItemName->setMaxLength(50);
    edtQty = edit("edtQty");
    edtUnt = edit("edtUnt");
    edtUnt->setMaxLength(50);
    dtpBeginDate = date("dtpBeginDate");
    dtpEndDate = date("dtpEndDate");
    lblDays = new QLabel(panel);
    lblDays->setObjectName(QStringLiteral("lblDays"));
    edtBillPrice = edit("edtBillPrice");
    edtBillTotal = edit("edtBillTotal");
    edtPlanPrice = edit("edtPlanPrice");
    edtRatioPrice = edit("edtRatioPrice");
    // The range is symmetric, so negative amounts can be entered; CheckInput later refuses only a
    // quantity of exactly 0.
    for (QLineEdit *e : {edtQty, edtBillPrice, edtBillTotal, edtPlanPrice, edtRatioPrice})
        MakeNumberField(e, -kMaxNumber, kMaxNumber, kDecimals);
    g->addWidget(label("施工名称", true), 0, 0);
    g->addWidget(edtItemName, 0, 1, 1, 3);
    g->addWidget(label("工 程 量", true), 1, 0);
    g->addWidget(edtQty, 1, 1);
    g->addWidget(label("单    位"), 1, 2);
    g->addWidget(edtUnt, 1, 3);
    g->addWidget(label("开始时间"), 2, 0);
    g->addWidget(dtpBeginDate, 2, 1);
    g->addWidget(label("完成时间"), 2, 2);
    g->addWidget(dtpEndDate, 2, 3);
    g->addWidget(lblDays, 3, 1, 1, 3);
    g->addWidget(label("清单单价"), 4, 0);
    g->addWidget(edtBillPrice, 4, 1);
    g->addWidget(label("清单合价"), 4, 2);
    g->addWidget(edtBillTotal, 4, 3);
    g->addWidget(label("计划单价"), 5, 0);
    g->addWidget(edtPlanPrice, 5, 1);
    g->addWidget(label("实际单价"), 5, 2);
    g->addWidget(edtRatioPrice, 5, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    layout->addWidget(panel);
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel, QStringLiteral("保存")));

    // The day count follows a change of either date.
    connect(dtpBeginDate, &QDateEdit::dateChanged, this, [this] { ShowDays(); });
    connect(dtpEndDate, &QDateEdit::dateChanged, this, [this] { ShowDays(); });
    // The order matters: CheckInput fills the members that StoreItem reads from within OnSave.
    // With no OnSave set, valid input alone closes the dialog, and the caller then fetches the
    // values itself through StoreItem.
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] {
                if (CheckInput() && (!OnSave || OnSave()))
                    accept();
            }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(460);
    // Starting from a default item gives the number boxes, dates and day count a defined content
    // even if the caller loads nothing.
    LoadItem(TLaborCosts());
}

TLaborCostsDlgForm::~TLaborCostsDlgForm() = default;

// Counts both the first and the last day, hence the + 1: from 1 March to 3 March lie two whole
// days, shown as 3, and an item that starts and ends on one day shows 1.
void TLaborCostsDlgForm::ShowDays()
{
    lblDays->setText(QStringLiteral("预计天数:") +
                     QString::number(WholeDaysBetween(dtpBeginDate->date(), dtpEndDate->date()) + 1));
}

void TLaborCostsDlgForm::LoadItem(const TLaborCosts &item)
{
    edtItemName->setText(item.ItemName);
    edtQty->setText(NumberText(item.Quantity));
    edtUnt->setText(item.Unt);
    edtBillPrice->setText(NumberText(item.BillPrice));
    edtBillTotal->setText(NumberText(item.BillTotal));
    edtPlanPrice->setText(NumberText(item.PlanPrice));
    edtRatioPrice->setText(NumberText(item.ActualPrice));
    const QDate today = QDate::currentDate();
    // An item without a valid date gets today in the box, and StoreItem will then write that day
    // back as a real date.
    dtpBeginDate->setDate(item.BeginDate.isValid() ? item.BeginDate.date() : today);
    dtpEndDate->setDate(item.EndDate.isValid() ? item.EndDate.date() : today);
    // Called explicitly because dateChanged is not emitted when the date set equals the one
    // already in the box.
    ShowDays();
}

// Stops at the first box that fails, so after a false result some members may hold new numbers and
// others old ones; StoreItem must not be used then.
bool TLaborCostsDlgForm::CheckInput()
{
    // an item is known by its name (the payment lines name it too)
    if (edtItemName->text().trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入施工名称！"));
        edtItemName->setFocus();
        return false;
    }
    if (!ReadNumberField(edtQty, QStringLiteral("工程量"), m_qty))
        return false;
    if (m_qty == 0) {
        HintBox(QStringLiteral("请输入工程量！"));
        edtQty->setFocus();
        edtQty->selectAll();
        return false;
    }
    return ReadNumberField(edtBillPrice, QStringLiteral("清单单价"), m_billPrice) &&
           ReadNumberField(edtBillTotal, QStringLiteral("清单合价"), m_billTotal) &&
           ReadNumberField(edtPlanPrice, QStringLiteral("计划单价"), m_planPrice) &&
           ReadNumberField(edtRatioPrice, QStringLiteral("实际单价"), m_actualPrice);
}

// Writes only what the dialog shows. ID, project, order, remark and the plan and actual totals of
// the item stay as the caller left them, which is why callers start from a copy of the full item.
// Both dates are stored as the start of their day.
void TLaborCostsDlgForm::StoreItem(TLaborCosts &item) const
{
    item.ItemName = edtItemName->text().trimmed();
    item.Quantity = m_qty;
    item.Unt = edtUnt->text().trimmed();
    item.BeginDate = dtpBeginDate->date().startOfDay();
    item.EndDate = dtpEndDate->date().startOfDay();
    item.BillPrice = m_billPrice;
    item.BillTotal = m_billTotal;
    item.PlanPrice = m_planPrice;
    item.ActualPrice = m_actualPrice;
}

} // namespace senvara::projectcost
