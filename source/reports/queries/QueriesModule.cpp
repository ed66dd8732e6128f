#include "reports/queries/QueriesModule.h"

#include "reports/queries/RecDetailQueryForm.h"
#include "reports/queries/RecTrackingDialog.h"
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
    RegisterModuleForm(QStringLiteral("TRecTrackingDialog"),
                       [](TDocumentMan &) { return std::make_unique<TRecTrackingDialog>(); });
}

void UnregisterModule()
{
    UnregisterModuleForm(QStringLiteral("TRecDetailQueryForm"));
    UnregisterModuleForm(QStringLiteral("TResDetailSumForm"));
    UnregisterModuleForm(QStringLiteral("TRecTrackingDialog"));
}

} // namespace senvara::queries
