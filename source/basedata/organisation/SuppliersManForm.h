#pragma once
// "供应商管理": the supplier categories on the left, the suppliers of the focused category on the right, and
// below them the pane of the materials a supplier supplies (docked in by the materials module).
#include "basedata/organisation/RightsControl.h"

#include <QDialog>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::organisation {

class TSuppliersMan;

class TSuppliersManForm : public QDialog {
    Q_OBJECT
public:
    explicit TSuppliersManForm(QWidget *parent = nullptr);
    ~TSuppliersManForm() override;

    // Binds the manager: hands it the tree and the list and opens both tables.
    void SetSuppliersMan(TSuppliersMan *man);
    TSuppliersMan *SuppliersMan() const { return m_man; }
    TRightsControlList &Rights() { return m_rights; }
    // Docks the pane of a supplier's materials under the list (nothing for none). show is called with the
    // focused supplier's ID whenever it changes.
    void DockMatRelationForm(QWidget *pane, std::function<void(const QString &supplierId)> show);
    // Lists only that supplier (every supplier for a blank ID); the caller then shows the form.
    void ShowSupplier(const QString &supplierId);

    // Category toolbar (the same actions in the tree's pop-up menu).
    QToolBar *tbCategory = nullptr;
    QToolButton *btnCategoryAdd = nullptr; // "增加"
    QAction *acAddSibling = nullptr;       // "增加同级节点"
    QAction *acAddChild = nullptr;         // "增加子节点"
    QAction *acCategoryEdit = nullptr;     // "修改"
    QAction *acCategoryDelete = nullptr;   // "删除"
    QAction *acMoveUp = nullptr;           // "上移"
    QAction *acMoveDown = nullptr;         // "下移"
    QMenu *pmCategory = nullptr;
    platform::TdxTreeListView *tlCategoryView = nullptr;
    platform::TdxTreeList *tlCategory = nullptr;
    // Supplier toolbar and pop-up menu.
    QToolBar *tbSupplier = nullptr;
    QAction *acAdd = nullptr;     // "增加"
    QAction *acEdit = nullptr;    // "修改"
    QAction *acDelete = nullptr;  // "删除"
    QAction *acDisable = nullptr; // "停用" (not shown)
    QAction *acRestore = nullptr; // "恢复" (not shown)
    QLineEdit *edtCondition = nullptr;
    QAction *acFind = nullptr;   // "查找"
    QAction *acSearch = nullptr; // "查询" (not shown on the toolbar; in the pop-up menu)
    QAction *acImport = nullptr; // "导入Excel"
    QAction *acExport = nullptr; // "导出Excel"
    QMenu *pmSupplier = nullptr;
    QAction *mnuCopy = nullptr;   // "引用数据"
    QAction *mnuLink = nullptr;   // "建立引用关系"
    QAction *mnuClear = nullptr;  // "清空引用关系"
    QAction *mnuUnlink = nullptr; // "解除引用"
    platform::TdxTreeListView *tlSupplierView = nullptr;
    platform::TdxTreeList *tlSupplier = nullptr;
    QWidget *pnlRelation = nullptr;

    void FormShow();
    // "确定删除？", then the manager's delete.
    void CategoryDeleteClick();
    void DeleteClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CategoryChanged();
    void SupplierChanged();
    void Run(QAction *action, const std::function<void()> &fn);

    TSuppliersMan *m_man = nullptr;
    TRightsControlList m_rights;
    QVBoxLayout *m_relationLayout = nullptr;
    QWidget *m_relationPane = nullptr;
    std::function<void(const QString &)> m_showRelations;
    QString m_shownSupplier;
    bool m_keepList = false; // ShowSupplier's list stays for the next showing
};

} // namespace senvara::organisation
