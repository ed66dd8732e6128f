#include "lease/LeaseModule.h"

#include "basedata/materials/ResUsage.h"
#include "document/DocPosting.h"
#include "lease/LeaseForms.h"
#include "lease/LeaseMan.h"
#include "shell/WorkspaceModule.h"
#include "stock/ledger/MovementKinds.h"

#include <memory>

namespace senvara::lease {

namespace {

using document::TDocModule;

// Where each module's movements replay in the full recalculation: what comes into a batch before what is taken
// from it (a lease-in brings its batch, a lease-out return gives back into the batch it was rented from), the
// lease-out among the takings, the return to the lessor last.
int ReplayOrder(TDocModule module)
{
    switch (module) {
    case TDocModule::LeaseIn: return ledger::kind_order::LeaseIn;
    case TDocModule::LeaseOutReturn: return ledger::kind_order::LeaseIn + 1;
    case TDocModule::LeaseOut: return ledger::kind_order::LeaseReturn - 1;
    default: return ledger::kind_order::LeaseReturn;
    }
}

} // namespace

const QList<TDocModule> &LeaseDocumentModules()
{
    static const QList<TDocModule> modules = {TDocModule::LeaseIn, TDocModule::LeaseOut, TDocModule::LeaseInReturn,
                                              TDocModule::LeaseOutReturn};
    return modules;
}

void RegisterModule()
{
    RegisterLeaseForms();
    // a material on a lease line may not be deleted
    materials::TResUsageRegistry::Register(QStringLiteral("tbLeaseDetail"));
    for (TDocModule module : LeaseDocumentModules()) {
        shell::RegisterWorkspaceManager(document::DocModuleRow(module).managerSlot,
                                        [module](shell::TDocumentMan &ws) -> std::unique_ptr<shell::TWorkspaceManager> {
                                            return std::make_unique<TLeaseMan>(ws, module);
                                        });
        ledger::RegisterMovementKind(document::ModuleMovementKind(module, ReplayOrder(module)));
    }
}

void UnregisterModule()
{
    UnregisterLeaseForms();
    materials::TResUsageRegistry::Unregister(QStringLiteral("tbLeaseDetail"));
    for (TDocModule module : LeaseDocumentModules()) {
        shell::UnregisterWorkspaceManager(document::DocModuleRow(module).managerSlot);
        ledger::UnregisterMovementKind(document::DocModuleRow(module).MovementText());
    }
}

} // namespace senvara::lease
