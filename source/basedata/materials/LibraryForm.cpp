/*
 * Builds the two-pane library window and passes its user actions to a TLibraryMan that is bound
 * after construction. Toolbar commands go through Run, which ignores them while no manager is
 * bound; the drag handlers, FormShow and the activation handler test m_man themselves. Bind gives
 * the manager both grids, and the destructor takes them back. A showing requested by the program
 * runs FormShow, which reloads the categories, focuses the first one and then applies the user's
 * rights. A deriving window puts its own material commands on tbResource, then appends the search
 * and Excel actions, and registers the rights once the controls exist.
 */
#include "basedata/materials/LibraryForm.h"

#include "basedata/materials/LibraryMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/SearchFilter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::materials {

// Neither m_man nor UserRights is set yet, so the handlers connected here read both when they run,
// not when they are connected.
TLibraryForm::TLibraryForm(const QString &caption, const QString &objectName, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setObjectName(objectName);
    resize(1180, 720);
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);

    // ---- categories
    auto *left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("pnlLeft"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    tbIndex = new QToolBar(left);
    tbIndex->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *addMenu = new QMenu(this);
    btnAddIndex = addMenu->addAction(QStringLiteral("增加节点"));
    btnAddIndex->setObjectName(QStringLiteral("btnAddIndex"));
    btnAddChildIndex = addMenu->addAction(QStringLiteral("增加子节点"));
    btnAddChildIndex->setObjectName(QStringLiteral("btnAddChildIndex"));
    // The button has no command of its own: InstantPopup opens the menu on a press, and the two
    // menu actions do the work. Right "401" is tied to this button, so one entry covers both ways
    // of adding a category.
    mnuAddIndex = new QToolButton(tbIndex);
    mnuAddIndex->setObjectName(QStringLiteral("mnuAddIndex"));
    mnuAddIndex->setText(QStringLiteral("增加"));
    mnuAddIndex->setMenu(addMenu);
    mnuAddIndex->setPopupMode(QToolButton::InstantPopup);
    tbIndex->addWidget(mnuAddIndex);
    btnAlterResIndex = tbIndex->addAction(QStringLiteral("修改"));
    btnAlterResIndex->setObjectName(QStringLiteral("btnAlterResIndex"));
    btnDelResIndex = tbIndex->addAction(QStringLiteral("删除"));
    btnDelResIndex->setObjectName(QStringLiteral("btnDelResIndex"));
    chkFilter = new QCheckBox(QStringLiteral("过滤"), tbIndex);
    ckbLoadChild = new QCheckBox(QStringLiteral("子项"), tbIndex);
    tbIndex->addWidget(chkFilter);
    tbIndex->addWidget(ckbLoadChild);
    btnResIndexUp = tbIndex->addAction(QStringLiteral("上移"));
    btnResIndexUp->setObjectName(QStringLiteral("btnResIndexUp"));
    btnResIndexDown = tbIndex->addAction(QStringLiteral("下移"));
    btnResIndexDown->setObjectName(QStringLiteral("btnResIndexDown"));
    btnLoadExcel = tbIndex->addAction(QStringLiteral("导入Excel"));
    btnLoadExcel->setObjectName(QStringLiteral("btnLoadExcel"));
    leftLayout->addWidget(tbIndex);
    tlResIndexView = new TdxTreeListView(left);
    tlResIndexView->setObjectName(QStringLiteral("tlResIndex"));
    tlResIndex = tlResIndexView->grid();
    TLibraryMan::SetupIndexTree(*tlResIndex);
    leftLayout->addWidget(tlResIndexView);
    auto *strip = new QToolBar(left);
    edtIndexFilter = new QLineEdit(strip);
    edtIndexFilter->setObjectName(QStringLiteral("edtIndexFilter"));
    strip->addWidget(edtIndexFilter);
    btnIndexSearch = strip->addAction(QStringLiteral("查询"));
    leftLayout->addWidget(strip);

    // ---- materials
    auto *right = new QSplitter(Qt::Vertical, splitter);
    auto *top = new QWidget(right);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    tbResource = new QToolBar(top);
    tbResource->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Only created here. AddFindAndExcel places it on the toolbar, so that a deriving window can
    // put its own commands in front of the search.
    edtFilter = new QLineEdit(tbResource);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setMaximumWidth(160);
    topLayout->addWidget(tbResource);
    tlResourceView = new TdxTreeListView(top);
    tlResourceView->setObjectName(QStringLiteral("tlResource"));
    tlResource = tlResourceView->grid();
    topLayout->addWidget(tlResourceView);
    pnlBottom = new QWidget(right);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    m_bottomLayout = new QVBoxLayout(pnlBottom);
    m_bottomLayout->setContentsMargins(0, 0, 0, 0);
    right->setSizes({470, 213});
    splitter->setSizes({273, 900});
    // The category side keeps stretch factor 0, so extra width goes to the material side when the
    // window grows.
    splitter->setStretchFactor(1, 1);
    for (QWidget *w : {static_cast<QWidget *>(tbIndex), static_cast<QWidget *>(tbResource), pnlBottom,
                       static_cast<QWidget *>(chkFilter), static_cast<QWidget *>(ckbLoadChild)})
        SetPanelColour(w, OddRowColor());

    // Selected cells keep the grid's selection colour. RowColour is virtual and called at paint
    // time, so an override in a deriving window takes effect here; an invalid colour leaves the
    // background as it is.
    tlResource->OnCustomDrawCell = [this](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (style.selected)
            return;
        const QColor colour = RowColour(node);
        if (colour.isValid())
            style.background = colour;
    };

    // The two adding commands pass no action to Run, so neither menu entry is disabled while it
    // works.
    connect(btnAddIndex, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_man->AddIndexNode(false); }); });
    connect(btnAddChildIndex, &QAction::triggered, this,
            [this] { Run(nullptr, [this] { m_man->AddIndexNode(true); }); });
    connect(btnAlterResIndex, &QAction::triggered, this,
            [this] { Run(btnAlterResIndex, [this] { m_man->AlterIndexNode(); }); });
    connect(btnDelResIndex, &QAction::triggered, this, [this] { Run(btnDelResIndex, [this] { DeleteIndexClick(); }); });
    connect(btnResIndexUp, &QAction::triggered, this,
            [this] { Run(btnResIndexUp, [this] { m_man->MoveIndexNode(true); }); });
    connect(btnResIndexDown, &QAction::triggered, this,
            [this] { Run(btnResIndexDown, [this] { m_man->MoveIndexNode(false); }); });
    connect(btnLoadExcel, &QAction::triggered, this, [this] { Run(btnLoadExcel, [this] { m_man->ImportIndexes(); }); });
    // toggled also fires when code changes the box, not only on a click, which is why FormShow
    // blocks the signal while it ticks "过滤".
    connect(chkFilter, &QCheckBox::toggled, this,
            [this](bool on) { Run(nullptr, [this, on] { m_man->SetFilter(on); }); });
    connect(ckbLoadChild, &QCheckBox::toggled, this,
            [this](bool on) { Run(nullptr, [this, on] { m_man->SetLoadChildren(on); }); });
    connect(btnIndexSearch, &QAction::triggered, this, [this] { Run(nullptr, [this] { IndexSearchClick(); }); });
    // Return in the edit triggers the action, so both ways of searching run the same handler.
    connect(edtIndexFilter, &QLineEdit::returnPressed, btnIndexSearch, &QAction::trigger);

    // Dragging: categories within the tree ("411-1"), materials onto a category without sub-categories
    // ("411-2"); the rights are asked at every click.
    tlResIndex->OnClick = [this](TdxTreeList *grid) {
        grid->setDragMode(Holds(QStringLiteral("411-1")) ? TdxDragMode::Automatic : TdxDragMode::Manual);
    };
    // Three cases: without a manager nothing is accepted; for a drag within the tree the manager
    // judges the first dragged node against the target; a drag from elsewhere must come from the
    // material list and land on a category without children. A null target is refused for
    // materials here, but for categories it is passed on to CanDropIndex.
    tlResIndex->OnDragOver = [this](TdxTreeList *grid, TdxTreeList *source, TdxTreeListNode *target, bool &accept) {
        if (!m_man)
            accept = false;
        else if (source == grid)
            accept = !grid->dragNodes().isEmpty() && m_man->CanDropIndex(grid->dragNodes().first(), target);
        else
            accept = source == tlResource && target && !target->hasChildren() && TLibraryMan::IndexOf(target);
    };
    // Only the first dragged category is moved, the same node that OnDragOver tested. For
    // materials the manager supplies the list through ActedMaterials; the wait cursor covers that
    // gathering and is taken off before DropMaterials starts.
    tlResIndex->OnDragDrop = [this](TdxTreeList *grid, TdxTreeList *source, TdxTreeListNode *target) {
        if (!m_man)
            return;
        GuardUi([&] {
            if (source == tlResource) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                const QList<TResource *> dragged = m_man->ActedMaterials();
                QApplication::restoreOverrideCursor();
                m_man->DropMaterials(dragged, target);
            } else if (source == grid && !grid->dragNodes().isEmpty()) {
                m_man->DropIndex(grid->dragNodes().first(), target);
            }
        });
    };
    tlResource->OnStartDrag = [this](TdxTreeList *grid, TdxTreeListNode *, bool &allow) {
        allow = grid->selectedCount() > 0;
        if (!allow)
            HintBox(QStringLiteral("请选中一行再操作"));
    };
    // The material list is only a source of drags, so it refuses every drop, including its own
    // rows.
    tlResource->OnDragOver = [](TdxTreeList *, TdxTreeList *, TdxTreeListNode *, bool &accept) { accept = false; };
}

