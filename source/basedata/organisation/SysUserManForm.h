#pragma once
// "系统用户管理": the roles on the left, the users of the focused role on the right.
#include "basedata/organisation/RightsControl.h"

#include <QWidget>

class QAction;
class QToolBar;
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::organisation {

class TSysUserMan;
class TSysUser;

class TSysUserManForm : public QWidget {
    Q_OBJECT
public:
    explicit TSysUserManForm(QWidget *parent = nullptr);
    ~TSysUserManForm() override;

    void SetManager(TSysUserMan *manager) { m_man = manager; }
    TSysUserMan *Manager() const { return m_man; }
    TRightsControlList &Rights() { return m_rights; }

    QToolBar *tbUsers = nullptr;
    QAction *btnAdd = nullptr;        // "增加"
    QAction *btnUpdate = nullptr;     // "修改"
    QAction *btnDel = nullptr;        // "删除"
    QAction *btnSave = nullptr;       // "保存" (not shown)
    QAction *btnExtraction = nullptr; // "提取角色权限"
    platform::TdxTreeListView *tlUserTypeListView = nullptr;
    platform::TdxTreeList *tlUserTypeList = nullptr;
    platform::TdxTreeListView *tlSysUserListView = nullptr;
    platform::TdxTreeList *tlSysUserList = nullptr;

    void FormShow();
    void btnAddClick();
    void btnUpdateClick();
    void btnDelClick();
    void btnExtractionClick();
    void tlcSysUserListCompetenceButtonClick();
    // A drop on the role grid: the user last focused in the user grid moves to the role of that row.
    void tlUserTypeListDragDrop(platform::TdxTreeListNode *target);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
    TSysUserMan *m_man = nullptr;
    TRightsControlList m_rights;
    TSysUser *m_dragUser = nullptr;
};

} // namespace senvara::organisation
