#include "basedata/organisation/EmployeePickers.h"

#include "basedata/organisation/CategoryTree.h"
#include "basedata/organisation/EmployeeMan.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolBar>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::organisation {

TSearchEmpForm::TSearchEmpForm(TEmployeeMan *man, QWidget *parent)
    : TTreePickerForm(QStringLiteral("查询员工"), true, parent), m_man(man),
      m_tree(std::make_unique<TCategoryTree>(TCategoryColumns{0, 1, -1}, TCategoryTree::TLogTexts{}))
{
    setObjectName(QStringLiteral("SearchEmpForm"));
    acRefresh = tbTools->addAction(QStringLiteral("刷新"));
    acNew = tbTools->addAction(QStringLiteral("新增"));
    tlTree->addColumn(QStringLiteral("部门名称"));
    tlTree->addColumn(QStringLiteral("索引ID"))->setVisible(false);
    tlList->addColumn(QStringLiteral("员工姓名"));
    tlList->addColumn(QStringLiteral("员工编号"))->setVisible(false);
    m_tree->SetGrid(tlTree);
    FitNameColumns();
    RequireRow = true;
    FillRow = [](TdxTreeListNode *row, TIoObject *o) {
        if (auto *s = qobject_cast<TStaffIndex *>(o)) {
            row->setValue(0, s->Name);
            row->setValue(1, s->ID);
        }
    };
    ListByText = [this](const QString &text, TIoObjectArray &list) {
        if (m_man)
            m_man->FilterEmployees(text.toUpper(), list);
    };
    ListByCategory = [this](TdxTreeListNode *node, TIoObjectArray &list) {
        if (m_man)
            m_man->ListDepartmentEmployees(TCategoryTree::SubtreeIDs(node), list);
    };
    connect(acRefresh, &QAction::triggered, this, Guarded([this] { RefreshClick(); }));
    connect(acNew, &QAction::triggered, this, Guarded([this] { NewClick(); }));
}

TSearchEmpForm::~TSearchEmpForm() = default;

void TSearchEmpForm::showEvent(QShowEvent *event)
{
    TTreePickerForm::showEvent(event);
    if (!event->spontaneous())
        GuardUi([this] { ShowLists(); });
}

void TSearchEmpForm::ShowLists()
{
    if (!m_man)
        return;
    m_man->EnsureTables();
    m_tree->SetTable(m_man->DepartTable());
    const auto hold = tlTree->OnChangeNode; // the tree's fill lists nothing by category
    tlTree->OnChangeNode = nullptr;
    m_tree->Fill();
    tlTree->fullExpand();
    tlTree->OnChangeNode = hold;
    ListText();
}

void TSearchEmpForm::RefreshClick()
{
    if (!m_man)
        return;
    acRefresh->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GuardUi([this] {
        tlTree->clearNodes();
        tlList->clearNodes();
        m_man->OpenDepartTable();
        m_man->OpenStaffTable();
        ShowLists();
    });
    QApplication::restoreOverrideCursor();
    acRefresh->setEnabled(true);
}

void TSearchEmpForm::NewClick()
{
    if (!m_man || !m_man->ShowManagementForm)
        return;
    // The management form reads both tables again: the lists here are rebuilt from them afterwards.
    tlTree->clearNodes();
    tlList->clearNodes();
    m_man->ShowManagementForm();
    edtFilter->blockSignals(true);
    edtFilter->clear();
    edtFilter->blockSignals(false);
    ShowLists();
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
    ListByText = [this](const QString &text, TIoObjectArray &list) {
        if (m_man)
            m_man->FilterDepartments(text.toUpper(), list);
    };
}

void TSearchDepartForm::showEvent(QShowEvent *event)
{
    TTreePickerForm::showEvent(event);
    if (!event->spontaneous())
        GuardUi([this] { ListText(); });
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
