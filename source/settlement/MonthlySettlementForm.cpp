/*
 * Builds and drives the settlement window, one class for both kinds: a depot settlement gets a
 * print drop-down, a project settlement a project picker, and the rest is shared. The form
 * computes and stores nothing itself. It turns its boxes into a TMonthlySearchRec and passes that
 * to the TMonthlyMan, which fills the two grids lent to it through SetGrids. Until SetManager has
 * supplied that manager, searching, saving, printing and listing return at once. Which run or
 * snapshot the settlement grid shows is tracked by the manager, so saving and printing ask it
 * instead of trusting the boxes.
 */
#include "settlement/MonthlySettlementForm.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseQuery.h"
#include "purchase/RequisitionSummary.h"
#include "settlement/SettlementQuery.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::settlement {

namespace {

QPushButton *Button(const QString &caption, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// The panels must be built before the connects, since BuildTopPanel and BuildListPanel create the
// widgets that are wired here. Both read m_kind, which the initializer list has set by then.
TMonthlySettlementForm::TMonthlySettlementForm(TSettlementKind kind, QWidget *parent)
    : TModuleForm(parent), m_kind(kind)
{
    const bool depot = kind == skDepot;
    setObjectName(depot ? QStringLiteral("LibMonthlyForm") : QStringLiteral("ProSettlementForm"));
    setWindowTitle(depot ? QStringLiteral("库存结算") : QStringLiteral("工程结算"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BuildTopPanel());

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("AsSplitter1"));
    split->addWidget(BuildListPanel());
    m_gridView = purchase::QueryView(split, "tlLibMonthly");
    tlLibMonthly = m_gridView->grid();
    SetUpSettlementGrid(tlLibMonthly);
    split->addWidget(m_gridView);
    // Extra width from resizing the window goes to the settlement grid; the list keeps its width
    // until the user drags the splitter.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // the list wide enough for a project and depot name, the period and the day saved
    split->setSizes({400, 1000});
    layout->addWidget(split, 1);
    toolkit::PrepareTreeList(tlLibMonthly, true);
    toolkit::AttachGridTools(tlLibMonthly);

    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { Search(); }));
    connect(edtResType, &QLineEdit::returnPressed, this, Guarded([this] { Search(); }));
    connect(btnSave, &QPushButton::clicked, this, Guarded([this] { Save(); }));
    connect(btnExcel, &QPushButton::clicked, this, Guarded([this] { Export(); }));
    // BuildTopPanel creates this action only for a depot settlement.
    if (btnPrint4)
        connect(btnPrint4, &QAction::triggered, this, Guarded([this] { PrintA4(); }));
    connect(btnSearchRec, &QPushButton::clicked, this, Guarded([this] { FindSnapshots(); }));
    connect(edtRecInfo, &QLineEdit::returnPressed, this, Guarded([this] { FindSnapshots(); }));
    // OnClick is a plain callback, not a signal, so Qt does not disconnect it when the form goes;
    // the destructor has to clear it because it captures this.
    tlRecList->OnClick = [this](TdxTreeList *) { GuardUi([this] { ShowClickedSnapshot(); }); };
}

TMonthlySettlementForm::~TMonthlySettlementForm()
{
    // Child widgets are deleted by the QWidget base destructor, after this body, so the list could
    // otherwise still call into a form already torn down.
    tlRecList->OnClick = nullptr;
    // The manager's pane holds bare grid pointers; they are withdrawn before the grids are deleted
    // with the form.
    if (m_man)
        m_man->SetGrids(m_kind, nullptr, nullptr);
}