// The form does not own the manager, which must still be alive here. Each grid is detached only if
// the manager still points at this form's grid, so that a binding made since by another window is
// left alone. The grids still exist at this point, because child widgets are destroyed later, in
// the base destructor.
TLibraryForm::~TLibraryForm()
{
    if (m_man) {
        if (m_man->IndexTree() == tlResIndex)
            m_man->SetIndexTree(nullptr);
        if (m_man->MaterialGrid() == tlResource)
            m_man->SetMaterialGrid(nullptr);
    }
}

// Controls are registered as they are at the time of the call, so the material actions must be
// created first. Code "406" is entered twice, so one right governs both adding and copying.
// Entries without a control still hold a place in the list: the tree's OnClick asks for "411-1"
// through Holds, and GuardSupplyCommands fills in the "412" entries later.
void TLibraryForm::AddLibraryRights(QObject *btnAddRes, QObject *btnCopyAddRes, QObject *btnAlterRes,
                                    QObject *btnDelRes, QObject *btnDisable, QObject *btnEnable, QObject *btnImportRes,
                                    QObject *btnExportRes)
{
    m_rights.AddRight(QStringLiteral("400"), QStringLiteral("材料库维护"), nullptr, QStringLiteral("-1"));
    m_rights.AddRight(QStringLiteral("401"), QStringLiteral("新增材料分类"), mnuAddIndex, QString());
    m_rights.AddRight(QStringLiteral("402"), QStringLiteral("修改材料分类"), btnAlterResIndex, QString());
    m_rights.AddRight(QStringLiteral("403"), QStringLiteral("删除材料分类"), btnDelResIndex, QString());
    m_rights.AddRight(QStringLiteral("404"), QStringLiteral("上移"), btnResIndexUp, QString());
    m_rights.AddRight(QStringLiteral("405"), QStringLiteral("下移"), btnResIndexDown, QString());
    m_rights.AddRight(QStringLiteral("406"), QStringLiteral("新增材料"), btnAddRes, QString());
    m_rights.AddRight(QStringLiteral("406"), QStringLiteral("复制新增材料"), btnCopyAddRes, QString());
    m_rights.AddRight(QStringLiteral("407"), QStringLiteral("修改材料"), btnAlterRes, QString());
    m_rights.AddRight(QStringLiteral("407-1"), QStringLiteral("删除材料"), btnDelRes, QString());
    m_rights.AddRight(QStringLiteral("408"), QStringLiteral("停用材料"), btnDisable, QString());
    m_rights.AddRight(QStringLiteral("409"), QStringLiteral("恢复材料"), btnEnable, QString());
    m_rights.AddRight(QStringLiteral("410"), QStringLiteral("导入Excel"), btnImportRes, QString());
    m_rights.AddRight(QStringLiteral("411"), QStringLiteral("导出Excel"), btnExportRes, QString());
    m_rights.AddRight(QStringLiteral("411-1"), QStringLiteral("拖动-材料分类"), nullptr, QString());
    m_rights.AddRight(QStringLiteral("411-2"), QStringLiteral("拖动-材料"), nullptr, QString());
    m_rights.AddRight(QStringLiteral("412-1"), QStringLiteral("供应明细-新增"), nullptr, QString());
    m_rights.AddRight(QStringLiteral("412-2"), QStringLiteral("供应明细-修改"), nullptr, QString());
    m_rights.AddRight(QStringLiteral("412-3"), QStringLiteral("供应明细-删除"), nullptr, QString());
}

