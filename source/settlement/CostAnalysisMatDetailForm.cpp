/*
 * Gathers the criteria into a TSearchRec, lets the engine behind CostMan() fill tlMatInfo, and
 * derives the rest of the page from the rows then in that grid. The comparison boxes, the red
 * cells and the pie slices read the grid instead of querying again, so a row deleted by the filter
 * is gone from the charts too. Two pairs of lists run in parallel: CostComparisons() with
 * CompareBoxes, and kChartPages with Charts; an index found in one is used in the other.
 * BindGrid() hands the grid to the engine, and Search() has to fill it before the comparisons or
 * the drill-down have rows to work on.
 */
#include "settlement/CostAnalysisMatDetailForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/MaterialSums.h"
#include "purchase/PurchaseQuery.h"
#include "settlement/CostCriteria.h"
#include "settlement/CostPieChart.h"
#include "settlement/SettlementQuery.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

using namespace senvara::platform;

namespace senvara::settlement {

namespace {

// The chart pages after " 明细汇总 ": caption and the column each shows.
const QList<TPieChartPage> kChartPages = {
    {" 预算数量饼图 ", cmBudgetQty}, {" 预算金额饼图 ", cmBudgetTotal}, {" 采购数量饼图 ", cmPurQty},
    {" 采购金额饼图 ", cmPurTotal},  {" 入库数量饼图 ", cmInLibQty},    {" 入库金额饼图 ", cmInLibTotal},
    {" 出库数量饼图 ", cmOutLibQty}, {" 出库金额饼图 ", cmOutLibTotal},
};

// The document kinds behind a figure column of the grid (the double-click lists their lines); the material's
// columns: every kind.
QStringList DocumentKinds(int column)
{
    // The quantity and the amount of one figure share a case, so a double-click on either lists
    // the same documents. Receipts, issues, returns and returned material give two kinds, the
    // ordinary one and the one for 甲供材. An empty list means no restriction by kind; besides the
    // material's own columns, any column without a case here ends up with it, cmTotalPercent for
    // example.
    switch (column) {
    case cmBudgetQty:
    case cmBudgetTotal: return {QStringLiteral("预算计划")};
    case cmReqQty: return {QStringLiteral("采购申请")};
    case cmPurQty:
    case cmPurTotal: return {QStringLiteral("采购计划")};
    case cmContractQty:
    case cmContractTotal: return {QStringLiteral("采购合同")};
    case cmInLibQty:
    case cmInLibTotal: return {QStringLiteral("材料入库"), QStringLiteral("甲供材入库")};
    case cmOutLibQty:
    case cmOutLibTotal: return {QStringLiteral("领料出库"), QStringLiteral("甲供材出库")};
    case cmReturnQty:
    case cmReturnTotal:
    case cmReturnZkTotal: return {QStringLiteral("材料退货"), QStringLiteral("甲供材退货")};
    case cmBackQty:
    case cmBackTotal: return {QStringLiteral("返料归库"), QStringLiteral("甲供材返料归库")};
    case cmInQty:
    case cmInTotal: return {QStringLiteral("材料调拨入库")};
    case cmOutQty:
    case cmOutTotal: return {QStringLiteral("材料调拨出库")};
    case cmLossQty:
    case cmLossTotal: return {QStringLiteral("材料损耗")};
    case cmCheckQty:
    case cmCheckTotal: return {QStringLiteral("盘点单")};
    case cmMatRegQty:
    case cmMatRegTotal: return {QStringLiteral("期初登记")};
    default: return {};
    }
}

// A contrast cell as written: the difference to three places, empty while no comparison wrote it.
bool Negative(const TdxTreeListNode *node, int column)
{
    // A cell that no comparison has written counts as not negative, so its row stays unpainted.
    // With 10 in the first column and 12 in the second the cell holds -2 and this is true; the
    // other way round it holds 2 and this is false, as it is for 0.
    const QVariant v = node->value(column);
    return v.isValid() && !v.isNull() && !v.toString().isEmpty() && v.toDouble() < 0;
}

} // namespace

// The order is a contract, since a box is known by its index in this list. The discount entry has
// to stay last: Highlighted() takes CompareBoxes.last() for it and leaves the last entry out of
// its loop. Its two equal columns are what makes CompareColumns() pass over it.
const QList<TCostComparison> &CostComparisons()
{
    // The difference is first minus second, so the reference figure stands first: 120 purchased
    // against a budget of 100 gives -20, and a negative result marks the excess. Swapping the two
    // columns of an entry would turn round which rows Highlighted() paints.
    static const QList<TCostComparison> boxes = {
        {"ckbQtyReqBudget", "申请比预算", cmBudgetQty, cmReqQty, false},
        {"ckbQtyPurBudget", "采购比预算", cmBudgetQty, cmPurQty, false},
        {"ckbQtyContractBudget", "合同比预算", cmBudgetQty, cmContractQty, false},
        {"ckbQtyInBudget", "入库比预算", cmBudgetQty, cmInLibQty, false},
        {"ckbQtyOutBudget", "出库比预算", cmBudgetQty, cmOutLibQty, false},
        {"ckbQtyPurReq", "采购比申请", cmReqQty, cmPurQty, false},
        {"ckbQtyContractReq", "合同比申请", cmReqQty, cmContractQty, false},
        {"ckbQtyInReq", "入库比申请", cmReqQty, cmInLibQty, false},
        {"ckbQtyOutReq", "出库比申请", cmReqQty, cmOutLibQty, false},
        {"ckbQtyInPur", "入库比采购", cmPurQty, cmInLibQty, false},
        {"ckbQtyInContract", "入库比合同", cmContractQty, cmInLibQty, false},
        {"ckbQtyInOut", "入库比出库", cmInLibQty, cmOutLibQty, false},
        {"ckbJEPurBudget", "采购比预算", cmBudgetTotal, cmPurTotal, true},
        {"ckbJEContractBudget", "合同比预算", cmBudgetTotal, cmContractTotal, true},
        {"ckbJEInBudget", "入库比预算", cmBudgetTotal, cmInLibTotal, true},
        {"ckbJEOutBudget", "出库比预算", cmBudgetTotal, cmOutLibTotal, true},
        {"ckbJEInPur", "入库比采购", cmPurTotal, cmInLibTotal, true},
        {"ckbJEInContract", "入库比合同", cmContractTotal, cmInLibTotal, true},
        {"ckbJEInOut", "入库比出库", cmInLibTotal, cmOutLibTotal, true},
        {"ckbJEZKC", "折扣差", cmReturnZkTotal, cmReturnZkTotal, true},
    };
    return boxes;
}

// Builds the criteria, the comparison boxes, the tabs and the category popup, and connects them,
// before StartOnOpenProject() at the very end. The callback given there runs Search(), which uses
// the project box, the tabs and the grid, so anything Search() touches has to be created above
// that call.
TCostAnalysisMatDetailForm::TCostAnalysisMatDetailForm(QWidget *parent) : TCostForm(parent)
{
    setObjectName(QStringLiteral("CostAnalysisMatDetailForm"));
    setWindowTitle(QStringLiteral("成本分析(明细)"));
    QGridLayout *g = AddCostCriteria(QStringLiteral("材料成本分析明细表"), 160);
    QWidget *panel = g->parentWidget();
    edtMatName = purchase::LabelledEdit(g, 1, 3, "材料名称：", panel);
    edtMatName->setObjectName(QStringLiteral("edtMatName"));

    g->addWidget(new QLabel(QStringLiteral("材料类别："), panel), 2, 0);
    edtResType = new QLineEdit(panel);
    edtResType->setObjectName(QStringLiteral("edtResType"));
    g->addWidget(edtResType, 2, 1);
    btnResType = new QToolButton(panel);
    btnResType->setObjectName(QStringLiteral("btnResType"));
    btnResType->setArrowType(Qt::DownArrow);
    g->addWidget(btnResType, 2, 2);
    edtResNo = purchase::LabelledEdit(g, 2, 3, "材料编号：", panel);
    edtResNo->setObjectName(QStringLiteral("edtResNo"));

    const QDate today = QDate::currentDate();
    dtpBeginDate = AddDateBox(g, 1, 5, "起始时间：", "dtpBeginDate", today);
    dtpEndDate = AddDateBox(g, 2, 5, "终止时间：", "dtpEndDate", today);
    ckbDate = AddPeriodTick(panel, QStringLiteral("按时间段查询"));
    g->addWidget(ckbDate, 1, 7);
    btnSearch = AddSearchButton(g, 2, 7);

    // the comparisons: twelve of quantities, eight of amounts (the last marks the returns' discounts), four to a
    // line, side by side in a row of their own below the criteria, so the panel stays narrow enough for a
    // 1024-pixel screen
    auto *qtyGroup = new QGroupBox(QStringLiteral("数量对比"), panel);
    auto *amountGroup = new QGroupBox(QStringLiteral("金额对比"), panel);
    auto *qtyLayout = new QGridLayout(qtyGroup);
    auto *amountLayout = new QGridLayout(amountGroup);
    qtyLayout->setContentsMargins(4, 2, 4, 2);
    amountLayout->setContentsMargins(4, 2, 4, 2);
    // Each group counts its own boxes, which lets the table mix the two kinds without leaving
    // gaps. The fifth quantity box has count 4 and lands in row 4 / 4 = 1, column 4 % 4 = 0.
    int quantities = 0, amounts = 0;
    for (const TCostComparison &c : CostComparisons()) {
        auto *box = new QCheckBox(QString::fromUtf8(c.caption), c.amount ? amountGroup : qtyGroup);
        box->setObjectName(QLatin1String(c.name));
        if (c.amount)
            amountLayout->addWidget(box, amounts / 4, amounts % 4), ++amounts;
        else
            qtyLayout->addWidget(box, quantities / 4, quantities % 4), ++quantities;
        // Taken before the box is appended, so it equals both the box's place in CompareBoxes and
        // its entry in CostComparisons(). The lambda keeps a copy of it.
        const int index = int(CompareBoxes.size());
        CompareBoxes << box;
        // Bound to clicked, which Qt emits for the user's action but not for setChecked().
        // FiguresApplied() can therefore untick a box without starting CompareClicked() and the
        // new search that may come with it.
        connect(box, &QCheckBox::clicked, this, Guarded([this, index] { CompareClicked(index); }));
    }
    ckbFilter = new QCheckBox(QStringLiteral("按对比结果过滤显示"), panel);
    ckbFilter->setObjectName(QStringLiteral("ckbFilter"));
    auto *comparisons = new QHBoxLayout;
    comparisons->addWidget(qtyGroup);
    comparisons->addWidget(amountGroup);
    comparisons->addWidget(ckbFilter, 0, Qt::AlignBottom);
    comparisons->addStretch(1);
    g->addLayout(comparisons, 3, 0, 1, 10);
    g->setColumnStretch(9, 1);

    // the pages: the grid, then one pie chart per figure
    pgcClient = new QTabWidget(this);
    pgcClient->setObjectName(QStringLiteral("pgcClient"));
    layout()->addWidget(pgcClient);
    // The cast is unchecked and relies on the form's own layout being a QVBoxLayout. The stretch
    // gives the spare height to the tabs rather than to the criteria.
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(pgcClient, 1);
    m_view = purchase::QueryView(pgcClient, "tlMatInfo");
    m_view->setToolTip(QStringLiteral("双击定位单据明细查询"));
    tlMatInfo = m_view->grid();
    SetUpCostMaterialGrid(tlMatInfo);
    tlMatInfo->setShowBands(true);
    PlaceCostMaterialColumns(m_view->header());
    pgcClient->addTab(m_view, QStringLiteral(" 明细汇总 "));
    // Added after the grid's tab, so tab n shows Charts[n - 1].
    Charts = AddPieChartPages(pgcClient, kChartPages, QStringLiteral("材料预算"));
    // the purchase chain's and the registration's amounts by their kinds' rights; the budget's completion in amount
    // is the received amount (the registration among it) over the budget's, and the reconciliation adds the
    // registration to the movements shown beside it
    BindKindAmounts(tlMatInfo, {cmBudgetTotal, cmPurTotal, cmContractTotal, cmMatRegTotal});
    using document::TDocModule;
    m_figures.AddColumn(tlMatInfo, cmTotalPercent, document::TFigure::Amount,
                        {TDocModule::BudgetPlan, TDocModule::OpeningRegistration});
    m_figures.AddColumn(tlMatInfo, cmTotalDiff, document::TFigure::Amount, {TDocModule::OpeningRegistration});
    // A chart is filled when its tab is opened, from the rows the grid holds at that moment, which
    // includes the effect of the filter. Page 0 is the grid itself and has nothing to fill.
    connect(pgcClient, &QTabWidget::currentChanged, this, [this](int page) {
        if (page >= 1)
            GuardUi([this, page] { FillPieChart(page); });
    });

    // the category tree below its box
    m_types = new TCategoryPopup(this, "popResType", edtResType, [this] { return CostMan(); });
    popResType = m_types->Popup();
    tlResIndex = m_types->Tree();

    connect(btnResType, &QToolButton::clicked, this, Guarded([this] { DropDownResType(); }));
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    tlMatInfo->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenDocumentLines(); }); };
    tlMatInfo->OnCustomDrawCell = [this](TdxTreeList *, TdxTreeListNode *node, int column, TdxCellStyle &style) {
        if (!node)
            return;
        // Red is tested first and covers a selected row as well, while the striping gives way to
        // the selection. Indexes count from 0, so the second, fourth and following even rows as
        // seen are the tinted ones.
        if (Highlighted(node->index(), column))
            style.background = QColor(255, 0, 0);
        else if (!style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
    };
    // opened from the main window: on the open project, searched at once
    StartOnOpenProject([this] { Search(); });
}

