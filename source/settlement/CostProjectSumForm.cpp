/*
 * Shows the cost totals of projects as a tree and opens more detailed views from a chosen row or
 * cell. The constructor builds the criteria boxes, the tree and its popup, and BindGrid hands the
 * tree to the TCostAnalysisMan, so that Search needs to pass that manager only the criteria. The
 * drill-downs read the project back from the texts of the focused row, so they follow what the
 * tree shows and not what the boxes say by then. Without a manager, searches and drill-downs do
 * nothing.
 */
#include "settlement/CostProjectSumForm.h"

#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/CostCriteria.h"
#include "settlement/CostProjectSum.h"
#include "settlement/SettlementQuery.h"
#include "shell/ShellNumbers.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace senvara::platform;

namespace senvara::settlement {

TCostAnalysisProjectSumForm::TCostAnalysisProjectSumForm(QWidget *parent) : TCostForm(parent)
{
    setObjectName(QStringLiteral("CostAnalysisProjectSumForm"));
    setWindowTitle(QStringLiteral("公司工程汇总"));
    QGridLayout *g = AddCostCriteria(QStringLiteral("公司工程成本汇总"), 220);
    QWidget *panel = g->parentWidget();
    const QDate today = QDate::currentDate();
    dtpBeginDate = AddDateBox(g, 1, 3, "起始时间：", "dtpBeginDate", today);
    dtpEndDate = AddDateBox(g, 1, 5, "终止时间：", "dtpEndDate", today);
    // room for the whole date beside the calendar button
    for (QDateEdit *date : {dtpBeginDate, dtpEndDate})
        date->setMinimumWidth(120);
    ckbDate = AddPeriodTick(panel, QStringLiteral("按起止时间查询"));
    g->addWidget(ckbDate, 1, 7);
    btnSearch = AddSearchButton(g, 1, 8, Qt::AlignLeft);

    m_view = AddResultView(this, "tlProjectSum");
    m_view->setToolTip(QStringLiteral("右击查看详细分析"));
    tlProjectSum = m_view->grid();
    SetUpProjectSumGrid(tlProjectSum);
    // the purchase chain's and the registration's amounts by their kinds' rights
    BindKindAmounts(tlProjectSum, {pcBudget, pcPlan, pcContract, pcRegistration});
    PaintOddRows(tlProjectSum);
    pmProjectSum = new QMenu(m_view);
    pmProjectSum->setObjectName(QStringLiteral("pmProjectSum"));
    btnMatTypeSearch = pmProjectSum->addAction(QStringLiteral("查看材料成本大类分析"));
    btnMatTypeSearch->setObjectName(QStringLiteral("btnMatTypeSearch"));
    btnMatDetailSearch = pmProjectSum->addAction(QStringLiteral("查看材料成本明细"));
    btnMatDetailSearch->setObjectName(QStringLiteral("btnMatDetailSearch"));
    tlProjectSum->setPopupMenu(pmProjectSum);
    // the drill-downs need a row
    connect(pmProjectSum, &QMenu::aboutToShow, this, [this] {
        // Checked anew each time the popup opens, because a search can replace the rows in
        // between.
        const bool row = tlProjectSum->focusedNode() != nullptr;
        btnMatTypeSearch->setEnabled(row);
        btnMatDetailSearch->setEnabled(row);
    });
    toolkit::PrepareTreeList(tlProjectSum);
    toolkit::AttachGridTools(tlProjectSum);

    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(btnMatTypeSearch, &QAction::triggered, this, Guarded([this] { OpenCategoryOfRow(); }));
    connect(btnMatDetailSearch, &QAction::triggered, this, Guarded([this] { OpenMaterialsOfRow(); }));
    // OnDblClick is an assigned handler, not a signal, so the guard is called inside the lambda
    // instead of wrapping a slot.
    tlProjectSum->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenModuleOfCell(); }); };
}

void TCostAnalysisProjectSumForm::BindGrid(TCostAnalysisMan &man)
{
    man.BindProjectSumGrid(tlProjectSum);
}

TSearchRec TCostAnalysisProjectSumForm::Criteria() const
{
    return BoxCriteria(nullptr, nullptr, nullptr);
}

void TCostAnalysisProjectSumForm::Search()
{
    TCostAnalysisMan *man = CostMan();
    if (!man)
        return;
    const TSearchRec search = Criteria();
    // The lambda holds man and search by reference, so it has to finish before this method
    // returns. The criteria are taken beforehand and stay the same for the whole run.
    RunSearch(btnSearch, [&] {
        man->AnalyseProjects(search);
        toolkit::PrepareTreeList(tlProjectSum);
    });
}

TSearchRec TCostAnalysisProjectSumForm::RowRecord() const
{
    // Without a focused row the record stays empty, and its empty ProjectNo is what stops the
    // callers. With one, just the three project fields are set; the rest, the period included,
    // keep their defaults.
    TSearchRec search;
    if (const TdxTreeListNode *node = tlProjectSum->focusedNode()) {
        search.ProjectNo = node->text(pcProNo).trimmed();
        search.ProjectName = node->text(pcName).trimmed();
        // The ID column is hidden from the user, but the node still carries its text.
        search.ProjectID = node->text(pcID).trimmed();
    }
    return search;
}

void TCostAnalysisProjectSumForm::OpenCategoryOfRow()
{
    const TSearchRec search = RowRecord();
    if (CostMan() && !search.ProjectNo.isEmpty())
        CostMan()->OpenCategoryAnalysis(search);
}

void TCostAnalysisProjectSumForm::OpenMaterialsOfRow()
{
    const TSearchRec search = RowRecord();
    if (CostMan() && !search.ProjectNo.isEmpty())
        CostMan()->OpenMaterialDetail(search);
}

// Maps by column constant, so a new amount column opens nothing until it gets a case here.
// pcStockIn gives InLib, for example, while pcStockInFee falls through to -1. MatsReturn belongs
// to returns to the supplier and ReturnMat to returns to the store; the two are easily swapped.
int TCostAnalysisProjectSumForm::DocumentKindOfColumn(int column)
{
    using K = shell::TDocumentKind;
    switch (column) {
    case pcBudget: return int(K::BudgetPlan);
    case pcPlan: return int(K::PurchasePlan);
    case pcStockIn: return int(K::InLib);
    case pcIssue: return int(K::CollarMat);
    case pcReturn: return int(K::MatsReturn);
    case pcReturnToStore: return int(K::ReturnMat);
    case pcLoss: return int(K::LossMat);
    case pcTransferIn: return int(K::AllocationIn);
    case pcTransferOut: return int(K::AllocationOut);
    default: return -1;
    }
}

void TCostAnalysisProjectSumForm::OpenModuleOfCell()
{
    const TdxTreeListNode *node = tlProjectSum->focusedNode();
    const int kind = DocumentKindOfColumn(tlProjectSum->focusedColumn());
    // A negative kind covers the text columns and the amounts without a module, so a double-click
    // there is ignored.
    if (!node || kind < 0 || !CostMan())
        return;
    const QString proNo = node->text(pcProNo).trimmed();
    if (!proNo.isEmpty())
        CostMan()->OpenProjectModule(kind, proNo);
}

} // namespace senvara::settlement
