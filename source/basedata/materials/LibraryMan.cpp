/*
 * Keeps materials and their categories in two cached tables and shows them in a grid and a tree
 * whose rows point at the tables' records. Focusing a category runs IndexChanged, which fills the
 * grid. Edits of several records go through RunChange, which commits and signals, or on failure
 * reads both tables again, leaving earlier record pointers stale. Flags such as m_locating and
 * m_loadingOne keep focus moves and loads from setting each other off. Checks that another
 * workstation's save could upset are made inside the transaction, after locks are taken.
 */
#include "basedata/materials/LibraryMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "DB/Engine/StoredCopy.h"
#include "DB/Engine/Transaction.h"
#include "basedata/materials/MaterialsHub.h"
#include "basedata/materials/ResUsage.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/BusyCursor.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridSetup.h"
#include "toolkit/SmallDialogs.h"

#include <QApplication>
#include <QHash>
#include <algorithm>

using namespace senvara::db;
using namespace senvara::platform;
using senvara::organisation::TopCategoryID;

namespace senvara::materials {

namespace {

QString Top()
{
    return TopCategoryID();
}

// By Seq; materials of one Seq (a category's materials from several entries, the whole library's firsts of every
// category) by their numbers, so that a list never comes in the order the records happen to be read.
void SortBySeq(QList<TResource *> &list)
{
    // Numbers are compared as text, so within one Seq "A-10" comes before "A-9". The stable sort
    // leaves records that are equal in both in the order they were given.
    std::stable_sort(list.begin(), list.end(), [](const TResource *a, const TResource *b) {
        if (a->Seq != b->Seq)
            return a->Seq < b->Seq;
        return a->ResNo < b->ResNo;
    });
}

} // namespace

// The editing of the tree is left to m_categoryTree; the hooks set here supply what is particular
// to materials: numbering, logging, the reasons against a deletion, the materials that go along,
// and the transaction.
TLibraryMan::TLibraryMan(QObject *parent)
    : QObject(parent), m_categoryTree({icNodeName, icID, icNodeID, icParentID, icSeq},
                                      {QStringLiteral("增加材料索引节点"), QStringLiteral("修改材料索引名称"),
                                       QStringLiteral("删除索引"), QStringLiteral("拖动材料索引"),
                                       QStringLiteral("上移索引"), QStringLiteral("下移索引"), true})
{
    // A material category's number is its parent's number followed by its position in four digits.
    m_categoryTree.ProposeNumber = [](const QString &base, int count) -> QString {
        // The new category takes the position after those counted: base "0002" with a count of 3
        // gives "00020004".
        return base + PadPosition(count + 1, 4);
    };
    m_categoryTree.Log = [this](const QString &action, const QString &content) { WriteLog(action, content); };
    // An empty text allows the deletion, any other is the reason shown against it. The order runs
    // from cheap to costly: child nodes first, then the database query, which is skipped when
    // usage is not checked or nothing is filed.
    m_categoryTree.DeleteRefusal = [this](TIoObject *category, TdxTreeListNode *node) -> QString {
        if (node && node->hasChildren())
            return QStringLiteral("请先删除该分类下面的子分类！");
        const QList<TResource *> filed = FiledMaterials(category->ID);
        if (!ChecksUsage() || filed.isEmpty())
            return {};
        try {
            return UsedAmong(filed).isEmpty() ? QString() : QStringLiteral("该分类下有已使用的材料，不允许删除！");
        } catch (const EDatabaseError &e) {
            // A check that cannot run refuses the deletion, since materials in use could otherwise
            // be lost.
            return QStringLiteral("无法检查材料是否已使用，不能删除！\n") + e.message();
        }
    };
    // A category goes with every material filed under it (their child materials included).
    m_categoryTree.DeleteAlso = [this](TIoObject *category) {
        TResourceTable *materials = GetResourceTable();
        if (!materials)
            return false;
        materials->SetBatchFlag(true);
        bool deleted = true;
        // The list is complete before the first deletion, so the table is not walked while records
        // leave it. After a failure the loop deletes nothing more but runs on to the end, so the
        // batch flag is reset in either case.
        for (TResource *m : FiledMaterials(category->ID))
            deleted = deleted && m->Delete();
        materials->SetBatchFlag(false);
        return deleted;
    };
    m_categoryTree.RunChange = [this](const std::function<bool()> &work) { return RunChange(work); };
}

TLibraryMan::~TLibraryMan()
{
    // The handler captures this object, and the tree may live longer: a later focus change would
    // call into freed memory.
    if (m_tree)
        m_tree->OnChangeNode = nullptr;
}

// Switches to another database connection. The rows go before the tables because they point at
// their records. Nothing is read here; the tables open when they are next asked for.
void TLibraryMan::SetDbOp(TIntfDbOp *dbOp)
{
    m_dbOp = dbOp;
    if (m_tree)
        m_tree->clearNodes();
    if (m_grid)
        m_grid->clearNodes();
    m_resources.reset();
    m_categories.reset();
}

// ---- tables -----------------------------------------------------------------------------------------------------

std::unique_ptr<TResourceTable> TLibraryMan::CreateResourceTable() const
{
    // In identifier order: the material cache file written from it needs no sorting when it is read.
    return TIoTable::Create<TResourceTable>(m_dbOp, QStringLiteral("1=1 ORDER BY ID"));
}

std::unique_ptr<TResIndexTable> TLibraryMan::CreateIndexTable() const
{
    // The condition 1=1 keeps all rows and is there so that an ORDER BY can follow it.
    return TIoTable::Create<TResIndexTable>(m_dbOp, QStringLiteral("1=1 ORDER BY SEQ"));
}

// Opens the table on first use and returns null without a connection, which callers have to test.
// When it has to open the table, the grid is refilled as well, so fetch the table before taking
// pointers from rows.
TResourceTable *TLibraryMan::GetResourceTable()
{
    if (m_resources && m_resources->Active())
        return m_resources.get();
    return ReloadResourceTable();
}

// Replaces the table object, so every TResource pointer taken before is invalid afterwards.
// Without a connection the old table stays and null is returned.
TResourceTable *TLibraryMan::ReloadResourceTable()
{
    if (!m_dbOp || !m_dbOp->IsConnected())
        return nullptr;
    m_changes.Mark(m_dbOp); // before the rows are read: a change committed meanwhile shows at the next check
    // The rows show records of the table that goes: they go first.
    if (m_grid)
        m_grid->clearNodes();
    // Opened while the old table is still in place: if opening throws, m_resources has not been
    // touched.
    auto table = CreateResourceTable();
    table->Open();
    // Has to come before the list is loaded: the load calls GetResourceTable, which must find an
    // active table here and not start another reload.
    m_resources = std::move(table);
    // The list shows the new table's records again; other lists over the table follow.
    if (m_grid && !m_curIndexId.isEmpty()) {
        // The same choice as in IndexChanged: the whole library without the filter, otherwise the
        // current category with or without its subcategories.
        if (!m_filter)
            LoadIndexMaterials(QString());
        else if (m_loadChildren)
            LoadIndexTreeMaterials(m_curIndexId);
        else
            LoadIndexMaterials(m_curIndexId);
    }
    if (OnTablesReloaded)
        OnTablesReloaded();
    return m_resources.get();
}

TResIndexTable *TLibraryMan::GetResIndexTable()
{
    if (m_categories && m_categories->Active())
        return m_categories.get();
    return OpenResIndexTable();
}

// Leaves the tree empty; LoadIndexTree fills it. The nodes point at records of the table about to
// be replaced, so they are cleared first.
TResIndexTable *TLibraryMan::OpenResIndexTable()
{
    if (!m_dbOp || !m_dbOp->IsConnected())
        return nullptr;
    if (m_tree) {
        // The handler is taken off while the nodes go, so that the focus changes this causes do
        // not reload the material list.
        const auto handler = std::move(m_tree->OnChangeNode);
        m_tree->OnChangeNode = nullptr;
        m_tree->clearNodes();
        m_tree->OnChangeNode = handler;
    }
    auto table = CreateIndexTable();
    table->Open();
    m_categories = std::move(table);
    // The tree helper works on the table it was last given, so it needs the new one as soon as the
    // old is freed.
    m_categoryTree.SetTable(m_categories.get());
    return m_categories.get();
}

// Creates the record in memory only; the caller fills and saves it. An empty id gets a new one,
// and a given id is used as it is. Null means that there is no table or that no material record
// could be made.
TResource *TLibraryMan::NewMaterial(const QString &id)
{
    TResourceTable *table = GetResourceTable();
    auto *m = table ? qobject_cast<TResource *>(table->NewRecord(id.isEmpty() ? NewObjectID() : id)) : nullptr;
    if (m)
        m->SetObjState(osNew);
    return m;
}

// Runs work in one transaction; work returns false to undo it. After a failure the tables are
// replaced, so callers must not touch the records they passed in, only values copied from them
// beforehand. With no database set, it returns false without reading anything again.
bool TLibraryMan::RunChange(const std::function<bool()> &work)
{
    if (!m_dbOp)
        return false;
    if (RunInTransaction(*m_dbOp, work)) {
        NoteOwnSave();
        Q_EMIT MaterialsChanged();
        return true;
    }
    // The records may hold what the database no longer has: both tables are read again and shown anew.
    ReadTablesAgain();
    return false;
}

// Materials are read first, then categories, then the tree is filled, as the tree needs the new
// category table.
void TLibraryMan::ReadTablesAgain()
{
    const QString indexId = m_curIndexId;
    ReloadResourceTable();
    OpenResIndexTable();
    LoadIndexTree();
    // The old nodes are gone, so the category is looked up again by its ID. Focusing it lists its
    // materials through the focus handler; if it no longer exists, the list follows whatever node
    // now has the focus.
    if (TdxTreeListNode *node = IndexNode(indexId); node && m_tree)
        m_tree->setFocusedNode(node);
    else
        IndexChanged();
}

// Returns true when the tables were read again, which makes record pointers held by the caller
// stale. It holds back while there are unsaved rows, because reading again would discard them.
bool TLibraryMan::CatchUpWithOtherSaves()
{
    if (!m_dbOp || !m_resources || HoldsUnsavedRows() || !m_changes.Moved(m_dbOp))
        return false;
    ReadTablesAgain();
    return true;
}

// ---- grids ------------------------------------------------------------------------------------------------------

void TLibraryMan::SetIndexTree(TdxTreeList *tree)
{
    // A tree that is given up must stop calling here, or its focus changes would go on loading
    // this library's grid.
    if (m_tree && m_tree != tree)
        m_tree->OnChangeNode = nullptr;
    m_tree = tree;
    m_categoryTree.SetGrid(tree);
    if (!tree)
        return;
    // A tree that already has columns keeps them; they then have to follow the order set up in
    // SetupIndexTree.
    if (tree->columnCount() == 0)
        SetupIndexTree(*tree);
    tree->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *oldNode, TdxTreeListNode *) {
        // While m_locating is set, this class is moving the focus itself and the material list
        // must stay as it is.
        if (!m_locating)
            IndexChanged(oldNode);
    };
}

