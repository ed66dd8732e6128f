/*
 * Keeps the user roles in step between the roles table, the grid showing them and the log. The
 * calls build on each other: SetDbOp comes before OpenRolesTable, and LoadRoleGrid needs both a
 * bound grid and an open table. Each loaded row carries its record and the record points back to
 * its row, so editing and deleting start from the focused row. Changes are saved to the database
 * first and reach the grid only when that succeeded. Rights catalogue and log go through the hub
 * when there is one.
 */
#include "basedata/organisation/UserTypeMan.h"

#include "basedata/organisation/OrganisationDialogs.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridSetup.h"

#include <QSet>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace senvara::organisation {

TUserTypeMan::TUserTypeMan(TOrganisationHub *hub, QObject *parent) : QObject(parent), m_hub(hub) {}

TUserTypeMan::~TUserTypeMan() = default;

bool TUserTypeMan::OpenRolesTable()
{
    // Dropped before the database check, so without a database RolesTable() is null rather than
    // the previous table.
    m_roles.reset();
    if (!m_db)
        return false;
    // The text is a condition: 1=1 holds for every row and is there so that the ordering can
    // follow it.
    m_roles = TIoTable::Create<TUserTypeTable>(m_db, QStringLiteral(" 1=1 ORDER BY SEQ "));
    return m_roles->Open();
}

void TUserTypeMan::SetRoleGrid(TdxTreeList *grid)
{
    m_roleGrid = grid;
    if (!grid)
        return;
    if (grid->columnCount() == 0)
        grid->addColumn(QStringLiteral("系统用户类型"), TdxColumnKind::Text, QStringLiteral("tlcUserTypeName"));
    // Role names change only through the name dialog.
    grid->OnEditing = [](TdxTreeList *, TdxTreeListNode *, int, bool &allow) { allow = false; };
    grid->OnEditChange = nullptr;
    grid->OnEdited = nullptr;
}

bool TUserTypeMan::LoadRoleGrid()
{
    // Old rows go even when nothing can be loaded, so a false result leaves a bound grid empty.
    if (m_roleGrid)
        m_roleGrid->clearNodes();
    if (!m_roleGrid || !m_roles || !m_roles->Active())
        return false;
    m_roleGrid->beginUpdate();
    for (m_roles->First(); !m_roles->Eof(); m_roles->Next()) {
        auto *role = qobject_cast<TUserType *>(m_roles->CurrentRecord());
        if (!role)
            continue;
        TdxTreeListNode *n = m_roleGrid->add();
        n->setValue(0, role->Name);
        n->setRecord(role);
        // Together with setRecord this links row and record both ways; EditRole renews both links
        // after a save.
        role->LinkObject = n;
    }
    m_roleGrid->fullCollapse();
    m_roleGrid->endUpdate();
    PrepareTreeList(m_roleGrid, true);
    return true;
}

TUserType *TUserTypeMan::FocusedRole() const
{
    if (!m_roleGrid || !m_roleGrid->focusedNode())
        return nullptr;
    return m_roleGrid->focusedNode()->recordAs<TUserType>();
}

