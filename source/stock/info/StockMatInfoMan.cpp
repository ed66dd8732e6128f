/*
 * Fills the depot list and project tree of the stock information forms, reads selections back from
 * them, totals the journal and drives the stock recalculation. OpenDepotTable and OpenProjectTable
 * load records, and the fill methods turn them into rows that refer back to those tables, so rows
 * are cleared before a table is reopened or destroyed. The selection methods translate ticks and
 * focus into trimmed project and depot numbers. While the tree is refilled, m_filling silences its
 * change handler. A recalculation has a fixed order: open tabs settle, batches are recalculated,
 * depot and project stock are rebuilt, and tabs reload.
 */
#include "stock/info/StockMatInfoMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/ItemInfoMan.h"
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/LibMan.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "ledger/LedgerTables.h"
#include "ledger/MovementKinds.h"
#include "ledger/StockCountMan.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/RowStore.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "shell/DocumentMan.h"
#include "stock/info/StockInfoParts.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/SearchFilter.h"

#include <QHash>
#include <QSet>
#include <utility>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::organisation;
using namespace senvara::toolkit;

namespace senvara::stockinfo {

using detail::kStockFooterFormat;
using detail::TBusy;

namespace {

// Holding this right takes something away: FillDepotList leaves out the row for all depots when
// the user has it.
const char kHoldsNoAllStock[] = "3701-1"; // "屏蔽全部库存查询"

// The tables every query reads; while one is missing (its module is not part of this database yet) the lists
// stay empty.
const char *const kLedgerTables[] = {"TBSTOCK",           "TBPROSTOCK",           "TBBATCHSTOCK",
                                     "TBSTOCKRUNACCOUNT", "TBPROSTOCKRUNACCOUNT", "TBRESOURCE",
                                     "TBLIBINFO",         "TBPROJECTINFO"};

// A marker in a project-tree row's first user word: the row is a depot row under its project.
void *const kDepotRowMarker = reinterpret_cast<void *>(quintptr(1));

// Walks the subtree parent first and appends each trimmed project number once, so a project's own
// number precedes those of its sub-projects. FocusedProjectSelection relies on that order.
void CollectProjectRows(const TdxTreeListNode *node, QStringList &proNos)
{
    // FillProjectTree gives a depot row the node data of its project, so the marker and not the
    // data has to tell the two apart.
    if (!node || TStockMatInfoMan::IsDepotRow(node))
        return;
    if (const auto *p = node->recordAs<TProjectInfo>()) {
        const QString no = p->ProNo.trimmed();
        if (!no.isEmpty() && !proNos.contains(no))
            proNos << no;
    }
    // Children are visited even when the row itself has no project record or a blank number.
    for (int i = 0; i < node->count(); ++i)
        CollectProjectRows(node->item(i), proNos);
}

bool IsChecked(const TdxTreeListNode *node)
{
    // The tick may be stored as a bool or as text. QVariant turns text into true unless it is
    // empty, "0" or "false", so a cell need not hold exactly "TRUE" to count as checked.
    const QVariant v = node->value(lcCheck);
    return v.toBool() || v.toString().trimmed().toUpper() == QLatin1String("TRUE");
}

} // namespace

// ---- the manager -----------------------------------------------------------------------------------------------

TStockMatInfoMan::TStockMatInfoMan(shell::TDocumentMan &workspace) : shell::TWorkspaceManager(workspace) {}

TStockMatInfoMan::~TStockMatInfoMan()
{
    // The grids' rows carry records of the tables about to go.
    if (m_depotList)
        m_depotList->clearNodes();
    if (m_projectTree) {
        // The handler captures this manager, so it is detached before the rows go; a row change
        // caused by the clearing, or one after it, would otherwise call into an object being
        // destroyed.
        m_projectTree->OnChangeNode = nullptr;
        m_projectTree->clearNodes();
    }
}

TIntfDbOp *TStockMatInfoMan::DbOp() const
{
    return Workspace().DbOp();
}

TSysUser *TStockMatInfoMan::GetUser() const
{
    return Workspace().LoggedInUser();
}

QString TStockMatInfoMan::UserRights() const
{
    const TSysUser *user = GetUser();
    return user ? user->Permission : QString();
}

// The connection is tested on every call, the tables only until all of them have been found once.
// A failed test is not remembered, so tables added later are picked up by the next call.
bool TStockMatInfoMan::LedgerReady() const
{
    TIntfDbOp *db = DbOp();
    if (!db || !db->IsConnected())
        return false;
    if (m_ledgerReady) // tables do not go away during a run
        return true;
    for (const char *table : kLedgerTables)
        if (!db->TableExists(QString::fromLatin1(table)))
            return false;
    m_ledgerReady = true;
    return true;
}

void TStockMatInfoMan::SetMaterialGrid(TdxTreeList *grid)
{
    m_stock = grid;
    if (!grid)
        return;
    // None of the handlers set here captures the manager, so they stay callable on the grid after
    // the manager is gone.
    grid->OnKeyPress = [](TdxTreeList *, QChar &key) { key = QChar(); };
    // Quantities and amounts are totalled; a total of unit prices means nothing: the price footer stays blank.
    const auto totalled = [](int column) { return column == scQuantity || column == scAmount; };
    grid->OnIsExistFooterCell = [totalled](TdxTreeList *, int column, bool &exist) { exist = totalled(column); };
    grid->OnGetFooterCellText = [totalled](TdxTreeList *g, int column, QString &text) {
        text = totalled(column)
                   ? TdxTreeList::formatFloat(QString::fromLatin1(kStockFooterFormat), SumColumn(g, column))
                   : QString();
    };
}

void TStockMatInfoMan::SetJournalGrid(TdxTreeList *grid)
{
    m_journal = grid;
    if (!grid)
        return;
    grid->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) {
        exist = column == jcQuantity || column == jcAmount;
    };
    grid->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        text = TdxTreeList::formatFloat(QString::fromLatin1(kStockFooterFormat), JournalTotal(g, column));
    };
}

