/*
 * Builds the window that sets a project's budget plans beside what was received for them, and
 * leaves the reading to TBudgetPlanMan. SetManager must run before a search: it gives the manager
 * the three grids, then ties the price and amount columns to the user's rights. SearchList turns
 * the filter fields into a TBudgetListFilter and focuses the first plan found; that focus change
 * calls ShowFocusedPlan, which loads the plan's materials into the lower grid. SearchAll fills the
 * second page on its own. The print methods hand a grid to the workspace, with the filter or the
 * focused row as report variables.
 */
#include "purchase/MatBudgetRealForm.h"

#include "basedata/organisation/OrganisationTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/BudgetPlanMan.h"
#include "purchase/RequisitionSummary.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridRows.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::purchase {

namespace {

QLineEdit *Edit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// Starts at today. The display format is the one PrintList writes its dates in, so screen and
// report read alike.
QDateEdit *DateEdit(QWidget *parent, const char *name)
{
    auto *edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

} // namespace

// Creates everything the form shows except the grids' columns, which come with the manager in
// SetManager; code that needs a column index has to wait until then.
TMatBudgetRealForm::TMatBudgetRealForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("MatBudgetRealForm"));
    setWindowTitle(QStringLiteral("材料预算实况表"));
    auto *layout = new QVBoxLayout(this);

    // the top bar with the report submenu
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlTop"));
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("材料预算实况表"), bar);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    bl->addWidget(title);
    mnuPrint = new QToolButton(bar);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuPrint->setText(QStringLiteral("报表打印"));
    // The button has no click of its own: InstantPopup opens the menu at once.
    mnuPrint->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(mnuPrint);
    actPrintPlan = menu->addAction(QStringLiteral("打印当前预算单"));
    actPrintPlan->setObjectName(QStringLiteral("actPrintPlan"));
    actPrintList = menu->addAction(QStringLiteral("打印预算单列表"));
    actPrintList->setObjectName(QStringLiteral("actPrintList"));
    actPrintAll = menu->addAction(QStringLiteral("打印全部预算明细"));
    actPrintAll->setObjectName(QStringLiteral("actPrintAll"));
    mnuPrint->setMenu(menu);
    bl->addWidget(mnuPrint);
    bl->addStretch(1);
    layout->addWidget(bar);

    // the filter panel: one page per main page, its tabs hidden
    pgcFilter = new QStackedWidget(this);
    pgcFilter->setObjectName(QStringLiteral("pgcFilter"));
    pgcFilter->setAutoFillBackground(true);
    // The Window colour set here shows only because autoFillBackground is on; without it a child
    // widget lets its parent's background through.
    QPalette fp = pgcFilter->palette();
    fp.setColor(QPalette::Window, OddRowColor());
    pgcFilter->setPalette(fp);
    auto *listPage = new QWidget(pgcFilter);
    auto *lg = new QGridLayout(listPage);
    edtPlanNo = Edit(listPage, "edtPlanNo");
    edtPlanName = Edit(listPage, "edtPlanName");
    edtHandled = Edit(listPage, "edtHandled");
    btnHandled = new QPushButton(QStringLiteral("..."), listPage);
    btnHandled->setObjectName(QStringLiteral("btnHandled"));
    btnHandled->setMaximumWidth(30);
    cbDate = new QCheckBox(listPage);
    cbDate->setObjectName(QStringLiteral("cbDate"));
    lblBegin = new QLabel(QStringLiteral("编制开始时间："), listPage);
    dtpBegin = DateEdit(listPage, "dtpBegin");
    lblEnd = new QLabel(QStringLiteral("编制结束时间："), listPage);
    dtpEnd = DateEdit(listPage, "dtpEnd");
    btnSearchList = new QPushButton(QStringLiteral("查询"), listPage);
    btnSearchList->setObjectName(QStringLiteral("btnSearchList"));
    lg->addWidget(new QLabel(QStringLiteral("预算单编号："), listPage), 0, 0);
    lg->addWidget(edtPlanNo, 0, 1);
    lg->addWidget(new QLabel(QStringLiteral("预算单名称："), listPage), 0, 2);
    lg->addWidget(edtPlanName, 0, 3);
    lg->addWidget(new QLabel(QStringLiteral("经办人："), listPage), 0, 4);
    lg->addWidget(edtHandled, 0, 5);
    lg->addWidget(btnHandled, 0, 6);
    lg->addWidget(cbDate, 1, 0, Qt::AlignRight);
    lg->addWidget(lblBegin, 1, 1, Qt::AlignRight);
    lg->addWidget(dtpBegin, 1, 2);
    lg->addWidget(lblEnd, 1, 3, Qt::AlignRight);
    lg->addWidget(dtpEnd, 1, 4);
    lg->addWidget(btnSearchList, 1, 5);
    // Added first, so this page has index 0 and allPage below gets 1. The tabs of pgcMain are
    // added in the same order and currentChanged passes its index across unchanged, so a page
    // inserted in one must go to the same place in the other.
    pgcFilter->addWidget(listPage);
    auto *allPage = new QWidget(pgcFilter);
    auto *ag = new QGridLayout(allPage);
    edtResNo = Edit(allPage, "edtResNo");
    edtResName = Edit(allPage, "edtResName");
    edtResType = Edit(allPage, "edtResType");
    btnSearchAll = new QPushButton(QStringLiteral("查询"), allPage);
    btnSearchAll->setObjectName(QStringLiteral("btnSearchAll"));
    int column = 0;
    // Each pair takes two cells of row 0, label then box: 0 and 1, 2 and 3, 4 and 5. That leaves
    // column at 6, where the button goes.
    for (const auto &[caption, edit] : {std::pair{"材料编号：", edtResNo}, std::pair{"材料名称：", edtResName},
                                        std::pair{"材料类别：", edtResType}}) {
        ag->addWidget(new QLabel(QString::fromUtf8(caption), allPage), 0, column++);
        ag->addWidget(edit, 0, column++);
        connect(edit, &QLineEdit::returnPressed, this, Guarded([this] { SearchAll(); }));
    }
    ag->addWidget(btnSearchAll, 0, column);
    pgcFilter->addWidget(allPage);
    pgcFilter->setMaximumHeight(90);
    layout->addWidget(pgcFilter);

    // the main pages
    pgcMain = new QTabWidget(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    auto *split = new QSplitter(Qt::Vertical, pgcMain);
    m_listView = new TdxTreeListView(split);
    m_listView->setObjectName(QStringLiteral("tlBudgetList"));
    tlBudgetList = m_listView->grid();
    m_materialsView = new TdxTreeListView(split);
    m_materialsView->setObjectName(QStringLiteral("tlMaterials"));
    tlMaterials = m_materialsView->grid();
    split->addWidget(m_listView);
    split->addWidget(m_materialsView);
    // The indices follow the addWidget order: 0 is the plan list, 1 the materials. Spare height is
    // shared 2 to 3 between them.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    pgcMain->addTab(split, QStringLiteral("预算单列表"));
    m_allView = new TdxTreeListView(pgcMain);
    m_allView->setObjectName(QStringLiteral("tlAllMaterials"));
    tlAllMaterials = m_allView->grid();
    pgcMain->addTab(m_allView, QStringLiteral("全部预算明细"));
    layout->addWidget(pgcMain, 1);
    for (TdxTreeListView *view : {m_listView, m_materialsView, m_allView})
        SetUpQueryGrid(view, 0, -1);

    connect(pgcMain, &QTabWidget::currentChanged, pgcFilter, &QStackedWidget::setCurrentIndex);
    connect(cbDate, &QCheckBox::toggled, this, [this](bool on) { DateBoxToggled(on); });
    connect(btnSearchList, &QPushButton::clicked, this, Guarded([this] { SearchList(); }));
    connect(btnSearchAll, &QPushButton::clicked, this, Guarded([this] { SearchAll(); }));
    for (QLineEdit *edit : {edtPlanNo, edtPlanName, edtHandled})
        connect(edit, &QLineEdit::returnPressed, this, Guarded([this] { SearchList(); }));
    // Only the picked name is used, since the filter carries the handler as text; the id is
    // dropped. A pick that returns false leaves the box as it was.
    connect(btnHandled, &QPushButton::clicked, this, Guarded([this] {
                QString id, name;
                if (Workspace() && Workspace()->PickEmployee(id, name))
                    edtHandled->setText(name);
            }));
    connect(actPrintPlan, &QAction::triggered, this, Guarded([this] { PrintPlan(); }));
    connect(actPrintList, &QAction::triggered, this, Guarded([this] { PrintList(); }));
    connect(actPrintAll, &QAction::triggered, this, Guarded([this] { PrintAll(); }));

    // 2100 is bound to no action; the three below each carry the menu action they govern, so the
    // menu has to be built before this point.
    m_rights.AddRight(QStringLiteral("2100"), QStringLiteral("材料预算实况查询"), nullptr, QStringLiteral("-1"));
    m_rights.AddRight(QStringLiteral("2101"), QStringLiteral("打印当前预算单"), actPrintPlan, QString());
    m_rights.AddRight(QStringLiteral("2102"), QStringLiteral("打印预算单列表"), actPrintList, QString());
    m_rights.AddRight(QStringLiteral("2103"), QStringLiteral("打印全部预算明细"), actPrintAll, QString());
    // The box starts unticked, so toggled has not fired and the date fields are still enabled;
    // this call brings them in line.
    DateBoxToggled(false);
}

