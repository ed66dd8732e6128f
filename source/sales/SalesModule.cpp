#include "sales/SalesModule.h"

#include "basedata/materials/ResUsage.h"
#include "document/DocModules.h"
#include "document/DocPosting.h"
#include "sales/SaleForms.h"
#include "sales/SaleMatMan.h"
#include "sales/SalePricePane.h"
#include "shell/WorkspaceModule.h"
#include "ledger/MovementKinds.h"

#include <memory>

namespace senvara::sales {

namespace {

using document::TDocModule;

// The two modules and where their movements replay: a return adds to its batch before the takings, a sale takes
// from it after the issues.
const QList<QPair<TDocModule, int>> &SaleModules()
{
    static const QList<QPair<TDocModule, int>> modules = {{TDocModule::Sale, ledger::kind_order::Sale},
                                                          {TDocModule::SalesReturn, ledger::kind_order::SalesReturn}};
    return modules;
}

} // namespace

void RegisterModule()
{
    RegisterSaleForms();
    // the browser's pane of what the project sold, for the sales return
    materials::RegisterResPane(materials::TResPaneKind::SalePrice, [](const materials::TResPaneContext &context) {
        return std::unique_ptr<materials::TResHistoryPane>(std::make_unique<TSalePricePane>(context.DbOp));
    });
    // a material on a sale or return line may not be deleted
    materials::TResUsageRegistry::Register(QStringLiteral("tbSaleDetail"));
    for (const auto &[module, order] : SaleModules()) {
        shell::RegisterWorkspaceManager(document::DocModuleRow(module).managerSlot,
                                        [module](shell::TDocumentMan &ws) -> std::unique_ptr<shell::TWorkspaceManager> {
                                            return std::make_unique<TSaleMatMan>(ws, module);
                                        });
        ledger::RegisterMovementKind(document::ModuleMovementKind(module, order));
    }
}

void UnregisterModule()
{
    UnregisterSaleForms();
    materials::UnregisterResPane(materials::TResPaneKind::SalePrice);
    materials::TResUsageRegistry::Unregister(QStringLiteral("tbSaleDetail"));
    for (const auto &[module, order] : SaleModules()) {
        shell::UnregisterWorkspaceManager(document::DocModuleRow(module).managerSlot);
        ledger::UnregisterMovementKind(document::DocModuleRow(module).MovementText());
    }
}

} // namespace senvara::sales
