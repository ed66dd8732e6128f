/*
 * Creates the finance managers, keeps one window per registered title, and passes requests between
 * the shell and finance. A form is built by EnsureForm on first need, docked into a tab, taken out
 * again on close and kept in m_forms for the next opening. Forms are reached through
 * TIntfFinanceListForm, found by a cast that gives null for a missing or unsuitable widget. Most
 * pickers, reports and approval resets look up the shell's workspace at each call and give false
 * when there is none.
 */
#include "finance/FinanceMan.h"

#include "DB/Engine/RecNo.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/FinanceForms.h"
#include "finance/InvoiceForms.h"
#include "finance/InvoiceMan.h"
#include "finance/InvoiceTables.h"
#include "finance/PayForm.h"
#include "finance/PayRecEditor.h"
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "finance/ProjectBilling.h"
#include "finance/ProofRecList.h"
#include "finance/ProofRecMan.h"
#include "finance/RecDZFlagForm.h"
#include "finance/RecDZFlagMan.h"
#include "finance/SupplierBooksReg.h"
#include "platform/core/ModalRunner.h"
#include "shell/AppBuilder.h"
#include "shell/AppOption.h"
#include "shell/DocForm.h"
#include "shell/DocumentMan.h"

#include <QApplication>
#include <QLayout>
#include <QWidget>

using namespace senvara::shell;

