/*
 * Lays out two command bars and grids in a splitter and passes every command to a TLaborCostsMan.
 * SetManager supplies the manager and Bind gives it the two grids, after which the manager fills
 * them and reacts to their events. ReloadModule binds again and then lists the open project's
 * items or clears the grids. The form itself stores no records, and until a suitable manager is
 * set its commands do nothing.
 */
#include "projectcost/LaborCostsForm.h"

#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "projectcost/LaborCostsMan.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::projectcost {

namespace {

// The bar owns the action, so nobody has to delete it; the object name makes it findable with
// findChild.
QAction *AddCommand(QToolBar *bar, const char *caption, const char *name)
{
    QAction *a = bar->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    return a;
}

// One half of the splitter: a command bar in the odd rows' colour above a grid.
QWidget *GridPanel(QSplitter *splitter, QToolBar *&bar, TdxTreeListView *&view, const QString &gridName)
{
    auto *panel = new QWidget(splitter);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    bar = new QToolBar(panel);
    // Without the automatic fill the bar would not be sure to paint the Window colour set below.
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, OddRowColor());
    bar->setPalette(p);
    layout->addWidget(bar);
    view = new TdxTreeListView(panel);
    view->setObjectName(gridName);
    layout->addWidget(view, 1);
    return panel;
}

// Every second row that is not selected in the odd rows' colour (both grids).
void PaintOddRows(TdxTreeList *grid)
{
    // Row indexes start at 0, so the remainder 1 picks the second, fourth and further even-placed
    // rows. A selected row is left alone so its highlight stays visible.
    grid->OnCustomDrawCell = [](TdxTreeList *g, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node && !style.selected && g->indexOf(node).row() % 2 == 1)
            style.background = OddRowColor();
    };
}

} // namespace

TLaborCostsForm::TLaborCostsForm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("LaborCostsForm"));
    setWindowTitle(QStringLiteral("人工成本管理"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("人工成本管理"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    splitter = new QSplitter(Qt::Vertical, this);
    QWidget *upper = GridPanel(splitter, tbItems, tlLaborListView, QStringLiteral("tlLaborList"));
    btnAddLabor = AddCommand(tbItems, "新增", "btnAddLabor");
    btnAlterLabor = AddCommand(tbItems, "修改", "btnAlterLabor");
    btnSaveLabor = AddCommand(tbItems, "保存", "btnSaveLabor");
    btnDelLabor = AddCommand(tbItems, "删除", "btnDelLabor");
    btnSchedule = AddCommand(tbItems, "进度计划", "btnSchedule");
    tlLaborList = tlLaborListView->grid();
    BuildLaborItemColumns(tlLaborListView);
    PaintOddRows(tlLaborList);
    toolkit::PrepareTreeList(tlLaborList);

    QWidget *lower = GridPanel(splitter, tbDetails, tlLaborDetailView, QStringLiteral("tlLaborDetail"));
    btnAddLaborDetail = AddCommand(tbDetails, "新增", "btnAddLaborDetail");
    btnAlterLaborDetail = AddCommand(tbDetails, "修改", "btnAlterLaborDetail");
    btnSaveLaborDetail = AddCommand(tbDetails, "保存", "btnSaveLaborDetail");
    btnDelLaborDetail = AddCommand(tbDetails, "删除", "btnDelLaborDetail");
    tlLaborDetail = tlLaborDetailView->grid();
    BuildLaborDetailColumns(tlLaborDetail);
    PaintOddRows(tlLaborDetail);
    toolkit::PrepareTreeList(tlLaborDetail);
    // Set after PrepareTreeList so that the work records can be typed into whatever that call does
    // to the grid's options.
    tlLaborDetail->setOption(aoEditing, true);
    // The order of these two calls fixes the indexes 0 and 1 that the stretch factors use; spare
    // height is shared 3 to 2 between items and work records.
    splitter->addWidget(upper);
    splitter->addWidget(lower);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    // The manager is looked up when the action fires, not when it is connected, because the
    // constructor runs before SetManager. The work is captured by value since the connection
    // outlives this constructor.
    const auto command = [this](QAction *action, auto work) {
        connect(action, &QAction::triggered, this, Guarded([this, work] {
                    if (m_man)
                        work(*m_man);
                }));
    };
    command(btnAddLabor, [](TLaborCostsMan &m) { m.AddItem(); });
    command(btnAlterLabor, [](TLaborCostsMan &m) { m.ModifyItem(); });
    command(btnSaveLabor, [](TLaborCostsMan &m) { m.SaveItems(); });
    command(btnDelLabor, [](TLaborCostsMan &m) { m.DeleteItems(); });
    command(btnSchedule, [](TLaborCostsMan &m) { m.ShowSchedule(); });
    command(btnAddLaborDetail, [](TLaborCostsMan &m) { m.AddDetailRow(); });
    command(btnAlterLaborDetail, [](TLaborCostsMan &m) { m.EditDetails(); });
    command(btnSaveLaborDetail, [](TLaborCostsMan &m) { m.SaveDetails(); });
    command(btnDelLaborDetail, [](TLaborCostsMan &m) { m.DeleteDetails(); });
}

TLaborCostsForm::~TLaborCostsForm() = default;

void TLaborCostsForm::SetManager(shell::TWorkspaceManager *manager)
{
    TModuleForm::SetManager(manager);
    // The cast gives null for a manager of another type, and then Bind, ReloadModule and the
    // toolbar commands do nothing.
    m_man = qobject_cast<TLaborCostsMan *>(manager);
    Bind();
}

// Cheap to repeat: the manager returns at once when it is given the grid it already has. Query
// mode must be off here, because the manager refuses changing, saving and deleting while it is on.
void TLaborCostsForm::Bind()
{
    if (!m_man)
        return;
    m_man->SetItemGrid(tlLaborList);
    m_man->SetDetailGrid(tlLaborDetail);
    m_man->SetQueryMode(false);
}

void TLaborCostsForm::ReloadModule()
{
    if (!m_man)
        return;
    Bind();
    TLaborItemFilter filter;
    organisation::TProjectInfo *project = m_man->Project();
    // ListItems reads an empty project number as "no project condition" and would list the items
    // of all visible projects, so the empty case has to be caught below.
    filter.ProNo = project ? project->ProNo.trimmed() : QString();
    // no project open: nothing of any project is shown here
    if (filter.ProNo.isEmpty())
        m_man->ClearItems();
    else
        m_man->ListItems(filter);
    toolkit::PrepareTreeList(tlLaborList);
    toolkit::PrepareTreeList(tlLaborDetail);
}

// The tests run left to right and stop at the first true one, so the question appears only for a
// manager outside query mode. AskSaveDetails returns false only when the user chose to save and
// the save did not succeed.
bool TLaborCostsForm::CanCloseModule()
{
    return !m_man || m_man->QueryMode() || m_man->AskSaveDetails();
}

void TLaborCostsForm::closeEvent(QCloseEvent *event)
{
    // The result is not used, so the window closes whatever the answer; holding a tab open is the
    // part of CanCloseModule. If that has already saved or dropped the edits, the edited flag is
    // down and no second question appears.
    if (m_man && !m_man->QueryMode())
        GuardUi([this] { m_man->AskSaveDetails(); });
    event->accept();
}

} // namespace senvara::projectcost