// Row 0 holds the title, row 1 the pickers, row 2 the dates, the category and the buttons. The
// picker callbacks test m_man when they are used, because the manager arrives only after
// construction; without one they return false, the same answer as a cancelled pick.
QWidget *TMonthlySettlementForm::BuildTopPanel()
{
    const bool depot = m_kind == skDepot;
    auto *panel = purchase::QueryPanel(this);
    panel->setObjectName(QStringLiteral("pnlTop"));
    auto *g = new QGridLayout(panel);
    if (depot) {
        // the caption bar with its print drop-down
        auto *bar = new QWidget(panel);
        auto *bl = new QHBoxLayout(bar);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(purchase::QueryTitle(QStringLiteral("仓库结算"), bar));
        bl->addStretch(1);
        btnPrint = new QToolButton(bar);
        btnPrint->setObjectName(QStringLiteral("btnPrint"));
        btnPrint->setText(QStringLiteral("打印"));
        btnPrint->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(btnPrint);
        btnPrint4 = menu->addAction(QStringLiteral("A4"));
        btnPrint4->setObjectName(QStringLiteral("btnPrint4"));
        btnPrint->setMenu(menu);
        bl->addWidget(btnPrint);
        g->addWidget(bar, 0, 0, 1, 10);
    } else {
        g->addWidget(purchase::QueryTitle(QStringLiteral("工程结算"), panel), 0, 0, 1, 10, Qt::AlignHCenter);
    }
    // the pickers go through the settlement manager (a project comes back with its ID)
    m_depot = new TPickedBox(
        [this](QString &, QString &libNo, QString &name) { return m_man && m_man->PickDepot(libNo, name); }, g, 1, 0,
        "仓库名称：", "edtLibName", "btnGetLib");
    edtLibName = m_depot->Edit();
    btnGetLib = m_depot->Button();
    if (!depot) {
        // Created for a project settlement only; Picked and PickProject test m_project before
        // using it.
        m_project = new TPickedBox(
            [this](QString &id, QString &proNo, QString &name) { return m_man && m_man->PickProject(id, proNo, name); },
            g, 1, 3, "工程名称：", "edtPro", "btnProSearch");
        edtPro = m_project->Edit();
        btnProSearch = m_project->Button();
    }
    // The default period runs from the same day last month to today, both included: 15 May gives
    // 15 April to 15 May. addMonths falls back to the month's last day where needed, so 31 May
    // gives 30 April.
    const QDate today = QDate::currentDate();
    dtpBeginDate = AddDateBox(g, 2, 0, "起始时间：", "dtpBeginDate", today.addMonths(-1));
    dtpEndDate = AddDateBox(g, 2, 3, "终止时间：", "dtpEndDate", today);
    edtResType = purchase::LabelledEdit(g, 2, 6, "材料类别：", panel);
    edtResType->setObjectName(QStringLiteral("edtResType"));
    btnSearch = Button(QStringLiteral("查询"), "btnSearch", panel);
    btnSave = Button(QStringLiteral("保存"), "btnSave", panel);
    btnExcel = Button(QStringLiteral("导出Excel"), "btnExcel", panel);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnSearch, btnSave, btnExcel})
        buttons->addWidget(b);
    g->addLayout(buttons, 2, 8);
    // The empty last column takes the spare width and keeps the boxes packed to the left.
    g->setColumnStretch(9, 1);
    return panel;
}

QWidget *TMonthlySettlementForm::BuildListPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlLeft"));
    auto *l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("结算列表"), panel);
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    l->addWidget(caption);
    auto *find = new QHBoxLayout;
    edtRecInfo = new QLineEdit(panel);
    edtRecInfo->setObjectName(QStringLiteral("edtRecInfo"));
    edtRecInfo->setPlaceholderText(m_kind == skDepot ? QStringLiteral("仓库名称或时间段")
                                                     : QStringLiteral("工程名称或时间段"));
    btnSearchRec = Button(QStringLiteral("查找单据"), "btnSearchRec", panel);
    find->addWidget(edtRecInfo, 1);
    find->addWidget(btnSearchRec);
    l->addLayout(find);
    m_listView = new TdxTreeListView(panel);
    m_listView->setObjectName(QStringLiteral("tlRecList"));
    tlRecList = m_listView->grid();
    tlRecList->setObjectName(QStringLiteral("tlRecList"));
    SetUpSnapshotListGrid(tlRecList, m_kind);
    toolkit::PrepareTreeList(tlRecList, false);
    l->addWidget(m_listView, 1);
    return panel;
}

// A manager of another type leaves m_man null, which turns the form's actions into no-ops.
void TMonthlySettlementForm::SetManager(shell::TWorkspaceManager *manager)
{
    TModuleForm::SetManager(manager);
    m_man = qobject_cast<TMonthlyMan *>(manager);
    if (m_man)
        m_man->SetGrids(m_kind, tlRecList, tlLibMonthly);
}

