/*
 * Totals a project's material costs by category: the boxes become a TSearchRec, the engine
 * analyses it into the bound grid tlMatType, and the pie charts are drawn from that grid's rows.
 * From a row, the popup menu leads on to the per-material analysis, carrying the project and the
 * category's name. Tab 0 is the grid and the chart tabs follow, with m_charts and kChartPages in
 * the same order. The engine keeps hold of the grid between searches, so the binding made in
 * BindGrid() has to be undone when the form goes.
 */
#include "settlement/CostAnalysisMatTypeForm.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/CostCategories.h"
#include "settlement/CostCriteria.h"
#include "settlement/CostPieChart.h"
#include "settlement/SettlementQuery.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::settlement {

namespace {

// The chart pages: caption and the grid column each shows.
const QList<TPieChartPage> kChartPages = {
    {" 预算金额饼图 ", AmountColumn(caBudget)},
    {" 采购计划金额饼图 ", AmountColumn(caPlan)},
    {" 入库金额饼图 ", AmountColumn(caStockIn)},
    {" 出库金额饼图 ", AmountColumn(caIssue)},
};

} // namespace

// Creates the criteria first, then the grid and its charts, then the menu and the category popup.
// StartOnOpenProject() has to remain last, as its callback runs Search(), which reads the boxes
// and uses the tabs and the grid.
TCostAnalysisMatTypeForm::TCostAnalysisMatTypeForm(QWidget *parent) : TCostForm(parent)
{
    setObjectName(QStringLiteral("CostAnalysisMatTypeForm"));
    setWindowTitle(QStringLiteral("成本分析(明细)"));
    QGridLayout *g = AddCostCriteria(QStringLiteral("材料成本大类分析表"), 180);
    QWidget *panel = g->parentWidget();

    g->addWidget(new QLabel(QStringLiteral("材料类别："), panel), 1, 3);
    auto *typeBox = new QHBoxLayout;
    typeBox->setSpacing(0);
    edtResType = new QLineEdit(panel);
    edtResType->setObjectName(QStringLiteral("edtResType"));
    edtResType->setMinimumWidth(140);
    btnResType = new QToolButton(panel);
    btnResType->setObjectName(QStringLiteral("btnResType"));
    btnResType->setArrowType(Qt::DownArrow);
    typeBox->addWidget(edtResType);
    typeBox->addWidget(btnResType);
    g->addLayout(typeBox, 1, 4);

    g->addWidget(new QLabel(QStringLiteral("类别等级："), panel), 1, 5);
    cbLevel = new QComboBox(panel);
    cbLevel->setObjectName(QStringLiteral("cbLevel"));
    // The blank entry comes first so that an entry's index is its level: 一级 is 1 and 五级 is 5.
    // Criteria() uses the index directly, so a new entry in front or a different order would
    // change the level searched for.
    cbLevel->addItems({QString(), QStringLiteral("一级"), QStringLiteral("二级"), QStringLiteral("三级"),
                       QStringLiteral("四级"), QStringLiteral("五级")});
    cbLevel->setMinimumWidth(70);
    g->addWidget(cbLevel, 1, 6);

    const QDate today = QDate::currentDate();
    dtpBeginDate = AddDateBox(g, 2, 0, "起始时间：", "dtpBeginDate", today);
    g->addWidget(new QLabel(QStringLiteral("终止时间："), panel), 2, 3);
    auto *endBox = new QHBoxLayout;
    dtpEndDate = new QDateEdit(today, panel);
    dtpEndDate->setObjectName(QStringLiteral("dtpEndDate"));
    dtpEndDate->setCalendarPopup(true);
    dtpEndDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ckbDate = AddPeriodTick(panel, QStringLiteral("按时间段查询"));
    endBox->addWidget(dtpEndDate);
    endBox->addWidget(ckbDate);
    g->addLayout(endBox, 2, 4);
    btnSearch = AddSearchButton(g, 2, 6);

    pgcClient = new QTabWidget(this);
    pgcClient->setObjectName(QStringLiteral("pgcClient"));
    layout()->addWidget(pgcClient);
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(pgcClient, 1);
    // The grid sits in a plain page with a layout of its own, and that page is what becomes tab 0.
    auto *gridPage = new QWidget(pgcClient);
    auto *gridLayout = new QVBoxLayout(gridPage);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_view = AddResultView(gridPage, "tlMatType");
    gridLayout->addWidget(m_view);
    m_view->setToolTip(QStringLiteral("右击查看详细分析"));
    tlMatType = m_view->grid();
    SetUpCategoryGrid(tlMatType);
    PaintOddRows(tlMatType);
    pgcClient->addTab(gridPage, QStringLiteral(" 材料类别汇总 "));
    m_charts = AddPieChartPages(pgcClient, kChartPages, QStringLiteral("材料预算"));
    // the purchase chain's and the registration's amounts by their kinds' rights; the reconciliation adds the
    // registration to the movements shown beside it
    BindKindAmounts(tlMatType, {AmountColumn(caBudget), AmountColumn(caPlan), AmountColumn(caContract),
                                AmountColumn(caRegistration)});
    m_figures.AddColumn(tlMatType, ccReconciliation, document::TFigure::Amount,
                        {document::TDocModule::OpeningRegistration});

    // the row's popup: the drill-down, with the grid's tools (导出Excel) added when it opens
    pmMatType = new QMenu(m_view);
    pmMatType->setObjectName(QStringLiteral("pmMatType"));
    btnMatDetailSearch = pmMatType->addAction(QStringLiteral("查看材料成本明细"));
    btnMatDetailSearch->setObjectName(QStringLiteral("btnMatDetailSearch"));
    tlMatType->setPopupMenu(pmMatType);
    // Decided each time the menu opens, because the focused row can change or vanish between two
    // openings, for instance through a new search.
    connect(pmMatType, &QMenu::aboutToShow, this,
            [this] { btnMatDetailSearch->setEnabled(tlMatType->focusedNode() != nullptr); });
    connect(btnMatDetailSearch, &QAction::triggered, this, Guarded([this] { OpenMaterialsOfRow(); }));
    toolkit::PrepareTreeList(tlMatType);

    // the category popup
    m_types = new TCategoryPopup(this, "pnlResIndex", edtResType, [this] { return CostMan(); });
    pnlResIndex = m_types->Popup();
    tlResIndex = m_types->Tree();

    connect(btnResType, &QToolButton::clicked, this, Guarded([this] { ResTypeDropDown(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    // No test for the grid's tab is needed here: for page 0 Chart() returns nullptr and
    // FillPieChart() does nothing.
    connect(pgcClient, &QTabWidget::currentChanged, this, [this](int page) { GuardUi([&] { FillPieChart(page); }); });
    // opened from the main window: on the open project, searched at once
    StartOnOpenProject([this] { Search(); });
}

// The grid is released only if the engine still holds this form's one. Should another form have
// bound its own grid in the meantime, clearing the binding regardless would cut that form off from
// its results.
TCostAnalysisMatTypeForm::~TCostAnalysisMatTypeForm()
{
    // the engine outlives the forms: it forgets this one's grid
    if (TCostAnalysisMan *man = CostMan(); man && man->CategoryGrid() == tlMatType)
        man->BindCategoryGrid(nullptr);
}

void TCostAnalysisMatTypeForm::FiguresApplied()
{
    // Pairs each chart with its caption and column by position, so m_charts and kChartPages must
    // keep the same order.
    OfferPieChartPages(pgcClient, m_charts, kChartPages, tlMatType);
}

void TCostAnalysisMatTypeForm::BindGrid(TCostAnalysisMan &man)
{
    // The engine fills whichever grid was bound last, so this has to happen before
    // AnalyseIndexNodes() can show anything in this form.
    man.BindCategoryGrid(tlMatType);
}

TCostPieChart *TCostAnalysisMatTypeForm::Chart(int page) const
{
    // Turns a tab number into a chart: tab 1 is m_charts[0]. Tab 0, the grid, and numbers outside
    // the range give nullptr, which callers have to test.
    return page >= 1 && page <= m_charts.size() ? m_charts[page - 1] : nullptr;
}

QString TCostAnalysisMatTypeForm::ProjectNo() const
{
    return m_project->Number();
}

QString TCostAnalysisMatTypeForm::ProjectID() const
{
    return m_project->ID();
}

void TCostAnalysisMatTypeForm::StartSearch(const shell::TSearchRec &search)
{
    // the record's criteria in place of those shown
    if (TakeRecord(TSearchRec::FromShell(search), edtResType, nullptr))
        Search();
}

TSearchRec TCostAnalysisMatTypeForm::Criteria() const
{
    TSearchRec rec = BoxCriteria(nullptr, nullptr, edtResType);
    // The index serves as the level, so 三级 at index 3 searches level 3. The blank entry at index
    // 0, or no selection at all, gives -1, which stands for no level chosen.
    rec.Level = cbLevel->currentIndex() >= 1 ? cbLevel->currentIndex() : -1;
    return rec;
}

void TCostAnalysisMatTypeForm::Search()
{
    // Without a project number nothing is run, and the rows of the previous search stay in the
    // grid.
    if (ProjectNo().isEmpty()) {
        HintBox(QStringLiteral("请选择项目，再进行查询"));
        return;
    }
    TCostAnalysisMan *man = CostMan();
    if (!man)
        return;
    // Read once, before the search starts, and handed to the lambda by reference, so RunSearch()
    // has to finish with it before this method returns.
    const TSearchRec rec = Criteria();
    // Leaves any chart page before the rows change; opening a chart again afterwards refills it
    // from the new result.
    pgcClient->setCurrentIndex(0);
    RunSearch(btnSearch, [this, man, &rec] {
        man->AnalyseIndexNodes(rec);
        toolkit::PrepareTreeList(tlMatType, true);
    });
}

// Starts from an empty record and sets the project and the category, so the level and the period
// chosen in this form are not copied into the detail analysis. A row that yields no NodeID belongs
// to no category and opens nothing.
void TCostAnalysisMatTypeForm::OpenMaterialsOfRow()
{
    TCostAnalysisMan *man = CostMan();
    const TCategoryRow row = CategoryOfRow(tlMatType->focusedNode());
    if (!man || row.NodeID.isEmpty())
        return;
    TSearchRec rec;
    FillProject(*m_project, rec);
    // the category's own name (an own row's too)
    rec.MaterialType = row.Name;
    man->OpenMaterialDetail(rec);
}

void TCostAnalysisMatTypeForm::FillPieChart(int page)
{
    // A chart returned by Chart() proves that page is at least 1 and within m_charts, which makes
    // page - 1 a valid index into kChartPages as long as there is one chart per entry.
    if (TCostPieChart *chart = Chart(page))
        chart->Fill(GridSlices(tlMatType, ccName, kChartPages[page - 1].column));
}

void TCostAnalysisMatTypeForm::ResTypeDropDown()
{
    // Filling the tree and writing the choice into edtResType are left to TCategoryPopup, which
    // was given that box in the constructor.
    m_types->DropDown();
}

} // namespace senvara::settlement
