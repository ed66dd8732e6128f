#pragma once
// "单据审批流程": the approval rule of each document module. The module list on the left (data of
// RuleEditing), the focused module's steps on the right: "审批顺序" (numbered by the window), "审批角色" (a role
// of the role list) and "回退顺序" (the step a disagreement returns to).
#include "flow/RuleEditing.h"

#include <QDialog>

class QAction;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::flow {

class TFlowControlMan;

class TAuditRuleForm : public QDialog {
    Q_OBJECT
public:
    // Every way of closing ends here: unsaved edits are offered for saving first.
    void reject() override;

    explicit TAuditRuleForm(QWidget *parent = nullptr);
    ~TAuditRuleForm() override;

    void SetFlowControl(TFlowControlMan *flow, TReceiptAuditRuleTable *table);
    bool Edited() const { return m_edited; }

    enum { mcName, mcModID };
    enum { fcID, fcSEQ, fcName, fcReturnNo };

    platform::TdxTreeListView *tlReceiptListView = nullptr;
    platform::TdxTreeList *tlReceiptList = nullptr;
    platform::TdxTreeListView *tlAuditFlowListView = nullptr;
    platform::TdxTreeList *tlAuditFlowList = nullptr;
    QToolBar *tbFlow = nullptr;
    QAction *btnAddFlow = nullptr;
    QAction *btnAlterFlow = nullptr;
    QAction *btnSaveFlow = nullptr;
    QAction *btnDelFlow = nullptr;

    void FormShow();
    void btnAddFlowClick();
    void btnDelFlowClick();
    // True when the rule was stored.
    bool btnSaveFlowClick();
    void ShowRuleSteps(platform::TdxTreeListNode *moduleRow);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool SaveRuleSteps(platform::TdxTreeListNode *moduleRow);
    void ReceiptListChanged(platform::TdxTreeListNode *oldNode, platform::TdxTreeListNode *newNode);
    void AskSaveBeforeClose();

    TFlowControlMan *m_flow = nullptr;
    TReceiptAuditRuleTable *m_table = nullptr;
    QStringList m_roles;
    bool m_edited = false;
    bool m_shown = false;
    bool m_refocusing = false;
};

} // namespace senvara::flow