// Adds up the column row by row with a sign taken from the movement kind: a row of 10 with an
// adding kind and a row of 4 with a subtracting kind total 6. A missing grid or column gives 0.
double TStockMatInfoMan::JournalTotal(TdxTreeList *grid, int column)
{
    TdxTreeListColumn *c = grid ? grid->column(column) : nullptr;
    if (!c)
        return 0;
    // Kept per grid and column until the rows change: the footer paints it over and over.
    static thread_local QHash<std::pair<const TdxTreeList *, int>, std::pair<quint64, double>> kept;
    const auto key = std::pair<const TdxTreeList *, int>(grid, column);
    // A kept total counts only while the grid's content generation is the one it was computed
    // under; a stale entry is replaced by the insert at the end.
    if (const auto it = kept.constFind(key); it != kept.cend() && it->first == grid->contentGeneration())
        return it->second;
    QHash<QString, double> signs; // per kind text
    const auto signOf = [&signs](const QString &kind) {
        auto sign = signs.constFind(kind);
        if (sign == signs.cend()) {
            // The lookup uses the trimmed kind while the sign is remembered under the raw text. A
            // kind that is not found counts as incoming, with sign 1.
            const std::optional<ledger::TMovementKind> k = ledger::FindMovementKind(kind.trimmed());
            sign = signs.insert(kind, k && k->Direction == shell::TStockDirection::Subtract ? -1.0 : 1.0);
        }
        return *sign;
    };
    // a long journal's kinds are kept once each: their signs are found once each
    const TdxRowStore *store = grid->rowStore();
    // Indexed by text code: entry i is the sign of the i-th coded text, so the order of codedTexts
    // has to be preserved.
    std::vector<double> codeSigns;
    if (store)
        for (const QString &kind : store->codedTexts(jcKind))
            codeSigns.push_back(signOf(kind));
    const TShownNumber number(c->isCurrency() ? c->displayFormat() : QString::fromLatin1(kStockFooterFormat));
    double sum = 0;
    for (int i = 0; i < grid->count(); ++i) {
        // Without a row store codeSigns is empty, so this test also keeps the null store from
        // being used. A row with code -1 gets its sign from its text instead.
        const qint32 code = codeSigns.empty() ? -1 : store->textCode(grid->rowRecord(i), jcKind);
        const double sign = code >= 0 ? codeSigns[size_t(code)] : signOf(grid->rowText(i, jcKind));
        double shown = 0;
        // A cell for which Value returns false adds nothing to the total.
        if (number.Value(grid->rowValue(i, column), shown))
            sum += sign * shown;
    }
    // Bounds the cache, which lives as long as its thread. The test comes before the insert, so it
    // can grow to 65 entries; the next total computed then empties it and starts again with one.
    if (kept.size() > 64)
        kept.clear();
    kept.insert(key, {grid->contentGeneration(), sum});
    return sum;
}

