/*
 * Connects the ledger to the material browser and the workspace by handing each a factory. The
 * pane factories build a form on the database operation of the context they are given, and the
 * manager factory first brings the ledger tables up to date when it can. Registration and its
 * reversal must cover the same kinds.
 */
#include "ledger/LedgerModule.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/MaterialPanes.h"
#include "shell/DocumentMan.h"
#include "shell/WorkspaceModule.h"
#include "ledger/LedgerTables.h"
#include "ledger/PriceInfoForms.h"
#include "ledger/StockCountMan.h"

namespace senvara::ledger {

using namespace senvara::shell;

namespace {

// Read only when the registrations are taken back: a pane kind added to RegisterModule must be
// added here too, or its factory stays registered.
const materials::TResPaneKind kPaneKinds[] = {materials::TResPaneKind::InLibPrice, materials::TResPaneKind::OutLibPrice,
                                              materials::TResPaneKind::BatchStock};

} // namespace

void RegisterModule()
{
    // The browser's history panes: stock-in prices, issue prices and the batches of the project, each on the
    // program's database operation.
    materials::RegisterResPane(materials::TResPaneKind::InLibPrice, [](const materials::TResPaneContext &context) {
        return std::unique_ptr<materials::TResHistoryPane>(std::make_unique<TInLibPriceInfoForm>(context.DbOp));
    });
    materials::RegisterResPane(materials::TResPaneKind::OutLibPrice, [](const materials::TResPaneContext &context) {
        return std::unique_ptr<materials::TResHistoryPane>(std::make_unique<TOutLibPriceInfoForm>(context.DbOp));
    });
    materials::RegisterResPane(materials::TResPaneKind::BatchStock, [](const materials::TResPaneContext &context) {
        return std::unique_ptr<materials::TResHistoryPane>(std::make_unique<TBatchStockPriceInfoForm>(context.DbOp));
    });
    RegisterWorkspaceManager(TManagerId::StockCount, [](TDocumentMan &workspace) -> std::unique_ptr<TWorkspaceManager> {
        // The schema is ensured each time a manager is built, before the manager exists. Without a
        // connected database that step is skipped and the manager is still created.
        if (workspace.DbOp() && workspace.DbOp()->IsConnected())
            EnsureLedgerSchema(*workspace.DbOp());
        return std::make_unique<TStockCountMan>(workspace);
    });
}

void UnregisterModule()
{
    UnregisterWorkspaceManager(TManagerId::StockCount);
    for (materials::TResPaneKind kind : kPaneKinds)
        materials::UnregisterResPane(kind);
}

} // namespace senvara::ledger
