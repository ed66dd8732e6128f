#include "settlement/CostAnalysisMatTypeForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/CostCategories.h"
#include "settlement/CostPieChart.h"
#include "settlement/SettlementQuery.h"
#include "shell/DocumentMan.h"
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
struct TChartPage {
    const char *caption;
    int column;
};
const TChartPage kChartPages[] = {
    {" 预算金额饼图 ", AmountColumn(caBudget)},
    {" 采购计划金额饼图 ", AmountColumn(caPlan)},
    {" 入库金额饼图 ", AmountColumn(caStockIn)},
    {" 出库金额饼图 ", AmountColumn(caIssue)},
};

} // namespace

TCostAnalysisMatTypeForm::TCostAnalysisMatTypeForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("CostAnalysisMatTypeForm"));
    setWindowTitle(QStringLiteral("成本分析(明细)"));
    QGridLayout *g = AddCriteriaPanel(this, "pnlTop", QStringLiteral("材料成本大类分析表"));
    QWidget *panel = g->parentWidget();

    g->addWidget(new QLabel(QStringLiteral("项目名称："), panel), 1, 0);
    edtProName = new QLineEdit(panel);
    edtProName->setObjectName(QStringLiteral("edtProName"));
    edtProName->setMinimumWidth(180);
    g->addWidget(edtProName, 1, 1);
    btnGetProject = new QPushButton(QStringLiteral("..."), panel);
    btnGetProject->setObjectName(QStringLiteral("btnGetProject"));
    btnGetProject->setMaximumWidth(30);
    g->addWidget(btnGetProject, 1, 2);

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
    ckbDate = new QCheckBox(panel);
    ckbDate->setObjectName(QStringLiteral("ckbDate"));
    ckbDate->setToolTip(QStringLiteral("按时间段查询"));
    endBox->addWidget(dtpEndDate);
    endBox->addWidget(ckbDate);
    g->addLayout(endBox, 2, 4);
    btnSearch = new QPushButton(QStringLiteral("查询"), panel);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    g->addWidget(btnSearch, 2, 6);

    pgcClient = new QTabWidget(this);
    pgcClient->setObjectName(QStringLiteral("pgcClient"));
    layout()->addWidget(pgcClient);
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(pgcClient, 1);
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
    for (const TChartPage &page : kChartPages) {
        auto *chart = new TCostPieChart(QStringLiteral("材料预算"), pgcClient);
        m_charts << chart;
        pgcClient->addTab(chart, QString::fromUtf8(page.caption));
    }

    // the row's popup: the drill-down, with the grid's tools (导出Excel) added when it opens
    pmMatType = new QMenu(m_view);
    pmMatType->setObjectName(QStringLiteral("pmMatType"));
    btnMatDetailSearch = pmMatType->addAction(QStringLiteral("查看材料成本明细"));
    btnMatDetailSearch->setObjectName(QStringLiteral("btnMatDetailSearch"));
    tlMatType->setPopupMenu(pmMatType);
    connect(pmMatType, &QMenu::aboutToShow, this,
            [this] { btnMatDetailSearch->setEnabled(tlMatType->focusedNode() != nullptr); });
    connect(btnMatDetailSearch, &QAction::triggered, this, Guarded([this] { OpenMaterialsOfRow(); }));
    toolkit::PrepareTreeList(tlMatType);

    // the category popup
    pnlResIndex = new QWidget(this, Qt::Popup);
    pnlResIndex->setObjectName(QStringLiteral("pnlResIndex"));
    auto *popupLayout = new QVBoxLayout(pnlResIndex);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    auto *treeView = new TdxTreeListView(pnlResIndex);
    treeView->setObjectName(QStringLiteral("tlResIndex"));
    popupLayout->addWidget(treeView);
    tlResIndex = treeView->grid();
    tlResIndex->setObjectName(QStringLiteral("tlResIndex"));
    tlResIndex->addColumn(QStringLiteral("ID"), TdxColumnKind::Text, QStringLiteral("tlResIndexColID"))
        ->setVisible(false);
    tlResIndex->addColumn(QStringLiteral("材料类别"), TdxColumnKind::Text, QStringLiteral("tlResIndexColName"))
        ->setWidth(220);
    tlResIndex->setOption(aoEditing, false);
    pnlResIndex->resize(260, 320);
    tlResIndex->OnClick = [this](TdxTreeList *) {
        GuardUi([this] {
            if (const TdxTreeListNode *node = tlResIndex->focusedNode()) {
                edtResType->setText(node->text(1).trimmed());
                pnlResIndex->hide();
            }
        });
    };

    // a name typed over is no picked project
    connect(edtProName, &QLineEdit::textChanged, this, [this] {
        m_proNo.clear();
        m_proId.clear();
    });
    connect(btnGetProject, &QPushButton::clicked, this, Guarded([this] { PickProject(); }));
    connect(btnResType, &QToolButton::clicked, this, Guarded([this] { ResTypeDropDown(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(pgcClient, &QTabWidget::currentChanged, this, [this](int page) { GuardUi([&] { FillPieChart(page); }); });
}

TCostAnalysisMatTypeForm::~TCostAnalysisMatTypeForm()
{
    // the engine outlives the forms: it forgets this one's grid
    if (TCostAnalysisMan *man = CostMan(); man && man->CategoryGrid() == tlMatType)
        man->BindCategoryGrid(nullptr);
}

void TCostAnalysisMatTypeForm::SetManager(shell::TWorkspaceManager *manager)
{
    TModuleForm::SetManager(manager);
    if (TCostAnalysisMan *man = CostMan())
        man->BindCategoryGrid(tlMatType);
}

TCostAnalysisMan *TCostAnalysisMatTypeForm::CostMan() const
{
    return qobject_cast<TCostAnalysisMan *>(Manager());
}

TCostPieChart *TCostAnalysisMatTypeForm::Chart(int page) const
{
    return page >= 1 && page <= m_charts.size() ? m_charts[page - 1] : nullptr;
}

void TCostAnalysisMatTypeForm::SetProject(const QString &id, const QString &no, const QString &name)
{
    // the edit first: its change drops the stored project, which is then stored anew
    edtProName->setText(name);
    m_proNo = no.trimmed();
    m_proId = id.trimmed();
}

void TCostAnalysisMatTypeForm::PickProject()
{
    QString id, no, name;
    if (TCostAnalysisMan *man = CostMan(); man && man->PickProject(id, no, name))
        SetProject(id, no, name);
}

void TCostAnalysisMatTypeForm::StartSearch(const shell::TSearchRec &search)
{
    const TSearchRec rec = TSearchRec::FromShell(search);
    // the record's criteria in place of those shown
    edtProName->clear();
    edtResType->clear();
    bool taken = false;
    if (!rec.ProjectNo.trimmed().isEmpty()) {
        SetProject(rec.ProjectID, rec.ProjectNo, rec.ProjectName);
        taken = true;
    }
    if (!rec.MaterialType.trimmed().isEmpty()) {
        edtResType->setText(rec.MaterialType.trimmed());
        taken = true;
    }
    if (taken)
        Search();
}

void TCostAnalysisMatTypeForm::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    GuardUi([this] { ReloadModule(); });
}

void TCostAnalysisMatTypeForm::ReloadModule()
{
    if (!m_proNo.isEmpty() || !Workspace())
        return;
    const organisation::TProjectInfo *project = Workspace()->CurrentProject();
    if (!project || project->ProNo.trimmed().isEmpty())
        return;
    SetProject(project->ID, project->ProNo, project->Name);
    Search();
}

TSearchRec TCostAnalysisMatTypeForm::Criteria() const
{
    TSearchRec rec;
    rec.ProjectNo = m_proNo;
    rec.ProjectID = m_proId;
    rec.ProjectName = edtProName->text().trimmed();
    rec.MaterialType = edtResType->text().trimmed();
    if (ckbDate->isChecked()) {
        rec.BeginDate = dtpBeginDate->date();
        rec.EndDate = dtpEndDate->date();
    }
    rec.Level = cbLevel->currentIndex() >= 1 ? cbLevel->currentIndex() : -1;
    return rec;
}

void TCostAnalysisMatTypeForm::Search()
{
    if (m_proNo.isEmpty()) {
        HintBox(QStringLiteral("请选择项目，再进行查询"));
        return;
    }
    TCostAnalysisMan *man = CostMan();
    if (!man)
        return;
    const TSearchRec rec = Criteria();
    pgcClient->setCurrentIndex(0);
    RunSearch(btnSearch, [this, man, &rec] {
        man->AnalyseIndexNodes(rec);
        toolkit::PrepareTreeList(tlMatType, true);
    });
}

void TCostAnalysisMatTypeForm::OpenMaterialsOfRow()
{
    TCostAnalysisMan *man = CostMan();
    const TCategoryRow row = CategoryOfRow(tlMatType->focusedNode());
    if (!man || row.NodeID.isEmpty())
        return;
    TSearchRec rec;
    rec.ProjectNo = m_proNo;
    rec.ProjectID = m_proId;
    rec.ProjectName = edtProName->text().trimmed();
    // the category's own name (an own row's too)
    rec.MaterialType = row.Name;
    man->OpenMaterialDetail(rec);
}

void TCostAnalysisMatTypeForm::FillPieChart(int page)
{
    if (TCostPieChart *chart = Chart(page))
        chart->Fill(GridSlices(tlMatType, ccName, kChartPages[page - 1].column));
}

void TCostAnalysisMatTypeForm::ResTypeDropDown()
{
    if (TCostAnalysisMan *man = CostMan())
        man->FillMaterialTypeTree(*tlResIndex);
    pnlResIndex->move(edtResType->mapToGlobal(QPoint(0, edtResType->height())));
    pnlResIndex->show();
}

} // namespace senvara::settlement