// The grids are handed over first because ListSettlements writes into them. It may also load the
// first snapshot into the settlement grid, but leaves a computed run there alone.
void TMonthlySettlementForm::ReloadModule()
{
    if (!m_man)
        return;
    m_man->SetGrids(m_kind, tlRecList, tlLibMonthly);
    GuardUi([this] { m_man->ListSettlements(m_kind); });
    toolkit::PrepareTreeList(tlRecList, false);
}

// Leaves the dates invalid and the category empty, which is enough for the save check but not for
// a run.
TMonthlySearchRec TMonthlySettlementForm::Picked() const
{
    TMonthlySearchRec s;
    s.LibNo = m_depot->Number();
    s.LibName = m_depot->PickedName();
    if (m_project) {
        s.ProID = m_project->ID();
        s.ProNo = m_project->Number();
        s.ProName = m_project->PickedName();
    }
    return s;
}

TMonthlySearchRec TMonthlySettlementForm::Selection() const
{
    TMonthlySearchRec s = Picked();
    s.BeginDate = dtpBeginDate->date();
    s.EndDate = dtpEndDate->date();
    // Trimmed, so a box holding only spaces counts as blank and covers every category.
    s.ResType = edtResType->text().trimmed();
    return s;
}

void TMonthlySettlementForm::PickDepot()
{
    m_depot->Pick();
}

void TMonthlySettlementForm::PickProject()
{
    if (m_project)
        m_project->Pick();
}

void TMonthlySettlementForm::Search()
{
    if (!m_man)
        return;
    const TMonthlySearchRec selection = Selection();
    if (const QString refusal = TMonthlyMan::SearchRefusal(m_kind, selection); !refusal.isEmpty()) {
        HintBox(refusal);
        return;
    }
    // The lambda holds the selection by reference, so RunSearch must call it before returning.
    // Using that one copy also means the criteria checked are the criteria run.
    RunSearch(btnSearch, [this, &selection] {
        if (m_kind == skDepot)
            m_man->RunDepotSettlement(selection);
        else
            m_man->RunProjectSettlement(selection);
        toolkit::PrepareTreeList(tlLibMonthly, true);
    });
}

// The boxes are checked only for a depot or project; what is stored is the grid under the criteria
// of its own run. After a run for depot A, picking depot B and saving still stores A's settlement.
// A snapshot on show cannot be saved again, as CanSave needs a computed run.
void TMonthlySettlementForm::Save()
{
    if (!m_man)
        return;
    if (const QString refusal = TMonthlyMan::SaveRefusal(m_kind, Picked()); !refusal.isEmpty()) {
        HintBox(refusal);
        return;
    }
    if (!m_man->CanSave(m_kind)) {
        HintBox(QStringLiteral("没有可保存的结算数据，请先查询！"));
        return;
    }
    m_man->SaveSettlement(m_kind);
}

void TMonthlySettlementForm::Export()
{
    toolkit::ExportGridToExcel(tlLibMonthly);
}

void TMonthlySettlementForm::PrintA4()
{
    if (!m_man)
        return;
    TMonthlySearchRec shown = Selection();
    // Takes the name as it stands in the box; PrintVariables falls back on this selection only
    // when the grid shows neither a run nor a snapshot.
    shown.LibName = edtLibName->text().trimmed();
    m_man->PrintReport(124, m_man->PrintVariables(m_kind, shown), tlLibMonthly);
}

void TMonthlySettlementForm::FindSnapshots()
{
    if (!m_man)
        return;
    m_man->ListSettlements(m_kind, edtRecInfo->text());
}

// Works from the focused row, as the callback passes only the grid; an empty list has none. Column
// 0 is the hidden snapshot ID. The stored lines replace a computed run, so saving is refused until
// the next search.
void TMonthlySettlementForm::ShowClickedSnapshot()
{
    if (!m_man)
        return;
    TdxTreeListNode *node = tlRecList->focusedNode();
    if (!node)
        return;
    m_man->ShowStoredLines(m_kind, node->text(0));
    toolkit::PrepareTreeList(tlLibMonthly, true);
}

} // namespace senvara::settlement