void TStockMatInfoMan::SetProjectTree(TdxTreeList *grid)
{
    // The previous tree keeps no handler into this manager; otherwise its row changes would run
    // queries for a tree that is no longer bound.
    if (m_projectTree && m_projectTree != grid)
        m_projectTree->OnChangeNode = nullptr;
    m_projectTree = grid;
    if (!grid)
        return;
    grid->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *node) {
        if (m_filling || !node)
            return;
        GuardUi([this, node] {
            // The captioned row carries no project record and is recognised by its text, so it is
            // tested before the record is looked at.
            if (node->text(lcName) == CheckedProjectsCaption())
                QueryCheckedProjectStock();
            else if (const auto *p = node->recordAs<TProjectInfo>(); p && !p->ProNo.trimmed().isEmpty())
                QueryProjectStock();
        });
    };
}

bool TStockMatInfoMan::IsDepotRow(const TdxTreeListNode *node)
{
    // The marker is only compared as an address. It does not point to anything and must not be
    // dereferenced.
    return node && node->userData(0) == kDepotRowMarker;
}

// ---- left lists ------------------------------------------------------------------------------------------------

bool TStockMatInfoMan::OpenDepotTable()
{
    if (m_depotList)
        m_depotList->clearNodes(); // its rows carry records of the table about to go
    // Dropped before the database is checked, so a call without a database leaves no table behind
    // rather than an outdated one.
    m_depots.reset();
    TIntfDbOp *db = DbOp();
    if (!db)
        return false;
    const TSysUser *user = GetUser();
    const TSqlFilter where = DepotBrowseCondition(user ? user->SysUserName : QString());
    m_depots = TIoTable::Create<TLibInfoTable>(db, where.Sql, where.Params);
    // The table object stays in place even when opening fails, which is why callers test Active()
    // as well as the pointer.
    return m_depots->Open();
}

bool TStockMatInfoMan::OpenProjectTable()
{
    // The project manager is created once, with the database of that moment, and reused; later
    // calls only reopen its table.
    if (!m_projectMan) {
        m_projectMan = std::make_unique<TItemInfoMan>(&Workspace());
        m_projectMan->SetDbOp(DbOp());
    }
    if (m_projectTree)
        m_projectTree->clearNodes();
    return m_projectMan->OpenTable();
}

QStringList TStockMatInfoMan::BrowsableDepotNumbers()
{
    QStringList numbers;
    if (!m_depots || !m_depots->Active())
        OpenDepotTable();
    if (!m_depots)
        return numbers;
    for (m_depots->First(); !m_depots->Eof(); m_depots->Next())
        if (const auto *d = qobject_cast<TLibInfo *>(m_depots->CurrentRecord()))
            numbers << d->LibNo.trimmed();
    // The cursor of m_depots is shared by several methods, so each walk puts it back on the first
    // row.
    m_depots->First();
    return numbers;
}

