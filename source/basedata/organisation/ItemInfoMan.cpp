/*
 * Keeps a tree of projects in step with a database table of active projects, and runs the commands
 * on them: add, edit, delete, reorder, move, find and open. Loading always replaces the table,
 * then FillTree indexes its records by parent and builds the rows recursively, dropping those the
 * browse lists hide. Rows and records point at each other, so the rows must be cleared before the
 * table goes. Most commands change the record in memory, save it, and put the old value back if
 * saving fails; the tree is touched only after the save has succeeded.
 */
#include "basedata/organisation/ItemInfoMan.h"

#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridSetup.h"
#include "util/PathUtils.h"
#include "util/StreamCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

using namespace senvara::platform;
using namespace senvara::toolkit;
using namespace senvara::util;
using namespace senvara::db;

namespace senvara::organisation {

namespace {

// In SQL, DISABLE<>1 is not true for a null, so without the second test projects that never had
// the flag set would vanish. The parentheses keep the OR together when another condition is joined
// with AND.
const char kActiveProjects[] = "(DISABLE<>1 OR DISABLE IS NULL)";
// Starts with a blank because it is appended directly to a condition. A null SEQ sorts as 0, and
// ID settles the order of siblings with equal SEQ.
const char kTreeOrder[] = " ORDER BY PARENTID, COALESCE(SEQ,0), ID";
const char kTopLevel[] = "-1";

// Links both ways, row to record and record to row; RemoveNode undoes the second link.
void ShowNode(TdxTreeListNode *node, TProjectInfo *project)
{
    node->setValue(0, project->Name);
    node->setRecord(project);
    project->LinkObject = node;
}

// Removes a node with its subtree; the records forget the rows that showed them.
void RemoveNode(TdxTreeListNode *node)
{
    // Relies on getNext visiting the whole subtree first: the first node that does not have this
    // one as an ancestor ends the walk. The links are cleared before remove() because the records
    // are reached through the rows.
    for (TdxTreeListNode *n = node; n; n = n->getNext()) {
        if (n != node && !n->hasAsParent(node))
            break;
        if (auto *p = n->recordAs<TProjectInfo>())
            p->LinkObject = nullptr;
    }
    node->remove();
}

bool Admits(const TdxTreeListNode *node, const QString &userName)
{
    // A row without a project record has no browse list and is let through.
    const auto *p = node->recordAs<TProjectInfo>();
    return !p || BrowseListAdmits(p->Rights, userName);
}

// The browse rules for one filled node (the node itself may go). A node that got children is a container: it
// goes when none of them is left, so a parent whose projects are all hidden is neither shown nor opened.
void Prune(TdxTreeListNode *node, bool gotChildren, const QString &userName)
{
    // A leaf is judged by its own browse list.
    if (!gotChildren) {
        if (!Admits(node, userName))
            RemoveNode(node);
        return;
    }
    // Counts down because each removal shifts the indexes of the later siblings. A container's own
    // list is tested only here, by its parent. So a top-level A that names others stays while it
    // keeps a visible child B, but the same A below a project Z is removed together with B.
    for (int i = node->count() - 1; i >= 0; --i)
        if (!Admits(node->item(i), userName))
            RemoveNode(node->item(i));
    if (!node->hasChildren())
        RemoveNode(node);
}

using TChildren = QHash<QString, QVector<TProjectInfo *>>;

// State shared by the whole recursion. Level adds the children of one parent and Add makes one row
// and calls Level for it, so a subtree is complete, and already pruned, before its top row is
// judged.
struct TTreeFill {
    TdxTreeList &tree;
    const TChildren &children;
    bool prune;
    QString userName;
    QSet<QString> path; // the IDs of the rows above: a project never shows below itself

