#include "finance/FinanceModule.h"

#include "finance/FinanceMan.h"
#include "finance/PayForm.h"
#include "finance/PayRecForm.h"
#include "finance/ProjectBillingList.h"
#include "finance/ProofRecList.h"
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
    TPayForm::Register();
    RegisterProofRecList();
    RegisterProjectBillingList();
}

void UnregisterModule()
{
    UnregisterShellHub(kHubName);
    UnregisterFinanceForm(finance_tab::PayRecList);
    TPayForm::Unregister();
    UnregisterProofRecList();
    UnregisterProjectBillingList();
}

} // namespace senvara::finance