void TUserTypeMan::EditRole(bool isNew)
{
    if (!m_roleGrid || !m_roles || !m_roles->Active())
        return;
    TUserType *role = nullptr;
    QString name;
    if (!isNew) {
        role = FocusedRole();
        if (!role) {
            HintBox(QStringLiteral("请选中需要修改的节点！"));
            return;
        }
        name = role->Name;
    }
    if (!ShowRoleNameDialog(name))
        return;
    // Repeats until the name is free, blank or the dialog is cancelled; the last two end without a
    // change. Renaming "A" to an existing "B" finds B's record, which is not role, so it clashes;
    // keeping "A" finds only role itself. For a new role, role is still null and every match
    // clashes.
    for (;;) {
        if (name.trimmed().isEmpty())
            return;
        // Another role with that name? (Keeping a role's own name is no clash.)
        TIoObjectArray same;
        m_roles->GetRecords(QStringLiteral("NAME=?"), same, {name});
        bool clash = false;
        for (TIoObject *o : same)
            if (o != role)
                clash = true;
        if (!clash)
            break;
        HintBox(QStringLiteral("名称重复，请重新输入!"));
        if (!ShowRoleNameDialog(name))
            return;
    }

    TdxTreeListNode *row = nullptr;
    if (isNew) {
        role = m_roles->NewRecordAs<TUserType>();
        role->Competence = AllRightsCodes(); // every right that gives; the editor narrows it
        // Seq follows the grid position counted from 1: with three rows a new role gets 4, while
        // renaming the second row stores 2.
        role->Seq = m_roleGrid->count() + 1;
    } else {
        row = m_roleGrid->focusedNode();
        role->Seq = row->index() + 1;
    }
    const QString oldName = role->Name;
    role->Name = name;
    if (!role->Save()) {
        // The grid is still untouched here, so only the record needs undoing: a new one leaves the
        // table's cache, an existing one gets its old name back.
        if (isNew)
            m_roles->Uncache(role);
        else
            role->Name = oldName;
        return;
    }
    if (isNew)
        row = m_roleGrid->add();
    row->setValue(0, role->Name);
    row->setRecord(role);
    role->LinkObject = row;
    m_roleGrid->setFocusedNode(row);
    WriteRoleLog(isNew ? QStringLiteral("增加角色") : QStringLiteral("修改角色"), role->Name);
}

void TUserTypeMan::CheckRoleUnused(const QString &roleId)
{
    if (!m_db)
        return;
    std::unique_ptr<TDataSet> ds =
        m_db->OpenQuery(QStringLiteral("SELECT 1 FROM tbSysUser WHERE SYSUSERTYPEID=?"), {roleId});
    if (ds && !ds->IsEmpty()) {
        HintBox(QStringLiteral("请先删除该角色下面的账号！"));
        // Abort() leaves DeleteRole as well, which has no result to test and would otherwise go on
        // to delete the role.
        Abort();
    }
}

void TUserTypeMan::DeleteRole()
{
    if (!m_roleGrid)
        return;
    TdxTreeListNode *row = m_roleGrid->focusedNode();
    if (!row)
        return;
    TUserType *role = row->recordAs<TUserType>();
    if (role) {
        CheckRoleUnused(role->ID);
        // Copied first because the log entry is written after the delete.
        const QString name = role->Name;
        if (role->Delete())
            WriteRoleLog(QStringLiteral("删除角色"), QStringLiteral("删除") + name + QStringLiteral("角色"));
        else
            return; // the role is still there: keep its row
    }
    m_roleGrid->deleteNode(row);
}

void TUserTypeMan::CollectRights(QList<TRightsControlList *> &lists)
{
    if (m_hub)
        m_hub->CollectRights(lists);
    else
        CollectAllRights(lists);
}

QString TUserTypeMan::AllRightsCodes()
{
    QList<TRightsControlList *> lists;
    CollectRights(lists);
    return GrantableRightsCodes(lists);
}

TSysUser *TUserTypeMan::LoggedInUser() const
{
    return m_hub ? m_hub->LoggedInUser() : nullptr;
}

void TUserTypeMan::WriteRoleLog(const QString &verb, const QString &content)
{
    if (m_hub && !content.trimmed().isEmpty())
        m_hub->WriteLog(QString(), QStringLiteral("权限角色管理"), content);
}

bool TUserTypeMan::SaveRoleRights(TUserType *role, const QString &rightsText)
{
    if (!role)
        return false;
    const QString old = role->Competence;
    // Save() writes what the record holds, so the new text must be set before it and taken back if
    // it fails.
    role->Competence = rightsText;
    if (role->Save())
        return true;
    role->Competence = old;
    return false;
}

} // namespace senvara::organisation
