#pragma once
// Roles: the roles table, the role grid of the rights editor, adding, renaming and deleting roles.
#include "basedata/organisation/OrganisationHub.h"
#include "basedata/organisation/OrganisationTables.h"

#include <QObject>
#include <memory>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::organisation {

class TUserTypeMan : public QObject {
    Q_OBJECT
public:
    explicit TUserTypeMan(TOrganisationHub *hub, QObject *parent = nullptr);
    ~TUserTypeMan() override;

    TOrganisationHub *Hub() const { return m_hub; }
    void SetDbOp(db::TIntfDbOp *db) { m_db = db; }
    db::TIntfDbOp *DbOp() const { return m_db; }

    // Replaces the roles table by a new one over every role, " 1=1 ORDER BY SEQ ".
    bool OpenRolesTable();
    TUserTypeTable *RolesTable() const { return m_roles.get(); }
    // Binds the role grid (one column with the role names; added when the grid has none).
    void SetRoleGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *RoleGrid() const { return m_roleGrid; }
    // One row per role in table order, showing Name and carrying the record. False without grid or table.
    bool LoadRoleGrid();
    // The role of the focused row of the role grid, or none.
    TUserType *FocusedRole() const;

    // "增加" (isNew) and "修改": the role name dialog; the name must not be another role's.
    void EditRole(bool isNew);
    // "删除" (the caller has asked for confirmation): refused while users belong to the role.
    void DeleteRole();
    // Shows "请先删除该角色下面的账号！" and aborts silently when a user belongs to the role.
    void CheckRoleUnused(const QString &roleId);

    void CollectRights(QList<TRightsControlList *> &lists);
    // Every code of every rights list, each once and followed by ";" (group headers and in-code rights
    // included), without the restricting rights, which are given one by one.
    QString AllRightsCodes();
    TSysUser *LoggedInUser() const;
    void WriteRoleLog(const QString &verb, const QString &content);

    // Stores a role's rights text; false (text restored) when the save fails.
    bool SaveRoleRights(TUserType *role, const QString &rightsText);

private:
    TOrganisationHub *m_hub = nullptr;
    db::TIntfDbOp *m_db = nullptr;
    std::unique_ptr<TUserTypeTable> m_roles;
    platform::TdxTreeList *m_roleGrid = nullptr;
};

} // namespace senvara::organisation