// Call this after AddLibraryRights: it only fills entries already in the list and adds none. A
// code outside the three gives a null pointer from the hash and is skipped, and a null argument
// likewise leaves its entry unchanged.
void TLibraryForm::GuardSupplyCommands(QObject *add, QObject *edit, QObject *remove)
{
    const QHash<QString, QObject *> controls{
        {QStringLiteral("412-1"), add}, {QStringLiteral("412-2"), edit}, {QStringLiteral("412-3"), remove}};
    for (int i = 0; i < m_rights.Count(); ++i)
        if (QObject *control = controls.value(m_rights.Items(i).Code))
            m_rights.Items(i).Control = control;
}

// Everything is appended at the end of the toolbar, so call this once, after the window's own
// commands. The two references are outputs: they receive the new actions, which can then be handed
// to AddLibraryRights.
void TLibraryForm::AddFindAndExcel(QAction *&importRes, QAction *&exportRes)
{
    tbResource->addSeparator();
    tbResource->addWidget(edtFilter);
    btnSearch = tbResource->addAction(QStringLiteral("查找"));
    tbResource->addSeparator();
    importRes = tbResource->addAction(QStringLiteral("导入Excel"));
    importRes->setObjectName(QStringLiteral("btnImportRes"));
    exportRes = tbResource->addAction(QStringLiteral("导出Excel"));
    exportRes->setObjectName(QStringLiteral("btnExportRes"));
}