bool TStockMatInfoMan::FillDepotList()
{
    if (!m_depotList)
        return false;
    // An active table is reused as it is; fresh depot data needs an OpenDepotTable call before the
    // fill.
    if (!m_depots || !m_depots->Active())
        OpenDepotTable();
    TdxTreeList &list = *m_depotList;
    list.beginUpdate();
    list.clearNodes();
    if (!IsRightHeld(UserRights(), QString::fromLatin1(kHoldsNoAllStock))) {
        TdxTreeListNode *all = list.add();
        all->setText(lcName, AllDepotsCaption());
    }
    // The captioned rows get no number, so CheckedDepots passes over them even if one is ticked.
    TdxTreeListNode *checked = list.add();
    checked->setText(lcName, CheckedDepotsCaption());
    if (m_depots) {
        for (m_depots->First(); !m_depots->Eof(); m_depots->Next()) {
            auto *d = qobject_cast<TLibInfo *>(m_depots->CurrentRecord());
            if (!d)
                continue;
            TdxTreeListNode *row = list.add();
            row->setText(lcNumber, d->LibNo);
            row->setText(lcName, d->Name);
            row->setValue(lcCheck, false);
            // The row refers to a record of m_depots, so it must not outlive that table;
            // OpenDepotTable and the destructor clear the list first for this reason.
            row->setRecord(d);
        }
        m_depots->First();
    }
    list.endUpdate();
    PrepareTreeList(&list);
    return true;
}

bool TStockMatInfoMan::FillProjectTree()
{
    if (!m_projectTree)
        return false;
    TdxTreeList &tree = *m_projectTree;
    // The depots each project has moved stock in, among the depots the user may browse.
    QHash<QString, QList<std::pair<QString, QString>>> depotsOf;
    // When the ledger is not ready the project tree is still filled, only without depot rows.
    if (LedgerReady()) {
        QHash<QString, QString> depotNames;
        if (!m_depots || !m_depots->Active())
            OpenDepotTable();
        if (m_depots) {
            for (m_depots->First(); !m_depots->Eof(); m_depots->Next())
                if (const auto *d = qobject_cast<TLibInfo *>(m_depots->CurrentRecord()))
                    depotNames.insert(d->LibNo.trimmed(), d->Name);
            m_depots->First();
        }
        // Every movement of a project leaves a project stock row of its depot (of 0 when it went out again).
        if (auto pairs = DbOp()->OpenQuery(
                QStringLiteral("SELECT DISTINCT PRONO, LIBNO FROM TBPROSTOCK ORDER BY PRONO, LIBNO"))) {
            for (pairs->First(); !pairs->Eof(); pairs->Next()) {
                const QString libNo = pairs->FieldByName(QStringLiteral("LIBNO")).AsString().trimmed();
                // depotNames holds just the depots the user may browse, so stock in other depots
                // is left out of the tree here.
                if (libNo.isEmpty() || !depotNames.contains(libNo))
                    continue;
                const QString proNo = pairs->FieldByName(QStringLiteral("PRONO")).AsString().trimmed();
                QList<std::pair<QString, QString>> &list = depotsOf[proNo];
                const std::pair<QString, QString> entry{libNo, depotNames.value(libNo)};
                // DISTINCT compares the stored texts, but the numbers are trimmed afterwards: "A1"
                // and "A1 " arrive as two rows and become one depot, which must be listed once.
                if (!list.contains(entry))
                    list << entry;
            }
        }
    }

    // The projects under the browse rules of the project list, shown with number and name.
    TBusy filling(m_filling); // the row changes of the fill query nothing
    if (!m_projectMan || !m_projectMan->ProjectTable())
        OpenProjectTable();
    m_projectMan->SetProjectTree(&tree);
    m_projectMan->LoadTree();
    tree.setFocusedNode(nullptr); // the caller focuses the row it wants
    tree.beginUpdate();
    QList<TdxTreeListNode *> rows;
    // The rows are collected before anything is added, so the loops below work on the project rows
    // alone and the tree does not change during the walk.
    tree.forEachNode([&rows](TdxTreeListNode *n) { rows << n; });
    for (TdxTreeListNode *n : rows) {
        if (const auto *p = n->recordAs<TProjectInfo>()) {
            n->setText(lcNumber, p->ProNo);
            n->setText(lcName, p->Name);
            n->setValue(lcCheck, false);
        }
    }
    // Depot rows below each project, after its sub-projects.
    for (TdxTreeListNode *n : rows) {
        const auto *p = n->recordAs<TProjectInfo>();
        if (!p)
            continue;
        for (const auto &[libNo, name] : depotsOf.value(p->ProNo.trimmed())) {
            TdxTreeListNode *depot = n->addChild();
            depot->setText(lcNumber, libNo);
            depot->setText(lcName, name);
            depot->setValue(lcCheck, false);
            depot->setData(n->data());
            // IsDepotRow depends on this marker. Without it the row would be taken for a project
            // row when selections are collected.
            depot->setUserData(0, kDepotRowMarker);
        }
    }
    // Inserted last at the top level, after the row list was taken, so it gets neither a project's
    // texts nor depot rows. Having no record, it yields an empty selection when focused.
    TdxTreeListNode *head = tree.insert(0);
    head->setText(lcName, CheckedProjectsCaption());
    tree.endUpdate();
    tree.fullExpand();
    PrepareTreeList(&tree);
    return true;
}