void TLibraryMan::SetMaterialGrid(TdxTreeList *grid)
{
    m_grid = grid;
    if (grid && grid->columnCount() == 0)
        SetupMaterialGrid(*grid);
}

// Cells are addressed by the ic constants, so the order of the names has to agree with them. All
// columns but the name are hidden; they carry the values that the tree helper works with.
void TLibraryMan::SetupIndexTree(TdxTreeList &tree)
{
    tree.clearColumns();
    for (const char *name : {"NodeName", "ID", "ParentID", "NodeID", "Seq"})
        tree.addColumn(QString::fromLatin1(name))->setVisible(false);
    tree.column(icNodeName)->setVisible(true);
    tree.column(icNodeName)->setReadOnly(true);
    tree.column(icNodeName)->setWidth(250);
    tree.setShowHeader(false);
    tree.setOption(aoRowSelect, true);
}

// Null in gives null out, so callers can pass a focused node without testing it first.
TResource *TLibraryMan::MaterialOf(const TdxTreeListNode *node)
{
    return node ? node->recordAs<TResource>() : nullptr;
}

TResIndex *TLibraryMan::IndexOf(const TdxTreeListNode *node)
{
    return node ? node->recordAs<TResIndex>() : nullptr;
}

// ---- category tree ----------------------------------------------------------------------------------------------

bool TLibraryMan::LoadIndexTree()
{
    if (!m_tree || !GetResIndexTable())
        return false;
    // Filling moves the focus about. With the handler off, the grid is not reloaded for nodes
    // focused only in passing; the caller decides what to list afterwards.
    const auto handler = std::move(m_tree->OnChangeNode);
    m_tree->OnChangeNode = nullptr;
    const bool filled = m_categoryTree.Fill();
    m_tree->OnChangeNode = handler;
    // The nodes are new and the focus may be elsewhere. With the old ID kept, LocateIndex would
    // take a request for the same category as already met.
    m_lastLocated.clear();
    return filled;
}

TResIndex *TLibraryMan::FocusedIndex() const
{
    return m_tree ? IndexOf(m_tree->focusedNode()) : nullptr;
}

// IDs are compared without regard to case. The walk cannot be stopped early, so the test of found
// keeps the first match.
TdxTreeListNode *TLibraryMan::IndexNode(const QString &indexId) const
{
    TdxTreeListNode *found = nullptr;
    if (m_tree && !indexId.isEmpty())
        m_tree->forEachNode([&](TdxTreeListNode *n) {
            if (!found && IndexOf(n) && IndexOf(n)->ID.compare(indexId, Qt::CaseInsensitive) == 0)
                found = n;
        });
    return found;
}

