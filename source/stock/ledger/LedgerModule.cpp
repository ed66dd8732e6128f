/*
 * Registers with the shell a factory that makes the stock count manager of a workspace, and takes
 * it back again.
 */
#include "stock/ledger/LedgerModule.h"

#include "DB/Engine/IntfDbOp.h"
#include "shell/DocumentMan.h"
#include "shell/WorkspaceModule.h"
#include "stock/ledger/LedgerTables.h"
#include "stock/ledger/PriceInfoForms.h"
#include "stock/ledger/StockCountMan.h"

namespace senvara::ledger {

using namespace senvara::shell;

void RegisterModule()
{
    RegisterWorkspaceManager(TManagerId::StockCount, [](TDocumentMan &workspace) -> std::unique_ptr<TWorkspaceManager> {
        // The schema must stand before the manager is built; without a connection the manager is
        // still made.
        if (workspace.DbOp() && workspace.DbOp()->IsConnected())
            EnsureLedgerSchema(*workspace.DbOp());
        return std::make_unique<TStockCountMan>(workspace);
    });
}

void UnregisterModule()
{
    UnregisterWorkspaceManager(TManagerId::StockCount);
}

} // namespace senvara::ledger
