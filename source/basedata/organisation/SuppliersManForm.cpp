#include "basedata/organisation/SuppliersManForm.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RegisterFormParts.h"
#include "basedata/organisation/SuppliersMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ExportToExcel.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::organisation {

TSuppliersManForm::TSuppliersManForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("供应商管理"));
    setObjectName(QStringLiteral("SuppliersManForm"));
    resize(1100, 640);
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    SetPanelColour(splitter, OddRowColor());
    layout->addWidget(splitter);

    // ---- categories
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    tbCategory = NewBandToolBar(left);
    auto *addMenu = new QMenu(this);
    acAddSibling = addMenu->addAction(QStringLiteral("增加同级节点"));
    acAddChild = addMenu->addAction(QStringLiteral("增加子节点"));
    btnCategoryAdd = new QToolButton(tbCategory);
    btnCategoryAdd->setObjectName(QStringLiteral("btnCategoryAdd"));
    btnCategoryAdd->setText(QStringLiteral("增加"));
    btnCategoryAdd->setMenu(addMenu);
    btnCategoryAdd->setPopupMode(QToolButton::InstantPopup);
    tbCategory->addWidget(btnCategoryAdd);
    acCategoryEdit = tbCategory->addAction(QStringLiteral("修改"));
    acCategoryEdit->setObjectName(QStringLiteral("acCategoryEdit"));
    acCategoryDelete = tbCategory->addAction(QStringLiteral("删除"));
    acCategoryDelete->setObjectName(QStringLiteral("acCategoryDelete"));
    acMoveUp = tbCategory->addAction(QStringLiteral("上移"));
    acMoveUp->setObjectName(QStringLiteral("acMoveUp"));
    acMoveDown = tbCategory->addAction(QStringLiteral("下移"));
    acMoveDown->setObjectName(QStringLiteral("acMoveDown"));
    leftLayout->addWidget(tbCategory);
    tlCategoryView = new TdxTreeListView(left);
    tlCategoryView->setObjectName(QStringLiteral("tlCategory"));
    tlCategory = tlCategoryView->grid();
    SetupSupplierCategoryTree(*tlCategory);
    ColourGridHeader(tlCategoryView);
    PaintOddRows(tlCategory);
    leftLayout->addWidget(tlCategoryView);
    // The pop-up shares the toolbar's guarded actions.
    pmCategory = new QMenu(this);
    pmCategory->addAction(acAddSibling);
    pmCategory->addAction(acAddChild);
    pmCategory->addAction(acCategoryEdit);
    pmCategory->addAction(acCategoryDelete);
    tlCategory->setPopupMenu(pmCategory);

    // ---- suppliers
    auto *right = new QSplitter(Qt::Vertical, splitter);
    auto *top = new QWidget(right);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    tbSupplier = NewBandToolBar(top);
    acAdd = tbSupplier->addAction(QStringLiteral("增加"));
    acAdd->setObjectName(QStringLiteral("acAdd"));
    acEdit = tbSupplier->addAction(QStringLiteral("修改"));
    acEdit->setObjectName(QStringLiteral("acEdit"));
    acDelete = tbSupplier->addAction(QStringLiteral("删除"));
    acDelete->setObjectName(QStringLiteral("acDelete"));
    acDisable = tbSupplier->addAction(QStringLiteral("停用"));
    acDisable->setObjectName(QStringLiteral("acDisable"));
    acRestore = tbSupplier->addAction(QStringLiteral("恢复"));
    acRestore->setObjectName(QStringLiteral("acRestore"));
    acDisable->setVisible(false);
    acRestore->setVisible(false);
    tbSupplier->addSeparator();
    edtCondition = new QLineEdit(tbSupplier);
    edtCondition->setObjectName(QStringLiteral("edtCondition"));
    edtCondition->setMaximumWidth(180);
    tbSupplier->addWidget(edtCondition);
    acFind = tbSupplier->addAction(QStringLiteral("查找"));
    acSearch = tbSupplier->addAction(QStringLiteral("查询"));
    acSearch->setVisible(false);
    tbSupplier->addSeparator();
    acImport = tbSupplier->addAction(QStringLiteral("导入Excel"));
    acExport = tbSupplier->addAction(QStringLiteral("导出Excel"));
    topLayout->addWidget(tbSupplier);
    tlSupplierView = new TdxTreeListView(top);
    tlSupplierView->setObjectName(QStringLiteral("tlSupplier"));
    tlSupplier = tlSupplierView->grid();
    SetupSupplierList(*tlSupplier);
    ColourGridHeader(tlSupplierView);
    PaintOddRows(tlSupplier);
    topLayout->addWidget(tlSupplierView);
    pmSupplier = new QMenu(this);
    pmSupplier->addAction(acAdd);
    pmSupplier->addAction(acEdit);
    pmSupplier->addAction(acDelete);
    auto *mnuSearch = pmSupplier->addAction(QStringLiteral("查询"));
    pmSupplier->addSeparator();
    mnuCopy = pmSupplier->addAction(QStringLiteral("引用数据"));
    mnuLink = pmSupplier->addAction(QStringLiteral("建立引用关系"));
    mnuClear = pmSupplier->addAction(QStringLiteral("清空引用关系"));
    mnuUnlink = pmSupplier->addAction(QStringLiteral("解除引用"));
    tlSupplier->setPopupMenu(pmSupplier);
    pnlRelation = new QWidget(right);
    pnlRelation->setObjectName(QStringLiteral("pnlRelation"));
    m_relationLayout = new QVBoxLayout(pnlRelation);
    m_relationLayout->setContentsMargins(0, 0, 0, 0);
    pnlRelation->setVisible(false);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 4);
    splitter->setSizes({230, 870});

    tlCategory->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { CategoryChanged(); });
    };
    tlSupplier->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { SupplierChanged(); });
    };
    tlSupplier->OnClick = [this](TdxTreeList *grid) {
        if (grid->count() == 1)
            GuardUi([this] { SupplierChanged(); });
    };
    tlSupplier->OnDblClick = [this](TdxTreeList *) { Run(acEdit, [this] { m_man->EditSupplier(); }); };
    tlSupplier->OnStartDrag = [this](TdxTreeList *, TdxTreeListNode *, bool &allow) {
        allow = m_man && !m_man->SelectedSuppliers().isEmpty();
        if (m_man && !allow)
            HintBox(QStringLiteral("请选中一行数据之后再拖动！"));
    };
    tlSupplier->OnDragOver = [](TdxTreeList *, TdxTreeList *, TdxTreeListNode *, bool &accept) { accept = false; };
    tlCategory->OnDragOver = [this](TdxTreeList *grid, TdxTreeList *source, TdxTreeListNode *target, bool &accept) {
        if (!m_man)
            accept = false;
        else if (source == grid)
            accept = !grid->dragNodes().isEmpty() && m_man->Categories().CanDrop(grid->dragNodes().first(), target);
        else
            accept = source == tlSupplier && target != nullptr;
    };
    tlCategory->OnDragDrop = [this](TdxTreeList *grid, TdxTreeList *source, TdxTreeListNode *target) {
        if (!m_man)
            return;
        if (source == tlSupplier) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_man->DropSuppliers(m_man->SelectedSuppliers(), target);
            QApplication::restoreOverrideCursor();
        } else if (source == grid && grid->focusedNode()) {
            m_man->DropCategory(grid->focusedNode(), target);
        }
    };

    connect(acAddSibling, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_man->AddCategory(true); }); });
    connect(acAddChild, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_man->AddCategory(false); }); });
    connect(acCategoryEdit, &QAction::triggered, this,
            [this] { Run(acCategoryEdit, [this] { m_man->RenameCategory(); }); });
    connect(acCategoryDelete, &QAction::triggered, this,
            [this] { Run(acCategoryDelete, [this] { CategoryDeleteClick(); }); });
    connect(acMoveUp, &QAction::triggered, this, [this] { Run(acMoveUp, [this] { m_man->MoveCategory(true); }); });
    connect(acMoveDown, &QAction::triggered, this, [this] { Run(acMoveDown, [this] { m_man->MoveCategory(false); }); });
    connect(acAdd, &QAction::triggered, this, [this] { Run(acAdd, [this] { m_man->AddSupplier(); }); });
    connect(acEdit, &QAction::triggered, this, [this] { Run(acEdit, [this] { m_man->EditSupplier(); }); });
    connect(acDelete, &QAction::triggered, this, [this] { Run(acDelete, [this] { DeleteClick(); }); });
    connect(acDisable, &QAction::triggered, this,
            [this] { Run(acDisable, [this] { m_man->SetSupplierDisabled(true); }); });
    connect(acRestore, &QAction::triggered, this,
            [this] { Run(acRestore, [this] { m_man->SetSupplierDisabled(false); }); });
    auto find = [this] { Run(acFind, [this] { m_man->FindSuppliers(edtCondition->text()); }); };
    connect(acFind, &QAction::triggered, this, find);
    connect(edtCondition, &QLineEdit::returnPressed, this, find);
    connect(acSearch, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_man->SearchSuppliers(); }); });
    connect(mnuSearch, &QAction::triggered, acSearch, &QAction::trigger);
    connect(acImport, &QAction::triggered, this, [this] { Run(acImport, [this] { m_man->ImportFromExcel(); }); });
    connect(acExport, &QAction::triggered, this,
            [this] { Run(acExport, [this] { toolkit::ExportGridToExcel(tlSupplier); }); });
    connect(mnuCopy, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_man->CopySelectedSuppliers(); }); });
    connect(mnuLink, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_man->LinkCopiedSuppliers(); }); });
    connect(mnuClear, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_man->ClearCopied(); }); });
    connect(mnuUnlink, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_man->UnlinkSupplier(); }); });

    m_rights.AddRight(QStringLiteral("440"), QStringLiteral("供应商管理"), nullptr, QStringLiteral("-1"));
    m_rights.AddRight(QStringLiteral("441"), QStringLiteral("新增供应商分类"), btnCategoryAdd, QString());
    m_rights.AddRight(QStringLiteral("442"), QStringLiteral("修改供应商分类"), acCategoryEdit, QString());
    m_rights.AddRight(QStringLiteral("443"), QStringLiteral("删除供应商分类"), acCategoryDelete, QString());
    m_rights.AddRight(QStringLiteral("444"), QStringLiteral("上移"), acMoveUp, QString());
    m_rights.AddRight(QStringLiteral("445"), QStringLiteral("下移"), acMoveDown, QString());
    m_rights.AddRight(QStringLiteral("446"), QStringLiteral("新增供应商"), acAdd, QString());
    m_rights.AddRight(QStringLiteral("447"), QStringLiteral("修改供应商"), acEdit, QString());
    m_rights.AddRight(QStringLiteral("448"), QStringLiteral("停用供应商"), acDisable, QString());
    m_rights.AddRight(QStringLiteral("449"), QStringLiteral("恢复供应商"), acRestore, QString());
    m_rights.AddRight(QStringLiteral("450"), QStringLiteral("删除供应商"), acDelete, QString());
    m_rights.AddRight(QStringLiteral("450-1"), QStringLiteral("拖动-分类"), nullptr, QString());
    m_rights.AddRight(QStringLiteral("450-2"), QStringLiteral("拖动-供应商"), nullptr, QString());
}

