#include "finance/FinanceModule.h"

#include "finance/FinanceMan.h"
#include "finance/PayForm.h"
#include "finance/PayRecForm.h"
#include "finance/SupplierBooksRegForm.h"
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
    RegisterShellHub(kHubName, kHubOrder, [](TAppBuilder &builder, db::TIntfDbOp &db) {
        return std::make_unique<TFinanceMan>(builder, db);
    });
    RegisterPayRecForm();
    RegisterSupplierBooksRegForm();
    TPayForm::Register();
}

void UnregisterModule()
{
    UnregisterShellHub(kHubName);
    UnregisterFinanceForm(finance_tab::PayRecList);
    UnregisterSupplierBooksRegForm();
    TPayForm::Unregister();
}

} // namespace senvara::finance