TCostAnalysisMatDetailForm::~TCostAnalysisMatDetailForm() = default;

void TCostAnalysisMatDetailForm::BindGrid(TCostAnalysisMan &man)
{
    // The engine writes to the grid bound here, which is why AnalyseMaterials() is given the
    // criteria and no grid.
    man.BindMaterialGrid(tlMatInfo);
}

void TCostAnalysisMatDetailForm::FiguresApplied()
{
    OfferPieChartPages(pgcClient, Charts, kChartPages, tlMatInfo);
    const QList<TCostComparison> &comparisons = CostComparisons();
    for (int i = 0; i < comparisons.size() && i < CompareBoxes.size(); ++i) {
        const TCostComparison &c = comparisons[i];
        const bool offered = !tlMatInfo->column(c.first)->isWithheld() && !tlMatInfo->column(c.second)->isWithheld();
        // Unticking in code runs no click handler, and CompareClicked() ignores a disabled box, so
        // the contrast columns are emptied here directly. Otherwise differences worked out from a
        // column now withheld would stay readable in the grid.
        if (!offered && CompareBoxes[i]->isChecked()) {
            CompareBoxes[i]->setChecked(false);
            CompareColumns(i, false);
        }
        CompareBoxes[i]->setEnabled(offered);
    }
}

