/*
 * Shows the detail lists below the supplier summaries and lets the user step from one to another.
 * The form hands over the filter with SetQuery and the picked summary row with ShowSummaryRow; the
 * tab shown is then read through TPayRecMan into its row list and copied to its grid. The other
 * tabs are read when the user turns to them, so they may hold older rows until then. Jumps pass a
 * document number and a mode through shared members for one load only. Marking a document writes
 * through the reconciliation manager and then patches the row in memory.
 */
#include "finance/SupplierBooksPages.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/BooksKit.h"
#include "finance/FinanceGrids.h"
#include "finance/FinanceMan.h"
#include "finance/InvoiceForms.h"
#include "finance/PayRecMan.h"
#include "finance/RecDZFlagMan.h"
#include "platform/core/BusyCursor.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/ShellNumbers.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace senvara::platform;
using senvara::shell::TDocumentKind;

namespace senvara::finance {

namespace {

// Columns of the lists.
enum {
    // The values are column positions: they must follow the order in which BuildDocumentsPage adds
    // its columns, hidden ones included. A column put in at one place only shifts the texts after
    // it under the wrong headings.
    dcSeq,
    dcProName,
    dcKind,
    dcDate,
    dcDocNo,
    dcOriginalNo,
    dcName,
    dcAmount,
    dcPaid,
    dcUnpaid,
    dcDiscount,
    dcHandled,
    dcProNo,
    dcRemark,
    dcInvoiceKind,
    dcID,
    dcReconciled
};
// Positions in the payment list, in the order of BuildPaymentsPage. pcRecID and pcProNo are hidden
// columns; the double click reads the record id back from the grid, so the cell has to stay
// filled.
enum {
    pcSeq,
    pcKind,
    pcDate,
    pcPayRecNo,
    pcHandled,
    pcProName,
    pcProNo,
    pcRecID,
    pcDue,
    pcPaidBefore,
    pcPaidNow,
    pcUnpaid,
    pcDiscount,
    pcAdvance,
    pcAdvanceUsed,
    pcAdvanceLeft,
    pcReceivable,
    pcReceived
};
// Positions in the payment lines list, in the order of BuildPaymentLinesPage. lcDocNo holds the
// document that was paid, lcPayRecNo and lcRecID the payment document that paid it.
enum { lcSeq, lcKind, lcDate, lcDocNo, lcTotal, lcPaidBefore, lcBalance, lcPaidNow, lcDiscount, lcPayRecNo, lcRecID };
// Positions in the opening balance list, in the order of BuildOpeningsPage. Here the hidden id
// comes first, so the sequence number is at 1, not at 0 as in the lists above.
enum {
    ocID,
    ocSeq,
    ocRecNo,
    ocProName,
    ocSupplier,
    ocTotal,
    ocPaid,
    ocUnpaid,
    ocHandled,
    ocRemark,
    ocEditDate,
    ocInvoiceKind
};
using namespace invoice_column;
using namespace books;

// The colours of the document list: paid in part and settled (开启标识), reconciled and not (对账标识).
const QColor kOpenColour(Qt::red);
const QColor kSettledColour(128, 0, 128);
const QColor kReconciledColour(Qt::cyan);
const QColor kNotReconciledColour(Qt::green);

// A small colour sample with its meaning.
QLabel *Legend(const QString &text, const QColor &colour, QWidget *parent)
{
    // The text turns white on dark samples, by the same lightness limit of 128 as the grid cells:
    // the settled purple (128, 0, 128) has a lightness of 64 and so gets white.
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; padding: 1px 4px; }")
            .arg(colour.name(), colour.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black")));
    return l;
}

QIcon Swatch(const QColor &colour)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

// The order of the steps matters: the pages create the actions and date boxes that the rights and
// connections below refer to. The pages are built in tab order, because the tab index is compared
// with TPage and a TPage is passed to setCurrentIndex.
TSupplierBooksPages::TSupplierBooksPages(TFinanceMan &hub, QWidget *parent) : QWidget(parent), m_hub(hub)
{
    setObjectName(QStringLiteral("SupplierBooksPages"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pgcBottom = new QTabWidget(this);
    pgcBottom->setObjectName(QStringLiteral("pgcBottom"));
    layout->addWidget(pgcBottom);
    BuildDocumentsPage();
    BuildOpeningsPage();
    BuildMaterialsPage();
    BuildPaymentsPage();
    BuildPaymentLinesPage();
    BuildInvoicesPage();

    // the marking and the invoice kinds need the reconciliation right (the manager checks it again)
    m_rights = std::make_unique<organisation::TRightsControlList>();
    // Only the registration happens here. The rights take effect in ApplyRights, which runs when
    // the form sets a query and when the widget is shown.
    m_rights->AddRight(TRecDZFlagMan::kMarkRight, QStringLiteral("供应商往来对账-标记对账"), actDZFlag, QString());
    m_rights->AddRight(TRecDZFlagMan::kMarkRight, QStringLiteral("供应商往来对账-取消对账"), actCancelDZFlag,
                       QString());
    for (QAction *a : std::as_const(actInvoiceKinds))
        m_rights->AddRight(TRecDZFlagMan::kMarkRight, QStringLiteral("供应商往来对账-标记发票类型-") + a->text(), a,
                           QString());

    // Connected only after all the pages exist: a QTabWidget reports a change of page when its
    // first tab is added, and a reload at that moment would use boxes and grids not yet created.
    connect(pgcBottom, &QTabWidget::currentChanged, this, Guarded([this] { ReloadLowerPage(); }));
    // a page's own date box reloads it when it is the page shown
    const std::pair<QCheckBox *, TPage> boxes[] = {{ckbRecDate, pgDocuments},
                                                   {ckbResDate, pgMaterials},
                                                   {ckbPayDate, pgPayments},
                                                   {ckbPayDetailDate, pgPaymentLines}};
    // A box on a hidden page needs no reload, since turning to that page reads it with the box as
    // it then stands.
    for (const auto &[box, page] : boxes)
        connect(box, &QCheckBox::toggled, this, [this, page = page] {
            if (pgcBottom->currentIndex() == page)
                GuardUi([this] { ReloadLowerPage(); });
        });
}

// Defined in the source because destroying m_rights needs the complete TRightsControlList, which
// is included here.
TSupplierBooksPages::~TSupplierBooksPages() = default;

// Files the new page's view under its TPage in m_views, where View and Grid find it, and hands the
// row for the command buttons back through commands.
QWidget *TSupplierBooksPages::AddPage(TPage page, const QString &caption, const char *gridName, QHBoxLayout *&commands)
{
    return AddListPage(pgcBottom, caption, gridName, m_views[page], commands);
}

TdxTreeListView *TSupplierBooksPages::View(TPage page) const
{
    return m_views[page];
}

// Null until the page is built. Each Build method therefore asks for its grid only after AddPage.
TdxTreeList *TSupplierBooksPages::Grid(TPage page) const
{
    return m_views[page] ? m_views[page]->grid() : nullptr;
}

void TSupplierBooksPages::BuildDocumentsPage()
{
    QHBoxLayout *row = nullptr;
    QWidget *tab = AddPage(pgDocuments, QStringLiteral(" 供货单据列表 "), "tlRecList", row);
    tab->setObjectName(QStringLiteral("tsRecList"));
    tlRecList = Grid(pgDocuments);
    AddGridColumns(tlRecList, {{"序号", "colSeq"},
                               {"所属工程", "colProName"},
                               {"单据类型", "colKind"},
                               {"时间", "colDate"},
                               {"单据编号", "colDocNo"},
                               {"原始单号", "colOriginalNo"},
                               {"单据名称", "colName"},
                               {"金额", "colAmount", 2},
                               {"已付款", "colPaid", 2},
                               {"未付款", "colUnpaid", 2},
                               {"优惠金额", "colDiscount", 2},
                               {"经办人", "colHandled"},
                               {"ProNo", "colProNo", -1, false},
                               {"备注", "colRemark"},
                               {"发票类型", "colInvoiceKind"},
                               {"ID", "colID", -1, false}});
    // Added apart because it is a check box column. The sixteen columns above take positions 0 to
    // 15, so this one lands on 16, which is dcReconciled. It is read only: the state changes
    // through the marking commands, not by a click in the cell.
    TdxTreeListColumn *flag = tlRecList->addColumn(QStringLiteral("已对账"), TdxColumnKind::Check);
    flag->setName(QStringLiteral("colReconciled"));
    flag->setReadOnly(true);
    SumColumnFooters(tlRecList, {dcAmount, dcPaid, dcUnpaid});
    toolkit::PrepareTreeList(tlRecList, false);

    QPushButton *detail = Command(QStringLiteral("查看单据明细"), "btnRecDetail", tab, row);
    QPushButton *payDetail = Command(QStringLiteral("查看此单付款明细"), "btnRecPayDetail", tab, row);
    QPushButton *locate = Command(QStringLiteral("定位原始单据"), "btnLocateRec", tab, row);

    auto *marking = new QToolButton(tab);
    marking->setObjectName(QStringLiteral("btnDZOperate"));
    marking->setText(QStringLiteral("对账操作"));
    marking->setPopupMode(QToolButton::InstantPopup);
    auto *markMenu = new QMenu(marking);
    actDZFlag = new QAction(QStringLiteral("标记对账"), this);
    actDZFlag->setObjectName(QStringLiteral("btnDZFlag"));
    actCancelDZFlag = new QAction(QStringLiteral("取消对账"), this);
    actCancelDZFlag->setObjectName(QStringLiteral("btnCancelDZFlag"));
    actSearchYDZ = new QAction(Swatch(kReconciledColour), QStringLiteral("查询已对账"), this);
    actSearchYDZ->setObjectName(QStringLiteral("btnSearchYDZ"));
    actSearchWDZ = new QAction(Swatch(kNotReconciledColour), QStringLiteral("查询未对账"), this);
    actSearchWDZ->setObjectName(QStringLiteral("btnSearchWDZ"));
    markMenu->addActions({actDZFlag, actCancelDZFlag});
    markMenu->addSeparator();
    markMenu->addActions({actSearchYDZ, actSearchWDZ});
    marking->setMenu(markMenu);
    row->addWidget(marking);

    auto *invoice = new QToolButton(tab);
    invoice->setObjectName(QStringLiteral("btnInvoiceKind"));
    invoice->setText(QStringLiteral("标记发票类型"));
    invoice->setPopupMode(QToolButton::InstantPopup);
    auto *invoiceMenu = new QMenu(invoice);
    const std::pair<const char *, const char *> kinds[] = {
        {"无", "actInvoiceNone"}, {"普票", "actInvoicePlain"}, {"专票", "actInvoiceSpecial"}};
    // The caption is also the value: SetInvoiceKind gets the action's text, compares it with the
    // row's kind and passes it on to be stored. Rewording or translating a caption would change
    // the data.
    for (const auto &[caption, name] : kinds) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        invoiceMenu->addAction(a);
        actInvoiceKinds << a;
        connect(a, &QAction::triggered, this, Guarded([this, a] { SetInvoiceKind(a->text()); }));
    }
    invoice->setMenu(invoiceMenu);
    row->addWidget(invoice);

    QPushButton *exportExcel = Command(QStringLiteral("导出Excel"), "btnRecExport", tab, row);
    row->addStretch(1);
    // the filters and colours on a row of their own below the commands
    auto *filters = new QHBoxLayout;
    // Position 1 lies directly after the command row at 0. The cast is unchecked and relies on
    // AddListPage giving the tab a vertical box layout.
    static_cast<QVBoxLayout *>(tab->layout())->insertLayout(1, filters);
    filters->addWidget(new QLabel(QStringLiteral("付款状态："), tab));
    cbbPayKind = new QComboBox(tab);
    cbbPayKind->setObjectName(QStringLiteral("cbbPayKind"));
    // The blank entry comes first and stands for no paid filter; LoadDocuments goes back to it by
    // index 0, so it must stay first.
    cbbPayKind->addItems({QString(), books_paid::PaidOpen, books_paid::Unpaid, books_paid::Settled});
    cbbPayKind->setMinimumWidth(80);
    filters->addWidget(cbbPayKind);
    ckbRecDate = DateBox("ckbRecDate", tab, filters);
    ckbFlag = new QCheckBox(QStringLiteral("开启标识"), tab);
    ckbFlag->setObjectName(QStringLiteral("ckbFlag"));
    filters->addWidget(ckbFlag);
    filters->addWidget(Legend(QStringLiteral("入库单已付未清"), kOpenColour, tab));
    filters->addWidget(Legend(QStringLiteral("入库单已付清"), kSettledColour, tab));
    ckbDZFlag = new QCheckBox(QStringLiteral("对账标识"), tab);
    ckbDZFlag->setObjectName(QStringLiteral("ckbDZFlag"));
    filters->addWidget(ckbDZFlag);
    filters->addWidget(Legend(QStringLiteral("已对账"), kReconciledColour, tab));
    filters->addWidget(Legend(QStringLiteral("未对账"), kNotReconciledColour, tab));
    filters->addStretch(1);

    connect(detail, &QPushButton::clicked, this, Guarded([this] { btnRecDetailClick(); }));
    connect(payDetail, &QPushButton::clicked, this, Guarded([this] { btnRecPayDetailClick(); }));
    connect(locate, &QPushButton::clicked, this, Guarded([this] { btnLocateRecClick(); }));
    connect(actDZFlag, &QAction::triggered, this, Guarded([this] { MarkReconciled(true); }));
    connect(actCancelDZFlag, &QAction::triggered, this, Guarded([this] { MarkReconciled(false); }));
    connect(actSearchYDZ, &QAction::triggered, this, Guarded([this] { KeepReconciledRows(true); }));
    connect(actSearchWDZ, &QAction::triggered, this, Guarded([this] { KeepReconciledRows(false); }));
    // Every pick, the blank one too, reads the list again in mode 2, the only mode in which
    // LoadDocuments passes the picked state on.
    connect(cbbPayKind, &QComboBox::currentTextChanged, this, Guarded([this] { LoadDocuments(2); }));
    // The two flag boxes change colours only. The draw handler looks at them for each cell, so a
    // repaint is enough and nothing is read again.
    connect(ckbFlag, &QCheckBox::toggled, tlRecList, &TdxTreeList::refresh);
    connect(ckbDZFlag, &QCheckBox::toggled, tlRecList, &TdxTreeList::refresh);
    connect(exportExcel, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlRecList); }));
    tlRecList->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { btnLocateRecClick(); }); };
    // Colours a row by its document, found through the index the node carries, so sorting does no
    // harm. A node without a valid index and a selected cell keep their usual look. With both
    // boxes ticked the reconciliation colours win. For the paid colours a difference below 1
    // counts as settled: 0.6 unpaid gives purple, while 250 or an overpayment of -3 gives red.
    tlRecList->OnCustomDrawCell = [this](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        bool ok = false;
        const int index = node ? node->data().toInt(&ok) : -1;
        if (!ok || index < 0 || index >= m_documents.size() || style.selected)
            return;
        const TBooksDocumentRow &r = m_documents.at(index);
        QColor colour;
        if (ckbDZFlag->isChecked())
            colour = r.Reconciled ? kReconciledColour : kNotReconciledColour;
        else if (ckbFlag->isChecked())
            colour = std::abs(r.Unpaid()) >= 1 ? kOpenColour : kSettledColour;
        if (!colour.isValid())
            return;
        style.background = colour;
        style.textColor = colour.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    };
}

