/*
 * Edits the notification-flow steps in a grid whose rows are copies of the rule records. The first
 * showing loads roles, users and rules; edits, additions and deletions then stay in the grid and
 * in a list of deleted ids until saving hands both to SaveMessageRules. Role and user cells hold
 * id texts, are drawn as names and are changed through a check list pop-up. One edit-mode flag
 * governs typing, saving and the question asked on closing.
 */
#include "flow/MsgFlowForm.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAction>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace senvara::flow {

using namespace senvara::db;
using namespace senvara::platform;

namespace {

const QColor kFormColour(213, 230, 250);

// "name;name;" for an id text "id;id;" (an id without entry shows as it is).
QString NamesOf(const QList<QPair<QString, QString>> &entries, const QString &idText)
{
    // Looks up each id in turn and keeps the order of the id text. With the single entry 3 =
    // Buyer, "3;7;" becomes "Buyer;7;". Empty pieces, such as the one after the last semicolon,
    // are skipped.
    QString text;
    for (const QString &id : idText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString name = id;
        for (const auto &entry : entries)
            if (entry.first == id) {
                name = entry.second;
                break;
            }
        text += name + QLatin1Char(';');
    }
    return text;
}

} // namespace

// ---- check list pop-up -----------------------------------------------------------------------------------------

TCheckListPopup::TCheckListPopup(const QString &nameCaption, const QList<QPair<QString, QString>> &entries,
                                 const QString &idText, QWidget *parent)
    : QDialog(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("TCheckListPopup"));
    resize(240, 260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tlListView = new TdxTreeListView(this);
    tlList = tlListView->grid();
    // The columns must be added in the order of the cc indexes, because the rows below are filled
    // and read by those indexes. The hidden first column carries the id that goes into the result.
    tlList->addColumn(QStringLiteral("ID"))->setVisible(false);
    tlList->addColumn(nameCaption)->setReadOnly(true);
    tlList->addColumn(QStringLiteral("勾选"), TdxColumnKind::Check)->setWidth(50);
    tlList->setOption(aoAutoSort, false);
    for (const auto &entry : entries) {
        TdxTreeListNode *node = tlList->add();
        node->setValue(ccID, entry.first);
        node->setValue(ccName, entry.second);
        // Entries already named in the cell's id text start ticked.
        node->setValue(ccCheck, IdListed(idText, entry.first));
    }
    tlList->column(ccCheck)->OnToggleClick = [this](TdxTreeList *, TdxTreeListNode *, int) { Recompute(); };
    layout->addWidget(tlListView);
    // The result starts as the very text passed in, not as one rebuilt from the ticks, so closing
    // without a change gives back an identical text and InfoPopup leaves the cell alone.
    m_selection = idText;
}

void TCheckListPopup::Toggle(int row, bool ticked)
{
    // A row number without a node is ignored. The result is recomputed here directly, without
    // relying on the grid's click handler.
    if (TdxTreeListNode *node = tlList->item(row)) {
        node->setValue(ccCheck, ticked);
        Recompute();
    }
}

void TCheckListPopup::Recompute()
{
    // Rebuilt from all ticks each time, so the ids follow the row order and not the order of
    // clicking: ticking the third row and then the first gives the first id before the third.
    QStringList ids;
    for (int i = 0; i < tlList->count(); ++i)
        if (tlList->item(i)->value(ccCheck).toBool())
            ids << tlList->item(i)->text(ccID);
    m_selection = IdListText(ids);
}

// ---- window ----------------------------------------------------------------------------------------------------