// With null the form is left without a manager, and its commands do nothing until the next Bind.
void TLibraryForm::Bind(TLibraryMan *man)
{
    m_man = man;
    if (!man)
        return;
    man->SetMaterialGrid(tlResource);
    man->SetIndexTree(tlResIndex);
}

// Disabling the action keeps a second click from starting the same command while fn is still busy,
// for instance inside a dialog it opened. Afterwards the action is enabled whatever its earlier
// state, so pass only one that was enabled on entry; pass null where nothing should be switched.
void TLibraryForm::Run(QAction *action, const std::function<void()> &fn)
{
    if (!m_man)
        return;
    if (action)
        action->setEnabled(false);
    GuardUi(fn);
    if (action)
        action->setEnabled(true);
}

// Without a UserRights function the answer is false, so dragging in the tree stays manual. This
// differs from FormShow, where a missing function or an empty string leaves the controls as they
// are.
bool TLibraryForm::Holds(const QString &code) const
{
    return UserRights && organisation::IsRightHeld(UserRights(), code);
}

// The flag colour comes before the striping: a material with Disable 1, or a row whose column 7
// holds the used mark, is flagged on odd and even rows alike. A row without a material can still
// be flagged by its text. Otherwise index 1, 3, 5 get the odd-row colour, while 0, 2, 4 return an
// invalid colour, meaning no change.
QColor TLibraryForm::RowColour(TdxTreeListNode *node) const
{
    TResource *m = TLibraryMan::MaterialOf(node);
    if ((m && m->Disable == 1) || node->text(7) == UsedRowMark())
        return FlaggedRowColor();
    return node->index() % 2 == 1 ? OddRowColor() : QColor();
}