TMatBudgetRealForm::~TMatBudgetRealForm()
{
    // The handlers capture this. Child widgets are destroyed by the QWidget base after this
    // class's own members are gone, so a focus change while the list is torn down would otherwise
    // run ShowFocusedPlan on a half-destroyed form.
    tlBudgetList->OnChangeNode = nullptr;
    tlBudgetList->OnDblClick = nullptr;
}

// With a null manager or one of another type m_man becomes null, and the searches then return
// without doing anything.
void TMatBudgetRealForm::SetManager(shell::TWorkspaceManager *manager)
{
    TModuleForm::SetManager(manager);
    m_man = qobject_cast<TBudgetPlanMan *>(manager);
    if (!m_man)
        return;
    // The grids go to the manager first: the column indices used below count on the columns it
    // sets up.
    m_man->SetBudgetListGrid(tlBudgetList);
    m_man->SetMaterialsGrid(tlMaterials);
    m_man->SetAllMaterialsGrid(tlAllMaterials);
    // the budget's prices and amounts are withheld as its form withholds them, the received ones as the stock-in's
    // (the grids have their columns now)
    using document::TDocModule;
    using document::TFigure;
    // A manager may be set more than once, so the grids are dropped from m_figures before their
    // columns are registered again.
    for (TdxTreeList *grid : {tlBudgetList, tlMaterials, tlAllMaterials})
        m_figures.Forget(grid);
    m_figures.AddColumn(tlBudgetList, blrBudgetTotal, TFigure::Amount, {TDocModule::BudgetPlan});
    m_figures.AddColumn(tlBudgetList, blrActualTotal, TFigure::Amount, document::ReceivedKinds());
    for (TdxTreeList *lines : {tlMaterials, tlAllMaterials}) {
        m_figures.AddBesideReceived(lines, TDocModule::BudgetPlan, brPlanPrice, brPlanAmount, brReceivedPrice,
                                    brReceivedAmount);
        // the budgets' tender quantities, shown as the budget's form shows them
        m_figures.AddColumn(lines, brTenderQty, TFigure::TenderQuantity, {TDocModule::BudgetPlan});
    }
    // the material grid always shows the focused plan
    tlBudgetList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        // The nodes passed in are ignored. ShowFocusedPlan asks the grid for its focused node, so
        // the focus must already have moved when the grid calls this.
        GuardUi([this] { ShowFocusedPlan(); });
    };
    // Works on the focused row, not on the point clicked; with no row focused nothing opens.
    tlBudgetList->OnDblClick = [this](TdxTreeList *g) {
        if (TdxTreeListNode *node = g->focusedNode())
            GuardUi([this, node] { m_man->OpenPlanDocument(node->text(blrPlanNo)); });
    };
}