// Makes the focused category the current one and lists its materials. Returns false only when
// OnIndexChanging refuses the move; the focus then stays on the old category and the list is
// unchanged.
bool TLibraryMan::IndexChanged(TdxTreeListNode *oldNode)
{
    TdxTreeListNode *node = m_tree ? m_tree->focusedNode() : nullptr;
    TResIndex *c = IndexOf(node);
    if (!c)
        return true;
    if (OnIndexChanging && oldNode && oldNode != node && IndexOf(oldNode)) {
        // Asked with the old category focused: what is saved then goes where the rows were listed.
        m_locating = true;
        // Moving the focus back would call this method again through the tree's handler;
        // m_locating prevents that, here and when the focus goes forward again.
        m_tree->setFocusedNode(oldNode);
        m_locating = false;
        if (!OnIndexChanging(oldNode, node))
            return false;
        m_locating = true;
        m_tree->setFocusedNode(node);
        m_locating = false;
    }
    m_curIndexId = c->ID;
    m_curIndexName = c->NodeName;
    if (!m_grid)
        return true;
    if (m_filter) {
        if (m_loadChildren)
            LoadIndexTreeMaterials(c->ID);
        else
            LoadIndexMaterials(c->ID);
        if (TdxTreeListNode *first = m_grid->topNode()) {
            m_grid->setFocusedNode(first);
            first->setSelected(true);
        }
        return true;
    }
    // Without the filter the grid holds the whole library, so the category only decides where the
    // focus goes: to its first listed material. A category without materials leaves the focus
    // alone.
    LoadIndexMaterials(QString());
    for (int i = 0; i < m_grid->count(); ++i)
        if (TResource *m = MaterialOf(m_grid->item(i)); m && m->ResIndexID == c->ID) {
            m_grid->setFocusedNode(m_grid->item(i));
            m_grid->makeNodeVisible(m_grid->item(i));
            break;
        }
    return true;
}

// Pads with zeros on the left and never cuts: 7 in width 4 gives "0007", and 12345 in width 4
// stays "12345".
QString TLibraryMan::PadPosition(int position, int width)
{
    return QString::number(position).rightJustified(width, QLatin1Char('0'));
}

QString TLibraryMan::NextNodeNo(bool child) const
{
    return m_categoryTree.NextNodeID(child);
}

bool TLibraryMan::NodeNoTaken(const QString &number, const QString &exceptId) const
{
    return m_categories && m_categoryTree.NumberTaken(number, exceptId);
}

// An empty rights text, which is also what a missing hub gives, restricts nothing. A refusal has
// already been shown to the user when this returns false, so callers just leave.
bool TLibraryMan::MayRun(const QString &code) const
{
    const QString rights = m_hub ? m_hub->UserRights() : QString();
    if (rights.isEmpty() || organisation::IsRightHeld(rights, code))
        return true;
    HintBox(QStringLiteral("您没有此操作的权限！"));
    return false;
}

TResIndex *TLibraryMan::AddIndexNode(bool child)
{
    if (!MayRun(QStringLiteral("401")))
        return nullptr;
    if (!m_tree || !GetResIndexTable())
        return nullptr;
    return qobject_cast<TResIndex *>(m_categoryTree.AddWithDialog(!child));
}

// Writes the one column directly instead of saving the record, so other unsaved changes in that
// record are not written along. Anything but exactly one updated row, such as an unknown ID,
// counts as failure, and so does a database error.
bool TLibraryMan::StorePicture(const QString &materialId, const QString &picture)
{
    TResourceTable *table = GetResourceTable();
    if (!m_dbOp || !table)
        return false;
    try {
        if (m_dbOp->ExecSQLRows(QStringLiteral("UPDATE ") + table->GetTableName() +
                                    QStringLiteral(" SET PICTURE=? WHERE ID=?"),
                                {picture, materialId}) != 1)
            return false;
    } catch (const EDatabaseError &) {
        return false;
    }
    // the library's own record follows, so that its next save does not write the old names back
    if (auto *m = qobject_cast<TResource *>(table->FindByID(materialId)))
        m->Picture = picture;
    return true;
}

TResIndex *TLibraryMan::AddTopIndexWithDialog()
{
    if (!MayRun(QStringLiteral("401")) || !GetResIndexTable())
        return nullptr;
    auto *c = qobject_cast<TResIndex *>(m_categoryTree.AddTopWithDialog());
    if (c)
        NoteOwnSave();
    return c;
}

// The same test as MayRun but without the message, for callers that only want to know.
bool TLibraryMan::MayAddIndex() const
{
    const QString rights = m_hub ? m_hub->UserRights() : QString();
    return rights.isEmpty() || organisation::IsRightHeld(rights, QStringLiteral("401"));
}

TResIndex *TLibraryMan::AddIndex(const QString &number, const QString &name, bool child)
{
    if (!MayRun(QStringLiteral("401")))
        return nullptr;
    if (!m_tree || !GetResIndexTable())
        return nullptr;
    return qobject_cast<TResIndex *>(m_categoryTree.Add(number, name, !child));
}

bool TLibraryMan::AlterIndexNode()
{
    if (!MayRun(QStringLiteral("402")))
        return false;
    if (!m_categoryTree.RenameWithDialog())
        return false;
    FollowRename();
    return true;
}

bool TLibraryMan::RenameIndex(TdxTreeListNode *node, const QString &number, const QString &name)
{
    if (!MayRun(QStringLiteral("402")))
        return false;
    if (!m_categoryTree.Rename(node, number, name))
        return false;
    FollowRename();
    return true;
}

// m_curIndexName is a copy of the category's name, so a rename of the current category has to be
// carried over by hand.
void TLibraryMan::FollowRename()
{
    if (const TResIndex *c = FocusedIndex(); c && c->ID == m_curIndexId)
        m_curIndexName = c->NodeName;
}

// Collects the category's own materials and then the child materials filed elsewhere whose parent
// is among them. The pointers are good until the table is read again.
QList<TResource *> TLibraryMan::FiledMaterials(const QString &indexId)
{
    QList<TResource *> filed;
    TResourceTable *materials = GetResourceTable();
    if (!materials)
        return filed;
    QSet<QString> filedIds;
    for (TIoObject *o = materials->FirstRecord(true); o; o = materials->NextRecord(true))
        if (auto *m = qobject_cast<TResource *>(o); m && m->ResIndexID == indexId) {
            filed << m;
            filedIds.insert(m->ID);
        }
    // A second pass is needed because a child can come before its parent in the table, and the set
    // of parents must be complete first. The test on the own ID keeps a child of the same category
    // from being listed, and later deleted, twice.
    for (TIoObject *o = materials->FirstRecord(true); o; o = materials->NextRecord(true))
        if (auto *m = qobject_cast<TResource *>(o); m && filedIds.contains(m->PID) && !filedIds.contains(m->ID))
            filed << m;
    return filed;
}

bool TLibraryMan::DeleteIndexNode()
{
    if (!MayRun(QStringLiteral("403")))
        return false;
    if (!IndexOf(m_tree ? m_tree->focusedNode() : nullptr) || !GetResourceTable())
        return false;
    // The focus moves off a node that goes: the list follows once it is gone.
    m_locating = true;
    const bool ok = m_categoryTree.DeleteFocused();
    m_locating = false;
    if (!ok)
        return false;
    // The rows may still show materials that were deleted with the category. The current ID is
    // cleared too, so that a reload does not list a category that is gone.
    if (m_grid)
        m_grid->clearNodes();
    m_curIndexId.clear();
    if (m_tree->focusedNode())
        IndexChanged();
    return true;
}

