/*
 * Builds the lease settlement screen: a filter bar over two result tabs, and below them detail
 * tabs that follow the focused result row. Searching fills the result grid of the open tab and
 * focuses its first row; the grid's focus handler then loads the details, the documents and
 * materials for a summary row, the rent lines for a settlement row. Settling keeps its period in
 * m_settled, and both the detail lines and the voucher request use that copy, so a settlement has
 * to come before either. All figures come from the module's manager object; the code here only
 * formats them and passes row keys back.
 */
#include "lease/LeaseSettlementForm.h"

#include "lease/LeaseRent.h"
#include "lease/LeaseSettlementMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::lease {

namespace {

// Returns text, so a whole amount keeps its two decimals (100 shows as 100.00). The value is
// rounded to the cent before formatting because QString::number alone would round the binary
// double.
QVariant Money(double v)
{
    return QString::number(SettlementCents(v), 'f', 2);
}

// An invalid date, such as that of a lease still open, gives an empty cell.
QString Day(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// A read-only list; columns: caption, visible, band.
struct TCol {
    // The position of an entry in the list is the column's index, which the fill code uses as a
    // bare number or through an enum. Inserting a caption shifts every index after it.
    const char *caption;
    bool visible = true;
    int band = 0;
};

// Builds a grid whose cells can't be edited and whose selection covers whole rows. The band of a
// column is an index into bands; without bands the band header is hidden and the columns stay on
// index 0.
TdxTreeList *List(QWidget *parent, const char *name, const QList<TCol> &columns, const QStringList &bands = {})
{
    auto *grid = new TdxTreeList(parent);
    grid->setObjectName(QString::fromLatin1(name));
    for (const QString &band : bands)
        grid->addBand(band);
    grid->setShowBands(!bands.isEmpty());
    for (const TCol &col : columns) {
        TdxTreeListColumn *c = grid->addColumn(QString::fromUtf8(col.caption));
        c->setReadOnly(true);
        c->setVisible(col.visible);
        c->setBandIndex(col.band);
    }
    grid->setOption(aoEditing, false);
    grid->setOption(aoRowSelect, true);
    return grid;
}

// Empties the grid and fills it from rows, one row each, numbered in "序号" (column 0).
template <class Rows, class Fill>
void Refill(TdxTreeList *grid, const Rows &rows, const Fill &fill)
{
    grid->beginUpdate();
    grid->clearNodes();
    for (const auto &r : rows) {
        TdxTreeListNode *n = grid->add();
        // The node index counts from 0, so the first row is numbered 1. The number is set before
        // fill runs, so a fill that replaces the whole row with setValues has to supply it again,
        // as the document, material and rent line fills do.
        n->setValue(0, n->index() + 1);
        fill(n, r);
    }
    grid->endUpdate();
    toolkit::PrepareTreeList(grid, true);
}

// The grid's first row focused (its handler runs); false without rows.
bool FocusFirst(TdxTreeList *grid)
{
    // With no row to focus the caller has to run the detail load itself, otherwise the lower grid
    // would keep the rows of the previous result.
    if (grid->count() == 0)
        return false;
    grid->setFocusedNode(grid->item(0));
    return true;
}

// These values follow the caption order of tlSumList, from 0 to 14, and have to change together
// with it. The last column is hidden and carries the project number, by which the documents of a
// row are looked up.
enum TSumColumn : int {
    smSeq = 0,
    smProName,
    smLessor,
    smExpected,
    smOtherFee,
    smRepair,
    smCompensation,
    smRent,
    smTotal,
    smPaid,
    smUnpaid,
    smDeposit,
    smDepositUsed,
    smDepositLeft,
    smProNo
};

} // namespace

// Creates the filter bar, the two result tabs and the three detail tabs, and connects the handlers
// last, when every grid they touch exists. No data is read here; that starts with ReloadModule or
// a search.
TLeaseSettlementForm::TLeaseSettlementForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("TLeaseSettlementForm"));
    setWindowTitle(QStringLiteral("租赁结算信息"));
    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // Adds a caption, an edit and a narrow "…" button to the bar. The edit and button pointers are
    // taken by reference, so the call sets the form's own members; stretch 1 lets the edits share
    // the spare width.
    const auto picker = [&](const char *caption, const char *edit, const char *button, QLineEdit *&e, QPushButton *&b) {
        bar->addWidget(new QLabel(QString::fromUtf8(caption), this));
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(edit));
        b = new QPushButton(QStringLiteral("…"), this);
        b->setObjectName(QString::fromLatin1(button));
        b->setMaximumWidth(28);
        bar->addWidget(e, 1);
        bar->addWidget(b);
    };
    picker("项目名称：", "edtProName", "btnProName", edtProName, btnProName);
    picker("往来单位：", "edtUnt", "btnUnt", edtUnt, btnUnt);
    bar->addWidget(new QLabel(QStringLiteral("起始日期："), this));
    // The period starts out as the last month up to today. addMonths keeps to the length of the
    // month: on 31 March the start is the last day of February.
    dtpBeginDate = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    dtpBeginDate->setObjectName(QStringLiteral("dtpBeginDate"));
    bar->addWidget(dtpBeginDate);
    bar->addWidget(new QLabel(QStringLiteral("结束日期："), this));
    dtpEndDate = new QDateEdit(QDate::currentDate(), this);
    dtpEndDate->setObjectName(QStringLiteral("dtpEndDate"));
    bar->addWidget(dtpEndDate);
    for (QDateEdit *d : {dtpBeginDate, dtpEndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    btnSearch = new QPushButton(QStringLiteral("查询"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    bar->addWidget(btnSearch);
    v->addLayout(bar);

    auto *split = new QSplitter(Qt::Vertical, this);
    pgcClient = new QTabWidget(split);
    pgcClient->setObjectName(QStringLiteral("pgcClient"));
    // This page has to stay the first tab, because Search takes index 0 to mean the summary.
    tlSumList = List(pgcClient, "tlSumList",
                     {{"序号"},
                      {"项目名称"},
                      {"往来单位"},
                      {"租赁预计费用"},
                      {"其他费用"},
                      {"维修"},
                      {"赔偿"},
                      {"实际租赁费用"},
                      {"总费用"},
                      {"已付"},
                      {"未付"},
                      {"押金"},
                      {"押金冲抵"},
                      {"剩余押金"},
                      {"ProNo", false}});
    pgcClient->addTab(new TdxTreeListView(tlSumList, pgcClient), QStringLiteral("租赁汇总"));

    auto *settlementPage = new QWidget(pgcClient);
    auto *sv = new QVBoxLayout(settlementPage);
    sv->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QToolBar(settlementPage);
    actProofRec = new QAction(QStringLiteral("生成租赁费用凭证"), this);
    actProofRec->setObjectName(QStringLiteral("btnProofRec"));
    tools->addAction(actProofRec);
    sv->addWidget(tools);
    tlSettlement = List(settlementPage, "tlSettlement",
                        {{"序号"},
                         {"项目名称"},
                         {"往来单位"},
                         {"本次租赁费用"},
                         {"其他费用"},
                         {"维修"},
                         {"赔偿"},
                         {"总费用"},
                         {"已付"},
                         {"未付"},
                         {"ProNo", false},
                         {"LessorID", false}});
    // the same command on the grid's pop-up menu
    auto *settlementMenu = new QMenu(this);
    // addAction with a text creates an action of its own that only borrows the caption. Disabling
    // or renaming actProofRec later would not change the menu entry, so both would have to be
    // updated.
    connect(settlementMenu->addAction(actProofRec->text()), &QAction::triggered, this,
            Guarded([this] { RequestVoucher(); }));
    tlSettlement->setPopupMenu(settlementMenu);
    sv->addWidget(new TdxTreeListView(tlSettlement, settlementPage), 1);
    pgcClient->addTab(settlementPage, QStringLiteral("租赁结算"));
    split->addWidget(pgcClient);

    pgcDetail = new QTabWidget(split);
    pgcDetail->setObjectName(QStringLiteral("pgcDetail"));
    tlRecList = List(pgcDetail, "tlRecList",
                     {{"序号"},
                      {"单据类型"},
                      {"单号"},
                      {"项目名称"},
                      {"租入日期"},
                      {"归还日期"},
                      {"经办人"},
                      {"计算方式"},
                      {"押金"},
                      {"其他费用"},
                      {"租赁费用"},
                      {"维修费用"},
                      {"赔偿费用"}});
    pgcDetail->addTab(new TdxTreeListView(tlRecList, pgcDetail), QStringLiteral("租赁单据"));
    tlResDetail = List(pgcDetail, "tlResDetail",
                       {{"序号"},
                        {"材料编号"},
                        {"材料名称"},
                        {"规格"},
                        {"单位"},
                        {"租赁数量"},
                        {"归还数量"},
                        {"维修数量"},
                        {"赔偿数量"}});
    // Columns 5 to 8 are the leased, returned, repaired and compensated quantities, each totalled
    // in the footer.
    for (int c = 5; c <= 8; ++c)
        tlResDetail->column(c)->setSummary(true);
    for (int c : {7, 8})
        tlResDetail->column(c)->setDisplayFormat(QStringLiteral("0.000"));
    tlResDetail->setShowFooter(true);
    pgcDetail->addTab(new TdxTreeListView(tlResDetail, pgcDetail), QStringLiteral("材料明细汇总"));
    tlLeaseDetail = List(pgcDetail, "tlLeaseDetail",
                         {{"序号"},
                          {"项目名称", false},
                          {"类型"},
                          {"材料编号"},
                          {"材料名称"},
                          {"规格"},
                          {"单位"},
                          {"起始日期"},
                          {"终止日期"},
                          {"计算方式"},
                          {"数量"},
                          {"月数", true, 1},
                          {"单价", true, 1},
                          {"金额", true, 1},
                          {"天数", true, 2},
                          {"单价", true, 2},
                          {"金额", true, 2},
                          {"维修数量", true, 3},
                          {"维修单价", true, 3},
                          {"赔偿数量", true, 3},
                          {"赔偿费用", true, 3},
                          {"合计金额", true, 3}},
                         {QString(), QStringLiteral("月租"), QStringLiteral("日租"), QStringLiteral("费用")});
    // Totals the monthly amount (13), the daily amount (16) and the line total (21). Prices and
    // quantities get no total, since their units differ from line to line.
    for (int c : {13, 16, 21})
        tlLeaseDetail->column(c)->setSummary(true);
    tlLeaseDetail->setShowFooter(true);
    pgcDetail->addTab(new TdxTreeListView(tlLeaseDetail, pgcDetail), QStringLiteral("租赁明细"));
    split->addWidget(pgcDetail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnProName, &QPushButton::clicked, this, Guarded([this] { PickProject(); }));
    connect(btnUnt, &QPushButton::clicked, this, Guarded([this] { PickLessor(); }));
    connect(actProofRec, &QAction::triggered, this, Guarded([this] { RequestVoucher(); }));
    // OnChangeNode is a plain callback member, not a Qt signal, so it is assigned rather than
    // connected, and Qt does not drop it when the form goes away.
    tlSumList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { LoadDocuments(); });
    };
    tlSettlement->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { LoadLeaseDetails(); });
    };
}