void TSupplierBooksPages::BuildOpeningsPage()
{
    QHBoxLayout *row = nullptr;
    QWidget *tab = AddPage(pgOpenings, QStringLiteral(" 供应商期初登记 "), "tlBooks", row);
    tab->setObjectName(QStringLiteral("tsSupplierReg"));
    tlBooks = Grid(pgOpenings);
    AddGridColumns(tlBooks, {{"ID", "colID", -1, false},
                             {"序号", "colSeq"},
                             {"编号", "colRecNo"},
                             {"所属工程", "colProName"},
                             {"供应商名称", "colSupplier"},
                             {"金额", "colTotal", 2},
                             {"已付金额", "colPaid", 2},
                             {"未付金额", "colUnpaid", 2},
                             {"经办人", "colHandled"},
                             {"备注", "colRemark"},
                             {"编制时间", "colEditDate"},
                             {"发票类型", "colInvoiceKind"}});
    toolkit::PrepareTreeList(tlBooks, false);
    // AddPage always makes a command row; deleting the layout also takes it out of the tab's
    // layout, so no empty strip is left.
    delete row; // the page has no commands
}

void TSupplierBooksPages::BuildMaterialsPage()
{
    QHBoxLayout *row = nullptr;
    QWidget *tab = AddPage(pgMaterials, QStringLiteral(" 材料明细 "), "tlRecDetail", row);
    tab->setObjectName(QStringLiteral("tsResDetail"));
    tlRecDetail = Grid(pgMaterials);
    // The columns are shared with ShowMaterials, which fills them. Binding them to m_figures lets
    // ApplyRights treat the figures by the user's permissions, so the columns must exist before
    // the binding.
    AddMaterialColumns(tlRecDetail);
    // the lines of the supplier's stock-ins and returns
    BindMaterialFigures(m_figures, tlRecDetail,
                        {document::TDocModule::StockIn, document::TDocModule::ReturnToSupplier});
    QPushButton *sum = Command(QStringLiteral("按材料分组汇总"), "btnSumRes", tab, row);
    ckbResDate = DateBox("ckbResDate", tab, row);
    row->addStretch(1);
    QPushButton *exportExcel = Command(QStringLiteral("导出Excel"), "btnResExport", tab, row);
    connect(sum, &QPushButton::clicked, this, Guarded([this] { btnSumResClick(); }));
    connect(exportExcel, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlRecDetail); }));
}