// The focused category stays the same while it changes places, so the list is kept from following
// the focus.
bool TLibraryMan::MoveIndexNode(bool up)
{
    if (!MayRun(up ? QStringLiteral("404") : QStringLiteral("405")))
        return false;
    m_locating = true;
    const bool ok = m_categoryTree.Move(up);
    m_locating = false;
    return ok;
}

bool TLibraryMan::CanDropIndex(TdxTreeListNode *dragged, TdxTreeListNode *target) const
{
    return m_categoryTree.CanDrop(dragged, target);
}

bool TLibraryMan::DropIndex(TdxTreeListNode *dragged, TdxTreeListNode *target)
{
    if (!MayRun(QStringLiteral("411-1")))
        return false;
    m_locating = true;
    const bool ok = m_categoryTree.Drop(dragged, target);
    // The node is used only after success: a failed change reads the tables again and rebuilds the
    // tree, and the dragged node would no longer exist.
    if (ok)
        m_tree->setFocusedNode(dragged);
    m_locating = false;
    return ok;
}

// Refiles the materials under a leaf category. One failed save undoes the move of all of them.
bool TLibraryMan::DropMaterials(const QList<TResource *> &materials, TdxTreeListNode *target)
{
    if (!MayRun(QStringLiteral("411-2")))
        return false;
    TResIndex *c = IndexOf(target);
    if (!c || target->hasChildren() || materials.isEmpty())
        return false;
    const bool ok = RunChange([&] {
        WriteLog(QStringLiteral("拖动到材料分类"), c->NodeName);
        for (TResource *m : materials) {
            // Taken before the fields change, so that CheckModified afterwards has the earlier
            // values to compare with. ResType repeats the category's name and has to change
            // together with ResIndexID.
            m->TakeSnapshot();
            m->ResIndexID = c->ID;
            m->ResType = c->NodeName;
            m->CheckModified();
            if (!m->Save())
                return false;
        }
        return true;
    });
    if (ok) {
        // A target that already has the focus would cause no focus change, so the list is
        // refreshed directly; otherwise moving the focus does it.
        if (m_tree->focusedNode() == target)
            IndexChanged();
        else
            m_tree->setFocusedNode(target);
    }
    HintBox(ok ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！"));
    return ok;
}

// Moves the focus in the tree without changing the current category or the list. A repeated
// request for the same ID is ignored, so a category the user has since moved to is not taken away
// again.
void TLibraryMan::LocateIndex(const QString &indexId)
{
    if (indexId.trimmed().isEmpty() || indexId == m_lastLocated || !m_tree)
        return;
    m_lastLocated = indexId;
    if (TdxTreeListNode *node = IndexNode(indexId)) {
        m_locating = true;
        m_tree->setFocusedNode(node);
        m_tree->makeNodeVisible(node);
        m_locating = false;
    }
}

void TLibraryMan::LocateMaterialIndex(const QString &materialId)
{
    TResourceTable *table = GetResourceTable();
    if (auto *m = table ? qobject_cast<TResource *>(table->FindByID(materialId)) : nullptr)
        LocateIndex(m->ResIndexID);
}

// ---- lists ------------------------------------------------------------------------------------------------------

void TLibraryMan::SetFilter(bool on)
{
    m_filter = on;
    // An empty ID stands for the whole library in LoadIndexMaterials, which is what switching the
    // filter off asks for.
    LoadIndexMaterials(on ? m_curIndexId : QString());
}

void TLibraryMan::SetLoadChildren(bool on)
{
    m_loadChildren = on;
    if (m_filter && on)
        LoadIndexTreeMaterials(m_curIndexId);
}

// Replaces the rows of the grid, which callers have to test for null first. The rows keep pointers
// to the records, so they must be cleared before the table is replaced.
void TLibraryMan::ShowMaterialRows(const QList<TResource *> &materials)
{
    m_grid->beginUpdate();
    m_grid->clearNodes();
    for (TResource *m : materials)
        FillMaterialNode(m_grid->add(), m);
    m_grid->endUpdate();
    toolkit::PrepareTreeList(m_grid, true);
}

QList<TResource *> TLibraryMan::IndexMaterials(const QString &indexId)
{
    QList<TResource *> list;
    TResourceTable *table = GetResourceTable();
    if (!table)
        return list;
    list = table->CategoryMaterials({indexId}, Top());
    SortBySeq(list);
    return list;
}

// Lists one category, or the whole library for an empty ID. The flag drops a load that is asked
// for while the rows of this one are being shown.
void TLibraryMan::LoadIndexMaterials(const QString &indexId)
{
    TResourceTable *table = GetResourceTable();
    if (!m_grid || !table || m_loadingOne)
        return;
    m_loadingOne = true;
    QList<TResource *> list;
    if (indexId.isEmpty()) {
        for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
            if (auto *m = qobject_cast<TResource *>(o))
                list << m;
        SortBySeq(list);
    } else {
        list = IndexMaterials(indexId);
    }
    ShowMaterialRows(list);
    m_loadingOne = false;
}

// Unlike LoadIndexMaterials, an empty ID loads nothing here and leaves the rows as they are.
void TLibraryMan::LoadIndexTreeMaterials(const QString &indexId)
{
    if (!m_grid || m_loadingTree || indexId.isEmpty())
        return;
    m_loadingTree = true;
    ShowMaterialRows(IndexTreeMaterials(indexId));
    m_loadingTree = false;
}

// Lists a category followed by its subcategories in tree order: with B and C under A, and D under
// B, the order is A, B, D, C. Materials are sorted within their category only, so the groups stay
// together.
QList<TResource *> TLibraryMan::IndexTreeMaterials(const QString &indexId)
{
    TResIndexTable *categories = GetResIndexTable();
    if (!categories || !GetResourceTable() || indexId.isEmpty())
        return {};
    QHash<QString, QList<TResIndex *>> children;
    for (TIoObject *o = categories->FirstRecord(true); o; o = categories->NextRecord(true))
        if (auto *c = qobject_cast<TResIndex *>(o))
            children[c->ParentID] << c;
    QStringList ids;
    QSet<QString> seen;
    const std::function<void(const QString &)> collect = [&](const QString &id) {
        // Stops the recursion if the parent links form a circle, and keeps a category from being
        // listed twice.
        if (seen.contains(id))
            return;
        seen.insert(id);
        ids << id;
        for (TResIndex *c : children.value(id))
            collect(c->ID);
    };
    collect(indexId);
    // One pass over the library, the materials bucketed by category.
    QHash<QString, QList<TResource *>> byCategory;
    for (TResource *m : GetResourceTable()->CategoryMaterials(seen, Top()))
        byCategory[m->ResIndexID] << m;
    QList<TResource *> rows;
    for (const QString &id : ids) {
        QList<TResource *> list = byCategory.value(id);
        SortBySeq(list);
        rows << list;
    }
    return rows;
}

// Case is ignored, and a blank text matches everything. Without a space the text may occur in the
// number or the name. With one, each word must occur in the name and the number is not searched:
// "cable 50" finds "Cable 3x50" but not "Cable 3x70".
bool TLibraryMan::FilterMaterial(const QString &text, const QString &resNo, const QString &name)
{
    const QString t = text.toUpper();
    if (t.trimmed().isEmpty())
        return true;
    const QString upperName = name.toUpper();
    if (!t.contains(u' '))
        return resNo.toUpper().contains(t) || upperName.contains(t);
    // Words at blanks; a part in double quotes stays one word.
    QStringList words;
    QString word;
    bool quoted = false;
    // The quotes are dropped and only switch the splitting off: "steel pipe" 50 becomes the two
    // words STEEL PIPE and 50.
    for (QChar ch : t) {
        if (ch == u'"')
            quoted = !quoted;
        else if (ch == u' ' && !quoted) {
            words << word;
            word.clear();
        } else
            word += ch;
    }
    // The last word has no blank after it, so it is added here.
    words << word;
    // Several blanks in a row leave empty words behind; they are passed over.
    for (const QString &w : words)
        if (!w.trimmed().isEmpty() && !upperName.contains(w))
            return false;
    return true;
}

// Searches the whole library whatever category or filter is set, and shows the hits in table
// order. The next change of category replaces them.
void TLibraryMan::SearchMaterials(const QString &text)
{
    TResourceTable *table = GetResourceTable();
    if (!m_grid || !table)
        return;
    m_searchText = text.toUpper();
    QList<TResource *> found;
    for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
        if (auto *m = qobject_cast<TResource *>(o); m && FilterMaterial(m_searchText, m->ResNo, m->Name))
            found << m;
    ShowMaterialRows(found);
}

// The selected rows count; the focused row stands in only when nothing is selected.
QList<TdxTreeListNode *> TLibraryMan::ActedRows() const
{
    QList<TdxTreeListNode *> rows;
    if (!m_grid)
        return rows;
    rows = m_grid->selectedNodes();
    if (rows.isEmpty() && m_grid->focusedNode())
        rows << m_grid->focusedNode();
    return rows;
}

QList<TResource *> TLibraryMan::ActedMaterials() const
{
    QList<TResource *> list;
    for (TdxTreeListNode *n : ActedRows())
        if (TResource *m = MaterialOf(n))
            list << m;
    return list;
}

// Follows the order of the rows in the grid, which Renumber relies on when it hands out running
// numbers.
QList<TResource *> TLibraryMan::ListedMaterials() const
{
    QList<TResource *> list;
    if (m_grid)
        for (int i = 0; i < m_grid->count(); ++i)
            if (TResource *m = MaterialOf(m_grid->item(i)))
                list << m;
    return list;
}

// Leaves recs with one entry or none. A disabled material is refused with a message, so callers
// need only look at whether recs is empty.
void FocusedResRecs(const TdxTreeListNode *focused, TResRecArray &recs)
{
    recs.clear();
    TResource *m = TLibraryMan::MaterialOf(focused);
    if (!m)
        return;
    if (m->Disable == 1) {
        HintBox(QStringLiteral("停用材料不予以使用！"));
        return;
    }
    TResRec rec;
    ResourceToResRec(*m, rec);
    recs << rec;
}

// Takes the focused row only, even when several rows are selected.
void TLibraryMan::GetSelectedResRecs(TResRecArray &recs) const
{
    FocusedResRecs(m_grid ? m_grid->focusedNode() : nullptr, recs);
}

// Rows are matched by record pointer, so the materials must come from the table now in use. This
// holds after a successful RunChange, which keeps the table. Materials that are not listed are
// passed over.
void TLibraryMan::RefillRows(const QList<TResource *> &materials)
{
    if (!m_grid)
        return;
    QSet<const TResource *> wanted(materials.begin(), materials.end());
    for (int i = 0; i < m_grid->count(); ++i)
        if (TResource *m = MaterialOf(m_grid->item(i)); m && wanted.contains(m))
            FillMaterialNode(m_grid->item(i), m);
    m_grid->refresh();
}

// ---- numbers ----------------------------------------------------------------------------------------------------

QString TLibraryMan::IncrementResNo(const QString &s)
{
    // Adds 1 to the number at the end and keeps the text before it: "A-9" gives "A-10" and "A009"
    // gives "A010". An empty text gives "1". The last character is always treated as part of the
    // number; if it is no digit, the number counts as 0, so "AB" becomes "A1".
    const int n = int(s.size());
    int p = 0; // 1-based position of the last non-digit before the last character
    for (int i = n - 1; i >= 1; --i)
        if (!s.at(i - 1).isDigit()) {
            p = i;
            break;
        }
    // Moves the leading zeros over to the prefix but leaves at least one digit to count: "A009"
    // splits into "A00" and "9", and "A000" into "A00" and "0".
    if (p > 0)
        while (p + 1 < n && s.at(p) == u'0')
            ++p;
    bool ok = false;
    const qlonglong v = s.mid(p).toLongLong(&ok);
    const qlonglong value = ok ? v : 0;
    const QString m = QString::number(value + 1);
    // When the number grows by a digit it takes the place of one zero, so the width stays: "A00"
    // and 10 give "A010". With no zero to give up, as in "A-9", the text gets longer.
    if (p > 0 && s.at(p - 1) == u'0' && QString::number(value).size() < m.size())
        return s.left(p - 1) + m;
    return s.left(p) + m;
}

// Asks the database and not the cached table, so numbers stored by other workstations count. It
// matches the text as given, so callers trim it. Without a database it reports the number as free.
bool TLibraryMan::ResNoTaken(const QString &resNo, const QString &exceptId)
{
    TResourceTable *table = GetResourceTable();
    if (!m_dbOp || !table)
        return false;
    // A null exceptId is sent as an empty text: compared with an SQL NULL, ID<>? would hold for no
    // row, and every number would seem free.
    return m_dbOp
               ->QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table->GetTableName() +
                                QStringLiteral(" WHERE RESNO=? AND ID<>?"),
                            {resNo, exceptId.isNull() ? QStringLiteral("") : exceptId})
               .toInt() > 0;
}