// The grids are children that QWidget's destructor deletes after this class's part of the form is
// gone. Clearing the callbacks first keeps a late focus change from calling into it.
TLeaseSettlementForm::~TLeaseSettlementForm()
{
    tlSumList->OnChangeNode = nullptr;
    tlSettlement->OnChangeNode = nullptr;
}

// Reads the date edits as they stand now. Work on rows already settled uses m_settled instead,
// because the clerk may have changed the dates since.
TSettlementPeriod TLeaseSettlementForm::Period() const
{
    return {dtpBeginDate->date(), dtpEndDate->date()};
}

// Loads the summary whichever tab is open; the settlement is computed only when the clerk searches
// on its tab.
void TLeaseSettlementForm::ReloadModule()
{
    LoadSummary();
}

void TLeaseSettlementForm::Search()
{
    if (pgcClient->currentIndex() == 0)
        LoadSummary();
    else
        LoadSettlement();
}

// Puts the project number, not its name, into the edit, so that is what the summary filter
// receives. The edit stays as it was when there is no workspace or the pick is not confirmed.
void TLeaseSettlementForm::PickProject()
{
    QString proNo, name;
    if (Workspace() && Workspace()->PickProject(proNo, name))
        edtProName->setText(proNo);
}

// Unlike the project, the lessor is filtered by name; the picked identifier is not kept.
void TLeaseSettlementForm::PickLessor()
{
    QString id, name;
    if (Workspace() && Workspace()->PickSupplier(id, name))
        edtUnt->setText(name);
}

