/*
 * Builds the management dialog: a splitter with the department tree on the left and the employee
 * grid on the right, both filled and changed through a TEmployeeMan. SetEmployeeMan has to be
 * called before the dialog is of use, because without a manager the handlers return at once.
 * Clicks on actions pass through Run, which checks the action and runs the work under GuardUi. A
 * change of the focused department leads to DepartChanged, which refills the employee grid.
 * ReadAgain reloads both tables when the form is shown, and when it is activated after the tables
 * have gone out of date.
 */
#include "basedata/organisation/EmployeeManForm.h"

#include "basedata/organisation/EmployeeMan.h"
#include "basedata/organisation/FingerprintForm.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RegisterFormParts.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/PanelColour.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/SearchFilter.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::organisation {

// Only wires things up: the lambdas look at m_man when they run, so the form can be built before a
// manager exists. The grids must exist before the handlers and rights that refer to them.
TEmployeeManForm::TEmployeeManForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("员工管理"));
    setObjectName(QStringLiteral("EmployeeManForm"));
    resize(1000, 600);
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);

    // ---- departments
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    tbDepart = NewBandToolBar(left);
    auto *addMenu = new QMenu(this);
    acAddSibling = addMenu->addAction(QStringLiteral("增加节点"));
    acAddChild = addMenu->addAction(QStringLiteral("增加子节点"));
    btnDepartAdd = new QToolButton(tbDepart);
    btnDepartAdd->setObjectName(QStringLiteral("btnDepartAdd"));
    btnDepartAdd->setText(QStringLiteral("增加"));
    btnDepartAdd->setMenu(addMenu);
    // The button has no click action of its own; pressing it opens the menu, so disabling the
    // button shuts off both ways of adding a department.
    btnDepartAdd->setPopupMode(QToolButton::InstantPopup);
    tbDepart->addWidget(btnDepartAdd);
    acDepartEdit = tbDepart->addAction(QStringLiteral("修改"));
    acDepartEdit->setObjectName(QStringLiteral("acDepartEdit"));
    acDepartDelete = tbDepart->addAction(QStringLiteral("删除"));
    acDepartDelete->setObjectName(QStringLiteral("acDepartDelete"));
    acMoveUp = tbDepart->addAction(QStringLiteral("上移"));
    acMoveUp->setObjectName(QStringLiteral("acMoveUp"));
    acMoveDown = tbDepart->addAction(QStringLiteral("下移"));
    acMoveDown->setObjectName(QStringLiteral("acMoveDown"));
    leftLayout->addWidget(tbDepart);
    tlDepartView = new TdxTreeListView(left);
    tlDepartView->setObjectName(QStringLiteral("tlDepart"));
    tlDepart = tlDepartView->grid();
    SetupDepartTree(*tlDepart);
    ColourGridHeader(tlDepartView);
    leftLayout->addWidget(tlDepartView);

    // ---- employees
    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    tbEmployee = NewBandToolBar(right);
    acEmployeeAdd = tbEmployee->addAction(QStringLiteral("增加"));
    acEmployeeAdd->setObjectName(QStringLiteral("acEmployeeAdd"));
    acEmployeeEdit = tbEmployee->addAction(QStringLiteral("修改"));
    acEmployeeEdit->setObjectName(QStringLiteral("acEmployeeEdit"));
    acEmployeeDelete = tbEmployee->addAction(QStringLiteral("删除"));
    acEmployeeDelete->setObjectName(QStringLiteral("acEmployeeDelete"));
    acDisable = tbEmployee->addAction(QStringLiteral("停用"));
    acDisable->setObjectName(QStringLiteral("acDisable"));
    acRestore = tbEmployee->addAction(QStringLiteral("恢复"));
    acRestore->setObjectName(QStringLiteral("acRestore"));
    tbEmployee->addSeparator();
    edtFind = new QLineEdit(tbEmployee);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setMaximumWidth(160);
    tbEmployee->addWidget(edtFind);
    acFind = tbEmployee->addAction(QStringLiteral("查找"));
    tbEmployee->addSeparator();
    acImport = tbEmployee->addAction(QStringLiteral("导入Excel"));
    acExport = tbEmployee->addAction(QStringLiteral("导出Excel"));
    acFingerprint = tbEmployee->addAction(QStringLiteral("指纹仪"));
    rightLayout->addWidget(tbEmployee);
    tlEmployeeView = new TdxTreeListView(right);
    tlEmployeeView->setObjectName(QStringLiteral("tlEmployee"));
    tlEmployee = tlEmployeeView->grid();
    SetupEmployeeGrid(*tlEmployee);
    // Several rows can be selected so that one drag moves them all; DraggedEmployees falls back to
    // the focused row when none is selected.
    tlEmployee->setOption(aoMultiSelect, true);
    tlEmployee->setOption(aoRowSelect, true);
    ColourGridHeader(tlEmployeeView);
    rightLayout->addWidget(tlEmployeeView);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    // 240 + 760 is the initial dialog width of 1000; the stretch factors 1 and 3 then give the
    // employee side most of any extra width.
    splitter->setSizes({240, 760});

    // Odd rows light blue, disabled employees red (the grid paints flagged rows); the focused department in
    // the highlight colour.
    PaintOddRows(tlEmployee);
    // The colour depends on which node has the focus at painting time, which is why DepartChanged
    // refreshes the whole tree: the node that lost the focus has to be repainted too.
    tlDepart->OnCustomDrawCell = [this](TdxTreeList *grid, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node == grid->focusedNode()) {
            style.background = palette().color(QPalette::Highlight);
            style.textColor = Qt::white;
        }
    };
    tlDepart->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *) {
        GuardUi([this] { DepartChanged(); });
    };
    // The right to drag is asked again at every click, so the drag mode follows the user who is
    // logged in at that moment.
    tlEmployee->OnClick = [this](TdxTreeList *grid) {
        if (m_man)
            grid->setDragMode(m_man->CanDragEmployees() ? TdxDragMode::Automatic : TdxDragMode::Manual);
    };
    // A double click does not pass through the action itself, so Run is given acEmployeeEdit: when
    // the rights have disabled that action, the double click does nothing either.
    tlEmployee->OnDblClick = [this](TdxTreeList *) { Run(acEmployeeEdit, [this] { m_man->EditEmployee(); }); };
    // The drag is refused when no row is selected and none is focused. The hint needs a manager as
    // well; without one the drag is refused silently.
    tlEmployee->OnStartDrag = [this](TdxTreeList *, TdxTreeListNode *, bool &allow) {
        allow = m_man && !m_man->DraggedEmployees().isEmpty();
        if (m_man && !allow)
            HintBox(QStringLiteral("请选中一行数据之后再拖动！"));
    };
    // Employees are dropped on departments only.
    tlEmployee->OnDragOver = [](TdxTreeList *, TdxTreeList *, TdxTreeListNode *, bool &accept) { accept = false; };
    // Two kinds of drag arrive here. A department dragged within the tree must satisfy the tree's
    // own CanDrop rule; employees may go onto any department node but not onto the empty area,
    // where target is null.
    tlDepart->OnDragOver = [this](TdxTreeList *grid, TdxTreeList *source, TdxTreeListNode *target, bool &accept) {
        if (!m_man)
            accept = false;
        else if (source == grid)
            accept = !grid->dragNodes().isEmpty() && m_man->Departments().CanDrop(grid->dragNodes().first(), target);
        else
            accept = source == tlEmployee && target != nullptr;
    };
    tlDepart->OnDragDrop = [this](TdxTreeList *grid, TdxTreeList *source, TdxTreeListNode *target) {
        if (!m_man)
            return;
        if (source == tlEmployee) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The employees are read from the grid again at the drop; OnStartDrag only tested that
            // there were some and kept no list.
            m_man->DropEmployees(m_man->DraggedEmployees(), target);
            QApplication::restoreOverrideCursor();
        } else if (source == grid && grid->focusedNode()) {
            m_man->DropDepartment(grid->focusedNode(), target);
        }
    };

    // No action is passed for the two menu entries because the right to add departments is tied to
    // btnDepartAdd, not to them; Run then checks only the manager.
    connect(acAddSibling, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_man->AddDepartment(true); }); });
    connect(acAddChild, &QAction::triggered, this, [this] { Run(nullptr, [this] { m_man->AddDepartment(false); }); });
    connect(acDepartEdit, &QAction::triggered, this, [this] { Run(acDepartEdit, [this] { DepartEditClick(); }); });
    connect(acDepartDelete, &QAction::triggered, this,
            [this] { Run(acDepartDelete, [this] { DepartDeleteClick(); }); });
    connect(acMoveUp, &QAction::triggered, this, [this] { Run(acMoveUp, [this] { m_man->MoveDepartment(true); }); });
    connect(acMoveDown, &QAction::triggered, this,
            [this] { Run(acMoveDown, [this] { m_man->MoveDepartment(false); }); });
    connect(acEmployeeAdd, &QAction::triggered, this, [this] { Run(acEmployeeAdd, [this] { m_man->NewEmployee(); }); });
    connect(acEmployeeEdit, &QAction::triggered, this,
            [this] { Run(acEmployeeEdit, [this] { m_man->EditEmployee(); }); });
    connect(acEmployeeDelete, &QAction::triggered, this,
            [this] { Run(acEmployeeDelete, [this] { EmployeeDeleteClick(); }); });
    connect(acDisable, &QAction::triggered, this,
            [this] { Run(acDisable, [this] { m_man->SetEmployeeDisabled(true); }); });
    connect(acRestore, &QAction::triggered, this,
            [this] { Run(acRestore, [this] { m_man->SetEmployeeDisabled(false); }); });
    connect(acFind, &QAction::triggered, this, [this] { Run(acFind, [this] { FindClick(); }); });
    // Enter in the search field shares acFind's check, so it searches only while that action is
    // enabled.
    connect(edtFind, &QLineEdit::returnPressed, this, [this] { Run(acFind, [this] { FindClick(); }); });
    connect(acImport, &QAction::triggered, this, [this] { Run(acImport, [this] { m_man->ImportExcel(); }); });
    connect(acExport, &QAction::triggered, this,
            [this] { Run(acExport, [this] { toolkit::ExportGridToExcel(tlEmployee); }); });
    connect(acFingerprint, &QAction::triggered, this, [this] { Run(acFingerprint, [this] { FingerprintClick(); }); });

    // Links right codes to the controls they govern; FormShow applies the user's permissions to
    // them. Entries with a null control have nothing to switch here: 430-1 and 430-2 are asked
    // through CanDragDepartments and CanDragEmployees, so their codes must stay the same in both
    // places.
    m_rights.AddRight(QStringLiteral("420"), QStringLiteral("员工管理"), nullptr, QStringLiteral("-1"));
    m_rights.AddRight(QStringLiteral("421"), QStringLiteral("新增部门"), btnDepartAdd, QString());
    m_rights.AddRight(QStringLiteral("422"), QStringLiteral("修改部门"), acDepartEdit, QString());
    m_rights.AddRight(QStringLiteral("423"), QStringLiteral("删除部门"), acDepartDelete, QString());
    m_rights.AddRight(QStringLiteral("424"), QStringLiteral("上移"), acMoveUp, QString());
    m_rights.AddRight(QStringLiteral("425"), QStringLiteral("下移"), acMoveDown, QString());
    m_rights.AddRight(QStringLiteral("426"), QStringLiteral("新增员工"), acEmployeeAdd, QString());
    m_rights.AddRight(QStringLiteral("427"), QStringLiteral("修改员工"), acEmployeeEdit, QString());
    m_rights.AddRight(QStringLiteral("428"), QStringLiteral("停用员工"), acDisable, QString());
    m_rights.AddRight(QStringLiteral("429"), QStringLiteral("恢复员工"), acRestore, QString());
    m_rights.AddRight(QStringLiteral("430"), QStringLiteral("删除员工"), acEmployeeDelete, QString());
    m_rights.AddRight(QStringLiteral("430-1"), QStringLiteral("拖动-部门"), nullptr, QString());
    m_rights.AddRight(QStringLiteral("430-2"), QStringLiteral("拖动-员工"), nullptr, QString());
}

