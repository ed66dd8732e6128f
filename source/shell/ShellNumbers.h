#pragma once
// The numbers by which the modules and the shell reach each other, named: services of the master-data hub and
// of the workspace, published methods found by name, manager and form slots, document kinds of OpenDocument,
// the data reports, finance managers and stock directions. A number that is not listed here has no service.
#include <QtGlobal>

namespace senvara::shell {

// Numbered services of the master-data hub (TBasicDataMan::GetService). Pickers answer with the chosen record
// (invalid when cancelled); every service answers invalid while the module behind it is not part of the build.
enum class TBasicService : int {
    ResPicker = 1,                 // the shared material browser, its panes docked
    PickSupplier = 2,              // the supplier chosen in "查询供应商"
    ResourceTable = 3,             // the material table
    PickDepotBrowse = 4,           // the depot chosen in the depot window in mode 0
    SuppliersTable = 5,            // the suppliers table of the supplier manager
    MatManForm = 6,                // the material library window, after the form-shown hook
    PickEmployee = 7,              // the employee chosen in "查询员工"
    PickDepartment = 8,            // the department chosen in the department picker
    MatMan = 11,                   // the material manager
    SupplyRelationForm = 12,       // the supply-relation pane of the material browser
    SupplyRelationMan = 13,        // the supply-relation manager
    FlowControl = 14,              // the approval-flow controller
    ResIndexDataSet = 15,          // the open dataset of the material categories (ID, NODENAME, ParentID)
    PickBuyer = 22,                // the buyer chosen in "查询买家"
    Nothing = 31,                  // always invalid
    DepotTable = 41,               // the depot table of the depot manager
    PickDepot = 42,                // the depot chosen in the depot window in mode 1
    PickDepotMode3 = 43,           // the depot chosen in the depot window in mode 3
    PickEmployeeByFingerprint = 71 // the employee identified by fingerprint
};

// Published methods of the hub's managers, found by name (TBasicDataMan::GetBasicMethod).
enum class TBasicMethod : int {
    GetResRecToResNo = 1, // of the material manager
    SupplementMat = 2,    // of the material manager
    GoNextStep = 3        // of the flow controller
};

// Numbered services of the workspace (TDocumentMan::GetService).
enum class TDocumentService : int {
    PickInLibForPayment = 1,  // the stock-in picker of a payment (answers invalid)
    PickReturnForPayment = 2, // the return picker of a receipt (answers invalid)
    BudgetQtyMap = 31,        // material -> budgeted quantity of the open project
    PlannedQtyMap = 32,       // material -> planned quantity of the open project
    ProjectStockMap = 33,     // material -> project stock of the open project
    PickProject = 41,         // the project chosen in the project picker
    ProjectTable = 42,        // the project table of the project manager
    InLibTable = 51,          // stock-in header and line tables
    InLibDetailTable = 52,
    OutLibTable = 53, // issue header and line tables
    OutLibDetailTable = 54,
    BudgetPlanTable = 55,
    BudgetPlanDetailTable = 56,
    PurchasePlanTable = 57,
    PurchasePlanDetailTable = 58,
    RequisitionTable = 59,
    RequisitionDetailTable = 60,
    CurrentProject = 61, // the workspace's current project
    Workspace = 62,      // the workspace itself
    ContractTable = 63,
    ContractDetailTable = 64,
    InLibTableToo = 65, // the same tables as 51 and 52
    InLibDetailTableToo = 66,
    PartyAOutLibTable = 531, // owner-supplied issue tables
    PartyAOutLibDetailTable = 541,
    PartyAInLibTable = 651, // owner-supplied stock-in tables
    PartyAInLibDetailTable = 661
};

// Published methods of the workspace, found by name (TDocumentMan::GetDocumentMethod).
enum class TDocumentMethod : int { OpenReceiptByMsgHint = 1 };

// Managers of the finance hub and the published operations of its payment manager.
enum class TFinanceManagerKind : int { PayRec = 1, Invoice = 2 };
enum class TPayRecMethod : int { AddInLib = 1, GetFormInfo = 2, CalcPayRecInfo = 3 };

// Document kinds of OpenDocument. Kinds 20 to 49 belong to the finance hub.
enum class TDocumentKind : int {
    BudgetPlan = 0,
    PurchasePlan = 1,
    InLib = 2,
    MatsReturn = 3,
    CollarMat = 4,
    ReturnMat = 5,
    AllocationOut = 6,
    DirectInOut = 7,
    PartyAInLib = 8,
    PartyAMatsReturn = 9,
    PartyACollarMat = 10,
    PartyAReturnMat = 11,
    LossMat = 12,
    AllocationIn = 13,
    PurchaseRequisition = 14,
    StockCount = 15, // the count's approval notification opens it
    LeaseOut = 17,
    MatSalesReturn = 18, // sales return (kind 20, where the finance range begins, is not the sales return's)
    MatSale = 19,
    FinanceFirst = 20,    // first kind of the finance hub (payments and receipts)
    SupplierOpening = 49, // supplier opening balances (finance)
    FinanceEnd = 50,      // one past the finance kinds
    OtherFee = 50
};
constexpr bool IsFinanceKind(int kind)
{
    return kind >= int(TDocumentKind::FinanceFirst) && kind < int(TDocumentKind::FinanceEnd);
}

// The fixed document prints of the report data form (PrintDataReport).
enum class TDataReport : int {
    Purchase = 0,
    InLib = 1,
    OutLib = 2,
    ReturnLib = 3,
    RestitutionLib = 4,
    BudgetPlan = 5,
    PurchasePlan = 6,
    DirectInOut = 7,
    MaterialLedger = 8
};

// A stock movement's direction: add, subtract, or set the stored quantity. Any other value changes no
// quantity (the journal row is still written).
enum class TStockDirection : quint8 { Add = 1, Subtract = 2, Set = 3 };

// Manager slots of the workspace, in its creation order (a module registers the manager of its slot).
enum class TManagerId : int {
    None = 0, // a form bound to the workspace itself
    ItemInfo = 1,
    MatStorage = 2,       // stock-in
    MatsReturn = 3,       // return to supplier
    MatSale = 4,          // sale
    MatSalesReturn = 5,   // sales return
    PartyAMat = 6,        // owner-supplied stock-in
    PartyAMatsReturn = 7, // owner-supplied return
    BudgetPlan = 8,
    PurchasePlan = 9,
    PurchaseContract = 10,
    StockMatInfo = 11,
    ProcurementSummary = 12,
    PurContractCompare = 13, // contract against stock-in
    PurContractSearch = 14,  // contract search
    CollarMat = 15,          // issue
    PartyACollarMat = 16,    // owner-supplied issue
    ReturnMat = 17,          // return to store
    PartyAReturnMat = 18,    // owner-supplied return to store
    StockCount = 19,         // the stock ledger: posting, counts, recalculation
    MatRegister = 20,
    ShowStockInfo = 21,
    AllocationOut = 22,
    AllocationIn = 23,
    InvoiceType = 24,
    CostAnalysis = 25,
    Monthly = 26,
    ProResWarning = 27,
    DirectInOut = 28,
    ImportPlanRes = 29,
    LossMat = 30,
    LeaseOut = 31,
    LeaseOutBack = 32,
    LeaseIn = 33,
    LeaseInBack = 34,
    LeaseShared = 35, // stop, other fees, depreciation, tools, settlement
    PurchaseRequisition = 36,
    RentalSingle = 37,
    ReceiptAudit = 38, // the approval dialog's manager
    RentalMat = 39,
    LaborCosts = 40,
    OtherFee = 41,
    JX = 42
};

// Form slots of the workspace, in its creation order.
enum class TFormId : int {
    ItemInfoForm = 1,
    MatStorageForm = 2,
    PartyAMatForm = 3,
    PartyAMatsReturnForm = 4,
    MatSaleForm = 5,
    MatSalesReturnForm = 6,
    BudgetPlanForm = 7,
    MatBudgetRealForm = 8,
    PurchasePlanForm = 9,
    PurchaseContractForm = 10,
    StockMatInfoForm = 11,
    ProStockMatInfoForm = 12,
    ProcurementSummaryForm = 13,
    PurContractCompareForm = 14,
    PurContractSearchForm = 15,
    CollarMatForm = 16,
    PartyACollarMatForm = 17,
    ReturnMatForm = 18,
    PartyAReturnMatForm = 19,
    AllocationMatForm = 20,
    AllocationMatInForm = 21,
    StockCountForm = 22,
    StockRecListForm = 23,
    InitStockForm = 24,
    MatRegisterForm = 25,
    MatsReturnForm = 26,
    ShowStockInfoForm = 27,
    InvoiceTypeForm = 28,       // document categories
    PartyAInvoiceTypeForm = 29, // owner-supplied documents
    CostAnalysisMatDetailForm = 30,
    CostAnalysisMatTypeForm = 31,
    CostAnalysisProjectSumForm = 32,
    MaterialCostsForm = 33,
    PriceAnalysisForm = 34,
    ResQtyMonitorForm = 35,
    LibMonthlyForm = 36,
    ProSettlementForm = 37,
    ProMatConsumeForm = 38,
    MatSettleQueryForm = 39,
    ResDetailSumForm = 40,
    RecDetailQueryForm = 41,
    ReportSummaryForm = 42,
    ResOutLibTotalForm = 43,
    ResInLibTotalForm = 44,
    RecTrackingDialog = 45,
    PurRequisitionCompareForm = 46,
    ProResWarningForm = 47,
    DirectInOutForm = 48,
    ImportPlanResForm = 49,
    RentalForm = 50,
    LossMatForm = 51,
    LeaseOutForm = 52,
    LeaseOutBackForm = 53,
    LeaseInForm = 54,
    LeaseInBackForm = 55,
    LeaseStopForm = 56,
    LeaseOtherFeeForm = 57,
    DepreciationForm = 58,
    MatBorrowForm = 59,
    MatBackForm = 60,
    BorrowBackBooksForm = 61,
    LeaseSettlementForm = 62,
    PurchaseRequisitionForm = 63,
    RentalSingleForm = 64,
    ReceiptAuditForm = 65,
    LaborCostsForm = 66,
    LaborCostsSearchForm = 67,
    OtherFeeForm = 68,
    QuickDataEntryForm = 69,
    JXManForm = 70
};

// Managers of the master-data hub, in its creation order.
enum class TBasicManagerId : int {
    MatMan = 1,
    THMatMan = 2,
    EmployeeMan = 3,
    SysUserMan = 4, // the shell's own
    SuppliersMan = 5,
    LibMan = 6,      // the shell's own
    UserTypeMan = 7, // the shell's own
    BuyerMan = 8,
    MatSupplyRelationMan = 9,
    InLibPriceInfoMan = 10,
    OutLibPriceInfoMan = 11,
    BatchStockPriceInfoMan = 12,
    LogMan = 13, // the shell's own
    FlowControlMan = 14,
    UserResMan = 15
};

// Windows of the master-data hub, in its creation order (created once after the login, kept hidden).
enum class TBasicFormId : int {
    InLibPriceInfoForm = 1,
    OutLibPriceInfoForm = 2,
    BatchStockPriceInfoForm = 3,
    SupplyRelationForm = 4,    // the pane of the material browser
    LibSupplyRelationForm = 5, // the pane of the material library window
    MatRelationForm = 6,
    EmployeeManForm = 7,
    ResPictureForm = 8,
    UserResManForm = 9,
    MatManForm = 10,
    THMatManForm = 11,
    SysUserManForm = 12, // the shell's own
    LogForm = 13,        // the shell's own
    SuppliersManForm = 14,
    LibManForm = 15, // the shell's own
    RightsForm = 16, // the shell's own
    BuyerForm = 17   // a slot that nothing fills
};

// Objects the application builder creates and owns beside the hubs.
enum class TBuilderComponent : int {
    CloudMan = 1, // created before the master-data hub, freed first
    SmsMan = 2,   // implements TIntfSmsQueue
    NewsHolder = 3,
    ShortCuts = 4, // implements TIntfShortCuts
    DataExchange = 5,
    ReportData = 6, // the report data form, implements TIntfReportPrinter
    Middleware = 7  // the connection to the site's middleware node, implements TIntfMiddlewareLink
};

} // namespace senvara::shell