// The summary is narrowed by the project and lessor edits and does not use the two dates. Without
// a manager the grid is emptied.
void TLeaseSettlementForm::LoadSummary()
{
    auto *man = qobject_cast<TLeaseSettlementMan *>(Manager());
    std::vector<TLeaseSummaryRow> rows;
    if (man)
        rows = man->Summary(edtProName->text().trimmed(), edtUnt->text().trimmed());
    Refill(tlSumList, rows, [](TdxTreeListNode *n, const TLeaseSummaryRow &r) {
        n->setText(smProName, r.proName);
        n->setText(smLessor, r.lessorName);
        n->setValue(smExpected, Money(r.expected));
        n->setValue(smOtherFee, Money(r.otherFee));
        n->setValue(smRepair, Money(r.repair));
        n->setValue(smCompensation, Money(r.compensation));
        n->setValue(smRent, Money(r.rent));
        n->setValue(smTotal, Money(r.Total()));
        n->setValue(smDeposit, Money(r.deposit));
        n->setText(smProNo, r.proNo);
    });
    // Focusing the first row loads its documents through the grid's handler; an empty summary
    // needs the direct call, which clears the lower grids.
    if (!FocusFirst(tlSumList))
        LoadDocuments();
}

// Looks up the focused summary row by its hidden project number and its lessor name. Without a
// focused row both lists stay empty and the refills clear the document and material grids.
void TLeaseSettlementForm::LoadDocuments()
{
    auto *man = qobject_cast<TLeaseSettlementMan *>(Manager());
    TdxTreeListNode *row = tlSumList->focusedNode();
    std::vector<TLeaseDocumentRow> documents;
    std::vector<TLeaseMaterialRow> materials;
    if (man && row) {
        const QString proNo = row->text(smProNo).trimmed(), lessor = row->text(smLessor).trimmed();
        documents = man->Documents(proNo, lessor);
        materials = man->Materials(proNo, lessor);
    }
    Refill(tlRecList, documents, [](TdxTreeListNode *n, const TLeaseDocumentRow &r) {
        n->setValues({n->index() + 1, LeaseKindName(r.recKind), r.recNo, r.proName, Day(r.leaseDate), Day(r.backDate),
                      r.handled, CalcKindName(r.calcKind), Money(r.deposit), Money(r.otherFee), Money(r.rent),
                      Money(r.repair), Money(r.compensation)});
    });
    Refill(tlResDetail, materials, [](TdxTreeListNode *n, const TLeaseMaterialRow &r) {
        n->setValues(
            {n->index() + 1, r.resNo, r.name, r.spec, r.unt, r.leaseQty, r.backQty, r.repairQty, r.compensationQty});
    });
}