void TLibraryForm::showEvent(QShowEvent *event)
{
    // The first showing opens on the main window and inside the screen (a small screen shows the whole window,
    // its buttons included).
    if (!event->spontaneous() && !m_placed) {
        m_placed = true;
        PlaceOnMainWindow(this, 0.9, 0.9, QSize(800, 520));
    }
    // Spontaneous show events come from the window system, such as a restore after minimising.
    // They skip FormShow, so the clerk's place in the tree is not reset by them.
    QDialog::showEvent(event);
    if (!event->spontaneous())
        GuardUi([this] { FormShow(); });
}

bool TLibraryForm::event(QEvent *event)
{
    // The base class handles the event first and its result is returned unchanged; the catching up
    // is only an addition. The visibility test leaves out an activation that arrives while the
    // window is hidden.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate && m_man && isVisible())
        GuardUi([this] { m_man->CatchUpWithOtherSaves(); });
    return handled;
}

void TLibraryForm::FormShow()
{
    if (!m_man)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // the materials as they are now, when another clerk saved some since the window last showed
    m_man->CatchUpWithOtherSaves();
    m_man->OpenResIndexTable();
    m_man->LoadIndexTree();
    {
        // Signals are blocked so that ticking the box does not run SetFilter through its handler
        // as well. The direct call below is needed in any case, since setChecked emits nothing
        // when the box is already ticked.
        const QSignalBlocker block(chkFilter);
        chkFilter->setChecked(true);
    }
    m_man->SetFilter(true);
    // Unlike "过滤", which is ticked again at every showing, "子项" keeps the state the clerk left it
    // in.
    m_man->SetLoadChildren(ckbLoadChild->isChecked());
    if (TdxTreeListNode *first = tlResIndex->topNode()) {
        first->expand();
        // If the first category already has the focus, setting it again would be no change to
        // react to, so the manager is told directly.
        if (tlResIndex->focusedNode() == first)
            m_man->IndexChanged();
        else
            tlResIndex->setFocusedNode(first);
    }
    QApplication::restoreOverrideCursor();
    // Rights come last, once the tree and list are loaded. An empty string applies nothing.
    const QString rights = UserRights ? UserRights() : QString();
    if (!rights.isEmpty())
        m_rights.ApplyRightsAfresh(rights);
}

// Needs a bound manager; the toolbar path gets that check from Run. The confirmation comes first,
// and only after a yes do subcategories, then rows in the material list, stop the deletion with a
// hint.
void TLibraryForm::DeleteIndexClick()
{
    if (!m_man->FocusedIndex())
        return;
    if (AskDestructive(QStringLiteral("确定删除？")) != mrYes)
        return;
    if (tlResIndex->focusedNode()->hasChildren()) {
        HintBox(QStringLiteral("请先删除该分类下面的子分类！"));
        return;
    }
    if (tlResource->count() > 0) {
        HintBox(QStringLiteral("请先删除该分类下面的所有材料！"));
        return;
    }
    m_man->DeleteIndexNode();
}

void TLibraryForm::IndexSearchClick()
{
    const QString text = edtIndexFilter->text().trimmed();
    bool shown = false; // the tree may have been read again since the last search
    // The remembered node is compared by address only and never dereferenced here, because a
    // reload of the tree may have destroyed it. If it is not found, the search starts afresh.
    tlResIndex->forEachNode([&](TdxTreeListNode *n) { shown = shown || n == m_searchNode; });
    if (text != m_searchText || !shown) {
        m_searchText = text;
        m_searchNode = nullptr;
    }
    QString t = text;
    // The search continues from m_searchNode: repeating the same text moves on from the last hit,
    // while a changed text has reset the node to null and starts over. Spaces at the ends do not
    // count as a change, as the text was trimmed.
    toolkit::FindNextNode(tlResIndex, m_searchNode, t);
    edtIndexFilter->setFocus();
}

} // namespace senvara::materials
