#pragma once
// Projects: the project table, the project tree of the project list (filtered by the users' browse lists),
// adding, changing, deleting, moving and opening projects, and the information items of a project.
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/ProjectWorkspace.h"
#include "platform/grid/TreeList.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::organisation {

class TSysUser;

// Columns of the information grid.
enum TInfoColumn { icName = 0 /* "名称" */, icValue = 1 /* "值" */ };
void SetupInfoGrid(platform::TdxTreeList &grid);

// The template of every project's information items, "$APPDIR\Conf\ItemInfo.info" expanded.
QString ItemInfoTemplateFile();

class TItemInfoMan : public QObject {
    Q_OBJECT
public:
    explicit TItemInfoMan(TProjectWorkspace *workspace, QObject *parent = nullptr);
    ~TItemInfoMan() override;

    TProjectWorkspace *Workspace() const { return m_workspace; }
    void SetDbOp(db::TIntfDbOp *db) { m_db = db; }
    db::TIntfDbOp *DbOp() const { return m_db; }
    // The tree of the project list (one column showing the project's name; added when the tree has none) and
    // the name/value grid of the information items. Managers work without them too.
    void SetProjectTree(platform::TdxTreeList *tree);
    platform::TdxTreeList *ProjectTree() const { return m_tree; }
    void SetInfoGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *InfoGrid() const { return m_infoGrid; }

    // ---- the table ----
    // A new table of the active projects, children of one parent in SEQ order (the previous table and the
    // tree rows showing its records go). Unless skipWiden, the browse-list column is widened first when needed.
    bool OpenTable(bool skipWiden = false);
    TProjectInfoTable *ProjectTable() const { return m_table.get(); }

    // ---- the tree ----
    // The active projects the logged-in user may see: a project without children is shown when its browse list
    // is empty or names the user; a project below the top level goes with its subtree when its list names
    // others only; a project whose children all went goes too; a top-level project that keeps a child stays.
    void LoadTree();
    // Every active project, whatever the browse lists say.
    void LoadTreeAll();
    // The projects whose name contains the text (letters without regard to case) at the top level, each with
    // its subtree, under the rules of LoadTree; a blank text gives LoadTree.
    void Search(const QString &text);
    TProjectInfo *FocusedProject() const;

    // ---- commands ----
    // The project dialog for a new project (project none) or the given one, then parent, order, save and log;
    // with addNode the project's tree row is made or refreshed and focused. The saved project, or none when
    // cancelled or not saved.
    TProjectInfo *EditProject(platform::TdxTreeListNode *parentNode, TProjectInfo *project, bool addNode);
    // EditProject for the focused row.
    void EditSelected();
    // Marks the focused project deleted (the caller has asked). Refused while it has children, deleted ones
    // included. True when marked.
    bool DeleteSelected();
    // Removes the projects marked deleted with their documents, through the workspace (the caller has asked).
    bool PurgeDeleted();
    // Moves the focused project before its previous sibling (up) or after its next one; both get their new
    // position among the siblings as SEQ.
    void MoveSelected(bool up);
    // A dragged project dropped on another project (it becomes its last child) or on empty space (target none:
    // it becomes a top-level project). True when moved.
    bool MoveProjectTo(platform::TdxTreeListNode *node, platform::TdxTreeListNode *target);
    // The browse list of a project saved ("保存成功!"); false (list unchanged) when the save failed.
    bool SaveProjectRights(TProjectInfo *project, const QString &browseList);
    // Log row "打开工程:" + name, then the workspace opens the project; false when it did not.
    bool OpenProject(TProjectInfo *project);

    // ---- information items ----
    // The information grid shows the named items of the project (cleared for none).
    void ShowInfo(TProjectInfo *project);
    // The named rows of the information grid in the item format; false (bytes untouched) without a grid or rows.
    bool CollectInfo(QByteArray &bytes);
    // "存为默认模板": the rows of the information grid become the template file (asks before replacing it).
    bool SaveInfoTemplate();

    // ---- checks and look-ups ----
    // With a number: name := that depot's name. Without: the depot picker; number and name of the picked depot.
    // True when a depot was found or picked.
    bool LookupDepot(QString &libNo, QString &name);
    // The active project with that number, or none (deleted projects are not found).
    TProjectInfo *FindProjectByNo(const QString &proNo);
    // A new project's number and prefix: both given, and neither used by any project, deleted ones included
    // (their documents stay under the number until the purge removes them).
    bool CheckNewProject(const QString &proNo, const QString &recNo);
    // The workspace's consent to delete a project.
    bool CanDelete(const QString &proNo);
    TSysUser *CurrentUser() const;
    // A project's browse list changed: log, and the workspace refreshes its open project.
    void ProjectChanged(TProjectInfo *project);
    // One log row: number = action, type "工程信息", the content.
    void WriteLog(const QString &action, const QString &content);

private:
    bool EnsureTable();
    void LoadWholeTree(bool browseRules);
    void FillTree(bool prune, const QStringList *topIds);
    platform::TdxTreeListNode *NodeOf(const TProjectInfo *project) const;
    int TopLevelCount();

    TProjectWorkspace *m_workspace = nullptr;
    db::TIntfDbOp *m_db = nullptr;
    QPointer<platform::TdxTreeList> m_tree;
    QPointer<platform::TdxTreeList> m_infoGrid;
    std::unique_ptr<TProjectInfoTable> m_table;
};

} // namespace senvara::organisation
