/*
 * Builds and drives a stock window that comes in two kinds, one for depots and one for projects,
 * as the kind given to the constructor decides. The left list sets what is looked at, and the two
 * tabs on the right show the stock with its detail panes and the journal of movements. The form
 * gathers the focused row and the filter fields and hands them to the manager, which runs the
 * queries and fills the grids registered through BindGrids. SetManager therefore has to come
 * before any action, and the handlers that need the manager return at once without it.
 * ReloadModule applies the rights, binds the grids and refills the left list, whose new focus
 * starts the first depot query.
 */
#include "stock/info/StockMatInfoForm.h"

#include "basedata/organisation/GridColumnRights.h"
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/RowsShown.h"
#include "toolkit/SearchFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::organisation;
using namespace senvara::toolkit;

namespace senvara::stockinfo {

// The order of this list is a contract: BuildJournalPage creates one radio button per entry in
// this order, and JournalFilter takes the kind back by the same index. Entry 2, for instance, is
// both the third button and the kind 领料. The first entry is the one checked when the form opens.
const QList<TJournalKindButton> &JournalKindButtons()
{
    static const QList<TJournalKindButton> buttons = {
        {"rbAll", "查所有流水账", ""},
        {"rbInLib", "查入库流水账", "入库"},
        {"rbOutLib", "查领料流水账", "领料"},
        {"rbBackLib", "查返料流水账", "返料"},
        {"rbReturn", "查退货流水账", "退货"},
        {"rbPartyAInLib", "查甲供入库流水账", "甲供入库"},
        {"rbPartyAOutLib", "查甲供领料流水账", "甲供领料"},
        {"rbPartyABackLib", "查甲供返料流水账", "甲供返料"},
        {"rbPartyAReturn", "查甲供退货流水账", "甲供退货"},
        {"rbAllocationIn", "查调拨入库流水账", "调拨入库"},
        {"rbAllocationOut", "查调拨出库流水账", "调拨出库"},
        {"rbLost", "查损耗流水账", "损耗"},
        {"rbCheckStock", "查盘点流水账", "盘点"},
    };
    return buttons;
}

namespace {

// The rows the stock list and the panes below it (存储分布 ...) show at least, however small the screen.
constexpr int kStockInfoLeastRows = 3;
constexpr int kStockInfoPaneRows = 2;

// Every grid of both forms: odd rows in the list colour unless selected.
void PaintOddRows(TdxTreeList *grid)
{
    // Rows with index 1, 3, 5 and so on get the colour. Selected cells are left alone so that the
    // stripe does not paint over the selection. A grid that assigns its own OnCustomDrawCell later
    // replaces this one and has to repeat the stripe, as the distribution grid does.
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
}

// Returns the grid, while the widget that holds it is the view, owned by parent. Callers that need
// the widget itself, for instance to keep a least height, ask for it through viewOut. The view and
// its grid share one object name.
TdxTreeList *AddGrid(QWidget *parent, QLayout *layout, const QString &name, TdxTreeListView **viewOut = nullptr)
{
    auto *view = new TdxTreeListView(parent);
    view->setObjectName(name);
    view->grid()->setObjectName(name);
    QPalette p = view->palette();
    p.setColor(QPalette::Button, OddRowColor());
    view->setPalette(p);
    if (layout)
        layout->addWidget(view);
    PaintOddRows(view->grid());
    if (viewOut)
        *viewOut = view;
    return view->grid();
}

// Takes two cells of the layout, the label at column and the edit at column + 1. Callers therefore
// step by two (0, 2, 4), and a button beside the last edit goes to the column after it, as 6
// follows an edit placed from column 4.
QLineEdit *LabelledEdit(QGridLayout *grid, int row, int column, const QString &caption, QWidget *parent)
{
    grid->addWidget(new QLabel(caption, parent), row, column);
    auto *edit = new QLineEdit(parent);
    edit->setMinimumWidth(64); // four digits of a number and more; the window fits a 1024-pixel screen
    grid->addWidget(edit, row, column + 1);
    return edit;
}

QToolButton *DropButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setArrowType(Qt::DownArrow);
    return b;
}

// The quoted IDs of a category row and every row below it, depth first.
void CollectCategoryIDs(const TdxTreeListNode *node, QStringList &ids)
{
    // Column 0 is the hidden ID column of the category tree, and its text goes into the list as
    // the cell holds it, only trimmed. A row with an empty or already listed ID adds nothing, but
    // its children are still visited.
    const QString id = node->text(0).trimmed();
    if (!id.isEmpty() && !ids.contains(id))
        ids << id;
    // The parent comes before its children: a row 5 with the children 6 and 8, where 6 has the
    // child 7, gives 5, 6, 7, 8. Choosing a category so covers everything below it.
    for (int i = 0; i < node->count(); ++i)
        CollectCategoryIDs(node->item(i), ids);
}

// Tied to a scope so that the cursor is restored on an early return or an exception too. Qt keeps
// override cursors on a stack, so each set needs exactly one restore.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A button disabled while its action runs.
class TButtonBusy {
public:
    // Keeps a second click from starting the action again while events are processed during the
    // first. The destructor enables the button whatever its state was before, and the button has
    // to outlive this object.
    explicit TButtonBusy(QWidget *button) : m_button(button) { m_button->setEnabled(false); }
    ~TButtonBusy() { m_button->setEnabled(true); }

private:
    QWidget *m_button;
};

} // namespace