QString TCostAnalysisMatDetailForm::ProjectNo() const
{
    return m_project->Number();
}

QString TCostAnalysisMatDetailForm::ProjectID() const
{
    return m_project->ID();
}

void TCostAnalysisMatDetailForm::SetProject(const QString &id, const QString &proNo, const QString &name)
{
    m_project->Set(id, proNo, name);
}

void TCostAnalysisMatDetailForm::PickProject()
{
    m_project->Pick();
}

void TCostAnalysisMatDetailForm::StartSearch(const shell::TSearchRec &record)
{
    if (TakeRecord(TSearchRec::FromShell(record), edtResType, edtMatName))
        Search();
}

TSearchRec TCostAnalysisMatDetailForm::Criteria() const
{
    return BoxCriteria(edtResNo, edtMatName, edtResType);
}

bool TCostAnalysisMatDetailForm::Search()
{
    // The text alone is not enough: a name typed by hand leaves the project number blank, and the
    // search needs a project chosen through the picker or set by SetProject().
    if (edtProName->text().trimmed().isEmpty() || ProjectNo().isEmpty()) {
        HintBox(QStringLiteral("请选择项目！"));
        return false;
    }
    // Going back to the grid before the rows change means that a chart must be opened again to be
    // seen, and opening it refills it from the new rows.
    pgcClient->setCurrentIndex(0);
    // Stays false when there is no engine or the analysis throws. It is captured by reference and
    // returned below, so RunSearch() has to run the lambda before it returns.
    bool done = false;
    RunSearch(btnSearch, [this, &done] {
        try {
            done = CostMan() && CostMan()->AnalyseMaterials(Criteria());
        } catch (const db::EDatabaseError &e) {
            // never an earlier run's rows under a failed one
            tlMatInfo->clearNodes();
            HintBox(e.message());
        }
    });
    toolkit::PrepareTreeList(tlMatInfo, false);
    return done;
}

