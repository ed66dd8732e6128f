/*
 * Builds the material library window on top of TLibraryForm: the toolbar commands, the pages below
 * the list and the handlers that join them to the manager. Commands are wrapped in Run, and those
 * that work on the library call the bound TMatMan, so SetMatMan has to come before the user can
 * trigger them. A change of the focused row leads to MaterialChanged, which passes the material on
 * to the user materials, supply records, further units and pictures. The supply and user material
 * panes are docked from outside and are detached again by the destructor.
 */
#include "basedata/materials/MatManForm.h"

#include "basedata/materials/ConvertUnitDlg.h"
#include "basedata/materials/MatMan.h"
#include "basedata/materials/SupplyRelationForm.h"
#include "basedata/materials/UserResMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ExportToExcel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::materials {

// Asks for the four monitoring exemptions; a flag that comes back true means that this check is
// not made. The flags are cleared before the dialog opens, so a cancelled dialog returns false
// with all four false.
bool SelectMonitorState(bool &budget, bool &requisition, bool &plan, bool &contract)
{
    budget = requisition = plan = contract = false;
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("监控状态选择"));
    dlg.setObjectName(QStringLiteral("BSKStateForm"));
    auto *layout = new QVBoxLayout(&dlg);
    QCheckBox *boxes[4];
    const char *names[] = {"ckbYS", "ckbSQCG", "ckbCGJH", "ckbCGHT"};
    const char *captions[] = {"不检查预算", "不检查申请采购", "不检查采购计划", "不检查采购合同"};
    // The object names, captions and boxes share one index, and the results below are read by the
    // same positions: 0 budget, 1 requisition, 2 plan, 3 contract. Reordering one array alone
    // would tie a caption to the wrong flag.
    for (int i = 0; i < 4; ++i) {
        boxes[i] = new QCheckBox(QString::fromUtf8(captions[i]), &dlg);
        boxes[i]->setObjectName(QString::fromLatin1(names[i]));
        layout->addWidget(boxes[i]);
    }
    auto *buttons = new QDialogButtonBox(&dlg);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    SetPanelColour(&dlg, OddRowColor());
    if (RunModal(dlg) != QDialog::Accepted)
        return false;
    budget = boxes[0]->isChecked();
    requisition = boxes[1]->isChecked();
    plan = boxes[2]->isChecked();
    contract = boxes[3]->isChecked();
    return true;
}

TMatManForm::TMatManForm(QWidget *parent)
    : TMatManForm(QStringLiteral("材料管理"), QStringLiteral("MatManFrm"), true, parent)
{}

