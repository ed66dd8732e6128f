/*
 * Builds a searchable grid of supplier opening balances and the modal dialog that adds or edits
 * one of them. The grid's rows point at entries owned by m_records, so rows and records have to be
 * added and removed together. Adding and altering go through EditEntry, which fills the dialog,
 * runs it and reports whether the manager stored the entry; only then does the grid change.
 * Deleting likewise asks the manager first and touches the grid afterwards. Setting a pick
 * callback turns the same list into a picker: the toolbar is hidden, only outstanding entries are
 * queried, and a double-click hands over the focused entry instead of editing it.
 */
#include "finance/SupplierBooksRegForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/FinanceMan.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "projectcost/OtherFeeMan.h"
#include "settlement/SettlementQuery.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::finance {

namespace {

const QColor kPanel(213, 230, 250);

// A red caption marks a box that must be filled. The captions created with true match the boxes
// CheckInput refuses when empty, so a change to one belongs in the other too.
QLabel *FieldCaption(const QString &text, bool mandatory, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    if (mandatory) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(p);
    }
    return label;
}

// With maxLength left at 0 the edit keeps Qt's own default limit. A positive limit also cuts text
// set by the program, not just what is typed.
QLineEdit *NamedEdit(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QPushButton *DotsButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedWidth(28);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
    // could then open a picker.
    button->setAutoDefault(false);
    return button;
}

// All three money boxes of the dialog are formatted here, so they show the same two places.
QString Amount(double v)
{
    return toolkit::RoundValueToStr(2, v);
}

} // namespace

// ---- the dialog ------------------------------------------------------------------------------------------------