void TSupplierBooksPages::BuildPaymentsPage()
{
    QHBoxLayout *row = nullptr;
    QWidget *tab = AddPage(pgPayments, QStringLiteral(" 付款单列表 "), "tlPayList", row);
    tab->setObjectName(QStringLiteral("tsPayRecList"));
    tlPayList = Grid(pgPayments);
    AddGridColumns(tlPayList, {{"序号", "colSeq"},
                               {"单据类型", "colKind"},
                               {"时间", "colDate"},
                               {"单据编号", "colPayRecNo"},
                               {"经办人", "colHandled"},
                               {"所属工程", "colProName"},
                               {"ProNo", "colProNo", -1, false},
                               {"RecID", "colRecID", -1, false},
                               {"总金额", "colDue", 2},
                               {"累计已付金额", "colPaidBefore", 2},
                               {"本次付款金额", "colPaidNow", 2},
                               {"未付金额", "colUnpaid", 2},
                               {"优惠金额", "colDiscount", 2},
                               {"预付金额", "colAdvance", 2},
                               {"预付款冲抵金额", "colAdvanceUsed", 2},
                               {"剩余金额", "colAdvanceLeft", 2},
                               {"应收金额", "colReceivable", 2},
                               {"收款金额", "colReceived", 2}});
    SumColumnFooters(tlPayList, {pcDue, pcPaidBefore, pcPaidNow, pcUnpaid, pcDiscount, pcAdvance, pcAdvanceUsed,
                                 pcAdvanceLeft, pcReceivable, pcReceived});
    toolkit::PrepareTreeList(tlPayList, false);
    QPushButton *detail = Command(QStringLiteral("查看单据明细"), "btnPayDetail", tab, row);
    ckbPayDate = DateBox("ckbPayDate", tab, row);
    row->addStretch(1);
    QPushButton *exportExcel = Command(QStringLiteral("导出Excel"), "btnPayExport", tab, row);
    connect(detail, &QPushButton::clicked, this, Guarded([this] { btnPayDetailClick(); }));
    connect(exportExcel, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlPayList); }));
    // Opens the payment document by the hidden record id and the number in the focused row. With
    // no row focused nothing happens.
    tlPayList->OnDblClick = [this](TdxTreeList *g) {
        if (TdxTreeListNode *node = g->focusedNode())
            GuardUi([&] { OpenPayment(node->text(pcRecID), node->text(pcPayRecNo)); });
    };
}

