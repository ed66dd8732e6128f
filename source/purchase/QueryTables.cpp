/*
 * Asks the manager of each listed module for its header and line tables, then ensures the material
 * library's schema through a temporary table object. An id whose manager is absent or of another
 * class is passed over, without an error.
 */
#include "purchase/QueryTables.h"

#include "basedata/materials/ResourceTable.h"
#include "document/DocModuleMan.h"
#include "shell/DocumentMan.h"

namespace senvara::purchase {

void EnsureQueryTables(shell::TDocumentMan *workspace)
{
    if (!workspace)
        return;
    using shell::TManagerId;
    for (TManagerId id :
         {TManagerId::BudgetPlan, TManagerId::PurchaseRequisition, TManagerId::PurchasePlan,
          TManagerId::PurchaseContract, TManagerId::MatStorage, TManagerId::AllocationOut, TManagerId::CollarMat})
        if (auto *man = qobject_cast<document::TDocModuleMan *>(workspace->Manager(id))) {
            man->HeaderTable();
            man->LineTable();
        }
    if (workspace->DbOp())
        materials::TResourceTable(workspace->DbOp()).EnsureSchema();
}

} // namespace senvara::purchase
