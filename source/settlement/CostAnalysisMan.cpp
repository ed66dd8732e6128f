/*
 * Stands between the cost forms and the project workspace. It remembers the grids the forms own,
 * makes them read-only with sum footers, and hands picking, navigation and printing on to the
 * workspace. The project list is worked out anew at each call from the database and the user
 * logged in at that moment. A form binds its grid before it asks for an analysis, as the results
 * go into the bound grids.
 */
#include "settlement/CostAnalysisMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseQuery.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/ShellHub.h"
#include "toolkit/GridRows.h"

namespace senvara::settlement {

using platform::TdxTreeList;
using platform::TdxTreeListNode;

namespace {
// More columns than any cost grid has ("every column from 2 on" of the category grid).
constexpr int kMaxCostColumns = 100;
} // namespace

void InstallCostGridHooks(TdxTreeList *grid, const QList<int> &footed)
{
    // The Bind methods store their pointer before they call this, so binding null releases a grid
    // without any further step.
    if (!grid)
        return;
    // The character comes by reference; overwriting it with the null character is what drops the
    // key.
    grid->OnKeyPress = [](TdxTreeList *, QChar &key) { key = QChar(); };
    // an analysis is read-only, every column alike
    grid->OnEditing = [](TdxTreeList *, TdxTreeListNode *, int, bool &allow) { allow = false; };
    purchase::SetSumFooters(grid, footed, QStringLiteral("0.000"));
}

TCostAnalysisMan::TCostAnalysisMan(shell::TDocumentMan &workspace) : shell::TWorkspaceManager(workspace) {}

TCostAnalysisMan::~TCostAnalysisMan() = default;

db::TIntfDbOp *TCostAnalysisMan::DbOp() const
{
    return Workspace().DbOp();
}

// The user is looked up at each call and not stored, so a change of login counts from the next
// analysis on.
TProjectViewer TCostAnalysisMan::Viewer() const
{
    TProjectViewer viewer;
    if (const organisation::TSysUser *user = Workspace().LoggedInUser()) {
        viewer.UserName = user->SysUserName;
        viewer.Rights = user->Permission;
    }
    return viewer;
}

QList<TCostProject> TCostAnalysisMan::ProjectList(const TSearchRec &search) const
{
    return CostProjects(DbOp(), search, Viewer());
}

void TCostAnalysisMan::BindMaterialGrid(TdxTreeList *grid)
{
    m_materialGrid = grid;
    // footers under the budget, plan, stock-in, issue, return, movement, count amount, stock and registration
    // amount columns
    QList<int> footed{cmBudgetQty,  cmBudgetTotal, cmPurQty,     cmPurTotal,
                      cmCheckTotal, cmStockQty,    cmStockTotal, cmMatRegTotal};
    // Runs by enumeration order over the six columns 14 to 19. A column inserted into
    // TCostMaterialColumn between these two ends gets a footer as well.
    for (int c = cmInLibQty; c <= cmReturnTotal; ++c)
        footed << c;
    // Starts again at 21, so the return discount difference (cmReturnZkTotal, 20) has no footer.
    // With the eight columns listed above and the eight here, 22 columns are footed.
    for (int c = cmBackQty; c <= cmLossTotal; ++c)
        footed << c;
    InstallCostGridHooks(grid, footed);
}

void TCostAnalysisMan::BindCategoryGrid(TdxTreeList *grid)
{
    m_categoryGrid = grid;
    QList<int> footed;
    // The grid's real column count is not asked for: the list holds 2 to 99, including numbers
    // beyond the last column.
    for (int c = 2; c < kMaxCostColumns; ++c)
        footed << c;
    InstallCostGridHooks(grid, footed);
}

// The numbers are plain column positions, with 5 and 11 left out; moving a column of the project
// summary grid means changing them here too.
void TCostAnalysisMan::BindProjectSumGrid(TdxTreeList *grid)
{
    m_projectSumGrid = grid;
    InstallCostGridHooks(grid, {3, 4, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18});
}

bool TCostAnalysisMan::PickProject(QString &proId, QString &proNo, QString &name)
{
    const auto *project =
        shell::ServiceObject<organisation::TProjectInfo>(Workspace().GetService(shell::TDocumentService::PickProject));
    // Leaves before the three outputs are assigned, so the caller's old choice survives a
    // cancelled pick.
    if (!project)
        return false;
    proId = project->ID.trimmed();
    proNo = project->ProNo.trimmed();
    name = project->Name.trimmed();
    return true;
}

bool TCostAnalysisMan::PickEmployee(QString &id, QString &name)
{
    return Workspace().PickEmployee(id, name);
}

bool TCostAnalysisMan::PickDepot(QString &libNo, QString &name)
{
    return Workspace().PickDepot(libNo, name);
}

void TCostAnalysisMan::OpenMaterialDetail(const TSearchRec &search)
{
    Workspace().OpenCostDetailTab(search.ToShell());
}

void TCostAnalysisMan::OpenCategoryAnalysis(const TSearchRec &search)
{
    Workspace().OpenCostTypeTab(search.ToShell());
}

// The number is trimmed here, so callers may pass it as it stands in a grid cell or a record.
void TCostAnalysisMan::OpenProjectModule(int documentKind, const QString &proNo)
{
    Workspace().OpenDocument(shell::TOpenRequester::Workspace, documentKind, proNo.trimmed(), QString(), QString());
}

void TCostAnalysisMan::OpenDocumentQuery(const shell::TSearchInfo &conditions)
{
    Workspace().OpenRecDetailQueryTab(conditions);
}

bool TCostAnalysisMan::PrintGrid(int code, const QString &variables, TdxTreeList *grid)
{
    // The && keeps PrintReport from being called when there is no report printer; otherwise its
    // own result is returned.
    return Workspace().Builder().ReportPrinter() && Workspace().PrintReport(code, variables, false, grid);
}

void TCostAnalysisMan::FillMaterialTypeTree(TdxTreeList &tree)
{
    Workspace().FillMaterialTypeTree(tree);
}

} // namespace senvara::settlement
