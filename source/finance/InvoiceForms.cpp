/*
 * Lets a clerk enter, find, change and delete invoices, and pick the number of an existing one.
 * TInvoiceMan does the reading and storing; the invoice rows keep bare pointers to the records it
 * returned. EditInvoice runs the entry dialog on a copy and repeats it until the save succeeds or
 * the clerk cancels, both for the management form and for the pick dialog. In the management form
 * the focused invoice leads to its payment lines, a double-click on it to its stock-ins, and a
 * focused stock-in to its materials. Cells are written by column index, so a column list and its
 * indexes must change together.
 */
#include "finance/InvoiceForms.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/FinanceGrids.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/SettlementQuery.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::finance {

namespace {

// columns of the invoice list
using namespace invoice_column;
// columns of the payment lines
enum { rcID, rcSeq, rcRelationNo, rcPayTotal, rcPaid, rcUnpaid, rcThis, rcKind, rcRemark };
// columns of the stock-in documents
enum { scSeq, scInLibNo, scName, scSupplier, scHandled, scDate, scPaid, scUnpaid };

QLineEdit *NewEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QPushButton *NewButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The box starts without a parent and gets one when the caller adds it to an outer layout; edit
// and button stay children of the widget they were created on. The edit takes all spare width, the
// button keeps its 28 pixels.
QHBoxLayout *WithButton(QLineEdit *edit, QPushButton *button)
{
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(edit, 1);
    box->addWidget(button);
    button->setFixedWidth(28);
    return box;
}

// A plain child widget does not paint its own background, so without the auto-fill the palette
// colour would not show. The palette is a copy and has to be set back to take effect.
void PaintPanel(QWidget *panel)
{
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, OddRowColor());
    panel->setPalette(pal);
}

// The grid belongs to the view and is handed out through the reference, so it must not be used
// after the view is gone. Both carry the same object name; a search by name has to give the type
// as well.
TdxTreeListView *NewGrid(QWidget *parent, const char *name, TdxTreeList *&grid)
{
    auto *view = new TdxTreeListView(parent);
    view->setObjectName(QLatin1String(name));
    grid = view->grid();
    grid->setObjectName(QLatin1String(name));
    return view;
}

// Fifteen significant digits hide the binary rest of a sum: 0.1 + 0.2 gives "0.3", not
// "0.30000000000000004". The decimal point is a dot in every desktop locale, which is what
// ReadAmount expects when the text comes back.
QString AmountText(double v)
{
    return QString::number(v, 'g', 15);
}

// An amount typed into a field: the number and whether the text could be read.
double ReadAmount(const QString &text, bool &ok)
{
    // Blank text counts as unreadable: ok is false and the result 0. Callers that must tell a
    // typed 0 from an empty field have to look at ok, as btnOKClick does.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? v : 0;
}

} // namespace

// ---- the invoice dialog ------------------------------------------------------------------------------------------