// COALESCE makes a missing specification or unit equal to an empty one; a plain comparison with
// NULL would never match and the duplicate would be missed.
bool TLibraryMan::NameSpecUnitTaken(const QString &name, const QString &spec, const QString &unit,
                                    const QString &exceptId)
{
    TResourceTable *table = GetResourceTable();
    if (!m_dbOp || !table)
        return false;
    return m_dbOp
               ->QueryValue(
                   QStringLiteral("SELECT COUNT(*) FROM ") + table->GetTableName() +
                       QStringLiteral(" WHERE COALESCE(NAME,'')=? AND COALESCE(SPEC,'')=? AND "
                                      "COALESCE(UNT,'')=? AND ID<>?"),
                   {name.trimmed(), spec.trimmed(), unit.trimmed(), exceptId.isNull() ? QStringLiteral("") : exceptId})
               .toInt() > 0;
}

// The key class of the material libraries' numbers and names among the server's advisory locks.
constexpr int kMaterialKeysLock = 0x4D41544B;

// Makes savers of one library take turns, so that no other save slips in between the check for
// duplicates and the write. The lock ends with the transaction and is therefore taken only inside
// one. The table name is part of the key, so libraries in different tables do not normally wait
// for each other. On other engines this does nothing.
void TLibraryMan::HoldMaterialKeys()
{
    TResourceTable *table = GetResourceTable();
    if (m_dbOp && table && m_dbOp->InTransaction() && m_dbOp->Dialect().IsPostgreSQL())
        m_dbOp->OpenQuery(QStringLiteral("SELECT pg_advisory_xact_lock(?, hashtext(?))"),
                          {kMaterialKeysLock, table->GetTableName().toUpper()});
}

