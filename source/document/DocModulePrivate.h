#pragma once
// What the units of the document manager (DocModuleMan, DocModuleList, DocModuleSave, DocModuleState, the line entry
// and the module table) share and no module needs: not installed beside the public headers' API.
#include "document/DocModules.h"

#include <QString>

namespace senvara::document::detail {

// The header column of the approval state.
inline const QString kAuditStatus = QStringLiteral("AUDITSTATUS");

// The picker kind of the sales return (materials::TReceiptKind has no name for it): its browser shows what the
// project sold of the material, the price paid and the batch and depot sold from (the sale-price pane).
inline constexpr int kSalesReturnPicker = 13;

// The modules whose stored documents, altered, log "修改增加材料" when materials are added to them.
inline bool LogsAddedMaterials(const TDocModuleRow &row)
{
    switch (row.module) {
    case TDocModule::OpeningRegistration:
    case TDocModule::BudgetPlan:
    case TDocModule::PurchaseRequisition:
    case TDocModule::PurchasePlan:
    case TDocModule::PurchaseContract: return true;
    default: return false;
    }
}

} // namespace senvara::document::detail
