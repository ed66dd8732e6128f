/*
 * Makes the purchase windows and managers known to the workspace. Managers are registered under an
 * id and forms under a class name, both as factories, so registering builds none of them. Beside
 * these, the upstream check is hooked in and the line tables are named in which a material counts
 * as used. UnregisterModule removes managers and forms by the same ids and names, so a change to
 * one function's list needs the same change in the other.
 */
#include "purchase/PurchaseModule.h"

#include "basedata/materials/ResUsage.h"
#include "purchase/BudgetPlanForm.h"
#include "purchase/BudgetPlanMan.h"
#include "purchase/ImportPlanResFrm.h"
#include "purchase/ImportPlanResMan.h"
#include "purchase/MatBudgetRealForm.h"
#include "purchase/PurRequisitionCompareForm.h"
#include "purchase/ProcurementSummaryForm.h"
#include "purchase/ProcurementSummaryMan.h"
#include "purchase/PurContractCompareForm.h"
#include "purchase/PurContractCompareMan.h"
#include "purchase/PurchaseContractForm.h"
#include "purchase/PurchaseContractMan.h"
#include "purchase/PurchasePlanForm.h"
#include "purchase/PurchasePlanMan.h"
#include "purchase/PurchaseRequisitionForm.h"
#include "purchase/PurchaseRequisitionMan.h"
#include "purchase/ResQtyMonitorForm.h"
#include "purchase/UpstreamCheck.h"
#include "shell/WorkspaceModule.h"