QStringList TStockMatInfoMan::CheckedDepots() const
{
    QStringList numbers;
    if (!m_depotList)
        return numbers;
    for (int i = 0; i < m_depotList->count(); ++i) {
        const TdxTreeListNode *row = m_depotList->item(i);
        const QString no = row->text(lcNumber).trimmed();
        if (IsChecked(row) && !no.isEmpty() && !numbers.contains(no))
            numbers << no;
    }
    return numbers;
}

TProjectSelection TStockMatInfoMan::FocusedProjectSelection() const
{
    TProjectSelection s;
    const TdxTreeListNode *row = m_projectTree ? m_projectTree->focusedNode() : nullptr;
    if (!row)
        return s;
    if (IsDepotRow(row)) {
        CollectProjectRows(row->parent(), s.ProNos);
        // The parent's own number comes first in the collected list, so a project P1 with
        // sub-project P2 gives P1, P2 and is cut to P1.
        if (s.ProNos.size() > 1)
            s.ProNos = s.ProNos.mid(0, 1); // the depot's own project, without its sub-projects
        s.LibNo = row->text(lcNumber).trimmed();
        return s;
    }
    CollectProjectRows(row, s.ProNos);
    return s;
}

TProjectSelection TStockMatInfoMan::CheckedProjectSelection() const
{
    TProjectSelection s;
    if (!m_projectTree)
        return s;
    // Only top-level rows are examined: a tick on a nested row is not read by itself, while a
    // ticked top row brings in its whole subtree, whatever the ticks below it.
    for (int i = 0; i < m_projectTree->count(); ++i) {
        const TdxTreeListNode *row = m_projectTree->item(i);
        if (IsChecked(row))
            CollectProjectRows(row, s.ProNos);
    }
    return s;
}

// ---- pickers, print, log ---------------------------------------------------------------------------------------

bool TStockMatInfoMan::PickOperator(QString &id, QString &name)
{
    return Workspace().PickEmployee(id, name);
}

bool TStockMatInfoMan::PickProject(QString &proNo, QString &name)
{
    return Workspace().PickProject(proNo, name);
}

bool TStockMatInfoMan::CanPrint() const
{
    return Workspace().Builder().ReportPrinter() != nullptr;
}

bool TStockMatInfoMan::PrintStockList(int reportCode, const QString &variables, TdxTreeList *grid)
{
    // Without a report printer the result is false and PrintReport is not called.
    return CanPrint() && Workspace().PrintReport(reportCode, variables, false, grid);
}

void TStockMatInfoMan::LogAction(const QString &docNo, const QString &content)
{
    if (!content.trimmed().isEmpty())
        Workspace().WriteLog(docNo, QStringLiteral("库存信息"), content);
}

void TStockMatInfoMan::FillMaterialTypeTree(TdxTreeList &tree)
{
    Workspace().FillMaterialTypeTree(tree);
}

// ---- stock repair ----------------------------------------------------------------------------------------------

void TStockMatInfoMan::SetProgressCallback(TProgressCallback callback)
{
    // The copy must be taken before the move in the next line, since a moved-from callback can no
    // longer be relied on. Both this manager and the workspace then report through the same
    // function.
    m_progress = callback;
    Workspace().SetStockInfoCallback(std::move(callback));
}