void TSupplierBooksPages::BuildPaymentLinesPage()
{
    QHBoxLayout *row = nullptr;
    QWidget *tab = AddPage(pgPaymentLines, QStringLiteral(" 付款明细 "), "tlPayDetail", row);
    tab->setObjectName(QStringLiteral("tsPayRecDetail"));
    tlPayDetail = Grid(pgPaymentLines);
    AddGridColumns(tlPayDetail, {{"序号", "colSeq"},
                                 {"单据类型", "colKind"},
                                 {"时间", "colDate"},
                                 {"单据编号", "colDocNo"},
                                 {"总金额", "colTotal", 2},
                                 {"已付金额", "colPaidBefore", 2},
                                 {"余额", "colBalance", 2},
                                 {"本次付款金额", "colPaidNow", 2},
                                 {"优惠金额", "colDiscount", 2},
                                 {"财务单号", "colPayRecNo"},
                                 {"RecID", "colRecID", -1, false}});
    SumColumnFooters(tlPayDetail, {lcTotal, lcPaidBefore, lcBalance, lcPaidNow, lcDiscount});
    toolkit::PrepareTreeList(tlPayDetail, false);
    QPushButton *locate = Command(QStringLiteral("定位此单据"), "btnLocateInLib", tab, row);
    QPushButton *detail = Command(QStringLiteral("查看此单明细"), "btnInLibDetail", tab, row);
    ckbPayDetailDate = DateBox("ckbPayDetailDate", tab, row);
    row->addStretch(1);
    QPushButton *exportExcel = Command(QStringLiteral("导出Excel"), "btnPayDetailExport", tab, row);
    connect(locate, &QPushButton::clicked, this, Guarded([this] { btnLocateInLibClick(); }));
    connect(detail, &QPushButton::clicked, this, Guarded([this] { btnInLibDetailClick(); }));
    connect(exportExcel, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlPayDetail); }));
    // A double click opens the payment document of the line, not the document that was paid; the
    // latter is reached by the two buttons, which use lcDocNo.
    tlPayDetail->OnDblClick = [this](TdxTreeList *g) {
        if (TdxTreeListNode *node = g->focusedNode())
            GuardUi([&] { OpenPayment(node->text(lcRecID), node->text(lcPayRecNo)); });
    };
}