TMsgFlowForm::TMsgFlowForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TMsgFlowForm"));
    setWindowTitle(QStringLiteral("消息通知流程配置"));
    SetPanelColour(this, kFormColour);
    resize(760, 420);
    auto *layout = new QVBoxLayout(this);
    tbFlow = new QToolBar(this);
    btnAddFlow = tbFlow->addAction(QStringLiteral("增加"));
    btnAlterFlow = tbFlow->addAction(QStringLiteral("修改"));
    btnSaveFlow = tbFlow->addAction(QStringLiteral("保存"));
    btnDelFlow = tbFlow->addAction(QStringLiteral("删除"));
    layout->addWidget(tbFlow);

    tlFlowListView = new TdxTreeListView(this);
    tlFlowList = tlFlowListView->grid();
    tlFlowList->setObjectName(QStringLiteral("tlFlowList"));
    // The order of these columns must match the fc indexes used for loading, drawing and saving.
    // The hidden ID column links a row to its stored record and is empty for a row not yet saved.
    tlFlowList->addColumn(QStringLiteral("ID"), TdxColumnKind::Text, QStringLiteral("tlFlowListColID"))
        ->setVisible(false);
    tlFlowList->addColumn(QStringLiteral("序号"), TdxColumnKind::Text, QStringLiteral("tlFlowListColSEQ"))
        ->setReadOnly(true);
    TdxTreeListColumn *name = tlFlowList->addColumn(QStringLiteral("步骤名称"), TdxColumnKind::Combo,
                                                    QStringLiteral("tlFlowListColStepName"));
    name->setItems(MessageModuleNames());
    name->setListOnly(true);
    name->setWidth(140);
    tlFlowList->addColumn(QStringLiteral("步骤编号"), TdxColumnKind::Text, QStringLiteral("tlFlowListColStepNo"));
    tlFlowList->addColumn(QStringLiteral("角色信息"), TdxColumnKind::Button, QStringLiteral("tlFlowListColRoleInfo"))
        ->setWidth(140);
    tlFlowList->addColumn(QStringLiteral("用户信息"), TdxColumnKind::Button, QStringLiteral("tlFlowListColUserInfo"))
        ->setWidth(140);
    tlFlowList->addColumn(QStringLiteral("上一步编号"), TdxColumnKind::Text,
                          QStringLiteral("tlFlowListColPriorStepNo"));
    tlFlowList->addColumn(QStringLiteral("下一步编号"), TdxColumnKind::Text, QStringLiteral("tlFlowListColNextStepNo"));
    tlFlowList->setOption(aoAutoSort, false);
    layout->addWidget(tlFlowListView, 1);

    tlFlowList->OnEditing = [this](TdxTreeList *, TdxTreeListNode *node, int column, bool &allow) {
        // Nothing can be typed before adding or altering has switched edit mode on, and the
        // sequence number stays locked even then. The text at the start of the edit is kept
        // because OnEdited restores it in the role and user cells.
        allow = m_editMode && column != fcSEQ;
        if (allow && node)
            m_editStart = node->text(column);
    };
    // The role and user cells change only through their pop-ups: typed text is taken back.
    tlFlowList->OnEdited = [this](TdxTreeList *, TdxTreeListNode *node, int column) {
        if (node && (column == fcRoleInfo || column == fcUserInfo))
            node->setValue(column, m_editStart);
    };
    // The cells keep ids; they show the names of those roles and users.
    tlFlowList->OnCustomDrawCell = [this](TdxTreeList *, TdxTreeListNode *node, int column, TdxCellStyle &style) {
        if (column == fcRoleInfo || column == fcUserInfo)
            style.text = NamesOf(column == fcRoleInfo ? m_roles : m_users, node->text(column));
    };
    tlFlowList->column(fcRoleInfo)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *node, int) {
        RoleInfoPopup(node);
    };
    tlFlowList->column(fcUserInfo)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *node, int) {
        UserInfoPopup(node);
    };
    connect(btnAddFlow, &QAction::triggered, this, Guarded([this] { btnAddFlowClick(); }));
    connect(btnAlterFlow, &QAction::triggered, this, Guarded([this] { btnAlterFlowClick(); }));
    connect(btnSaveFlow, &QAction::triggered, this, Guarded([this] { btnSaveFlowClick(); }));
    connect(btnDelFlow, &QAction::triggered, this, Guarded([this] { btnDelFlowClick(); }));
}

TMsgFlowForm::~TMsgFlowForm() = default;

void TMsgFlowForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can receive several show events. Loading only on the first keeps a later one from
    // clearing rows that were edited but not saved.
    if (!m_shown) {
        m_shown = true;
        GuardUi([this] { FormShow(); });
    }
}

void TMsgFlowForm::FormShow()
{
    tlFlowList->clearNodes();
    m_roles.clear();
    m_users.clear();
    // Without a database operation the window stays empty, and m_rules stays null, which makes
    // saving do nothing.
    if (!m_dbOp)
        return;
    // Roles and users are read before the rules so that the names are at hand when the rule rows
    // are drawn. The 1=1 condition lets every row through and only serves to carry the ordering.
    auto roles = TIoTable::Create<organisation::TUserTypeTable>(m_dbOp, QStringLiteral(" 1=1 ORDER BY SEQ "));
    if (roles->Open())
        for (TIoObject *r = roles->FirstRecord(true); r; r = roles->NextRecord(true))
            m_roles << qMakePair(r->ID, qobject_cast<organisation::TUserType *>(r)->Name);
    auto users = TIoTable::Create<organisation::TSysUserTable>(m_dbOp);
    if (users->Open())
        for (TIoObject *u = users->FirstRecord(true); u; u = users->NextRecord(true))
            m_users << qMakePair(u->ID, qobject_cast<organisation::TSysUser *>(u)->SysUserName);

    // Kept as a member, unlike the two tables above, because saving writes through this same open
    // table.
    m_rules = TIoTable::Create<TMessageRuleTable>(m_dbOp, QStringLiteral(" 1=1 ORDER BY SEQ "));
    if (!m_rules->Open())
        return;
    for (TIoObject *r = m_rules->FirstRecord(true); r; r = m_rules->NextRecord(true)) {
        auto *rule = qobject_cast<TMessageRule *>(r);
        TdxTreeListNode *node = tlFlowList->add();
        node->setValue(fcID, rule->ID);
        node->setValue(fcSEQ, rule->SEQ);
        node->setValue(fcStepNo, rule->StepNo);
        node->setValue(fcStepName, rule->StepName);
        node->setValue(fcRoleInfo, rule->RoleInfo);
        node->setValue(fcUserInfo, rule->UserInfo);
        node->setValue(fcPriorStepNo, rule->PriorStepNo);
        node->setValue(fcNextStepNo, rule->NextStepNo);
    }
}

