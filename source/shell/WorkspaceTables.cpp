// The workspace's fixed tables: manager and form slots, tab titles, document kinds and table services.
#include "shell/GroupManagerSlots.h"
#include "shell/WorkspaceModule.h"

namespace senvara::shell {

// Pairs each manager id with the name of the class behind it. The pairing is many to one:
// TMatStorageMan stands behind stock-in, supplier return and their owner-supplied counterparts,
// TCollarMatMan and TLeaseMan cover four ids each, and TLeaseGroupMan covers five. The id is
// therefore the key; a search by class name would stop at the first of several rows, for example
// MatStorage when MatsReturn was meant. The list is returned by reference and stays valid until
// the program ends.
const QList<TManagerSlot> &WorkspaceManagerSlots()
{
    using M = TManagerId;
    // Built on the first call and shared by later ones. An M id stands in one row, so a lookup by
    // id has one answer. The ids in ProjectManagerOrder and those in WorkspaceFormSlots, apart
    // from M::None, have their rows here; removing a row leaves those tables naming a manager
    // without a class. The entries starting with k are named constants rather than M enumerators,
    // yet they fill the same id field.
    static const QList<TManagerSlot> list = {
        {M::ItemInfo, "TItemInfoMan"},
        {M::MatStorage, "TMatStorageMan"},       // stock-in
        {M::MatsReturn, "TMatStorageMan"},       // return to supplier
        {M::MatSale, "TSaleMatMan"},             // sale
        {M::MatSalesReturn, "TSaleMatMan"},      // sales return
        {M::PartyAMat, "TMatStorageMan"},        // owner-supplied stock-in
        {M::PartyAMatsReturn, "TMatStorageMan"}, // owner-supplied return
        {M::BudgetPlan, "TBudgetPlanMan"},
        {M::PurchasePlan, "TPurchasePlanMan"},
        {M::PurchaseContract, "TPurchaseContractMan"},
        {M::StockMatInfo, "TStockMatInfoMan"},
        {M::ProcurementSummary, "TProcurementSummaryMan"},
        {M::PurContractCompare, "TPurContractCompareMan"}, // contract against stock-in
        {M::PurContractSearch, "TPurContractCompareMan"},  // contract search
        {M::CollarMat, "TCollarMatMan"},                   // issue
        {M::PartyACollarMat, "TCollarMatMan"},             // owner-supplied issue
        {M::ReturnMat, "TCollarMatMan"},                   // return to store
        {M::PartyAReturnMat, "TCollarMatMan"},             // owner-supplied return to store
        {M::StockCount, "TStockCountMan"},
        {M::MatRegister, "TMatRegisterMan"},
        {M::ShowStockInfo, "TShowStockInfoMan"},
        {M::AllocationOut, "TAllocationMatMan"}, // transfer out
        {M::AllocationIn, "TAllocationMatMan"},  // transfer in
        {M::InvoiceType, "TInvoiceTypeMan"},
        {M::CostAnalysis, "TCostAnalysisMan"},
        {M::Monthly, "TMonthlyMan"},
        {M::ProResWarning, "TProResWarningMan"},
        {M::DirectInOut, "TDirectInOutMan"},
        {M::ImportPlanRes, "TImportPlanResMan"},
        {M::LossMat, "TLossMatMan"},
        {M::LeaseOut, "TLeaseMan"},     // lease out
        {M::LeaseOutBack, "TLeaseMan"}, // return of leased-out material
        {M::LeaseIn, "TLeaseMan"},      // lease in
        {M::LeaseInBack, "TLeaseMan"},  // return of leased-in material
        {M::LeaseShared, "TLeaseSettlementMan"}, // the lease settlement
        {M::PurchaseRequisition, "TPurchaseRequisitionMan"},
        {M::RentalSingle, "TRentalSingleMan"},
        {M::ReceiptAudit, "TReceiptAuditMan"},
        // reserved: rent-out is not built (no tables, no entry); lending out is the lease-out document
        {M::RentalMat, "TRentalMatMan"},
        {M::LaborCosts, "TLaborCostsMan"},
        {M::OtherFee, "TOtherFeeMan"},
        {M::JX, "TJXMan"},
        {kLeaseStopManager, "TLeaseGroupMan"}, // the lease group documents
        {kLeaseOtherFeeManager, "TLeaseGroupMan"},
        {kDepreciationManager, "TLeaseGroupMan"},
        {kToolBorrowManager, "TLeaseGroupMan"},
        {kToolReturnManager, "TLeaseGroupMan"},
    };
    return list;
}

// Ties a form id to its form class name and to the id of the manager behind it. A row leads on to
// WorkspaceManagerSlots: LeaseOutBackForm gives M::LeaseOutBack, which gives TLeaseMan. Several
// forms may share a manager, as the count, count list and initial stock forms share M::StockCount
// and four cost forms share M::CostAnalysis, so the way back from a manager to a form has no
// single answer.
const QList<TFormSlot> &WorkspaceFormSlots()
{
    using M = TManagerId;
    using F = TFormId;
    // M::None marks forms without a manager, such as PriceAnalysisForm and ReportSummaryForm. Code
    // that follows the third field has to expect it, because WorkspaceManagerSlots holds no row
    // for it. The form id is unique here, but the class name is not: TInvoiceTypeForm appears
    // under InvoiceTypeForm and PartyAInvoiceTypeForm with the same manager, and the two are told
    // apart by the last number of their rows in WorkspaceTitleRows.
    static const QList<TFormSlot> list = {
        {F::ItemInfoForm, "TItemInfoForm", M::ItemInfo},
        {F::MatStorageForm, "TMatStorageForm", M::MatStorage},
        {F::PartyAMatForm, "TPartyAMatForm", M::PartyAMat},
        {F::PartyAMatsReturnForm, "TPartyAMatsReturnForm", M::PartyAMatsReturn},
        {F::MatSaleForm, "TMatSaleForm", M::MatSale},
        {F::MatSalesReturnForm, "TMatSalesReturnForm", M::MatSalesReturn},
        {F::BudgetPlanForm, "TBudgetPlanForm", M::BudgetPlan},
        {F::MatBudgetRealForm, "TMatBudgetRealForm", M::BudgetPlan},
        {F::PurchasePlanForm, "TPurchasePlanForm", M::PurchasePlan},
        {F::PurchaseContractForm, "TPurchaseContractForm", M::PurchaseContract},
        {F::StockMatInfoForm, "TStockMatInfoForm", M::StockMatInfo},
        {F::ProStockMatInfoForm, "TProStockMatInfoForm", M::StockMatInfo},
        {F::ProcurementSummaryForm, "TProcurementSummaryForm", M::ProcurementSummary},
        {F::PurContractCompareForm, "TPurContractCompareForm", M::PurContractCompare},
        {F::PurContractSearchForm, "TPurContractSearchForm", M::PurContractSearch},
        {F::CollarMatForm, "TCollarMatForm", M::CollarMat},
        {F::PartyACollarMatForm, "TPartyACollarMatForm", M::PartyACollarMat},
        {F::ReturnMatForm, "TReturnMatForm", M::ReturnMat},
        {F::PartyAReturnMatForm, "TPartyAReturnMatForm", M::PartyAReturnMat},
        {F::AllocationMatForm, "TAllocationMatForm", M::AllocationOut},
        {F::AllocationMatInForm, "TAllocationMatInForm", M::AllocationIn},
        {F::StockCountForm, "TStockCountForm", M::StockCount},
        {F::StockRecListForm, "TStockRecListForm", M::StockCount},
        {F::InitStockForm, "TInitStockForm", M::StockCount},
        {F::MatRegisterForm, "TMatRegisterForm", M::MatRegister},
        {F::MatsReturnForm, "TMatsReturnForm", M::MatsReturn},
        {F::ShowStockInfoForm, "TShowStockInfoForm", M::ShowStockInfo},
        {F::InvoiceTypeForm, "TInvoiceTypeForm", M::InvoiceType},       // document categories
        {F::PartyAInvoiceTypeForm, "TInvoiceTypeForm", M::InvoiceType}, // owner-supplied documents
        {F::CostAnalysisMatDetailForm, "TCostAnalysisMatDetailForm", M::CostAnalysis},
        {F::CostAnalysisMatTypeForm, "TCostAnalysisMatTypeForm", M::CostAnalysis},
        {F::CostAnalysisProjectSumForm, "TCostAnalysisProjectSumForm", M::CostAnalysis},
        {F::MaterialCostsForm, "TMaterialCostsForm", M::CostAnalysis},
        {F::PriceAnalysisForm, "TPriceAnalysisForm", M::None},
        {F::ResQtyMonitorForm, "TResQtyMonitorForm", M::None},
        {F::LibMonthlyForm, "TLibMonthlyForm", M::Monthly},
        {F::ProSettlementForm, "TProSettlementForm", M::Monthly},
        {F::ProMatConsumeForm, "TProMatConsumeForm", M::Monthly},
        {F::MatSettleQueryForm, "TMatSettleQueryForm", M::None},
        {F::ResDetailSumForm, "TResDetailSumForm", M::None},
        {F::RecDetailQueryForm, "TRecDetailQueryForm", M::None},
        {F::ReportSummaryForm, "TReportSummaryForm", M::None},
        {F::ResOutLibTotalForm, "TResOutLibTotalForm", M::None},
        {F::ResInLibTotalForm, "TResInLibTotalForm", M::None},
        {F::RecTrackingDialog, "TRecTrackingDialog", M::None},
        {F::PurRequisitionCompareForm, "TPurRequisitionCompareForm", M::None},
        {F::ProResWarningForm, "TProResWarningForm", M::ProResWarning},
        {F::DirectInOutForm, "TDirectInOutForm", M::DirectInOut},
        {F::ImportPlanResForm, "TImportPlanResForm", M::ImportPlanRes},
        // reserved: rent-out is not built (no tables, no entry); lending out is the lease-out document
        {F::RentalForm, "TRentalForm", M::RentalMat},
        {F::LossMatForm, "TLossMatForm", M::LossMat},
        {F::LeaseOutForm, "TLeaseOutForm", M::LeaseOut},
        {F::LeaseOutBackForm, "TLeaseOutBackForm", M::LeaseOutBack},
        {F::LeaseInForm, "TLeaseInForm", M::LeaseIn},
        {F::LeaseInBackForm, "TLeaseInBackForm", M::LeaseInBack},
        {F::LeaseStopForm, "TLeaseStopForm", kLeaseStopManager},
        {F::LeaseOtherFeeForm, "TLeaseOtherFeeForm", kLeaseOtherFeeManager},
        {F::DepreciationForm, "TDepreciationForm", kDepreciationManager},
        {F::MatBorrowForm, "TMatBorrowForm", kToolBorrowManager},
        {F::MatBackForm, "TMatBackForm", kToolReturnManager},
        {F::BorrowBackBooksForm, "TBorrowBackBooksForm", M::None},
        {F::LeaseSettlementForm, "TLeaseSettlementForm", M::LeaseShared},
        {F::PurchaseRequisitionForm, "TPurchaseRequisitionForm", M::PurchaseRequisition},
        {F::RentalSingleForm, "TRentalSingleForm", M::RentalSingle},
        {F::ReceiptAuditForm, "TReceiptAuditForm", M::ReceiptAudit},
        {F::LaborCostsForm, "TLaborCostsForm", M::LaborCosts},
        {F::LaborCostsSearchForm, "TLaborCostsSearchForm", M::LaborCosts},
        {F::OtherFeeForm, "TOtherFeeForm", M::OtherFee},
        {F::QuickDataEntryForm, "TQuickDataEntryForm", M::None},
        {F::JXManForm, "TJXManForm", M::JX},
    };
    return list;
}

// Maps a tab title to the form it shows, together with the tab's settings: whether the material
// picker is docked, the reload kind and two numbers. Not every form has a title. ItemInfoForm,
// InitStockForm, ShowStockInfoForm, RecTrackingDialog, ImportPlanResForm, RentalForm and
// ReceiptAuditForm have slots in WorkspaceFormSlots but no row here, so a search by form id can
// come back empty.
const QList<TTitleRow> &WorkspaceTitleRows()
{
    using R = TReloadKind;
    using F = TFormId;
    // The first number is 0 or a value from 1 to 33 that no other row repeats, so a new row needs
    // 0 or an unused value. R::Document rows carry a non-zero number and R::None rows carry 0;
    // R::Form occurs with both, as StockMatInfoForm with 0 and StockCountForm with 31. Rows are
    // not sorted by it: 25 comes after 28. The picker flag does not follow from the reload kind,
    // since lease documents have R::Document without it. The last number is -1 except for the two
    // forms that share TInvoiceTypeForm, which have 0 and 1.
    static const QList<TTitleRow> rows = {
        {"材料入库", F::MatStorageForm, true, R::Document, 3, -1},
        {"材料销售单", F::MatSaleForm, true, R::Document, 1, -1},
        {"材料销售退货单", F::MatSalesReturnForm, true, R::Document, 2, -1},
        {"甲供材入库", F::PartyAMatForm, true, R::Document, 4, -1},
        {"材料预算计划", F::BudgetPlanForm, true, R::Document, 7, -1},
        {"材料采购计划", F::PurchasePlanForm, true, R::Document, 8, -1},
        {"材料采购合同", F::PurchaseContractForm, true, R::Document, 9, -1},
        {"仓库库存信息", F::StockMatInfoForm, false, R::Form, 0, -1},
        {"工程库存信息", F::ProStockMatInfoForm, false, R::Form, 0, -1},
        {"采购计划汇总", F::ProcurementSummaryForm, false, R::Form, 0, -1},
        {"采购合同与入库对比", F::PurContractCompareForm, false, R::Form, 0, -1},
        {"采购合同查询", F::PurContractSearchForm, false, R::Form, 0, -1},
        {"领料出库", F::CollarMatForm, true, R::Document, 10, -1},
        {"甲供材出库", F::PartyACollarMatForm, true, R::Document, 11, -1},
        {"返料归库", F::ReturnMatForm, true, R::Document, 12, -1},
        {"甲供材返库", F::PartyAReturnMatForm, true, R::Document, 13, -1},
        {"材料调拨出库", F::AllocationMatForm, true, R::Document, 14, -1},
        {"材料调拨入库", F::AllocationMatInForm, true, R::Document, 15, -1},
        {"材料退货", F::MatsReturnForm, true, R::Document, 5, -1},
        {"甲供材退货", F::PartyAMatsReturnForm, true, R::Document, 6, -1},
        {"材料警戒设置", F::ProResWarningForm, false, R::None, 0, -1},
        {"直进直出", F::DirectInOutForm, true, R::Document, 16, -1},
        {"材料损耗", F::LossMatForm, true, R::Document, 17, -1},
        {"申请采购", F::PurchaseRequisitionForm, true, R::Document, 18, -1},
        {"材料租出", F::LeaseOutForm, false, R::Document, 19, -1},
        {"材料租出归还", F::LeaseOutBackForm, false, R::Document, 20, -1},
        {"材料租入", F::LeaseInForm, false, R::Document, 21, -1},
        {"材料租入归还", F::LeaseInBackForm, false, R::Document, 22, -1},
        {"材料租赁报停", F::LeaseStopForm, false, R::Document, 23, -1},
        {"材料租赁其他费用", F::LeaseOtherFeeForm, false, R::Document, 24, -1},
        {"材料折旧单", F::DepreciationForm, false, R::Document, 26, -1},
        {"工具借用单", F::MatBorrowForm, false, R::Document, 27, -1},
        {"工具归还单", F::MatBackForm, false, R::Document, 28, -1},
        {"工具借用归还往来账", F::BorrowBackBooksForm, false, R::None, 0, -1},
        // a read-only view: no material picker to dock
        {"租赁结算信息", F::LeaseSettlementForm, false, R::Form, 0, -1},
        {"材料租费单", F::RentalSingleForm, false, R::Form, 25, -1},
        {"单据分类查询", F::InvoiceTypeForm, false, R::Form, 0, 0},
        {"材料成本分析明细", F::CostAnalysisMatDetailForm, false, R::None, 0, -1},
        {"材料大类成本分析", F::CostAnalysisMatTypeForm, false, R::None, 0, -1},
        {"公司工程成本汇总", F::CostAnalysisProjectSumForm, false, R::None, 0, -1},
        {"材料成本查询", F::MaterialCostsForm, false, R::None, 0, -1},
        {"单价分析查询", F::PriceAnalysisForm, false, R::None, 0, -1},
        {"材料监控设置", F::ResQtyMonitorForm, false, R::Form, 32, -1},
        {"库存结算", F::LibMonthlyForm, false, R::Form, 0, -1},
        {"工程结算", F::ProSettlementForm, false, R::Form, 0, -1},
        {"工程耗料查询", F::ProMatConsumeForm, false, R::None, 0, -1},
        {"材料结算查询", F::MatSettleQueryForm, false, R::None, 0, -1},
        {"材料明细汇总查询", F::ResDetailSumForm, false, R::None, 0, -1},
        {"单据明细查询", F::RecDetailQueryForm, false, R::Form, 0, -1},
        {"汇总报表", F::ReportSummaryForm, false, R::None, 0, -1},
        {"领料汇总", F::ResOutLibTotalForm, false, R::None, 0, -1},
        {"入库汇总", F::ResInLibTotalForm, false, R::None, 0, -1},
        {"申请采购对比预算", F::PurRequisitionCompareForm, false, R::None, 0, -1},
        {"甲供材单据查询", F::PartyAInvoiceTypeForm, false, R::Form, 0, 1},
        {"材料预算实况表", F::MatBudgetRealForm, false, R::Form, 0, -1},
        {"材料盘点单列表", F::StockRecListForm, true, R::Form, 0, -1},
        {"材料盘点单", F::StockCountForm, false, R::Form, 31, -1},
        {"人工成本管理", F::LaborCostsForm, false, R::Form, 33, -1},
        {"其他费用管理", F::OtherFeeForm, false, R::Form, 0, -1},
        {"机械设备管理", F::JXManForm, false, R::Form, 0, -1},
        {"人工成本查询", F::LaborCostsSearchForm, false, R::Form, 0, -1},
        {"快速录入数据", F::QuickDataEntryForm, false, R::Form, 29, -1},
        {"材料期初登记", F::MatRegisterForm, false, R::Document, 30, -1},
    };
    return rows;
}

// Leads from a document kind straight to its form and its manager. The names do not always line
// up: InLib goes with MatStorageForm, PartyAInLib with PartyAMatForm and AllocationOut with
// AllocationMatForm. The mapping therefore can't be derived from the name of the kind and has to
// be read from this table.
const QList<TDocumentKindRow> &WorkspaceDocumentKinds()
{
    using K = TDocumentKind;
    using F = TFormId;
    using M = TManagerId;
    // Form and manager repeat a pair that WorkspaceFormSlots already holds, so a manager changed
    // there has to be changed here too, or the two routes to one document part ways. A kind occurs
    // once. The table does not match the R::Document rows of WorkspaceTitleRows:
    // PurchaseContractForm, MatRegisterForm and the lease returns have no kind here, while
    // StockCount and OtherFee are kinds although their tabs have R::Form.
    static const QList<TDocumentKindRow> kinds = {
        {K::BudgetPlan, F::BudgetPlanForm, M::BudgetPlan},
        {K::PurchasePlan, F::PurchasePlanForm, M::PurchasePlan},
        {K::InLib, F::MatStorageForm, M::MatStorage},
        {K::MatsReturn, F::MatsReturnForm, M::MatsReturn},
        {K::CollarMat, F::CollarMatForm, M::CollarMat},
        {K::ReturnMat, F::ReturnMatForm, M::ReturnMat},
        {K::AllocationOut, F::AllocationMatForm, M::AllocationOut},
        {K::DirectInOut, F::DirectInOutForm, M::DirectInOut},
        {K::PartyAInLib, F::PartyAMatForm, M::PartyAMat},
        {K::PartyAMatsReturn, F::PartyAMatsReturnForm, M::PartyAMatsReturn},
        {K::PartyACollarMat, F::PartyACollarMatForm, M::PartyACollarMat},
        {K::PartyAReturnMat, F::PartyAReturnMatForm, M::PartyAReturnMat},
        {K::LossMat, F::LossMatForm, M::LossMat},
        {K::AllocationIn, F::AllocationMatInForm, M::AllocationIn},
        {K::PurchaseRequisition, F::PurchaseRequisitionForm, M::PurchaseRequisition},
        {K::StockCount, F::StockCountForm, M::StockCount},
        {K::LeaseOut, F::LeaseOutForm, M::LeaseOut},
        {K::MatSale, F::MatSaleForm, M::MatSale},
        {K::MatSalesReturn, F::MatSalesReturnForm, M::MatSalesReturn},
        {K::OtherFee, F::OtherFeeForm, M::OtherFee},
    };
    return kinds;
}

// Tells which manager answers for a table service and which of its tables is meant: false for the
// document table, true for the detail lines. OutLibDetailTable, for example, leads to M::CollarMat
// with true, and OutLibTable leads to the same manager with false.
const QList<TTableServiceRow> &WorkspaceTableServices()
{
    using S = TDocumentService;
    using M = TManagerId;
    // Services come in pairs, document table first and detail table second, and both halves name
    // the same manager; a new pair has to keep to that. The two InLib services ending in Too
    // repeat the M::MatStorage pair, so manager and flag together do not identify a service, and a
    // lookup has to go by the service itself. Return documents have no rows of their own:
    // M::MatsReturn, M::ReturnMat and their owner-supplied counterparts do not appear.
    static const QList<TTableServiceRow> services = {
        {S::InLibTable, M::MatStorage, false},
        {S::InLibDetailTable, M::MatStorage, true},
        {S::OutLibTable, M::CollarMat, false},
        {S::OutLibDetailTable, M::CollarMat, true},
        {S::BudgetPlanTable, M::BudgetPlan, false},
        {S::BudgetPlanDetailTable, M::BudgetPlan, true},
        {S::PurchasePlanTable, M::PurchasePlan, false},
        {S::PurchasePlanDetailTable, M::PurchasePlan, true},
        {S::RequisitionTable, M::PurchaseRequisition, false},
        {S::RequisitionDetailTable, M::PurchaseRequisition, true},
        {S::ContractTable, M::PurchaseContract, false},
        {S::ContractDetailTable, M::PurchaseContract, true},
        {S::InLibTableToo, M::MatStorage, false},
        {S::InLibDetailTableToo, M::MatStorage, true},
        {S::PartyAOutLibTable, M::PartyACollarMat, false},
        {S::PartyAOutLibDetailTable, M::PartyACollarMat, true},
        {S::PartyAInLibTable, M::PartyAMat, false},
        {S::PartyAInLibDetailTable, M::PartyAMat, true},
    };
    return services;
}

// A plain sequence of manager ids in which the position is part of the content, unlike the tables
// above, where a row is found by its key. It differs from the order of WorkspaceManagerSlots: here
// PurchasePlan comes first and BudgetPlan follows StockMatInfo, while there ItemInfo leads and
// BudgetPlan stands before PurchasePlan. An id inserted in the middle moves those after it, so its
// place has to be chosen on purpose.
const QList<TManagerId> &ProjectManagerOrder()
{
    using M = TManagerId;
    // Holds a subset of the managers. ItemInfo, StockCount, MatRegister, ShowStockInfo,
    // CostAnalysis, Monthly, ReceiptAudit and JX have slots but are left out, so a manager added
    // to WorkspaceManagerSlots does not turn up here by itself. No id is listed twice and M::None
    // does not occur, so an id taken from this list leads to a class name.
    static const QList<TManagerId> order = {M::PurchasePlan,
                                            M::PurchaseContract,
                                            M::MatStorage,
                                            M::MatSale,
                                            M::MatSalesReturn,
                                            M::PartyAMat,
                                            M::PartyAMatsReturn,
                                            M::MatsReturn,
                                            M::CollarMat,
                                            M::PartyACollarMat,
                                            M::ReturnMat,
                                            M::PartyAReturnMat,
                                            M::StockMatInfo,
                                            M::BudgetPlan,
                                            M::ProResWarning,
                                            M::AllocationOut,
                                            M::AllocationIn,
                                            M::DirectInOut,
                                            M::ImportPlanRes,
                                            M::InvoiceType,
                                            M::ProcurementSummary,
                                            M::PurContractCompare,
                                            M::PurContractSearch,
                                            M::RentalMat, // reserved: rent-out is not built
                                            M::LossMat,
                                            M::LeaseOut,
                                            M::LeaseOutBack,
                                            M::LeaseIn,
                                            M::LeaseInBack,
                                            M::LeaseShared,
                                            kLeaseStopManager,
                                            kLeaseOtherFeeManager,
                                            kDepreciationManager,
                                            kToolBorrowManager,
                                            kToolReturnManager,
                                            M::PurchaseRequisition,
                                            M::RentalSingle,
                                            M::LaborCosts,
                                            M::OtherFee};
    return order;
}

// Pairs a text code with the form of a default tab. The codes are strings and have to be compared
// as text. Title, picker flag and reload kind are not repeated here; the form id leads to them in
// WorkspaceTitleRows, as 17005 leads to MatStorageForm and from there to its title row.
const QList<TDefaultTabRow> &DefaultTabRows()
{
    using F = TFormId;
    // The rows follow a material from budget, requisition, plan and contract through stock-in and
    // supplier return to issue and return to store, with codes from 17001 to 17008 without a gap.
    // A form added here needs both a slot in WorkspaceFormSlots and a title row, as the present
    // ones have; ImportPlanResForm, for one, has the slot but no title.
    static const QList<TDefaultTabRow> rows = {
        {"17001", F::BudgetPlanForm},       {"17002", F::PurchaseRequisitionForm}, {"17003", F::PurchasePlanForm},
        {"17004", F::PurchaseContractForm}, {"17005", F::MatStorageForm},          {"17006", F::MatsReturnForm},
        {"17007", F::CollarMatForm},        {"17008", F::ReturnMatForm},
    };
    return rows;
}

} // namespace senvara::shell