void TSupplierBooksPages::BuildInvoicesPage()
{
    QHBoxLayout *row = nullptr;
    QWidget *tab = AddPage(pgInvoices, QStringLiteral(" 进项发票 "), "tlInvoiceList", row);
    tab->setObjectName(QStringLiteral("tsInvoice"));
    tlInvoiceList = Grid(pgInvoices);
    AddInvoiceColumns(tlInvoiceList);
    toolkit::PrepareTreeList(tlInvoiceList, false);
    // The invoices have no commands either, so the empty row is removed as on the opening balance
    // page.
    delete row;
}

// ---- the state the form hands over ---------------------------------------------------------------------------

void TSupplierBooksPages::SetQuery(const TSupplierBooksQuery &query)
{
    // Only stores the filter; the lists keep their rows until a summary row is handed over or a
    // page is read again. The rights are applied afresh here so that a change takes effect with
    // the next query.
    m_query = query;
    ApplyRights();
}

// Without a key, as when the summary is empty, all the lists are emptied. With one, only the page
// in front is read. The mode goes back to 0 first, so the lists follow the summary row and not an
// earlier jump.
void TSupplierBooksPages::ShowSummaryRow(const std::optional<TSupplierBooksKey> &key)
{
    m_key = key;
    m_mode = 0;
    if (!key) {
        Clear();
        return;
    }
    ReloadLowerPage();
}

// Empties all the pages, not just the one shown. The remembered request is reset too, so that
// 查询已对账 and 查询未对账 cannot repeat a read that belonged to the previous rows. The rows go before the
// nodes: a cell drawn in between finds its index out of range and is left uncoloured.
void TSupplierBooksPages::Clear()
{
    m_documents.clear();
    m_materials.clear();
    m_payments.clear();
    m_lines.clear();
    m_openings.clear();
    m_invoices.clear();
    m_documentsShown = TBooksListRequest();
    for (TdxTreeListView *view : m_views)
        view->grid()->clearNodes();
}

// Sets the four boxes together with their signals held back; otherwise the box of the page shown
// would start a reload of its own. The new state counts from the next read.
void TSupplierBooksPages::SetDateFilter(bool on)
{
    for (QCheckBox *box : {ckbRecDate, ckbResDate, ckbPayDate, ckbPayDetailDate}) {
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
}

// With no user logged in the actions and figure columns stay as they were. Both the actions and
// the material figures follow the same permission set, so they are updated together.
void TSupplierBooksPages::ApplyRights()
{
    if (organisation::TSysUser *user = m_hub.User()) {
        m_rights->ApplyRightsAfresh(user->Permission);
        m_figures.Apply(user->Permission);
    }
}

void TSupplierBooksPages::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. The rights are applied only when the program itself shows the widget.
    if (!event->spontaneous())
        ApplyRights();
}

// ---- the lists -------------------------------------------------------------------------------------------------

TBooksListRequest TSupplierBooksPages::Request(int mode, bool dateBox) const
{
    return ListRequest(m_query, m_key, mode, m_jumpNo, dateBox);
}

// Only documents, material lines and payment lines know modes; the other three pages always follow
// the summary row. m_mode is 0 except while Jump is running.
void TSupplierBooksPages::ReloadLowerPage()
{
    switch (pgcBottom->currentIndex()) {
    case pgDocuments: LoadDocuments(m_mode); break;
    case pgOpenings: LoadOpeningBalances(); break;
    case pgMaterials: LoadMaterialLines(m_mode); break;
    case pgPayments: LoadPayments(); break;
    case pgPaymentLines: LoadPaymentLines(m_mode); break;
    case pgInvoices: LoadInvoices(); break;
    default: break;
    }
}