TEmployeeManForm::~TEmployeeManForm()
{
    // Detached first, so that a focus change while the tree is being let go or destroyed cannot
    // call DepartChanged on a form that is going away.
    tlDepart->OnChangeNode = nullptr;
    if (m_man) {
        // The manager may meanwhile show its data in the grids of another form; its pointers are
        // reset only if they still refer to this form's grids.
        if (m_man->DepartTree() == tlDepart)
            m_man->SetDepartTree(nullptr);
        if (m_man->EmployeeGrid() == tlEmployee)
            m_man->SetEmployeeGrid(nullptr);
    }
}

// The grids are handed over before the tables are opened, since reopening a table frees its old
// records and the manager must know which grids to clear. A null manager is accepted and leaves
// the form idle.
void TEmployeeManForm::SetEmployeeMan(TEmployeeMan *man)
{
    m_man = man;
    if (!man)
        return;
    man->SetDepartTree(tlDepart);
    man->SetEmployeeGrid(tlEmployee);
    man->OpenDepartTable();
    man->OpenStaffTable();
}

void TEmployeeManForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only a show made by the program reloads the data and the rights.
    if (!event->spontaneous())
        GuardUi([this] { FormShow(); });
}

bool TEmployeeManForm::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate && m_man && isVisible())
        GuardUi([this] {
            // The conditional expression yields a temporary QString, a copy of the ID. ReadAgain
            // depends on that: it takes a reference and frees the department records before it
            // searches for the ID.
            if (m_man->TablesOutOfDate())
                ReadAgain(m_man->FocusedDepartment() ? m_man->FocusedDepartment()->ID : QString());
        });
    return handled;
}

