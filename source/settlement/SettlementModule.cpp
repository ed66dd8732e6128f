#include "settlement/SettlementModule.h"

#include "settlement/PriceAnalysisForm.h"
#include "shell/WorkspaceModule.h"

namespace senvara::settlement {

using namespace senvara::shell;

void RegisterModule()
{
    // the unit price analysis (bound to the workspace itself)
    RegisterModuleForm(QStringLiteral("TPriceAnalysisForm"),
                       [](TDocumentMan &) { return std::make_unique<TPriceAnalysisForm>(); });
}

void UnregisterModule()
{
    UnregisterModuleForm(QStringLiteral("TPriceAnalysisForm"));
}

} // namespace senvara::settlement
