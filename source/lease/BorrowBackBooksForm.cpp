/*
 * Builds the tool borrow and return ledger window and runs its query in two steps. A search copies
 * the inputs into m_filter and fills the upper grid with a row per material; a focus change there
 * reads that material's lines into the lower grid under the same m_filter, so boxes edited after a
 * search have no effect until the next one. The material id passes between the steps in the upper
 * grid's hidden first column. Captions, column constants and row values of both grids are matched
 * by position and must change together.
 */
#include "lease/BorrowBackBooksForm.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "projectcost/ProjectVisibility.h"
#include "shell/DocumentMan.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/SmallDialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::lease {

namespace {

// A read-only list of the captions; bands: the band of each column by position (none: no bands).
TdxTreeList *LedgerGrid(QWidget *parent, const char *name, const QStringList &captions, const QStringList &bands = {},
                        const QList<int> &bandOf = {})
{
    // A hidden column still takes up its index, so positions in the caption list, the column
    // constants and the row values all count it. A column with no entry in bandOf falls into band
    // 0.
    auto *grid = new TdxTreeList(parent);
    grid->setObjectName(QString::fromLatin1(name));
    for (const QString &band : bands)
        grid->addBand(band);
    grid->setShowBands(!bands.isEmpty());
    for (const QString &caption : captions) {
        TdxTreeListColumn *c = grid->addColumn(caption);
        c->setReadOnly(true);
        c->setVisible(caption != QStringLiteral("ResID") && caption != QStringLiteral("品牌"));
        c->setBandIndex(bandOf.value(c->index(), 0));
    }
    grid->setOption(aoEditing, false);
    grid->setOption(aoRowSelect, true);
    grid->setShowFooter(true);
    return grid;
}

// The footer of the amount columns: their sums as "#,###.##".
void SumFooter(TdxTreeList *grid, const QList<int> &columns)
{
    // Both handlers keep their own copy of the column list, because the list passed by the caller
    // is a temporary that is gone when the grid later asks for its footer.
    grid->OnIsExistFooterCell = [columns](TdxTreeList *, int column, bool &exist) { exist = columns.contains(column); };
    grid->OnGetFooterCellText = [columns](TdxTreeList *g, int column, QString &text) {
        if (columns.contains(column))
            text = toolkit::SumColumnText(g, column);
    };
}

// The upper grid's value columns: borrowed and returned quantity, average price and amount.
enum TUpperColumn : int { ucQty = 8, ucPrice, ucTotal, ucBackQty, ucBackPrice, ucBackTotal };
// The lower grid's amount.
const int kLineTotal = 9;

} // namespace