namespace senvara::finance {

namespace {

TIntfFinanceListForm *ListForm(QWidget *form)
{
    return dynamic_cast<TIntfFinanceListForm *>(form);
}

} // namespace

// The reconciliation manager is built from *m_payRecMan, so the payment manager must exist first;
// the member order in the class decides that, not the order written here.
TFinanceMan::TFinanceMan(TAppBuilder &builder, db::TIntfDbOp &db, QObject *parent)
    : TShellHub(builder, parent), m_db(db), m_payRecMan(std::make_unique<TPayRecMan>(this, db)),
      m_invoiceMan(std::make_unique<TInvoiceMan>(this, db)),
      m_booksRegMan(std::make_unique<TSupplierBooksRegMan>(this, db)),
      m_reconcileMan(std::make_unique<TRecDZFlagMan>(*m_payRecMan, db))
{}

TFinanceMan::~TFinanceMan()
{
    // Goes first because it was built on the payment manager, which is reset next.
    m_reconcileMan.reset();
    m_payRecMan.reset();
    m_invoiceMan.reset();
    // An undocked form has no parent to delete it, so the hub does it here; a form already
    // destroyed with its page has a null QPointer, and deleting null does nothing.
    for (const QPointer<QWidget> &form : std::as_const(m_forms))
        delete form.data();
}

void TFinanceMan::SetUser(organisation::TSysUser *user)
{
    m_user = user;
    // A null user is passed on as an empty name and empty permissions, so the payment manager is
    // also told when nobody is set.
    m_payRecMan->SetUser(user ? user->SysUserName : QString(), user ? user->Permission : QString());
}

void TFinanceMan::EnsureTables()
{
    db::TIoTable::Create<TPayRecTable>(&m_db)->EnsureSchema();
    db::TIoTable::Create<TPayRecDetailTable>(&m_db)->EnsureSchema();
    db::EnsureRecNoTable(m_db);
    EnsureInvoiceTable(m_db);
    m_booksRegMan->EnsureTable();
    db::TIoTable::Create<TProofRecTable>(&m_db)->EnsureSchema();
    db::TIoTable::Create<TProjectBillingTable>(&m_db)->EnsureSchema();
}

// ---- forms by title --------------------------------------------------------------------------------------------

QWidget *TFinanceMan::EnsureForm(const QString &title)
{
    // The QPointer turns null when a form is destroyed elsewhere, so such a title falls through
    // and gets a new window.
    if (QWidget *form = m_forms.value(title))
        return form;
    const TFinanceFormFactory factory = FinanceFormFactory(title);
    if (!factory)
        return nullptr;
    QWidget *form = factory(*this);
    if (!form)
        return nullptr;
    form->hide();
    m_forms.insert(title, form);
    // A rebuilt form is already in the order list; a second entry would make CloseModuleByTitle
    // and CollectRights handle it twice.
    if (!m_formOrder.contains(title))
        m_formOrder << title;
    return form;
}

QWidget *TFinanceMan::Form(const QString &title)
{
    return EnsureForm(title.trimmed());
}

bool TFinanceMan::HasModule(const QString &title) const
{
    return FinanceFormFactory(title.trimmed()) != nullptr;
}

bool TFinanceMan::OpenModule(const QString &title, TDocForm &host)
{
    const QString t = title.trimmed();
    // Built before the pending edits are settled, so a refusal below can leave a new form hidden
    // in m_forms for the next attempt.
    QWidget *form = EnsureForm(t);
    if (!form)
        return false;
    // opening any tab first settles every pending edit, of the workspace and of the hub's own forms
    TDocumentMan *ws = Builder().Workspace();
    if ((ws && !ws->CanCloseModuleByTitle(QString())) || !CanCloseModule(QString()))
        return false;
    // Read before docking, which can change the active title and the form's parent. A form without
    // a parent was not docked, so it counts as newly opened even when its title is active.
    const bool wasActive = host.GetActiveTitle() == t && form->parentWidget();
    ApplyFormShownHook(form);
    if (!host.DockForm(t, form))
        return false;
    // a tab that became active reloads its form, as a click on the tab does
    if (!wasActive)
        host.ActivatePage();
    return true;
}

// A blank title asks the forms of all titles, stopping at the first that refuses; a title with no
// form built, or a form without the interface, does not block.
bool TFinanceMan::CanCloseModule(const QString &title)
{
    const QString t = title.trimmed();
    for (auto it = m_forms.cbegin(); it != m_forms.cend(); ++it) {
        if (!t.isEmpty() && it.key() != t)
            continue;
        if (TIntfFinanceListForm *list = ListForm(it.value()); list && !list->CanClose())
            return false;
    }
    return true;
}

void TFinanceMan::CloseModuleByTitle(const QString &title)
{
    const QString t = title.trimmed();
    for (const QString &formTitle : std::as_const(m_formOrder)) {
        if (!t.isEmpty() && formTitle != t)
            continue;
        QWidget *form = m_forms.value(formTitle);
        if (!form)
            continue;
        form->close();
        if (QWidget *page = form->parentWidget()) {
            if (QLayout *layout = page->layout())
                layout->removeWidget(form);
            // Detached from the page because a Qt parent deletes its children; the form stays in
            // m_forms and the next OpenModule docks it again.
            form->setParent(nullptr);
        }
    }
}

void TFinanceMan::ReloadModuleByTitle(const QString &title)
{
    const QString t = title.trimmed();
    if (t.isEmpty())
        return;
    if (TIntfFinanceListForm *list = ListForm(m_forms.value(t)))
        list->ReloadModule();
}

void TFinanceMan::OpenDefaultTabs(const QString &rights)
{
    if (organisation::IsRightHeld(rights, kDefaultPayListRight))
        Builder().OpenModule(finance_tab::PayRecList, true);
}

void TFinanceMan::LocateDocument(int kind, const QString &recordId, const QString &docNo)
{
    if (docNo.trimmed().isEmpty())
        return;
    QString title;
    if (kind == int(TDocumentKind::FinanceFirst))
        title = finance_tab::PayRecList;
    else if (kind == int(TDocumentKind::SupplierOpening))
        title = finance_tab::SupplierBooksReg;
    else
        return;
    if (!Builder().OpenModule(title, true))
        return;
    // A payment without a record id ends here with its list open but nothing focused; an opening
    // balance needs only its number.
    if (kind == int(TDocumentKind::FinanceFirst) && recordId.trimmed().isEmpty())
        return;
    if (TIntfFinanceListForm *list = ListForm(m_forms.value(title)))
        list->LocateDocument(docNo.trimmed());
}

void TFinanceMan::CollectRights(QList<organisation::TRightsControlList *> &lists)
{
    // Forms are otherwise built on demand, so the registered ones are made now to let unopened
    // windows contribute their rights; a factory that returns null adds nothing.
    for (const QString &title : RegisteredFinanceForms())
        EnsureForm(title);
    for (const QString &title : std::as_const(m_formOrder))
        if (TIntfFinanceListForm *list = ListForm(m_forms.value(title)))
            if (organisation::TRightsControlList *rights = list->RightsList())
                lists << rights;
    // the editors' rights (their windows live only while they are open)
    for (int kind : {prkPayment, prkReceipt, prkAdvance})
        if (organisation::TRightsControlList *rights = PayRecEditorRights(kind))
            lists << rights;
}

// ---- TIntfFinanceHub -------------------------------------------------------------------------------------------

QObject *TFinanceMan::GetManager(TFinanceManagerKind kind)
{
    switch (kind) {
    case TFinanceManagerKind::PayRec: return m_payRecMan.get();
    case TFinanceManagerKind::Invoice: return m_invoiceMan.get();
    }
    return nullptr;
}

TPublishedMethod TFinanceMan::GetPayRecMethod(TPayRecMethod method)
{
    // The operations belong to the line source object, not to the manager, and are handed out as
    // that object plus a method name; without the object the result is empty.
    QObject *sources = m_payRecMan->LineSources();
    if (!sources)
        return {};
    switch (method) {
    case TPayRecMethod::AddInLib: return {sources, QByteArrayLiteral("AddInLib")};
    case TPayRecMethod::GetFormInfo: return {sources, QByteArrayLiteral("GetFormInfo")};
    case TPayRecMethod::CalcPayRecInfo: return {sources, QByteArrayLiteral("CalcPayRecInfo")};
    }
    return {};
}

bool TFinanceMan::EditProofRecord(const TProofRecord &record)
{
    // the request of the lease settlement arrives here once leasing is built; the voucher list's manager serves it
    auto *list = dynamic_cast<TProofRecListForm *>(EnsureForm(finance_tab::ProofRecList));
    // The list form is built if its tab was not opened before; the cast gives null when another
    // class is registered under the title, and the answer is then false.
    return list && list->Man().EditRequest(record);
}

bool TFinanceMan::SelectInvoice(QString &invoiceNo)
{
    return m_invoiceMan && PickInvoiceNo(*m_invoiceMan, invoiceNo);
}

// ---- commands --------------------------------------------------------------------------------------------------

void TFinanceMan::NewPayment()
{
    NewPayRec(prkPayment, 1, nullptr);
}

void TFinanceMan::NewReceipt()
{
    NewPayRec(prkReceipt, 1, nullptr);
}

void TFinanceMan::NewAdvancePayment()
{
    NewPayRec(prkAdvance, 1, nullptr);
}

void TFinanceMan::ShowDZFlagForm()
{
    TRecDZFlagForm form(*this, *m_reconcileMan, QApplication::activeWindow());
    ApplyFormShownHook(&form);
    platform::RunModal(form);
}

bool TFinanceMan::IsCommandAvailable(const QString &name) const
{
    if (name == QLatin1String("ShowDZFlagForm"))
        return true;
    // The three document commands depend on an editor registered for their kind; the settings
    // dialog above needs none.
    if (name == QLatin1String("NewPayment"))
        return bool(PayEditor(prkPayment));
    if (name == QLatin1String("NewReceipt"))
        return bool(PayEditor(prkReceipt));
    if (name == QLatin1String("NewAdvancePayment"))
        return bool(PayEditor(prkAdvance));
    return false;
}

bool TFinanceMan::NewPayRec(int kind, int mode, TPayRec *record)
{
    if (!m_payRecMan)
        return false;
    // Only payment and advance are tested, so an unknown kind such as 7 opens the receipt editor
    // too.
    if (kind == prkPayment)
        m_payRecMan->OpenPayment(mode, record);
    else if (kind == prkAdvance)
        m_payRecMan->OpenAdvance(mode, record);
    else
        m_payRecMan->OpenReceipt(mode, record);
    return false;
}

bool TFinanceMan::AddPaymentRequest(const TPayInfoRec &request)
{
    return m_payRecMan && m_payRecMan->AddPaymentRequest(request);
}

// ---- services --------------------------------------------------------------------------------------------------

QString TFinanceMan::GetNumberPrefix(int kind) const
{
    const TAppOption *options = Builder().Options();
    return options ? options->FinancePrefix(kind) : QString();
}

bool TFinanceMan::PickSupplier(QString &id, QString &name)
{
    TDocumentMan *ws = Builder().Workspace();
    return ws && ws->PickSupplier(id, name);
}

bool TFinanceMan::PickBuyer(QString &id, QString &name)
{
    // Cleared first, so a failed pick does not leave the caller's earlier values in place.
    id.clear();
    name.clear();
    // The buyer arrives as a plain QObject read by property name, so no buyer class is needed
    // here; a property that does not exist reads as empty text.
    QObject *buyer = Builder().GetBasicService(shell::TBasicService::PickBuyer).value<QObject *>();
    if (!buyer)
        return false;
    id = buyer->property("ID").toString().trimmed();
    name = buyer->property("CompanyName").toString().trimmed();
    return !id.isEmpty();
}

bool TFinanceMan::PickEmployee(QString &id, QString &name)
{
    TDocumentMan *ws = Builder().Workspace();
    return ws && ws->PickEmployee(id, name);
}

bool TFinanceMan::GetSupplierBankInfo(const QString &supplierId, const QString &name, QString &bankNo,
                                      QString &bankName, QString &taxNo, QString &fax) const
{
    TDocumentMan *ws = Builder().Workspace();
    return ws && ws->GetSupplierBankInfo(supplierId, name, bankNo, bankName, taxNo, fax);
}

bool TFinanceMan::PickProject(QString &proNo, QString &name)
{
    TDocumentMan *ws = Builder().Workspace();
    return ws && ws->PickProject(proNo, name);
}

organisation::TProjectInfo *TFinanceMan::CurrentProject() const
{
    TDocumentMan *ws = Builder().Workspace();
    // A project counts only while the workspace reports it open; otherwise the result is null,
    // which callers have to expect since finance runs without one.
    return ws && ws->ProjectOpen() ? ws->CurrentProject() : nullptr;
}

void TFinanceMan::OpenDocument(int receiptKind, const QString &docNo, const QString &recordId, const QString &proNo)
{
    // The builder takes the texts in another order than this method, project first and document
    // number last; all are QString, so a swap would compile unnoticed.
    Builder().OpenDocument(TOpenRequester::Other, receiptKind, proNo, recordId, docNo);
}

bool TFinanceMan::RunReport(int code, const QString &variables)
{
    TDocumentMan *ws = Builder().Workspace();
    return ws && ws->PrintReport(code, variables, false, nullptr);
}

void TFinanceMan::WriteLog(const QString &docNo, const QString &opType, const QString &content)
{
    Builder().WriteLog(docNo, opType, content);
}

bool TFinanceMan::SubmitForAudit(toolkit::TRecAuditRec &rec)
{
    return Builder().SubmitForAudit(rec);
}

void TFinanceMan::PostFlowStep(const TStepInfo &step)
{
    if (TDocumentMan *ws = Builder().Workspace())
        ws->PostFlowStep(step);
}

bool TFinanceMan::ResetAuditInfo(const QString &docNo)
{
    TDocumentMan *ws = Builder().Workspace();
    // A blank number is refused before the workspace is asked to reset anything, and the trimmed
    // text is what is passed on.
    return ws && !docNo.trimmed().isEmpty() && ws->ResetAuditInfo(docNo.trimmed());
}

bool TFinanceMan::DeleteAuditInfo(const QString &docNo)
{
    TDocumentMan *ws = Builder().Workspace();
    return ws && !docNo.trimmed().isEmpty() && ws->DeleteAuditInfo(docNo.trimmed());
}

void TFinanceMan::ShowStockInPicker()
{
    if (TDocumentMan *ws = Builder().Workspace())
        ws->GetService(TDocumentService::PickInLibForPayment);
}

void TFinanceMan::ShowLaborCostsList(const std::function<void(QObject *, QObject *)> &pick)
{
    // The payment manager is handed over along with pick, whose second parameter is meant for it.
    Builder().ShowLaborCostsList(pick, m_payRecMan.get());
}

void TFinanceMan::ShowOtherFeePicker(const std::function<void(QObject *, QObject *)> &pick)
{
    Builder().ShowOtherFeePicker(pick, m_payRecMan.get());
}

} // namespace senvara::finance
