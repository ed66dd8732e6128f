/*
 * Runs the modal dialog in which one fee is edited. EditOtherFee builds it, LoadFee fills the
 * boxes, and only after that is the window shown. On saving, the boxes are checked, written into
 * the caller's fee and passed to the manager, whose answer decides whether the dialog closes. Two
 * values live beside the boxes: the number of the chosen project, since its box shows just the
 * name, and the fee number this dialog reserved, which has to be either used by the save or given
 * back when the dialog is left.
 */
#include "projectcost/OtherFeeDlgForm.h"

#include "platform/core/DialogButtons.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "projectcost/OtherFeeMan.h"
#include "toolkit/FieldLimits.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/SmallDialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::projectcost {

namespace {

QLabel *Caption(const char *text, bool required, QWidget *parent)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    if (required) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(p);
    }
    return label;
}

// A box as wide as its column allows.
QLineEdit *Box(QWidget *parent, const char *name, const char *column)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // No column is given for a box whose text is not stored as typed: edtProNo shows a name while
    // the number is kept in m_proNo, and edtTotal is parsed into a number.
    if (column) {
        const int width = toolkit::ColumnWidth(TOtherFee::staticMetaObject, QString::fromLatin1(column));
        // A width of zero or less sets no limit, since setMaxLength(0) would leave a box nobody
        // can type into.
        if (width > 0)
            edit->setMaxLength(width);
    }
    return edit;
}

QPushButton *PickButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedWidth(28);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a line edit
    // could open a picker.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Keeps references to the manager and the fee and the bare pointer to the opened record, so these
// must outlive the dialog. The boxes stay unfilled until LoadFee runs.
TOtherFeeDlgForm::TOtherFeeDlgForm(TOtherFeeMan &man, TOtherFee &fee, const TOtherFee *opened, QWidget *parent)
    : QDialog(parent), m_man(man), m_fee(fee), m_opened(opened), m_isNew(opened == nullptr)
{
    setObjectName(QStringLiteral("OtherFeeDlgForm"));
    setWindowTitle(QStringLiteral("费用信息"));
    auto *layout = new QVBoxLayout(this);
    const QColor panel(213, 229, 250);

    pnlHead = new QLabel(QStringLiteral("其他费用信息"), this);
    pnlHead->setObjectName(QStringLiteral("pnlHead"));
    QFont headFont = pnlHead->font();
    headFont.setBold(true);
    headFont.setPointSizeF(headFont.pointSizeF() * 1.3);
    pnlHead->setFont(headFont);
    pnlHead->setAlignment(Qt::AlignCenter);
    pnlHead->setMinimumHeight(36);
    SetPanelColour(pnlHead, panel);
    layout->addWidget(pnlHead);

    auto *body = new QWidget(this);
    SetPanelColour(body, panel);
    auto *g = new QGridLayout(body);
    edtRecNo = Box(body, "edtRecNo", "RecNo");
    edtFeeName = Box(body, "edtFeeName", "FeeName");
    edtProNo = Box(body, "edtProNo", nullptr);
    btnProNo = PickButton(body, "btnProNo");
    cbbKind = new QComboBox(body);
    cbbKind->setObjectName(QStringLiteral("cbbKind"));
    cbbKind->setEditable(true);
    // Enter in the box leaves the typed kind as text and does not add it to the list.
    cbbKind->setInsertPolicy(QComboBox::NoInsert);
    cbbKind->setToolTip(QStringLiteral("可直接输入"));
    // The combo has a line edit only once it is editable, so the limit must be set after
    // setEditable(true).
    cbbKind->lineEdit()->setMaxLength(toolkit::ColumnWidth(TOtherFee::staticMetaObject, QStringLiteral("Kind")));
    edtPayee = Box(body, "edtPayee", "Payee");
    btnPayee = PickButton(body, "btnPayee");
    edtHandled = Box(body, "edtHandled", "Handled");
    btnHandled = PickButton(body, "btnHandled");
    edtTotal = Box(body, "edtTotal", nullptr);
    meoRemark = new QPlainTextEdit(body);
    meoRemark->setObjectName(QStringLiteral("meoRemark"));
    // Tab moves on to the next control; otherwise it would put a tab character into the remark.
    meoRemark->setTabChangesFocus(true);
    meoRemark->setMaximumHeight(90);

    g->addWidget(Caption("费用编号：", true, body), 0, 0);
    g->addWidget(edtRecNo, 0, 1, 1, 2);
    g->addWidget(Caption("费用名称：", true, body), 0, 3);
    g->addWidget(edtFeeName, 0, 4, 1, 2);
    g->addWidget(Caption("所属工程：", true, body), 1, 0);
    g->addWidget(edtProNo, 1, 1);
    g->addWidget(btnProNo, 1, 2);
    g->addWidget(Caption("费用类型：", false, body), 1, 3);
    g->addWidget(cbbKind, 1, 4, 1, 2);
    g->addWidget(Caption("收款方：", false, body), 2, 0);
    g->addWidget(edtPayee, 2, 1);
    g->addWidget(btnPayee, 2, 2);
    g->addWidget(Caption("经办人：", false, body), 2, 3);
    g->addWidget(edtHandled, 2, 4);
    g->addWidget(btnHandled, 2, 5);
    g->addWidget(Caption("金额：", false, body), 3, 0);
    g->addWidget(edtTotal, 3, 1, 1, 2);
    g->addWidget(Caption("备注：", false, body), 4, 0, Qt::AlignTop);
    g->addWidget(meoRemark, 4, 1, 1, 5);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
    layout->addWidget(body, 1);
    // Sets btnOK and btnCancel, which the lines and connects below already use.
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel, QStringLiteral("保存"), false));
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    resize(560, 300);

    connect(btnProNo, &QPushButton::clicked, this, Guarded([this] { btnProNoClick(); }));
    connect(btnHandled, &QPushButton::clicked, this, Guarded([this] { btnHandledClick(); }));
    connect(btnPayee, &QPushButton::clicked, this, Guarded([this] { btnPayeeClick(); }));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));
    // typing a project name chooses nothing: only the picker chooses
    connect(edtProNo, &QLineEdit::textEdited, this, [this] { m_proNo.clear(); });
    // the amount shows with two decimals once the box is left (text that is no number stays for the check)
    connect(edtTotal, &QLineEdit::editingFinished, this, [this] {
        const TAmountText amount = ParseAmount(edtTotal->text());
        if (amount.Ok)
            edtTotal->setText(toolkit::RoundValueToStr(2, amount.Value));
    });
}

