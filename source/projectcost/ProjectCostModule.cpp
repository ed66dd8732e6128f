#include "projectcost/ProjectCostModule.h"

#include "projectcost/LaborCostsForm.h"
#include "projectcost/LaborCostsMan.h"
#include "shell/WorkspaceModule.h"

namespace senvara::projectcost {

using namespace senvara::shell;

void RegisterModule()
{
    // the labour costs "人工成本管理": its manager also serves finance's picker "人工费列表"
    RegisterWorkspaceManager(TManagerId::LaborCosts,
                             [](TDocumentMan &ws) { return std::make_unique<TLaborCostsMan>(ws); });
    RegisterModuleForm(QStringLiteral("TLaborCostsForm"),
                       [](TDocumentMan &) { return std::make_unique<TLaborCostsForm>(); });
}

void UnregisterModule()
{
    UnregisterWorkspaceManager(TManagerId::LaborCosts);
    UnregisterModuleForm(QStringLiteral("TLaborCostsForm"));
}

} // namespace senvara::projectcost
