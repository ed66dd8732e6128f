/*
 * Plugs finance into the shell and takes it out again. Registration gives the shell a factory
 * under a name and an order number, then adds the finance windows; a hub is built only when that
 * factory is called. Removal goes by the same hub name, so both functions must be kept in step
 * when a window is added.
 */
#include "finance/FinanceModule.h"

#include "finance/FinanceMan.h"
#include "finance/InvoiceForms.h"
#include "finance/PayAdvancesForm.h"
#include "finance/PayForm.h"
#include "finance/PayRecForm.h"
#include "finance/ProjectBillingList.h"
#include "finance/ProofRecList.h"
#include "finance/ReceiveForm.h"
#include "finance/SaleBooksForm.h"
#include "finance/SupplierBooksForm.h"
#include "finance/SupplierBooksRegForm.h"
#include "finance/SupplierPayRec.h"
#include "shell/ShellHub.h"

namespace senvara::finance {

using namespace senvara::shell;

namespace {
const QString kHubName = QStringLiteral("FinanceMan");
// after the project workspace
constexpr int kHubOrder = 10;
} // namespace

void RegisterModule()
{
    // Each call makes a new hub, which the caller owns.
    RegisterShellHub(kHubName, kHubOrder, [](TAppBuilder &builder, db::TIntfDbOp &db) {
        return std::make_unique<TFinanceMan>(builder, db);
    });
    RegisterPayRecForm();
    RegisterInvoiceForms();
    RegisterSupplierPayRecForm();
    RegisterSupplierBooksRegForm();
    RegisterSupplierBooksForm();
    RegisterSaleBooksForm();
    TPayForm::Register();
    TReceiveForm::Register();
    TPayAdvancesForm::Register();
    RegisterProofRecList();
    RegisterProjectBillingList();
}

void UnregisterModule()
{
    UnregisterShellHub(kHubName);
    // These windows are taken away by their tab title, the others by a removal function of their
    // own.
    UnregisterFinanceForm(finance_tab::PayRecList);
    UnregisterFinanceForm(finance_tab::Invoices);
    UnregisterFinanceForm(finance_tab::SupplierPayRec);
    UnregisterSupplierBooksRegForm();
    UnregisterSupplierBooksForm();
    UnregisterSaleBooksForm();
    TPayForm::Unregister();
    TReceiveForm::Unregister();
    TPayAdvancesForm::Unregister();
    UnregisterProofRecList();
    UnregisterProjectBillingList();
}

} // namespace senvara::finance
