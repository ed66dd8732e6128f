/*
 * Builds the supplier ledger's window and moves data from the header controls to the summary grids
 * and on to the lower pages. A search reads the filter, fills the row list of the active tab,
 * hands the query to the lower pages and then redraws the grid. Focus changes, clicks and tab
 * switches all end in ShowFocusedRow, which passes the supplier and project of the focused row
 * down. Each tab keeps its own grid and rows in m_tabs, while the last query is shared by all. The
 * column enums tie the grids' construction to their filling, so they have to change together.
 */
#include "finance/SupplierBooksForm.h"

#include "basedata/organisation/RightsControl.h"
#include "finance/BooksKit.h"
#include "finance/FinanceGrids.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecMan.h"
#include "finance/SupplierBooksPages.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::finance {

namespace {

// 对账一 and 对账二
enum {
    // Positions in the list BuildLedgerColumns adds, so both must keep one order. The first five
    // entries match those of the invoice grid below, which lets Fill and FocusedKey use the lc
    // names for every tab.
    lcSeq,
    lcSupplier,
    lcProName,
    lcSupplierID,
    lcProNo,
    lcOpening,
    lcSupplied,
    lcInLib,
    lcReturn,
    lcPaid,
    lcAdvance,
    lcAdvanceLeft,
    lcDiscount,
    lcUnpaid
};

// 进项发票对账, band by band
enum {
    // Same order as the columns added in BuildInvoiceColumns. The first column of each band is
    // named again in its band table, so a column inserted here shifts the bands along with it.
    icSeq,
    icSupplier,
    icProName,
    icSupplierID,
    icProNo,
    icOpening,
    icOpeningNone,
    icOpeningP,
    icOpeningZ,
    icSupplied,
    icSuppliedP,
    icSuppliedZ,
    icSuppliedNone,
    icAdvance,
    icAdvanceNone,
    icAdvanceP,
    icAdvanceZ,
    icPaid,
    icAdvanceLeft,
    icDiscount,
    icUnpaid,
    icInvoicedP,
    icInvoicedZ,
    icInvoicedZTax,
    icSpecialGap
};

// An empty variant keeps a database NULL distinguishable from a real 0 in the cell.
QVariant Shown(double value, bool null)
{
    return null ? QVariant() : QVariant(value);
}

// The same for amounts that carry their own absence, such as the row's Unpaid.
QVariant Shown(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

const QString kTabOne = QStringLiteral(" 对账一 ");
const QString kTabTwo = QStringLiteral(" 对账二(汇总当前) ");
const QString kTabInvoice = QStringLiteral(" 进项发票对账 ");

} // namespace

// Creates the header, the three summary tabs and the lower pages, and connects the signals last,
// when every object they reach exists.
TSupplierBooksForm::TSupplierBooksForm(TFinanceMan &hub, QWidget *parent) : QWidget(parent), m_hub(hub)
{
    setObjectName(QStringLiteral("SupplierBooksForm"));
    setWindowTitle(QStringLiteral("供应商往来对账"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The reference is bound to the member after the assignment, so the header lives as long as
    // the form and ReadFilter can use it later.
    const books::TBooksHeader &header = m_header =
        books::BuildBooksHeader(this, QStringLiteral("供应商"), "edtSuppierName", "btnSupplier");
    edtSuppierName = header.partyBox;
    btnSupplier = header.partyButton;
    // The connections below use edtProNO, chkTime and the search and export buttons, which this
    // class inherits rather than declares, so this has to come before them.
    TakeHeaderFields(header);
    layout->addWidget(header.panel);

    pgcClient = new QTabWidget(this);
    pgcClient->setObjectName(QStringLiteral("pgcClient"));
    TTabGrid &one = TabGrid(TLedgerTab::One);
    one.view = NewSummaryGrid("tlSumList");
    one.grid = tlSumList = one.view->grid();
    BuildLedgerColumns(tlSumList, false);
    TTabGrid &two = TabGrid(TLedgerTab::Two);
    two.view = NewSummaryGrid("tlDZ2");
    two.grid = tlDZ2 = two.view->grid();
    BuildLedgerColumns(tlDZ2, true);
    TTabGrid &invoice = TabGrid(TLedgerTab::Invoice);
    invoice.view = NewSummaryGrid("tlTaxSumList");
    invoice.grid = tlTaxSumList = invoice.view->grid();
    BuildInvoiceColumns(tlTaxSumList);
    one.view->setObjectName(QStringLiteral("tsDZ1"));
    two.view->setObjectName(QStringLiteral("tsDZ2"));
    invoice.view->setObjectName(QStringLiteral("tsDZ3"));
    // The tab order must follow TLedgerTab: ActiveTab turns the tab index straight into that enum,
    // and TabGrid uses it as the index into m_tabs.
    pgcClient->addTab(one.view, kTabOne);
    pgcClient->addTab(two.view, kTabTwo);
    pgcClient->addTab(invoice.view, kTabInvoice);
    // Done before currentChanged is connected; otherwise the switch would call ShowFocusedRow
    // while m_pages is still null.
    pgcClient->setCurrentIndex(int(TLedgerTab::Invoice));

    m_pages = new TSupplierBooksPages(hub, this);
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(pgcClient);
    splitter->addWidget(m_pages);
    // Extra height is shared 3 to 2, the same ratio as the starting sizes of 360 and 240.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({360, 240});
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    // a typed name or project forgets the pick; the pickers write the box first and keep the pick after it
    connect(edtSuppierName, &QLineEdit::textChanged, this, [this] { m_supplierId.clear(); });
    connect(edtProNO, &QLineEdit::textChanged, this, [this] { m_proNo.clear(); });
    // This reaches the lower pages at once, whereas the summary rows change only with the next
    // search.
    connect(chkTime, &QCheckBox::toggled, this, [this](bool on) { m_pages->SetDateFilter(on); });
    connect(btnSupplier, &QPushButton::clicked, this, Guarded([this] { btnSupplierClick(); }));
    connect(btnProNo, &QPushButton::clicked, this, Guarded([this] { btnProNoClick(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { btnExportExcelClick(); }));
    // Switching tabs runs no summary query: the tab shows the rows of its own last search, and the
    // lower pages move to its focused row.
    connect(pgcClient, &QTabWidget::currentChanged, this, [this] { GuardUi([this] { ShowFocusedRow(); }); });
    for (TTabGrid &t : m_tabs) {
        // OnClick is handled besides the focus change so that clicking the row that already has
        // the focus shows its documents again.
        t.grid->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) { ShowFocusedRow(); };
        t.grid->OnClick = [this](TdxTreeList *) { ShowFocusedRow(); };
    }
}

TSupplierBooksForm::~TSupplierBooksForm() = default;

// The name goes to the grid inside the view; the view itself is named by the constructor as a tab
// page.
TdxTreeListView *TSupplierBooksForm::NewSummaryGrid(const char *name)
{
    auto *view = new TdxTreeListView(this);
    view->grid()->setObjectName(QString::fromLatin1(name));
    return view;
}

// Serves both ledger tabs, which differ only in the caption of the paid column. The columns are
// added in the order of the lc enum, because cells are later addressed by position.
void TSupplierBooksForm::BuildLedgerColumns(TdxTreeList *grid, bool two)
{
    AddGridColumns(grid, {{"序号", "colSeq"},
                          {"供应商", "colSupplier"},
                          {"所属工程", "colProName"},
                          {"SupplierID", "colSupplierID", -1, false},
                          {"ProNO", "colProNo", -1, false},
                          {"期初额", "colOpening", 3},
                          {"供货总金额", "colSupplied", 3},
                          {"入库总金额", "colInLib", 3},
                          {"退货总金额", "colReturn", 3},
                          {two ? "付款金额" : "已付金额", "colPaid", 3},
                          {"预付款总金额", "colAdvance", 3},
                          {"剩余预付款", "colAdvanceLeft", 3},
                          {"优惠金额", "colDiscount", 3},
                          {"未付款", "colUnpaid", 3}});
    SumColumnFooters(grid, {lcInLib, lcReturn, lcSupplied, lcPaid, lcUnpaid, lcAdvanceLeft, lcAdvance});
    toolkit::PrepareTreeList(grid, false);
}

// Several captions repeat, such as 总额 and 专票, so a column is told apart by its band and its object
// name. The order is that of the ic enum.
void TSupplierBooksForm::BuildInvoiceColumns(TdxTreeList *grid)
{
    AddGridColumns(grid, {{"序号", "colSeq"},
                          {"供应商", "colSupplier"},
                          {"所属工程", "colProName"},
                          {"SupplierID", "colSupplierID", -1, false},
                          {"ProNO", "colProNo", -1, false},
                          {"总额", "colOpening", 3},
                          {"无票", "colOpeningNone", 3},
                          {"普票", "colOpeningP", 3},
                          {"专票", "colOpeningZ", 3},
                          {"总额", "colSupplied", 3},
                          {"普票", "colSuppliedP", 3},
                          {"专票", "colSuppliedZ", 3},
                          {"无票", "colSuppliedNone", 3},
                          {"总额", "colAdvance", 3},
                          {"无票", "colAdvanceNone", 3},
                          {"普票", "colAdvanceP", 3},
                          {"专票", "colAdvanceZ", 3},
                          {"已付金额", "colPaid", 3},
                          {"剩余预付款", "colAdvanceLeft", 3},
                          {"优惠金额", "colDiscount", 3},
                          {"未付款", "colUnpaid", 3},
                          {"普票", "colInvoicedP", 3},
                          {"专票", "colInvoicedZ", 3},
                          {"专票税金", "colInvoicedZTax", 3},
                          {"供货专票差", "colSpecialGap", 3}});
    // the bands and the first column of each
    const struct {
        const char *caption;
        int first;
    } bands[] = {{"供应商信息", icSeq},       {"期初额", icOpening}, {"供货总金额", icSupplied},
                 {"预付款总金额", icAdvance}, {"付款情况", icPaid},  {"进项发票总金额", icInvoicedP},
                 {"对比差", icSpecialGap}};
    for (const auto &b : bands)
        grid->addBand(QString::fromUtf8(b.caption));
    // Walks the columns once and moves to the next band when its first column is reached. Columns
    // 0 to 4 get band 0, column 5 (icOpening) starts band 1 and column 9 (icSupplied) band 2. This
    // needs the table sorted by first column.
    int band = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
        while (band + 1 < int(std::size(bands)) && c >= bands[band + 1].first)
            ++band;
        grid->column(c)->setBandIndex(band);
    }
    grid->setShowBands(true);
    SumColumnFooters(grid, {icInvoicedP, icInvoicedZ, icInvoicedZTax, icSpecialGap});
    toolkit::PrepareTreeList(grid, true);
}

void TSupplierBooksForm::ReloadModule()
{
    m_pages->ApplyRights();
}

organisation::TRightsControlList *TSupplierBooksForm::RightsList()
{
    return m_pages->RightsList();
}

void TSupplierBooksForm::btnSupplierClick()
{
    PickSupplierInto(m_hub, edtSuppierName, m_supplierId);
}

void TSupplierBooksForm::btnProNoClick()
{
    PickProjectInto(m_hub, edtProNO, m_proNo);
}

TSupplierBooksQuery TSupplierBooksForm::ReadFilter() const
{
    // The remembered IDs are passed along with the controls; they are empty when the text was
    // typed instead of picked.
    return m_header.Read(m_hub, m_supplierId, m_proNo);
}

TLedgerTab TSupplierBooksForm::ActiveTab() const
{
    // Qt reports -1 when no tab is current; the bound turns that into 0 and so keeps the index
    // within the three entries of m_tabs.
    return TLedgerTab(qBound(0, pgcClient->currentIndex(), 2));
}

TdxTreeList *TSupplierBooksForm::Grid(TLedgerTab tab) const
{
    return TabGrid(tab).grid;
}

const QList<TSupplierLedgerRow> &TSupplierBooksForm::Rows(TLedgerTab tab) const
{
    return TabGrid(tab).rows;
}

void TSupplierBooksForm::btnSearchClick()
{
    // The period is checked before the button is marked busy. The busy object is a local, so it
    // ends on every way out of the method, including an exception from Query.
    m_header.CheckPeriod();
    const TBusyCommand busy(btnSearch);
    Query(ActiveTab());
}

// Runs the summary for one tab and leaves the rows of the other two alone. Without a payment
// manager nothing changes, not even the last query.
void TSupplierBooksForm::Query(TLedgerTab tab)
{
    TPayRecMan *man = m_hub.PayRecMan();
    if (!man)
        return;
    m_query = ReadFilter();
    TTabGrid &t = TabGrid(tab);
    const bool ok = QueryLedger(*man, tab, m_query, t.rows);
    // The pages need the new query before Fill, since Fill focuses a row and that leads to
    // ShowSummaryRow. On failure the grid is still redrawn from t.rows, and the error is raised
    // last so it cannot leave grid and rows apart.
    m_pages->SetQuery(m_query);
    Fill(tab);
    if (!ok)
        RaiseError(QStringLiteral("查询失败！"));
}

// Rebuilds a tab's grid from its rows and then brings the lower pages to the first one. The node
// order is the row order.
void TSupplierBooksForm::Fill(TLedgerTab tab)
{
    TTabGrid &t = TabGrid(tab);
    TdxTreeList *grid = t.grid;
    grid->beginUpdate();
    grid->clearNodes();
    if (tab != TLedgerTab::Two)
        m_pages->Clear();
    const bool invoice = tab == TLedgerTab::Invoice;
    for (int i = 0; i < t.rows.size(); ++i) {
        const TSupplierLedgerRow &r = t.rows.at(i);
        TdxTreeListNode *node = grid->add();
        // The node carries its row's index in t.rows, which stays valid until the next query of
        // this tab replaces the list.
        node->setData(i);
        node->setText(lcSupplier, r.SupplierName);
        node->setText(lcProName, r.ProName);
        node->setText(lcSupplierID, r.SupplierID);
        node->setText(lcProNo, r.ProNo);
        if (!invoice) {
            node->setValue(lcOpening, r.OpeningTotal);
            node->setValue(lcSupplied, r.Supplied());
            node->setValue(lcInLib, Shown(r.InLibTotal, r.NullInLib));
            node->setValue(lcReturn, Shown(r.ReturnTotal, r.NullReturn));
            node->setValue(lcPaid, r.Paid());
            node->setValue(lcAdvance, Shown(r.AdvanceTotal, r.NullAdvance));
            node->setValue(lcAdvanceLeft, Shown(r.AdvanceLeft, r.NullAdvanceLeft));
            node->setValue(lcDiscount, r.Discount);
            node->setValue(lcUnpaid, Shown(r.Unpaid()));
            // The two layouts part after the opening total: position 6 is lcSupplied here but
            // icOpeningNone in the invoice grid, so the cells below must not be written for a
            // ledger tab.
            continue;
        }
        node->setValue(icOpening, r.OpeningTotal);
        node->setValue(icOpeningNone, r.OpeningNone());
        node->setValue(icOpeningP, r.OpeningP);
        node->setValue(icOpeningZ, r.OpeningZ);
        node->setValue(icSupplied, r.Supplied());
        node->setValue(icSuppliedP, r.SuppliedP());
        node->setValue(icSuppliedZ, r.SuppliedZ());
        node->setValue(icSuppliedNone, r.SuppliedNone());
        node->setValue(icAdvance, Shown(r.AdvanceTotal, r.NullAdvance));
        node->setValue(icAdvanceNone, r.AdvanceNone());
        node->setValue(icAdvanceP, Shown(r.AdvanceP, r.NullAdvanceP));
        node->setValue(icAdvanceZ, Shown(r.AdvanceZ, r.NullAdvanceZ));
        node->setValue(icPaid, r.Paid());
        node->setValue(icAdvanceLeft, Shown(r.AdvanceLeft, r.NullAdvanceLeft));
        node->setValue(icDiscount, r.Discount);
        node->setValue(icUnpaid, Shown(r.Unpaid()));
        node->setValue(icInvoicedP, r.InvoicedP);
        node->setValue(icInvoicedZ, r.InvoicedZ);
        node->setValue(icInvoicedZTax, r.InvoicedZTax);
        node->setValue(icSpecialGap, r.SpecialGap());
    }
    toolkit::NumberRows(lcSeq, grid);
    grid->endUpdate();
    toolkit::PrepareTreeList(grid, invoice);
    // every summary tab brings the lower pages to its first row
    if (TdxTreeListNode *top = grid->topNode()) {
        // Setting the focus to a node that already has it would bring no change to react to, so
        // the pages are updated directly. Otherwise the focus change calls ShowFocusedRow through
        // OnChangeNode.
        if (grid->focusedNode() == top)
            ShowFocusedRow();
        else
            grid->setFocusedNode(top);
    }
}

// Reads the key back from the two ID columns, so it works on what the grid shows and needs no
// lookup in the rows. An empty grid or one without focus gives nullopt.
std::optional<TSupplierBooksKey> TSupplierBooksForm::FocusedKey() const
{
    const TdxTreeListNode *node = Grid(ActiveTab())->focusedNode();
    if (!node)
        return std::nullopt;
    return TSupplierBooksKey{node->text(lcSupplierID), node->text(lcProNo)};
}

void TSupplierBooksForm::ShowFocusedRow()
{
    // A nullopt key is passed on too, so the pages also learn that no row is focused.
    m_pages->ShowSummaryRow(FocusedKey());
}

void TSupplierBooksForm::btnExportExcelClick()
{
    // Writes the active tab's grid as it stands, without running the query again.
    toolkit::ExportGridToExcel(Grid(ActiveTab()));
}

void RegisterSupplierBooksForm()
{
    // The factory creates the form without a parent, so its caller has to take it over.
    // Unregistering uses the same tab key.
    RegisterFinanceForm(finance_tab::SupplierBooks,
                        [](TFinanceMan &hub) -> QWidget * { return new TSupplierBooksForm(hub); });
}

void UnregisterSupplierBooksForm()
{
    UnregisterFinanceForm(finance_tab::SupplierBooks);
}

} // namespace senvara::finance