// The separator keeps the parts apart: without it, name "ab" with specification "c" would equal
// "a" with "bc". Each part is trimmed, but upper and lower case differ.
QString TLibraryMan::MaterialKey(const QString &name, const QString &spec, const QString &unit)
{
    return name.trimmed() + QChar(0x1F) + spec.trimmed() + QChar(0x1F) + unit.trimmed();
}

// Takes the lock first and then reads, so the picture cannot go out of date before the import
// commits where the lock is supported. It throws when it cannot read, because an empty result
// would make each row of the sheet look new.
TLibraryMan::TStoredMaterials TLibraryMan::ReadStoredMaterials()
{
    TResourceTable *table = GetResourceTable();
    if (!m_dbOp || !table)
        throw EDatabaseError(QStringLiteral("无法读取材料库！"));
    HoldMaterialKeys();
    auto ds = m_dbOp->OpenQuery(QStringLiteral("SELECT RESNO, NAME, SPEC, UNT, RESINDEXID, PID, SEQ FROM ") +
                                table->GetTableName());
    if (!ds)
        throw EDatabaseError(QStringLiteral("无法读取材料库！"));
    TStoredMaterials stored;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        stored.Keys.insert(MaterialKey(ds->Fields(1).AsString(), ds->Fields(2).AsString(), ds->Fields(3).AsString()));
        stored.Numbers.insert(ds->Fields(0).AsString().trimmed());
        // Only top-level materials count for the position, while the names and numbers of child
        // materials were entered above as well.
        if (ds->Fields(5).AsString().trimmed() == QStringLiteral("-1")) {
            // A category seen for the first time starts at 0, and the reference updates the entry
            // in place: positions 4, 9 and 7 leave 9, so an import goes on at 10.
            int &seq = stored.Seq[ds->Fields(4).AsString()];
            seq = std::max(seq, ds->Fields(6).AsInteger());
        }
    }
    return stored;
}

// Returns the reason against the save, or an empty text. The number is checked for new materials
// only, name with specification and unit in either case. The material's own ID is left out of
// both, so it does not collide with itself.
QString TLibraryMan::StoredDuplicate(const TResource &m, bool isNew)
{
    if (isNew && ResNoTaken(m.ResNo.trimmed(), m.ID))
        return QStringLiteral("材料编号重复，请修改！");
    if (NameSpecUnitTaken(m.Name, m.Spec, m.Unt, m.ID))
        return QStringLiteral("存在名称、规格、单位都相同的材料，请修改！");
    return {};
}

// Locks, compares with the stored copy, looks for duplicates and then saves, in this order within
// one transaction. Unlike RunChange, a failure does not read the tables again, so the record with
// the clerk's input remains.
bool TLibraryMan::SaveMaterialChecked(TResource &m, bool isNew, const TResource *asRead)
{
    QString refusal;
    const bool saved =
        m_dbOp && RunInTransaction(*m_dbOp, [&] {
            HoldMaterialKeys();
            // the stored material, locked until the save ends, is still the one the clerk changed
            if (!isNew && asRead && m.Owner()) {
                // PICTURE is left out of the comparison because StorePicture writes it on its own;
                // otherwise a new picture would look like another person's change.
                switch (CompareWithStored(*m.Owner(), *asRead, {QStringLiteral("PICTURE")})) {
                case TStoredCopy::Same: break;
                case TStoredCopy::Changed: refusal = QStringLiteral("该材料已被他人修改，请刷新后查看！"); break;
                case TStoredCopy::Gone: refusal = QStringLiteral("该材料已被删除，请刷新后查看！"); break;
                }
            }
            if (refusal.isEmpty())
                refusal = StoredDuplicate(m, isNew);
            return !refusal.isEmpty() || m.Save(); // a refusal has written nothing: the transaction just ends
        });
    if (saved)
        NoteOwnSave();
    // Shown after the transaction has ended, so no one waits for the locks while the message is
    // open.
    if (!refusal.isEmpty())
        HintBox(refusal);
    // A refusal lets the transaction end normally, so saved alone would report success for a
    // material that was not written.
    return saved && refusal.isEmpty();
}

// Proposes the number after the greatest one in the category, then moves on past numbers taken
// elsewhere in the library. Without a category or a database the result is empty.
QString TLibraryMan::NewResNo(const QString &indexId)
{
    TResourceTable *table = GetResourceTable();
    if (indexId.trimmed().isEmpty() || !m_dbOp || !table)
        return {};
    // The numbers of the category, compared in this program rather than by a CAST that fails (or, on one
    // engine, silently reads "01-009" as 1).
    auto ds = m_dbOp->OpenQuery(QStringLiteral("SELECT RESNO FROM ") + table->GetTableName() +
                                    QStringLiteral(" WHERE RESINDEXID=?"),
                                {indexId});
    QStringList numbers;
    if (ds)
        for (ds->First(); !ds->Eof(); ds->Next())
            if (!ds->Fields(0).IsNull())
                numbers << ds->Fields(0).AsString().trimmed();
    bool allIntegers = true;
    qlonglong greatest = 0;
    bool any = false;
    QString greatestText;
    // Two maxima are kept, one by value and one by text. By value 12 is above 7, while as text "7"
    // is above "12"; the text maximum serves numbers with a prefix.
    for (const QString &n : numbers) {
        bool ok = false;
        const qlonglong v = n.toLongLong(&ok);
        if (!ok)
            allIntegers = false;
        else if (!any || v > greatest) {
            greatest = v;
            any = true;
        }
        if (n > greatestText)
            greatestText = n;
    }
    // "7" and "12" give "13", and a category without numbers gives "1". In a mix such as "12" and
    // "A-3" the integers win, again with "13". "A-09" and "A-10" hold no integer, so the greatest
    // text is counted on to "A-11".
    QString next;
    if (allIntegers)
        next = QString::number((any ? greatest : 0) + 1);
    else if (any && greatest > 0)
        next = QString::number(greatest + 1);
    else
        next = IncrementResNo(greatestText);
    for (int tries = 0; tries < 100000 && ResNoTaken(next); ++tries)
        next = IncrementResNo(next);
    return next;
}

