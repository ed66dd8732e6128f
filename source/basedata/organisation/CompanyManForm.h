#pragma once
// The maintenance window of a company register ("供应商管理", "买家管理"): the register's categories on the
// left, the companies of the focused category on the right. Its commands are the register manager's; the
// supplier window adds what suppliers alone have.
#include "basedata/organisation/RightsControl.h"

#include <QDialog>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::organisation {

class TCompanyMan;

class TCompanyManForm : public QDialog {
    Q_OBJECT
public:
    explicit TCompanyManForm(QWidget *parent = nullptr);
    ~TCompanyManForm() override;

    // Binds the manager: the window takes the register's title and columns, hands the manager the tree and the
    // list and opens both tables.
    void SetCompanyMan(TCompanyMan *man);
    TCompanyMan *CompanyMan() const { return m_man; }
    // The window's rights: the supplier window's ("440"-"450"), which guard the buyer window as well.
    TRightsControlList &Rights() { return m_rights; }
    // Lists only that company (every company for a blank ID); the caller then shows the form.
    void ShowCompany(const QString &companyId);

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
    // Company toolbar and pop-up menu.
    QToolBar *tbCompany = nullptr;
    QAction *acAdd = nullptr;     // "增加"
    QAction *acEdit = nullptr;    // "修改"
    QAction *acDelete = nullptr;  // "删除"
    QAction *acDisable = nullptr; // "停用" (not shown)
    QAction *acRestore = nullptr; // "恢复" (not shown)
    QLineEdit *edtCondition = nullptr;
    QAction *acFind = nullptr;   // "查找"
    QAction *acSearch = nullptr; // "查询" (not shown on the toolbar; in the pop-up menu)
    QAction *acExport = nullptr; // "导出Excel"
    QMenu *pmCompany = nullptr;
    platform::TdxTreeListView *tlCompanyView = nullptr;
    platform::TdxTreeList *tlCompany = nullptr;

    void FormShow();
    // "确定删除？", then the manager's delete.
    void CategoryDeleteClick();
    // "增加" of a company: a register without any category yet offers to make one first (when the user may), and the
    // company goes into it.
    void AddClick();
    void DeleteClick();

protected:
    void showEvent(QShowEvent *event) override;
    // The focused company changed (its ID; empty for none).
    virtual void FocusedCompanyChanged(const QString &) {}
    // Runs fn unless the window has no manager or the action is disabled.
    void Run(QAction *action, const std::function<void()> &fn);

    QSplitter *m_right = nullptr; // the company list and whatever a register docks under it

private:
    void CategoryChanged();
    void CompanyChanged();

    TCompanyMan *m_man = nullptr;
    TRightsControlList m_rights;
    bool m_keepList = false; // ShowCompany's list stays for the next showing
};

// "买家管理".
class TBuyerManForm : public TCompanyManForm {
    Q_OBJECT
public:
    explicit TBuyerManForm(QWidget *parent = nullptr);
};

} // namespace senvara::organisation