TOtherFeeDlgForm::~TOtherFeeDlgForm() = default;

bool TOtherFeeDlgForm::LoadFee()
{
    m_generated.clear();
    QString number = m_fee.RecNo.trimmed();
    if (number.isEmpty()) {
        // On failure nothing was reserved, and m_generated stays empty, so there is nothing to
        // give back.
        if (!m_man.NewFeeNumber(number))
            return false;
        // Remembered so that leaving the dialog without saving can free it. A number the fee
        // already had is not recorded here and is therefore not freed by this dialog.
        m_generated = number;
    }
    edtRecNo->setText(number);
    edtFeeName->setText(m_fee.FeeName);
    m_proNo = m_fee.ProNo.trimmed();
    edtProNo->setText(m_man.GetProjectName(m_proNo));
    cbbKind->clear();
    cbbKind->addItems(m_man.GetFeeKinds());
    // Set after the items: adding the first item to an empty combo selects it and would overwrite
    // the fee's own kind, which need not be in the list.
    cbbKind->setEditText(m_fee.Kind);
    edtPayee->setText(m_fee.Payee);
    edtHandled->setText(m_fee.Handled);
    // The zero of a new fee is shown as an empty box, while a stored zero is shown as a number.
    edtTotal->setText(m_isNew && m_fee.Total == 0 ? QString() : toolkit::RoundValueToStr(2, m_fee.Total));
    meoRemark->setPlainText(m_fee.Remark);
    return true;
}

// Call it after CheckInput has passed, because the amount is taken without looking at Ok. Fields
// without a box, such as ID and Payable, keep what the fee already held.
void TOtherFeeDlgForm::StoreFee()
{
    m_fee.RecNo = edtRecNo->text().trimmed();
    m_fee.FeeName = edtFeeName->text().trimmed();
    m_fee.ProNo = m_proNo;
    m_fee.Kind = cbbKind->currentText().trimmed();
    m_fee.Payee = edtPayee->text().trimmed();
    m_fee.Handled = edtHandled->text().trimmed();
    m_fee.Total = ParseAmount(edtTotal->text()).Value;
    // A QPlainTextEdit has no length limit of its own, so the remark is cut to its column here.
    m_fee.Remark =
        meoRemark->toPlainText().left(toolkit::ColumnWidth(TOtherFee::staticMetaObject, QStringLiteral("Remark")));
}

