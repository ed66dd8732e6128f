#pragma once
// "消息通知流程配置": the notification-flow steps (tbMessageRule). Each row names a module (a choice of the
// first 21 approval modules), its step number, previous and next step numbers, and the roles and users chosen in
// pop-up check lists. Rows change only in edit mode ("增加" or "修改"); "保存" stores the rows and removes the
// deleted ones in one transaction.
#include "flow/RuleEditing.h"

#include <QDialog>
#include <memory>

class QAction;
class QToolBar;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::flow {

// The pop-up check list of the role and user cells: one row per entry (ID hidden, name, tick).
class TCheckListPopup : public QDialog {
    Q_OBJECT
public:
    // entries: (id, name); ticked are those whose id is an entry of idText.
    TCheckListPopup(const QString &nameCaption, const QList<QPair<QString, QString>> &entries, const QString &idText,
                    QWidget *parent = nullptr);
    // The ids of the ticked entries, each followed by ";", in list order.
    QString SelectionText() const { return m_selection; }
    // Ticks or unticks a row as a click on its check box does.
    void Toggle(int row, bool ticked);

    enum { ccID, ccName, ccCheck };
    platform::TdxTreeListView *tlListView = nullptr;
    platform::TdxTreeList *tlList = nullptr;

private:
    void Recompute();
    QString m_selection;
};

class TMsgFlowForm : public QDialog {
    Q_OBJECT
public:
    // Every way of closing ends here: unsaved edits are offered for saving first.
    void reject() override;

    explicit TMsgFlowForm(QWidget *parent = nullptr);
    ~TMsgFlowForm() override;

    void SetDbOp(db::TIntfDbOp *dbOp) { m_dbOp = dbOp; }
    bool EditMode() const { return m_editMode; }
    // Ids of the stored rows removed from the grid, waiting for the next save in edit mode.
    const QStringList &DeletionQueue() const { return m_deleted; }

    enum { fcID, fcSEQ, fcStepName, fcStepNo, fcRoleInfo, fcUserInfo, fcPriorStepNo, fcNextStepNo };

    QToolBar *tbFlow = nullptr;
    QAction *btnAddFlow = nullptr;
    QAction *btnAlterFlow = nullptr;
    QAction *btnSaveFlow = nullptr;
    QAction *btnDelFlow = nullptr;
    platform::TdxTreeListView *tlFlowListView = nullptr;
    platform::TdxTreeList *tlFlowList = nullptr;

    void FormShow();
    void btnAddFlowClick();
    void btnAlterFlowClick();
    void btnDelFlowClick();
    // SaveMsgFlow: nothing unless the rules are open and edit mode is on.
    void btnSaveFlowClick();
    // The pop-up of the role (or user) cell of a row.
    void RoleInfoPopup(platform::TdxTreeListNode *node);
    void UserInfoPopup(platform::TdxTreeListNode *node);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void InfoPopup(platform::TdxTreeListNode *node, int column);

    db::TIntfDbOp *m_dbOp = nullptr;
    std::unique_ptr<TMessageRuleTable> m_rules;
    QList<QPair<QString, QString>> m_roles; // (id, name) in the order of SEQ
    QList<QPair<QString, QString>> m_users; // (id, display name)
    QStringList m_deleted;
    QString m_editStart; // the cell text when an edit began
    bool m_editMode = false;
    bool m_shown = false;
};

} // namespace senvara::flow