TBorrowBackBooksForm::TBorrowBackBooksForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("TBorrowBackBooksForm"));
    setWindowTitle(QStringLiteral("工具借用归还往来帐"));
    auto *v = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("工具借用归还往来帐"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; background: rgb(213,230,250); padding: 3px"));
    v->addWidget(title);
    auto *panel = new QWidget(this);
    auto *g = new QGridLayout(panel);
    // Each call fills two neighbouring cells, the label in col and the box in col + 1: the
    // borrower at column 6 takes 6 and 7, which is why its button goes into column 8.
    const auto edit = [&](const char *caption, const char *name, int row, int col) {
        g->addWidget(new QLabel(QString::fromUtf8(caption), panel), row, col);
        auto *e = new QLineEdit(panel);
        e->setObjectName(QString::fromLatin1(name));
        g->addWidget(e, row, col + 1);
        return e;
    };
    // Only creates the button; the caller places it in the layout.
    const auto button = [&](const char *caption, const char *name) {
        auto *b = new QPushButton(QString::fromUtf8(caption), panel);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    edtProNo = edit("工程名称：", "edtProNo", 0, 0);
    btnProNo = button("…", "btnProNo");
    g->addWidget(btnProNo, 0, 2);
    chkTime = new QCheckBox(panel);
    chkTime->setObjectName(QStringLiteral("chkTime"));
    g->addWidget(chkTime, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("起始日期："), panel), 0, 4);
    dtpBeginDate = new QDateEdit(QDate::currentDate(), panel);
    g->addWidget(dtpBeginDate, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("结束日期："), panel), 0, 6);
    dtpEndDate = new QDateEdit(QDate::currentDate(), panel);
    g->addWidget(dtpEndDate, 0, 7);
    for (QDateEdit *d : {dtpBeginDate, dtpEndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    edtResName = edit("材料名称：", "edtResName", 1, 0);
    edtResType = edit("材料类别：", "edtResType", 1, 3);
    edtLLR = edit("借用人：", "edtLLR", 1, 6);
    btnLLR = button("…", "btnLLR");
    g->addWidget(btnLLR, 1, 8);
    edtRemark = edit("备注：", "edtRemark", 2, 0);
    edtHandled = edit("经办人：", "edtHandled", 2, 3);
    btnHandled = button("…", "btnHandled");
    g->addWidget(btnHandled, 2, 5);
    btnSearch = button("查询", "btnSearch");
    btnExportExcel = button("导出Excel", "btnExportExcel");
    g->addWidget(btnSearch, 2, 6);
    g->addWidget(btnExportExcel, 2, 7);
    v->addWidget(panel);

    auto *split = new QSplitter(Qt::Vertical, this);
    // The last list gives one band per caption, 14 in all: eight columns under the material band,
    // then three for borrowing and three for returning. The bands tell the two equally captioned
    // groups of quantity, price and amount apart.
    tlRecDetail =
        LedgerGrid(split, "tlRecDetail",
                   {QStringLiteral("ResID"), QStringLiteral("序号"), QStringLiteral("材料编号"), QStringLiteral("名称"),
                    QStringLiteral("规格"), QStringLiteral("单位"), QStringLiteral("类别"), QStringLiteral("品牌"),
                    QStringLiteral("数量"), QStringLiteral("单价(平均价)"), QStringLiteral("金额"),
                    QStringLiteral("数量"), QStringLiteral("单价(平均价)"), QStringLiteral("金额")},
                   {QStringLiteral("材料信息"), QStringLiteral("借用"), QStringLiteral("归还")},
                   {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2});
    // Columns 8 to 13, counted from the hidden ResID as 0. A caption added before the first
    // quantity would shift them and the constants with them.
    for (int c = ucQty; c <= ucBackTotal; ++c)
        tlRecDetail->column(c)->setDisplayFormat(QStringLiteral("0.00"));
    // Only amounts are summed; a sum of average prices would mean nothing, and quantities may be
    // in different units.
    SumFooter(tlRecDetail, {ucTotal, ucBackTotal});
    split->addWidget(new TdxTreeListView(tlRecDetail, split));
    auto *lower = new QWidget(split);
    auto *lv = new QVBoxLayout(lower);
    lv->setContentsMargins(0, 0, 0, 0);
    // the list's caption and its export on one row, so the window keeps to a small screen
    auto *listBar = new QHBoxLayout;
    btnExportLines = new QPushButton(QStringLiteral("导出Excel"), lower);
    btnExportLines->setObjectName(QStringLiteral("TBXItem1"));
    listBar->addWidget(new QLabel(QStringLiteral("单据列表 "), lower));
    listBar->addWidget(btnExportLines);
    listBar->addStretch(1);
    lv->addLayout(listBar);
    tlRecList =
        LedgerGrid(lower, "tlRecList",
                   {QStringLiteral("序号"), QStringLiteral("工程名称"), QStringLiteral("单据类型"),
                    QStringLiteral("时间"), QStringLiteral("单据编号"), QStringLiteral("原始单号"),
                    QStringLiteral("单据名称"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额"),
                    QStringLiteral("经办人"), QStringLiteral("经手人"), QStringLiteral("备注")});
    // Columns 8 and 9, the price and the amount; the quantity in column 7 keeps the grid's own
    // format.
    for (int c : {kLineTotal - 1, kLineTotal})
        tlRecList->column(c)->setDisplayFormat(QStringLiteral("0.00"));
    SumFooter(tlRecList, {kLineTotal});
    lv->addWidget(new TdxTreeListView(tlRecList, lower), 1);
    split->addWidget(lower);
    v->addWidget(split, 1);

    connect(btnProNo, &QPushButton::clicked, this, Guarded([this] { PickProject(); }));
    // textEdited fires for typing but not for setText, so PickProject can fill the box without
    // losing the number. Once the user types, the name no longer vouches for the number and a new
    // pick is required.
    connect(edtProNo, &QLineEdit::textEdited, this, [this] { m_proNo.clear(); });
    connect(btnHandled, &QPushButton::clicked, this, Guarded([this] {
                QString id, name;
                if (Workspace() && Workspace()->PickEmployee(id, name))
                    edtHandled->setText(name);
            }));
    connect(btnLLR, &QPushButton::clicked, this, Guarded([this] { PickBorrower(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlRecDetail); }));
    connect(btnExportLines, &QPushButton::clicked, this, Guarded([this] { toolkit::ExportGridToExcel(tlRecList); }));
    // A change to no node at all, for which now is null, is ignored and leaves the lower grid as
    // it is.
    tlRecDetail->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *now) {
        if (now)
            GuardUi([this] { ShowMaterialLines(); });
    };
    // the grid tools (export, columns, decimals, find) on the upper grid's pop-up menu
    toolkit::AttachGridTools(tlRecDetail);
}

// The choices come from the borrower names stored on the lines, whatever project is picked. The
// ledger compares the borrower for equality, so a picked name matches where a partly typed one
// would find nothing.
void TBorrowBackBooksForm::PickBorrower()
{
    QString borrower;
    if (Workspace() && toolkit::ChooseFromList(Workspace()->DbOp(),
                                               QStringLiteral("SELECT DISTINCT HANDLED FROM tbMatBorrowDetail WHERE "
                                                              "HANDLED IS NOT NULL AND HANDLED<>'' ORDER BY HANDLED"),
                                               borrower, this))
        edtLLR->setText(borrower);
}

// The grids are child widgets and are destroyed by the base class after this destructor has run.
// Without the reset, a focus change during that teardown could call ShowMaterialLines on a form
// whose own members are already gone.
TBorrowBackBooksForm::~TBorrowBackBooksForm()
{
    tlRecDetail->OnChangeNode = nullptr;
}

// Cancelling the choice leaves both the shown name and the stored number untouched.
void TBorrowBackBooksForm::PickProject()
{
    QString proNo, name;
    if (Workspace() && Workspace()->PickProject(proNo, name)) {
        edtProNo->setText(name);
        m_proNo = proNo;
    }
}

void TBorrowBackBooksForm::Search()
{
    // A typed name is not enough: m_proNo is set only by PickProject, and the query goes by
    // number.
    if (edtProNo->text().trimmed().isEmpty() || m_proNo.isEmpty()) {
        HintBox(QStringLiteral("请选择一个工程进行查询！"));
        return;
    }
    if (!Workspace() || !Workspace()->DbOp())
        return;
    // Starting from an empty filter also resets visibleProjects to nullopt, so a restriction from
    // an earlier search cannot linger when the next one has none.
    m_filter = {};
    m_filter.proNo = m_proNo;
    m_filter.byDate = chkTime->isChecked();
    m_filter.from = dtpBeginDate->date();
    m_filter.to = dtpEndDate->date();
    m_filter.resName = edtResName->text().trimmed();
    m_filter.resType = edtResType->text().trimmed();
    m_filter.borrower = edtLLR->text().trimmed();
    m_filter.remark = edtRemark->text().trimmed();
    m_filter.handled = edtHandled->text().trimmed();
    // the tools of the projects the user may see, as every other list shows them
    if (const auto visible = projectcost::VisibleProjectNumbers(Workspace()->DbOp(), Workspace()->LoggedInUser())) {
        // An empty set is stored as an empty list, which lets no document through, unlike nullopt,
        // which lets all through. Sorting gives the bound numbers a repeatable order.
        m_filter.visibleProjects = visible->values();
        m_filter.visibleProjects->sort();
    }
    // The old lines belong to a material of the previous result, so they go before the upper grid
    // is refilled.
    tlRecList->clearNodes();
    // Clearing and adding nodes can move the focus, and with the handler in place each move would
    // query the database for lines.
    tlRecDetail->OnChangeNode = nullptr;
    tlRecDetail->beginUpdate();
    tlRecDetail->clearNodes();
    for (const TBorrowLedgerRow &r : ReadBorrowLedger(*Workspace()->DbOp(), m_filter)) {
        TdxTreeListNode *n = tlRecDetail->add();
        // The order follows the captions given to LedgerGrid. The id comes first, the serial
        // number counts from 1, and the empty string fills the hidden brand column so that the
        // quantity lands in column 8. A quantity of 4 with a total of 100 shows an average price
        // of 25.
        n->setValues({r.resId, n->index() + 1, r.resNo, r.name, r.spec, r.unt, r.resType, QString(), r.qty, r.Price(),
                      r.total, r.backQty, r.BackPrice(), r.backTotal});
    }
    tlRecDetail->endUpdate();
    toolkit::PrepareTreeList(tlRecDetail, false);
    // Put back once the grid is complete; the lower grid stays empty until the focus next changes.
    tlRecDetail->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *now) {
        if (now)
            GuardUi([this] { ShowMaterialLines(); });
    };
}

// Called on each focus change of the upper grid. It reads with the filter of the last search
// rather than the current inputs, which keeps the lines in step with the totals above them.
void TBorrowBackBooksForm::ShowMaterialLines()
{
    tlRecList->beginUpdate();
    tlRecList->clearNodes();
    // With no focused row the lower grid is simply left empty.
    TdxTreeListNode *row = tlRecDetail->focusedNode();
    if (row && Workspace() && Workspace()->DbOp())
        for (const TBorrowLedgerLine &l : ReadBorrowLedgerLines(*Workspace()->DbOp(), m_filter, row->text(0))) {
            TdxTreeListNode *n = tlRecList->add();
            // The document's handler comes before the line's borrower, matching the order of the
            // last captions.
            n->setValues({n->index() + 1, l.proName, l.kind, l.date.toString(QStringLiteral("yyyy-MM-dd")), l.recNo,
                          l.orgRecNo, l.recName, l.qty, l.price, l.Total(), l.handled, l.borrower, l.remark});
        }
    tlRecList->endUpdate();
    toolkit::PrepareTreeList(tlRecList, true);
}

} // namespace senvara::lease