// Both variants build every page and button, so members such as tlResUnt are valid whatever
// localPages says; the flag only decides which pages can be seen and whether MaterialChanged fills
// the units.
TMatManForm::TMatManForm(const QString &caption, const QString &objectName, bool localPages, QWidget *parent)
    : TLibraryForm(caption, objectName, parent), m_localPages(localPages)
{
    btnExportExcel = tbIndex->addAction(QStringLiteral("导出Excel"));
    btnExportExcel->setObjectName(QStringLiteral("btnExportExcel"));
    btnAddRes = tbResource->addAction(QStringLiteral("新增"));
    btnAddRes->setObjectName(QStringLiteral("btnAddRes"));
    btnCopyAddRes = tbResource->addAction(QStringLiteral("复制新增"));
    btnCopyAddRes->setObjectName(QStringLiteral("btnCopyAddRes"));
    btnAlterRes = tbResource->addAction(QStringLiteral("修改"));
    btnAlterRes->setObjectName(QStringLiteral("btnAlterRes"));
    btnDelRes = tbResource->addAction(QStringLiteral("删除"));
    btnDelRes->setObjectName(QStringLiteral("btnDelRes"));
    btnDisable = tbResource->addAction(QStringLiteral("停用"));
    btnDisable->setObjectName(QStringLiteral("btnDisable"));
    btnEnable = tbResource->addAction(QStringLiteral("恢复"));
    btnEnable->setObjectName(QStringLiteral("btnEnable"));
    // Has to run before the connections below, which use btnImportRes and btnExportRes.
    AddFindAndExcel(btnImportRes, btnExportRes);
    btnUseState = tbResource->addAction(QStringLiteral("查看材料使用状态"));
    btnPicture = tbResource->addAction(QStringLiteral("图片"));
    auto *priceMenu = new QMenu(this);
    mnuAdjustAll = priceMenu->addAction(QStringLiteral("调整全部"));
    mnuAdjustRow = priceMenu->addAction(QStringLiteral("调整当前行"));
    btnAjustPrice = new QToolButton(tbResource);
    btnAjustPrice->setObjectName(QStringLiteral("btnAjustPrice"));
    btnAjustPrice->setText(QStringLiteral("调整参考价"));
    btnAjustPrice->setMenu(priceMenu);
    // With InstantPopup a click opens the menu at once; the button has no action of its own.
    btnAjustPrice->setPopupMode(QToolButton::InstantPopup);
    tbResource->addWidget(btnAjustPrice);
    btnBSK = tbResource->addAction(QStringLiteral("调整监控状态"));
    btnAutoSeq = tbResource->addAction(QStringLiteral("重排编号"));

    // The bottom pages: the supply records (shown at the start), the user materials and the further units.
    pgcBottom = new QTabWidget(pnlBottom);
    // The supply and user material pages get an empty layout here, into which the Dock methods
    // later put their panes.
    tsSupply = new QWidget(pgcBottom);
    tsSupply->setObjectName(QStringLiteral("tsSupply"));
    new QVBoxLayout(tsSupply);
    tsMatDetail = new QWidget(pgcBottom);
    tsMatDetail->setObjectName(QStringLiteral("tsMatDetail"));
    new QVBoxLayout(tsMatDetail);
    tsConvertUnt = new QWidget(pgcBottom);
    tsConvertUnt->setObjectName(QStringLiteral("tsConvertUnt"));
    new QVBoxLayout(tsConvertUnt);
    for (QWidget *page : {tsSupply, tsMatDetail, tsConvertUnt})
        page->layout()->setContentsMargins(0, 0, 0, 0);
    pgcBottom->addTab(tsSupply, QStringLiteral("供应记录"));
    if (localPages) {
        pgcBottom->addTab(tsMatDetail, QStringLiteral("子材料列表"));
        pgcBottom->addTab(tsConvertUnt, QStringLiteral("单位换算"));
    } else {
        // With the supply page as the only tab, the bar has nothing to switch. The other two pages
        // are still children of pgcBottom and would be drawn over it if they were not hidden.
        pgcBottom->tabBar()->hide();
        tsMatDetail->hide();
        tsConvertUnt->hide();
    }
    auto *unitTools = new QToolBar(tsConvertUnt);
    btnUntAdd = unitTools->addAction(QStringLiteral("增加"));
    btnUntAlter = unitTools->addAction(QStringLiteral("修改"));
    btnUntDel = unitTools->addAction(QStringLiteral("删除"));
    tsConvertUnt->layout()->addWidget(unitTools);
    tlResUntView = new TdxTreeListView(tsConvertUnt);
    tlResUntView->setObjectName(QStringLiteral("tlResUnt"));
    tlResUnt = tlResUntView->grid();
    tlResUnt->addColumn(QStringLiteral("单位名称"))->setReadOnly(true);
    tlResUnt->addColumn(QStringLiteral("系数"), TdxColumnKind::Currency)->setReadOnly(true);
    tlResUnt->addColumn(QStringLiteral("备注"))->setReadOnly(true);
    tlResUnt->addColumn(QStringLiteral("ID"))->setVisible(false);
    // Shades every second row, counted from 0: row 0 stays plain, row 1 is shaded. Selected rows
    // are left out so that the selection colour remains visible.
    tlResUnt->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (!style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
    };
    tsConvertUnt->layout()->addWidget(tlResUntView);
    pgcBottom->setCurrentWidget(tsSupply);
    connect(btnUntAdd, &QAction::triggered, this, [this] { Run(btnUntAdd, [this] { EditConvertUnit(false); }); });
    connect(btnUntAlter, &QAction::triggered, this, [this] { Run(btnUntAlter, [this] { EditConvertUnit(true); }); });
    connect(btnUntDel, &QAction::triggered, this, [this] { Run(btnUntDel, [this] { DeleteConvertUnit(); }); });
    BottomLayout()->addWidget(pgcBottom);

    // Reads m_matMan at the moment of the click. Capturing the pointer's value here would fix it
    // at its state during construction, before SetMatMan has run.
    const auto man = [this] { return m_matMan; };
    connect(btnAddRes, &QAction::triggered, this,
            [=, this] { Run(btnAddRes, [=, this] { man()->AddMaterial(tlResIndex->focusedNode()); }); });
    connect(btnCopyAddRes, &QAction::triggered, this, [=, this] {
        // The target category comes from the focus in the tree and the source material from the
        // focus in the list; the two need not belong together.
        Run(btnCopyAddRes, [=, this] { man()->CopyAddMaterial(tlResIndex->focusedNode(), tlResource->focusedNode()); });
    });
    connect(btnAlterRes, &QAction::triggered, this,
            [=, this] { Run(btnAlterRes, [=, this] { man()->AlterMaterial(tlResource->focusedNode()); }); });
    connect(btnDelRes, &QAction::triggered, this,
            [=, this] { Run(btnDelRes, [=, this] { man()->DeleteMaterials(); }); });
    connect(btnDisable, &QAction::triggered, this,
            [=, this] { Run(btnDisable, [=, this] { man()->SetMaterialsDisabled(true); }); });
    connect(btnEnable, &QAction::triggered, this,
            [=, this] { Run(btnEnable, [=, this] { man()->SetMaterialsDisabled(false); }); });
    connect(btnSearch, &QAction::triggered, this,
            [=, this] { Run(btnSearch, [=, this] { man()->SearchMaterials(edtFilter->text().trimmed()); }); });
    // Enter in the filter triggers the search action itself, so it takes the same path through Run
    // as the button.
    connect(edtFilter, &QLineEdit::returnPressed, btnSearch, &QAction::trigger);
    connect(btnImportRes, &QAction::triggered, this,
            [=, this] { Run(btnImportRes, [=, this] { man()->ImportMaterials(); }); });
    connect(btnExportRes, &QAction::triggered, this,
            [=, this] { Run(btnExportRes, [=, this] { man()->ExportMaterials(); }); });
    connect(btnExportExcel, &QAction::triggered, this,
            [=, this] { Run(btnExportExcel, [=, this] { toolkit::ExportGridToExcel(tlResIndex); }); });
    connect(btnUseState, &QAction::triggered, this, [=, this] { Run(btnUseState, [=, this] { UseStateClick(); }); });
    connect(btnPicture, &QAction::triggered, this, [=, this] {
        Run(btnPicture, [=, this] {
            // Both callbacks are optional. The picture window is opened first and then told the
            // material; without a focused material it opens but is not given one.
            if (ShowPictureForm)
                ShowPictureForm();
            if (ShowPictures)
                if (TResource *m = TLibraryMan::MaterialOf(tlResource->focusedNode()))
                    ShowPictures(m->ID);
        });
    });
    connect(mnuAdjustAll, &QAction::triggered, this,
            [=, this] { Run(nullptr, [=, this] { man()->AdjustPricesAsked(true); }); });
    connect(mnuAdjustRow, &QAction::triggered, this,
            [=, this] { Run(nullptr, [=, this] { man()->AdjustPricesAsked(false); }); });
    connect(btnBSK, &QAction::triggered, this, [=, this] { Run(btnBSK, [=, this] { SetMonitorState(); }); });
    connect(btnAutoSeq, &QAction::triggered, this,
            [=, this] { Run(btnAutoSeq, [=, this] { man()->RenumberAsked(); }); });

    tlResource->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { MaterialChanged(); });
    };
    // The right is asked on each click, so a change to it takes effect at the next click. The
    // category is located only while a user material list is docked.
    tlResource->OnClick = [this](TdxTreeList *grid) {
        grid->setDragMode(Holds(QStringLiteral("411-2")) ? TdxDragMode::Automatic : TdxDragMode::Manual);
        // The focused material's category shows in the tree; the list stays.
        if (TResource *m = TLibraryMan::MaterialOf(grid->focusedNode()); m && m_userResList && m_matMan)
            m_matMan->LocateIndex(m->ResIndexID);
    };

    // Runs at the end, when all eight actions passed to it have been created.
    AddLibraryRights(btnAddRes, btnCopyAddRes, btnAlterRes, btnDelRes, btnDisable, btnEnable, btnImportRes,
                     btnExportRes);
}