TSuppliersManForm::~TSuppliersManForm()
{
    tlCategory->OnChangeNode = nullptr;
    tlSupplier->OnChangeNode = nullptr;
    if (m_relationPane) {
        m_relationLayout->removeWidget(m_relationPane);
        m_relationPane->setParent(nullptr); // the pane belongs to its module
    }
    if (m_man) {
        if (m_man->CategoryTree() == tlCategory)
            m_man->SetCategoryTree(nullptr);
        if (m_man->SupplierList() == tlSupplier)
            m_man->SetSupplierList(nullptr);
    }
}

void TSuppliersManForm::SetSuppliersMan(TSuppliersMan *man)
{
    m_man = man;
    if (!man)
        return;
    man->SetCategoryTree(tlCategory);
    man->SetSupplierList(tlSupplier);
    man->OpenSuppliersTable();
    man->OpenIndexTable();
}

void TSuppliersManForm::DockMatRelationForm(QWidget *pane, std::function<void(const QString &)> show)
{
    if (!pane)
        return;
    m_relationPane = pane;
    m_showRelations = std::move(show);
    m_relationLayout->addWidget(pane);
    pane->show();
    pnlRelation->setVisible(true);
}

void TSuppliersManForm::ShowSupplier(const QString &supplierId)
{
    if (!m_man)
        return;
    toolkit::TSqlFilter where;
    if (!supplierId.trimmed().isEmpty())
        where = {QStringLiteral("ID=?"), {supplierId.trimmed()}};
    m_man->ShowSuppliersWhere(where);
    m_keepList = true; // the next showing keeps this list
}

void TSuppliersManForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        GuardUi([this] { FormShow(); });
}

void TSuppliersManForm::FormShow()
{
    if (!m_man)
        return;
    const bool keepList = m_keepList;
    m_keepList = false;
    const auto hold = tlCategory->OnChangeNode;
    tlCategory->OnChangeNode = nullptr;
    m_man->FillCategoryTree();
    tlCategory->fullExpand();
    if (tlCategory->count() > 0 && !keepList)
        tlCategory->setFocusedNode(tlCategory->item(0));
    tlCategory->OnChangeNode = hold;
    if (!keepList)
        CategoryChanged();
    if (TSysUser *user = m_man->CurrentUser())
        m_rights.ApplyRightsAfresh(user->Permission);
}

void TSuppliersManForm::Run(QAction *action, const std::function<void()> &fn)
{
    if (!m_man || (action && !action->isEnabled()))
        return;
    GuardUi(fn);
}

void TSuppliersManForm::CategoryChanged()
{
    if (!m_man)
        return;
    tlCategory->setDragMode(m_man->CanDragCategories() ? TdxDragMode::Automatic : TdxDragMode::Manual);
    m_man->ShowCategorySuppliers();
    tlSupplier->fullExpand();
    SupplierChanged();
}

void TSuppliersManForm::SupplierChanged()
{
    if (!m_man)
        return;
    tlSupplier->setDragMode(m_man->CanDragSuppliers() ? TdxDragMode::Automatic : TdxDragMode::Manual);
    const TSuppliers *s = m_man->FocusedSupplier();
    const QString id = s ? s->ID : QString();
    if (m_showRelations && id != m_shownSupplier) {
        m_shownSupplier = id;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        GuardUi([&] { m_showRelations(id); });
        QApplication::restoreOverrideCursor();
    }
}

void TSuppliersManForm::CategoryDeleteClick()
{
    if (tlCategory->count() == 0 || !tlCategory->focusedNode())
        return;
    if (AskBox(QStringLiteral("确定删除？")) != mrYes)
        return;
    m_man->DeleteCategory();
}

void TSuppliersManForm::DeleteClick()
{
    if (!tlSupplier->focusedNode())
        return;
    if (AskBox(QStringLiteral("确定删除？")) != mrYes)
        return;
    m_man->DeleteSuppliers();
}

} // namespace senvara::organisation
