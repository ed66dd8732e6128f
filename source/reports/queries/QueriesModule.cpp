#include "reports/queries/QueriesModule.h"

#include "reports/queries/RecDetailQueryForm.h"
#include "reports/queries/ResDetailSumForm.h"
#include "shell/WorkspaceModule.h"

namespace senvara::queries {

using namespace senvara::shell;

void RegisterModule()
{
    RegisterModuleForm(QStringLiteral("TRecDetailQueryForm"),
                       [](TDocumentMan &) { return std::make_unique<TRecDetailQueryForm>(); });
    RegisterModuleForm(QStringLiteral("TResDetailSumForm"),
                       [](TDocumentMan &) { return std::make_unique<TResDetailSumForm>(); });
}

void UnregisterModule()
{
    UnregisterModuleForm(QStringLiteral("TRecDetailQueryForm"));
    UnregisterModuleForm(QStringLiteral("TResDetailSumForm"));
}

} // namespace senvara::queries