TMatManForm::~TMatManForm()
{
    // The handler captures this form, while the grid can outlive this destructor body; a focus
    // change during teardown must not call into a half-destroyed form.
    tlResource->OnChangeNode = nullptr;
    // Without a parent the panes are no longer among the children Qt deletes together with the
    // form. A pane that is not docked gives null and is skipped.
    for (QWidget *pane : {m_supplyPane.data(), static_cast<QWidget *>(m_userResList.data())})
        if (pane)
            pane->setParent(nullptr); // the panes belong to the hub
}

void TMatManForm::SetMatMan(TMatMan *man)
{
    // The member is set before the tables open, so handlers that fire during loading already find
    // the manager. Null is accepted and merely skips the opening.
    m_matMan = man;
    Bind(man);
    if (man)
        man->OpenResIndexTable();
}

void TMatManForm::ShowForPicking(std::function<void(QObject *, const TResRecArray &)> callback)
{
    // The callback is in place before the window appears, so the first double click can already
    // deliver materials.
    SetOnSelectMaterials(std::move(callback));
    platform::ShowOnTop(this);
}

void TMatManForm::SetOnSelectMaterials(std::function<void(QObject *, const TResRecArray &)> callback)
{
    m_onSelect = std::move(callback);
    // A list docked later receives the callback in DockUserResManForm, so docking and setting the
    // callback may happen in either order.
    if (m_userResList)
        m_userResList->SetOnSelectMaterials(m_onSelect);
    // The handler reads m_onSelect when the double click comes, not now. An empty selection or an
    // empty callback makes the double click do nothing.
    tlResource->OnDblClick = [this](TdxTreeList *) {
        GuardUi([this] {
            TResRecArray recs;
            if (m_matMan)
                m_matMan->GetSelectedResRecs(recs);
            if (m_onSelect && !recs.isEmpty())
                m_onSelect(this, recs);
        });
    };
}

