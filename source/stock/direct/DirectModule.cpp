/*
 * Connects the direct in-out module to the shell by registering its pair kinds, its line table for
 * material usage, and factories for its manager and form.
 */
#include "stock/direct/DirectModule.h"

#include "basedata/materials/ResUsage.h"
#include "shell/WorkspaceModule.h"
#include "stock/direct/DirectInOutForm.h"
#include "stock/direct/DirectInOutMan.h"
#include "stock/direct/DirectPair.h"

namespace senvara::direct {

using namespace senvara::shell;

void RegisterModule()
{
    RegisterPairKinds();
    materials::TResUsageRegistry::Register(QStringLiteral("tbDirectInOutDetail"));
    RegisterWorkspaceManager(TManagerId::DirectInOut,
                             [](TDocumentMan &ws) { return std::make_unique<TDirectInOutMan>(ws); });
    // The name is the lookup key and must match the one in UnregisterModule. Each call builds a
    // new form owned by the caller.
    RegisterModuleForm(QStringLiteral("TDirectInOutForm"),
                       [](TDocumentMan &) { return std::make_unique<TDirectInOutForm>(); });
}

void UnregisterModule()
{
    UnregisterPairKinds();
    UnregisterWorkspaceManager(TManagerId::DirectInOut);
    UnregisterModuleForm(QStringLiteral("TDirectInOutForm"));
}

} // namespace senvara::direct
