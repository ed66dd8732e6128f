#include "reports/queries/QueriesModule.h"

#include "reports/queries/RecDetailQueryForm.h"
#include "reports/queries/ResInLibTotalForm.h"
#include "reports/queries/ResOutLibTotalForm.h"
#include "shell/WorkspaceModule.h"

namespace senvara::queries {

using namespace senvara::shell;

void RegisterModule()
{
    RegisterModuleForm(QStringLiteral("TRecDetailQueryForm"),
                       [](TDocumentMan &) { return std::make_unique<TRecDetailQueryForm>(); });
    RegisterModuleForm(QStringLiteral("TResInLibTotalForm"),
                       [](TDocumentMan &) { return std::make_unique<TResInLibTotalForm>(); });
    RegisterModuleForm(QStringLiteral("TResOutLibTotalForm"),
                       [](TDocumentMan &) { return std::make_unique<TResOutLibTotalForm>(); });
}

void UnregisterModule()
{
    UnregisterModuleForm(QStringLiteral("TRecDetailQueryForm"));
    UnregisterModuleForm(QStringLiteral("TResInLibTotalForm"));
    UnregisterModuleForm(QStringLiteral("TResOutLibTotalForm"));
}

} // namespace senvara::queries