void TMatManForm::DockSupplyRelationForm(QWidget *pane, std::function<void(const QString &)> show)
{
    m_supplyPane = pane;
    m_showSupply = std::move(show);
    // The command guard applies only when the pane is a TSupplyRelationForm; another widget is
    // docked without it.
    if (auto *supply = qobject_cast<TSupplyRelationForm *>(pane))
        GuardSupplyCommands(supply->btnAdd, supply->btnEdit, supply->btnDelete);
    if (pane) {
        tsSupply->layout()->addWidget(pane);
        // A pane that was explicitly hidden before docking would stay hidden in its new parent
        // without this call.
        pane->show();
    }
}

void TMatManForm::DockUserResManForm(TUserResManForm *list)
{
    m_userResList = list;
    if (!list)
        return;
    // A click on a user material shows the category of its parent material; the list stays.
    list->OnResClick = [this](TResource *m) {
        if (m_matMan && m)
            m_matMan->LocateMaterialIndex(m->PID);
    };
    list->SetOnSelectMaterials(m_onSelect);
    // The layout makes the page the list's parent, which is why the destructor has to detach it.
    tsMatDetail->layout()->addWidget(list);
    list->show();
}

void TMatManForm::FormShow()
{
    // The base class goes first, so the panes are refreshed from the list as it stands after its
    // own show handling.
    TLibraryForm::FormShow();
    GuardUi([this] { RefreshPanes(); });
}

void TMatManForm::RefreshPanes()
{
    TResource *m = TLibraryMan::MaterialOf(tlResource->focusedNode());
    // With no focused row the top row stands in, so the panes have content before the first focus
    // change.
    if (!m)
        m = TLibraryMan::MaterialOf(tlResource->topNode());
    // Called before the null check on purpose: for an empty list the user materials must be
    // cleared, while the supply pane is simply not asked for anything new.
    ShowUserMaterials(m);
    if (!m)
        return;
    if (m_supplyPane && m_showSupply)
        m_showSupply(m->ID);
}

void TMatManForm::ShowUserMaterials(TResource *parent)
{
    // The user materials are those of the material the list shows: "新增" and "导入Excel" there file under it.
    if (!m_userResList || !m_userResList->UserResMan())
        return;
    // Without a material the child list is cleared, because a parent left over from the last row
    // would receive the next added or imported user material.
    if (parent)
        m_userResList->ShowChildMaterials(parent->ID, parent->ResNo, parent->Name);
    else
        m_userResList->UserResMan()->ClearChildMaterials();
}

// Follows the focused row strictly, with no fallback to the top row as in RefreshPanes. When the
// focus is lost, the user materials are cleared and the other panes are not told.
void TMatManForm::MaterialChanged()
{
    TResource *m = TLibraryMan::MaterialOf(tlResource->focusedNode());
    ShowUserMaterials(m);
    if (!m)
        return;
    if (m_supplyPane && m_showSupply)
        m_showSupply(m->ID);
    if (m_localPages)
        ShowConvertUnits(m->ID);
    if (ShowPictures)
        ShowPictures(m->ID);
}