namespace senvara::purchase {

using namespace senvara::shell;

// A new document type needs up to three entries here: its line table if the lines name materials,
// its manager, and its form.
void RegisterModule()
{
    // the upstream check of every stock-in and direct in-out save
    RegisterUpstreamRules();
    // a material on a budget line is in use
    materials::TResUsageRegistry::Register(QStringLiteral("tbBudgetPlanDetail"));
    // The factory captures nothing and receives the workspace when called, so one registration can
    // serve any workspace.
    RegisterWorkspaceManager(TManagerId::BudgetPlan,
                             [](TDocumentMan &ws) { return std::make_unique<TBudgetPlanMan>(ws); });
    // The form is found by this text. It must be spelled the same in UnregisterModule, and the
    // compiler cannot notice a difference. The workspace argument goes unused because the form is
    // built without arguments.
    RegisterModuleForm(QStringLiteral("TBudgetPlanForm"),
                       [](TDocumentMan &) { return std::make_unique<TBudgetPlanForm>(); });
    // a material on a requisition line is in use
    materials::TResUsageRegistry::Register(QStringLiteral("tbPurchaseRequisitionDetail"));
    RegisterWorkspaceManager(TManagerId::PurchaseRequisition,
                             [](TDocumentMan &ws) { return std::make_unique<TPurchaseRequisitionMan>(ws); });
    RegisterModuleForm(QStringLiteral("TPurchaseRequisitionForm"),
                       [](TDocumentMan &) { return std::make_unique<TPurchaseRequisitionForm>(); });
    // so is one on a purchase plan's or a contract's line
    materials::TResUsageRegistry::Register(QStringLiteral("tbPurchasePlanDetail"));
    // Each line table has its own entry, so a material found only on contract lines counts as used
    // too.
    materials::TResUsageRegistry::Register(QStringLiteral("tbPurchaseContractDetail"));
    // The plan and the contract are registered apart, each with its own manager id and form name,
    // although their line tables are entered together above.
    RegisterWorkspaceManager(TManagerId::PurchasePlan,
                             [](TDocumentMan &ws) { return std::make_unique<TPurchasePlanMan>(ws); });
    RegisterModuleForm(QStringLiteral("TPurchasePlanForm"),
                       [](TDocumentMan &) { return std::make_unique<TPurchasePlanForm>(); });
    RegisterWorkspaceManager(TManagerId::PurchaseContract,
                             [](TDocumentMan &ws) { return std::make_unique<TPurchaseContractMan>(ws); });
    RegisterModuleForm(QStringLiteral("TPurchaseContractForm"),
                       [](TDocumentMan &) { return std::make_unique<TPurchaseContractForm>(); });
    // the import-lines picker of every document that copies lines from stored documents
    RegisterWorkspaceManager(TManagerId::ImportPlanRes,
                             [](TDocumentMan &ws) { return std::make_unique<TImportPlanResMan>(ws); });
    // The picker has one manager and one form for all document types; no type registers a picker
    // of its own.
    RegisterModuleForm(QStringLiteral("TImportPlanResForm"),
                       [](TDocumentMan &) { return std::make_unique<TImportPlanResForm>(); });
    // the budget against actual query, on the budget plan manager
    RegisterModuleForm(QStringLiteral("TMatBudgetRealForm"),
                       [](TDocumentMan &) { return std::make_unique<TMatBudgetRealForm>(); });
    // the requisition comparison (bound to the workspace itself)
    RegisterModuleForm(QStringLiteral("TPurRequisitionCompareForm"),
                       [](TDocumentMan &) { return std::make_unique<TPurRequisitionCompareForm>(); });
    // the quantity monitor "材料监控设置" (bound to the workspace itself)
    RegisterModuleForm(QStringLiteral("TResQtyMonitorForm"),
                       [](TDocumentMan &) { return std::make_unique<TResQtyMonitorForm>(); });
    // the procurement summary, and the contract windows: two managers of one class, one for each
    RegisterWorkspaceManager(TManagerId::ProcurementSummary,
                             [](TDocumentMan &ws) { return std::make_unique<TProcurementSummaryMan>(ws); });
    RegisterModuleForm(QStringLiteral("TProcurementSummaryForm"),
                       [](TDocumentMan &) { return std::make_unique<TProcurementSummaryForm>(); });
    // The lambda does not capture the slot, so both managers are built alike and the constructor
    // is not told which window it serves. Separate ids give each window its own manager, so what
    // one holds does not replace what the other holds.
    for (TManagerId slot : {TManagerId::PurContractCompare, TManagerId::PurContractSearch})
        RegisterWorkspaceManager(slot, [](TDocumentMan &ws) { return std::make_unique<TPurContractCompareMan>(ws); });
    // The two windows differ in their form class, so each form needs an entry of its own, unlike
    // the managers in the loop.
    RegisterModuleForm(QStringLiteral("TPurContractCompareForm"),
                       [](TDocumentMan &) { return std::make_unique<TPurContractCompareForm>(); });
    RegisterModuleForm(QStringLiteral("TPurContractSearchForm"),
                       [](TDocumentMan &) { return std::make_unique<TPurContractSearchForm>(); });
}

// Takes managers and forms out one by one in the order they were registered. The entries are
// separate, each addressed by its own id or name.
void UnregisterModule()
{
    UnregisterWorkspaceManager(TManagerId::BudgetPlan);
    UnregisterModuleForm(QStringLiteral("TBudgetPlanForm"));
    UnregisterWorkspaceManager(TManagerId::PurchaseRequisition);
    UnregisterModuleForm(QStringLiteral("TPurchaseRequisitionForm"));
    UnregisterWorkspaceManager(TManagerId::PurchasePlan);
    UnregisterModuleForm(QStringLiteral("TPurchasePlanForm"));
    UnregisterWorkspaceManager(TManagerId::PurchaseContract);
    UnregisterModuleForm(QStringLiteral("TPurchaseContractForm"));
    UnregisterWorkspaceManager(TManagerId::ImportPlanRes);
    UnregisterModuleForm(QStringLiteral("TImportPlanResForm"));
    // This form and the next two have no manager line beside them because none was registered for
    // them.
    UnregisterModuleForm(QStringLiteral("TMatBudgetRealForm"));
    UnregisterModuleForm(QStringLiteral("TPurRequisitionCompareForm"));
    UnregisterModuleForm(QStringLiteral("TResQtyMonitorForm"));
    UnregisterWorkspaceManager(TManagerId::ProcurementSummary);
    UnregisterModuleForm(QStringLiteral("TProcurementSummaryForm"));
    // The two ids that were registered in one loop are removed singly; dropping either line would
    // leave that manager's factory registered.
    UnregisterWorkspaceManager(TManagerId::PurContractCompare);
    UnregisterWorkspaceManager(TManagerId::PurContractSearch);
    UnregisterModuleForm(QStringLiteral("TPurContractCompareForm"));
    UnregisterModuleForm(QStringLiteral("TPurContractSearchForm"));
}

} // namespace senvara::purchase