void TMsgFlowForm::btnAddFlowClick()
{
    TdxTreeListNode *node = tlFlowList->add();
    // The count already includes the new row, so with four rows present the added one gets number
    // 5. Its ID cell stays empty, which marks it as not stored.
    node->setValue(fcSEQ, tlFlowList->count());
    tlFlowList->setFocusedNode(node);
    m_editMode = true;
}

void TMsgFlowForm::btnAlterFlowClick()
{
    m_editMode = true;
}

void TMsgFlowForm::btnDelFlowClick()
{
    TdxTreeListNode *node = tlFlowList->focusedNode();
    if (!node)
        return;
    if (AskBox(QStringLiteral("确定删除？")) == mrNo)
        return;
    const QString id = node->text(fcID);
    // Only a stored row has an id to remember for the next save; a row that was added and never
    // saved just leaves the grid.
    if (!id.isEmpty())
        m_deleted << id;
    tlFlowList->deleteNode(node);
}

void TMsgFlowForm::btnSaveFlowClick()
{
    // Saving needs rules that were opened successfully and edit mode; otherwise it returns without
    // a message.
    if (!m_rules || !m_rules->Active() || !m_editMode)
        return;
    // Brings the text of a cell still being edited into its node, since the loop below reads nodes
    // only and would miss it.
    tlFlowList->postEditor();
    QList<TMessageRuleRow> rows;
    for (int i = 0; i < tlFlowList->count(); ++i) {
        const TdxTreeListNode *node = tlFlowList->item(i);
        rows << TMessageRuleRow{node->text(fcID),          int(node->number(fcSEQ)), node->text(fcStepNo),
                                node->text(fcStepName),    node->text(fcRoleInfo),   node->text(fcUserInfo),
                                node->text(fcPriorStepNo), node->text(fcNextStepNo)};
    }
    if (SaveMessageRules(*m_rules, rows, m_deleted) != TSaveOutcome::Saved)
        return; // the rows stay as edited and edit mode stays on
    // Takes over the record ids after the save, so that a row added in this session is known as
    // stored from now on. The rows were collected in grid order and the grid has not changed
    // since, so index i means the same row on both sides.
    for (int i = 0; i < rows.size(); ++i)
        tlFlowList->item(i)->setValue(fcID, rows[i].RecordID);
    m_editMode = false;
}

void TMsgFlowForm::RoleInfoPopup(TdxTreeListNode *node)
{
    InfoPopup(node, fcRoleInfo);
}

void TMsgFlowForm::UserInfoPopup(TdxTreeListNode *node)
{
    InfoPopup(node, fcUserInfo);
}

void TMsgFlowForm::InfoPopup(TdxTreeListNode *node, int column)
{
    if (!node)
        return;
    // An editor still open on the cell is dropped first, so that its text cannot land on top of
    // the value chosen in the pop-up.
    tlFlowListView->cancelEditor();
    const QString opening = node->text(column);
    TCheckListPopup popup(column == fcRoleInfo ? QStringLiteral("角色名称") : QStringLiteral("用户名称"),
                          column == fcRoleInfo ? m_roles : m_users, opening, this);
    // The pop-up opens at the lower left corner of the cell; when the cell has no visible area it
    // keeps its default position.
    const QRect cell = tlFlowListView->cellRect(node, column);
    if (!cell.isEmpty())
        popup.move(tlFlowListView->treeView()->viewport()->mapToGlobal(cell.bottomLeft()));
    // The modal result is not looked at: a pop-up also closes on a click outside it, and the ticks
    // made until then count.
    RunModal(popup);
    // Compared as text, so the node is written only when the selection really differs from what
    // the cell held.
    if (popup.SelectionText() != opening)
        node->setValue(column, popup.SelectionText());
}

void TMsgFlowForm::reject()
{
    // QDialog leads both Escape and the window's close button through reject, so the question
    // about unsaved work covers both. Outside edit mode the window closes without asking.
    GuardUi([this] {
        if (m_editMode && AskBox(QStringLiteral("是否保存？")) == mrYes)
            btnSaveFlowClick();
    });
    QDialog::reject();
}

} // namespace senvara::flow