// ---- materials --------------------------------------------------------------------------------------------------

QSet<QString> TLibraryMan::UsedAmong(const QList<TResource *> &materials) const
{
    // An empty set means that nothing is in use, and that is also the answer when usage is not
    // checked. Database errors pass through, so callers have to catch them and must not read them
    // as unused.
    if (!ChecksUsage() || !m_dbOp)
        return {};
    QStringList ids;
    for (const TResource *m : materials)
        ids << m->ID;
    return TResUsageRegistry::UsedAmong(*m_dbOp, ids);
}

void TLibraryMan::HoldMaterialRows(const QList<TResource *> &materials)
{
    QStringList ids;
    for (const TResource *m : materials)
        ids << m->ID;
    HoldMaterialRows(ids);
}

// Locks the rows by selecting them; the result itself is not needed. Call it inside a transaction,
// as the locks last only that long.
void TLibraryMan::HoldMaterialRows(QStringList ids)
{
    TResourceTable *table = GetResourceTable();
    if (!m_dbOp || !table || ids.isEmpty())
        return;
    ids.sort(); // always in one order: two holders do not wait for each other
    toolkit::QueryIds(
        m_dbOp, QStringLiteral("SELECT ID FROM ") + table->GetTableName() + QStringLiteral(" WHERE ID IN ("), ids,
        QStringLiteral(") ORDER BY ID") + RowLockClause(*m_dbOp, TRowLock::Exclusive), {}, QStringLiteral("ID"));
}

bool TLibraryMan::DeleteMaterials()
{
    if (!MayRun(QStringLiteral("407-1")))
        return false;
    const QList<TResource *> materials = ActedMaterials();
    if (materials.isEmpty())
        return false;
    if (AskDestructive(QStringLiteral("确定删除？")) != mrYes)
        return false;
    return DeleteMaterialRecords(materials);
}

// Checks usage and child materials before anything is written, then deletes in one change. The
// rights are tested here as well as in DeleteMaterials because this method can be called directly.
bool TLibraryMan::DeleteMaterialRecords(const QList<TResource *> &materials)
{
    if (!MayRun(QStringLiteral("407-1")))
        return false;
    TResourceTable *table = GetResourceTable();
    if (!table || materials.isEmpty())
        return false;
    try {
        if (!UsedAmong(materials).isEmpty()) {
            HintBox(QStringLiteral("要删除的材料中存在已使用的，不允许删除！"));
            return false;
        }
    } catch (const EDatabaseError &e) {
        ErrorBox(QStringLiteral("无法检查材料是否已使用，不能删除！\n") + e.message());
        return false;
    }
    QSet<QString> ids;
    for (const TResource *m : materials)
        ids.insert(m->ID);
    // A child blocks the deletion even when it is in the list itself, so children have to be
    // deleted in an earlier step.
    for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
        if (auto *m = qobject_cast<TResource *>(o); m && ids.contains(m->PID)) {
            HintBox(QStringLiteral("要删除的材料下还有子材料，请先删除子材料！"));
            return false;
        }
    // Copied now because the log is written after the deletion, when the records can no longer be
    // read.
    QStringList names;
    for (const TResource *m : materials)
        names << m->Name;
    // The check is made again inside the deletion's transaction, after the materials' rows are held (on
    // PostgreSQL): a save whose lines name one is waited for and its lines are seen by the check; a save that comes
    // later finds it gone.
    bool used = false;
    QString failure;
    const bool ok = RunChange([&] {
        // The error is caught here so that its text reaches the message below; returning false
        // then undoes the change like any other failure.
        try {
            HoldMaterialRows(materials);
            used = !UsedAmong(materials).isEmpty();
        } catch (const EDatabaseError &e) {
            failure = e.message();
            return false;
        }
        if (used)
            return false;
        table->SetBatchFlag(true);
        for (TResource *m : materials) {
            // The row goes before the record it points at. The loop ends at the match, since the
            // row count has just changed.
            if (m_grid)
                for (int i = 0; i < m_grid->count(); ++i)
                    if (MaterialOf(m_grid->item(i)) == m) {
                        m_grid->deleteNode(m_grid->item(i));
                        break;
                    }
            m->SetObjState(osDeleted);
            MaterialWritten(*m, true);
            if (!m->Delete())
                return false;
        }
        table->SetBatchFlag(false);
        return true;
    });
    // The reasons were only noted inside the change, so the message appears after the locks are
    // released.
    if (used)
        HintBox(QStringLiteral("要删除的材料中存在已使用的，不允许删除！"));
    else if (!failure.isEmpty())
        ErrorBox(QStringLiteral("无法检查材料是否已使用，不能删除！\n") + failure);
    if (ok)
        for (const QString &name : names)
            WriteLog(QStringLiteral("删除材料"), name);
    return ok;
}

bool TLibraryMan::SetMaterialsDisabled(bool disable)
{
    return SetDisabled(ActedMaterials(), disable);
}

bool TLibraryMan::SetDisabled(const QList<TResource *> &materials, bool disable)
{
    if (!MayRun(disable ? QStringLiteral("408") : QStringLiteral("409")))
        return false;
    if (materials.isEmpty())
        return false;
    // Disabling always looks for use; restoring does so only where the library asks for it.
    const bool checked = disable || RestoreChecksUsage();
    // Asked first (nothing is written when it cannot run), and again inside the change's transaction after the
    // materials' rows are held, as the deletion does: a save naming one meanwhile is seen.
    bool used = false;
    QString failure;
    // Called twice, first without locks and then with them. It only notes the outcome in used and
    // failure, so that no message box opens during the transaction.
    const auto checkUsage = [&](bool hold) {
        try {
            if (hold)
                HoldMaterialRows(materials);
            used = !UsedAmong(materials).isEmpty();
        } catch (const EDatabaseError &e) {
            failure = e.message();
        }
        return !used && failure.isEmpty();
    };
    // Shows the reason, if there is one, and tells whether there was one. A plain failure to save
    // is not reported here.
    const auto refused = [&] {
        if (used)
            HintBox(QStringLiteral("此材料已使用，不允许停用！"));
        else if (!failure.isEmpty())
            ErrorBox(QStringLiteral("无法检查材料是否已使用，不能停用！\n") + failure);
        return used || !failure.isEmpty();
    };
    if (checked && !checkUsage(false)) {
        refused();
        return false;
    }
    // Unlike the deletion, a failed check returns true from the work: nothing has been written, so
    // there is no need to read both tables again. The two conditions after the call turn that
    // outcome into a failure.
    const bool ok = RunChange([&] {
                        if (checked && !checkUsage(true))
                            return true; // nothing written: the transaction just ends
                        for (TResource *m : materials) {
                            m->Disable = disable ? 1 : 0;
                            m->SetObjState(osModified);
                            if (!m->Save())
                                return false;
                        }
                        return true;
                    }) &&
                    !used && failure.isEmpty();
    if (refused())
        return false;
    if (ok) {
        for (const TResource *m : materials)
            WriteLog(disable ? QStringLiteral("停用材料") : QStringLiteral("恢复材料"), m->Name);
        RefillRows(materials);
    }
    return ok;
}