void TSupplierBooksPages::LoadDocuments(int mode)
{
    TBooksListRequest request = Request(mode, ckbRecDate->isChecked());
    if (mode == 2) {
        request.PaidState = cbbPayKind->currentText();
    } else {
        // the paid filter holds only until the list is read again
        const QSignalBlocker quiet(cbbPayKind);
        // Without the blocker, leaving a picked state would fire currentTextChanged and start
        // LoadDocuments(2) inside this load.
        cbbPayKind->setCurrentIndex(0);
    }
    const TBusyCursor busy;
    TPayRecMan *man = m_hub.PayRecMan();
    // Mode 0 depends on a summary row and gives an empty list without one; the other modes are
    // read even with no row picked. With no manager the list is empty too, so old rows never stay
    // under a new request.
    m_documents = man && (mode != 0 || m_key) ? LoadBooksDocuments(*man, request) : QList<TBooksDocumentRow>();
    // Kept for KeepReconciledRows, which repeats this very read, paid state and jump number
    // included.
    m_documentsShown = request;
    ShowDocuments();
}

// Rebuilds all the nodes from m_documents. The nodes refer to their documents by index, so any
// code that removes or reorders documents must call this afterwards, or colours and commands would
// act on the wrong document.
void TSupplierBooksPages::ShowDocuments()
{
    FillGrid(tlRecList, m_documents, dcSeq, [](TdxTreeListNode *node, const TBooksDocumentRow &r) {
        node->setText(dcProName, r.ProName);
        node->setText(dcKind, r.Kind);
        node->setText(dcDate, Day(r.Date));
        node->setText(dcDocNo, r.DocNo);
        node->setText(dcOriginalNo, r.OriginalNo);
        node->setText(dcName, r.DocName);
        node->setValue(dcAmount, r.Amount());
        node->setValue(dcPaid, r.Paid());
        node->setValue(dcUnpaid, r.Unpaid());
        node->setValue(dcDiscount, r.Discount);
        node->setText(dcHandled, r.Handled);
        node->setText(dcProNo, r.ProNo);
        node->setText(dcRemark, r.Remark);
        node->setText(dcID, r.RecordID);
        node->setText(dcInvoiceKind, r.InvoiceKind);
        node->setValue(dcReconciled, r.Reconciled);
    });
}

// The cells a marking changes, on the grid row of that document wherever a sort or a filter has put it (each row
// carries the index of its document).
void TSupplierBooksPages::RepaintDocument(int index)
{
    if (index < 0 || index >= m_documents.size())
        return;
    const TBooksDocumentRow &r = m_documents.at(index);
    for (int i = 0; i < tlRecList->count(); ++i) {
        TdxTreeListNode *node = tlRecList->item(i);
        bool ok = false;
        // The check of ok matters for index 0: toInt also gives 0 when it fails, so a node without
        // an index would otherwise pass for the first document.
        if (node->data().toInt(&ok) != index || !ok)
            continue;
        node->setText(dcInvoiceKind, r.InvoiceKind);
        node->setValue(dcReconciled, r.Reconciled);
    }
    // The row colour depends on the reconciled state as well, so the whole grid is repainted and
    // not just the two cells.
    tlRecList->refresh();
}

void TSupplierBooksPages::LoadMaterialLines(int mode)
{
    const TBusyCursor busy;
    TPayRecMan *man = m_hub.PayRecMan();
    // As with the documents, only mode 0 needs a summary row; a jump brings its own number. The
    // page's date box is passed in each mode.
    m_materials = man && (mode != 0 || m_key) ? LoadBooksMaterials(*man, Request(mode, ckbResDate->isChecked()))
                                              : QList<TBooksMaterialRow>();
    ShowMaterials(tlRecDetail, m_materials);
}

void TSupplierBooksPages::LoadPayments()
{
    const TBusyCursor busy;
    TPayRecMan *man = m_hub.PayRecMan();
    m_payments =
        man && m_key ? LoadBooksPayments(*man, Request(0, ckbPayDate->isChecked())) : QList<TBooksPaymentRow>();
    FillGrid(tlPayList, m_payments, pcSeq, [](TdxTreeListNode *node, const TBooksPaymentRow &r) {
        node->setText(pcKind, r.Kind);
        node->setText(pcDate, Day(r.Date));
        node->setText(pcPayRecNo, r.PayRecNo);
        node->setText(pcHandled, r.Handled);
        node->setText(pcProName, r.ProName);
        node->setText(pcProNo, r.ProNo);
        node->setText(pcRecID, r.RecordID);
        node->setValue(pcDue, r.Due);
        node->setValue(pcPaidBefore, r.PaidBefore());
        node->setValue(pcPaidNow, r.PaidNow);
        node->setValue(pcUnpaid, r.Unpaid);
        node->setValue(pcDiscount, r.Discount);
        // On payments that are not advances the three advance cells stay blank instead of showing
        // 0, which would read as an advance already used up.
        if (r.IsAdvance()) {
            node->setValue(pcAdvance, r.Advance);
            node->setValue(pcAdvanceUsed, r.AdvanceUsed());
            node->setValue(pcAdvanceLeft, r.AdvanceLeft());
        }
        node->setValue(pcReceivable, r.Receivable);
        node->setValue(pcReceived, r.Received);
    });
}

void TSupplierBooksPages::LoadPaymentLines(int mode)
{
    const TBusyCursor busy;
    TPayRecMan *man = m_hub.PayRecMan();
    // A jump from a document or a payment works without a summary row; only the plain list of mode
    // 0 needs one.
    m_lines = man && (mode != 0 || m_key) ? LoadBooksPaymentLines(*man, Request(mode, ckbPayDetailDate->isChecked()))
                                          : QList<TBooksPaymentLineRow>();
    FillGrid(tlPayDetail, m_lines, lcSeq, [](TdxTreeListNode *node, const TBooksPaymentLineRow &r) {
        node->setText(lcKind, r.Kind);
        node->setText(lcDate, Day(r.Date));
        node->setText(lcDocNo, r.RelationNo);
        node->setValue(lcTotal, r.PayTotal);
        node->setValue(lcPaidBefore, r.PaidBefore());
        node->setValue(lcBalance, r.PayUnpaid);
        node->setValue(lcPaidNow, r.PaidRecv);
        node->setValue(lcDiscount, r.Discount);
        node->setText(lcPayRecNo, r.PayRecNo);
        node->setText(lcRecID, r.RecordID);
    });
}