bool TOtherFeeDlgForm::CheckInput()
{
    const auto refuse = [](QWidget *box, const char *message) {
        HintBox(QString::fromUtf8(message));
        box->setFocus();
        return false;
    };
    if (edtRecNo->text().trimmed().isEmpty())
        return refuse(edtRecNo, "请输入费用编号！");
    // Both are tested: a name typed by hand has cleared m_proNo, and a project whose name could
    // not be read leaves the box empty although its number is known.
    if (edtProNo->text().trimmed().isEmpty() || m_proNo.isEmpty())
        return refuse(edtProNo, "请选择所属工程！");
    if (cbbKind->currentText().trimmed().isEmpty())
        return refuse(cbbKind, "请选择或输入费用类型！");
    if (edtPayee->text().trimmed().isEmpty())
        return refuse(edtPayee, "请填写收款方！");
    if (edtHandled->text().trimmed().isEmpty())
        return refuse(edtHandled, "请填写经办人！");
    if (!ParseAmount(edtTotal->text()).Ok)
        return refuse(edtTotal, "请输入金额！");
    return true;
}

void TOtherFeeDlgForm::btnProNoClick()
{
    QString proNo, name;
    if (!m_man.PickProject(proNo, name))
        return;
    // Writing the name below does not clear this number again: setText does not emit textEdited,
    // which comes only from the user's typing.
    m_proNo = proNo;
    edtProNo->setText(name);
}

// Only the employee's name goes into the fee; the id is dropped. A cancelled pick leaves the box
// as it was.
void TOtherFeeDlgForm::btnHandledClick()
{
    QString id, name;
    if (m_man.PickHandler(id, name))
        edtHandled->setText(name.trimmed());
}

// Offers the payees of the fees stored so far. The box can also be typed into, so a new payee
// needs no entry in that list.
void TOtherFeeDlgForm::btnPayeeClick()
{
    QString payee;
    if (toolkit::ChooseFromList(m_man.DbOp(),
                                QStringLiteral("SELECT DISTINCT PAYEE FROM tbOtherFee WHERE PAYEE IS NOT NULL "
                                               "ORDER BY PAYEE"),
                                payee, this))
        edtPayee->setText(payee.trimmed());
}

void TOtherFeeDlgForm::btnOKClick()
{
    if (!CheckInput())
        return;
    // Changes the caller's fee before the save is known to succeed, so a caller must drop the fee
    // when the dialog is not accepted. AddFee discards its new fee then, and ModifyFee its copy.
    StoreFee();
    // a refused or failed save keeps the dialog open with everything typed
    if (!m_man.SaveFee(m_fee, m_opened))
        return;
    // a reserved number the user typed over is given back; the stored one stays taken
    if (!m_generated.isEmpty() && m_generated != m_fee.RecNo)
        m_man.FreeFeeNumber(m_generated);
    // From here the number belongs to the stored fee or has just been freed, so a later
    // FreeGeneratedNumber must find nothing.
    m_generated.clear();
    accept();
}

void TOtherFeeDlgForm::btnCancelClick()
{
    reject();
}

// Esc and the window's close button also end in QDialog's reject, so giving the number back here
// covers them as well as the cancel button.
void TOtherFeeDlgForm::reject()
{
    FreeGeneratedNumber();
    QDialog::reject();
}

void TOtherFeeDlgForm::FreeGeneratedNumber()
{
    // only the number this dialog reserved: a typed one may be another document's
    if (!m_generated.isEmpty())
        m_man.FreeFeeNumber(m_generated);
    // Makes a second call do nothing, so the number cannot be freed twice.
    m_generated.clear();
}

// False stands for a cancelled dialog as well as for one that could not get a number and was never
// shown; the caller cannot tell them apart.
bool EditOtherFee(TOtherFeeMan &man, TOtherFee &fee, const TOtherFee *opened)
{
    TOtherFeeDlgForm dialog(man, fee, opened);
    if (!dialog.LoadFee())
        return false;
    return RunModal(dialog) == QDialog::Accepted;
}

} // namespace senvara::projectcost