TSupplierBooksRegDlgForm::TSupplierBooksRegDlgForm(TSupplierBooksRegMan &man, TSupplierBooksReg &entry, bool isNew,
                                                   QWidget *parent)
    : QDialog(parent), m_man(man), m_entry(entry), m_isNew(isNew)
{
    // The constructor only builds and connects the boxes. ShowEntry must run before the dialog is
    // shown, because it fills them and sets the project, supplier and reserved numbers that saving
    // and cancelling rely on.
    setObjectName(QStringLiteral("SupplierBooksRegDlgForm"));
    setWindowTitle(QStringLiteral("费用信息"));
    auto *layout = new QVBoxLayout(this);

    pnlTitle = new QLabel(QStringLiteral("供应商期初帐"), this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    QFont titleFont = pnlTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    pnlTitle->setFont(titleFont);
    pnlTitle->setAlignment(Qt::AlignCenter);
    pnlTitle->setMinimumHeight(36);
    SetPanelColour(pnlTitle, kPanel);
    layout->addWidget(pnlTitle);

    auto *client = new QWidget(this);
    SetPanelColour(client, kPanel);
    auto *g = new QGridLayout(client);
    edtRecNo = NamedEdit(client, "edtRecNo", 50);
    edtProNo = NamedEdit(client, "edtProNo");
    btnProNo = DotsButton(client, "btnProNo");
    edtSupplier = NamedEdit(client, "edtSupplier", 500);
    btnSupplier = DotsButton(client, "btnSupplier");
    edtHandled = NamedEdit(client, "edtHandled", 50);
    btnHandled = DotsButton(client, "btnHandled");
    edtTotal = NamedEdit(client, "edtTotal");
    edtPay = NamedEdit(client, "edtPay");
    // Paid and unpaid are for display: ShowEntry fills them once and StoreEntry does not write
    // them back, so they do not follow an amount being typed.
    edtPay->setReadOnly(true);
    edtUnPay = NamedEdit(client, "edtUnPay");
    edtUnPay->setReadOnly(true);
    cbbInvoiceKind = new QComboBox(client);
    cbbInvoiceKind->setObjectName(QStringLiteral("cbbInvoiceKind"));
    // The item text itself is what gets stored, and ShowEntry finds the item again by that text.
    // Renaming an item would leave entries stored under the old name without a match, and the
    // first item doubles as the fallback for those.
    cbbInvoiceKind->addItems({QStringLiteral("无"), QStringLiteral("普票"), QStringLiteral("专票")});
    meoRemark = new QPlainTextEdit(client);
    meoRemark->setObjectName(QStringLiteral("meoRemark"));
    // Without this, Tab would put a tab character into the remark instead of moving on to the next
    // control.
    meoRemark->setTabChangesFocus(true);
    meoRemark->setMaximumHeight(80);

    g->addWidget(FieldCaption(QStringLiteral("登记编号："), true, client), 0, 0);
    g->addWidget(edtRecNo, 0, 1, 1, 2);
    g->addWidget(FieldCaption(QStringLiteral("所属工程："), false, client), 0, 3);
    g->addWidget(edtProNo, 0, 4);
    g->addWidget(btnProNo, 0, 5);
    g->addWidget(FieldCaption(QStringLiteral("供 应 商："), true, client), 1, 0);
    g->addWidget(edtSupplier, 1, 1);
    g->addWidget(btnSupplier, 1, 2);
    g->addWidget(FieldCaption(QStringLiteral("经 办 人："), true, client), 1, 3);
    g->addWidget(edtHandled, 1, 4);
    g->addWidget(btnHandled, 1, 5);
    g->addWidget(FieldCaption(QStringLiteral("金额："), true, client), 2, 0);
    g->addWidget(edtTotal, 2, 1, 1, 2);
    g->addWidget(FieldCaption(QStringLiteral("发票类型："), false, client), 2, 3);
    g->addWidget(cbbInvoiceKind, 2, 4, 1, 2);
    g->addWidget(FieldCaption(QStringLiteral("已付金额："), false, client), 3, 0);
    g->addWidget(edtPay, 3, 1, 1, 2);
    g->addWidget(FieldCaption(QStringLiteral("未付金额："), false, client), 3, 3);
    g->addWidget(edtUnPay, 3, 4, 1, 2);
    g->addWidget(FieldCaption(QStringLiteral("备    注："), false, client), 4, 0, Qt::AlignTop);
    g->addWidget(meoRemark, 4, 1, 1, 5);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(4, 1);
    layout->addWidget(client, 1);
    layout->addLayout(OkCancelButtons(this, btnOK, btnCancel, QStringLiteral("保存"), false));
    // Keeps Enter in one of the edit boxes from pressing a button by way of auto-default while the
    // entry is still being typed.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    resize(600, 300);

    connect(btnProNo, &QPushButton::clicked, this, Guarded([this] { btnProNoClick(); }));
    connect(btnSupplier, &QPushButton::clicked, this, Guarded([this] { btnSupplierClick(); }));
    connect(btnHandled, &QPushButton::clicked, this, Guarded([this] { btnHandledClick(); }));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    // Goes through the overridden reject, the same path Esc takes, so a reserved number is given
    // back either way.
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    // a typed name names nothing: only the pickers choose a project or a supplier
    connect(edtProNo, &QLineEdit::textEdited, this, [this] { m_proNo.clear(); });
    // textEdited fires for the user's typing only, not for setText. The pickers and ShowEntry can
    // therefore fill the box without wiping the ID they have just set.
    connect(edtSupplier, &QLineEdit::textEdited, this, [this] { m_supplierId.clear(); });
    // the amount shows rounded to the cent once it is left; what is no number stays for the check
    connect(edtTotal, &QLineEdit::editingFinished, this, [this] {
        // StoreEntry parses the box's text again, so after the box is left the rounded text is
        // what gets saved: 12.346 typed becomes 12.35 on screen and in the entry.
        const projectcost::TAmountText amount = projectcost::ParseAmount(edtTotal->text());
        if (amount.Ok)
            edtTotal->setText(Amount(amount.Value));
    });
}

TSupplierBooksRegDlgForm::~TSupplierBooksRegDlgForm() = default;

// Whether a number is reserved depends on the entry's number being blank, not on m_isNew. An entry
// that already has one keeps it and leaves m_reserved empty, so cancelling its dialog frees
// nothing.
bool TSupplierBooksRegDlgForm::ShowEntry()
{
    m_reserved.clear();
    QString number = m_entry.RecNo.trimmed();
    if (number.isEmpty()) {
        // An empty result means no number could be had. The method leaves before m_reserved is
        // set, so there is nothing to give back.
        number = m_man.NewNumber();
        if (number.isEmpty())
            return false;
        m_reserved = number;
    }
    edtRecNo->setText(number);
    // The entry holds the project's number while the box shows its name; the number is kept beside
    // the box because the name alone cannot be turned back into it here.
    m_proNo = m_entry.ProNo.trimmed();
    edtProNo->setText(m_man.ProjectName(m_proNo));
    m_supplierId = m_entry.SupplierID.trimmed();
    edtSupplier->setText(m_entry.SupplierName.trimmed());
    edtHandled->setText(m_entry.Handled.trimmed());
    // A new entry with no amount starts with a blank box rather than 0.00, while a stored entry
    // whose amount is zero does show 0.00.
    edtTotal->setText(m_isNew && m_entry.Total == 0 ? QString() : Amount(m_entry.Total));
    edtPay->setText(Amount(m_entry.Payable));
    edtUnPay->setText(Amount(m_entry.Unpaid()));
    // findText gives -1 for a kind that is not in the list, a blank one included. Index 0 is shown
    // instead, and a later save stores that item's text.
    const int kind = cbbInvoiceKind->findText(m_entry.InvoiceKind.trimmed());
    cbbInvoiceKind->setCurrentIndex(kind >= 0 ? kind : 0);
    meoRemark->setPlainText(m_entry.Remark);
    return true;
}

// Stops at the first failing check, so the user sees one message at a time and the cursor lands in
// the box it is about.
bool TSupplierBooksRegDlgForm::CheckInput()
{
    // Returns false so that each check can show its message, move the focus and leave in a single
    // return statement.
    const auto refuse = [](QWidget *box, const QString &message) {
        HintBox(message);
        box->setFocus();
        return false;
    };
    if (edtRecNo->text().trimmed().isEmpty())
        return refuse(edtRecNo, opening_text::NoNumber);
    // Text in the box is not enough. Typing over a picked supplier clears m_supplierId, so a name
    // typed by hand is refused until a supplier is picked again.
    if (edtSupplier->text().trimmed().isEmpty() || m_supplierId.isEmpty())
        return refuse(edtSupplier, opening_text::NoSupplier);
    if (edtHandled->text().trimmed().isEmpty())
        return refuse(edtHandled, opening_text::NoHandler);
    // any number is an amount (-9 too); only text that is no number is refused
    if (!projectcost::ParseAmount(edtTotal->text()).Ok)
        return refuse(edtTotal, opening_text::NoAmount);
    // what is typed is kept as typed: a longer remark is said, never cut
    if (meoRemark->toPlainText().size() > kOpeningRemarkLength)
        return refuse(meoRemark, opening_text::RemarkTooLong);
    return true;
}

// Call only after CheckInput has passed: the amount is parsed again here and its Ok flag is not
// looked at. The entry is overwritten before the manager decides on the save, so after a refused
// save it already holds the new input.
void TSupplierBooksRegDlgForm::StoreEntry()
{
    m_entry.RecNo = edtRecNo->text().trimmed();
    // Blank when no project was picked or when the name was typed over. The project is optional,
    // so this is stored as it is.
    m_entry.ProNo = m_proNo;
    m_entry.SupplierID = m_supplierId;
    m_entry.SupplierName = edtSupplier->text().trimmed();
    m_entry.Handled = edtHandled->text().trimmed();
    m_entry.Total = projectcost::ParseAmount(edtTotal->text()).Value;
    m_entry.InvoiceKind = cbbInvoiceKind->currentText().trimmed();
    // Unlike the one-line boxes, the remark is not trimmed; its leading and trailing blanks and
    // line breaks are kept.
    m_entry.Remark = meoRemark->toPlainText();
}

void TSupplierBooksRegDlgForm::btnProNoClick()
{
    QString proNo, name;
    if (!m_man.PickProject(proNo, name))
        return;
    m_proNo = proNo.trimmed();
    edtProNo->setText(name);
}

void TSupplierBooksRegDlgForm::btnSupplierClick()
{
    QString id, name;
    if (!m_man.PickSupplier(id, name))
        return;
    m_supplierId = id.trimmed();
    edtSupplier->setText(name.trimmed());
}

// Only the handler's name is kept and the picked ID is dropped. That is why a name typed by hand
// passes CheckInput here, unlike a typed supplier.
void TSupplierBooksRegDlgForm::btnHandledClick()
{
    QString id, name;
    if (m_man.PickHandler(id, name))
        edtHandled->setText(name.trimmed());
}

// The order matters: check, store into the entry, save, settle the reserved number, close. If 0007
// was reserved and the user saved under 0010, then 0007 is freed; if 0007 itself was saved,
// nothing is freed.
void TSupplierBooksRegDlgForm::btnOKClick()
{
    if (!CheckInput())
        return;
    // the caller hands a copy (a new entry or the listed one's): a refused save keeps the dialog open
    StoreEntry();
    if (!m_man.Save(m_entry, m_isNew))
        return;
    // a reserved number typed over goes back; the stored one stays taken
    if (!m_reserved.isEmpty() && m_reserved != m_entry.RecNo)
        m_man.FreeNumber(m_reserved);
    // Emptied once the save has settled the number, so that no later reject can free one that is
    // now in use.
    m_reserved.clear();
    accept();
}

void TSupplierBooksRegDlgForm::reject()
{
    if (!m_reserved.isEmpty())
        m_man.FreeNumber(m_reserved);
    // Cleared after freeing so that a second call cannot give the same number back twice.
    m_reserved.clear();
    QDialog::reject();
}

// ---- the list --------------------------------------------------------------------------------------------------

TSupplierBooksRegForm::TSupplierBooksRegForm(TFinanceMan &hub, TSupplierBooksRegMan &man, QWidget *parent)
    : QWidget(parent), m_hub(hub), m_man(man)
{
    setObjectName(QStringLiteral("SupplierBooksRegForm"));
    setWindowTitle(QStringLiteral("供应商期初帐"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    tbBooks = new QToolBar(QStringLiteral("工具条"), this);
    tbBooks->setObjectName(QStringLiteral("tbBooks"));
    btnAdd = tbBooks->addAction(QStringLiteral("新增"));
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAlter = tbBooks->addAction(QStringLiteral("修改"));
    btnAlter->setObjectName(QStringLiteral("btnAlter"));
    btnDelete = tbBooks->addAction(QStringLiteral("删除"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    layout->addWidget(tbBooks);

    QGridLayout *g = settlement::AddCriteriaPanel(this, "pnlSearch", QStringLiteral("供应商期初帐"));
    QWidget *panel = g->parentWidget();
    // The picked box passes its picker three strings: an ID, a number and a name. The project
    // picker fills the number, which Filter reads back through Number(); the handler picker
    // further down fills the ID, but Filter searches by the handler's name as shown in the box.
    m_project = new settlement::TPickedBox(
        [this](QString &, QString &number, QString &name) { return m_man.PickProject(number, name); }, g, 1, 0,
        "项目名称：", "edtProName", "btnProName");
    edtProName = m_project->Edit();
    btnProName = m_project->Button();
    // 费用名称 is what the entry is owed for: its supplier's name
    auto *feeName = new QLabel(QStringLiteral("费用名称："), panel);
    g->addWidget(feeName, 1, 3);
    edtSupplierName = NamedEdit(panel, "edtSupplierName");
    feeName->setBuddy(edtSupplierName);
    g->addWidget(edtSupplierName, 1, 4);
    m_handler = new settlement::TPickedBox(
        [this](QString &id, QString &, QString &name) { return m_man.PickHandler(id, name); }, g, 2, 0, "经 办 人：",
        "edtHandled", "btnHandled");
    edtHandled = m_handler->Edit();
    btnHandled = m_handler->Button();
    auto *feeNo = new QLabel(QStringLiteral("费用编号："), panel);
    g->addWidget(feeNo, 2, 3);
    edtRecNo = NamedEdit(panel, "edtRecNo");
    feeNo->setBuddy(edtRecNo);
    g->addWidget(edtRecNo, 2, 4);

    const settlement::TPeriodRow period = settlement::AddPeriodRow(g, 3, 0, 3);
    cbDate = period.Box;
    dtpBegin = period.Begin;
    dtpEnd = period.End;
    settlement::AddSearchButtons(g, 3, 5, 2, btnSearch, btnExportExcel);
    for (int column : {1, 4})
        g->setColumnStretch(column, 1);

    m_view = settlement::AddResultView(this, "tlBooks");
    tlBooks = m_view->grid();
    using K = TdxColumnKind;
    // The order must be that of TBooksColumn, because cells are addressed by those constants: 金额
    // stands at position 5 counted from zero, and obcTotal is 5. A new column needs its place in
    // both.
    const QList<QPair<const char *, K>> columns = {
        {"ID", K::Text},         {"序号", K::Text},     {"编号", K::Text},         {"所属工程", K::Text},
        {"供应商名称", K::Text}, {"金额", K::Currency}, {"已付金额", K::Currency}, {"未付金额", K::Currency},
        {"经办人", K::Text},     {"备注", K::Text},     {"编制时间", K::Text},     {"发票类型", K::Text}};
    for (const auto &c : columns)
        tlBooks->addColumn(QString::fromUtf8(c.first), c.second)->setReadOnly(true);
    // Hidden but needed: btnDeleteClick reads the IDs to delete from this column.
    tlBooks->column(obcID)->setVisible(false);
    for (int c : {obcTotal, obcPayable, obcUnpaid}) {
        tlBooks->column(c)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tlBooks->column(c)->setSummary(true);
    }
    ShowAmountsInCents();
    // Rows change only through the dialog, so that the manager sees each change. Multi-select lets
    // one delete command take several rows.
    tlBooks->setOption(aoEditing, false);
    tlBooks->setOption(aoMultiSelect, true);
    tlBooks->setOption(aoRowSelect, true);
    tlBooks->setShowFooter(true);
    // the footers sum the three amounts
    tlBooks->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) {
        exist = column == obcTotal || column == obcPayable || column == obcUnpaid;
    };
    tlBooks->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        text = TdxTreeList::formatFloat(QStringLiteral("0.00"), toolkit::SumColumn(g, column));
    };
    // The sequence number is stored as text in each row and would move with it when sorted, so it
    // is written again to follow the order on screen.
    tlBooks->OnColumnSorted = [this](TdxTreeList *) { Renumber(); };
    settlement::PaintOddRows(tlBooks);
    tlBooks->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { tlBooksDblClick(); }); };

    connect(btnAdd, &QAction::triggered, this, Guarded([this] { btnAddClick(); }));
    connect(btnAlter, &QAction::triggered, this, Guarded([this] { btnAlterClick(); }));
    connect(btnDelete, &QAction::triggered, this, Guarded([this] { btnDeleteClick(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { btnExportExcelClick(); }));
    for (QLineEdit *e : {edtSupplierName, edtRecNo})
        connect(e, &QLineEdit::returnPressed, this, Guarded([this] { btnSearchClick(); }));

    // rights: the commands that change entries (the manager checks them again)
    m_rights = std::make_unique<organisation::TRightsControlList>();
    // The group row has no command of its own; each of the other rights is tied to its toolbar
    // action. The list takes effect when ReloadModule applies the user's permissions to it.
    m_rights->AddRight(opening_right::Group, QStringLiteral("供应商期初帐"), nullptr, QStringLiteral("-1"));
    m_rights->AddRight(opening_right::Add, QStringLiteral("供应商期初帐-新增"), btnAdd, QString());
    m_rights->AddRight(opening_right::Alter, QStringLiteral("供应商期初帐-修改"), btnAlter, QString());
    m_rights->AddRight(opening_right::Delete, QStringLiteral("供应商期初帐-删除"), btnDelete, QString());
}

// The child widgets are deleted by the QWidget base, after this form's own members are gone. The
// callbacks are dropped first, so that none of them can reach a half-destroyed form during
// teardown.
TSupplierBooksRegForm::~TSupplierBooksRegForm()
{
    tlBooks->OnDblClick = nullptr;
    tlBooks->OnColumnSorted = nullptr;
    tlBooks->OnGetFooterCellText = nullptr;
}

// An empty function switches back to the normal list with its toolbar. The rows already listed
// stay as they are; the narrowing to outstanding entries takes effect with the next search or
// reload.
void TSupplierBooksRegForm::SetPickCallback(std::function<void(TSupplierBooksReg *entry)> pick)
{
    m_pick = std::move(pick);
    tbBooks->setVisible(!m_pick);
}

// The two dates are handed over even when the period box is not ticked; UseDates tells whether
// they count.
TSupplierBooksRegFilter TSupplierBooksRegForm::Filter() const
{
    TSupplierBooksRegFilter f;
    f.ProNo = m_project->Number();
    f.SupplierName = edtSupplierName->text().trimmed();
    f.Handled = edtHandled->text().trimmed();
    f.RecNo = edtRecNo->text().trimmed();
    f.UseDates = cbDate->isChecked();
    f.Begin = dtpBegin->date();
    f.End = dtpEnd->date();
    f.OutstandingOnly = bool(m_pick);
    return f;
}

// The node gets a plain pointer, so the entry must stay in m_records for as long as the row
// exists. The project name comes as a parameter because the entry knows only the project's number.
// Amounts are set as values, not text, so the columns keep numbers.
void TSupplierBooksRegForm::WriteRow(TdxTreeListNode *node, TSupplierBooksReg *entry, const QString &proName)
{
    node->setText(obcID, entry->ID);
    node->setText(obcRecNo, entry->RecNo);
    node->setText(obcProName, proName);
    node->setText(obcSupplier, entry->SupplierName);
    node->setValue(obcTotal, entry->Total);
    node->setValue(obcPayable, entry->Payable);
    node->setValue(obcUnpaid, entry->Unpaid());
    node->setText(obcHandled, entry->Handled);
    node->setText(obcRemark, entry->Remark);
    node->setText(obcEditDate, entry->EditDate.isValid()
                                   ? entry->EditDate.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                   : QString());
    node->setText(obcInvoice, entry->InvoiceKind);
    node->setRecord(entry);
}

void TSupplierBooksRegForm::ShowAmountsInCents()
{
    for (int c : {obcTotal, obcPayable, obcUnpaid}) {
        tlBooks->column(c)->setDecimalPlaces(2);
        tlBooks->column(c)->setDisplayFormat(QStringLiteral("0.00"));
    }
}

// Must follow anything that adds, removes or reorders rows. After the second of three rows is
// deleted, the old third row becomes 2.
void TSupplierBooksRegForm::Renumber()
{
    for (int i = 0; i < tlBooks->count(); ++i)
        tlBooks->item(i)->setText(obcSeq, QString::number(i + 1));
}

bool TSupplierBooksRegForm::ListEntries(const TSupplierBooksRegFilter &filter)
{
    std::vector<TListedOpening> listed;
    try {
        // The query runs before the grid is touched, so after a database error the old rows and
        // their records are still intact.
        listed = m_man.List(filter);
    } catch (const db::EDatabaseError &e) {
        ErrorBox(e.message());
        return false;
    }
    tlBooks->beginUpdate();
    // The rows go before the records they point at; the other way round they would hold dangling
    // pointers for a moment.
    tlBooks->clearNodes();
    m_records.clear();
    for (TListedOpening &l : listed) {
        // The row takes the raw pointer before ownership moves into m_records. Moving the
        // unique_ptr does not move the entry itself, so the pointer stays good.
        WriteRow(tlBooks->add(), l.Entry.get(), l.ProName);
        m_records.push_back(std::move(l.Entry));
    }
    Renumber();
    tlBooks->endUpdate();
    toolkit::PrepareTreeList(tlBooks);
    // the grid tools give amounts the places of the user's settings; balances are kept in cents
    ShowAmountsInCents();
    return true;
}

// Lists without the panel's criteria, though picker use still narrows to outstanding entries.
// Rights are applied afterwards even if the query failed, and are left alone when the hub has no
// user.
void TSupplierBooksRegForm::ReloadModule()
{
    TSupplierBooksRegFilter all;
    all.OutstandingOnly = bool(m_pick);
    ListEntries(all);
    if (organisation::TSysUser *user = m_hub.User())
        m_rights->ApplyRightsAfresh(user->Permission);
}

bool TSupplierBooksRegForm::LocateDocument(const QString &docNo)
{
    // The full reload makes sure that criteria left from an earlier search cannot hide the wanted
    // entry.
    ReloadModule();
    // Blanks at the ends and letter case are ignored on both sides, so " ab-12" finds AB-12. The
    // first match gets the focus.
    const QString wanted = docNo.trimmed().toUpper();
    for (int i = 0; i < tlBooks->count(); ++i) {
        if (tlBooks->item(i)->text(obcRecNo).trimmed().toUpper() == wanted) {
            tlBooks->setFocusedNode(tlBooks->item(i));
            return true;
        }
    }
    return false;
}

TSupplierBooksReg *TSupplierBooksRegForm::FocusedEntry() const
{
    TdxTreeListNode *node = tlBooks->focusedNode();
    return node ? node->recordAs<TSupplierBooksReg>() : nullptr;
}

// A false result does not mean the entry is unchanged: a refused save followed by cancel leaves
// the typed values in it. Callers must therefore pass an entry they can throw away.
bool TSupplierBooksRegForm::EditEntry(TSupplierBooksRegMan &man, TSupplierBooksReg &entry, bool isNew)
{
    TSupplierBooksRegDlgForm dialog(man, entry, isNew);
    if (!dialog.ShowEntry())
        return false;
    return RunModal(dialog) == QDialog::Accepted;
}

void TSupplierBooksRegForm::btnAddClick()
{
    if (!m_man.HoldsRight(opening_right::Add)) {
        HintBox(opening_text::NoRight);
        return;
    }
    // Owned locally until the save succeeds; on cancel it simply disappears and the grid never
    // sees it.
    auto entry = std::make_unique<TSupplierBooksReg>();
    if (!EditEntry(m_man, *entry, true))
        return;
    // The new row goes to the top whatever the current search criteria are, while its record is
    // appended to m_records. The order of the records does not follow that of the rows.
    TdxTreeListNode *node = tlBooks->insert(0);
    WriteRow(node, entry.get(), m_man.ProjectName(entry->ProNo));
    m_records.push_back(std::move(entry));
    Renumber();
    tlBooks->setFocusedNode(node);
    HintBox(opening_text::Saved);
}

void TSupplierBooksRegForm::btnAlterClick()
{
    TSupplierBooksReg *entry = FocusedEntry();
    if (!entry) {
        HintBox(opening_text::NoRow);
        return;
    }
    if (!m_man.HoldsRight(opening_right::Alter)) {
        HintBox(opening_text::NoRight);
        return;
    }
    // the dialog works on a copy: the listed record takes only what was stored
    std::unique_ptr<TSupplierBooksReg> work = entry->CloneAs<TSupplierBooksReg>();
    if (!work || !EditEntry(m_man, *work, false))
        return;
    // Copies the values into the existing object instead of replacing it, so the row's pointer and
    // the ownership in m_records stay valid.
    entry->CopyFrom(*work);
    WriteRow(tlBooks->focusedNode(), entry, m_man.ProjectName(entry->ProNo));
    HintBox(opening_text::Saved);
}

void TSupplierBooksRegForm::btnDeleteClick()
{
    TdxTreeListNode *focused = tlBooks->focusedNode();
    if (!focused)
        return;
    if (AskBox(opening_text::AskDelete) != mrYes)
        return;
    // The selection takes precedence, and the focused row is used only when nothing is selected.
    // With three rows selected, all three go.
    QList<TdxTreeListNode *> nodes = tlBooks->selectedNodes();
    if (nodes.isEmpty())
        nodes << focused;
    QStringList ids;
    for (TdxTreeListNode *n : nodes)
        ids << n->text(obcID);
    // All IDs go to the manager in one call, and the grid is left untouched unless it reports
    // success.
    if (!m_man.Delete(ids))
        return;
    tlBooks->beginUpdate();
    for (TdxTreeListNode *n : nodes) {
        // Read before the node is deleted, since the node is the only link to its record. The
        // record is then found in m_records by address and released after its row.
        TSupplierBooksReg *record = n->recordAs<TSupplierBooksReg>();
        tlBooks->deleteNode(n);
        m_records.erase(
            std::remove_if(m_records.begin(), m_records.end(), [record](const auto &r) { return r.get() == record; }),
            m_records.end());
    }
    Renumber();
    tlBooks->endUpdate();
    HintBox(opening_text::Deleted);
}

void TSupplierBooksRegForm::btnSearchClick()
{
    // The result of ListEntries is not needed here, as it has already shown any database error
    // itself.
    settlement::RunSearch(btnSearch, [this] { ListEntries(Filter()); });
}

void TSupplierBooksRegForm::btnExportExcelClick()
{
    toolkit::ExportGridToExcel(tlBooks);
}

void TSupplierBooksRegForm::tlBooksDblClick()
{
    if (!m_pick) {
        btnAlterClick();
        return;
    }
    // The receiver gets a pointer to an entry this form still owns; it is good only until the list
    // is filled again, the row is deleted or the form is closed.
    if (TSupplierBooksReg *entry = FocusedEntry())
        m_pick(entry);
}

void RegisterSupplierBooksRegForm()
{
    // The factory runs with the hub it is given and dereferences the hub's manager, so that
    // manager must exist before the tab is created. The form is made without a parent, and whoever
    // receives it has to take it over.
    RegisterFinanceForm(finance_tab::SupplierBooksReg, [](TFinanceMan &hub) -> QWidget * {
        return new TSupplierBooksRegForm(hub, *hub.SupplierBooksRegMan());
    });
}

void UnregisterSupplierBooksRegForm()
{
    UnregisterFinanceForm(finance_tab::SupplierBooksReg);
}

} // namespace senvara::finance
