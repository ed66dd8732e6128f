#include "reports/queries/QueriesModule.h"

#include "reports/queries/RecDetailQueryForm.h"
#include "shell/WorkspaceModule.h"

namespace senvara::queries {

using namespace senvara::shell;

void RegisterModule()
{
    RegisterModuleForm(QStringLiteral("TRecDetailQueryForm"),
                       [](TDocumentMan &) { return std::make_unique<TRecDetailQueryForm>(); });
}

void UnregisterModule()
{
    UnregisterModuleForm(QStringLiteral("TRecDetailQueryForm"));
}

} // namespace senvara::queries
