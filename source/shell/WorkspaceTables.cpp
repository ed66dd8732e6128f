// The workspace's fixed tables: manager and form slots, tab titles, document kinds and table services.
#include "shell/WorkspaceModule.h"

namespace senvara::shell {

const QList<TManagerSlot> &WorkspaceManagerSlots()
{
    static const QList<TManagerSlot> list = {
        {1, "TItemInfoMan"},
        {2, "TMatStorageMan"}, // stock-in
        {3, "TMatStorageMan"}, // return to supplier
        {4, "TSaleMatMan"},    // sale
        {5, "TSaleMatMan"},    // sales return
        {6, "TMatStorageMan"}, // owner-supplied stock-in
        {7, "TMatStorageMan"}, // owner-supplied return
        {8, "TBudgetPlanMan"},
        {9, "TPurchasePlanMan"},
        {10, "TPurchaseContractMan"},
        {11, "TStockMatInfoMan"},
        {12, "TProcurementSummaryMan"},
        {13, "TPurContractCompareMan"}, // contract against stock-in
        {14, "TPurContractCompareMan"}, // contract search
        {15, "TCollarMatMan"},          // issue
        {16, "TCollarMatMan"},          // owner-supplied issue
        {17, "TCollarMatMan"},          // return to store
        {18, "TCollarMatMan"},          // owner-supplied return to store
        {19, "TStockCountMan"},
        {20, "TMatRegisterMan"},
        {21, "TShowStockInfoMan"},
        {22, "TAllocationMatMan"}, // transfer out
        {23, "TAllocationMatMan"}, // transfer in
        {24, "TInvoiceTypeMan"},
        {25, "TCostAnalysisMan"},
        {26, "TMonthlyMan"},
        {27, "TProResWarningMan"},
        {28, "TDirectInOutMan"},
        {29, "TImportPlanResMan"},
        {30, "TLossMatMan"},
        {31, "TLeaseMan"}, // lease out
        {32, "TLeaseMan"}, // return of leased-out material
        {33, "TLeaseMan"}, // lease in
        {34, "TLeaseMan"}, // return of leased-in material
        {35, "TLeaseMan"}, // stop, other fees, depreciation, tools, settlement
        {36, "TPurchaseRequisitionMan"},
        {37, "TRentalSingleMan"},
        {38, "TReceiptAuditMan"},
        {39, "TRentalMatMan"},
        {40, "TLaborCostsMan"},
        {41, "TOtherFeeMan"},
        {42, "TJXMan"},
    };
    return list;
}

const QList<TFormSlot> &WorkspaceFormSlots()
{
    static const QList<TFormSlot> list = {
        {1, "TItemInfoForm", 1},
        {2, "TMatStorageForm", 2},
        {3, "TPartyAMatForm", 6},
        {4, "TPartyAMatsReturnForm", 7},
        {5, "TMatSaleForm", 4},
        {6, "TMatSalesReturnForm", 5},
        {7, "TBudgetPlanForm", 8},
        {8, "TMatBudgetRealForm", 8},
        {9, "TPurchasePlanForm", 9},
        {10, "TPurchaseContractForm", 10},
        {11, "TStockMatInfoForm", 11},
        {12, "TProStockMatInfoForm", 11},
        {13, "TProcurementSummaryForm", 12},
        {14, "TPurContractCompareForm", 13},
        {15, "TPurContractSearchForm", 14},
        {16, "TCollarMatForm", 15},
        {17, "TPartyACollarMatForm", 16},
        {18, "TReturnMatForm", 17},
        {19, "TPartyAReturnMatForm", 18},
        {20, "TAllocationMatForm", 22},
        {21, "TAllocationMatInForm", 23},
        {22, "TStockCountForm", 19},
        {23, "TStockRecListForm", 19},
        {24, "TInitStockForm", 19},
        {25, "TMatRegisterForm", 20},
        {26, "TMatsReturnForm", 3},
        {27, "TShowStockInfoForm", 21},
        {28, "TInvoiceTypeForm", 24}, // document categories
        {29, "TInvoiceTypeForm", 24}, // owner-supplied documents
        {30, "TCostAnalysisMatDetailForm", 25},
        {31, "TCostAnalysisMatTypeForm", 25},
        {32, "TCostAnalysisProjectSumForm", 25},
        {33, "TMaterialCostsForm", 25},
        {34, "TPriceAnalysisForm", 0},
        {35, "TResQtyMonitorForm", 0},
        {36, "TLibMonthlyForm", 26},
        {37, "TProSettlementForm", 26},
        {38, "TProMatConsumeForm", 26},
        {39, "TMatSettleQueryForm", 0},
        {40, "TResDetailSumForm", 0},
        {41, "TRecDetailQueryForm", 0},
        {42, "TReportSummaryForm", 0},
        {43, "TResOutLibTotalForm", 0},
        {44, "TResInLibTotalForm", 0},
        {45, "TRecTrackingDialog", 0},
        {46, "TPurRequisitionCompareForm", 0},
        {47, "TProResWarningForm", 27},
        {48, "TDirectInOutForm", 28},
        {49, "TImportPlanResForm", 29},
        {50, "TRentalForm", 39},
        {51, "TLossMatForm", 30},
        {52, "TLeaseOutForm", 31},
        {53, "TLeaseOutBackForm", 32},
        {54, "TLeaseInForm", 33},
        {55, "TLeaseInBackForm", 34},
        {56, "TLeaseStopForm", 35},
        {57, "TLeaseOtherFeeForm", 35},
        {58, "TDepreciationForm", 35},
        {59, "TMatBorrowForm", 35},
        {60, "TMatBackForm", 35},
        {61, "TBorrowBackBooksForm", 0},
        {62, "TLeaseSettlementForm", 35},
        {63, "TPurchaseRequisitionForm", 36},
        {64, "TRentalSingleForm", 37},
        {65, "TReceiptAuditForm", 38},
        {66, "TLaborCostsForm", 40},
        {67, "TLaborCostsSearchForm", 40},
        {68, "TOtherFeeForm", 41},
        {69, "TQuickDataEntryForm", 0},
        {70, "TJXManForm", 42},
    };
    return list;
}

const QList<TTitleRow> &WorkspaceTitleRows()
{
    using R = TReloadKind;
    static const QList<TTitleRow> rows = {
        {"材料入库", 2, true, R::Document, 3, -1},         {"材料销售单", 5, true, R::Document, 1, -1},
        {"材料销售退货单", 6, true, R::Document, 2, -1},   {"甲供材入库", 3, true, R::Document, 4, -1},
        {"材料预算计划", 7, true, R::Document, 7, -1},     {"材料采购计划", 9, true, R::Document, 8, -1},
        {"材料采购合同", 10, true, R::Document, 9, -1},    {"仓库库存信息", 11, false, R::Form, 0, -1},
        {"工程库存信息", 12, false, R::Form, 0, -1},       {"采购计划汇总", 13, false, R::Form, 0, -1},
        {"采购合同与入库对比", 14, false, R::Form, 0, -1}, {"采购合同查询", 15, false, R::Form, 0, -1},
        {"领料出库", 16, true, R::Document, 10, -1},       {"甲供材出库", 17, true, R::Document, 11, -1},
        {"返料归库", 18, true, R::Document, 12, -1},       {"甲供材返库", 19, true, R::Document, 13, -1},
        {"材料调拨出库", 20, true, R::Document, 14, -1},   {"材料调拨入库", 21, true, R::Document, 15, -1},
        {"材料退货", 26, true, R::Document, 5, -1},        {"甲供材退货", 4, true, R::Document, 6, -1},
        {"材料警戒设置", 47, false, R::None, 0, -1},       {"直进直出", 48, true, R::Document, 16, -1},
        {"材料损耗", 51, true, R::Document, 17, -1},       {"申请采购", 63, true, R::Document, 18, -1},
        {"材料租出", 52, false, R::Document, 19, -1},      {"材料租出归还", 53, false, R::Document, 20, -1},
        {"材料租入", 54, false, R::Document, 21, -1},      {"材料租入归还", 55, false, R::Document, 22, -1},
        {"材料租赁报停", 56, false, R::Document, 23, -1},  {"材料租赁其他费用", 57, false, R::Document, 24, -1},
        {"材料折旧单", 58, false, R::Document, 26, -1},    {"工具借用单", 59, false, R::Document, 27, -1},
        {"工具归还单", 60, false, R::Document, 28, -1},    {"工具借用归还往来账", 61, false, R::None, 0, -1},
        {"租赁结算信息", 62, false, R::Document, 0, -1},   {"材料租费单", 64, false, R::Form, 25, -1},
        {"单据分类查询", 28, false, R::Form, 0, 0},        {"材料成本分析明细", 30, false, R::None, 0, -1},
        {"材料大类成本分析", 31, false, R::None, 0, -1},   {"公司工程成本汇总", 32, false, R::None, 0, -1},
        {"材料成本查询", 33, false, R::None, 0, -1},       {"单价分析查询", 34, false, R::None, 0, -1},
        {"材料监控设置", 35, false, R::Form, 32, -1},      {"库存结算", 36, false, R::Form, 0, -1},
        {"工程结算", 37, false, R::Form, 0, -1},           {"工程耗料查询", 38, false, R::None, 0, -1},
        {"材料结算查询", 39, false, R::None, 0, -1},       {"材料明细汇总查询", 40, false, R::None, 0, -1},
        {"单据明细查询", 41, false, R::None, 0, -1},       {"汇总报表", 42, false, R::None, 0, -1},
        {"领料汇总", 43, false, R::None, 0, -1},           {"入库汇总", 44, false, R::None, 0, -1},
        {"申请采购对比预算", 46, false, R::None, 0, -1},   {"甲供材单据查询", 29, false, R::None, 0, 1},
        {"材料预算实况表", 8, false, R::Form, 0, -1},      {"材料盘点单列表", 23, true, R::Form, 0, -1},
        {"材料盘点单", 22, false, R::Form, 31, -1},        {"材料租出", 50, false, R::None, 0, -1},
        {"人工成本管理", 66, false, R::Form, 0, -1},       {"其他费用管理", 68, false, R::Form, 0, -1},
        {"机械设备管理", 70, false, R::Form, 0, -1},       {"人工成本查询", 67, false, R::Form, 0, -1},
        {"快速录入数据", 69, false, R::Form, 29, -1},      {"材料期初登记", 25, false, R::Document, 30, -1},
    };
    return rows;
}

const QList<TDocumentKindRow> &WorkspaceDocumentKinds()
{
    static const QList<TDocumentKindRow> kinds = {
        {0, 7, 8},    {1, 9, 9},    {2, 2, 2},    {3, 26, 3},   {4, 16, 15},  {5, 18, 17},
        {6, 20, 22},  {7, 48, 28},  {8, 3, 6},    {9, 4, 7},    {10, 17, 16}, {11, 19, 18},
        {12, 51, 30}, {13, 21, 23}, {14, 63, 36}, {17, 52, 31}, {19, 5, 4},   {50, 68, 41},
    };
    return kinds;
}

const QList<TTableServiceRow> &WorkspaceTableServices()
{
    static const QList<TTableServiceRow> services = {
        {51, 2, false}, {52, 2, true}, {53, 15, false},  {54, 15, true},  {55, 8, false},  {56, 8, true},
        {57, 9, false}, {58, 9, true}, {59, 36, false},  {60, 36, true},  {63, 10, false}, {64, 10, true},
        {65, 2, false}, {66, 2, true}, {531, 16, false}, {541, 16, true}, {651, 6, false}, {661, 6, true},
    };
    return services;
}

const QList<int> &ProjectManagerOrder()
{
    static const QList<int> order = {9,  10, 2,  4,  5,  6,  7,  3,  15, 16, 17, 18, 11, 8,  27, 22, 23,
                                     28, 29, 24, 12, 13, 14, 39, 30, 31, 32, 33, 34, 35, 36, 37, 40, 41};
    return order;
}

const QList<TDefaultTabRow> &DefaultTabRows()
{
    static const QList<TDefaultTabRow> rows = {
        {"17001", 7}, {"17002", 63}, {"17003", 9},  {"17004", 10},
        {"17005", 2}, {"17006", 26}, {"17007", 16}, {"17008", 18},
    };
    return rows;
}

} // namespace senvara::shell