QStringList TStockMatInfoMan::ProjectDepots(const QString &proNo, bool &shared)
{
    shared = false;
    QStringList depots;
    if (!LedgerReady())
        return depots;
    const QString no = proNo.trimmed();
    // There is no condition on the quantity, so a row with zero stock still ties a project to a
    // depot and can make that depot shared.
    auto ds = DbOp()->OpenQuery(QStringLiteral("SELECT DISTINCT LIBNO, PRONO FROM TBPROSTOCK ORDER BY LIBNO, PRONO"));
    if (!ds)
        return depots;
    QHash<QString, QSet<QString>> projectsOf;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString libNo = ds->FieldByName(QStringLiteral("LIBNO")).AsString().trimmed();
        const QString p = ds->FieldByName(QStringLiteral("PRONO")).AsString().trimmed();
        // A blank project number goes into the set like any other. With rows D1/P1, D1/P2 and
        // D2/P1, project P1 gets the depots D1 and D2, and D1's two projects set shared.
        projectsOf[libNo].insert(p);
        if (p == no && !depots.contains(libNo))
            depots << libNo;
    }
    for (const QString &libNo : depots)
        if (projectsOf.value(libNo).size() > 1)
            shared = true;
    return depots;
}

void TStockMatInfoMan::Progress(const QString &text, bool visible)
{
    if (m_progress)
        m_progress(text, visible);
}

void TStockMatInfoMan::ReloadOpenTabs()
{
    shell::TAppBuilder &builder = Workspace().Builder();
    // Without a tab host, as in headless use, there is nothing to reload.
    if (!builder.HasTabHost())
        return;
    for (const QString &title : builder.TabHost()->Titles())
        Workspace().ReloadModuleByTitle(title);
}

bool TStockMatInfoMan::Recalculate(const QString &proNo, const QStringList &depots)
{
    shell::TDocumentMan &ws = Workspace();
    // Every open tab settles its edits first (save or cancel); one that refuses stops the recalculation before
    // anything changed.
    if (!ws.CanCloseModuleByTitle(QString()))
        return false;
    Progress(QStringLiteral("开始重算批次库存，请停止操作电脑。。。"), true);
    // One transaction: batches and both journals from the documents, then depot and project stock from them.
    const bool recalculated = ws.RecalculateBatchStock(proNo);
    // Kept apart from recalculated because a later rebuild may fail after the batches have already
    // changed; the tabs then still have to reload although the result is false.
    bool ok = recalculated;
    // Then the rebuilds of depot and project stock from the batches, each with its message (and, for every
    // project, its log row); after a failed recalculation nothing changed and nothing more runs.
    if (ok && proNo.isEmpty()) {
        ok = ws.RecalculateStock();
        // The call stands before "&& ok" so that it runs even when the depot rebuild failed; with
        // the operands swapped a first failure would skip it. The result is true only if both
        // succeed.
        ok = ws.RecalculateProjectStock(QString()) && ok;
    } else if (ok) {
        // The rebuilds for one project need the concrete posting class. If the cast gives null,
        // nothing is rebuilt and the result becomes false.
        auto *stock = dynamic_cast<ledger::TStockCountMan *>(ws.StockPosting());
        for (const QString &libNo : depots)
            ok = stock && stock->RebuildDepotStockForProject(libNo, proNo) && ok;
        // Runs after the depots and, like them, regardless of an earlier failure. With an empty
        // depot list this call alone decides the result.
        ok = stock && stock->RebuildProjectStockForProject(proNo) && ok;
    }
    // Hides the hint on success and failure alike; the only earlier return comes before the hint
    // is shown.
    Progress(QString(), false);
    // The program goes on: the open tabs show the recalculated stock.
    if (recalculated)
        ReloadOpenTabs();
    return ok;
}

bool TStockMatInfoMan::RecalculateAll()
{
    // The blank project number selects the branch that covers every project; the depot list is not
    // used there.
    return Recalculate(QString(), {});
}

bool TStockMatInfoMan::RecalculateProject(const QString &proNo)
{
    bool shared = false;
    const QStringList depots = ProjectDepots(proNo, shared);
    // A blank number must be stopped here, because Recalculate would take it to mean every
    // project. ProjectDepots has only read up to this point, so a refusal leaves the stock
    // untouched.
    if (proNo.trimmed().isEmpty() || shared)
        return false;
    return Recalculate(proNo.trimmed(), depots);
}

} // namespace senvara::stockinfo