// Settles all lessors and projects of the chosen period; the project and lessor edits play no part
// here.
void TLeaseSettlementForm::LoadSettlement()
{
    auto *man = qobject_cast<TLeaseSettlementMan *>(Manager());
    // A single day, with both dates equal, is a valid period. On a refused one the grid and
    // m_settled are both left alone, so the rows on screen still belong to the stored period.
    if (man && !Period().IsValid()) {
        HintBox(QStringLiteral("结束日期不能早于起始日期！"));
        return;
    }
    // Has to be stored before the grid is filled and focused, because the focus handler runs
    // LoadLeaseDetails, which reads it.
    m_settled = Period();
    std::vector<TSettlementRow> rows;
    if (man)
        rows = man->Settle(m_settled);
    Refill(tlSettlement, rows, [](TdxTreeListNode *n, const TSettlementRow &r) {
        n->setText(scProName, r.proName);
        n->setText(scLessor, r.lessorName);
        n->setValue(scCharged, Money(r.Charged()));
        n->setValue(scOtherFee, Money(r.otherFee));
        n->setValue(scRepair, Money(r.repair));
        n->setValue(scCompensation, Money(r.compensation));
        n->setValue(scTotal, Money(r.Total()));
        // The hidden project number and lessor identifier, together with the lessor's name, are
        // the key by which the row's lines and its voucher are requested.
        n->setText(scProNo, r.proNo);
        n->setText(scLessorId, r.lessorId);
    });
    if (!FocusFirst(tlSettlement))
        LoadLeaseDetails();
}