// Fetches the used IDs once and compares the rows with them, instead of asking for each row. Where
// usage is not checked the set stays empty and existing marks are cleared.
bool TLibraryMan::MarkUsedMaterials()
{
    if (!m_grid || StateColumn() < 0 || !m_dbOp)
        return false;
    QSet<QString> used;
    try {
        if (ChecksUsage())
            used = TResUsageRegistry::AllUsed(*m_dbOp);
    } catch (const EDatabaseError &e) {
        ErrorBox(QStringLiteral("无法检查材料是否已使用！\n") + e.message());
        return false;
    }
    for (int i = 0; i < m_grid->count(); ++i)
        if (TResource *m = MaterialOf(m_grid->item(i)))
            m_grid->item(i)->setValue(StateColumn(), used.contains(m->ID) ? UsedRowMark() : QString());
    m_grid->refresh();
    return true;
}

bool TLibraryMan::AdjustPrices(const QList<TResource *> &materials, double ratio)
{
    // Written as a negation so that a ratio that is not a number is refused too; a test for ratio
    // <= 0 would let it through.
    if (materials.isEmpty() || !(ratio > 0))
        return false;
    TResourceTable *table = GetResourceTable();
    const bool ok = RunChange([&] {
        table->SetBatchFlag(true);
        for (TResource *m : materials) {
            // The ratio is a factor and not a percentage to add: 1.05 turns 200 into 210. The
            // product is not rounded here.
            m->Price = m->Price * ratio;
            m->SetObjState(osModified);
            if (!m->Save())
                return false;
        }
        table->SetBatchFlag(false);
        return true;
    });
    if (ok)
        RefillRows(materials);
    return ok;
}

// With all set, this means the rows now listed, not the whole library. Otherwise the focused row
// alone is changed, even if several are selected.
bool TLibraryMan::AdjustPricesAsked(bool all)
{
    if (!m_grid)
        return false;
    if (!all && !MaterialOf(m_grid->focusedNode())) {
        HintBox(QStringLiteral("请选中一行再操作！"));
        return false;
    }
    QString text;
    double ratio = 0;
    // Asked again until the text is a number above 0 (the user ends it by cancelling).
    for (;;) {
        // The text is kept between rounds, so the user can correct the entry instead of typing it
        // again.
        if (!InputBox(QStringLiteral("参考价调整"), QStringLiteral("调整比例"), text))
            return false;
        bool ok = false;
        ratio = text.trimmed().toDouble(&ok);
        if (ok && ratio > 0)
            break;
        HintBox(ok ? QStringLiteral("调整比例必须大于0！") : QStringLiteral("请输入数值！"));
    }
    const QList<TResource *> materials =
        all ? ListedMaterials() : QList<TResource *>{MaterialOf(m_grid->focusedNode())};
    TBusyCursor busy;
    const bool ok = AdjustPrices(materials, ratio);
    if (ok)
        HintBox(QStringLiteral("保存成功！"));
    return ok;
}

// Numbers the listed materials in the order of the grid, so the list should be sorted as wanted
// beforehand. The numbers are worked out and checked before the change starts.
bool TLibraryMan::Renumber(const QString &prefix)
{
    const QList<TResource *> materials = ListedMaterials();
    if (prefix.trimmed().isEmpty() || materials.isEmpty())
        return false;
    const QString p = prefix.trimmed();
    QStringList numbers;
    QSet<QString> listedIds;
    for (int i = 0; i < materials.size(); ++i) {
        // Three digits up to 99 and the plain number from 100 on: prefix A gives A001, A099, A100
        // and, past the thousand, A1000.
        numbers << p + (i + 1 < 100 ? PadPosition(i + 1, 3) : QString::number(i + 1));
        listedIds.insert(materials[i]->ID);
    }
    // A new number of a material that is not renumbered now would make numbers ambiguous.
    TResourceTable *table = GetResourceTable();
    const QSet<QString> wanted(numbers.begin(), numbers.end());
    // Listed materials are left out of the test, as their old numbers are replaced in the same
    // change.
    for (TIoObject *o = table->FirstRecord(true); o; o = table->NextRecord(true))
        if (auto *m = qobject_cast<TResource *>(o); m && !listedIds.contains(m->ID) && wanted.contains(m->ResNo)) {
            HintBox(QStringLiteral("编号“%1”已被材料“%2”使用，请换一个前缀！").arg(m->ResNo, m->Name));
            return false;
        }
    const bool ok = RunChange([&] {
        table->SetBatchFlag(true);
        for (int i = 0; i < materials.size(); ++i) {
            materials[i]->ResNo = numbers[i];
            materials[i]->SetObjState(osModified);
            if (!materials[i]->Save())
                return false;
        }
        table->SetBatchFlag(false);
        return true;
    });
    if (ok)
        RefillRows(materials);
    return ok;
}

bool TLibraryMan::RenumberAsked()
{
    QString prefix;
    if (!InputBox(QStringLiteral("材料编号重排"), QStringLiteral("请输入编号前缀(重排规则：前缀+序号)"), prefix) ||
        prefix.trimmed().isEmpty())
        return false;
    TBusyCursor busy;
    const bool ok = Renumber(prefix);
    if (ok)
        HintBox(QStringLiteral("保存成功！"));
    return ok;
}

// Bit 0 stands for the first text and bit 3 for the last, so 5, which is 1 + 4, gives "预算;采购计划".
// Higher bits are ignored, and 0 gives an empty text.
QString TLibraryMan::MonitorKindText(int bits)
{
    QStringList names;
    const char *const texts[] = {"预算", "申请采购", "采购计划", "采购合同"};
    for (int i = 0; i < 4; ++i)
        if (bits & (1 << i))
            names << QString::fromUtf8(texts[i]);
    return names.join(u';');
}

// Replaces the whole set of bits on each acted material and does not add to it; 0 switches all of
// them off.
bool TLibraryMan::SetMonitorState(int bits)
{
    const QList<TResource *> materials = ActedMaterials();
    if (materials.isEmpty())
        return false;
    const bool ok = RunChange([&] {
        for (TResource *m : materials) {
            m->TakeSnapshot();
            m->BSKKind = bits;
            m->CheckModified();
            if (!m->Save())
                return false;
        }
        return true;
    });
    if (ok)
        RefillRows(materials);
    return ok;
}

// ---- log --------------------------------------------------------------------------------------------------------

void TLibraryMan::WriteLog(const QString &operation, const QString &content) const
{
    // Entries without content are dropped, so an action on a material with a blank name leaves no
    // trace in the log. The operation may be empty, as it is for imports and exports, which put
    // their text into the content.
    if (m_hub && !content.trimmed().isEmpty())
        m_hub->WriteLog(operation, QStringLiteral("材料管理"), content);
}

} // namespace senvara::materials
