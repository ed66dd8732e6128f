#include "purchase/PurchaseModule.h"

#include "basedata/materials/ResUsage.h"
#include "purchase/BudgetPlanForm.h"
#include "purchase/BudgetPlanMan.h"
#include "purchase/PurchaseContractForm.h"
#include "purchase/PurchaseContractMan.h"
#include "shell/WorkspaceModule.h"

namespace senvara::purchase {

using namespace senvara::shell;

void RegisterModule()
{
    // a material on a budget line is in use
    materials::TResUsageRegistry::Register(QStringLiteral("tbBudgetPlanDetail"));
    RegisterWorkspaceManager(TManagerId::BudgetPlan,
                             [](TDocumentMan &ws) { return std::make_unique<TBudgetPlanMan>(ws); });
    RegisterModuleForm(QStringLiteral("TBudgetPlanForm"),
                       [](TDocumentMan &) { return std::make_unique<TBudgetPlanForm>(); });
    RegisterWorkspaceManager(TManagerId::PurchaseContract,
                             [](TDocumentMan &ws) { return std::make_unique<TPurchaseContractMan>(ws); });
    RegisterModuleForm(QStringLiteral("TPurchaseContractForm"),
                       [](TDocumentMan &) { return std::make_unique<TPurchaseContractForm>(); });
}

void UnregisterModule()
{
    UnregisterWorkspaceManager(TManagerId::BudgetPlan);
    UnregisterModuleForm(QStringLiteral("TBudgetPlanForm"));
    UnregisterWorkspaceManager(TManagerId::PurchaseContract);
    UnregisterModuleForm(QStringLiteral("TPurchaseContractForm"));
}

} // namespace senvara::purchase