// Runs after Qt has changed the tick. With the filter on, a quantity box searches again first,
// because rows deleted by an earlier comparison can come back in no other way; if that search
// fails, no difference is written. An amount box skips the search and works on the rows still
// there, so it narrows what a quantity box has left.
void TCostAnalysisMatDetailForm::CompareClicked(int box)
{
    if (box < 0 || box >= CompareBoxes.size() || !CompareBoxes[box]->isEnabled())
        return;
    const TCostComparison &c = CostComparisons()[box];
    const bool ticked = CompareBoxes[box]->isChecked();
    // a quantity comparison that filters starts from every row again
    if (!c.amount && ckbFilter->isChecked() && !Search())
        return;
    CompareColumns(box, ticked);
    // The discount box changes no cell, as CompareColumns() returns early for it, so without this
    // repaint its red cells would not follow the tick.
    if (m_view)
        m_view->update();
}

void TCostAnalysisMatDetailForm::CompareColumns(int box, bool ticked)
{
    const TCostComparison &c = CostComparisons()[box];
    if (c.first == c.second)
        return; // the discount box only paints
    const int target = c.amount ? cmCompareTotal : cmCompareQty;
    // Rows to delete are collected and removed after the loop, since deleting while walking by
    // index would shift the following rows and skip some.
    QList<TdxTreeListNode *> same;
    tlMatInfo->beginUpdate();
    for (int i = 0; i < tlMatInfo->count(); ++i) {
        TdxTreeListNode *node = tlMatInfo->item(i);
        // Unticking any comparing box clears both contrast columns, as a cell does not record
        // which box wrote it. The list of equal rows stays empty on this path, so the filter
        // deletes nothing.
        if (!ticked) {
            node->setValue(cmCompareQty, QVariant());
            node->setValue(cmCompareTotal, QVariant());
            continue;
        }
        // An empty cell converts to 0: a budget of 5 with nothing purchased gives 5 and counts as
        // a difference.
        const double diff = node->value(c.first).toDouble() - node->value(c.second).toDouble();
        // as shown: three places
        const double shown = std::round(diff * 1000) / 1000;
        // Equality is judged on the rounded value, so that a row reading 0 is also treated as 0.
        // With 10 against 10.0004 the difference of -0.0004 rounds to negative zero, which
        // compares equal to 0 and is stored as plain 0.0, keeping a minus sign out of the cell.
        node->setValue(target, shown == 0 ? 0.0 : shown);
        if (shown == 0)
            same << node;
    }
    if (ckbFilter->isChecked() && !same.isEmpty()) {
        tlMatInfo->deleteNodes(same);
        // The deletion leaves gaps in cmSeq, so the remaining rows are numbered afresh before the
        // update ends.
        toolkit::NumberRows(cmSeq, tlMatInfo);
    }
    tlMatInfo->endUpdate();
}