void TEmployeeManForm::FormShow()
{
    if (!m_man)
        return;
    // The empty ID matches no department, so every opening of the form starts at the first one.
    ReadAgain(QString());
    if (TSysUser *user = m_man->CurrentUser())
        m_rights.ApplyRightsAfresh(user->Permission);
}

// Reloads both tables and puts the focus back by ID, because the old nodes and records are gone
// afterwards. The ID is compared without regard to case. If it is empty or no longer present, say
// because another clerk deleted that department, the focus stays on the first node.
void TEmployeeManForm::ReadAgain(const QString &departmentId)
{
    m_man->OpenDepartTable();
    m_man->OpenStaffTable();
    tlEmployee->clearNodes();
    if (m_man->LoadDepartTree() && tlDepart->count() > 0) {
        TdxTreeListNode *focus = tlDepart->item(0);
        tlDepart->forEachNode([&](TdxTreeListNode *n) {
            auto *d = n->recordAs<TDepartIndex>();
            if (d && !departmentId.isEmpty() && d->ID.compare(departmentId, Qt::CaseInsensitive) == 0)
                focus = n;
        });
        tlDepart->setFocusedNode(focus);
    }
    // Called even if setFocusedNode has already raised OnChangeNode: when the tree is empty no
    // focus is set, and the employee grid and drag mode still have to be brought up to date.
    DepartChanged();
}

