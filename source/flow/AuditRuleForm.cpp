/*
 * Edits the approval steps of each document module: modules on the left, the steps of the focused
 * one on the right. FormShow loads roles and modules once, and each change of module loads its
 * steps from the rule table into the grid. Edits live only in the grid and set m_edited until
 * SaveRuleSteps writes them back, so leaving a module or closing the window asks first.
 * SetFlowControl has to supply the table before the first showing, or the steps stay empty and
 * nothing can be saved.
 */
#include "flow/AuditRuleForm.h"

#include "flow/FlowControlMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolBar>
#include <QVBoxLayout>

namespace senvara::flow {

using namespace senvara::platform;

TAuditRuleForm::TAuditRuleForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAuditRuleForm"));
    setWindowTitle(QStringLiteral("单据审批流程"));
    SetPanelColour(this, QColor(213, 230, 250));
    resize(620, 480);

    auto *layout = new QHBoxLayout(this);
    tlReceiptListView = new TdxTreeListView(this);
    tlReceiptList = tlReceiptListView->grid();
    tlReceiptList->setObjectName(QStringLiteral("tlReceiptList"));
    tlReceiptList->addColumn(QStringLiteral("单据列表"), TdxColumnKind::Text, QStringLiteral("tlReceiptListColRecName"))
        ->setWidth(170);
    // Hidden, but ShowRuleSteps reads the module's id from this column to find its rule.
    tlReceiptList->addColumn(QStringLiteral("ModID"), TdxColumnKind::Text, QStringLiteral("tlReceiptListColModID"))
        ->setVisible(false);
    tlReceiptList->setShowHeader(false);
    tlReceiptList->setOption(aoEditing, false);
    // The rows must stay in the order of AuditModules, because SaveRuleSteps uses a row's position
    // to pick the module.
    tlReceiptList->setOption(aoAutoSort, false);
    tlReceiptList->setOption(aoRowSelect, true);
    tlReceiptListView->setMaximumWidth(200);
    layout->addWidget(tlReceiptListView);

    auto *right = new QVBoxLayout;
    tbFlow = new QToolBar(this);
    btnAddFlow = tbFlow->addAction(QStringLiteral("增加"));
    btnAlterFlow = tbFlow->addAction(QStringLiteral("修改"));
    btnSaveFlow = tbFlow->addAction(QStringLiteral("保存"));
    btnDelFlow = tbFlow->addAction(QStringLiteral("删除"));
    btnAlterFlow->setVisible(false);
    right->addWidget(tbFlow);
    tlAuditFlowListView = new TdxTreeListView(this);
    tlAuditFlowList = tlAuditFlowListView->grid();
    tlAuditFlowList->setObjectName(QStringLiteral("tlAuditFlowList"));
    tlAuditFlowList->addColumn(QStringLiteral("ID"), TdxColumnKind::Text, QStringLiteral("tlAuditFlowListColID"))
        ->setVisible(false);
    TdxTreeListColumn *seq = tlAuditFlowList->addColumn(QStringLiteral("审批顺序"), TdxColumnKind::Text,
                                                        QStringLiteral("tlAuditFlowListColSEQ"));
    seq->setReadOnly(true);
    TdxTreeListColumn *role = tlAuditFlowList->addColumn(QStringLiteral("审批角色"), TdxColumnKind::Combo,
                                                         QStringLiteral("tlAuditFlowListColName"));
    // Only listed roles may be chosen, since saving passes the role's name together with m_roles
    // and not an id.
    role->setListOnly(true);
    role->setWidth(160);
    tlAuditFlowList->addColumn(QStringLiteral("回退顺序"), TdxColumnKind::Text,
                               QStringLiteral("tlAuditFlowListColReturnNo"));
    tlAuditFlowList->setOption(aoAutoSort, false);
    right->addWidget(tlAuditFlowListView, 1);
    layout->addLayout(right, 1);

    connect(btnAddFlow, &QAction::triggered, this, Guarded([this] { btnAddFlowClick(); }));
    connect(btnSaveFlow, &QAction::triggered, this, Guarded([this] { btnSaveFlowClick(); }));
    connect(btnDelFlow, &QAction::triggered, this, Guarded([this] { btnDelFlowClick(); }));
    // Either callback marks the steps as changed. Adding and deleting rows set the flag in their
    // own handlers.
    tlAuditFlowList->OnEdited = [this](TdxTreeList *, TdxTreeListNode *, int) { m_edited = true; };
    tlAuditFlowList->OnEditChange = [this](TdxTreeList *, TdxTreeListNode *, int, const QString &) { m_edited = true; };
    tlReceiptList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *oldNode, TdxTreeListNode *newNode) {
        GuardUi([&] { ReceiptListChanged(oldNode, newNode); });
    };
}

TAuditRuleForm::~TAuditRuleForm() = default;

// Both pointers are only borrowed, so the objects must live as long as the dialog uses them.
void TAuditRuleForm::SetFlowControl(TFlowControlMan *flow, TReceiptAuditRuleTable *table)
{
    m_flow = flow;
    m_table = table;
}

void TAuditRuleForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag is set before FormShow runs, so loading happens once: showing the dialog again
    // keeps its contents, and a failed load is not repeated.
    if (!m_shown) {
        m_shown = true;
        GuardUi([this] { FormShow(); });
    }
}

