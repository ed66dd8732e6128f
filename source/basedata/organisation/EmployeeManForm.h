#pragma once
// "员工管理": the department tree on the left, the employees of the focused department on the right.
#include "basedata/organisation/RightsControl.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::organisation {

class TEmployeeMan;

class TEmployeeManForm : public QDialog {
    Q_OBJECT
public:
    explicit TEmployeeManForm(QWidget *parent = nullptr);
    ~TEmployeeManForm() override;

    // Binds the manager: opens both tables and hands it the tree and the grid.
    void SetEmployeeMan(TEmployeeMan *man);
    TEmployeeMan *EmployeeMan() const { return m_man; }
    TRightsControlList &Rights() { return m_rights; }

    // Department toolbar.
    QToolBar *tbDepart = nullptr;
    QToolButton *btnDepartAdd = nullptr; // "增加" with the menu below
    QAction *acAddSibling = nullptr;     // "增加节点"
    QAction *acAddChild = nullptr;       // "增加子节点"
    QAction *acDepartEdit = nullptr;     // "修改"
    QAction *acDepartDelete = nullptr;   // "删除"
    QAction *acMoveUp = nullptr;         // "上移"
    QAction *acMoveDown = nullptr;       // "下移"
    platform::TdxTreeListView *tlDepartView = nullptr;
    platform::TdxTreeList *tlDepart = nullptr;
    // Employee toolbar.
    QToolBar *tbEmployee = nullptr;
    QAction *acEmployeeAdd = nullptr;    // "增加"
    QAction *acEmployeeEdit = nullptr;   // "修改"
    QAction *acEmployeeDelete = nullptr; // "删除"
    QAction *acDisable = nullptr;        // "停用"
    QAction *acRestore = nullptr;        // "恢复"
    QLineEdit *edtFind = nullptr;        // the text of "查找"
    QAction *acFind = nullptr;           // "查找"
    QAction *acImport = nullptr;         // "导入Excel"
    QAction *acExport = nullptr;         // "导出Excel"
    QAction *acFingerprint = nullptr;    // "指纹仪"
    platform::TdxTreeListView *tlEmployeeView = nullptr;
    platform::TdxTreeList *tlEmployee = nullptr;

    void FormShow();
    void DepartEditClick();
    // "是否确认删除该类！", then the manager's delete.
    void DepartDeleteClick();
    // "确定删除？", then the manager's delete.
    void EmployeeDeleteClick();
    void FindClick();
    void FingerprintClick();

protected:
    void showEvent(QShowEvent *event) override;
    // The clerk comes back to the window: what other clerks saved meanwhile is read (the department stays).
    bool event(QEvent *event) override;

private:
    // Both tables read and the tree rebuilt, the department of that identifier focused (else the first).
    void ReadAgain(const QString &departmentId);
    void DepartChanged();
    void Run(QAction *action, const std::function<void()> &fn);

    TEmployeeMan *m_man = nullptr;
    TRightsControlList m_rights;
    platform::TdxTreeListNode *m_findNode = nullptr;
    QString m_findText;
};

} // namespace senvara::organisation
