#include "settlement/SettlementModule.h"

#include "settlement/MonthlyMan.h"
#include "settlement/MonthlySettlementForm.h"
#include "shell/WorkspaceModule.h"

namespace senvara::settlement {

using namespace senvara::shell;

void RegisterModule()
{
    // the settlement manager, shared by the depot and the project settlement
    RegisterWorkspaceManager(TManagerId::Monthly, [](TDocumentMan &ws) { return std::make_unique<TMonthlyMan>(ws); });
    RegisterModuleForm(QStringLiteral("TLibMonthlyForm"),
                       [](TDocumentMan &) { return std::make_unique<TLibMonthlyForm>(); });
    RegisterModuleForm(QStringLiteral("TProSettlementForm"),
                       [](TDocumentMan &) { return std::make_unique<TProSettlementForm>(); });
}

void UnregisterModule()
{
    UnregisterWorkspaceManager(TManagerId::Monthly);
    UnregisterModuleForm(QStringLiteral("TLibMonthlyForm"));
    UnregisterModuleForm(QStringLiteral("TProSettlementForm"));
}

} // namespace senvara::settlement
