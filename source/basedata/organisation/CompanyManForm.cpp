/*
 * Builds the maintenance window of a company register and turns clicks, drags and focus moves into
 * calls on the bound manager, which does the data work and fills both grids. The constructor makes
 * the widgets and handlers while no manager is set, so handlers test for one before using it.
 * SetCompanyMan then binds the register, and each showing runs FormShow, which refills the tree.
 * From there a focused category leads to its companies, and the focused company leads to the hook
 * that derived windows override. Commands from toolbar, menus, double-click and Enter pass through
 * Run.
 */
#include "basedata/organisation/CompanyManForm.h"

#include "basedata/organisation/CompanyMan.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RegisterFormParts.h"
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

// Lays out the tree on the left and the company list on the right, then attaches grid handlers,
// actions and the table of rights. Nothing is loaded here, as titles, columns and rows depend on
// the manager.
TCompanyManForm::TCompanyManForm(QWidget *parent) : QDialog(parent)
{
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
    // The button has no command of its own: a press opens the menu at once, and the two entries do
    // the work.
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

    // ---- companies
    m_right = new QSplitter(Qt::Vertical, splitter);
    auto *top = new QWidget(m_right);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    tbCompany = NewBandToolBar(top);
    acAdd = tbCompany->addAction(QStringLiteral("增加"));
    acAdd->setObjectName(QStringLiteral("acAdd"));
    acEdit = tbCompany->addAction(QStringLiteral("修改"));
    acEdit->setObjectName(QStringLiteral("acEdit"));
    acDelete = tbCompany->addAction(QStringLiteral("删除"));
    acDelete->setObjectName(QStringLiteral("acDelete"));
    acDisable = tbCompany->addAction(QStringLiteral("停用"));
    acDisable->setObjectName(QStringLiteral("acDisable"));
    acRestore = tbCompany->addAction(QStringLiteral("恢复"));
    acRestore->setObjectName(QStringLiteral("acRestore"));
    acDisable->setVisible(false);
    acRestore->setVisible(false);
    tbCompany->addSeparator();
    edtCondition = new QLineEdit(tbCompany);
    edtCondition->setObjectName(QStringLiteral("edtCondition"));
    edtCondition->setMaximumWidth(180);
    tbCompany->addWidget(edtCondition);
    acFind = tbCompany->addAction(QStringLiteral("查找"));
    acSearch = tbCompany->addAction(QStringLiteral("查询"));
    acSearch->setVisible(false);
    tbCompany->addSeparator();
    acExport = tbCompany->addAction(QStringLiteral("导出Excel"));
    topLayout->addWidget(tbCompany);
    tlCompanyView = new TdxTreeListView(top);
    tlCompanyView->setObjectName(QStringLiteral("tlCompany"));
    tlCompany = tlCompanyView->grid();
    ColourGridHeader(tlCompanyView);
    PaintOddRows(tlCompany);
    topLayout->addWidget(tlCompanyView);
    pmCompany = new QMenu(this);
    pmCompany->addAction(acAdd);
    pmCompany->addAction(acEdit);
    pmCompany->addAction(acDelete);
    // A separate entry is needed because acSearch is hidden, and a QAction carries its visibility
    // into every menu that holds it.
    auto *mnuSearch = pmCompany->addAction(QStringLiteral("查询"));
    tlCompany->setPopupMenu(pmCompany);
    // The starting widths add up to the window's 1100 pixels. Extra width is shared 1 to 4, so a
    // window made 100 pixels wider gives the tree about 20 and the companies about 80.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 4);
    splitter->setSizes({230, 870});

    tlCategory->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { CategoryChanged(); });
    };
    tlCompany->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { CompanyChanged(); });
    };
    // In a list with a single row a click has no other row to move to, so the change of node
    // cannot be relied on. The click itself therefore reports the company.
    tlCompany->OnClick = [this](TdxTreeList *grid) {
        if (grid->count() == 1)
            GuardUi([this] { CompanyChanged(); });
    };
    // Passing acEdit makes a double-click obey the same enabled state as the button, so a user
    // barred from editing cannot open the dialog this way.
    tlCompany->OnDblClick = [this](TdxTreeList *) { Run(acEdit, [this] { m_man->EditCompany(); }); };
    // A drag starts only when the manager has companies to hand over. Without a manager it is
    // refused silently, otherwise the user is told to pick a row first.
    tlCompany->OnStartDrag = [this](TdxTreeList *, TdxTreeListNode *, bool &allow) {
        allow = m_man && !m_man->SelectedCompanies().isEmpty();
        if (m_man && !allow)
            HintBox(QStringLiteral("请选中一行数据之后再拖动！"));
    };
    // The company list takes no drops at all, not even of its own rows. Companies can only be
    // dropped on the tree.
    tlCompany->OnDragOver = [](TdxTreeList *, TdxTreeList *, TdxTreeListNode *, bool &accept) { accept = false; };
    // Tells two drags apart by their source. A category dragged within the tree is accepted where
    // the manager's CanDrop allows it, whereas companies need a category under the pointer, so
    // empty space is refused. Drags from other grids are refused too.
    tlCategory->OnDragOver = [this](TdxTreeList *grid, TdxTreeList *source, TdxTreeListNode *target, bool &accept) {
        if (!m_man)
            accept = false;
        else if (source == grid)
            accept = !grid->dragNodes().isEmpty() && m_man->Categories().CanDrop(grid->dragNodes().first(), target);
        else
            accept = source == tlCompany && target != nullptr;
    };
    tlCategory->OnDragDrop = [this](TdxTreeList *grid, TdxTreeList *source, TdxTreeListNode *target) {
        if (!m_man)
            return;
        // Companies from the list are filed under the target category, while a node from the tree
        // itself is moved as a category. Override cursors stack in Qt, so each one set needs its
        // own restore.
        if (source == tlCompany) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_man->DropCompanies(m_man->SelectedCompanies(), target);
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
    connect(acAdd, &QAction::triggered, this, [this] { Run(acAdd, [this] { AddClick(); }); });
    connect(acEdit, &QAction::triggered, this, [this] { Run(acEdit, [this] { m_man->EditCompany(); }); });
    connect(acDelete, &QAction::triggered, this, [this] { Run(acDelete, [this] { DeleteClick(); }); });
    connect(acDisable, &QAction::triggered, this,
            [this] { Run(acDisable, [this] { m_man->SetCompanyDisabled(true); }); });
    connect(acRestore, &QAction::triggered, this,
            [this] { Run(acRestore, [this] { m_man->SetCompanyDisabled(false); }); });
    // The button and the Enter key share this one function, so Enter does nothing while acFind is
    // disabled.
    auto find = [this] { Run(acFind, [this] { m_man->FindCompanies(edtCondition->text()); }); };
    connect(acFind, &QAction::triggered, this, find);
    connect(edtCondition, &QLineEdit::returnPressed, this, find);
    connect(acSearch, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_man->SearchCompanies(); }); });
    // The pop-up entry triggers the hidden action, which keeps a single handler for the search.
    // That handler gives Run no action to test.
    connect(mnuSearch, &QAction::triggered, acSearch, &QAction::trigger);
    connect(acExport, &QAction::triggered, this,
            [this] { Run(acExport, [this] { toolkit::ExportGridToExcel(tlCompany); }); });

    // Each right ties a code to the control it governs. Codes with a null control have no widget
    // here: 450-1 and 450-2 concern dragging, which CategoryChanged and CompanyChanged settle by
    // asking the manager. The buyer window inherits this same list.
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