// Common gate of the user's commands. The enabled check matters for callers that bypass the
// action, such as the double click and the Enter key; a null action means that there is nothing to
// check.
void TEmployeeManForm::Run(QAction *action, const std::function<void()> &fn)
{
    if (!m_man || (action && !action->isEnabled()))
        return;
    GuardUi(fn);
}

void TEmployeeManForm::DepartChanged()
{
    if (!m_man)
        return;
    tlDepart->setDragMode(m_man->CanDragDepartments() ? TdxDragMode::Automatic : TdxDragMode::Manual);
    m_man->ShowFocusedEmployees();
    // The employee grid has just been refilled, so the row where the last search stopped no longer
    // counts and the next search starts at the top.
    m_findNode = nullptr;
    tlDepart->refresh();
}

void TEmployeeManForm::DepartEditClick()
{
    m_man->RenameDepartment();
}

void TEmployeeManForm::DepartDeleteClick()
{
    if (tlDepart->count() == 0 || !tlDepart->focusedNode())
        return;
    // A yes does not settle it: DeleteDepartment still refuses a department that has employees or
    // departments below it.
    if (AskBox(QStringLiteral("是否确认删除该类！")) != mrYes)
        return;
    m_man->DeleteDepartment();
}

void TEmployeeManForm::EmployeeDeleteClick()
{
    if (!m_man->FocusedEmployee())
        return;
    // While the question is open the action stays disabled, so Run turns away a second delete.
    // Setting it back to true afterwards is right because Run let this call through only with the
    // action enabled.
    acEmployeeDelete->setEnabled(false);
    const bool yes = AskBox(QStringLiteral("确定删除？")) == mrYes;
    if (yes)
        GuardUi([this] { m_man->DeleteEmployee(); });
    acEmployeeDelete->setEnabled(true);
}

// Repeating the same text continues from the last hit; a changed text starts afresh. With hits in
// rows 1 and 3, the first search stops at 1 and the second at 3. The third reaches the end and
// clears m_findText, so the fourth sees a different text and begins at the top again.
void TEmployeeManForm::FindClick()
{
    const QString text = edtFind->text().trimmed();
    if (text != m_findText) {
        m_findText = text;
        m_findNode = nullptr;
    }
    // A refill of the grid may have taken the row the last search stopped at.
    bool shown = false;
    // m_findNode is only compared with the rows present, not dereferenced, because its node may
    // already have been deleted.
    for (int i = 0; i < tlEmployee->count() && !shown; ++i)
        shown = tlEmployee->item(i) == m_findNode;
    if (!shown)
        m_findNode = nullptr;
    // FindNextRow works on a copy and reports the end of the grid by emptying it.
    QString searched = m_findText;
    toolkit::FindNextRow(tlEmployee, m_findNode, searched);
    if (searched.isEmpty())
        m_findText.clear(); // the end was reached: the next search starts at the top
}

void TEmployeeManForm::FingerprintClick()
{
    ShowFingerprintRegister(m_man);
}

} // namespace senvara::organisation