TInvoiceInfoDialog::TInvoiceInfoDialog(TInvoiceMan &man, QWidget *parent) : QDialog(parent), m_man(man)
{
    setObjectName(QStringLiteral("InvoiceInfoDialog"));
    setWindowTitle(QStringLiteral("发票信息"));
    PaintPanel(this);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("发票信息"), this);
    title->setObjectName(QStringLiteral("pnlTitle"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    auto *g = new QGridLayout;
    int row = 0;
    // Puts one caption and its field in the next grid row, so the order of the calls is the order
    // on screen. Pass either a widget or a box; when both are given the box wins. The red caption
    // is only a mark: what is really required is tested in btnOKClick.
    auto add = [&](const char *caption, QWidget *w, QLayout *box = nullptr, bool mandatory = false) {
        auto *l = new QLabel(QString::fromUtf8(caption), this);
        if (mandatory)
            l->setStyleSheet(QStringLiteral("color: red"));
        g->addWidget(l, row, 0);
        if (box)
            g->addLayout(box, row, 1);
        else
            g->addWidget(w, row, 1);
        ++row;
    };
    edtCode = NewEdit(this, "edtCode");
    edtNum = NewEdit(this, "edtNum");
    edtUnt = NewEdit(this, "edtUnt");
    edtAmount = NewEdit(this, "edtAmount");
    // The validator filters keystrokes but lets an unfinished text such as "" or "-" stand, so the
    // amount is read once more before the dialog is accepted.
    edtAmount->setValidator(new QDoubleValidator(edtAmount));
    dtpDate = settlement::NewDateBox(this, "dtpDate", QDate::currentDate());
    edtHandled = NewEdit(this, "edtHandled");
    edtPayer = NewEdit(this, "edtPayer");
    edtSupplier = NewEdit(this, "edtSupplier");
    btnUnt = NewButton(this, "btnUnt", QStringLiteral("..."));
    mmoRemark = new QPlainTextEdit(this);
    mmoRemark->setObjectName(QStringLiteral("mmoRemark"));
    mmoRemark->setFixedHeight(60);
    cbbKind = new QComboBox(this);
    cbbKind->setObjectName(QStringLiteral("cbbKind"));
    cbbKind->addItems({invoice_kind::Ordinary, invoice_kind::Special});
    edtTax = NewEdit(this, "edtTax");
    edtTax->setValidator(new QDoubleValidator(edtTax));
    edtTaxRate = NewEdit(this, "edtTaxRate");
    // no letters in the rate
    edtTaxRate->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^A-Za-z]*")), edtTaxRate));
    edtProName = NewEdit(this, "edtProName");
    btnProName = NewButton(this, "btnProName", QStringLiteral("..."));
    add("发票代码：", edtCode, nullptr, true);
    add("发票号码：", edtNum);
    add("开票单位：", edtUnt);
    add("发票金额：", edtAmount, nullptr, true);
    add("开票日期：", dtpDate);
    add("开 票 人：", edtHandled);
    add("收 款 人：", edtPayer);
    add("供 应 商：", nullptr, WithButton(edtSupplier, btnUnt));
    add("发票类型：", cbbKind);
    add("    税额：", edtTax);
    auto *rate = new QHBoxLayout;
    rate->addWidget(edtTaxRate, 1);
    rate->addWidget(new QLabel(QStringLiteral("%"), this));
    add("综合税率：", nullptr, rate);
    add("项目名称：", nullptr, WithButton(edtProName, btnProName));
    add("说    明：", mmoRemark);
    g->setColumnStretch(1, 1);
    layout->addLayout(g);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = NewButton(this, "btnOK", QStringLiteral("确定"));
    btnCancel = NewButton(this, "btnCancel", QStringLiteral("取消"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // The height is taken from the size hint, so this has to come after all rows and buttons are
    // in the layout.
    resize(420, sizeHint().height());

    // Typing over the name drops the ID picked earlier, otherwise the invoice would carry a new
    // name with the old supplier's ID. textEdited is raised by the user's typing alone, so the
    // setText in ShowInvoice does not wipe the ID just loaded; textChanged would.
    connect(edtSupplier, &QLineEdit::textEdited, this, [this] { m_supplierId.clear(); });
    // StoreInto saves the project by its number and never reads this field, so a name typed by
    // hand leaves the invoice without a project until one is picked.
    connect(edtProName, &QLineEdit::textEdited, this, [this] { m_proNo.clear(); });
    connect(btnUnt, &QPushButton::clicked, this, Guarded([this] {
                if (m_man.Hub())
                    PickSupplierInto(*m_man.Hub(), edtSupplier, m_supplierId);
            }));
    // Name and number are set together, and only after a confirmed pick: a cancelled one leaves
    // both as they were. A manager without a hub offers no pick.
    connect(btnProName, &QPushButton::clicked, this, Guarded([this] {
                QString no, name;
                if (!m_man.Hub() || !m_man.Hub()->PickProject(no, name))
                    return;
                edtProName->setText(name);
                m_proNo = no.trimmed();
            }));
    connect(btnOK, &QPushButton::clicked, this, Guarded([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the fields and also the two hidden keys, m_supplierId and m_proNo, that StoreInto writes
// back. Call it before the dialog is shown; otherwise those keys would be empty on saving.
void TInvoiceInfoDialog::ShowInvoice(const TPayInvoice &invoice)
{
    edtCode->setText(invoice.Code);
    edtNum->setText(invoice.Num);
    edtUnt->setText(invoice.Unt);
    edtAmount->setText(AmountText(invoice.Amount));
    // An invoice without a date is offered today's date, and StoreInto then stores that day unless
    // the clerk picks another.
    dtpDate->setDate(invoice.InvoiceDate.isValid() ? invoice.InvoiceDate.date() : QDate::currentDate());
    edtHandled->setText(invoice.Handled);
    edtPayer->setText(invoice.Payer);
    edtSupplier->setText(invoice.SupplierName);
    m_supplierId = invoice.SupplierID;
    mmoRemark->setPlainText(invoice.Remark);
    // findText gives -1 for a kind that is not in the list; the first entry, the ordinary invoice,
    // is then shown and will be stored on OK.
    const int kind = cbbKind->findText(invoice.Kind.trimmed());
    cbbKind->setCurrentIndex(kind >= 0 ? kind : 0);
    edtTax->setText(AmountText(invoice.Tax));
    edtTaxRate->setText(AmountText(invoice.TaxRate));
    m_proNo = invoice.ProNo.trimmed();
    // Only the display depends on the name lookup. If it finds no name the field is empty, yet
    // m_proNo still holds the number and saving keeps it.
    edtProName->setText(m_man.ProjectName(m_proNo));
}

// The reverse of ShowInvoice, run after btnOKClick has accepted the input. It overwrites the
// fields shown in the dialog and leaves the rest of the record alone, so the caller passes a
// record that is already filled. A date of 14:20 on the 5th keeps its 14:20 if the day stays, and
// becomes 00:00 on the 6th if the day is moved.
void TInvoiceInfoDialog::StoreInto(TPayInvoice &invoice) const
{
    bool ok = false;
    invoice.Code = edtCode->text().trimmed();
    invoice.Num = edtNum->text().trimmed();
    invoice.Unt = edtUnt->text().trimmed();
    invoice.Amount = ReadAmount(edtAmount->text(), ok);
    // the time of day of a stored date stays when the day is not changed
    if (!invoice.InvoiceDate.isValid() || invoice.InvoiceDate.date() != dtpDate->date())
        invoice.InvoiceDate = QDateTime(dtpDate->date(), QTime(0, 0));
    invoice.Handled = edtHandled->text().trimmed();
    invoice.Payer = edtPayer->text().trimmed();
    // Empty when the supplier was typed instead of picked; the name on the next line is then all
    // that is stored of the supplier.
    invoice.SupplierID = m_supplierId;
    invoice.SupplierName = edtSupplier->text().trimmed();
    invoice.Remark = mmoRemark->toPlainText().trimmed();
    invoice.Kind = cbbKind->currentText();
    // ok is not looked at here: tax and rate are optional, and an empty or unreadable text is
    // stored as 0.
    invoice.Tax = ReadAmount(edtTax->text(), ok);
    invoice.TaxRate = ReadAmount(edtTaxRate->text(), ok);
    invoice.ProNo = m_proNo;
}

// Tests the code first, then the amount, and stops at the first that fails with the focus in that
// field. The amount only has to be readable: "0" passes, an empty field does not. Nothing is
// written here; EditInvoice stores the values once the dialog has closed.
void TInvoiceInfoDialog::btnOKClick()
{
    if (edtCode->text().trimmed().isEmpty()) {
        HintBox(invoice_text::NoCode);
        edtCode->setFocus();
        return;
    }
    bool ok = false;
    ReadAmount(edtAmount->text(), ok);
    if (!ok) {
        HintBox(invoice_text::NoAmount);
        edtAmount->setFocus();
        return;
    }
    accept();
}

// Mode 2 changes the given invoice; any other mode (the callers here pass 1 and 3) enters a new
// one and ignores the pointer. Returns the record SaveInvoice answered with, or null when the
// clerk cancelled or mode 2 came without an invoice.
TPayInvoice *EditInvoice(TInvoiceMan &man, int mode, TPayInvoice *invoice, QWidget *parent)
{
    if (mode == 2 && !invoice)
        return nullptr;
    // The dialog works on this copy, so a cancelled or refused edit leaves the invoice in the list
    // unchanged. For mode 2 the new record's defaults are overwritten by Assign.
    std::unique_ptr<TPayInvoice> values = man.NewInvoice();
    if (mode == 2)
        values->Assign(*invoice);
    // Created and filled once, outside the loop: doing either inside it would replace the clerk's
    // input after a refused save.
    TInvoiceInfoDialog dlg(man, parent);
    dlg.ShowInvoice(*values);
    // a refused save keeps the dialog open with what was typed
    for (;;) {
        if (RunModal(dlg) != QDialog::Accepted)
            return nullptr;
        dlg.StoreInto(*values);
        // The second argument decides between the two cases: null stores a new invoice, otherwise
        // the values go to that one.
        if (TPayInvoice *stored = man.SaveInvoice(*values, mode == 2 ? invoice : nullptr))
            return stored;
    }
}

// ---- the management form -----------------------------------------------------------------------------------------

TInvoiceManForm::TInvoiceManForm(TFinanceMan &hub, QWidget *parent) : QWidget(parent), m_hub(hub)
{
    // Builds the form in the order toolbar, search fields, grids, rights, event handlers. The list
    // stays empty until ReloadModule or a search runs LoadList.
    setObjectName(QStringLiteral("InvoiceManForm"));
    setWindowTitle(QStringLiteral("发票管理"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    dxBarDockControl = new QToolBar(this);
    dxBarDockControl->setObjectName(QStringLiteral("dxBarDockControl1"));
    dxBarDockControl->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [this](const char *name, const char *caption) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        dxBarDockControl->addAction(a);
        return a;
    };
    btnAdd = action("btnAdd", "新增发票");
    btnAlter = action("btnAlter", "修改发票");
    btnDelete = action("btnDelete", "删除发票");
    layout->addWidget(dxBarDockControl);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlSearch"));
    PaintPanel(panel);
    auto *g = new QHBoxLayout(panel);
    edtNum = NewEdit(panel, "edtNum");
    edtUnt = NewEdit(panel, "edtUnt");
    btnUnt = NewButton(panel, "btnUnt", QStringLiteral("..."));
    edtPayer = NewEdit(panel, "edtPayer");
    edtCode = NewEdit(panel, "edtCode");
    btnSearch = NewButton(panel, "btnSearch", QStringLiteral("查询"));
    g->addWidget(new QLabel(QStringLiteral("发票号码"), panel));
    g->addWidget(edtNum, 1);
    g->addWidget(new QLabel(QStringLiteral("供 应 商"), panel));
    g->addLayout(WithButton(edtUnt, btnUnt), 2);
    g->addWidget(new QLabel(QStringLiteral("开 票 人"), panel));
    g->addWidget(edtPayer, 1);
    g->addWidget(new QLabel(QStringLiteral("发票代码"), panel));
    g->addWidget(edtCode, 1);
    g->addWidget(btnSearch);
    layout->addWidget(panel);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splInvoice"));
    m_invoiceView = NewGrid(split, "tlInvoiceList", tlInvoiceList);
    AddInvoiceColumns(tlInvoiceList);
    pgcDetail = new QTabWidget(split);
    pgcDetail->setObjectName(QStringLiteral("pgcDetail"));
    m_recView = NewGrid(pgcDetail, "tlRecList", tlRecList);
    m_recView->setToolTip(QStringLiteral("双击查看原单据"));
    // The order must follow the rc constants, since InvoiceFocused writes by them: rcThis is 6 and
    // so means the seventh column here. The ID column is also read back by OpenLineSource and
    // cannot be dropped as mere display.
    AddGridColumns(tlRecList, {{"ID", "colID", -1, false},
                               {"序号", "colSeq"},
                               {"对应单据", "colRelationNo"},
                               {"应付总金额", "colPayTotal", 3},
                               {"已付金额", "colPaid", 3},
                               {"未付金额", "colUnpaid", 3},
                               {"本次付款金额", "colThis", 3},
                               {"单据类型", "colKind"},
                               {"备注", "colRemark"}});
    pgcDetail->addTab(m_recView, QStringLiteral(" 付款明细 "));
    auto *details = new QSplitter(Qt::Horizontal, pgcDetail);
    details->setObjectName(QStringLiteral("tsDetail"));
    m_receiptView = NewGrid(details, "tlReceiptList", tlReceiptList);
    // The order must follow the sc constants. The stock-in number in column 1 is more than
    // display: StockInFocused reads it from the cell as the key for the materials.
    AddGridColumns(tlReceiptList, {{"序号", "colSeq"},
                                   {"入库单号", "colInLibNo"},
                                   {"单据名称", "colName"},
                                   {"供应商", "colSupplier"},
                                   {"经办人", "colHandled"},
                                   {"入库日期", "colDate"},
                                   {"已付金额", "colPaid", 3},
                                   {"未付金额", "colUnpaid", 3}});
    m_matView = NewGrid(details, "tlMatInfo", tlMatInfo);
    // These columns have no constants. StockInFocused fills them by plain numbers from 1 to 10,
    // and the price and amount registered with m_figures below are 9 and 10, so a column inserted
    // before them means changing all three places.
    AddGridColumns(tlMatInfo, {{"序号", "colSeq"},
                               {"材料编号", "colResNo"},
                               {"材料名称", "colName"},
                               {"规格", "colSpec"},
                               {"单位", "colUnt"},
                               {"材料类别", "colResType"},
                               {"品牌", "colBrand"},
                               {"仓库号", "colLibNo"},
                               {"数量", "colQuantity", 3},
                               {"单价", "colPrice", 3},
                               {"金额", "colTotal", 3}});
    // This becomes tab 1, the index ShowStockIns switches to; a tab added before it would shift
    // that.
    pgcDetail->addTab(details, QStringLiteral(" 明细列表 "));
    // Adding the two again settles their order in the splitter: the invoices at 0, the details at
    // 1. The stretch factors below go by these positions.
    split->addWidget(m_invoiceView);
    split->addWidget(pgcDetail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    for (TdxTreeList *grid : {tlInvoiceList, tlRecList, tlReceiptList, tlMatInfo})
        toolkit::PrepareTreeList(grid, false);
    // the materials are the invoiced stock-ins' lines, their price and amount the stock-in's (what was paid and is
    // owed is the invoice's own)
    m_figures.AddColumn(tlMatInfo, 9, document::TFigure::Price, {document::TDocModule::StockIn});
    m_figures.AddColumn(tlMatInfo, 10, document::TFigure::Amount, {document::TDocModule::StockIn});

    // Each right is tied to the toolbar action it governs; the group entry has none. ApplyRights
    // later sets them by the logged-in user's permission.
    m_rights = std::make_unique<organisation::TRightsControlList>();
    m_rights->AddRight(invoice_right::Group, QStringLiteral("发票管理"), nullptr, QStringLiteral("-1"));
    m_rights->AddRight(invoice_right::Add, QStringLiteral("新增发票"), btnAdd, QString());
    m_rights->AddRight(invoice_right::Alter, QStringLiteral("修改发票"), btnAlter, QString());
    m_rights->AddRight(invoice_right::Remove, QStringLiteral("删除发票"), btnDelete, QString());

    connect(btnUnt, &QPushButton::clicked, this, Guarded([this] {
                QString id; // the filter compares the name
                PickSupplierInto(m_hub, edtUnt, id);
            }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(btnAdd, &QAction::triggered, this, Guarded([this] { btnAddClick(); }));
    connect(btnAlter, &QAction::triggered, this, Guarded([this] { btnAlterClick(); }));
    connect(btnDelete, &QAction::triggered, this, Guarded([this] { btnDeleteClick(); }));
    // Moving the focus loads the payment lines at once. The stock-ins are left to the double-click
    // below, so walking through the list does not read them for each row.
    tlInvoiceList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *node) {
        GuardUi([&] { InvoiceFocused(node); });
    };
    // With a single row a click cannot move the focus to another one, so the click itself loads
    // the lines. With two or more rows OnChangeNode does it, and loading here too would read them
    // twice.
    tlInvoiceList->OnClick = [this](TdxTreeList *grid) {
        if (grid->count() == 1 && grid->focusedNode())
            GuardUi([&] { InvoiceFocused(grid->focusedNode()); });
    };
    tlInvoiceList->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { ShowStockIns(); }); };
    tlRecList->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenLineSource(); }); };
    tlReceiptList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *node) {
        GuardUi([&] { StockInFocused(node); });
    };
    tlReceiptList->OnClick = [this](TdxTreeList *grid) {
        if (grid->count() == 1 && grid->focusedNode())
            GuardUi([&] { StockInFocused(grid->focusedNode()); });
    };
}

// Stands here, where TRightsControlList is a complete type, which the deletion of m_rights needs.
TInvoiceManForm::~TInvoiceManForm() = default;

// The hub must have an invoice manager whenever the form does any work, as the pointer is used
// without a test. It is asked for at each call and not kept.
TInvoiceMan &TInvoiceManForm::Man() const
{
    return *m_hub.InvoiceMan();
}

// The list stays the form's own; the pointer is good only as long as the form lives.
organisation::TRightsControlList *TInvoiceManForm::RightsList()
{
    return m_rights.get();
}

// The manager is reopened first because LoadList shows what it then returns. All three steps share
// one guard, so an exception in one skips those after it.
void TInvoiceManForm::ReloadModule()
{
    GuardUi([this] {
        Man().Reopen();
        LoadList();
        ApplyRights();
    });
}

// With no user logged in, the actions and the price columns stay as they are. Otherwise both
// follow the same permission.
void TInvoiceManForm::ApplyRights()
{
    if (organisation::TSysUser *user = m_hub.User()) {
        m_rights->ApplyRightsAfresh(user->Permission);
        m_figures.Apply(user->Permission);
    }
}

TPayInvoice *TInvoiceManForm::FocusedInvoice() const
{
    TdxTreeListNode *node = tlInvoiceList->focusedNode();
    return node ? node->recordAs<TPayInvoice>() : nullptr;
}

// Used for a new row and to refresh one after a change, so it writes every field each time, empty
// ones included. The row number is left to NumberRows, which the caller runs after rows are added
// or removed. The row keeps the bare pointer, so the invoice has to outlive it.
void TInvoiceManForm::ShowRow(TdxTreeListNode *node, TPayInvoice *invoice)
{
    node->setRecord(invoice);
    node->setText(icProject, Man().ProjectName(invoice->ProNo));
    node->setText(icKind, invoice->Kind);
    node->setText(icCode, invoice->Code);
    node->setText(icNum, invoice->Num);
    node->setText(icUnt, invoice->Unt);
    node->setValue(icAmount, invoice->Amount);
    node->setValue(icTax, invoice->Tax);
    node->setValue(icTaxRate, invoice->TaxRate);
    node->setText(icDate, invoice->InvoiceDate.isValid() ? invoice->InvoiceDate.toString(QStringLiteral("yyyy-MM-dd"))
                                                         : QString());
    node->setText(icHandled, invoice->Handled);
    node->setText(icPayer, invoice->Payer);
    node->setText(icSupplier, invoice->SupplierName);
    node->setText(icRemark, invoice->Remark);
}

void TInvoiceManForm::LoadList()
{
    TInvoiceFilter filter;
    filter.Num = edtNum->text();
    filter.SupplierName = edtUnt->text();
    filter.Payer = edtPayer->text();
    filter.Code = edtCode->text();
    const QList<TPayInvoice *> invoices = Man().List(filter);
    tlInvoiceList->beginUpdate();
    tlInvoiceList->clearNodes();
    for (TPayInvoice *invoice : invoices)
        ShowRow(tlInvoiceList->add(), invoice);
    toolkit::NumberRows(icSeq, tlInvoiceList);
    tlInvoiceList->endUpdate();
    // All three detail grids belong to the previous result. InvoiceFocused clears only the payment
    // lines, and it is not called at all when the search finds nothing, so the stock-ins and
    // materials would otherwise stay on screen.
    tlRecList->clearNodes();
    tlReceiptList->clearNodes();
    tlMatInfo->clearNodes();
    if (TdxTreeListNode *first = tlInvoiceList->item(0)) {
        tlInvoiceList->setFocusedNode(first);
        first->setSelected(true);
        // Called directly, so that the lines appear without relying on setFocusedNode to raise the
        // change event.
        InvoiceFocused(first);
    }
}

// Clears before it looks at the node, so a null node, as after deleting the last invoice, leaves
// the grid empty.
void TInvoiceManForm::InvoiceFocused(TdxTreeListNode *node)
{
    tlRecList->clearNodes();
    auto *invoice = node ? node->recordAs<TPayInvoice>() : nullptr;
    if (!invoice)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out, also when reading the lines throws.
    const auto done = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    tlRecList->beginUpdate();
    // The lines are found by the invoice number, not by an ID. After the number was altered they
    // have to be read again, which btnAlterClick does.
    for (const TInvoicePayLine &l : Man().PaymentLines(invoice->Num)) {
        TdxTreeListNode *row = tlRecList->add();
        row->setText(rcID, l.ID);
        row->setText(rcRelationNo, l.RelationNo);
        row->setValue(rcPayTotal, l.PayTotal);
        row->setValue(rcPaid, l.Paid);
        row->setValue(rcUnpaid, l.Unpaid);
        row->setValue(rcThis, l.ThisAmount);
        row->setText(rcRemark, l.Remark);
        // the kind is kept for the double-click that opens the document
        row->setData(QStringList{l.RelationRecKind, l.LaborCostsID});
    }
    toolkit::NumberRows(rcSeq, tlRecList);
    tlRecList->endUpdate();
}

void TInvoiceManForm::ShowStockIns()
{
    TPayInvoice *invoice = FocusedInvoice();
    if (!invoice)
        return;
    pgcDetail->setCurrentIndex(1);
    tlReceiptList->beginUpdate();
    tlReceiptList->clearNodes();
    // The materials shown belong to a stock-in of the earlier list; they are filled again when a
    // row of the new one gets the focus.
    tlMatInfo->clearNodes();
    for (const TInvoiceStockIn &s : Man().StockIns(invoice->Num)) {
        TdxTreeListNode *row = tlReceiptList->add();
        row->setText(scInLibNo, s.InLibNo);
        row->setText(scName, s.InLibName);
        row->setText(scSupplier, s.SupplierName);
        row->setText(scHandled, s.Handled);
        row->setText(scDate, s.InLibDate.isValid() ? s.InLibDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
        row->setValue(scPaid, s.PaidMoney);
        row->setValue(scUnpaid, s.Unpaid);
    }
    toolkit::NumberRows(scSeq, tlReceiptList);
    tlReceiptList->endUpdate();
}

// No record is attached to a stock-in row, so the materials are found by the document number in
// its cell. A null node just empties the grid.
void TInvoiceManForm::StockInFocused(TdxTreeListNode *node)
{
    tlMatInfo->beginUpdate();
    tlMatInfo->clearNodes();
    if (node) {
        for (const TInvoiceMaterial &m : Man().Materials(node->text(scInLibNo))) {
            TdxTreeListNode *row = tlMatInfo->add();
            row->setText(1, m.ResNo);
            row->setText(2, m.Name);
            row->setText(3, m.Spec);
            row->setText(4, m.Unt);
            row->setText(5, m.ResType);
            row->setText(6, m.Brand);
            row->setText(7, m.LibNo);
            row->setValue(8, m.Quantity);
            row->setValue(9, m.Price);
            row->setValue(10, m.Total);
        }
    }
    toolkit::NumberRows(0, tlMatInfo);
    tlMatInfo->endUpdate();
}

// Rebuilds from the row the four fields that identify the source document and leaves the payment
// manager to open it. The other fields of the line keep their defaults. Without a focused row or a
// payment manager nothing happens.
void TInvoiceManForm::OpenLineSource()
{
    TdxTreeListNode *node = tlRecList->focusedNode();
    TPayRecMan *pay = m_hub.PayRecMan();
    if (!node || !pay)
        return;
    // The same order as InvoiceFocused stored it: the kind at 0, the labour cost ID at 1. value()
    // gives an empty text for a missing entry, where an index access would fail.
    const QStringList kind = node->data().toStringList();
    TPayLine line;
    line.ID = node->text(rcID);
    line.RelationNo = node->text(rcRelationNo);
    line.RelationRecKind = kind.value(0);
    line.LaborCostsID = kind.value(1);
    pay->OpenSourceDocument(line);
}

void TInvoiceManForm::btnSearchClick()
{
    // Holds until the end of the method, so it covers the whole of LoadList.
    const TBusyCommand busy(btnSearch);
    LoadList();
}

// The new invoice goes to the top without a new query, so it is visible even if it does not match
// the current filter. Every other row moves down by one, hence the renumbering.
void TInvoiceManForm::btnAddClick()
{
    TPayInvoice *invoice = EditInvoice(Man(), 3, nullptr, this);
    if (!invoice)
        return;
    TdxTreeListNode *node = tlInvoiceList->insertBefore(tlInvoiceList->item(0));
    ShowRow(node, invoice);
    toolkit::NumberRows(icSeq, tlInvoiceList);
    tlInvoiceList->setFocusedNode(node);
    InvoiceFocused(node);
}

// The row is refreshed from the same object that was passed in, which relies on SaveInvoice having
// put the new values there. A cancelled dialog changes neither record nor row.
void TInvoiceManForm::btnAlterClick()
{
    TdxTreeListNode *node = tlInvoiceList->focusedNode();
    TPayInvoice *invoice = FocusedInvoice();
    if (!invoice)
        return;
    if (EditInvoice(Man(), 2, invoice, this)) {
        ShowRow(node, invoice);
        InvoiceFocused(node);
    }
}

void TInvoiceManForm::btnDeleteClick()
{
    TdxTreeListNode *node = tlInvoiceList->focusedNode();
    TPayInvoice *invoice = FocusedInvoice();
    if (!invoice)
        return;
    if (AskBox(invoice_text::AskDelete) != mrYes)
        return;
    // The row goes only after the deletion succeeded, so a refused one stays in the list. The
    // record is not touched again after this call.
    if (!Man().DeleteInvoice(invoice))
        return;
    node->remove();
    toolkit::NumberRows(icSeq, tlInvoiceList);
    // Shows the lines of whichever row now has the focus; with none left this clears them.
    InvoiceFocused(tlInvoiceList->focusedNode());
}

// ---- the pick dialog ---------------------------------------------------------------------------------------------

TSearchInvoiceInfoForm::TSearchInvoiceInfoForm(TInvoiceMan &man, QWidget *parent) : QDialog(parent), m_man(man)
{
    setObjectName(QStringLiteral("SearchInvoiceInfoForm"));
    setWindowTitle(QStringLiteral("发票信息查询"));
    auto *layout = new QVBoxLayout(this);
    dxBarDockControl = new QToolBar(this);
    dxBarDockControl->setObjectName(QStringLiteral("dxBarDockControl1"));
    btnAdd = new QAction(QStringLiteral("增加"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    dxBarDockControl->addAction(btnAdd);
    dxBarDockControl->addWidget(new QLabel(QStringLiteral(" 查询："), this));
    edtConditon = NewEdit(this, "edtConditon");
    dxBarDockControl->addWidget(edtConditon);
    layout->addWidget(dxBarDockControl);
    m_view = NewGrid(this, "tlInvoiceList", tlInvoiceList);
    // The number must stay in column 0, where ChosenNumber reads it.
    AddGridColumns(tlInvoiceList, {{"发票号码", "colNum"}, {"供应商", "colSupplier"}});
    toolkit::PrepareTreeList(tlInvoiceList, false);
    layout->addWidget(m_view, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = NewButton(this, "btnOK", QStringLiteral("确定"));
    btnCancel = NewButton(this, "btnCancel", QStringLiteral("取消"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(460, 420);
    // a new invoice needs the right to add invoices
    btnAdd->setEnabled(m_man.HoldsRight(invoice_right::Add));

    connect(edtConditon, &QLineEdit::textChanged, this, Guarded([this] { Rebuild(); }));
    connect(btnAdd, &QAction::triggered, this, Guarded([this] { btnAddClick(); }));
    // A focused row is enough to close the dialog, even one whose number is blank; PickInvoiceNo
    // then answers false.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (!ChosenNumber().isEmpty() || tlInvoiceList->focusedNode())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    tlInvoiceList->OnDblClick = [this](TdxTreeList *grid) {
        if (grid->focusedNode())
            accept();
    };
    Rebuild();
}

QString TSearchInvoiceInfoForm::ChosenNumber() const
{
    TdxTreeListNode *node = tlInvoiceList->focusedNode();
    return node ? node->text(0).trimmed() : QString();
}

// Runs at each change of the search text. The first match gets the focus, so OK straight after
// typing takes the top row.
void TSearchInvoiceInfoForm::Rebuild()
{
    const QList<TPayInvoice *> invoices = m_man.Search(edtConditon->text());
    tlInvoiceList->beginUpdate();
    tlInvoiceList->clearNodes();
    for (TPayInvoice *invoice : invoices) {
        TdxTreeListNode *row = tlInvoiceList->add();
        row->setRecord(invoice);
        row->setText(0, invoice->Num);
        row->setText(1, invoice->SupplierName);
    }
    tlInvoiceList->endUpdate();
    if (TdxTreeListNode *first = tlInvoiceList->item(0))
        tlInvoiceList->setFocusedNode(first);
}

// The condition is cleared so that a new invoice is not hidden by it; this happens after a
// cancelled entry too. Signals are blocked because clear() would raise textChanged and rebuild the
// list a second time. The direct call to Rebuild is needed anyway, as clearing an empty field
// raises nothing.
void TSearchInvoiceInfoForm::btnAddClick()
{
    EditInvoice(m_man, 1, nullptr, this);
    edtConditon->blockSignals(true);
    edtConditon->clear();
    edtConditon->blockSignals(false);
    Rebuild();
}

// ShowRow writes these columns by the constants of invoice_column, so a column added or moved here
// needs the same change there.
void AddInvoiceColumns(TdxTreeList *grid)
{
    AddGridColumns(grid, {{"序号", "colSeq"},
                          {"所属项目", "colProName"},
                          {"发票类型", "colKind"},
                          {"发票代码", "colCode"},
                          {"发票号码", "colNum"},
                          {"开票单位", "colUnt"},
                          {"发票金额", "colAmount", 3},
                          {"税额", "colTax", 3},
                          {"综合税率", "colTaxRate", 2},
                          {"开票日期", "colDate"},
                          {"开票人", "colHandled"},
                          {"收款人", "colPayer"},
                          {"供应商", "colSupplier"},
                          {"备注", "colRemark"}});
}

// invoiceNo is written only when the answer is true; after a cancel or a row without a number it
// keeps its old value.
bool PickInvoiceNo(TInvoiceMan &man, QString &invoiceNo)
{
    TSearchInvoiceInfoForm dlg(man);
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    const QString no = dlg.ChosenNumber();
    if (no.isEmpty())
        return false;
    invoiceNo = no;
    return true;
}

// The form is built when the registered function is called, a new one each time. It keeps a
// reference to the hub, which therefore has to outlive it.
void RegisterInvoiceForms()
{
    RegisterFinanceForm(finance_tab::Invoices, [](TFinanceMan &hub) -> QWidget * { return new TInvoiceManForm(hub); });
}

} // namespace senvara::finance
