/*
 * Sets up two search dialogs by filling in the hooks of the shared tree picker, and wraps each in
 * a function that runs it modally and hands back the focused record. Department rows, employee
 * lists and text filters come from the TEmployeeMan passed in, and the hooks that need it do
 * nothing when it is null. The out parameter is cleared before the dialog runs and set after it
 * was accepted with a row focused, so a caller sees null on a cancelled pick.
 */
#include "basedata/organisation/EmployeePickers.h"

#include "basedata/organisation/CategoryTree.h"
#include "basedata/organisation/EmployeeMan.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"

#include <QAction>
#include <QToolBar>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::organisation {

TSearchEmpForm::TSearchEmpForm(TEmployeeMan *man, QWidget *parent)
    : TTreePickerForm(QStringLiteral("查询员工"), true, parent), m_man(man)
{
    setObjectName(QStringLiteral("SearchEmpForm"));
    acRefresh = tbTools->addAction(QStringLiteral("刷新"));
    acNew = tbTools->addAction(QStringLiteral("新增"));
    tlTree->addColumn(QStringLiteral("部门名称"));
    tlTree->addColumn(QStringLiteral("索引ID"))->setVisible(false);
    tlList->addColumn(QStringLiteral("员工姓名"));
    tlList->addColumn(QStringLiteral("员工编号"))->setVisible(false);
    FitNameColumns();
    RequireRow = true;
    // A record of another class gives null from qobject_cast, and its row is then left unfilled.
    FillRow = [](TdxTreeListNode *row, TIoObject *o) {
        if (auto *s = qobject_cast<TStaffIndex *>(o)) {
            row->setValue(0, s->Name);
            row->setValue(1, s->ID);
        }
    };
    FillTree = [this](TdxTreeList *tree) {
        if (!m_man)
            return;
        m_man->EnsureTables();
        TCategoryTree fill({0, 1, -1}, {});
        fill.SetTable(m_man->DepartTable());
        fill.SetGrid(tree);
        fill.Fill();
    };
    ReopenTables = [this] {
        if (m_man) {
            m_man->OpenDepartTable();
            m_man->OpenStaffTable();
        }
    };
    TablesOutOfDate = [this] { return m_man && m_man->TablesOutOfDate(); };
    // The typed text is upper-cased first, so "zs" and "ZS" give the same list.
    ListByText = [this](const QString &text, TIoObjectArray &list) {
        if (m_man)
            m_man->FilterEmployees(text.toUpper(), list);
    };
    // The IDs of the node's subtree are passed, not just its own, so focusing a parent department
    // also lists the employees of the departments below it.
    ListByCategory = [this](TdxTreeListNode *node, TIoObjectArray &list) {
        if (m_man)
            m_man->ListDepartmentEmployees(TCategoryTree::SubtreeIDs(node), list);
    };
    connect(acRefresh, &QAction::triggered, this, [this] { RefreshLists(acRefresh); });
    connect(acNew, &QAction::triggered, this, [this] {
        // ShowManagementForm is a callback that may be unset; the button then does nothing.
        if (m_man && m_man->ShowManagementForm)
            RebuildAfter(m_man->ShowManagementForm);
    });
}

TSearchDepartForm::TSearchDepartForm(TEmployeeMan *man, QWidget *parent)
    : TTreePickerForm(QStringLiteral("首字母检索部门"), false, parent), m_man(man)
{
    setObjectName(QStringLiteral("SearchDepartForm"));
    tbTools->setVisible(false);
    tlList->addColumn(QStringLiteral("部门编号"))->setVisible(false);
    tlList->addColumn(QStringLiteral("部门名称"));
    FitNameColumns();
    FillRow = [](TdxTreeListNode *row, TIoObject *o) {
        if (auto *d = qobject_cast<TDepartIndex *>(o)) {
            row->setValue(0, d->NodeID);
            row->setValue(1, d->NodeName);
        }
    };
    // No tree or category hook is set in this picker, so departments are found by typed text
    // alone.
    ListByText = [this](const QString &text, TIoObjectArray &list) {
        if (m_man)
            m_man->FilterDepartments(text.toUpper(), list);
    };
}

bool PickEmployee(TEmployeeMan *man, TStaffIndex *&staff)
{
    staff = nullptr;
    if (!man)
        return false;
    TSearchEmpForm form(man);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    auto *s = form.FocusedAs<TStaffIndex>();
    if (!s)
        return false;
    // The department's name is not a column of the employee table, so it is looked up from
    // StaffIndexID and written into the record for the caller.
    s->DepartName = man->DepartmentName(s->StaffIndexID);
    staff = s;
    return true;
}

bool PickDepartment(TEmployeeMan *man, TDepartIndex *&depart)
{
    depart = nullptr;
    if (!man)
        return false;
    TSearchDepartForm form(man);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    depart = form.FocusedAs<TDepartIndex>();
    return depart != nullptr;
}

} // namespace senvara::organisation
