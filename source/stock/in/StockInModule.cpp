/*
 * Ties the stock-in documents to the shell, the ledger and the supply records. Registration adds
 * the movement kinds, sets the price rule of the supply records, then registers one manager
 * factory per workspace slot and one form factory per form class. The factories run later, when
 * the shell asks for a manager or a form. Unregistering walks the same four modules.
 */
#include "stock/in/StockInModule.h"

#include "basedata/materials/MatSupplyRelationMan.h"
#include "document/FigureRights.h"
#include "shell/WorkspaceModule.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/in/MatStorageMan.h"
#include "stock/in/StockInKinds.h"

namespace senvara::stockin {

void RegisterModule()
{
    using document::TDocModule;
    RegisterStockInMovementKinds();
    // the stock-ins write the supply records: their prices are withheld wherever they are listed as the stock-ins'
    materials::SetSupplyPriceRule([](const QString &rights) {
        return document::FigureWithheld(rights, document::TFigure::Price, document::SupplyKinds());
    });
    for (TDocModule module :
         {TDocModule::StockIn, TDocModule::ReturnToSupplier, TDocModule::PartyAStockIn, TDocModule::PartyAReturn}) {
        // The factory holds its own copy of the module value, so one manager class serves four
        // slots; each call makes a new manager and hands its ownership to the caller.
        shell::RegisterWorkspaceManager(document::DocModuleRow(module).managerSlot,
                                        [module](shell::TDocumentMan &ws) -> std::unique_ptr<shell::TWorkspaceManager> {
                                            return std::make_unique<TMatStorageMan>(ws, module);
                                        });
    }
    // This form is registered under a literal name but taken back by the formClass of its module
    // row, so the two texts must stay equal.
    shell::RegisterModuleForm(QStringLiteral("TMatStorageForm"),
                              [](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> {
                                  return std::make_unique<TMatStorageForm>();
                              });
    // the twins are the same form configured by their module
    for (TDocModule module : {TDocModule::PartyAStockIn, TDocModule::ReturnToSupplier, TDocModule::PartyAReturn})
        shell::RegisterModuleForm(QString::fromLatin1(document::DocModuleRow(module).formClass),
                                  [module](shell::TDocumentMan &) -> std::unique_ptr<shell::TModuleForm> {
                                      return std::make_unique<TMatStorageForm>(module);
                                  });
}

void UnregisterModule()
{
    using document::TDocModule;
    UnregisterStockInMovementKinds();
    materials::SetSupplyPriceRule(nullptr);
    for (TDocModule module :
         {TDocModule::StockIn, TDocModule::ReturnToSupplier, TDocModule::PartyAStockIn, TDocModule::PartyAReturn}) {
        shell::UnregisterWorkspaceManager(document::DocModuleRow(module).managerSlot);
        shell::UnregisterModuleForm(QString::fromLatin1(document::DocModuleRow(module).formClass));
    }
}

} // namespace senvara::stockin
