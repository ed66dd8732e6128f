/*
 * Lays out two tabs of grids with matching filter panels and turns user actions into calls on the
 * manager, which does the reading and printing. A search collects the filter fields and hands them
 * to the manager, which fills the grids lent to it through SetGrids; moving the focus in the plan
 * list then fetches that plan's lines. The handlers do nothing while m_man is null, so SetManager
 * has to come first and ReloadModule starts the first search.
 */
#include "purchase/ProcurementSummaryForm.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/ProcurementSummaryMan.h"
#include "purchase/PurchaseQuery.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridRows.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::purchase {

// The order matters: the two Build functions create the edits and buttons that the connections
// further down use, and the grids must exist before their callbacks, withheld columns and print
// rights are registered.
TProcurementSummaryForm::TProcurementSummaryForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("ProcurementSummaryForm"));
    setWindowTitle(QStringLiteral("采购计划汇总"));
    auto *layout = new QVBoxLayout(this);

    auto *top = QueryPanel(this);
    auto *topLayout = new QHBoxLayout(top);
    // The filter pages go in the same order as the tabs of pgcBottom, because the tab index is
    // passed on unchanged as the page index: tab 0 shows the plan filters, tab 1 the line filters.
    // A new tab needs its page at the same position.
    pgcTop = new QStackedWidget(top);
    pgcTop->addWidget(BuildPlanFilters());
    pgcTop->addWidget(BuildLineFilters());
    topLayout->addWidget(pgcTop, 1);
    mnuPrint = new QToolButton(top);
    mnuPrint->setText(QStringLiteral("报表打印"));
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    // InstantPopup makes a plain click open the menu; the button has no action of its own.
    mnuPrint->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(mnuPrint);
    actPrintPlan = menu->addAction(QStringLiteral("打印当前采购单"));
    actPrintPlanList = menu->addAction(QStringLiteral("打印采购单列表"));
    actPrintAllLines = menu->addAction(QStringLiteral("打印全部采购明细"));
    mnuPrint->setMenu(menu);
    topLayout->addWidget(mnuPrint, 0, Qt::AlignTop);
    layout->addWidget(top);

    pgcBottom = new QTabWidget(this);
    auto *split = new QSplitter(Qt::Vertical, pgcBottom);
    tlPlansView = QueryView(split, "tlPlans");
    tlPlans = tlPlansView->grid();
    SetUpPlanListGrid(tlPlans);
    tlPlanLinesView = QueryView(split, "tlPlanLines");
    tlPlanLines = tlPlanLinesView->grid();
    SetUpPlanLineGrid(tlPlanLines);
    // Both views already have the splitter as parent; adding them here fixes their order, plans
    // above lines.
    split->addWidget(tlPlansView);
    split->addWidget(tlPlanLinesView);
    pgcBottom->addTab(split, QStringLiteral("采购单列表"));
    tlAllLinesView = QueryView(pgcBottom, "tlAllLines");
    tlAllLines = tlAllLinesView->grid();
    SetUpPlanLineGrid(tlAllLines);
    pgcBottom->addTab(tlAllLinesView, QStringLiteral("全部采购明细"));
    layout->addWidget(pgcBottom, 1);

    connect(pgcBottom, &QTabWidget::currentChanged, pgcTop, &QStackedWidget::setCurrentIndex);
    // This is a single callback held by the grid, not a Qt connection, so Qt does not drop it when
    // the form dies. It captures this, hence the reset in the destructor.
    tlPlans->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { ShowFocusedPlan(); });
    };
    tlPlans->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { OpenFocusedPlan(); }); };
    connect(btnSearchPlans, &QPushButton::clicked, this, Guarded([this] { SearchPlans(); }));
    connect(btnHandled, &QPushButton::clicked, this, Guarded([this] { PickHandled(); }));
    connect(btnSearchLines, &QPushButton::clicked, this, Guarded([this] { SearchAllLines(); }));
    connect(btnExportExcel, &QPushButton::clicked, this, Guarded([this] { ExportAllLines(); }));
    for (QLineEdit *e : {edtPlanNo, edtPlanName, edtHandled, edtUseUnit})
        connect(e, &QLineEdit::returnPressed, this, Guarded([this] { SearchPlans(); }));
    for (QLineEdit *e : {edtResNo, edtResName})
        connect(e, &QLineEdit::returnPressed, this, Guarded([this] { SearchAllLines(); }));
    connect(actPrintPlan, &QAction::triggered, this, Guarded([this] { PrintPlan(); }));
    connect(actPrintPlanList, &QAction::triggered, this, Guarded([this] { PrintPlanList(); }));
    connect(actPrintAllLines, &QAction::triggered, this, Guarded([this] { PrintAllLines(); }));

    // the plan's prices and amounts are withheld as its form withholds them, the arrived ones as the stock-in's
    m_figures.AddColumn(tlPlans, plAmount, document::TFigure::Amount, {document::TDocModule::PurchasePlan});
    // Both line grids were set up by SetUpPlanLineGrid, so the same column constants fit either of
    // them.
    for (TdxTreeList *lines : {tlPlanLines, tlAllLines})
        m_figures.AddBesideReceived(lines, document::TDocModule::PurchasePlan, psPrice, psAmount, psArrivedPrice,
                                    psArrivedAmount);

    // This right is tied to no action, while each of the three below governs one entry of the
    // print menu.
    m_rights.AddRight(QStringLiteral("2300"), QStringLiteral("采购计划汇总查询"), nullptr, QStringLiteral("-1"));
    m_rights.AddRight(QStringLiteral("2301"), QStringLiteral("打印当前采购单"), actPrintPlan, QString());
    m_rights.AddRight(QStringLiteral("2302"), QStringLiteral("打印采购单列表"), actPrintPlanList, QString());
    m_rights.AddRight(QStringLiteral("2303"), QStringLiteral("打印全部采购明细"), actPrintAllLines, QString());
}

