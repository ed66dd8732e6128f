#include "settlement/SettlementModule.h"

#include "settlement/MatSettleQueryForm.h"
#include "settlement/ProMatConsumeForm.h"
#include "shell/WorkspaceModule.h"

namespace senvara::settlement {

using namespace senvara::shell;

void RegisterModule()
{
    // the settlement query "材料结算查询" (bound to the workspace itself)
    RegisterModuleForm(QStringLiteral("TMatSettleQueryForm"),
                       [](TDocumentMan &) { return std::make_unique<TMatSettleQueryForm>(); });
    // the project consumption "工程耗料查询", on the settlement manager
    RegisterModuleForm(QStringLiteral("TProMatConsumeForm"),
                       [](TDocumentMan &) { return std::make_unique<TProMatConsumeForm>(); });
}

void UnregisterModule()
{
    UnregisterModuleForm(QStringLiteral("TMatSettleQueryForm"));
    UnregisterModuleForm(QStringLiteral("TProMatConsumeForm"));
}

} // namespace senvara::settlement