void TMatManForm::ShowConvertUnits(const QString &resId)
{
    // Column 3 is the hidden identifier, and each row also carries its record, which
    // EditConvertUnit and DeleteConvertUnit take from the focused row. Clearing the rows first
    // removes those that point to earlier records.
    tlResUnt->clearNodes();
    if (!m_matMan)
        return;
    for (TResConvertUnits *u : m_matMan->ConvertUnitsOf(resId)) {
        TdxTreeListNode *row = tlResUnt->add();
        row->setValue(0, u->UntName);
        row->setValue(1, u->Coeff);
        row->setValue(2, u->Remark);
        row->setValue(3, u->ID);
        row->setRecord(u);
    }
}

void TMatManForm::EditConvertUnit(bool alter)
{
    TResource *m = TLibraryMan::MaterialOf(tlResource->focusedNode());
    // GetConvertUnitsTable opens the table when needed and gives null without a database
    // connection, so that case ends here as well.
    if (!m || !m_matMan->GetConvertUnitsTable()) {
        HintBox(QStringLiteral("请选中一行材料信息再操作！"));
        return;
    }
    TResConvertUnits *unit = nullptr;
    if (alter) {
        unit = tlResUnt->focusedNode() ? tlResUnt->focusedNode()->recordAs<TResConvertUnits>() : nullptr;
        if (!unit) {
            HintBox(QStringLiteral("请选中一行再操作！"));
            return;
        }
        // The dialog edits a copy, so cancelling leaves the listed record as it was.
        TResConvertUnits changed;
        changed.CopyFrom(*unit);
        if (!EditResConvertUnit(changed))
            return;
        // The snapshot must be taken before the fields are assigned, since CheckModified needs the
        // old values. Only the three editable fields are carried over; the record keeps its
        // identifier and its material.
        unit->TakeSnapshot();
        unit->UntName = changed.UntName;
        unit->Coeff = changed.Coeff;
        unit->Remark = changed.Remark;
        unit->CheckModified();
    } else {
        TResConvertUnits entry;
        entry.Coeff = 1;
        if (!EditResConvertUnit(entry))
            return; // nothing stored
        // The record is made only after the dialog was accepted, so a cancelled entry leaves no
        // blank unit in the table.
        unit = m_matMan->NewConvertUnit(m->ID);
        if (!unit)
            return;
        unit->UntName = entry.UntName;
        unit->Coeff = entry.Coeff;
        unit->Remark = entry.Remark;
    }
    const bool ok = m_matMan->SaveConvertUnit(unit, m->Name);
    // Listed again after success and failure alike. A failed save makes the manager drop its unit
    // table, so the records behind the old rows, including unit, must not be used any more.
    ShowConvertUnits(m->ID);
    HintBox(ok ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！"));
}

void TMatManForm::DeleteConvertUnit()
{
    TdxTreeListNode *row = tlResUnt->focusedNode();
    auto *unit = row ? row->recordAs<TResConvertUnits>() : nullptr;
    if (!unit) {
        HintBox(QStringLiteral("请选中一行再操作！"));
        return;
    }
    if (AskDestructive(QStringLiteral("确定删除？")) != mrYes)
        return;
    if (m_matMan->DeleteConvertUnit(unit)) {
        // The row goes only after the stored unit was deleted; on failure the list stays complete.
        tlResUnt->deleteNode(row);
        HintBox(QStringLiteral("删除成功！"));
    } else {
        HintBox(QStringLiteral("删除失败！"));
    }
}

void TMatManForm::SetMonitorState()
{
    bool budget = false, requisition = false, plan = false, contract = false;
    if (!SelectMonitorState(budget, requisition, plan, contract))
        return;
    // Packs the flags into one number: budget and plan give 1 + 4 = 5, all four give 15. Accepting
    // the dialog with nothing ticked sends 0, which is different from cancelling, where nothing is
    // sent.
    const int bits = (budget ? 1 : 0) | (requisition ? 2 : 0) | (plan ? 4 : 0) | (contract ? 8 : 0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_matMan->SetMonitorState(bits);
    // Qt stacks override cursors, so each set needs its restore. It comes before the message box,
    // which would otherwise open under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (ok)
        HintBox(QStringLiteral("完成！"));
}

void TMatManForm::UseStateClick()
{
    // An empty list has no rows to mark, so the usage query is not started.
    if (tlResource->count() == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_matMan->MarkUsedMaterials();
    QApplication::restoreOverrideCursor();
    // The hint speaks of red rows, so it is shown only when the marking reported success.
    if (ok)
        HintBox(QStringLiteral("标记为红色行的材料已使用！"));
}

} // namespace senvara::materials
