#include "lease/LeaseModule.h"

#include "basedata/materials/ResUsage.h"
#include "document/DocPosting.h"
#include "lease/LeaseAccountsModule.h"
#include "lease/LeaseForms.h"
#include "lease/LeaseGroupMan.h"
#include "lease/LeaseMan.h"
#include "shell/WorkspaceModule.h"
#include "ledger/MovementKinds.h"

#include <memory>

namespace senvara::lease {

namespace {

using document::TDocModule;

// Where each module's movements replay in the full recalculation: what comes into a batch before what is taken
// from it (a lease-in brings its batch, a lease-out return gives back into the batch it was rented from), the
// lease-out among the takings, the return to the lessor last.
int ReplayOrder(TDocModule module)
{
    if (module == document::kToolBorrow || module == document::kToolReturn)
        return module == document::kToolBorrow ? ledger::kind_order::ToolBorrow : ledger::kind_order::ToolReturn;
    switch (module) {
    case TDocModule::LeaseIn: return ledger::kind_order::LeaseIn;
    case TDocModule::LeaseOutReturn: return ledger::kind_order::LeaseIn + 1;
    case TDocModule::LeaseOut: return ledger::kind_order::LeaseReturn - 1;
    default: return ledger::kind_order::LeaseReturn;
    }
}

// The group documents: each module's manager; the tools post as the core does, the depreciation its two moves a
// line.
const QList<TDocModule> &LeaseGroupModules()
{
    static const QList<TDocModule> modules = {document::kLeaseStop, document::kLeaseOtherFee, document::kDepreciation,
                                              document::kToolBorrow, document::kToolReturn};
    return modules;
}

// The line tables that name materials: a material on one of their lines may not be deleted.
const QStringList &MaterialLineTables()
{
    static const QStringList tables = {QStringLiteral("tbLeaseDetail"), QStringLiteral("tbLeaseStopDetail"),
                                       QStringLiteral("tbLeaseOtherFeeDetail"), QStringLiteral("tbDepreciationDetail"),
                                       QStringLiteral("tbMatBorrowDetail")};
    return tables;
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
    RegisterLeaseAccounts();
    for (const QString &table : MaterialLineTables())
        materials::TResUsageRegistry::Register(table);
    for (TDocModule module : LeaseDocumentModules()) {
        shell::RegisterWorkspaceManager(document::DocModuleRow(module).managerSlot,
                                        [module](shell::TDocumentMan &ws) -> std::unique_ptr<shell::TWorkspaceManager> {
                                            return std::make_unique<TLeaseMan>(ws, module);
                                        });
        ledger::RegisterMovementKind(document::ModuleMovementKind(module, ReplayOrder(module)));
    }
    for (TDocModule module : LeaseGroupModules()) {
        shell::RegisterWorkspaceManager(document::DocModuleRow(module).managerSlot,
                                        [module](shell::TDocumentMan &ws) -> std::unique_ptr<shell::TWorkspaceManager> {
                                            return std::make_unique<TLeaseGroupMan>(ws, module);
                                        });
        if (module == document::kToolBorrow || module == document::kToolReturn)
            ledger::RegisterMovementKind(document::ModuleMovementKind(module, ReplayOrder(module)));
    }
    ledger::RegisterMovementKind(TLeaseGroupMan::DepreciationMovementKind());
}

void UnregisterModule()
{
    UnregisterLeaseForms();
    UnregisterLeaseAccounts();
    for (const QString &table : MaterialLineTables())
        materials::TResUsageRegistry::Unregister(table);
    for (const QList<TDocModule> *modules : {&LeaseDocumentModules(), &LeaseGroupModules()})
        for (TDocModule module : *modules) {
            shell::UnregisterWorkspaceManager(document::DocModuleRow(module).managerSlot);
            if (!document::DocModuleRow(module).MovementText().isEmpty())
                ledger::UnregisterMovementKind(document::DocModuleRow(module).MovementText());
        }
}

} // namespace senvara::lease