// Reads m_man, so the manager must still exist when the window is destroyed, or must have been
// unbound with SetCompanyMan(nullptr).
TCompanyManForm::~TCompanyManForm()
{
    // The handlers go first. The grids are child widgets that outlive this destructor body, and a
    // focus change while they are emptied or destroyed would otherwise call into a window already
    // half gone.
    tlCategory->OnChangeNode = nullptr;
    tlCompany->OnChangeNode = nullptr;
    if (m_man) {
        // The manager's grids are released only if they are still this window's, because another
        // window may have bound its own since.
        if (m_man->CategoryTree() == tlCategory)
            m_man->SetCategoryTree(nullptr);
        if (m_man->CompanyList() == tlCompany)
            m_man->SetCompanyList(nullptr);
    }
}

// Passing null only unbinds: title, columns and rows stay as they were. Otherwise the columns are
// set up before the manager receives the grids, and the tables are opened last. The tree is filled
// later, in FormShow.
void TCompanyManForm::SetCompanyMan(TCompanyMan *man)
{
    m_man = man;
    if (!man)
        return;
    setWindowTitle(man->Info().ModuleName);
    SetupCompanyCategoryTree(*tlCategory, man->Info().TreeCaption);
    SetupCompanyList(*tlCompany, man->Info().ListFields);
    man->SetCategoryTree(tlCategory);
    man->SetCompanyList(tlCompany);
    man->OpenCompanyTable();
    man->OpenIndexTable();
}

void TCompanyManForm::ShowCompany(const QString &companyId)
{
    if (!m_man)
        return;
    // The condition stays empty for a blank ID, which lists every company. Otherwise the trimmed
    // ID travels as the parameter of the question mark, so " 12 " searches for "12" and is not
    // pasted into the SQL text.
    toolkit::TSqlFilter where;
    if (!companyId.trimmed().isEmpty())
        where = {QStringLiteral("ID=?"), {companyId.trimmed()}};
    m_man->ShowCompaniesWhere(where);
    m_keepList = true; // the next showing keeps this list
}

void TCompanyManForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the user's list and focus, which FormShow would reset.
    if (!event->spontaneous())
        GuardUi([this] { FormShow(); });
}

// Refreshes the window for a new showing: stale tables first, then the tree, the companies and
// lastly the rights. A list prepared by ShowCompany survives because every step that would replace
// it is skipped.
void TCompanyManForm::FormShow()
{
    if (!m_man)
        return;
    // The flag is copied and cleared at once, so it counts for one showing and the next one starts
    // from the first category again.
    const bool keepList = m_keepList;
    m_keepList = false;
    // what another clerk saved since the register was read: its tables read again (a list just asked for stays)
    if (!keepList && m_man->TablesOutOfDate()) {
        m_man->OpenIndexTable();
        m_man->OpenCompanyTable();
    }
    // The handler is detached while the tree is filled, expanded and focused. Otherwise a focus
    // move on the way could list companies needlessly or overwrite a kept list. One explicit
    // CategoryChanged below replaces those calls.
    const auto hold = tlCategory->OnChangeNode;
    tlCategory->OnChangeNode = nullptr;
    m_man->FillCategoryTree();
    tlCategory->fullExpand();
    if (tlCategory->count() > 0 && !keepList)
        tlCategory->setFocusedNode(tlCategory->item(0));
    tlCategory->OnChangeNode = hold;
    if (!keepList)
        CategoryChanged();
    // Rights are applied at each showing, so the controls follow whoever is logged in now. Without
    // a user they keep their present state.
    if (TSysUser *user = m_man->CurrentUser())
        m_rights.ApplyRightsAfresh(user->Permission);
}

// With an empty tree and a usable add button, the user is first asked to create a category.
// Answering no, or getting no category from AddCategory, ends the command before any company
// dialog. A user who may not add categories goes straight to AddCompany.
void TCompanyManForm::AddClick()
{
    // the first company of a new site: its category is made here rather than sending the user off to look for how
    if (tlCategory->count() == 0 && btnCategoryAdd->isVisible() && btnCategoryAdd->isEnabled()) {
        if (AskBox(QStringLiteral("还没有%1分类，是否先新建一个分类？").arg(m_man->Info().PartyName)) != mrYes ||
            !m_man->AddCategory(true))
            return;
    }
    m_man->AddCompany();
}

// The enabled test matters for callers that bypass the action, such as double-click and Enter,
// since Qt does not trigger a disabled action by itself. A null action means that only a manager
// is required.
void TCompanyManForm::Run(QAction *action, const std::function<void()> &fn)
{
    if (!m_man || (action && !action->isEnabled()))
        return;
    GuardUi(fn);
}

// The order counts: the list is filled before CompanyChanged reads the focused company. That call
// is made directly so that derived windows also hear about a category without companies.
void TCompanyManForm::CategoryChanged()
{
    if (!m_man)
        return;
    tlCategory->setDragMode(m_man->CanDragCategories() ? TdxDragMode::Automatic : TdxDragMode::Manual);
    m_man->ShowCategoryCompanies();
    tlCompany->fullExpand();
    CompanyChanged();
}

// Sets whether rows can be dragged, then passes on the focused company's ID, or an empty string
// when there is none, so that a derived window can clear what it shows.
void TCompanyManForm::CompanyChanged()
{
    if (!m_man)
        return;
    tlCompany->setDragMode(m_man->CanDragCompanies() ? TdxDragMode::Automatic : TdxDragMode::Manual);
    const TCompanyRecord *c = m_man->FocusedCompany();
    FocusedCompanyChanged(c ? c->ID : QString());
}

// Asks only when a category is focused. A yes is not final, as the manager may still refuse the
// delete.
void TCompanyManForm::CategoryDeleteClick()
{
    if (tlCategory->count() == 0 || !tlCategory->focusedNode())
        return;
    if (AskBox(QStringLiteral("确定删除？")) != mrYes)
        return;
    m_man->DeleteCategory();
}

// The focused row only decides whether to ask. Which companies are deleted is left to the manager,
// which works from the selection.
void TCompanyManForm::DeleteClick()
{
    if (!tlCompany->focusedNode())
        return;
    if (AskBox(QStringLiteral("确定删除？")) != mrYes)
        return;
    m_man->DeleteSelectedCompanies();
}

// Only the object name differs here. Title, columns and captions arrive with the manager given to
// SetCompanyMan.
TBuyerManForm::TBuyerManForm(QWidget *parent) : TCompanyManForm(parent)
{
    setObjectName(QStringLiteral("BuyerManForm"));
}

} // namespace senvara::organisation