// Two rules meet here. The compared columns of a ticked box are red in every row, whatever the
// difference. The descriptive and contrast columns are red just in rows where a contrast cell is
// negative or, with the discount box ticked, where the return discount is not 0. Ticking 采购比预算
// thus paints cmBudgetQty and cmPurQty throughout, but the material's name where purchases exceed
// the budget.
bool TCostAnalysisMatDetailForm::Highlighted(int row, int column) const
{
    const TdxTreeListNode *node = tlMatInfo->item(row);
    // The two difference columns are ruled out before the other tests, so no box can turn them
    // red.
    if (!node || column == cmQtyDiff || column == cmTotalDiff)
        return false;
    const QList<TCostComparison> &boxes = CostComparisons();
    const bool discount = CompareBoxes.last()->isChecked();
    const bool info = column <= cmAvgPrice || column == cmCompareQty || column == cmCompareTotal;
    if (info)
        return Negative(node, cmCompareQty) || Negative(node, cmCompareTotal) ||
               (discount && node->value(cmReturnZkTotal).toDouble() != 0);
    if (discount && column == cmReturnZkTotal)
        return true;
    // Stops before the last entry, the discount box, whose column has been dealt with just above.
    for (int i = 0; i < boxes.size() - 1; ++i)
        if (CompareBoxes[i]->isChecked() && (boxes[i].first == column || boxes[i].second == column))
            return true;
    return false;
}