void TAuditRuleForm::FormShow()
{
    m_roles.clear();
    if (m_flow)
        m_flow->FillRoleList(&m_roles);
    // Roles come before modules because focusing a module shows its steps, and these need m_roles
    // to turn role ids into names.
    tlAuditFlowList->column(fcName)->setItems(RoleNames(m_roles));
    // Silences ReceiptListChanged while rows are cleared and added. It is lifted before the top
    // row gets the focus, so that change can load the first module's steps.
    m_refocusing = true;
    tlReceiptList->clearNodes();
    for (const TAuditModule &module : AuditModules()) {
        TdxTreeListNode *node = tlReceiptList->add();
        node->setValue(mcName, module.Name);
        node->setValue(mcModID, module.ModID);
    }
    m_refocusing = false;
    tlReceiptList->setFocusedNode(tlReceiptList->topNode());
}

// The grid is cleared before the checks, so a missing module, table or rule leaves it empty and
// not with another module's steps.
void TAuditRuleForm::ShowRuleSteps(TdxTreeListNode *moduleRow)
{
    tlAuditFlowList->clearNodes();
    if (!moduleRow || !m_table)
        return;
    TReceiptAuditRule *rule = FindRuleOfModule(*m_table, moduleRow->text(mcModID));
    if (!rule)
        return;
    for (int i = 0; i < rule->Steps().Count(); ++i) {
        const TFlowInfoItem *step = rule->Steps().Item(i);
        TdxTreeListNode *node = tlAuditFlowList->add();
        node->setValue(fcSEQ, step->StepNo);
        node->setValue(fcName, RoleNameOfId(m_roles, step->RoleID));
        node->setValue(fcReturnNo, step->ReturnNo);
    }
}

// Without edits, or after the answer no, the new module's steps are loaded and unsaved edits are
// dropped. Otherwise the edits are saved under the old module, and the focus stays there even when
// saving succeeds, so the user has to select the new module again.
void TAuditRuleForm::ReceiptListChanged(TdxTreeListNode *oldNode, TdxTreeListNode *newNode)
{
    if (m_refocusing)
        return;
    if (!m_edited || !oldNode) {
        m_edited = false;
        ShowRuleSteps(newNode);
        return;
    }
    if (AskBox(QStringLiteral("是否保存？")) == mrNo) {
        m_edited = false;
        ShowRuleSteps(newNode);
        return;
    }
    // Back to the module whose steps were edited, and save them there.
    m_refocusing = true;
    // m_edited is still true here; without m_refocusing this change of focus would ask the
    // question a second time. The grid still holds the old module's steps, which is what
    // SaveRuleSteps needs.
    tlReceiptList->setFocusedNode(oldNode);
    m_refocusing = false;
    SaveRuleSteps(oldNode);
}

void TAuditRuleForm::btnAddFlowClick()
{
    m_edited = true;
    // Read before the new row is added, or the row would find itself. In an empty grid the first
    // step gets number 1 and return step 0; the next gets 2 and returns to 1.
    TdxTreeListNode *last = tlAuditFlowList->lastNode();
    TdxTreeListNode *node = tlAuditFlowList->add();
    node->setValue(fcSEQ, QString::number(tlAuditFlowList->count()));
    node->setValue(fcReturnNo, last ? last->text(fcSEQ) : QStringLiteral("0"));
    tlAuditFlowList->setFocusedNode(node);
}

void TAuditRuleForm::btnDelFlowClick()
{
    TdxTreeListNode *node = tlAuditFlowList->focusedNode();
    if (tlAuditFlowList->count() == 0 || !node)
        return;
    if (AskBox(QStringLiteral("确定删除？")) == mrNo)
        return;
    // Removes the row from the grid only; the rule table changes when the steps are saved.
    tlAuditFlowList->deleteNode(node);
    m_edited = true;
}

bool TAuditRuleForm::btnSaveFlowClick()
{
    btnSaveFlow->setEnabled(false);
    const bool saved = SaveRuleSteps(tlReceiptList->focusedNode());
    btnSaveFlow->setEnabled(true);
    return saved;
}

bool TAuditRuleForm::SaveRuleSteps(TdxTreeListNode *moduleRow)
{
    if (!moduleRow || !m_table)
        return false;
    // Commits a cell that is still being edited, so that its text is in the grid before the rows
    // are collected.
    tlAuditFlowList->postEditor();
    QList<TRuleStepRow> rows;
    for (int i = 0; i < tlAuditFlowList->count(); ++i) {
        const TdxTreeListNode *node = tlAuditFlowList->item(i);
        rows << TRuleStepRow{node->text(fcSEQ), node->text(fcName), node->text(fcReturnNo)};
    }
    // The first module has row 0 and is passed on with number 1. The call needs the flow:: prefix
    // because the member function of the same name hides the free one.
    const int row = moduleRow->index();
    if (!flow::SaveRuleSteps(*m_table, row + 1, AuditModules().at(row), rows, m_roles))
        return false; // the edits stay and the window still asks before it closes
    // Cleared only after a successful save. Saving an empty list also succeeds, but without a
    // message.
    m_edited = false;
    if (!rows.isEmpty())
        HintBox(QStringLiteral("保存成功!"));
    return true;
}

// Here only a yes saves; after any other answer the window closes without writing the edits.
void TAuditRuleForm::AskSaveBeforeClose()
{
    if (m_edited && AskBox(QStringLiteral("是否保存？")) == mrYes)
        SaveRuleSteps(tlReceiptList->focusedNode());
}

void TAuditRuleForm::reject()
{
    // Every way of closing the window comes here (the close box through QDialog::closeEvent).
    GuardUi([this] { AskSaveBeforeClose(); });
    QDialog::reject();
}

} // namespace senvara::flow