// The order of construction matters: the pages need pgcSearch as their parent, and InitRights
// needs the finished buttons and grids because it registers them with their rights.
TStockMatInfoForm::TStockMatInfoForm(TStockInfoKind kind, QWidget *parent) : shell::TModuleForm(parent), m_kind(kind)
{
    setWindowTitle(IsDepotForm() ? QStringLiteral("仓库库存信息") : QStringLiteral("工程库存信息"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *split = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(split);
    auto *left = new QWidget(split);
    left->setMinimumWidth(260);
    BuildLeft(left);
    // Has to exist before the two page builders run, since both create their page as its child.
    pgcSearch = new QTabWidget(split);
    pgcSearch->setObjectName(QStringLiteral("pgcSearch"));
    tsSearchStockCount = BuildStockPage();
    tsSearchRunAccount = BuildJournalPage();
    pgcSearch->addTab(tsSearchStockCount, QStringLiteral("材料库存"));
    pgcSearch->addTab(tsSearchRunAccount, QStringLiteral("材料流水账"));
    // Adding the two widgets in this order makes the list index 0 and the tabs index 1, which the
    // stretch factors and sizes below rely on. With the factors 0 and 1 the tabs take the extra
    // width when the window grows.
    split->addWidget(left);
    split->addWidget(pgcSearch);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({320, 900});

    // The category popup shared by both category edits.
    pnlResIndex = new QWidget(this, Qt::Popup);
    auto *popupLayout = new QVBoxLayout(pnlResIndex);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    tlResIndex = AddGrid(pnlResIndex, popupLayout, QStringLiteral("tlResIndex"));
    // The column order is fixed by its readers: CollectCategoryIDs takes the ID from column 0 and
    // tlResIndexClick takes the name from column 1. Hiding the ID column does not change these
    // indexes.
    tlResIndex->addColumn(QStringLiteral("ID"), TdxColumnKind::Text, QStringLiteral("tlResIndexColID"))
        ->setVisible(false);
    tlResIndex->addColumn(QStringLiteral("材料类别"), TdxColumnKind::Text, QStringLiteral("tlResIndexColName"))
        ->setWidth(220);
    // A click in this tree picks a category, so it must not open a cell editor.
    tlResIndex->setOption(aoEditing, false);
    tlResIndex->setOption(aoAutoSort, false);
    pnlResIndex->resize(260, 320);
    tlResIndex->OnClick = [this](TdxTreeList *) { GuardUi([this] { tlResIndexClick(); }); };

    // Runs after every button and grid has been created. An earlier call would register null
    // controls.
    InitRights();
    // the journal lists each movement with its document, price and amount: the movements' own figures, withheld as
    // the material ledger's (保管账, 材料明细账) while any stock-moving kind's right withholds them, besides 3707/3708
    m_figures.AddColumn(tlRunAccount, jcPrice, document::TFigure::Price, document::StockMovingKinds());
    m_figures.AddColumn(tlRunAccount, jcAmount, document::TFigure::Amount, document::StockMovingKinds());
}

// Each grid is compared before it is dropped, because the manager may hold the grid of another
// form by now, and clearing that one would cut the other form off from its results. The left list
// is checked against both roles, though BindGrids gives it only the one that fits the kind.
TStockMatInfoForm::~TStockMatInfoForm()
{
    if (m_man) {
        // The manager outlives the forms: it forgets the grids of this one.
        if (m_man->MaterialGrid() == tlMatInfo)
            m_man->SetMaterialGrid(nullptr);
        if (m_man->JournalGrid() == tlRunAccount)
            m_man->SetJournalGrid(nullptr);
        if (m_man->DistributionGrid() == tlLibStock)
            m_man->SetDistributionGrid(nullptr);
        if (m_man->DepotListGrid() == tlLeftList)
            m_man->SetDepotListGrid(nullptr);
        if (m_man->ProjectTree() == tlLeftList)
            m_man->SetProjectTree(nullptr);
        // The callback captures this form, so it has to be gone before the form is. Only the depot
        // form sets one.
        if (IsDepotForm())
            m_man->SetProgressCallback(nullptr);
    }
}

// Both kinds use the same tlLeftList member, set up either as a flat depot list or as a project
// tree. The repair buttons and the hint label are made for the depot form alone, so code shared by
// both kinds tests them for null.
void TStockMatInfoForm::BuildLeft(QWidget *left)
{
    auto *v = new QVBoxLayout(left);
    v->setContentsMargins(0, 0, 0, 0);
    lblListTitle = new QLabel(IsDepotForm() ? QStringLiteral("仓库列表  ") : QStringLiteral("工程列表  "), left);
    lblListTitle->setAutoFillBackground(true);
    QPalette tp = lblListTitle->palette();
    tp.setColor(QPalette::Window, OddRowColor());
    lblListTitle->setPalette(tp);
    v->addWidget(lblListTitle);
    auto *search = new QHBoxLayout;
    edtRecInfo = new QLineEdit(left);
    edtRecInfo->setObjectName(QStringLiteral("edtRecInfo"));
    btnSearchRec = new QPushButton(QStringLiteral("查找"), left);
    search->addWidget(edtRecInfo);
    search->addWidget(btnSearchRec);
    v->addLayout(search);
    tlLeftList = AddGrid(left, v, IsDepotForm() ? QStringLiteral("tlLibInfoList") : QStringLiteral("tlProInfoList"),
                         &tlLeftView);
    if (IsDepotForm())
        SetupDepotListGrid(*tlLeftList);
    else
        SetupProjectTreeGrid(*tlLeftList);
    // Only the check column is edited, and not on the captioned rows.
    tlLeftList->OnEditing = [](TdxTreeList *, TdxTreeListNode *node, int column, bool &allow) {
        // The captioned rows stand for a choice rather than for one depot or project and are
        // recognised by the text in the name column. A null node gives an empty name and, through
        // the first term of allow, no editing.
        const QString name = node ? node->text(lcName) : QString();
        allow = node && column == lcCheck && name != AllDepotsCaption() && name != CheckedDepotsCaption() &&
                name != CheckedProjectsCaption();
    };
    if (IsDepotForm()) {
        // In the depot form every change of the focused row starts a stock query. The project tree
        // gets no such handler here, so its stock is queried with the search button.
        tlLeftList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
            GuardUi([this] { LeftListChangeNode(); });
        };
        auto *buttons = new QHBoxLayout;
        btnReCalcStock = new QPushButton(QStringLiteral("重算库存"), left);
        btnSelectPro = new QPushButton(QStringLiteral("指定重算库存"), left);
        btnReCalcStock->setObjectName(QStringLiteral("btnReCalcStock"));
        btnSelectPro->setObjectName(QStringLiteral("btnSelectPro"));
        buttons->addWidget(btnReCalcStock);
        buttons->addWidget(btnSelectPro);
        v->addLayout(buttons);
        pnlCalcHint = new QLabel(QStringLiteral("重算提示"), left);
        pnlCalcHint->setObjectName(QStringLiteral("pnlCalcHint"));
        pnlCalcHint->setTextFormat(Qt::PlainText); // names the materials and depots as entered
        pnlCalcHint->setWordWrap(true);
        pnlCalcHint->setFrameShape(QFrame::Panel);
        pnlCalcHint->setAlignment(Qt::AlignCenter);
        pnlCalcHint->setMinimumHeight(48);
        pnlCalcHint->setStyleSheet(QStringLiteral("QLabel { background: #fff6c8; color: #a00000; }"));
        // Stays hidden until the manager reports progress through ShowCalcHint.
        pnlCalcHint->hide();
        v->addWidget(pnlCalcHint);
        connect(btnReCalcStock, &QPushButton::clicked, this, Guarded([this] { btnReCalcStockClick(); }));
        connect(btnSelectPro, &QPushButton::clicked, this, Guarded([this] { btnSelectProClick(); }));
    }
    connect(btnSearchRec, &QPushButton::clicked, this, Guarded([this] { btnSearchRecClick(); }));
    connect(edtRecInfo, &QLineEdit::returnPressed, this, Guarded([this] { btnSearchRecClick(); }));
}

// Filters sit on top, the stock list in the middle and the detail panes for the clicked material
// below. The supplier pane belongs to the depot form, so tlSupplier has to be tested for null
// wherever both kinds pass.
QWidget *TStockMatInfoForm::BuildStockPage()
{
    auto *page = new QWidget(pgcSearch);
    auto *v = new QVBoxLayout(page);
    auto *filters = new QGridLayout;
    edtResNo = LabelledEdit(filters, 0, 0, QStringLiteral("材料编号："), page);
    edtResName = LabelledEdit(filters, 0, 2, QStringLiteral("材料名称："), page);
    edtResType = LabelledEdit(filters, 0, 4, QStringLiteral("材料类别："), page);
    btnResType = DropButton(page);
    filters->addWidget(btnResType, 0, 6);
    btnSearchStockCount = new QPushButton(QStringLiteral("查询"), page);
    btnSearchStockCount->setObjectName(QStringLiteral("btnSearchStockCount"));
    btnPrint = new QPushButton(QStringLiteral("打印"), page);
    btnExportExcel = new QPushButton(QStringLiteral("导出Excel"), page);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnExportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    filters->addWidget(btnSearchStockCount, 0, 7);
    filters->addWidget(btnPrint, 0, 8);
    filters->addWidget(btnExportExcel, 0, 9);
    filters->setColumnStretch(10, 1);
    v->addLayout(filters);

    auto *split = new QSplitter(Qt::Vertical, page);
    v->addWidget(split);
    auto *top = new QWidget(split);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    TdxTreeListView *stockView = nullptr;
    tlMatInfo = AddGrid(top, topLayout, QStringLiteral("tlMatInfo"), &stockView);
    SetupStockGrid(*tlMatInfo, IsDepotForm());
    // Created before the addSplit calls, which use it as the parent of every tab.
    pgcSplit = new QTabWidget(split);
    // Builds one detail tab: a page, a grid filling it, and the columns that the given setup
    // function adds. It returns the grid so that the caller can keep it in its member.
    auto addSplit = [this](const QString &caption, const QString &name, void (*setup)(TdxTreeList &)) {
        auto *tab = new QWidget(pgcSplit);
        auto *l = new QVBoxLayout(tab);
        l->setContentsMargins(0, 0, 0, 0);
        TdxTreeListView *view = nullptr;
        TdxTreeList *grid = AddGrid(tab, l, name, &view);
        setup(*grid);
        grid->setShowBands(true);
        // under its two header bands a row or two stay in sight on a small screen
        toolkit::KeepRowsShown(view, kStockInfoPaneRows);
        pgcSplit->addTab(tab, caption);
        return grid;
    };
    tlLibStock = addSplit(QStringLiteral("存储分布"), QStringLiteral("tlLibStock"), SetupDistributionGrid);
    // The quantity of the distribution on yellow.
    tlLibStock->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int column, TdxCellStyle &style) {
        // This handler replaces the one AddGrid installed, so the odd-row stripe is repeated here.
        // The quantity column is tested first and therefore stays yellow on odd rows as well.
        // Selected cells keep the selection colour.
        if (style.selected)
            return;
        if (column == dcQuantity)
            style.background = QColor(Qt::yellow);
        else if (node->index() % 2 == 1)
            style.background = OddRowColor();
    };
    tlResBrand = addSplit(QStringLiteral("品牌分类"), QStringLiteral("tlResBrand"), SetupBrandGrid);
    if (IsDepotForm())
        tlSupplier = addSplit(QStringLiteral(" 供应商分类 "), QStringLiteral("tlSupplier"), SetupSupplierGrid);
    split->addWidget(top);
    split->addWidget(pgcSplit);
    // Without this, dragging the splitter handle could fold a pane away completely, whatever its
    // minimum height.
    split->setChildrenCollapsible(false);
    toolkit::KeepRowsShown(stockView, kStockInfoLeastRows);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    tlMatInfo->OnClick = [this](TdxTreeList *) { GuardUi([this] { tlMatInfoClick(); }); };
    tlMatInfo->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { tlMatInfoDblClick(); }); };
    // Sorting moves rows but not the numbers written in them, so the number column is filled again
    // to count down the new order.
    tlMatInfo->OnColumnSorted = [](TdxTreeList *g) { NumberRowsByIndex(g, scNo); };
    connect(btnSearchStockCount, &QPushButton::clicked, this, Guarded([this] { btnSearchStockCountClick(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { btnPrintClick(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { btnExportExcelClick(); }));
    // The edit is handed over because both pages share one popup, and the picked name has to
    // return to the field it was opened from.
    connect(btnResType, &QToolButton::clicked, this, Guarded([this] { ResTypeDropDown(edtResType); }));
    // Any change of a category edit drops the chosen categories (one list for both pages).
    connect(edtResType, &QLineEdit::textChanged, this, [this] { m_categoryIds.clear(); });
    return page;
}

// The filter fields take three rows of the layout, with the radio buttons for the kind of movement
// and the journal grid below. Clicking a radio button runs the search at once, and the other
// fields count at the next search.
QWidget *TStockMatInfoForm::BuildJournalPage()
{
    auto *page = new QWidget(pgcSearch);
    auto *v = new QVBoxLayout(page);
    auto *filters = new QGridLayout;
    edtRunResNo = LabelledEdit(filters, 0, 0, QStringLiteral("材料编号："), page);
    edtRunResName = LabelledEdit(filters, 0, 2, QStringLiteral("材料名称："), page);
    edtRunRecNo = LabelledEdit(filters, 0, 4, QStringLiteral("所属单号："), page);
    edtResType1 = LabelledEdit(filters, 0, 6, QStringLiteral("材料类别："), page);
    btnResType1 = DropButton(page);
    filters->addWidget(btnResType1, 0, 8);
    // The picker button takes column 2 of this row, which is why the project field starts at
    // column 3 and its own button stands at column 5.
    edtRunOpUser = LabelledEdit(filters, 1, 0, QStringLiteral("操 作 员："), page);
    btnRunOpUser = new QPushButton(QStringLiteral("..."), page);
    btnRunOpUser->setMaximumWidth(28);
    edtProName = LabelledEdit(filters, 1, 3, QStringLiteral("工程名称："), page);
    btnProName = new QPushButton(QStringLiteral("..."), page);
    btnProName->setMaximumWidth(28);
    filters->addWidget(btnRunOpUser, 1, 2);
    filters->addWidget(btnProName, 1, 5);
    cbBegin = new QCheckBox(QStringLiteral("起始时间："), page);
    // The dates are preset to the last twelve months, but they limit nothing by themselves:
    // JournalFilter reads each one only while the box beside it is ticked.
    dtpBeginDate = new QDateEdit(QDate::currentDate().addMonths(-12), page);
    cbEnd = new QCheckBox(QStringLiteral("终止时间："), page);
    dtpEndDate = new QDateEdit(QDate::currentDate(), page);
    for (QDateEdit *d : {dtpBeginDate, dtpEndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    // the period on a row of its own, so the page fits a small screen's width
    filters->addWidget(cbBegin, 2, 0);
    filters->addWidget(dtpBeginDate, 2, 1);
    filters->addWidget(cbEnd, 2, 3);
    filters->addWidget(dtpEndDate, 2, 4);
    btnRunSearch = new QPushButton(QStringLiteral("查询"), page);
    btnRunSearch->setObjectName(QStringLiteral("btnRunSearch"));
    filters->addWidget(btnRunSearch, 2, 6);
    filters->setColumnStretch(9, 1);
    v->addLayout(filters);

    auto *kinds = new QGridLayout;
    int i = 0;
    // Five buttons to a row: entry 7 goes to row 1, column 2, and the last of the thirteen, entry
    // 12, to row 2, column 2.
    for (const TJournalKindButton &b : JournalKindButtons()) {
        auto *rb = new QRadioButton(QString::fromUtf8(b.caption), page);
        rb->setObjectName(QString::fromLatin1(b.name));
        kinds->addWidget(rb, i / 5, i % 5);
        rbKinds << rb;
        // The clicked signal comes from the user and not from setChecked, so checking the first
        // button below starts no search. With toggled, one change of kind would also report twice,
        // once for the button left and once for the new one.
        connect(rb, &QRadioButton::clicked, this, Guarded([this] { btnRunSearchClick(); }));
        ++i;
    }
    // Radio buttons with the same parent exclude each other, so from here on exactly one is
    // checked and JournalFilter finds one kind.
    rbKinds.first()->setChecked(true);
    v->addLayout(kinds);

    tlRunAccount = AddGrid(page, v, QStringLiteral("tlRunAccount"));
    SetupJournalGrid(*tlRunAccount);
    tlRunAccount->OnColumnSorted = [](TdxTreeList *g) { NumberRowsByIndex(g, jcNo); };

    connect(btnRunSearch, &QPushButton::clicked, this, Guarded([this] { btnRunSearchClick(); }));
    connect(btnRunOpUser, &QPushButton::clicked, this, Guarded([this] { btnRunOpUserClick(); }));
    connect(btnProName, &QPushButton::clicked, this, Guarded([this] { btnProNameClick(); }));
    // Typing in the project field drops the picked project.
    connect(edtProName, &QLineEdit::textEdited, this, [this] { m_journalProNo.clear(); });
    connect(btnResType1, &QToolButton::clicked, this, Guarded([this] { ResTypeDropDown(edtResType1); }));
    connect(edtResType1, &QLineEdit::textChanged, this, [this] { m_categoryIds.clear(); });
    return page;
}

// Ties each right number to what it governs: a button, a grid column, or nullptr where this form
// has no control for it. The two kinds use separate numbers for similar rights, such as 3703 and
// 37103 for the price in the stock list.
void TStockMatInfoForm::InitRights()
{
    // The column is looked up by name, so the names passed below have to match those the grid
    // setup gave. Renaming a column there means changing it here too.
    auto column = [](TdxTreeList *grid, const char *name) { return ColumnRights(grid, QString::fromLatin1(name)); };
    const QString hide = QStringLiteral("0");
    // This branch ends with a return so that a depot form does not also register the project
    // numbers. The two repair buttons appear only here because a project form does not have them.
    if (IsDepotForm()) {
        m_rights.AddRight(QStringLiteral("3700"), QStringLiteral("仓库库存信息"), nullptr, QStringLiteral("-1"));
        m_rights.AddRight(QStringLiteral("3701-1"), QStringLiteral("屏蔽全部库存查询"), nullptr, hide);
        m_rights.AddRight(QStringLiteral("3701-2"), QStringLiteral("库存警戒提醒"), nullptr, hide);
        m_rights.AddRight(QStringLiteral("3701"), QStringLiteral("打印"), btnPrint, QString());
        m_rights.AddRight(QStringLiteral("3702"), QStringLiteral("导出Excel"), btnExportExcel, QString());
        m_rights.AddRight(QStringLiteral("3703"), QStringLiteral("库存明细-单价"),
                          column(tlMatInfo, "tlMatInfoColPrice"), hide);
        m_rights.AddRight(QStringLiteral("3704"), QStringLiteral("库存明细-金额"),
                          column(tlMatInfo, "tlMatInfoColTotal"), hide);
        m_rights.AddRight(QStringLiteral("3705"), QStringLiteral("品牌分类-单价"),
                          column(tlResBrand, "tlResBrandColPrice"), hide);
        m_rights.AddRight(QStringLiteral("3706"), QStringLiteral("品牌分类-金额"),
                          column(tlResBrand, "tlResBrandColTotal"), hide);
        m_rights.AddRight(QStringLiteral("3707"), QStringLiteral("流水账-单价"),
                          column(tlRunAccount, "tlRunAccountColPrice"), hide);
        m_rights.AddRight(QStringLiteral("3708"), QStringLiteral("流水账-金额"),
                          column(tlRunAccount, "tlRunAccountColTotal"), hide);
        m_rights.AddRight(QStringLiteral("CS-01"), QStringLiteral("重算库存"), btnReCalcStock, hide);
        m_rights.AddRight(QStringLiteral("CS-03"), QStringLiteral("指定工程重算库存"), btnSelectPro, hide);
        return;
    }
    m_rights.AddRight(QStringLiteral("37100"), QStringLiteral("工程库存信息"), nullptr, QStringLiteral("-1"));
    m_rights.AddRight(QStringLiteral("37101"), QStringLiteral("打印"), btnPrint, QString());
    m_rights.AddRight(QStringLiteral("37102"), QStringLiteral("导出Excel"), btnExportExcel, QString());
    m_rights.AddRight(QStringLiteral("37103"), QStringLiteral("库存明细-单价"), column(tlMatInfo, "tlMatInfoColPrice"),
                      hide);
    m_rights.AddRight(QStringLiteral("37104"), QStringLiteral("库存明细-金额"), column(tlMatInfo, "tlMatInfoColTotal"),
                      hide);
    m_rights.AddRight(QStringLiteral("37105"), QStringLiteral("品牌分类-单价"),
                      column(tlResBrand, "tlResBrandColPrice"), hide);
    m_rights.AddRight(QStringLiteral("37106"), QStringLiteral("品牌分类-金额"),
                      column(tlResBrand, "tlResBrandColTotal"), hide);
    m_rights.AddRight(QStringLiteral("37107"), QStringLiteral("流水账-单价"),
                      column(tlRunAccount, "tlRunAccountColPrice"), hide);
    m_rights.AddRight(QStringLiteral("37108"), QStringLiteral("流水账-金额"),
                      column(tlRunAccount, "tlRunAccountColTotal"), hide);
}

void TStockMatInfoForm::ApplyUserRights()
{
    // What a user without a right gets: no repair buttons, print and export disabled, every column shown.
    for (QWidget *w : {static_cast<QWidget *>(btnPrint), static_cast<QWidget *>(btnExportExcel)}) {
        // Undoes what an earlier call left behind, since this method runs on every reload and an
        // old restriction must not outlast a change of rights.
        w->setEnabled(true);
        SetRightsTag(w, 0);
    }
    // Null in the project form. Both buttons are hidden before the rights are applied, and nothing
    // else in this class shows them again, so their return depends on ApplyRights.
    if (btnReCalcStock) {
        btnReCalcStock->hide();
        btnSelectPro->hide();
    }
    const QString rights = m_man ? m_man->UserRights() : QString();
    // A false result takes both printing and export away. The check comes after the reset above,
    // which had enabled them.
    if (!m_rights.ApplyRights(rights, true)) {
        btnPrint->setEnabled(false);
        btnExportExcel->setEnabled(false);
    }
    // A build without a report engine has no print button at all.
    btnPrint->setVisible(m_man && m_man->CanPrint());
    // Comes after ApplyRights because both concern the journal's price and amount, and the later
    // call has the last word on them.
    m_figures.Apply(rights);
    // the supplier pane's price is the batches' price per supplier: the stock's value as the list and the brand
    // pane show it, and the supply price the stock-ins wrote
    if (platform::TdxTreeListColumn *price =
            tlSupplier ? tlSupplier->columnByName(QStringLiteral("tlSupplierColPrice")) : nullptr) {
        // Any one of the three conditions is enough to withhold the price. The project form has no
        // supplier grid and skips the block, which is why only the depot numbers are tested.
        const bool withheld = organisation::IsRightHeld(rights, QStringLiteral("3703")) ||
                              organisation::IsRightHeld(rights, QStringLiteral("3705")) ||
                              document::FigureWithheld(rights, document::TFigure::Price, document::SupplyKinds());
        // The mark and the visibility are set in both directions, so a user who gains the right
        // sees the column again after the next reload.
        price->setWithheld(withheld);
        price->setVisible(!withheld);
    }
}

// The cast gives null for a null manager and for one of another class. m_man is then null and the
// form stays inert, since its actions test it first.
void TStockMatInfoForm::SetManager(shell::TWorkspaceManager *manager)
{
    shell::TModuleForm::SetManager(manager);
    m_man = qobject_cast<TStockMatInfoMan *>(manager);
    if (!m_man)
        return;
    BindGrids();
    // The callback holds this form and is taken back in the destructor. It feeds the hint label,
    // which the depot form alone has.
    if (IsDepotForm())
        m_man->SetProgressCallback([this](const QString &text, bool visible) { ShowCalcHint(text, visible); });
}

// Needs a manager, which both callers check beforehand. ReloadModule repeats the binding so that
// results land in this form even if another form has bound its grids since. The brand and supplier
// grids are missing here because they are passed along with each call that fills them.
void TStockMatInfoForm::BindGrids()
{
    if (IsDepotForm())
        m_man->SetDepotListGrid(tlLeftList);
    else
        m_man->SetProjectTree(tlLeftList);
    m_man->SetMaterialGrid(tlMatInfo);
    m_man->SetJournalGrid(tlRunAccount);
    m_man->SetDistributionGrid(tlLibStock);
}

void TStockMatInfoForm::showEvent(QShowEvent *event)
{
    shell::TModuleForm::showEvent(event);
    // Shown without the workspace's reload (a tab opened beside others becomes current without an activation):
    // the form reloads itself once the event loop is free, unless the activation's reload came first.
    m_reloadPending = true;
    // With this form as its context the timer is dropped if the form is destroyed first. The
    // visibility test skips a form that was hidden again in the meantime. Several show events in a
    // row still lead to one reload, because ReloadModule clears the flag.
    QTimer::singleShot(0, this, [this] {
        if (m_reloadPending && isVisible())
            GuardUi([this] { ReloadModule(); });
    });
}

// Brings the form back to its starting state. The rights come before any data, so that withheld
// columns are in place when the grids are filled.
void TStockMatInfoForm::ReloadModule()
{
    // Cleared before the manager is tested, so a timer still waiting from showEvent finds nothing
    // left to do.
    m_reloadPending = false;
    if (!m_man)
        return;
    if (pnlCalcHint)
        pnlCalcHint->hide();
    ApplyUserRights();
    BindGrids();
    pgcSearch->setCurrentWidget(tsSearchStockCount);
    pgcSplit->setCurrentIndex(0);
    // Points at a row of the left list, which is refilled below. Kept over the refill, it could
    // refer to a row that no longer exists.
    m_searchNode = nullptr;
    tlMatInfo->clearNodes();
    tlLibStock->clearNodes();
    tlResBrand->clearNodes();
    if (tlSupplier)
        tlSupplier->clearNodes();
    if (IsDepotForm()) {
        m_man->OpenDepotTable();
        m_man->FillDepotList();
    } else {
        m_man->OpenProjectTable();
        m_man->FillProjectTree();
    }
    // Focusing null first turns the second call into a real change even when the fill has already
    // focused the first row, so OnChangeNode fires and the depot stock is queried. The null step
    // itself does no work, as LeftListChangeNode returns without a focused row. An empty list
    // skips the block.
    if (TdxTreeListNode *first = tlLeftList->topNode()) {
        tlLeftList->setFocusedNode(nullptr);
        tlLeftList->setFocusedNode(first);
        tlLeftList->makeNodeVisible(first);
    }
}

// ---- left list ---------------------------------------------------------------------------------------------------

QString TStockMatInfoForm::FocusedLeftName() const
{
    const TdxTreeListNode *row = tlLeftList->focusedNode();
    return row ? row->text(lcName) : QString();
}

QString TStockMatInfoForm::FocusedDepotNo() const
{
    // Gives an empty string when no row is focused or when the row carries no TLibInfo record.
    const TdxTreeListNode *row = tlLeftList->focusedNode();
    const auto *depot = row ? row->recordAs<TLibInfo>() : nullptr;
    return depot ? depot->LibNo.trimmed() : QString();
}

// The captioned rows are tested first because they stand for several depots and have no number to
// query by. The filter fields are not passed here: they take effect with the search button, which
// follows the same three-way choice.
void TStockMatInfoForm::LeftListChangeNode()
{
    if (!m_man || !tlLeftList->focusedNode())
        return;
    TWaitCursor wait;
    const QString name = FocusedLeftName();
    if (name == AllDepotsCaption())
        m_man->QueryAllDepotStock();
    else if (name == CheckedDepotsCaption())
        m_man->QueryCheckedDepotStock();
    else
        m_man->QueryDepotStock(FocusedDepotNo());
}

void TStockMatInfoForm::btnSearchRecClick()
{
    const QString text = edtRecInfo->text().trimmed();
    // A new text restarts the search from the top, while the same text goes on from m_searchNode.
    // When a search runs out, m_searchText is emptied below, so the same text counts as new at the
    // next click and begins again at the first match.
    if (text != m_searchText) {
        m_searchNode = nullptr;
        m_searchText = text;
    }
    // The helpers get a copy because they empty it to report that nothing further was found, and
    // m_searchText must survive until that is checked.
    QString searching = m_searchText;
    if (IsDepotForm())
        FindNextRow(tlLeftList, m_searchNode, searching);
    else
        FindNextNode(tlLeftList, m_searchNode, searching);
    if (searching.isEmpty()) // nothing further: the next search starts again at the top
        m_searchText.clear();
}

// ---- stock page --------------------------------------------------------------------------------------------------

TMaterialFilter TStockMatInfoForm::MaterialFilter() const
{
    TMaterialFilter f;
    f.ResNo = edtResNo->text().trimmed();
    f.ResName = edtResName->text().trimmed();
    // Both pages share one list of chosen categories, so a blank field must not apply a choice
    // made on the other page. With a category picked in the journal and this field blank, the
    // stock filter carries none. The filter takes the IDs from the popup, not the typed text.
    if (!edtResType->text().trimmed().isEmpty())
        f.CategoryIds = m_categoryIds;
    return f;
}

void TStockMatInfoForm::btnSearchStockCountClick()
{
    if (!m_man)
        return;
    TButtonBusy busy(btnSearchStockCount);
    const TMaterialFilter f = MaterialFilter();
    if (IsDepotForm()) {
        const QString name = FocusedLeftName();
        if (name == AllDepotsCaption())
            m_man->QueryAllDepotStock(f);
        else if (name == CheckedDepotsCaption())
            m_man->QueryCheckedDepotStock(f);
        else
            m_man->QueryDepotStock(FocusedDepotNo(), f);
        return;
    }
    // Neither call names a project: the manager reads the selection from the tree it was given in
    // BindGrids. Without a focused row nothing is queried.
    if (tlLeftList->focusedNode()) {
        if (FocusedLeftName() == CheckedProjectsCaption())
            m_man->QueryCheckedProjectStock(f);
        else
            m_man->QueryProjectStock(f);
    }
}

// Fills the panes below the stock list for the clicked material. The depot form asks for the
// brands by material alone, while the project form narrows them to the selected projects and their
// depot.
void TStockMatInfoForm::tlMatInfoClick()
{
    const TdxTreeListNode *row = tlMatInfo->focusedNode();
    if (!m_man || !row)
        return;
    const QString resId = row->text(scResId).trimmed();
    if (IsDepotForm()) {
        m_man->ShowDepotDistribution(resId);
        m_man->FillBrandSplit(*tlResBrand, resId);
        const TdxTreeListNode *left = tlLeftList->focusedNode();
        // tlSupplier can be used without a test because this branch belongs to the depot form,
        // where BuildStockPage has created it.
        m_man->FillSupplierSplit(*tlSupplier, left ? left->text(lcNumber) : QString(), resId);
        return;
    }
    m_man->ShowProjectDistribution(resId);
    const TProjectSelection s = m_man->FocusedProjectSelection();
    // Clearing the pane keeps the brands of the material clicked before from standing under the
    // new one.
    if (s.IsEmpty())
        tlResBrand->clearNodes();
    else
        m_man->FillBrandSplit(*tlResBrand, resId, s.ProNos, s.LibNo);
}

void TStockMatInfoForm::tlMatInfoDblClick()
{
    const TdxTreeListNode *row = tlMatInfo->focusedNode();
    if (!row)
        return;
    const QString no = row->text(scResNo);
    const QString name = row->text(scName);
    // A row with neither number nor name would leave both journal fields blank and so list
    // movements of every material.
    if (no.trimmed().isEmpty() && name.trimmed().isEmpty())
        return;
    edtRunResNo->setText(no);
    edtRunResName->setText(name);
    // Searches with the fields just set, and the other journal filters, such as kind, period and
    // project, stay in force.
    btnRunSearchClick();
    pgcSearch->setCurrentWidget(tsSearchRunAccount);
}

void TStockMatInfoForm::btnPrintClick()
{
    if (!m_man)
        return;
    const QString variables = GetFocusedRowText(tlLeftList);
    // The action is logged only if the manager reports that the printing went through. The text of
    // the focused left row goes along as the variables of the printout.
    if (m_man->PrintStockList(IsDepotForm() ? 93 : 94, variables, tlMatInfo))
        m_man->LogAction(QString(),
                         IsDepotForm() ? QStringLiteral("打印库存列表") : QStringLiteral("打印工程库存列表"));
}

void TStockMatInfoForm::btnExportExcelClick()
{
    // The manager is tested first, so without one nothing is exported, and a failed or cancelled
    // export leaves no log entry.
    if (m_man && ExportGridToExcel(tlMatInfo))
        m_man->LogAction(QString(),
                         IsDepotForm() ? QStringLiteral("导出库存列表") : QStringLiteral("导出工程库存列表"));
}

// ---- categories --------------------------------------------------------------------------------------------------

void TStockMatInfoForm::ResTypeDropDown(QLineEdit *edit)
{
    if (!m_man)
        return;
    // The tree is filled anew at each opening, so the popup shows the categories as they are now.
    m_man->FillMaterialTypeTree(*tlResIndex);
    m_popupTarget = edit;
    // The popup is a window of its own and is placed in screen coordinates. The offset by the
    // height of the edit puts it directly below the field.
    pnlResIndex->move(edit->mapToGlobal(QPoint(0, edit->height())));
    pnlResIndex->show();
}

void TStockMatInfoForm::tlResIndexClick()
{
    const TdxTreeListNode *row = tlResIndex->focusedNode();
    if (!row || !m_popupTarget)
        return;
    // setText fires textChanged as well, and the handler of that signal clears m_categoryIds. The
    // IDs therefore have to be stored after this line, or they would be lost.
    m_popupTarget->setText(row->text(1)); // empties the chosen categories first
    QStringList ids;
    CollectCategoryIDs(row, ids);
    // Replaces the whole list instead of adding to it, which also covers picking the same name
    // again, when the text does not change and no signal clears the old choice.
    m_categoryIds = ids;
    pnlResIndex->hide();
}

// ---- journal page ------------------------------------------------------------------------------------------------

TJournalFilter TStockMatInfoForm::JournalFilter() const
{
    TJournalFilter f;
    f.ResNo = edtRunResNo->text().trimmed();
    f.ResName = edtRunResName->text().trimmed();
    f.RecNo = edtRunRecNo->text().trimmed();
    if (!edtResType1->text().trimmed().isEmpty())
        f.CategoryIds = m_categoryIds;
    f.OpUser = edtRunOpUser->text().trimmed();
    // The filter uses the number of the picked project, not the text. A name typed by hand has
    // already cleared m_journalProNo, so it does not filter by the project picked earlier.
    if (!edtProName->text().trimmed().isEmpty())
        f.ProNo = m_journalProNo;
    // rbKinds and JournalKindButtons run in step, so the index of the checked button finds its
    // kind in the table.
    for (int i = 0; i < rbKinds.size(); ++i)
        if (rbKinds[i]->isChecked())
            f.Kind = QString::fromUtf8(JournalKindButtons()[i].kind);
    if (cbBegin->isChecked())
        f.Begin = dtpBeginDate->date();
    if (cbEnd->isChecked())
        f.End = dtpEndDate->date();
    return f;
}

// Reached from the search button, from each radio button and from a double click in the stock
// list. In all three cases the search button is disabled while the query runs.
void TStockMatInfoForm::btnRunSearchClick()
{
    if (!m_man)
        return;
    TButtonBusy busy(btnRunSearch);
    if (IsDepotForm()) {
        // The depot form says why nothing happens when no row is focused, whereas the project form
        // below just returns.
        if (!tlLeftList->focusedNode()) {
            HintBox(QStringLiteral("请在左边列表选中一个仓库再进行查询！"));
            return;
        }
        const TJournalFilter f = JournalFilter();
        const QString name = FocusedLeftName();
        if (name == AllDepotsCaption())
            m_man->QueryAllDepotJournal(f);
        else if (name == CheckedDepotsCaption())
            m_man->QueryCheckedDepotJournal(f);
        else
            m_man->QueryDepotJournal(FocusedDepotNo(), f);
        return;
    }
    if (!tlLeftList->focusedNode())
        return;
    if (FocusedLeftName() == CheckedProjectsCaption())
        m_man->QueryCheckedProjectJournal(JournalFilter());
    else
        m_man->QueryProjectJournal(JournalFilter());
}

void TStockMatInfoForm::btnRunOpUserClick()
{
    QString id, name;
    // The journal is filtered by the operator's name, so the ID is not kept. If nothing was
    // picked, the field stays as it was.
    if (m_man && m_man->PickOperator(id, name))
        edtRunOpUser->setText(name);
}

void TStockMatInfoForm::btnProNameClick()
{
    QString proNo, name;
    if (m_man && m_man->PickProject(proNo, name)) {
        // setText does not fire textEdited, the signal that drops the picked project, so the
        // number stored next stays valid until the user types in the field.
        edtProName->setText(name);
        m_journalProNo = proNo;
    }
}

// ---- stock repair (depot form) -----------------------------------------------------------------------------------

void TStockMatInfoForm::ShowCalcHint(const QString &text, bool visible)
{
    // The project form has no hint label.
    if (!pnlCalcHint)
        return;
    pnlCalcHint->setText(text);
    pnlCalcHint->setVisible(visible);
}

void TStockMatInfoForm::btnReCalcStockClick()
{
    if (!m_man || !btnReCalcStock)
        return;
    TButtonBusy busy(btnReCalcStock);
    // Hides the hint on every way out, an exception included. It is declared after busy and so
    // destroyed before it: the hint disappears first, then the button becomes usable again.
    struct THide {
        TStockMatInfoForm *form;
        ~THide() { form->ShowCalcHint(QString(), false); }
    } hide{this};
    m_man->RecalculateAll();
}

void TStockMatInfoForm::btnSelectProClick()
{
    if (!m_man || !btnSelectPro)
        return;
    QString proNo, name;
    // Covers both a cancelled choice and a project with a blank number, which could not be
    // recalculated by itself.
    if (!m_man->PickProject(proNo, name) || proNo.trimmed().isEmpty())
        return;
    bool shared = false;
    m_man->ProjectDepots(proNo, shared);
    // A depot linked to several projects cannot be recalculated for one of them alone. If projects
    // A and B both use depot D, choosing A ends here with the hint that everything has to be
    // recalculated.
    if (shared) {
        HintBox(QStringLiteral("此工程关联的仓库与其他工程也存在关联，只能全部重算！"));
        return;
    }
    // Disabled only from this point, so the early returns above leave the button untouched.
    TButtonBusy busy(btnSelectPro);
    struct THide {
        TStockMatInfoForm *form;
        ~THide() { form->ShowCalcHint(QString(), false); }
    } hide{this};
    m_man->RecalculateProject(proNo);
}

} // namespace senvara::stockinfo