void TMatBudgetRealForm::ReloadModule()
{
    for (TdxTreeList *grid : {tlBudgetList, tlMaterials, tlAllMaterials})
        grid->clearNodes();
    // With nobody logged in, the rights and the withheld columns stay as they were last applied.
    if (Workspace() && Workspace()->LoggedInUser()) {
        m_rights.ApplyRightsAfresh(Workspace()->LoggedInUser()->Permission);
        m_figures.Apply(Workspace()->LoggedInUser()->Permission);
    }
    // Both indices are set because currentChanged is not emitted when the tab is already at 0, so
    // the filter panel cannot rely on the signal here.
    pgcMain->setCurrentIndex(0);
    pgcFilter->setCurrentIndex(0);
    // Only the dates go back to their start values; the text filters keep what was typed.
    dtpBegin->setDate(QDate::currentDate());
    dtpEnd->setDate(QDate::currentDate());
    cbDate->setChecked(false);
    // setChecked emits toggled only on a change, so the fields are set directly for the case where
    // the box was already clear.
    DateBoxToggled(false);
}

void TMatBudgetRealForm::DateBoxToggled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{lblBegin, lblEnd, dtpBegin, dtpEnd})
        w->setEnabled(on);
}

void TMatBudgetRealForm::SearchList()
{
    if (!m_man)
        return;
    // Keeps a second click from starting another search while this one runs. The button is enabled
    // again after the guarded block, not within it, where an exception from the read would skip
    // that line.
    btnSearchList->setEnabled(false);
    TBudgetListFilter filter;
    filter.PlanNo = edtPlanNo->text();
    filter.PlanName = edtPlanName->text();
    filter.Handled = edtHandled->text();
    // The two dates are filled in whether or not the box is ticked; Dates carries the tick itself.
    filter.Dates = cbDate->isChecked();
    filter.From = dtpBegin->date();
    filter.To = dtpEnd->date();
    GuardUi([&] {
        m_man->FillBudgetList(filter);
        // the first plan focused (its node change fills the material grid); an empty list empties it
        if (tlBudgetList->count() > 0) {
            tlBudgetList->setFocusedNode(tlBudgetList->item(0));
            tlBudgetList->makeNodeVisible(tlBudgetList->item(0));
        } else {
            ShowFocusedPlan();
        }
    });
    btnSearchList->setEnabled(true);
}