void TSupplierBooksPages::LoadOpeningBalances()
{
    const TBusyCursor busy;
    TPayRecMan *man = m_hub.PayRecMan();
    // Asked for without a date box, as this page has none. No summary row means an empty list.
    m_openings = man && m_key ? LoadBooksOpenings(*man, Request(0, false)) : QList<TBooksOpeningRow>();
    FillGrid(tlBooks, m_openings, ocSeq, [](TdxTreeListNode *node, const TBooksOpeningRow &r) {
        node->setText(ocID, r.ID);
        node->setText(ocRecNo, r.RecNo);
        node->setText(ocProName, r.ProName);
        node->setText(ocSupplier, r.SupplierName);
        node->setValue(ocTotal, r.Total);
        node->setValue(ocPaid, r.Payable);
        node->setValue(ocUnpaid, r.Unpaid());
        node->setText(ocHandled, r.Handled);
        node->setText(ocRemark, r.Remark);
        node->setText(ocEditDate,
                      r.EditDate.isValid() ? r.EditDate.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString());
        node->setText(ocInvoiceKind, r.InvoiceKind);
    });
}

void TSupplierBooksPages::LoadInvoices()
{
    const TBusyCursor busy;
    TPayRecMan *man = m_hub.PayRecMan();
    // Like the opening balances, the invoices have no date box of their own and always belong to
    // the summary row.
    m_invoices = man && m_key ? LoadBooksInvoices(*man, Request(0, false)) : QList<TBooksInvoiceRow>();
    FillGrid(tlInvoiceList, m_invoices, icSeq, [](TdxTreeListNode *node, const TBooksInvoiceRow &r) {
        node->setText(icProject, r.ProName);
        node->setText(icKind, r.Kind);
        node->setText(icCode, r.Code);
        node->setText(icNum, r.Num);
        node->setText(icUnt, r.Unt);
        node->setValue(icAmount, r.Amount);
        node->setValue(icTax, r.Tax);
        node->setValue(icTaxRate, r.TaxRate);
        node->setText(icDate, Day(r.InvoiceDate));
        node->setText(icHandled, r.Handled);
        node->setText(icPayer, r.Payer);
        node->setText(icSupplier, r.CompanyName);
        node->setText(icRemark, r.Remark);
    });
}

// ---- the jumps -------------------------------------------------------------------------------------------------

QString TSupplierBooksPages::FocusedNumber(TPage page, int column) const
{
    // Gives an empty text when no row is focused or the cell is blank, which Jump takes as nothing
    // to do. The page must have been built, as the grid is used unchecked.
    TdxTreeListNode *node = Grid(page)->focusedNode();
    return node ? node->text(column).trimmed() : QString();
}

// Shows the target page for one document number. Number and mode are stored before the page is
// turned because setCurrentIndex calls ReloadLowerPage before it returns, and the load reads both
// members.
void TSupplierBooksPages::Jump(const QString &number, int mode, TPage target)
{
    if (number.isEmpty())
        return;
    m_jumpNo = number;
    m_mode = mode;
    // The mode is put back on every way out, so that a later turn of the page or click on a date
    // box lists the summary row again. The number stays in m_jumpNo.
    const auto reset = qScopeGuard([this] { m_mode = 0; });
    // Setting the index a tab widget already has emits no signal, so a jump within the shown page
    // has to reload by itself.
    if (pgcBottom->currentIndex() == target)
        ReloadLowerPage();
    else
        pgcBottom->setCurrentIndex(target); // loads it
}

void TSupplierBooksPages::btnRecDetailClick()
{
    Jump(FocusedNumber(pgDocuments, dcDocNo), 1, pgMaterials);
}

void TSupplierBooksPages::btnRecPayDetailClick()
{
    // Mode 2, because the number is that of the paid document. The same page is reached in mode 1
    // from the payment list, where the number is the payment's own.
    Jump(FocusedNumber(pgDocuments, dcDocNo), 2, pgPaymentLines);
}

void TSupplierBooksPages::btnPayDetailClick()
{
    Jump(FocusedNumber(pgPayments, pcPayRecNo), 1, pgPaymentLines);
}

void TSupplierBooksPages::btnLocateInLibClick()
{
    Jump(FocusedNumber(pgPaymentLines, lcDocNo), 1, pgDocuments);
}

void TSupplierBooksPages::btnInLibDetailClick()
{
    Jump(FocusedNumber(pgPaymentLines, lcDocNo), 1, pgMaterials);
}

void TSupplierBooksPages::btnSumResClick()
{
    // The grouped sum covers the picked supplier row, so a key is required here; LoadMaterialLines
    // itself would let mode 2 through without one.
    if (!m_key)
        return;
    ShowPageQuietly(pgcBottom, pgMaterials);
    // Called directly with mode 2, leaving m_mode at 0: the next reload of the page shows the
    // single lines again.
    LoadMaterialLines(2);
}