void TCostAnalysisMatDetailForm::FillPieChart(int page)
{
    // Pages count from 1 because tab 0 is the grid; page 1 uses Charts[0] and kChartPages[0].
    // Refusing 0 keeps page - 1 from becoming a negative index.
    if (page < 1 || page > Charts.size())
        return;
    // The specification is part of the label so that materials with the same name can be told
    // apart in the chart.
    const auto label = [](const TdxTreeListNode *node) -> QString {
        return node->text(cmName) + QLatin1Char('-') + node->text(cmSpec);
    };
    Charts[page - 1]->Fill(GridSlices(tlMatInfo, label, kChartPages[page - 1].column));
}

void TCostAnalysisMatDetailForm::DropDownResType()
{
    m_types->DropDown();
}

void TCostAnalysisMatDetailForm::OpenDocumentLines()
{
    if (edtProName->text().trimmed().isEmpty() || ProjectNo().isEmpty()) {
        HintBox(QStringLiteral("选择项目才能查看明细！"));
        return;
    }
    const TdxTreeListNode *node = tlMatInfo->focusedNode();
    if (!node || !CostMan()) {
        HintBox(QStringLiteral("请选中一条材料之后再双击!"));
        return;
    }
    // the lines the cell counts: the projects of the analysis, the material, the kinds of the column and the
    // period when one is ticked, matched exactly in "单据明细查询"
    TSearchRec scope;
    // Carries the project and none of the other criteria, since it serves to obtain the project
    // list and not to select materials.
    FillProject(*m_project, scope);
    shell::TSearchInfo conditions;
    try {
        conditions.ProNo = CostProjectNumbers(CostMan()->ProjectList(scope));
    } catch (const db::EDatabaseError &e) {
        HintBox(e.message());
        return;
    }
    // Ends without a message when the list gives no project numbers, so the document query is not
    // opened with an empty project condition.
    if (conditions.ProNo.isEmpty())
        return;
    conditions.ProName = edtProName->text().trimmed();
    // The material's ID comes from the row's attached data, not from a column, so the row has to
    // carry it for the drill-down to match the material.
    conditions.ResID = node->data().toString().trimmed();
    conditions.ResNo = node->text(cmResNo).trimmed();
    conditions.RecType = DocumentKinds(tlMatInfo->focusedColumn());
    // Of these criteria just the period is used. The name, number and category in the boxes are
    // left aside because the row already fixes the material. Without a ticked period the date
    // fields of the conditions stay untouched.
    const TSearchRec criteria = Criteria();
    if (criteria.HasPeriod()) {
        conditions.DateChecked = true;
        conditions.BeginDate = criteria.BeginDate;
        conditions.EndDate = criteria.EndDate;
    }
    CostMan()->OpenDocumentQuery(conditions);
}

} // namespace senvara::settlement