// Runs on a focus change in the plan list and, through SearchList, when a search finds no plan.
void TMatBudgetRealForm::ShowFocusedPlan()
{
    if (!m_man)
        return;
    TdxTreeListNode *node = tlBudgetList->focusedNode();
    m_man->QueryPlanBudgetReal(node ? node->text(blrPlanNo) : QString());
}

// Independent of the plan list. The three texts are passed as typed, and the match mode is left at
// the filter's default.
void TMatBudgetRealForm::SearchAll()
{
    if (!m_man)
        return;
    btnSearchAll->setEnabled(false);
    TSumMaterialFilter filter;
    filter.ResNo = edtResNo->text();
    filter.Name = edtResName->text();
    filter.ResType = edtResType->text();
    GuardUi([&] { m_man->QueryAllBudgetReal(filter); });
    btnSearchAll->setEnabled(true);
}

// Prints what the lower grid holds, so a plan must be focused and its materials loaded first. An
// empty list or a plan without lines ends in a hint and no report.
void TMatBudgetRealForm::PrintPlan()
{
    if (!Workspace())
        return;
    if (tlBudgetList->count() == 0) {
        HintBox(QStringLiteral("没有选中单据！"));
        return;
    }
    // Focusing the first row runs OnChangeNode, which loads that plan's materials. It has to come
    // before the count below, which would otherwise test the grid without them.
    if (!tlBudgetList->focusedNode())
        tlBudgetList->setFocusedNode(tlBudgetList->item(0));
    if (tlMaterials->count() == 0) {
        HintBox(QStringLiteral("没有单据明细不予打印!"));
        return;
    }
    Workspace()->PrintReport(13, toolkit::GetFocusedRowText(tlBudgetList), false, tlMaterials);
}

void TMatBudgetRealForm::PrintList()
{
    if (!Workspace())
        return;
    // The variables are name=value pairs joined by a single backslash. With plan number P1 typed
    // and the other texts blank, the string starts 预算单编号=P1\预算单名称=\经办人= and goes on with both
    // dates. The dates are sent even when the box is unticked, and the values are those in the
    // fields at the moment of printing.
    const QString vars = QStringLiteral("预算单编号=") + edtPlanNo->text().trimmed() + QStringLiteral("\\预算单名称=") +
                         edtPlanName->text().trimmed() + QStringLiteral("\\经办人=") + edtHandled->text().trimmed() +
                         QStringLiteral("\\编制起始日期=") + dtpBegin->date().toString(QStringLiteral("yyyy-MM-dd")) +
                         QStringLiteral("\\编制终止日期=") + dtpEnd->date().toString(QStringLiteral("yyyy-MM-dd"));
    Workspace()->PrintReport(14, vars, false, tlBudgetList);
}

void TMatBudgetRealForm::PrintAll()
{
    if (!Workspace())
        return;
    // Same form as in PrintList; an empty filter still sends its name, with nothing after the
    // equals sign.
    const QString vars = QStringLiteral("材料编号=") + edtResNo->text().trimmed() + QStringLiteral("\\材料名称=") +
                         edtResName->text().trimmed() + QStringLiteral("\\材料类别=") + edtResType->text().trimmed();
    Workspace()->PrintReport(15, vars, false, tlAllMaterials);
}

} // namespace senvara::purchase