    // The projects below parentId; returns how many were added (some may have gone again).
    int Level(TdxTreeListNode *parent, const QString &parentId)
    {
        int added = 0;
        // An ID without children yields an empty list, which ends the recursion. Keys are upper
        // case here and in FillTree, so IDs that differ only in case still match.
        for (TProjectInfo *p : children.value(parentId.toUpper()))
            added += Add(parent, p) ? 1 : 0;
        return added;
    }
    bool Add(TdxTreeListNode *parent, TProjectInfo *p)
    {
        const QString key = p->ID.toUpper();
        // Stops loops in the data. If A has parent B and B has parent A, a search that finds A
        // shows A, then B, and the second A is refused instead of recursing forever.
        if (path.contains(key))
            return false;
        TdxTreeListNode *node = parent ? parent->addChild() : tree.add();
        ShowNode(node, p);
        path.insert(key);
        // Counts children added, including those pruned since. With two children added and both
        // hidden the count is 2, so Prune treats the node as an empty container and removes it,
        // even if its own list admits the user.
        const int children = Level(node, p->ID);
        // Only ancestors are barred, so the project may appear again in another branch, as when a
        // search finds both a project and its child.
        path.remove(key);
        // The node may no longer exist after this call and must not be used below it.
        if (prune)
            Prune(node, children > 0, userName);
        return true;
    }
};

} // namespace

void SetupInfoGrid(TdxTreeList &grid)
{
    // The columns are rebuilt in this order because icName and icValue address them as 0 and 1.
    grid.clearColumns();
    grid.addColumn(QStringLiteral("名称"), TdxColumnKind::Text, QStringLiteral("tlcInfoName"))->setWidth(120);
    grid.addColumn(QStringLiteral("值"), TdxColumnKind::Text, QStringLiteral("tlcInfoValue"))->setWidth(200);
    grid.setOption(aoAutoSort, false);
}

QString ItemInfoTemplateFile()
{
    return ExpandPath(QStringLiteral("$APPDIR\\Conf\\ItemInfo.info"));
}

TItemInfoMan::TItemInfoMan(TProjectWorkspace *workspace, QObject *parent) : QObject(parent), m_workspace(workspace) {}

TItemInfoMan::~TItemInfoMan()
{
    // The rows hold records of m_table, which is destroyed after this body, so they go first.
    // m_tree is a QPointer and is null if the tree was destroyed earlier.
    if (m_tree)
        m_tree->clearNodes();
}

void TItemInfoMan::SetProjectTree(TdxTreeList *tree)
{
    m_tree = tree;
    // A tree that already has columns keeps its own layout.
    if (tree && tree->columnCount() == 0) {
        tree->addColumn(QStringLiteral("项目名称"), TdxColumnKind::Text, QStringLiteral("tlcName"))->setReadOnly(true);
        tree->setOption(aoAutoSort, false);
    }
}

void TItemInfoMan::SetInfoGrid(TdxTreeList *grid)
{
    m_infoGrid = grid;
    if (grid && grid->columnCount() == 0)
        SetupInfoGrid(*grid);
}

TSysUser *TItemInfoMan::CurrentUser() const
{
    return m_workspace ? m_workspace->LoggedInUser() : nullptr;
}

void TItemInfoMan::WriteLog(const QString &action, const QString &content)
{
    if (m_workspace)
        m_workspace->WriteLog(action, QStringLiteral("工程信息"), content);
}

// ---- the table -------------------------------------------------------------------------------------------------

bool TItemInfoMan::OpenTable(bool skipWiden)
{
    if (m_tree)
        m_tree->clearNodes(); // its rows carry records of the table about to go
    // The old table goes even when no database is set, so a failed call leaves no table behind.
    // Callers must not keep project pointers across this call.
    m_table.reset();
    if (!m_db)
        return false;
    if (!skipWiden)
        WidenProjectRights(*m_db);
    m_table = TIoTable::Create<TProjectInfoTable>(m_db, QString::fromLatin1(kActiveProjects) +
                                                            QString::fromLatin1(kTreeOrder));
    return m_table->Open();
}

bool TItemInfoMan::EnsureTable()
{
    // Reuses the open table, which leaves the tree alone; only a missing or closed table is
    // reopened, and that empties the tree.
    if (m_table && m_table->Active())
        return true;
    return OpenTable(false);
}

// ---- the tree --------------------------------------------------------------------------------------------------

void TItemInfoMan::FillTree(bool prune, const QStringList *topIds)
{
    // One pass builds both indexes. Each list of children keeps the table's order, so siblings
    // come out by SEQ without another sort. The caller must have opened the table and checked the
    // tree.
    TChildren children;
    QHash<QString, TProjectInfo *> byId;
    for (m_table->First(); !m_table->Eof(); m_table->Next()) {
        auto *p = qobject_cast<TProjectInfo *>(m_table->CurrentRecord());
        if (!p)
            continue;
        children[p->ParentID.toUpper()].append(p);
        byId.insert(p->ID.toUpper(), p);
    }
    m_table->First();
    const TSysUser *user = CurrentUser();
    // Without a logged-in user the browse lists are checked against an empty name.
    TTreeFill fill{*m_tree, children, prune, user ? user->SysUserName : QString(), {}};
    m_tree->beginUpdate();
    m_tree->clearNodes();
    // No list means the whole tree from the top level down; an empty list means an empty tree. A
    // project whose parent is not loaded cannot be reached from the top level, but a search can
    // still show it.
    if (!topIds) {
        fill.Level(nullptr, QString::fromLatin1(kTopLevel));
    } else {
        // IDs that are not among the loaded records are skipped.
        for (const QString &id : *topIds)
            if (TProjectInfo *p = byId.value(id.toUpper()))
                fill.Add(nullptr, p);
    }
    m_tree->endUpdate();
    PrepareTreeList(m_tree, true);
}

void TItemInfoMan::LoadTree()
{
    LoadWholeTree(true);
}

void TItemInfoMan::LoadTreeAll()
{
    LoadWholeTree(false);
}

void TItemInfoMan::LoadWholeTree(bool browseRules)
{
    // The list of every project opens the table without widening the browse-list column first.
    if (!m_tree || !OpenTable(!browseRules))
        return;
    FillTree(browseRules, nullptr);
    if (m_tree->topNode())
        m_tree->setFocusedNode(m_tree->topNode());
}

void TItemInfoMan::Search(const QString &text)
{
    if (!m_tree)
        return;
    if (text.trimmed().isEmpty()) {
        LoadTree();
        return;
    }
    // Reopened so that the IDs found below are matched with freshly read records.
    if (!OpenTable(false))
        return;
    QStringList ids;
    // The condition and order are those of the table itself, so hits keep the tree's order. The
    // text travels as a parameter and not as part of the SQL.
    m_table->GetIDs(QString::fromLatin1(kActiveProjects) + QStringLiteral(" AND ") +
                        m_db->Dialect().ILikeExpr(QStringLiteral("NAME")) + QString::fromLatin1(kTreeOrder),
                    ids, {TSqlDialect::LikePattern(text, true)});
    FillTree(true, &ids);
    m_tree->fullExpand();
    if (m_tree->topNode())
        m_tree->setFocusedNode(m_tree->topNode());
}

TProjectInfo *TItemInfoMan::FocusedProject() const
{
    if (!m_tree || !m_tree->focusedNode())
        return nullptr;
    return m_tree->focusedNode()->recordAs<TProjectInfo>();
}

TdxTreeListNode *TItemInfoMan::NodeOf(const TProjectInfo *project) const
{
    if (!m_tree || !project)
        return nullptr;
    TdxTreeListNode *found = nullptr;
    m_tree->forEachNode([&](TdxTreeListNode *n) {
        // The walk goes on after a hit, so the test on found keeps the first one. Records are
        // compared by address: a copy of the project finds nothing.
        if (!found && n->record() == project)
            found = n;
    });
    return found;
}

int TItemInfoMan::TopLevelCount()
{
    // With a tree this counts the top-level rows it shows; without one the table is scanned, which
    // needs it open and moves its cursor.
    if (m_tree)
        return m_tree->count();
    int n = 0;
    for (m_table->First(); !m_table->Eof(); m_table->Next())
        if (auto *p = qobject_cast<TProjectInfo *>(m_table->CurrentRecord()))
            n += p->ParentID == QLatin1String(kTopLevel) ? 1 : 0;
    m_table->First();
    return n;
}

// ---- commands --------------------------------------------------------------------------------------------------

TProjectInfo *TItemInfoMan::EditProject(TdxTreeListNode *parentNode, TProjectInfo *project, bool addNode)
{
    if (!EnsureTable())
        return nullptr;
    const bool editing = project != nullptr;
    // Copied before the dialog opens, so that a failed save can restore everything the dialog
    // changed.
    const std::unique_ptr<TIoObject> before = editing ? project->Clone() : nullptr;
    TProjectInfo *p = project;
    // For a new project p goes in as null and must come back set.
    if (!ShowProjectDialog(m_table.get(), p, this) || !p)
        return nullptr;
    const auto *parent = parentNode ? parentNode->recordAs<TProjectInfo>() : nullptr;
    QString action;
    if (parent) {
        p->ParentID = parent->ID;
        // A new project goes last: below a parent with 3 rows it gets SEQ 4.
        p->SEQ = parentNode->count() + 1;
        action = editing ? QStringLiteral("修改子工程") : QStringLiteral("增加子工程");
    } else {
        p->ParentID = QString::fromLatin1(kTopLevel);
        p->SEQ = TopLevelCount() + 1;
        action = editing ? QStringLiteral("修改工程") : QStringLiteral("增加工程");
    }
    // After a failed save an edited record gets its old values back, and a new one is taken out of
    // the table's cache so it does not linger as if it were stored.
    if (!p->Save()) { // the data layer has told the user
        if (editing)
            p->Assign(*before);
        else
            m_table->Uncache(p);
        return nullptr;
    }
    WriteLog(action, p->ProNo + QLatin1Char('/') + p->Name);
    if (addNode && m_tree) {
        // An edited project normally has a row, which is refreshed; a new one gets its row here.
        TdxTreeListNode *node = NodeOf(p);
        if (!node)
            node = parentNode ? parentNode->addChild() : m_tree->add();
        ShowNode(node, p);
        m_tree->setFocusedNode(node);
    }
    return p;
}

void TItemInfoMan::EditSelected()
{
    if (!m_tree || !m_tree->focusedNode())
        return;
    TdxTreeListNode *node = m_tree->focusedNode();
    // The row's present parent is passed on, so editing leaves the project under the same parent.
    if (auto *p = node->recordAs<TProjectInfo>())
        EditProject(node->parent(), p, true);
}

bool TItemInfoMan::CanDelete(const QString &proNo)
{
    return !m_workspace || m_workspace->CanDeleteProject(proNo);
}

bool TItemInfoMan::DeleteSelected()
{
    if (!m_table || !m_tree || !m_db)
        return false;
    TdxTreeListNode *node = m_tree->focusedNode();
    auto *p = node ? node->recordAs<TProjectInfo>() : nullptr;
    if (!p)
        return false;
    // Deleted children count too: they stay until the purge.
    if (node->hasChildren() ||
        m_db->QueryValue(QStringLiteral("SELECT 1 FROM tbProjectInfo WHERE PARENTID=?"), {p->ID}).isValid()) {
        // The query has no DISABLE condition and reads the database, so it also finds children
        // stored since the tree was filled.
        HintBox(QStringLiteral("请先删除子项！"));
        return false;
    }
    if (!CanDelete(p->ProNo))
        return false;
    m_db->BeginTrans();
    // Only the flag is set; the database row remains until the purge.
    p->Disable = 1;
    if (!p->Save()) {
        p->Disable = 0;
        m_db->RollbackTrans();
        return false;
    }
    try {
        m_db->CommitTrans();
    } catch (...) {
        // A failed commit must not leave the record marked as deleted in memory; the exception
        // still reaches the caller.
        p->Disable = 0;
        throw;
    }
    WriteLog(QStringLiteral("删除工程"), p->ProNo + QLatin1Char('/') + p->Name);
    RemoveNode(node);
    // With no project left, the items of the last one must not stay on display.
    if (m_tree->count() == 0 && m_infoGrid)
        m_infoGrid->clearNodes();
    return true;
}

bool TItemInfoMan::PurgeDeleted()
{
    if (!m_workspace || !m_workspace->PurgeDeletedProjects())
        return false;
    HintBox(QStringLiteral("清除成功，请重新重算库存！"));
    return true;
}

void TItemInfoMan::MoveSelected(bool up)
{
    TdxTreeListNode *node = m_tree ? m_tree->focusedNode() : nullptr;
    if (!node) {
        HintBox(QStringLiteral("请选中一行再进行操作！"));
        return;
    }
    TdxTreeListNode *other = up ? node->prevSibling() : node->nextSibling();
    auto *a = node->recordAs<TProjectInfo>();
    auto *b = other ? other->recordAs<TProjectInfo>() : nullptr;
    if (!a || !b || !m_db)
        return;
    const int seqA = a->SEQ, seqB = b->SEQ;
    // Each project takes the other's position instead of its SEQ, because swapping two equal SEQ
    // values would change nothing. Moving the row at index 2 up gives it SEQ 1 and its neighbour
    // SEQ 2.
    a->SEQ = other->index();
    b->SEQ = node->index();
    m_db->BeginTrans();
    // Both saves share one transaction: if the second fails, the rollback also undoes the first,
    // and both records get their old SEQ back.
    if (!a->Save() || !b->Save()) {
        a->SEQ = seqA;
        b->SEQ = seqB;
        m_db->RollbackTrans();
        return;
    }
    try {
        m_db->CommitTrans();
    } catch (...) {
        a->SEQ = seqA;
        b->SEQ = seqB;
        throw;
    }
    // Insert places a row before the given one, so moving down is done by putting the next sibling
    // before the focused row.
    if (up)
        node->moveTo(other, TdxNodeAttachMode::Insert);
    else
        other->moveTo(node, TdxNodeAttachMode::Insert);
    m_tree->setFocusedNode(node);
}

bool TItemInfoMan::MoveProjectTo(TdxTreeListNode *node, TdxTreeListNode *target)
{
    auto *p = node ? node->recordAs<TProjectInfo>() : nullptr;
    // Dropping a project on itself or inside its own subtree would make it its own ancestor.
    if (!p || target == node || (target && target->hasAsParent(node)))
        return false;
    if (node->hasChildren()) {
        HintBox(QStringLiteral("有子节点不允许移动！"));
        return false;
    }
    const auto *to = target ? target->recordAs<TProjectInfo>() : nullptr;
    if (target && !to)
        return false;
    const QString old = p->ParentID;
    p->ParentID = to ? to->ID : QString::fromLatin1(kTopLevel);
    if (!p->Save()) {
        p->ParentID = old;
        return false;
    }
    // The row moves only once the new parent is stored, so a failed save leaves the tree as it
    // was.
    node->moveTo(target, target ? TdxNodeAttachMode::AddChild : TdxNodeAttachMode::Add);
    return true;
}

bool TItemInfoMan::SaveProjectRights(TProjectInfo *project, const QString &browseList)
{
    if (!project)
        return false;
    const QString old = project->Rights;
    project->Rights = browseList;
    if (!project->Save()) {
        project->Rights = old;
        return false;
    }
    HintBox(QStringLiteral("保存成功!"));
    ProjectChanged(project);
    return true;
}

bool TItemInfoMan::OpenProject(TProjectInfo *project)
{
    if (!project || !m_workspace)
        return false;
    // Logged before opening, so an attempt that fails is recorded too. Here the project number
    // stands where WriteLog puts the action.
    m_workspace->WriteLog(project->ProNo, QStringLiteral("工程信息"), QStringLiteral("打开工程:") + project->Name);
    return m_workspace->OpenProject(project);
}

void TItemInfoMan::ProjectChanged(TProjectInfo *project)
{
    if (!project)
        return;
    WriteLog(QStringLiteral("修改浏览权限"), project->ProNo + QLatin1Char('/') + project->Name);
    if (m_workspace)
        m_workspace->UpdateCurrentProject(project);
}

// ---- information items -------------------------------------------------------------------------------------

void TItemInfoMan::ShowInfo(TProjectInfo *project)
{
    if (!m_infoGrid)
        return;
    m_infoGrid->beginUpdate();
    m_infoGrid->clearNodes();
    if (project) {
        TInfoStream items;
        try {
            items.LoadFromStream(project->Info);
        } catch (const EStreamError &) {
            items.Clear(); // unreadable items show as none
        }
        for (int i = 0; i < items.Count(); ++i) {
            const TInfoItem *item = items.Item(i);
            if (item->Name.trimmed().isEmpty())
                continue;
            TdxTreeListNode *row = m_infoGrid->add();
            row->setValue(icName, item->Name);
            row->setValue(icValue, item->Value);
        }
    }
    m_infoGrid->endUpdate();
    PrepareTreeList(m_infoGrid, true);
}

bool TItemInfoMan::CollectInfo(QByteArray &bytes)
{
    if (!m_infoGrid || m_infoGrid->count() == 0)
        return false;
    // Writes a value still being typed in a cell to its row; otherwise the loop would read the old
    // text.
    m_infoGrid->postEditor();
    TInfoStream items;
    for (int i = 0; i < m_infoGrid->count(); ++i) {
        const TdxTreeListNode *row = m_infoGrid->item(i);
        const QString name = row->text(icName).trimmed();
        if (!name.isEmpty())
            items.SetValue(name, row->text(icValue));
    }
    items.SaveToStream(bytes);
    // True whenever the grid has rows, even if none of them has a name.
    return true;
}

bool TItemInfoMan::SaveInfoTemplate()
{
    const QString path = ItemInfoTemplateFile();
    if (QFile::exists(path) && AskDestructive(path + QStringLiteral("已存在，是否覆盖？")) == mrNo)
        return false;
    QByteArray bytes;
    CollectInfo(bytes); // a grid without rows gives an empty file
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous template intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        RaiseError(QStringLiteral("无法写入文件：") + path);
    return true;
}

// ---- checks and look-ups ---------------------------------------------------------------------------------------

bool TItemInfoMan::LookupDepot(QString &libNo, QString &name)
{
    if (!m_workspace)
        return false;
    // A given number is only looked up and stays unchanged; an empty name means there is no such
    // depot.
    if (!libNo.trimmed().isEmpty()) {
        name = m_workspace->DepotName(libNo);
        return !name.isEmpty();
    }
    return m_workspace->PickDepot(libNo, name);
}

TProjectInfo *TItemInfoMan::FindProjectByNo(const QString &proNo)
{
    if (proNo.trimmed().isEmpty() || !EnsureTable())
        return nullptr;
    QStringList ids;
    m_table->GetIDs(QStringLiteral("PRONO=? AND ") + QString::fromLatin1(kActiveProjects) +
                        QString::fromLatin1(kTreeOrder),
                    ids, {proNo});
    if (ids.isEmpty())
        return nullptr;
    // The IDs come from the database but the records from the loaded table, so a project stored in
    // between is missing at first. The reopening that then follows empties the tree and replaces
    // all records.
    TIoObject *found = m_table->FindByID(ids.first());
    if (!found && OpenTable(true)) // added since the table was read
        found = m_table->FindByID(ids.first());
    return qobject_cast<TProjectInfo *>(found);
}

bool TItemInfoMan::CheckNewProject(const QString &proNo, const QString &recNo)
{
    const QString number = proNo.trimmed(), prefix = recNo.trimmed();
    if (number.isEmpty()) {
        HintBox(QStringLiteral("项目编号不能为空！"));
        return false;
    }
    if (prefix.isEmpty()) {
        HintBox(QStringLiteral("项目单号前缀不能为空！"));
        return false;
    }
    // Raised as an error, since returning false would look like a rejected number or prefix.
    if (!EnsureTable())
        RaiseError(QStringLiteral("数据库未连接。"));
    // Deleted projects count: their documents keep the number until the purge removes them by it.
    if (m_db->QueryValue(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE PRONO=?"), {number}).isValid()) {
        HintBox(QStringLiteral("此项目编号已存在！"));
        return false;
    }
    if (m_db->QueryValue(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE RECNO=?"), {prefix}).isValid()) {
        HintBox(QStringLiteral("此项目单号前缀已存在！"));
        return false;
    }
    return true;
}

} // namespace senvara::organisation