// The child widgets are deleted only after this body, by the base class, so the callbacks are
// cleared first: a grid changing its focus while being torn down would otherwise call into a form
// already destroyed. The manager gives up its grid pointers for the same reason. m_man is a plain
// pointer, so a manager that was set must still be alive here.
TProcurementSummaryForm::~TProcurementSummaryForm()
{
    tlPlans->OnChangeNode = nullptr;
    tlPlans->OnDblClick = nullptr;
    if (m_man)
        m_man->SetGrids(nullptr, nullptr, nullptr);
}

QWidget *TProcurementSummaryForm::BuildPlanFilters()
{
    auto *page = new QWidget(this);
    auto *g = new QGridLayout(page);
    g->addWidget(QueryTitle(QStringLiteral("采购计划汇总查询"), page), 0, 0, 1, 8, Qt::AlignHCenter);
    edtPlanNo = LabelledEdit(g, 1, 0, "采购单编号：", page);
    edtPlanName = LabelledEdit(g, 1, 2, "采购单名称：", page);
    edtHandled = LabelledEdit(g, 1, 4, "经办人：", page);
    btnHandled = new QPushButton(QStringLiteral("..."), page);
    btnHandled->setObjectName(QStringLiteral("btnHandled"));
    btnHandled->setMaximumWidth(30);
    g->addWidget(btnHandled, 1, 6);
    // Both dates start at today but narrow the search only while their box is ticked.
    chkBegin = new QCheckBox(QStringLiteral("起始日期  ："), page);
    dtpBegin = new QDateEdit(QDate::currentDate(), page);
    chkEnd = new QCheckBox(QStringLiteral("结束日期  ："), page);
    dtpEnd = new QDateEdit(QDate::currentDate(), page);
    for (QDateEdit *d : {dtpBegin, dtpEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    g->addWidget(chkBegin, 2, 0);
    g->addWidget(dtpBegin, 2, 1);
    g->addWidget(chkEnd, 2, 2);
    g->addWidget(dtpEnd, 2, 3);
    lblUseUnit = new QLabel(QStringLiteral("使用单位："), page);
    edtUseUnit = new QLineEdit(page);
    g->addWidget(lblUseUnit, 2, 4);
    g->addWidget(edtUseUnit, 2, 5);
    // Hidden from the start, which also keeps the field out of the filter: SearchPlans reads it
    // only when it is not hidden.
    lblUseUnit->hide();
    edtUseUnit->hide();
    btnSearchPlans = new QPushButton(QStringLiteral("查询"), page);
    btnSearchPlans->setObjectName(QStringLiteral("btnSearchPlans"));
    g->addWidget(btnSearchPlans, 2, 7);
    return page;
}

QWidget *TProcurementSummaryForm::BuildLineFilters()
{
    auto *page = new QWidget(this);
    auto *g = new QGridLayout(page);
    g->addWidget(QueryTitle(QStringLiteral("采购计划汇总查询"), page), 0, 0, 1, 6, Qt::AlignHCenter);
    edtResNo = LabelledEdit(g, 1, 0, "材料编号：", page);
    edtResName = LabelledEdit(g, 1, 2, "材料名称：", page);
    btnSearchLines = new QPushButton(QStringLiteral("查询"), page);
    btnSearchLines->setObjectName(QStringLiteral("btnSearchLines"));
    btnExportExcel = new QPushButton(QStringLiteral("导出Excel"), page);
    btnExportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    g->addWidget(btnSearchLines, 1, 4);
    g->addWidget(btnExportExcel, 1, 5);
    return page;
}

void TProcurementSummaryForm::SetManager(shell::TWorkspaceManager *manager)
{
    TModuleForm::SetManager(manager);
    // A manager of another type gives null here, and the form then stays idle instead of calling
    // the wrong class.
    m_man = qobject_cast<TProcurementSummaryMan *>(manager);
    if (m_man)
        m_man->SetGrids(tlPlans, tlPlanLines, tlAllLines);
}

void TProcurementSummaryForm::ReloadModule()
{
    if (!m_man)
        return;
    m_man->SetGrids(tlPlans, tlPlanLines, tlAllLines);
    // Rights and withheld figures are applied before the search below, so the grids are already
    // restricted when rows arrive.
    m_rights.ApplyRightsAfresh(m_man->UserRights());
    m_figures.Apply(m_man->UserRights());
    // Going back to tab 0 also turns the filter panel, through currentChanged. The grid of all
    // lines is only emptied; it is filled again when the user searches there.
    pgcBottom->setCurrentIndex(0);
    tlAllLines->clearNodes();
    SearchPlans();
}

void TProcurementSummaryForm::SearchPlans()
{
    if (!m_man)
        return;
    btnSearchPlans->setEnabled(false);
    // The guard enables the button again on every way out, including an exception from the
    // manager.
    const auto enable = qScopeGuard([this] { btnSearchPlans->setEnabled(true); });
    TPlanFilter filter;
    filter.PlanNo = edtPlanNo->text();
    filter.PlanName = edtPlanName->text();
    filter.Handled = edtHandled->text();
    // isHidden tells whether the field itself was hidden, whereas isVisible would also be false
    // whenever its page or the window is not showing.
    if (!edtUseUnit->isHidden())
        filter.UseUnit = edtUseUnit->text();
    // An unticked box leaves its end of the period at the filter's default. With only the start
    // box ticked at 2024-03-01, From is that day and To is not set.
    if (chkBegin->isChecked())
        filter.From = dtpBegin->date();
    if (chkEnd->isChecked())
        filter.To = dtpEnd->date();
    m_man->FillPlans(filter);
    if (tlPlans->count() > 0)
        tlPlans->setFocusedNode(tlPlans->item(0));
    // Called outright rather than left to OnChangeNode, so the lower grid is brought into step
    // even when the search finds no plan and no row gets the focus.
    ShowFocusedPlan();
}

void TProcurementSummaryForm::ShowFocusedPlan()
{
    if (!m_man)
        return;
    const std::optional<TPlanRow> plan = TProcurementSummaryMan::PlanOf(tlPlans->focusedNode());
    // Without a focused plan the call is still made, with an empty number, so that the manager
    // decides what the lower grid shows instead of the previous plan's lines simply staying.
    m_man->FillPlanLines(plan ? plan->PlanNo : QString());
}

void TProcurementSummaryForm::SearchAllLines()
{
    if (!m_man)
        return;
    btnSearchLines->setEnabled(false);
    const auto enable = qScopeGuard([this] { btnSearchLines->setEnabled(true); });
    m_man->FillAllLines(edtResNo->text(), edtResName->text());
}

void TProcurementSummaryForm::OpenFocusedPlan()
{
    const std::optional<TPlanRow> plan = TProcurementSummaryMan::PlanOf(tlPlans->focusedNode());
    if (m_man && plan)
        m_man->OpenPlan(*plan);
}

void TProcurementSummaryForm::PickHandled()
{
    QString id, name;
    // Only the name is used, as the filter works on the text of the field; the identifier is
    // dropped. If the pick returns false, the typed text stays.
    if (m_man && m_man->PickEmployee(id, name))
        edtHandled->setText(name.trimmed());
}

void TProcurementSummaryForm::PrintPlan()
{
    if (!m_man)
        return;
    if (tlPlans->count() == 0) {
        HintBox(QStringLiteral("没有选中单据！"));
        return;
    }
    // The focus is settled before the lines are counted, since the lines belong to the focused
    // plan. Both the printed row text and the logged number are taken from that same node.
    if (!tlPlans->focusedNode())
        tlPlans->setFocusedNode(tlPlans->item(0));
    if (tlPlanLines->count() == 0) {
        HintBox(QStringLiteral("没有单据明细不予打印!"));
        return;
    }
    const std::optional<TPlanRow> plan = TProcurementSummaryMan::PlanOf(tlPlans->focusedNode());
    // The action is logged only when Print reports success; the other prints and the export follow
    // the same rule.
    if (m_man->Print(23, toolkit::GetFocusedRowText(tlPlans), tlPlanLines))
        m_man->LogAction(plan ? plan->PlanNo : QString(), QStringLiteral("打印当前采购单"));
}

void TProcurementSummaryForm::PrintPlanList()
{
    if (!m_man)
        return;
    const QString day = QStringLiteral("yyyy-MM-dd");
    const QString vars = QStringLiteral("采购单编号=") + edtPlanNo->text().trimmed() + QStringLiteral("\\采购单名称=") +
                         edtPlanName->text().trimmed() + QStringLiteral("\\采购编制人=") +
                         edtHandled->text().trimmed() + QStringLiteral("\\编制起始日期=") +
                         dtpBegin->date().toString(day) + QStringLiteral("\\编制终止日期=") +
                         dtpEnd->date().toString(day);
    if (m_man->Print(24, vars, tlPlans))
        m_man->LogAction(QString(), QStringLiteral("打印采购单列表"));
}

void TProcurementSummaryForm::PrintAllLines()
{
    if (!m_man)
        return;
    // Same pair format as in PrintPlanList: material number M7 and no name give 材料编号=M7\材料名称=.
    const QString vars = QStringLiteral("材料编号=") + edtResNo->text().trimmed() + QStringLiteral("\\材料名称=") +
                         edtResName->text().trimmed();
    if (m_man->Print(25, vars, tlAllLines))
        m_man->LogAction(QString(), QStringLiteral("打印全部采购明细"));
}

void TProcurementSummaryForm::ExportAllLines()
{
    // The order of the test matters: without a manager the export is not even started, so no
    // export goes unlogged.
    if (m_man && toolkit::ExportGridToExcel(tlAllLines))
        m_man->LogAction(QString(), QStringLiteral("导出全部采购明细"));
}

} // namespace senvara::purchase