// ---- the documents' own commands -------------------------------------------------------------------------------

const TBooksDocumentRow *TSupplierBooksPages::FocusedDocument(int *index) const
{
    // The index comes from the node and not from its place in the grid, which sorting changes. The
    // pointer returned is good only until m_documents is replaced or altered; index is written
    // only on success.
    TdxTreeListNode *node = tlRecList->focusedNode();
    bool ok = false;
    const int i = node ? node->data().toInt(&ok) : -1;
    if (!ok || i < 0 || i >= m_documents.size())
        return nullptr;
    if (index)
        *index = i;
    return &m_documents.at(i);
}

void TSupplierBooksPages::btnLocateRecClick()
{
    const TBooksDocumentRow *row = FocusedDocument();
    if (!row || row->DocNo.isEmpty())
        return;
    // Copied because the question below runs an event loop, during which the list may be read
    // again and the pointer become invalid.
    const TBooksDocumentRow doc = *row;
    int kind = int(doc.IsReturn() ? TDocumentKind::MatsReturn : TDocumentKind::InLib);
    QString number = doc.DocNo;
    QString recordId = doc.RecordID;
    // a stock-in a direct in-out document generated carries "_IN" after that document's number
    const int direct = doc.IsReturn() ? -1 : number.indexOf(QLatin1String("_IN"), 0, Qt::CaseInsensitive);
    // For "A100_IN" the mark is found at 4 and the number becomes "A100". A mark at 0 is ignored,
    // since nothing would be left as a number. The record id is cleared because it belongs to the
    // stock-in and not to the direct document. Answering no opens the stock-in itself.
    if (direct > 0 && AskBox(QStringLiteral("是否定位到直进直出单？")) == mrYes) {
        number = number.left(direct);
        recordId.clear();
        kind = int(TDocumentKind::DirectInOut);
    }
    m_hub.OpenDocument(kind, number, recordId, doc.ProNo);
}

void TSupplierBooksPages::OpenPayment(const QString &recordId, const QString &payRecNo)
{
    // A payment is opened only when its number is known; an empty record id alone does not stop
    // it. Both are trimmed, as they are read back from grid cells.
    if (!payRecNo.trimmed().isEmpty())
        m_hub.LocateDocument(int(TDocumentKind::FinanceFirst), recordId.trimmed(), payRecNo.trimmed());
}

void TSupplierBooksPages::MarkReconciled(bool value)
{
    int index = -1;
    const TBooksDocumentRow *row = FocusedDocument(&index);
    TRecDZFlagMan *man = m_hub.ReconcileMan();
    if (!row || !man)
        return;
    TMarkResult result;
    {
        // The block ends the busy cursor before a message is shown, so the user does not face an
        // hourglass over the hint box.
        const TBusyCursor busy;
        result = man->MarkStockDocument(row->DocNo, value);
    }
    // the cell follows what is stored: changed, or already so ("已设置！"); a refusal leaves it as it was
    if (result.ok) {
        // Patching the one row avoids a new read and keeps focus and scroll position. A row also
        // stays in a list filtered by KeepReconciledRows when its new state no longer fits, until
        // the list is read again.
        m_documents[index].Reconciled = value;
        RepaintDocument(index);
    }
    if (!result.message.isEmpty())
        HintBox(result.message);
}

void TSupplierBooksPages::SetInvoiceKind(const QString &kind)
{
    int index = -1;
    const TBooksDocumentRow *row = FocusedDocument(&index);
    TRecDZFlagMan *man = m_hub.ReconcileMan();
    // A document that already has the picked kind is left alone without a message and without a
    // write.
    if (!row || !man || row->InvoiceKind == kind)
        return;
    TMarkResult result;
    {
        const TBusyCursor busy;
        result = man->SetInvoiceKind(row->DocNo, kind);
    }
    if (result.ok) {
        // Only after the manager reports success, so the list does not show a kind that was
        // refused. The message, if there is one, follows in both cases.
        m_documents[index].InvoiceKind = kind;
        RepaintDocument(index);
    }
    if (!result.message.isEmpty())
        HintBox(result.message);
}

// Reads the last document list again and keeps one reconciliation state. m_documentsShown is left
// unchanged, so the two commands do not narrow each other: of five documents with two reconciled,
// 查询已对账 shows two and 查询未对账 afterwards three, not none.
void TSupplierBooksPages::KeepReconciledRows(bool value)
{
    ShowPageQuietly(pgcBottom, pgDocuments);
    // what the list holds, read again (a jump's document or a paid filter stays), then only the wanted state
    TPayRecMan *man = m_hub.PayRecMan();
    if (man && (m_documentsShown.Mode != 0 || m_key)) {
        const TBusyCursor busy;
        // Mode, paid state and jump number come from the earlier request, while filter, summary
        // row and date box are taken as they are now.
        TBooksListRequest request = m_documentsShown;
        request.Query = m_query;
        request.Key = m_key;
        request.DateBox = ckbRecDate->isChecked();
        m_documents = LoadBooksDocuments(*man, request);
    } else {
        m_documents.clear();
    }
    QList<TBooksDocumentRow> kept;
    for (const TBooksDocumentRow &r : std::as_const(m_documents))
        if (r.Reconciled == value)
            kept << r;
    m_documents = kept;
    // The kept rows have new indexes, so the grid must be filled again before a command can use
    // it.
    ShowDocuments();
}

} // namespace senvara::finance