// Shows the rent lines behind the focused settlement row. They are read again for m_settled, not
// for the dates now in the edits, so they match the row's figures.
void TLeaseSettlementForm::LoadLeaseDetails()
{
    auto *man = qobject_cast<TLeaseSettlementMan *>(Manager());
    TdxTreeListNode *row = tlSettlement->focusedNode();
    std::vector<TSettlementLine> lines;
    if (man && row && m_settled.IsValid())
        lines = man->SettledLines(m_settled, row->text(scProNo), row->text(scLessorId), row->text(scLessor));
    bool monthly = false;
    Refill(tlLeaseDetail, lines, [&](TdxTreeListNode *n, const TSettlementLine &l) {
        // Indexed by TSettlementLine::TKind, so the order has to stay LeaseIn, Return, Stop.
        static const QString kinds[] = {QStringLiteral("租入单"), QStringLiteral("租入归还单"), QStringLiteral("报停")};
        // One slot for each column; a slot left unset is an empty cell, which is how columns that
        // don't apply to a line stay blank.
        QVector<QVariant> values(tlLeaseDetail->columnCount());
        values[0] = n->index() + 1;
        values[2] = kinds[l.kind];
        values[3] = l.resNo;
        values[4] = l.name;
        values[5] = l.spec;
        values[6] = l.unt;
        if (l.kind != TSettlementLine::Stop) {
            values[7] = Day(l.leaseDate);
            values[8] = Day(l.backDate);
            values[9] = CalcKindName(l.calcKind);
            values[10] = l.quantity;
        }
        // A line fills three neighbouring cells, periods, price and amount: 11 to 13 when rented
        // by the month, 14 to 16 by the day. The other band stays blank, so each footer total adds
        // up only its own kind.
        const int at = l.byMonth ? 11 : 14; // the band of the rent: 月租 or 日租
        monthly = monthly || l.byMonth;
        values[at] = l.periods;
        values[at + 1] = l.price;
        if (l.kind == TSettlementLine::Stop) {
            // as the rent bill shows it: what it takes back a day, for its stopped days
            const TSettlementLine::TRate rate = l.StopRate();
            // The quantity is rounded for display only; the amount below still comes from the
            // line. A stop of -50.00 over 3 days at 2 a day has the quantity -8.333, which
            // multiplied out would give -49.998.
            values[10] = toolkit::RoundValue(3, rate.quantity);
            values[at] = rate.days;
            values[at + 1] = rate.price;
        }
        values[at + 2] = Money(l.amount);
        // Repairs and compensations belong to returns, so the other kinds keep these cells blank
        // instead of showing zeros.
        if (l.kind == TSettlementLine::Return) {
            values[17] = l.repairQty;
            values[18] = l.repair;
            values[19] = l.compensationQty;
            values[20] = l.compensation;
        }
        // A return with an amount of 120, 2 repaired at 5 and 1 compensated at 30 shows 160.00.
        // The sum is rounded once, after adding.
        values[21] = Money(l.Total());
        n->setValues(values);
    });
    // the monthly band only where a line is rented by the month
    tlLeaseDetail->band(1)->setVisible(monthly);
}

// Asks the manager for the fee voucher of the focused settlement row. Returns false without a row,
// a manager or a settled period, and when the clerk declines a repeat; otherwise the manager's
// answer is passed on.
bool TLeaseSettlementForm::RequestVoucher()
{
    TdxTreeListNode *row = tlSettlement->focusedNode();
    auto *man = qobject_cast<TLeaseSettlementMan *>(Manager());
    if (!row || !man || !m_settled.IsValid())
        return false;
    // a second voucher of the same period, project and lessor only when the clerk means it
    const QStringList made =
        row->text(scLessor).trimmed().isEmpty()
            ? QStringList()
            : man->Vouchered(m_settled, row->text(scProNo), row->text(scLessorId), row->text(scLessor));
    // The question lists the vouchers already found, and anything but Yes stops the request. A row
    // with a blank lessor name skips the lookup, so it goes ahead without being asked.
    if (!made.isEmpty() && AskBox(lease_text::Vouchered.arg(made.join(QStringLiteral("、")))) != mrYes)
        return false;
    // Only the period and the row's key are handed over, not the amount shown in the grid, which
    // is rounded text and may be older than the documents.
    return man->RequestVoucher(m_settled, row->text(scProNo), row->text(scLessorId), row->text(scLessor));
}

} // namespace senvara::lease
