/*
 * Describes each of the four stock-in document modules to the ledger as a movement kind built from
 * its module row, and takes them back by the same movement text. Both functions walk one module
 * list, so a module added there is registered and withdrawn alike.
 */
#include "stock/in/StockInKinds.h"

#include "document/DocModules.h"
#include "document/DocPosting.h"
#include "ledger/MovementKinds.h"

namespace senvara::stockin {

namespace {
const QList<document::TDocModule> &StockInModules()
{
    static const QList<document::TDocModule> modules = {
        document::TDocModule::StockIn, document::TDocModule::ReturnToSupplier, document::TDocModule::PartyAStockIn,
        document::TDocModule::PartyAReturn};
    return modules;
}
} // namespace

void RegisterStockInMovementKinds()
{
    for (document::TDocModule module : StockInModules()) {
        const document::TDocModuleRow &row = document::DocModuleRow(module);
        ledger::TMovementKind kind;
        kind.Name = row.MovementText();
        kind.Order = row.kind == 2 ? ledger::kind_order::ReturnToSupplier : ledger::kind_order::StockIn;
        kind.Tables = {row.HeaderTable(), row.LineTable()};
        kind.Direction = row.direction;
        kind.Sides = ledger::TPostingSides::DepotAndProject;
        // The reader captures the module value, not the row or the loop variable, and looks the
        // row up again when it is called, long after the loop has ended.
        kind.Reader = [module](const platform::TSqlDialect &) {
            return document::StoredLinesReader(document::DocModuleRow(module));
        };
        ledger::RegisterMovementKind(kind);
    }
}

void UnregisterStockInMovementKinds()
{
    for (document::TDocModule module : StockInModules())
        ledger::UnregisterMovementKind(document::DocModuleRow(module).MovementText());
}

} // namespace senvara::stockin
