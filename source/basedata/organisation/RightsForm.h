#pragma once
// "用户角色管理": the roles on the left, the tree of every right of the system on the right.
#include "basedata/organisation/RightsControl.h"

#include <QWidget>

class QAction;
class QComboBox;
class QPushButton;
class QToolBar;
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::organisation {

class TUserTypeMan;
class TUserType;

class TRightsForm : public QWidget {
    Q_OBJECT
public:
    explicit TRightsForm(QWidget *parent = nullptr);
    ~TRightsForm() override;

    void SetManager(TUserTypeMan *manager) { m_man = manager; }
    TUserTypeMan *Manager() const { return m_man; }
    TRightsControlList &Rights() { return m_rights; }
    bool Modified() const { return m_modified; }
    QString CopiedRights() const { return m_copied; }

    // Widgets (tests drive them).
    QToolBar *tbRoles = nullptr;
    QAction *btnAdd = nullptr;    // "增加"
    QAction *btnAlter = nullptr;  // "修改"
    QAction *btnDel = nullptr;    // "删除"
    QAction *btnSave = nullptr;   // "保存" (not shown)
    QAction *btnExport = nullptr; // "导出Excel"
    platform::TdxTreeListView *tlUserTypeListView = nullptr;
    platform::TdxTreeList *tlUserTypeList = nullptr;
    QComboBox *cbPosition = nullptr;      // "系统内置岗位权限："
    QPushButton *btnGetRights = nullptr;  // "取权限"
    QPushButton *btnCopy = nullptr;       // "复制"
    QPushButton *btnPaste = nullptr;      // "粘贴"
    QPushButton *btnSaveRights = nullptr; // "保存当前权限"
    platform::TdxTreeListView *tlRightsView = nullptr;
    platform::TdxTreeList *tlRights = nullptr;

    // Handlers (each runs under the UI guard when reached from a widget).
    void FormShow();
    // True: the form may close (it always may; unsaved rights are saved first when the user says so).
    bool FormCloseQuery();
    void btnAddClick();
    void btnAlterClick();
    void btnDelClick();
    void btnExportClick();
    void btnSaveRightsClick();
    void btnGetRightsClick();
    void btnCopyClick();
    void btnPasteClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_placed = false;
    void RoleChanged(platform::TdxTreeListNode *oldNode, platform::TdxTreeListNode *newNode);
    TUserType *FocusedRole() const;
    bool SaveFocusedRights();

    TUserTypeMan *m_man = nullptr;
    TRightsControlList m_rights;
    QList<TRightsControlList *> m_lists;
    bool m_modified = false;
    bool m_refocusing = false;
    QString m_copied;
};

} // namespace senvara::organisation
