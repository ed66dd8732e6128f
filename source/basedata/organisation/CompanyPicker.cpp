/*
 * Builds a modal picker over a company register and hands back the company the user settles on.
 * The constructor fills the hooks of the base form (FillTree, ListByCategory, ListByText, FillRow
 * and the table checks) with lambdas that ask the register manager, so the base form drives the
 * lists and the manager supplies the data. Edits in the list go straight to the manager, and the
 * cell is then redrawn from the record. The free functions at the end run the form and narrow the
 * result to a supplier or a buyer.
 */
#include "basedata/organisation/CompanyPicker.h"

#include "basedata/organisation/BuyerMan.h"
#include "basedata/organisation/CompanyMan.h"
#include "basedata/organisation/SuppliersMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::organisation {

TSearchCompanyForm::TSearchCompanyForm(TCompanyMan *man, QWidget *parent)
    : TTreePickerForm(man ? man->Info().PickerCaption : QString(), true, parent), m_man(man)
{
    setObjectName(QStringLiteral("SearchCompanyForm"));
    // acRefresh stays null for a register without PickerRefresh, so it has to be tested before
    // use, as the connect below does.
    if (man && man->Info().PickerRefresh)
        acRefresh = tbTools->addAction(QStringLiteral("刷新"));
    acAdd = tbTools->addAction(QStringLiteral("增加"));
    tlTree->addColumn(man ? man->Info().TreeCaption : QString());
    tlTree->addColumn(QStringLiteral("索引ID"))->setVisible(false);
    tlList->addColumn(QStringLiteral("单位名称"));
    tlList->addColumn(QStringLiteral("ID"))->setVisible(false);
    tlList->column(1)->setReadOnly(true);
    // Editing is on for the whole list; the read-only ID column leaves the name as the one cell
    // that can be changed.
    tlList->setOption(aoEditing, true);
    FitNameColumns();
    pmList = new QMenu(this);
    mnuNew = pmList->addAction(QStringLiteral("新增"));
    mnuEdit = pmList->addAction(QStringLiteral("修改"));
    mnuDelete = pmList->addAction(QStringLiteral("删除"));
    tlList->setPopupMenu(pmList);

    FillRow = [](TdxTreeListNode *row, TIoObject *o) {
        if (auto *c = qobject_cast<TCompanyRecord *>(o)) {
            row->setValue(0, c->CompanyName);
            row->setValue(1, c->ID);
            row->setFlagged(c->Disable == 1);
        }
    };
    ListByText = [this](const QString &text, TIoObjectArray &list) {
        if (m_man)
            m_man->ListByInitials(text, list);
    };
    FillTree = [this](TdxTreeList *tree) {
        if (m_man) {
            // Read before EnsureTables, which would itself make the table active. A table opened
            // just now already holds the current rows and needs no second fetch.
            const bool wasOpen = m_man->CompanyTable() && m_man->CompanyTable()->Active();
            m_man->EnsureTables();
            // a table read before takes the companies other clerks added since
            if (wasOpen)
                m_man->CompanyTable()->FetchNewRows();
            m_man->FillIndexTree(tree);
        }
    };
    ReopenTables = [this] {
        if (m_man) {
            m_man->OpenIndexTable();
            m_man->OpenCompanyTable();
        }
    };
    TablesOutOfDate = [this] { return m_man && m_man->TablesOutOfDate(); };
    // A category lists the companies of its whole subtree, not just those filed directly under the
    // node.
    ListByCategory = [this](TdxTreeListNode *node, TIoObjectArray &list) {
        if (m_man)
            m_man->ListCategoryCompanies(TCategoryTree::SubtreeIDs(node), list);
    };
    // The name cell is renamed in place; a refused name shows the stored one again.
    tlList->OnEdited = [this](TdxTreeList *, TdxTreeListNode *row, int column) {
        GuardUi([this, row, column] {
            auto *c = row ? row->recordAs<TCompanyRecord>() : nullptr;
            if (!c || column != 0 || !m_man)
                return;
            m_man->RenameCompany(c, row->text(0));
            row->setValue(0, c->CompanyName);
        });
    };
    if (acRefresh)
        connect(acRefresh, &QAction::triggered, this, [this] { RefreshLists(acRefresh); });
    connect(acAdd, &QAction::triggered, this, Guarded([this] { MaintainClick(); }));
    connect(mnuNew, &QAction::triggered, this, Guarded([this] { MaintainClick(); }));
    connect(mnuEdit, &QAction::triggered, this, Guarded([this] { MaintainClick(); }));
    connect(mnuDelete, &QAction::triggered, this, Guarded([this] { DeleteClick(); }));
}

void TSearchCompanyForm::MaintainClick()
{
    // ShowMaintenanceForm is a callback that may be unset; the click then does nothing.
    if (m_man && m_man->ShowMaintenanceForm)
        RebuildAfter([this] { m_man->ShowMaintenanceForm(1); });
}

void TSearchCompanyForm::DeleteClick()
{
    TdxTreeListNode *row = tlList->focusedNode();
    auto *c = row ? row->recordAs<TCompanyRecord>() : nullptr;
    if (!c || !m_man)
        return;
    if (AskBox(QStringLiteral("确定删除？")) != mrYes)
        return;
    // The row goes only once the manager reports the delete as done, so the list never hides a
    // company that is still stored.
    if (m_man->DeleteCompanies({c}))
        tlList->deleteNode(row);
    else
        ShowLists(); // a failed delete may have read the table again
}

bool ShowSearchCompanyForm(TCompanyMan *man, TCompanyRecord *&company)
{
    // Cleared first, so a caller that gets false never sees a company left from an earlier call.
    company = nullptr;
    if (!man)
        return false;
    TSearchCompanyForm form(man);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    company = form.FocusedAs<TCompanyRecord>();
    return true;
}

bool PickSupplier(TSuppliersMan *man, TSuppliers *&supplier)
{
    TCompanyRecord *c = nullptr;
    const bool ok = ShowSearchCompanyForm(man, c);
    // The cast gives null for no focused row as well as for a record of another class, so a true
    // result does not promise a supplier: callers test both.
    supplier = qobject_cast<TSuppliers *>(c);
    return ok;
}

bool PickBuyer(TBuyerMan *man, TBuyer *&buyer)
{
    TCompanyRecord *c = nullptr;
    const bool ok = ShowSearchCompanyForm(man, c);
    buyer = qobject_cast<TBuyer *>(c);
    return ok;
}

} // namespace senvara::organisation
