#include "ReachabilityTable.h"

#include <QString>

namespace programtest {

namespace {

using R = Reach;
using N = WhenNotHeld;
using S = FormState;

// The main window: its pages, buttons and popup items of the built modules. A button or item whose right is
// not held is hidden, and so is a page without its right.
const QList<ReachRow> &MainWindowRows()
{
    static const QList<ReachRow> rows = {
        {R::MainPage, "", "项目信息管理", "项目信息管理", "101", N::Hidden, "", S::Browse},
        {R::MainPage, "", "预算管理", "预算管理", "107", N::Hidden, "", S::Browse},
        {R::MainPage, "", "采购管理", "采购管理", "110", N::Hidden, "", S::Browse},
        {R::MainPage, "", "应用管理", "应用管理", "117", N::Hidden, "", S::Browse},
        {R::MainPage, "", "库存管理", "库存管理", "134", N::Hidden, "", S::Browse},
        {R::MainPage, "", "基础数据", "基础数据", "152", N::Hidden, "", S::Browse},
        {R::MainPage, "", "系统设置", "系统设置", "156", N::Hidden, "", S::Browse},
        {R::MainPage, "", "成本分析汇总", "成本分析汇总", "140", N::Hidden, "", S::Browse},
        {R::MainPage, "", "其他管理", "其他管理", "1400", N::Hidden, "", S::Browse},
        {R::MainPage, "", "帮助", "帮助", "", N::Hidden, "", S::Browse},
        // finance: the page and its new payment (the payment editor, PaymentEditorTest)
        {R::MainPage, "", "财务管理", "财务管理", "146", N::Hidden, "", S::Browse},

        {R::MainButton, "财务管理", "btnPayNewRec2", "付款单", "147", N::Hidden, "TPayForm", S::Browse},
        // the receipt and advance editors (ReceiptEditorTest, AdvanceEditorTest)
        {R::MainButton, "财务管理", "btnRecvNewRec2", "收款单", "", N::Hidden, "TReceiveForm", S::Browse},
        {R::MainButton, "财务管理", "btnAddPayAdvances2", "预付款单", "148", N::Hidden, "TPayAdvancesForm", S::Browse},
        {R::MainButton, "项目信息管理", "btnNewItem2", "新建项目", "102", N::Hidden, "TNewItemForm", S::Browse},
        {R::MainButton, "项目信息管理", "btnOpenItemInfo2", "打开项目", "104", N::Hidden, "TItemInfoForm", S::Browse},
        {R::MainButton, "项目信息管理", "btnNewLib2", "新建仓库", "103", N::Hidden, "TNewDepotForm", S::Browse},
        {R::MainButton, "项目信息管理", "btnOpenLibInfo2", "打开仓库", "105", N::Hidden, "TLibManForm", S::Browse},

        {R::MainButton, "预算管理", "btnBudgetPlan2", "预算单", "108", N::Hidden, "TBudgetPlanForm", S::Browse},
        // the budget against actual query and the requisition comparison (BudgetRealTest)
        {R::MainButton, "预算管理", "btnBudgetReal2", "预算实况表", "109", N::Hidden, "TMatBudgetRealForm", S::Browse},
        {R::MainButton, "采购管理", "btnPurReqCompare2", "申请采购对比", "111-1", N::Hidden,
         "TPurRequisitionCompareForm", S::Browse},
        {R::MainButton, "采购管理", "btnPurchaseRequisition2", "申请采购", "111", N::Hidden, "TPurchaseRequisitionForm",
         S::Browse},

        {R::MainButton, "采购管理", "btnPurchase2", "采购计划", "112", N::Hidden, "TPurchasePlanForm", S::Browse},

        {R::MainButton, "采购管理", "btnPurContract2", "采购合同", "114", N::Hidden, "TPurchaseContractForm",
         S::Browse},
        // the quantity monitor of the project's materials (ResQtyMonitorTest); its page's right guards it
        {R::MainButton, "采购管理", "btnResQtyMonitor2", "材料监控", "", N::Hidden, "TResQtyMonitorForm", S::Browse},
        {R::MainButton, "采购管理", "btnProcurementSummary2", "计划查询", "113", N::Hidden, "TProcurementSummaryForm",
         S::Browse},
        {R::MainButton, "采购管理", "btnPurContractSearch2", "合同查询", "115", N::Hidden, "TPurContractSearchForm",
         S::Browse},
        {R::MainButton, "采购管理", "btnPurContractCompare2", "合同对比", "116", N::Hidden, "TPurContractCompareForm",
         S::Browse},
        // the unit price analysis (tests/program/PriceAnalysisTest)
        {R::MainButton, "采购管理", "btnPriceAnalysis2", "单价分析", "111-3", N::Hidden, "TPriceAnalysisForm",
         S::Browse},

        {R::MainButton, "应用管理", "btnDirectInOut2", "直进直出单", "124", N::Hidden, "TDirectInOutForm", S::Browse},
        // the document line search (tests/program/RecDetailQueryTest)
        {R::MainButton, "应用管理", "btnRecDetailQuery2", "单据明细查询", "1170", N::Hidden, "TRecDetailQueryForm",
         S::Browse},
        // the stored documents by kind (tests/program/InvoiceTypeTest)
        {R::MainButton, "应用管理", "btnInvoiceType2", "单据分类查询", "", N::Hidden, "TInvoiceTypeForm", S::Browse},
        {R::MainButton, "应用管理", "btnMatStorage2", "入库单", "118", N::Hidden, "TMatStorageForm", S::Browse},
        {R::MainButton, "应用管理", "btnReceiveMat2", "领料单", "120", N::Hidden, "TCollarMatForm", S::Browse},
        {R::MainButton, "应用管理", "btnMatReturn2", "退货单", "119", N::Hidden, "TMatStorageForm", S::Browse},
        {R::MainButton, "应用管理", "btnMatBack2", "返料单", "121", N::Hidden, "TReturnMatForm", S::Browse},
        {R::MainButton, "应用管理", "btnAllocationOut2", "调出", "122", N::Hidden, "TAllocationMatForm", S::Browse},
        {R::MainButton, "应用管理", "btnAllocationIn2", "调入", "123", N::Hidden, "TAllocationMatForm", S::Browse},
        {R::MainButton, "应用管理", "btnLossRec2", "损耗单", "125", N::Hidden, "TLossMatForm", S::Browse},
        // the sale and the sales return (SalesProgramTest)
        {R::MainButton, "应用管理", "btnMatSale2", "销售单", "", N::Hidden, "TMatSaleForm", S::Browse},
        {R::MainButton, "应用管理", "btnMatSalesReturn2", "销售退货单", "", N::Hidden, "TMatSalesReturnForm",
         S::Browse},
        {R::MainButton, "应用管理", "btnWarnProRes2", "警戒设置", "127", N::Hidden, "TProResWarningForm", S::Browse},
        {R::MainButton, "应用管理", "mnuPartyAMan2", "甲供材", "128", N::Hidden, "", S::Browse},
        {R::PopupItem, "甲供材", "btnPartyAMat2", "甲供材入库", "128", N::Hidden, "TMatStorageForm", S::Browse},
        {R::PopupItem, "甲供材", "btnPartyAMatReturn2", "甲供材退货", "128", N::Hidden, "TMatStorageForm", S::Browse},
        {R::PopupItem, "甲供材", "btnPartyAReceiveMat2", "甲供材出库", "128", N::Hidden, "TCollarMatForm", S::Browse},
        {R::PopupItem, "甲供材", "btnPartyAMatBack2", "甲供材返料归库", "128", N::Hidden, "TReturnMatForm", S::Browse},
        // the owner-supplied documents by kind (tests/program/InvoiceTypeTest)
        {R::PopupItem, "甲供材", "btnPartyARecList11", "甲供材单据查询", "128", N::Hidden, "TInvoiceTypeForm",
         S::Browse},
        // the lease documents in their tabs (tests/program/LeaseProgramTest)
        {R::MainButton, "应用管理", "mnuLeaseMan2", "周转材料", "1170-1", N::Hidden, "", S::Browse},
        {R::PopupItem, "周转材料", "btnLeaseOut2", "材料租出", "1170-1", N::Hidden, "TLeaseOutForm", S::Browse},
        {R::PopupItem, "周转材料", "btnLeaseOutBack2", "材料租出归还", "1170-1", N::Hidden, "TLeaseOutBackForm",
         S::Browse},
        {R::PopupItem, "周转材料", "btnLeaseIn2", "材料租入", "1170-1", N::Hidden, "TLeaseInForm", S::Browse},
        {R::PopupItem, "周转材料", "btnLeaseInBack2", "材料租入归还", "1170-1", N::Hidden, "TLeaseInBackForm",
         S::Browse},
        // the lease group documents in their tabs (tests/program/LeaseGroupProgramTest)
        {R::PopupItem, "周转材料", "btnLeaseStop2", "材料租赁报停", "1170-1", N::Hidden, "TLeaseStopForm", S::Browse},
        {R::PopupItem, "周转材料", "btnLeaseOtherFee2", "材料租赁其他费用", "1170-1", N::Hidden, "TLeaseOtherFeeForm",
         S::Browse},
        {R::PopupItem, "周转材料", "btnZJD2", "材料折旧单", "1170-1", N::Hidden, "TDepreciationForm", S::Browse},
        {R::PopupItem, "周转材料", "btnJYD2", "材料借用单", "1170-1", N::Hidden, "TMatBorrowForm", S::Browse},
        {R::PopupItem, "周转材料", "btnGHD2", "材料归还单", "1170-1", N::Hidden, "TMatBackForm", S::Browse},
        // the rent bills and the lease settlement (tests/program/LeaseAccountsProgramTest)
        {R::PopupItem, "周转材料", "btnRentalSingle2", "租费单", "1170-1", N::Hidden, "TRentalSingleForm", S::Browse},
        {R::PopupItem, "周转材料", "btnLeaseJS2", "租赁结算信息", "1170-1", N::Hidden, "TLeaseSettlementForm",
         S::Browse},
        {R::PopupItem, "周转材料", "btnJYGH", "工具借用归还往来账", "1170-1", N::Hidden, "TBorrowBackBooksForm",
         S::Browse},
        // the material ledger of the open project, printed (the print tests read it back)
        {R::MainButton, "应用管理", "btnResDetailPrint", "材料明细账打印", "", N::Hidden, nullptr, S::Browse},
        // the external reports' submenu, filled as it opens; it sits among the cost reports, where a user looks for
        // reports (the command carries no right of its own: the page's right guards it)
        {R::MainButton, "成本分析汇总", "mnuWGReport", "外挂报表", "", N::Hidden, nullptr, S::Browse},
        // the summary-report catalogue (tests/program/ReportSummaryTest)
        {R::MainButton, "成本分析汇总", "spSkinSpeedButton34", "汇总报表", "", N::Hidden, "TReportSummaryForm",
         S::Browse},

        {R::MainButton, "库存管理", "btnSearchProStock2", "工程库存查询", "136", N::Hidden, "TProStockMatInfoForm",
         S::Browse},
        {R::MainButton, "库存管理", "btnStockMatInfo2", "库存查询", "135", N::Hidden, "TStockMatInfoForm", S::Browse},
        {R::MainButton, "库存管理", "btnRegRes2", "期初登记", "138", N::Hidden, "TMatRegisterForm", S::Browse},
        {R::MainButton, "库存管理", "btnStockCount2", "盘点单", "137", N::Hidden, "TStockCountForm", S::Browse},
        // the depot and the project settlement (SettlementFormsTest); 工程结算 once more beside the cost analyses
        {R::MainButton, "库存管理", "btnMonthlyByLib2", "库存结算", "139", N::Hidden, "TLibMonthlyForm", S::Browse},
        {R::MainButton, "库存管理", "btnProSettlement2", "工程库存结算", "145", N::Hidden, "TProSettlementForm",
         S::Browse},
        {R::MainButton, "成本分析汇总", "btnProSettlement3", "工程结算", "145", N::Hidden, "TProSettlementForm",
         S::Browse},
        // the stored counts of every project, searched and printed; the list guards its commands by its own rights
        {R::MainButton, "库存管理", "btnStockRecList2", "盘点单查询", "", N::Hidden, "TStockRecListForm", S::Browse},
        // rewrites the batch stock of every project from the stock-in lines: guarded by the stock rebuilds' right
        {R::MainButton, "库存管理", "TBXItem1", "入库转化到批次库存", "CS-01", N::Hidden, "", S::Browse},
        // the settlement query of one project beside the project settlement of the cost page, and what a project
        // consumed among the cost page's statistics (SettlementQueriesTest); the page's right guards them
        {R::MainButton, "成本分析汇总", "btnMatSettleQuery2", "结算查询", "", N::Hidden, "TMatSettleQueryForm",
         S::Browse},
        {R::MainButton, "成本分析汇总", "btnProMatConsume2", "工程耗料查询", "", N::Hidden, "TProMatConsumeForm",
         S::Browse},
        // every line of one kind of bought document of a project (ResDetailSumTest); the page's right guards it
        {R::MainButton, "成本分析汇总", "btnResDetailSum2", "材料明细汇总", "", N::Hidden, "TResDetailSumForm",
         S::Browse},
        // the labour items found by project, name and period, only shown (LaborQueryTest); the other costs' right
        {R::MainButton, "其他管理", "btnLaborCostsSearch2", "人工成本查询", "1401", N::Hidden, "TLaborCostsSearchForm",
         S::Browse},
        // the category cost analysis (CostCategoriesProgramTest)
        {R::MainButton, "成本分析汇总", "btnMatTypeCost2", "大类分析", "142", N::Hidden, "TCostAnalysisMatTypeForm",
         S::Browse},
        // the company project cost summary (CostWindowsTest)
        {R::MainButton, "成本分析汇总", "btnProjectSumCost2", "金额汇总", "143", N::Hidden,
         "TCostAnalysisProjectSumForm", S::Browse},
        // the material costs (CostWindowsTest)
        {R::MainButton, "成本分析汇总", "btnMaterialCosts2", "耗料成本", "144", N::Hidden, "TMaterialCostsForm",
         S::Browse},
        // the per-material cost analysis (CostAnalysisProgramTest)
        {R::MainButton, "成本分析汇总", "btnMatDetailCost2", "明细分析", "141", N::Hidden, "TCostAnalysisMatDetailForm",
         S::Browse},
        // the stock-in and issue summaries (tests/program/StockSummariesTest)
        {R::MainButton, "成本分析汇总", "btnResInLib2", "入库汇总", "145-2", N::Hidden, "TResInLibTotalForm",
         S::Browse},
        {R::MainButton, "成本分析汇总", "btnResOutLib2", "领料汇总", "145-1", N::Hidden, "TResOutLibTotalForm",
         S::Browse},
        // the menu 材料成本分析管理: the cost analyses, the project settlement and the statistics, each item under the
        // right of its button
        {R::MainButton, "成本分析汇总", "mnuCostAnalysisMan", "材料成本分析管理", "", N::Hidden, "", S::Browse},
        {R::PopupItem, "材料成本分析管理", "btnMatDetailCost", "材料成本分析明细", "141", N::Hidden,
         "TCostAnalysisMatDetailForm", S::Browse},
        {R::PopupItem, "材料成本分析管理", "btnMatTypeCost", "材料大类成本分析", "142", N::Hidden,
         "TCostAnalysisMatTypeForm", S::Browse},
        {R::PopupItem, "材料成本分析管理", "btnProjectSumCost", "公司工程成本汇总", "143", N::Hidden,
         "TCostAnalysisProjectSumForm", S::Browse},
        {R::PopupItem, "材料成本分析管理", "btnProSettlement", "工程结算", "145", N::Hidden, "TProSettlementForm",
         S::Browse},
        {R::PopupItem, "材料成本分析管理", "btnProMatConsume", "工程耗料查询", "", N::Hidden, "TProMatConsumeForm",
         S::Browse},
        {R::PopupItem, "材料成本分析管理", "btnResInLib", "入库汇总", "145-2", N::Hidden, "TResInLibTotalForm",
         S::Browse},
        {R::PopupItem, "材料成本分析管理", "btnResOutLib", "领料汇总", "145-1", N::Hidden, "TResOutLibTotalForm",
         S::Browse},

        // other project fees (OtherFeeProgramTest)
        {R::MainButton, "其他管理", "btnOtherFeeMan2", "其他费用", "1401", N::Hidden, "TOtherFeeForm", S::Browse},
        // the machinery register (MachineryProgramTest)
        {R::MainButton, "其他管理", "btnJXMan2", "机械管理", "1401", N::Hidden, "TJXManForm", S::Browse},

        {R::MainButton, "基础数据", "btnSuppliersMan2", "供应商", "155", N::Hidden, "TSuppliersManForm", S::Browse},
        // the buyers, guarded by the supplier register's right (BuyerWindowProgramTest)
        {R::MainButton, "基础数据", "btnBuyerMan2", "买家", "155", N::Hidden, "TBuyerManForm", S::Browse},
        {R::MainButton, "基础数据", "btnMatMan2", "材料库", "153", N::Hidden, "TMatManForm", S::Browse},
        {R::MainButton, "基础数据", "btnEmployyMan2", "部门员工", "154", N::Hidden, "TEmployeeManForm", S::Browse},
        // the cloud catalogue's pop-up (with the maintenance marker); without the cloud's settings its items end
        // at once, against the cloud's node they open "云材料库" and "云供应商" (tests/cloud/CloudProgramTest)
        {R::MainButton, "基础数据", "btnCloud", "", "", N::Hidden, "", S::Browse, true},
        {R::PopupItem, "云", "mnuCloudMat", "材料库", "", N::Hidden, "", S::Browse, true},
        {R::PopupItem, "云", "mnuCloudSupplier", "供应商", "", N::Hidden, "", S::Browse, true},
        // the server's files over the middleware node (MiddlewareWindowsTest)
        {R::MainButton, "基础数据", "btnFileMan2", "文件管理", "", N::Hidden, "TFileToolsForm", S::Browse},
        {R::WindowCommand, "btnFileMan2", "btnDownFile", "下载文件", "", N::Hidden, "", S::Browse},
        {R::WindowCommand, "btnFileMan2", "btnUploadFolder", "上传文件夹", "", N::Hidden, "", S::Browse},
        {R::WindowCommand, "btnFileMan2", "btnDelFile", "删除文件", "", N::Hidden, "", S::Browse},
        {R::WindowCommand, "btnFileMan2", "btnCreateFolder", "创建文件夹", "", N::Hidden, "", S::Browse},
        {R::WindowCommand, "btnFileMan2", "btnDelFolder", "删除文件夹", "", N::Hidden, "", S::Browse},
        {R::WindowCommand, "btnFileMan2", "btnUploadFile", "上传文件", "", N::Hidden, "", S::Browse},
        {R::WindowCommand, "btnFileMan2", "btnSearch", "查找", "", N::Hidden, "", S::Browse},

        {R::MainButton, "系统设置", "btnClearBasicData2", "初始化基础", "168", N::Hidden, nullptr, S::Browse},
        {R::MainButton, "系统设置", "btnClearRecTable2", "初始化业务", "169", N::Hidden, nullptr, S::Browse},
        {R::MainButton, "系统设置", "btnAppOption2", "前缀设置", "163", N::Hidden, "TAppOptionForm", S::Browse},
        {R::MainButton, "系统设置", "btnDecimal2", "小数点设置", "163", N::Hidden, "TDecimalPlacesForm", S::Browse},
        {R::MainButton, "系统设置", "btnShortCuts2", "快捷键设置", "", N::Hidden, "TShortCutsForm", S::Browse},
        {R::MainButton, "系统设置", "btnClearRes2", "清空材料库", "1691", N::Hidden, nullptr, S::Browse},
        // the quick-entry worksheet in its tab "快速录入数据" (tests/program/QuickEntryProgramTest)
        {R::MainButton, "系统设置", "btnQuickData2", "快速导入数据", "1692", N::Hidden, "TQuickDataEntryForm",
         S::Browse},
        {R::MainButton, "系统设置", "btnSysUserMan2", "系统用户", "158", N::Hidden, "TSysUserManForm", S::Browse},
        {R::MainButton, "系统设置", "btnAuditFlow2", "审批流程", "1582", N::Hidden, "TAuditRuleForm", S::Browse},
        {R::MainButton, "系统设置", "btnMsgFlow2", "流程通知配置", "1582", N::Hidden, "TMsgFlowForm", S::Browse},
        {R::MainButton, "系统设置", "btnRights2", "用户角色", "157", N::Hidden, "TRightsForm", S::Browse},
        {R::MainButton, "系统设置", "btnChangePwd2", "修改密码", "159", N::Hidden, "TChangePasswordForm", S::Browse},
        {R::MainButton, "系统设置", "btnBackUp2", "数据库备份", "160", N::Hidden, nullptr, S::Browse},
        // a restore replaces the whole database: guarded by the right of backup and restore ("数据库备份还原")
        {R::MainButton, "系统设置", "btnRestoreDB2", "数据库还原", "160", N::Hidden, nullptr, S::Browse},
        {R::MainButton, "系统设置", "btnLog2", "系统日志", "162", N::Hidden, "TLogForm", S::Browse},
        {R::MainButton, "系统设置", "btnSQL2", "维护", "", N::Hidden, "", S::Browse, true},
        // the exchange of data with the server, shown while a middleware node is set up (the walks' program has one;
        // MiddlewareWindowsTest): downloads replace data here, uploads write on the server
        {R::MainButton, "系统设置", "btnDataExchange2", "数据交换", "", N::Hidden, "", S::Browse},
        {R::PopupItem, "数据交换", "mnuDownBasicData", "更新全部基础数据到本机", "168", N::Hidden, nullptr, S::Browse},
        {R::PopupItem, "数据交换", "mnuUpBasicData", "上传基础数据到服务器", "168", N::Hidden, nullptr, S::Browse},
        {R::PopupItem, "数据交换", "mnuDownDocData", "下载业务数据到本机", "169", N::Hidden, nullptr, S::Browse},
        {R::PopupItem, "数据交换", "mnuUpDocData", "上传业务数据到服务器", "169", N::Hidden, nullptr, S::Browse},
        {R::PopupItem, "维护", "N4", "供应商数据处理", "1693", N::Hidden, "TSuppDataToolForm", S::Browse, true},
        {R::PopupItem, "维护", "N5", "财务数据处理", "1694", N::Hidden, "TFinanceDataToolForm", S::Browse, true},
        // the SQL console, an administrator's tool behind a right of its own (tests/program/ReportSummaryTest)
        {R::PopupItem, "维护", "S1", "SQL", "1698", N::Hidden, "TSQLForm", S::Browse, true},
        {R::WindowCommand, "S1", "btnSelect", "执行", "", N::Hidden, "", S::Browse, true},
        {R::WindowCommand, "S1", "btn1", "导出Excel", "", N::Hidden, "", S::Browse, true},
        // finance: the payment list in its tab (PayRecListProgramTest)
        {R::MainPage, "", "财务管理", "财务管理", "146", N::Hidden, "", S::Browse},
        {R::MainButton, "财务管理", "btnPayRec2", "付款单列表", "150", N::Hidden, "TPayRecForm", S::Browse},
        // the purchase invoices (InvoiceProgramTest) and the per-document paid and unpaid query
        // (SupplierPayRecProgramTest)
        {R::MainButton, "财务管理", "btnInvoice2", "进项发票管理", "", N::Hidden, "TInvoiceManForm", S::Browse},
        {R::MainButton, "财务管理", "btnSupplierPayRec2", "往来对账查询", "151", N::Hidden, "TSupplierPayRecForm",
         S::Browse},
        // the supplier ledger's summaries (SupplierBooksProgramTest)
        {R::MainButton, "财务管理", "btnSupplierBooks2", "供应商对账", "", N::Hidden, "TSupplierBooksForm", S::Browse},
        // the sales ledger (SaleBooksProgramTest)
        {R::MainButton, "财务管理", "btnSaleBooks", "销售对账", "", N::Hidden, "TSaleBooksForm", S::Browse},
        // finance: the supplier opening balances in their tab (SupplierBooksRegProgramTest)
        {R::MainButton, "财务管理", "btnSupplierReg", "供应商期初账", "151", N::Hidden, "TSupplierBooksRegForm",
         S::Browse},
        // the fee vouchers and the project receipts in their tabs (FeeVoucherProgramTest, ProjectReceiptProgramTest)
        {R::MainButton, "财务管理", "btnProofRec2", "费用凭证", "", N::Hidden, "TProofRecListForm", S::Browse},
        {R::MainButton, "财务管理", "btnProjectBilling2", "工程项目收款", "", N::Hidden, "TProjectBillingListForm",
         S::Browse},
        // finance: the reconciliation settings (ReconciliationProgramTest)
        {R::MainButton, "财务管理", "btnDZFlag", "对账设置", "151-1", N::Hidden, "TRecDZFlagForm", S::Browse},

        // opens the manual beside the program; without it the user is told so
        {R::MainButton, "帮助", "btnSoftHelp2", "使用帮助", "", N::Hidden, "", S::Browse},
        {R::MainButton, "帮助", "btnAbout2", "关于", "", N::Hidden, "TAboutForm", S::Browse},
        // who is logged in on the middleware node (MiddlewareWindowsTest)
        {R::MainButton, "帮助", "btnOnline2", "在线用户", "", N::Hidden, "TOnlineUserForm", S::Browse},
        {R::WindowCommand, "btnOnline2", "btnLoad", "刷新", "", N::Hidden, "", S::Browse},
        {R::WindowCommand, "btnOnline2", "Button1", "注销账号", "", N::Hidden, "", S::Browse},
        {R::MainButton, "", "spSkinSpeedButton1", "打开项目", "", N::Hidden, "TItemInfoForm", S::Browse},
        {R::MainButton, "", "spSkinSpeedButton2", "材料库", "", N::Hidden, "TMatManForm", S::Browse},
        {R::MainButton, "", "btnExit2", "退出系统", "106", N::Hidden, nullptr, S::Browse},
    };
    return rows;
}

// The common commands of a document form and the rights that guard them in one module ("" where the module's
// form has no such command). Commands of the "disable" kind are disabled without their right, 审核 and 反审核
// are hidden.
struct DocumentForm {
    const char *tab;
    const char *newDoc, *copyNew, *alter, *save, *remove, *print, *audit, *unaudit, *exportExcel;
    N auditWhenNotHeld;
};

const QList<DocumentForm> &DocumentForms()
{
    static const QList<DocumentForm> forms = {
        {"材料入库", "251", "251", "252", "253", "254", "256", "257", "2571", "258", N::Hidden},
        {"材料退货", "261", "", "262", "263", "264", "266", "267", "2671", "268", N::Hidden},
        {"甲供材入库", "331", "331", "332", "333", "334", "336", "337", "337-1", "338", N::Hidden},
        {"甲供材退货", "341", "", "342", "343", "344", "345", "346", "346-1", "347", N::Hidden},
        {"领料出库", "271", "271", "272", "273", "274", "275", "276", "2761", "277", N::Hidden},
        {"返料归库", "281", "", "282", "283", "284", "285", "286", "2861", "287", N::Hidden},
        {"甲供材出库", "351", "351", "352", "353", "354", "355", "356", "356-1", "357", N::Hidden},
        {"甲供材返库", "361", "", "362", "363", "364", "365", "366", "366-1", "367", N::Hidden},
        {"材料调拨出库", "291", "", "292", "293", "294", "295", "296", "2961", "297", N::Hidden},
        {"材料调拨入库", "301", "", "302", "303", "304", "305", "306", "3061", "307", N::Hidden},
        {"材料损耗", "321", "", "322", "323", "324", "325", "326", "3261", "327", N::Hidden},
        {"材料预算计划", "211", "", "212", "213", "214", "215", "216", "2161", "217", N::Hidden},
        {"申请采购", "221", "", "222", "223", "224", "225", "226", "2261", "227", N::Hidden},
        {"材料采购计划", "231", "", "232", "233", "234", "235", "236", "2361", "237", N::Hidden},
        {"材料采购合同", "241", "", "242", "243", "244", "245", "246", "2461", "247", N::Hidden},
        {"直进直出", "311", "311", "312", "313", "314", "316", "317", "317-1", "318", N::Hidden},
        // the count's approval is disabled, not hidden, without its right
        {"材料盘点单", "371", "", "372", "372-1", "373", "374", "374-1", "374-2", "", N::Disabled},
        {"材料期初登记", "MatReg251", "", "MatReg252", "MatReg253", "MatReg254", "", "", "", "MatReg255", N::Disabled},
        {"材料销售单", "192-1", "", "192-2", "192-3", "192-4", "192-6", "192-8", "192-9", "192-10", N::Hidden},
        {"材料销售退货单", "193-1", "", "193-2", "193-3", "193-4", "193-6", "193-8", "193-9", "193-10", N::Hidden},
        {"材料租入", "ZR2", "", "ZR3", "ZR4", "ZR5", "ZR6", "ZR7", "ZR8", "ZR9", N::Hidden},
        {"材料租入归还", "ZRGH2", "", "ZRGH3", "ZRGH4", "ZRGH5", "ZRGH6", "ZRGH7", "ZRGH8", "ZRGH9", N::Hidden},
        {"材料租出", "ZC2", "", "ZC3", "ZC4", "ZC5", "ZC6", "ZC7", "ZC8", "ZC9", N::Hidden},
        {"材料租出归还", "ZCGH2", "", "ZCGH3", "ZCGH4", "ZCGH5", "ZCGH6", "ZCGH7", "ZCGH8", "ZCGH9", N::Hidden},
        {"材料租赁报停", "ZLBT2", "", "ZLBT3", "ZLBT4", "ZLBT5", "", "ZLBT7", "ZLBT8", "ZLBT9", N::Hidden},
        {"材料租赁其他费用", "ZLFY2", "", "ZLFY3", "ZLFY4", "ZLFY5", "", "ZLFY7", "ZLFY8", "ZLFY9", N::Hidden},
        {"材料折旧单", "ZJ2", "", "ZJ3", "ZJ4", "ZJ5", "", "ZJ7", "ZJ8", "ZJ9", N::Hidden},
        {"工具借用单", "JY2", "", "JY3", "JY4", "JY5", "JY6", "JY7", "JY8", "JY9", N::Hidden},
        {"工具归还单", "JYGH2", "", "JYGH3", "JYGH4", "JYGH5", "", "JYGH7", "JYGH8", "JYGH9", N::Hidden},
    };
    return forms;
}

// Commands of one module's form beyond the common ones.
const QList<ReachRow> &ModuleCommandRows()
{
    static const QList<ReachRow> rows = {
        {R::FormCommand, "材料入库", "标记对账", "标记对账", "2592", N::Hidden, "", S::Browse},
        {R::FormCommand, "材料入库", "取消对账", "取消对账", "2593", N::Hidden, "", S::Browse},
        {R::FormCommand, "材料入库", "调价", "调价", "2595", N::Hidden, "", S::Browse},
        {R::FormCommand, "材料入库", "批量", "批量", "256-1", N::Hidden, nullptr, S::OnDocument},
        {R::FormCommand, "领料出库", "打印", "打印", "275", N::Disabled, nullptr, S::OnDocument},
        {R::FormCommand, "直进直出", "打印", "打印", "316", N::Disabled, nullptr, S::OnDocument},
        // guarded by no right of its own: whoever works in the transfer-in tab confirms receipts
        {R::FormCommand, "材料调拨入库", "确认接收", "确认接收", "", N::Disabled, nullptr, S::OnDocument},
        {R::FormCommand, "材料入库", "自购材料", "自购材料", "255", N::Hidden, "", S::Editing},
        // rebuilds the transfer-in documents of every project: a maintenance command, and one that rewrites documents
        // of other projects, so besides the marker its own right guards it
        {R::FormCommand, "材料调拨出库", "同步生成调入单", "同步生成调入单", "290-1", N::Disabled, nullptr, S::Browse,
         true},
        {R::FormCommand, "直进直出", "重写批次", "重写批次", "ZJZC-01", N::Hidden, nullptr, S::Browse, true},
        {R::FormCommand, "直进直出", "重新同步数据", "重新同步数据", "ZJZC-02", N::Hidden, nullptr, S::Browse, true},
        // the batch pane beside a picked material: rewrites the batch dates of every project (WiringTest runs it)
        {R::FormCommand, "领料出库", "btnSyncDate", "同步批次时间", "CS-01", N::Hidden, nullptr, S::Picked, true},
        // the open project's issues approved or taken back one by one (DocumentListCommandsTest)
        {R::FormCommand, "领料出库", "全部审核", "全部审核", "CK-01", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "领料出库", "全部返审", "全部返审", "CK-02", N::Hidden, nullptr, S::Browse},
        // a header row deleted alone where nothing it carries is left behind: a maintenance command under the
        // module's 删除 right (DocumentListCommandsTest)
        {R::FormCommand, "材料入库", "单一删除", "单一删除", "254", N::Disabled, nullptr, S::OnDocument, true},
        {R::FormCommand, "领料出库", "单一删除", "单一删除", "274", N::Disabled, nullptr, S::OnDocument, true},
        {R::FormCommand, "材料销售单", "单一删除", "单一删除", "192-4", N::Disabled, nullptr, S::OnDocument, true},
        {R::FormCommand, "材料入库", "材料指引", "材料指引", "", N::Hidden, "TMatManForm", S::Editing},
        // the lease returns import their lines through the lease document picker; the lease-in and its return keep
        // other fees on a page of their own (LeaseProgramTest)
        {R::FormCommand, "材料租入归还", "导入租入单", "导入租入单", "", N::Hidden, "TLeaseListForm", S::Editing},
        {R::FormCommand, "材料租出归还", "导入租出单", "导入租出单", "", N::Hidden, "TLeaseListForm", S::Editing},
        {R::FormCommand, "材料租赁报停", "导入租入单据", "导入租入单据", "", N::Hidden, "TLeaseListForm", S::Editing},
        {R::FormCommand, "材料租赁其他费用", "导入租赁单", "导入租赁单", "", N::Hidden, "TLeaseListForm", S::Editing},
        {R::FormCommand, "材料租赁其他费用", "addfee", "增加行", "", N::Hidden, "", S::Editing},
        {R::FormCommand, "材料租赁其他费用", "delfee", "删除行", "", N::Hidden, "", S::Editing},
        {R::FormCommand, "材料租赁其他费用", "importfee", "导入租赁单", "", N::Hidden, "TLeaseListForm", S::Editing},
        {R::FormCommand, "材料租费单", "btnExcel", "导出Excel", "ZF9", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "材料租费单", "新增单据", "新增单据", "ZF2", N::Hidden, "", S::Browse},
        {R::FormCommand, "材料租费单", "查找单据", "查找单据", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "材料租费单", "修改单据", "修改单据", "ZF3", N::Hidden, "", S::OnDocument},
        {R::FormCommand, "材料租费单", "打印", "打印", "ZF6", N::Hidden, nullptr, S::OnDocument},
        {R::FormCommand, "材料租费单", "查询", "查询", "", N::Hidden, "", S::Editing},
        {R::FormCommand, "材料租费单", "btnSupplier", "供应商", "", N::Hidden, nullptr, S::Editing},
        {R::FormCommand, "材料租费单", "btnHandled", "经办人", "", N::Hidden, nullptr, S::Editing},
        {R::FormCommand, "材料租费单", "导入租赁数据", "导入租赁数据", "", N::Hidden, "", S::Editing},
        {R::FormCommand, "材料租费单", "删除行", "删除行", "", N::Hidden, "", S::Editing},
        {R::FormCommand, "材料租费单", "保存单据", "保存单据", "ZF4", N::Hidden, "", S::Editing},
        {R::FormCommand, "材料租费单", "取消单据", "取消单据", "", N::Hidden, "", S::Editing},
        // the bill list's pop-up: deletes the shown bill (asked first)
        {R::FormCommand, "材料租费单", "删除单据", "删除单据", "ZF5", N::Hidden, nullptr, S::OnDocument},
        {R::FormCommand, "租赁结算信息", "btnProName", "项目名称", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "租赁结算信息", "查询", "查询", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "租赁结算信息", "btnUnt", "往来单位", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "租赁结算信息", "生成租赁费用凭证", "生成租赁费用凭证", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "工具借用归还往来账", "btnProNo", "工程名称", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "工具借用归还往来账", "查询", "查询", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "工具借用归还往来账", "btnLLR", "借用人", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "工具借用归还往来账", "btnHandled", "经办人", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "工具借用归还往来账", "btnExportExcel", "导出Excel", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "工具借用归还往来账", "TBXItem1", "导出Excel", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "工具归还单", "加载借用材料", "加载借用材料", "", N::Hidden, "TLeaseListForm", S::Editing},
        // the borrow takes lines from the project's stock list; the other fees and the return dock no browser, their
        // materials come through the library window
        {R::FormCommand, "工具借用单", "库存列表", "库存列表", "", N::Hidden, "QDialog", S::Editing},
        {R::FormCommand, "材料租赁其他费用", "材料指引", "材料指引", "", N::Hidden, "TMatManForm", S::Editing},
        {R::FormCommand, "工具归还单", "材料指引", "材料指引", "", N::Hidden, "TMatManForm", S::Editing},
        {R::FormCommand, "材料租入", "addfee", "增加行", "", N::Hidden, "", S::Editing},
        {R::FormCommand, "材料租入", "delfee", "删除行", "", N::Hidden, "", S::Editing},
        {R::FormCommand, "材料租入归还", "addfee", "增加行", "", N::Hidden, "", S::Editing},
        {R::FormCommand, "材料租入归还", "delfee", "删除行", "", N::Hidden, "", S::Editing},
        {R::FormCommand, "材料租入", "材料指引", "材料指引", "", N::Hidden, "TMatManForm", S::Editing},
        {R::FormCommand, "材料租出", "材料指引", "材料指引", "", N::Hidden, "TMatManForm", S::Editing},
        // the imports of lines from the project's stored documents: the import-lines picker, kept on top
        // (ImportPickerTest inserts through each of them)
        {R::FormCommand, "材料入库", "导入采购计划材料", "导入采购计划材料", "", N::Hidden, "TImportPlanResForm",
         S::Editing},
        {R::FormCommand, "材料入库", "导入采购合同材料", "导入采购合同材料", "", N::Hidden, "TImportPlanResForm",
         S::Editing},
        {R::FormCommand, "材料入库", "导入申请采购单", "导入申请采购单", "", N::Hidden, "TImportPlanResForm",
         S::Editing},
        {R::FormCommand, "材料入库", "导入入库单", "导入入库单", "", N::Hidden, "TImportPlanResForm", S::Editing},
        {R::FormCommand, "甲供材入库", "导入采购计划材料", "导入采购计划材料", "", N::Hidden, "TImportPlanResForm",
         S::Editing},
        {R::FormCommand, "材料退货", "导入入库单", "导入入库单", "", N::Hidden, "TImportPlanResForm", S::Editing},
        {R::FormCommand, "材料退货", "单据收款", "单据收款", "", N::Hidden, "", S::OnDocument},
        {R::FormCommand, "领料出库", "导入入库单", "导入入库单", "", N::Hidden, "TImportPlanResForm", S::Editing},
        {R::FormCommand, "领料出库", "导入出库单", "导入出库单", "", N::Hidden, "TImportPlanResForm", S::Editing},
        {R::FormCommand, "甲供材出库", "导入入库单", "导入入库单", "", N::Hidden, "TImportPlanResForm", S::Editing},
        {R::FormCommand, "甲供材出库", "导入出库单", "导入出库单", "", N::Hidden, "TImportPlanResForm", S::Editing},
        {R::FormCommand, "返料归库", "导入领料单", "导入领料单", "", N::Hidden, "TImportPlanResForm", S::Editing},
        {R::FormCommand, "直进直出", "导入采购计划", "导入采购计划", "", N::Hidden, "TImportPlanResForm", S::Editing},
        {R::FormCommand, "申请采购", "导入预算计划材料", "导入预算计划材料", "", N::Hidden, "TImportPlanResForm",
         S::Editing},
        {R::FormCommand, "材料采购计划", "导入预算计划材料", "导入预算计划材料", "", N::Hidden, "TImportPlanResForm",
         S::Editing},
        {R::FormCommand, "材料采购计划", "导入申请采购单", "导入申请采购单", "", N::Hidden, "TImportPlanResForm",
         S::Editing},
        {R::FormCommand, "材料采购合同", "导入预算计划材料", "导入预算计划材料", "", N::Hidden, "TImportPlanResForm",
         S::Editing},
        {R::FormCommand, "材料采购合同", "导入采购计划", "导入采购计划", "", N::Hidden, "TImportPlanResForm",
         S::Editing},
        {R::FormCommand, "材料采购合同", "导入申请采购单", "导入申请采购单", "", N::Hidden, "TImportPlanResForm",
         S::Editing},
        // the contract itself printed (PurchaseContractTest reads it back)
        {R::FormCommand, "材料采购合同", "合同打印", "合同打印", "245", N::Disabled, nullptr, S::OnDocument},
        // the attachment page of plans and contracts (PurchaseDocFilesTest uploads and deletes through them; each
        // refuses while editing, so no right of its own guards them)
        {R::FormCommand, "材料采购计划", "upload", "上传", "", N::Disabled, nullptr, S::OnDocument},
        {R::FormCommand, "材料采购计划", "download", "下载", "", N::Disabled, nullptr, S::OnDocument},
        {R::FormCommand, "材料采购计划", "delfile", "删除", "", N::Disabled, nullptr, S::OnDocument},
        {R::FormCommand, "材料采购合同", "upload", "上传", "", N::Disabled, nullptr, S::OnDocument},
        {R::FormCommand, "材料采购合同", "download", "下载", "", N::Disabled, nullptr, S::OnDocument},
        {R::FormCommand, "材料采购合同", "delfile", "删除", "", N::Disabled, nullptr, S::OnDocument},
        // the sale: its reconciliation marks, the material guide and its attachments
        // (SalesProgramTest uploads through them)
        {R::FormCommand, "材料销售单", "标记对账", "标记对账", "2592", N::Hidden, "", S::Browse},
        {R::FormCommand, "材料销售单", "取消对账", "取消对账", "2593", N::Hidden, "", S::Browse},
        {R::FormCommand, "材料销售单", "材料指引", "材料指引", "", N::Hidden, "TMatManForm", S::Editing},
        {R::FormCommand, "材料销售单", "upload", "上传", "", N::Disabled, nullptr, S::OnDocument},
        {R::FormCommand, "材料销售单", "download", "下载", "", N::Disabled, nullptr, S::OnDocument},
        {R::FormCommand, "材料销售单", "delfile", "删除", "", N::Disabled, nullptr, S::OnDocument},
        // the sale's lines copied from the buyer project's stock-ins (refused before any window while no buyer is
        // picked) and from the project's own (SaleImportProgramTest)
        {R::FormCommand, "材料销售单", "导入项目上入库单", "导入项目上入库单", "", N::Hidden, "", S::Editing},
        {R::FormCommand, "材料销售单", "导入入库单", "导入入库单", "", N::Hidden, "TImportSaleDataForm", S::Editing},
        {R::FormCommand, "材料销售退货单", "材料指引", "材料指引", "", N::Hidden, "TMatManForm", S::Editing},
        // the requisitioned materials of the project, handed into the plan's or contract's lines, and the stock of the
        // plan's materials per depot (RequisitionSummaryTest)
        {R::FormCommand, "材料采购计划", "导入申请单汇总", "导入申请单汇总", "", N::Disabled, "TReqResListForm",
         S::Editing},
        {R::FormCommand, "材料采购合同", "导入申请单汇总", "导入申请单汇总", "", N::Disabled, "TReqResListForm",
         S::Editing},
        {R::FormCommand, "材料采购计划", "材料库存分布概况", "材料库存分布概况", "", N::Disabled,
         "TResStockAnalysisForm", S::Browse},
        // a tender's budget matched to the library and written into the plan's lines (TenderImportTest); the dialog's
        // 建立对应关系 opens the substitution window "材料替换关系建立"
        {R::FormCommand, "材料预算计划", "导入标书预算", "导入标书预算", "", N::Hidden, "TImportFBZResForm",
         S::Editing},
        // the documents ticked in the list printed together on the three-part report (BatchPrintTest prints them)
        {R::FormCommand, "材料预算计划", "批量打印", "批量打印", "215-1", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "申请采购", "批量打印", "批量打印", "225-1", N::Hidden, nullptr, S::Browse},
        // the labour costs of the open project on the page 其他管理 (LaborCostsTest runs each command)
        {R::MainButton, "其他管理", "btnLaborCosts2", "人工成本管理", "1401", N::Hidden, "TLaborCostsForm", S::Browse},
        {R::FormCommand, "人工成本管理", "btnAddLabor", "新增", "", N::Hidden, "TLaborCostsDlgForm", S::Browse},
        {R::FormCommand, "人工成本管理", "btnAlterLabor", "修改", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "人工成本管理", "btnSaveLabor", "保存", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "人工成本管理", "btnDelLabor", "删除", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "人工成本管理", "btnSchedule", "进度计划", "", N::Hidden, "TConstructionScheduleForm",
         S::Browse},
        {R::FormCommand, "人工成本管理", "btnAddLaborDetail", "新增", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "人工成本管理", "btnAlterLaborDetail", "修改", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "人工成本管理", "btnSaveLaborDetail", "保存", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "人工成本管理", "btnDelLaborDetail", "删除", "", N::Hidden, "", S::Browse},
        // the quantity monitor's commands (ResQtyMonitorTest runs each)
        {R::FormCommand, "材料监控设置", "材料指引", "材料指引", "", N::Hidden, "TMatManForm", S::Browse},
        {R::FormCommand, "材料监控设置", "预算材料", "预算材料", "", N::Hidden, "TImportPlanResForm", S::Browse},
        {R::FormCommand, "材料监控设置", "删除", "删除", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "材料监控设置", "保存", "保存", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "材料监控设置", "查询", "查询", "", N::Hidden, "", S::Browse},
        {R::FormCommand, "材料监控设置", "导出Excel", "导出Excel", "", N::Hidden, nullptr, S::Browse},
        // the quick-entry worksheet (QuickEntryProgramTest): its commands of the browsing state (the others are
        // enabled while a sheet is edited); they change sheets and documents, so the walk only finds them
        {R::FormCommand, "快速录入数据", "新增单据", "新增单据", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "快速录入数据", "生成业务单据", "生成业务单据", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "快速录入数据", "删除对应业务单据", "删除对应业务单据", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "快速录入数据", "导出Excel", "导出Excel", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "快速录入数据", "修改日期", "修改日期", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "快速录入数据", "SpeedButton1", "...", "", N::Hidden, "TItemInfoForm", S::Browse},
        {R::FormCommand, "快速录入数据", "查询", "查询", "", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "快速录入数据", "Button2", "删除", "", N::Hidden, nullptr, S::Browse},
        // the purchasing queries: their prints, a right each ("导出Excel" of 采购计划汇总 stands on its page
        // "全部采购明细", shown once that page is chosen: the window's own test reaches it)
        {R::FormCommand, "采购计划汇总", "打印当前采购单", "打印当前采购单", "2301", N::Disabled, "", S::Browse},
        {R::FormCommand, "采购计划汇总", "打印采购单列表", "打印采购单列表", "2302", N::Disabled, "", S::Browse},
        {R::FormCommand, "采购计划汇总", "打印全部采购明细", "打印全部采购明细", "2303", N::Disabled, "", S::Browse},
        {R::FormCommand, "采购合同与入库对比", "打印当前采购合同与入库对比", "打印当前采购合同与入库对比", "24101",
         N::Disabled, "", S::Browse},
        {R::FormCommand, "采购合同与入库对比", "打印采购合同与入库列表", "打印采购合同与入库列表", "24102", N::Disabled,
         "", S::Browse},
        {R::FormCommand, "采购合同查询", "打印当前采购合同", "打印当前采购合同", "2401", N::Disabled, "", S::Browse},
        {R::FormCommand, "采购合同查询", "打印采购合同列表", "打印采购合同列表", "2402", N::Disabled, "", S::Browse},
        // their 查询 and the pickers beside the handler or supplier box (the list page's 查询 of 材料预算实况表 and of
        // 采购计划汇总; the other page's 查询 and 导出Excel are shown once that page is chosen: see below)
        {R::FormCommand, "材料预算实况表", "btnSearchList", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "材料预算实况表", "btnHandled", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "采购计划汇总", "btnSearchPlans", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "采购计划汇总", "btnHandled", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "采购合同与入库对比", "btnSearch", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "采购合同与入库对比", "btnSupplier", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        {R::FormCommand, "采购合同查询", "btnSearch", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "采购合同查询", "btnSupplier", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        {R::FormCommand, "仓库库存信息", "打印", "打印", "3701", N::Disabled, "", S::Browse},
        {R::FormCommand, "仓库库存信息", "导出Excel", "导出Excel", "3702", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "仓库库存信息", "重算库存", "重算库存", "CS-01", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "仓库库存信息", "指定重算库存", "指定重算库存", "CS-03", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "工程库存信息", "打印", "打印", "37101", N::Disabled, "", S::Browse},
        {R::FormCommand, "工程库存信息", "导出Excel", "导出Excel", "37102", N::Disabled, nullptr, S::Browse},
        // the list of counts: 新增盘点单 and 修改盘点单 go on in the count form's tab, 删除盘点单 deletes the count
        // chosen in the list (CountProgramTest runs it, and the prints in PrintsTest)
        {R::FormCommand, "材料盘点单列表", "新增盘点单", "新增盘点单", "371", N::Disabled, "TStockCountForm",
         S::Browse},
        {R::FormCommand, "材料盘点单列表", "修改盘点单", "修改盘点单", "372", N::Disabled, "TStockCountForm",
         S::OnDocument},
        {R::FormCommand, "材料盘点单列表", "删除盘点单", "删除盘点单", "373", N::Disabled, nullptr, S::OnDocument},
        {R::FormCommand, "材料盘点单列表", "打印", "打印", "374", N::Disabled, nullptr, S::OnDocument},
        // 材料预算实况表: its three reports (an empty list refuses the plan's print with "没有选中单据！"), and the
        // requisition comparison's commands (查询 asks for a project first)
        {R::FormCommand, "材料预算实况表", "打印当前预算单", "打印当前预算单", "2101", N::Disabled, "", S::Browse},
        {R::FormCommand, "材料预算实况表", "打印预算单列表", "打印预算单列表", "2102", N::Disabled,
         "TReportPreviewForm", S::Browse},
        {R::FormCommand, "材料预算实况表", "打印全部预算明细", "打印全部预算明细", "2103", N::Disabled,
         "TReportPreviewForm", S::Browse},
        // 库存结算 and 工程结算: the pickers, 查询 (refused until a depot or project is picked), 保存 (refused until a
        // settlement is computed), the snapshot list's 查找单据, 导出Excel and the depot settlement's report 124
        {R::FormCommand, "库存结算", "btnGetLib", "...", "", N::Disabled, "TLibManForm", S::Browse},
        {R::FormCommand, "库存结算", "btnSearch", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "库存结算", "btnSave", "保存", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "库存结算", "btnSearchRec", "查找单据", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "库存结算", "btnExcel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "库存结算", "btnPrint4", "A4", "", N::Disabled, "TReportPreviewForm", S::Browse},
        {R::FormCommand, "工程结算", "btnGetLib", "...", "", N::Disabled, "TLibManForm", S::Browse},
        {R::FormCommand, "工程结算", "btnProSearch", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "工程结算", "btnSearch", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "工程结算", "btnSave", "保存", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "工程结算", "btnSearchRec", "查找单据", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "工程结算", "btnExcel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "申请采购对比预算", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "申请采购对比预算", "导出Excel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        // 查询 asks for a project first (材料结算查询) or only clears the grid without one (工程耗料查询)
        {R::FormCommand, "材料结算查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "材料结算查询", "导出Excel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "工程耗料查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        // their pickers: the project of 材料结算查询, the depot and the project of 工程耗料查询
        {R::FormCommand, "材料结算查询", "btnProNo", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "工程耗料查询", "btnGetLib", "...", "", N::Disabled, "TLibManForm", S::Browse},
        {R::FormCommand, "工程耗料查询", "btnProSearch", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        // 人工成本查询: its project picker and 查询 (every project's items while no project is named)
        {R::FormCommand, "人工成本查询", "btnGetProject", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "人工成本查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        // 单价分析查询: the pickers of its criteria (the category tree drops down under its field), 查询, the print
        // and the export
        {R::FormCommand, "单价分析查询", "btnGetProject", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "单价分析查询", "btnSupplier", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        {R::FormCommand, "单价分析查询", "btnResType", "材料类别", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "单价分析查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        // the walk's query finds no lines: 打印 says 没有明细数据，不予打印！ (the print itself: PriceAnalysisTest)
        {R::FormCommand, "单价分析查询", "打印", "打印", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "单价分析查询", "导出Excel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        // 汇总报表: the pickers of the condition panel, 查询 (of the focused entry), 查找, and the catalogue's
        // maintenance for the holders of 1697
        {R::FormCommand, "汇总报表", "btnGetProject", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "汇总报表", "btnSupplier", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        {R::FormCommand, "汇总报表", "btnHandled", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "汇总报表", "btnMatStaff", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "汇总报表", "btnDepartment", "...", "", N::Disabled, "TSearchDepartForm", S::Browse},
        {R::FormCommand, "汇总报表", "btnResType", "▼", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "汇总报表", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "汇总报表", "查找", "查找", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "汇总报表", "增加", "增加", "1697", N::Hidden, "TSumRptEditForm", S::Browse},
        {R::FormCommand, "汇总报表", "修改", "修改", "1697", N::Hidden, "TSumRptEditForm", S::Browse},
        {R::FormCommand, "汇总报表", "增加子项", "增加子项", "1697", N::Hidden, "TSumRptEditForm", S::Browse},
        {R::FormCommand, "汇总报表", "浏览权限", "浏览权限", "1697", N::Hidden, "TSysUserListForm", S::Browse},
        {R::FormCommand, "汇总报表", "删除", "删除", "1697", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "汇总报表", "重取系统报表", "重取系统报表", "1697", N::Hidden, "", S::Browse},
        // the catalogue's stock reports, each run on the project and previewed in the tab " 报表"
        {R::CatalogueEntry, "汇总报表", "收发存表", "收发存表", "", N::Hidden, "TReportPreviewForm", S::Browse},
        {R::CatalogueEntry, "汇总报表", "收发存表(简表)", "收发存表(简表)", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "月结报表", "月结报表", "", N::Hidden, "TReportPreviewForm", S::Browse},
        {R::CatalogueEntry, "汇总报表", "保管账", "保管账", "", N::Hidden, "TReportPreviewForm", S::Browse},
        {R::CatalogueEntry, "汇总报表", "项目材料金额", "项目材料金额", "", N::Hidden, "TReportPreviewForm", S::Browse},
        // the catalogue's supplier reconciliation and payment statistics (供应对账)
        {R::CatalogueEntry, "汇总报表", "供应商往来帐(一)", "供应商往来帐(一)", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "供应商往来帐(二)", "供应商往来帐(二)", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "供应商往来帐(二)编制时间", "供应商往来帐(二)编制时间", "", N::Hidden,
         "TReportPreviewForm", S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料付款统计月报表", "材料付款统计月报表", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "付款统计表", "付款统计表", "", N::Hidden, "TReportPreviewForm", S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料资金计划付款申报表", "材料资金计划付款申报表", "", N::Hidden,
         "TReportPreviewForm", S::Browse},
        {R::CatalogueEntry, "汇总报表", "工程付款统计表", "工程付款统计表", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        // the catalogue's line reports, transfer flow, stock summary and issue per department
        {R::CatalogueEntry, "汇总报表", "材料入库汇总明细", "材料入库汇总明细", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料入库明细表", "材料入库明细表", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料入库汇总表", "材料入库汇总表", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料退货汇总表", "材料退货汇总表", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料退货明细表", "材料退货明细表", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料出库汇总表", "材料出库汇总表", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料出库明细表", "材料出库明细表", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "班组领料金额汇总", "班组领料金额汇总", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料返库汇总表", "材料返库汇总表", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料返库明细表", "材料返库明细表", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料调拨流水统计", "材料调拨流水统计", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "库存情况表", "库存情况表", "", N::Hidden, "TReportPreviewForm", S::Browse},
        {R::CatalogueEntry, "汇总报表", "材料库存汇总明细", "材料库存汇总明细", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        {R::CatalogueEntry, "汇总报表", "对账材料明细表", "对账材料明细表", "", N::Hidden, "TReportPreviewForm",
         S::Browse},
        // 单据明细查询: the pickers of its conditions, 查询 (which asks for a condition first), the print and the
        // export
        {R::FormCommand, "单据明细查询", "btnGetProject", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "单据明细查询", "btnLibNo", "...", "", N::Disabled, "TLibManForm", S::Browse},
        {R::FormCommand, "单据明细查询", "btnSupplier", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        {R::FormCommand, "单据明细查询", "btnHandled", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "单据明细查询", "btnOpUser", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "单据明细查询", "btnMatStaff", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "单据明细查询", "btnDepartment", "...", "", N::Disabled, "TSearchDepartForm", S::Browse},
        {R::FormCommand, "单据明细查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "单据明细查询", "打印", "打印", "", N::Disabled, "TReportPreviewForm", S::Browse},
        {R::FormCommand, "单据明细查询", "导出Excel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        // 入库汇总: the pickers of its conditions, 查询, the print and the export
        {R::FormCommand, "入库汇总", "btnProNo", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "入库汇总", "btnSupplier", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        {R::FormCommand, "入库汇总", "btnHandled", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "入库汇总", "btnSearch", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "入库汇总", "btnPrint", "打印", "", N::Disabled, "TReportPreviewForm", S::Browse},
        {R::FormCommand, "入库汇总", "btnExportExcel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        // 领料汇总: the pickers, 查询, the print and the exports of the summary and of its document list; the sheets
        // 领料分类汇总 and 使用部位汇总 with their pickers, 查询 and export (a site is picked once a project is)
        {R::FormCommand, "领料汇总", "btnProNo", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "领料汇总", "btnLLR", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "领料汇总", "btnLLBM", "...", "", N::Disabled, "TSearchDepartForm", S::Browse},
        {R::FormCommand, "领料汇总", "btnSite", "...", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "领料汇总", "btnSearch", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "领料汇总", "btnPrint", "打印", "", N::Disabled, "TReportPreviewForm", S::Browse},
        {R::FormCommand, "领料汇总", "btnExportExcel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "领料汇总", "TBXItem1", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "领料汇总", "btnResTypeProNo", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "领料汇总", "btnResTypeLLBM", "...", "", N::Disabled, "TSearchDepartForm", S::Browse},
        {R::FormCommand, "领料汇总", "btnResTypeSearch", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "领料汇总", "Button2", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "领料汇总", "btnSiteProNo", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "领料汇总", "btnSiteLLR", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "领料汇总", "btnSiteLLBM", "...", "", N::Disabled, "TSearchDepartForm", S::Browse},
        {R::FormCommand, "领料汇总", "btnSiteSite", "...", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "领料汇总", "btnSiteSearch", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "领料汇总", "btnSiteExport", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        // 单据跟踪分析 (opened by 跟踪对比 of a shown stock-in): 查询, the eight quick kinds, the pickers, the print
        // and the export
        {R::DialogCommand, "单据跟踪分析", "btnSearch", "查询", "", N::Disabled, "", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "btnYS", "预算计划", "", N::Disabled, "", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "Button2", "采购申请", "", N::Disabled, "", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "Button3", "采购计划", "", N::Disabled, "", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "Button4", "采购合同", "", N::Disabled, "", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "Button5", "材料入库", "", N::Disabled, "", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "Button6", "材料退货", "", N::Disabled, "", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "Button7", "领料出库", "", N::Disabled, "", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "Button8", "返料归库", "", N::Disabled, "", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "btnLibNo", "...", "", N::Disabled, "TLibManForm", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "btnSupplier", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "btnHandled", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "btnOpUser", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "btnMatStaff", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "btnDepartment", "...", "", N::Disabled, "TSearchDepartForm", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "btnPrint", "打印", "", N::Disabled, "TReportPreviewForm", S::Browse},
        {R::DialogCommand, "单据跟踪分析", "btnExportExcel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        // 材料明细汇总查询: the project picker, 查询 (which asks for the project first), the print and the export
        {R::FormCommand, "材料明细汇总查询", "btnGetProject", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "材料明细汇总查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "材料明细汇总查询", "打印", "打印", "", N::Disabled, "TReportPreviewForm", S::Browse},
        {R::FormCommand, "材料明细汇总查询", "导出Excel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        // 单据分类查询 and 甲供材单据查询: 查询, and the print submenu of the first kind with its two prints under the
        // kind's right (every kind's: tests/program/InvoiceTypeTest)
        {R::FormCommand, "单据分类查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "单据分类查询", "mnuBudget", "预算报表打印", "3201", N::Disabled, "", S::Browse},
        {R::FormCommand, "单据分类查询", "btnBudgetRpt", "预算报表", "3201", N::Disabled, "TReportPreviewForm",
         S::Browse},
        {R::FormCommand, "单据分类查询", "btnBudgetListRpt", "预算单列表", "3201", N::Disabled, "TReportPreviewForm",
         S::Browse},
        {R::FormCommand, "甲供材单据查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "甲供材单据查询", "mnuPartyAInLib", "甲供材入库", "3211", N::Disabled, "", S::Browse},
        {R::FormCommand, "甲供材单据查询", "btnPartyAInLibRpt", "甲供材入库", "3211", N::Disabled, "TReportPreviewForm",
         S::OnDocument},
        {R::FormCommand, "甲供材单据查询", "btnPartyAInLibRptList", "甲供材入库列表", "3211", N::Disabled,
         "TReportPreviewForm", S::Browse},
        // 材料大类成本分析: the project picker, the category tree below its field, 查询 (which asks for a project
        // first) and the row popup's drill-down (it acts on a focused row only)
        {R::FormCommand, "材料大类成本分析", "btnGetProject", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "材料大类成本分析", "btnResType", "材料类别", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "材料大类成本分析", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "材料大类成本分析", "查看材料成本明细", "查看材料成本明细", "", N::Disabled, "", S::Browse},
        // 公司工程成本汇总: the project picker, 查询 (no project needed), the row popup's drill-downs (they act on a
        // focused row only)
        {R::FormCommand, "公司工程成本汇总", "btnGetProject", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "公司工程成本汇总", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "公司工程成本汇总", "查看材料成本大类分析", "查看材料成本大类分析", "", N::Disabled, "",
         S::Browse},
        {R::FormCommand, "公司工程成本汇总", "查看材料成本明细", "查看材料成本明细", "", N::Disabled, "", S::Browse},
        // 材料成本查询: the project, handler, maker and depot pickers and 查询 (the shown page's view)
        {R::FormCommand, "材料成本查询", "btnGetProject", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "材料成本查询", "btnHandled", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "材料成本查询", "btnOpUser", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        {R::FormCommand, "材料成本查询", "btnGetLib", "...", "", N::Disabled, "TLibManForm", S::Browse},
        {R::FormCommand, "材料成本查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        // the project picker, the category tree below its field, 查询 (a project needed); the comparisons of
        // quantities and of amounts and the filter work on the rows shown
        {R::FormCommand, "材料成本分析明细", "btnGetProject", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "材料成本分析明细", "btnResType", "材料类别", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "材料成本分析明细", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "材料成本分析明细", "申请比预算", "申请比预算", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "材料成本分析明细", "ckbJEInBudget", "入库比预算", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "材料成本分析明细", "折扣差", "折扣差", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "材料成本分析明细", "按对比结果过滤显示", "按对比结果过滤显示", "", N::Disabled, "",
         S::Browse},
        // 其他费用管理: the fee dialog, the row commands (nothing without a focused row), the query panel's pickers
        // (the tab's right 1401 guards them all; the manager checks it again on every change)
        {R::FormCommand, "其他费用管理", "新增", "新增", "", N::Disabled, "TOtherFeeDlgForm", S::Browse},
        {R::FormCommand, "其他费用管理", "修改", "修改", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "其他费用管理", "删除", "删除", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "其他费用管理", "刷新", "刷新", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "其他费用管理", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "其他费用管理", "导出Excel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "其他费用管理", "btnProName", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "其他费用管理", "btnHandled", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        // 机械设备管理: the machine list's commands (a new machine through its dialog), each record page's (a record
        // needs a focused machine, which the walk's database has none of), the summaries' searches and pickers
        {R::FormCommand, "机械设备管理", "btnAddJX", "增加", "JX2", N::Disabled, "TJXRecordDlg", S::Browse},
        {R::FormCommand, "机械设备管理", "btnAlterJX", "修改", "JX3", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "btnDelJX", "删除", "JX4", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "TBXItem1", "导出Excel", "JX8", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnPrintJX", "打印", "JX9", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnAddUse", "增加", "JX5", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "btnAlterUse", "修改", "JX6", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "btnDelUse", "删除", "JX7", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "TBXItem3", "导出Excel", "JX8", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnPrintUse", "打印", "JX9", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnAddWX", "增加", "JX5", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "btnAlterWX", "修改", "JX6", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "btnDelWX", "删除", "JX7", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "TBXItem2", "导出Excel", "JX8", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnPrintWX", "打印", "JX9", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnAddZJ", "增加", "JX5", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "btnAlterZJ", "修改", "JX6", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "btnDelZJ", "删除", "JX7", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "TBXItem4", "导出Excel", "JX8", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnPrintZJ", "打印", "JX9", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnAddQTF", "增加", "JX5", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "btnAlterQTF", "修改", "JX6", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "btnDelQTF", "删除", "JX7", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "TBXItem5", "导出Excel", "JX8", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnPrintQTF", "打印", "JX9", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnAddFuel", "增加", "JX5", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "btnAlterFuel", "修改", "JX6", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "btnDelFuel", "删除", "JX7", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "TBXItem6", "导出Excel", "JX8", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnPrintFuel", "打印", "JX9", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnProNo", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "机械设备管理", "btnSearch", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "Button1", "导出Excel", "JX8", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnPrintSum", "打印", "JX9", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnSearch1", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "机械设备管理", "Button2", "导出Excel", "JX8", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "机械设备管理", "btnPrintTotal", "打印", "JX9", N::Disabled, nullptr, S::Browse},
        // the supplier opening balances "供应商期初帐": the dialog "费用信息", the row commands (nothing to alter or
        // delete without a focused row), the query panel and its pickers
        {R::FormCommand, "供应商期初帐", "新增", "新增", "QC01", N::Disabled, "TSupplierBooksRegDlgForm", S::Browse},
        {R::FormCommand, "供应商期初帐", "修改", "修改", "QC02", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商期初帐", "删除", "删除", "QC03", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商期初帐", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商期初帐", "导出Excel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "供应商期初帐", "btnProName", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "供应商期初帐", "btnHandled", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        // the payment list "收付款单列表" (PayRecListProgramTest opens, deletes and prints through them)
        {R::FormCommand, "收付款单列表", "新增付款单", "新增付款单", "381", N::Disabled, "TPayForm", S::Browse},
        {R::FormCommand, "收付款单列表", "新增预付款", "新增预付款", "382", N::Disabled, "TPayAdvancesForm", S::Browse},
        {R::FormCommand, "收付款单列表", "新增收款单", "新增收款单", "383", N::Disabled, "TReceiveForm", S::Browse},
        {R::FormCommand, "收付款单列表", "查看单据", "查看单据", "384", N::Disabled, "", S::Browse},
        {R::FormCommand, "收付款单列表", "修改单据", "修改单据", "385", N::Disabled, "", S::Browse},
        {R::FormCommand, "收付款单列表", "删除单据", "删除单据", "386", N::Disabled, "", S::Browse},
        {R::FormCommand, "收付款单列表", "打印", "打印", "387", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "收付款单列表", "打印当前单据", "打印当前单据", "387", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "收付款单列表", "重算", "重算", "CW-01", N::Hidden, nullptr, S::Browse},
        {R::FormCommand, "收付款单列表", "调整", "调整", "CW-02", N::Hidden, "", S::Browse},
        {R::FormCommand, "收付款单列表", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "收付款单列表", "导出Excel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        // its filter pickers (the project, the supplier, the person in charge)
        {R::FormCommand, "收付款单列表", "btnSearchProject", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "收付款单列表", "btnSearchSupplier", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        {R::FormCommand, "收付款单列表", "btnSearchWorker", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        // 发票管理: the invoice dialog, the row commands (nothing without a focused invoice), the filter
        {R::FormCommand, "发票管理", "新增发票", "新增发票", "391", N::Disabled, "TInvoiceInfoDialog", S::Browse},
        {R::FormCommand, "发票管理", "修改发票", "修改发票", "392", N::Disabled, "", S::Browse},
        {R::FormCommand, "发票管理", "删除发票", "删除发票", "393", N::Disabled, "", S::Browse},
        {R::FormCommand, "发票管理", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "发票管理", "btnUnt", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        // 往来对账查询: the query, its export and the supplier picker
        {R::FormCommand, "往来对账查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "往来对账查询", "导出Excel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "往来对账查询", "btnSupplier", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        // 供应商往来对账查询: the summary of the active tab, its export, the supplier and project pickers
        {R::FormCommand, "供应商往来对账查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "导出Excel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnSupplier", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnProNo", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        // 销售往来对账查询: the buyer summary, its export, the pickers; the lower pages' jumps, locate and exports
        {R::FormCommand, "销售往来对账查询", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "销售往来对账查询", "btnExportExcel", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "销售往来对账查询", "btnBuyer", "...", "", N::Disabled, "TSearchCompanyForm", S::Browse},
        {R::FormCommand, "销售往来对账查询", "btnProNo", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "销售往来对账查询", "btnRecDetail", "查看单据明细", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "销售往来对账查询", "btnLocateRec", "定位原始单据", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "销售往来对账查询", "btnRecExport", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "销售往来对账查询", "btnSumRes", "按材料分组汇总", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "销售往来对账查询", "btnResExport", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        // 费用凭证列表: the voucher form (new at once, or the focused voucher), deletion, the filter and its pickers
        {R::FormCommand, "费用凭证列表", "新增", "新增", "FYPZ-1", N::Disabled, "TProofRecForm", S::Browse},
        {R::FormCommand, "费用凭证列表", "修改", "修改", "FYPZ-2", N::Disabled, "", S::Browse},
        {R::FormCommand, "费用凭证列表", "删除", "删除", "FYPZ-3", N::Disabled, "", S::Browse},
        {R::FormCommand, "费用凭证列表", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "费用凭证列表", "打印", "打印", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "费用凭证列表", "btnProName", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
        {R::FormCommand, "费用凭证列表", "btnHandled", "...", "", N::Disabled, "TSearchEmpForm", S::Browse},
        // 工程项目收款单列表: the receipt dialog, deletion, the print, the filter, the summary page's query
        {R::FormCommand, "工程项目收款单列表", "新增收款单", "新增收款单", "GCSK-1", N::Disabled, "TProjectBillingForm",
         S::Browse},
        {R::FormCommand, "工程项目收款单列表", "修改收款单", "修改收款单", "GCSK-2", N::Disabled, "", S::Browse},
        {R::FormCommand, "工程项目收款单列表", "删除收款单", "删除收款单", "GCSK-3", N::Disabled, "", S::Browse},
        {R::FormCommand, "工程项目收款单列表", "查询", "查询", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "工程项目收款单列表", "打印", "打印", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "工程项目收款单列表", "打印当前单据", "打印当前单据", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "工程项目收款单列表", "btnProName", "...", "", N::Disabled, "TItemInfoForm", S::Browse},
    };
    return rows;
}

// The commands of the master-data windows, each window reached through its main-window button. Their rights
// disable a command, except the project list's "清空已删" and "项目浏览权限" and the depots' column "浏览权限",
// which are shown only to the holders.
const QList<ReachRow> &WindowRows()
{
    static const QList<ReachRow> rows = {
        // 付款单: the payment editor opens adding (保存 enabled); the others wait for a stored payment it shows
        {R::WindowCommand, "btnPayNewRec2", "btnAdd", "新增", "FK-1", N::Disabled, nullptr, S::RightOnly},
        {R::WindowCommand, "btnPayNewRec2", "btnAlter", "修改", "FK-2", N::Disabled, nullptr, S::RightOnly},
        {R::WindowCommand, "btnPayNewRec2", "btnSave", "保存", "FK-3", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnAudit", "审核", "388", N::Disabled, nullptr, S::RightOnly},
        {R::WindowCommand, "btnPayNewRec2", "btnReturnAudit", "返审核", "389", N::Disabled, nullptr, S::RightOnly},
        // its header pickers, the line commands (PaymentEditorTest runs them) and the attachments page
        {R::WindowCommand, "btnPayNewRec2", "btnProName", "…", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnUnt", "…", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnManager", "…", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnInvoiceNo", "…", "", N::Disabled, "TSearchInvoiceInfoForm", S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnAddRec", "增加行", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnDelRec", "删除行", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnLoadRec", "加载业务单据", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnRecList", "查找单据", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnAutoPay", "自动填写付款金额", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnPrint", "打印", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnUpLoad", "上传", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnDownLoad", "下载", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnDel", "删除", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnCancel", "取消", "", N::Disabled, nullptr, S::Browse},
        // its pickers: the labour items (any payment kind) and the unpaid fees (a payment of "其他付款");
        // PayPickersTest pays through them
        {R::WindowCommand, "btnPayNewRec2", "btnLaborCosts", "人工费条目", "", N::Disabled, "TLaborCostsListForm",
         S::Browse},
        {R::WindowCommand, "btnPayNewRec2", "btnOtherFee", "其他费用", "", N::Disabled, "TOtherFeePickerDlg",
         S::OtherPayment},
        // 收款单: the receipt editor opens adding, as the payment editor does; it has no attachments
        {R::WindowCommand, "btnRecvNewRec2", "btnAdd", "新增", "SK-1", N::Disabled, nullptr, S::RightOnly},
        {R::WindowCommand, "btnRecvNewRec2", "btnAlter", "修改", "SK-2", N::Disabled, nullptr, S::RightOnly},
        {R::WindowCommand, "btnRecvNewRec2", "btnSave", "保存", "SK-3", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRecvNewRec2", "btnAudit", "审核", "SK-4", N::Disabled, nullptr, S::RightOnly},
        {R::WindowCommand, "btnRecvNewRec2", "btnReturnAudit", "返审核", "SK-5", N::Disabled, nullptr, S::RightOnly},
        {R::WindowCommand, "btnRecvNewRec2", "btnProName", "…", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRecvNewRec2", "btnUnt", "…", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRecvNewRec2", "btnManager", "…", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRecvNewRec2", "btnInvoiceNo", "…", "", N::Disabled, "TSearchInvoiceInfoForm", S::Browse},
        {R::WindowCommand, "btnRecvNewRec2", "btnAddRec", "增加行", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRecvNewRec2", "btnDelRec", "删除行", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRecvNewRec2", "btnLoadRec", "加载单据", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRecvNewRec2", "btnAutoPay", "自动收款", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRecvNewRec2", "btnPrint", "打印", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRecvNewRec2", "btnCancel", "取消", "", N::Disabled, nullptr, S::Browse},
        // 预付款单: the advance editor, its header and its attachments
        {R::WindowCommand, "btnAddPayAdvances2", "btnAdd", "新增", "YFK-1", N::Disabled, nullptr, S::RightOnly},
        {R::WindowCommand, "btnAddPayAdvances2", "btnAlter", "修改", "YFK-2", N::Disabled, nullptr, S::RightOnly},
        {R::WindowCommand, "btnAddPayAdvances2", "btnSave", "保存", "YFK-3", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnAddPayAdvances2", "btnAudit", "审核", "YFK-4", N::Disabled, nullptr, S::RightOnly},
        {R::WindowCommand, "btnAddPayAdvances2", "btnReturnAudit", "返审核", "YFK-5", N::Disabled, nullptr,
         S::RightOnly},
        {R::WindowCommand, "btnAddPayAdvances2", "btnProName", "…", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnAddPayAdvances2", "btnUnt", "…", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnAddPayAdvances2", "btnManager", "…", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnAddPayAdvances2", "btnUpLoad", "上传", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnAddPayAdvances2", "btnDownLoad", "下载", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnAddPayAdvances2", "btnDel", "删除", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnAddPayAdvances2", "btnPrint", "打印", "", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnAddPayAdvances2", "btnCancel", "取消", "", N::Disabled, nullptr, S::Browse},
        // and the fee vouchers (FeeVoucherProgramTest pays one through it)
        {R::WindowCommand, "btnPayNewRec2", "btnFeeProof", "费用凭证", "", N::Disabled, "TProofRecPickerForm",
         S::OtherPayment},
        // 材料库: the material library
        {R::WindowCommand, "btnMatMan2", "mnuAddIndex", "增加", "401", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnAlterResIndex", "修改", "402", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnDelResIndex", "删除", "403", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnResIndexUp", "上移", "404", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnResIndexDown", "下移", "405", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnAddRes", "新增", "406", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnCopyAddRes", "复制新增", "406", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnAlterRes", "修改", "407", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnDelRes", "删除", "407-1", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnDisable", "停用", "408", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnEnable", "恢复", "409", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnImportRes", "导入Excel", "410", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnExportRes", "导出Excel", "411", N::Disabled, nullptr, S::Browse},
        // its page "供应记录": the supply records of the focused material (MaterialWindowsTest enters them)
        {R::WindowCommand, "btnMatMan2", "btnSupplyAdd", "新增", "412-1", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnSupplyEdit", "修改", "412-2", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnMatMan2", "btnSupplyDelete", "删除", "412-3", N::Disabled, nullptr, S::Browse},
        // 供应商: suppliers and their categories
        {R::WindowCommand, "btnSuppliersMan2", "btnCategoryAdd", "增加", "441", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnSuppliersMan2", "acCategoryEdit", "修改", "442", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnSuppliersMan2", "acCategoryDelete", "删除", "443", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnSuppliersMan2", "acMoveUp", "上移", "444", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnSuppliersMan2", "acMoveDown", "下移", "445", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnSuppliersMan2", "acAdd", "增加", "446", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnSuppliersMan2", "acEdit", "修改", "447", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnSuppliersMan2", "acDelete", "删除", "450", N::Disabled, nullptr, S::Browse},
        // 买家: buyers and their categories, under the supplier window's rights
        {R::WindowCommand, "btnBuyerMan2", "btnCategoryAdd", "增加", "441", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnBuyerMan2", "acCategoryEdit", "修改", "442", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnBuyerMan2", "acCategoryDelete", "删除", "443", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnBuyerMan2", "acMoveUp", "上移", "444", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnBuyerMan2", "acMoveDown", "下移", "445", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnBuyerMan2", "acAdd", "增加", "446", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnBuyerMan2", "acEdit", "修改", "447", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnBuyerMan2", "acDelete", "删除", "450", N::Disabled, nullptr, S::Browse},
        // 部门员工: departments and employees
        {R::WindowCommand, "btnEmployyMan2", "btnDepartAdd", "增加", "421", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnEmployyMan2", "acDepartEdit", "修改", "422", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnEmployyMan2", "acDepartDelete", "删除", "423", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnEmployyMan2", "acMoveUp", "上移", "424", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnEmployyMan2", "acMoveDown", "下移", "425", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnEmployyMan2", "acEmployeeAdd", "增加", "426", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnEmployyMan2", "acEmployeeEdit", "修改", "427", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnEmployyMan2", "acDisable", "停用", "428", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnEmployyMan2", "acRestore", "恢复", "429", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnEmployyMan2", "acEmployeeDelete", "删除", "430", N::Disabled, nullptr, S::Browse},
        // 打开仓库: the depots
        {R::WindowCommand, "btnOpenLibInfo2", "tbxtmLibAdd", "增加", "481", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnOpenLibInfo2", "tbxtmLibUpdate", "修改", "482", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnOpenLibInfo2", "tbxtmLibDelete", "删除", "483", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnOpenLibInfo2", "浏览权限", "浏览权限", "484", N::Hidden, nullptr, S::Browse},
        // 打开项目: the project list
        {R::WindowCommand, "btnOpenItemInfo2", "btnAdd", "增加", "201", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnOpenItemInfo2", "btnEdit", "修改", "202", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnOpenItemInfo2", "btnDelete", "删除", "203", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnOpenItemInfo2", "btnPurge", "清空已删", "203-1", N::Hidden, nullptr, S::Browse},
        {R::WindowCommand, "btnOpenItemInfo2", "btnOpen", "打开", "204", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnOpenItemInfo2", "btnRights", "项目浏览权限", "205", N::Hidden, nullptr, S::Browse},
        // 系统用户 and 用户角色
        {R::WindowCommand, "btnSysUserMan2", "btnAdd", "增加", "471", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnSysUserMan2", "btnUpdate", "修改", "472", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnSysUserMan2", "btnDel", "删除", "473", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRights2", "btnAdd", "增加", "461", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRights2", "btnAlter", "修改", "462", N::Disabled, nullptr, S::Browse},
        {R::WindowCommand, "btnRights2", "btnDel", "删除", "463", N::Disabled, nullptr, S::Browse},
        // 系统日志: clearing the log is shown only to the holders
        {R::WindowCommand, "btnLog2", "bbnClearLog", "清空日志", "162-1", N::Hidden, nullptr, S::Browse},
    };
    return rows;
}

// What stays out of the program, and why (no page, button, tab or command of the main window reaches it):
// - "期初库存" (TInitStockForm, the opening stock entry: the registration form over its own documents,
//   tbInitStock, whose rows post as "材料登记"): the workspace builds it, but by design no button or tab title
//   opens it; the page button "期初登记" of 库存管理 (right 138) opens the opening stock registration
//   ("材料期初登记") instead, which is in the table (the main window has no menu bar of its own beside its pages).
// - The purchase plan's "到货确认": the arrival is confirmed in the arrival reminder when the project is opened.
// Reached, but not by the walk (on a second page of a query window, or in a dialog), and run by their own tests:
// - "全部采购明细" of 采购计划汇总: its 查询 and 导出Excel (ProcurementQueriesTest).
// - "全部预算明细" of 材料预算实况表: its 查询 (BudgetRealTest).
// - The dialog "导入非标准材料" of 导入标书预算: 导入Excel, 填写到单据明细, 增加行, 删除行 and 建立对应关系
//   (TenderImportTest).

} // namespace

const QList<ReachRow> &ReachabilityRows()
{
    static const QList<ReachRow> rows = [] {
        QList<ReachRow> all = MainWindowRows();
        for (const DocumentForm &f : DocumentForms()) {
            const auto add = [&](const char *caption, const char *right, N whenNotHeld, const char *opens, S state) {
                if (*right)
                    all.append({R::FormCommand, f.tab, caption, caption, right, whenNotHeld, opens, state});
            };
            add("新增单据", f.newDoc, N::Disabled, "", S::Browse);
            add("复制新增", f.copyNew, N::Disabled, nullptr, S::OnDocument);
            add("修改单据", f.alter, N::Disabled, "", S::OnDocument);
            add("保存单据", f.save, N::Disabled, nullptr, S::Editing);
            add("删除单据", f.remove, N::Disabled, nullptr, S::OnDocument);
            add("打印A4", f.print, N::Disabled, "TReportPreviewForm", S::OnDocument);
            add("打印三联", f.print, N::Disabled, "TReportPreviewForm", S::OnDocument);
            add("审核", f.audit, f.auditWhenNotHeld, nullptr, S::OnDocument);
            add("反审核", f.unaudit, f.auditWhenNotHeld, nullptr, S::OnDocument);
            add("导出Excel", f.exportExcel, N::Disabled, nullptr, S::Browse);
        }
        // "跟踪对比" of the documents of the purchase chain: the tracking window "单据跟踪分析" on the shown document
        for (const char *tab : {"材料入库", "材料预算计划", "申请采购", "材料采购计划", "材料采购合同"})
            all.append(
                {R::FormCommand, tab, "跟踪对比", "跟踪对比", "", N::Hidden, "TRecTrackingDialog", S::OnDocument});
        all.append(ModuleCommandRows());
        all.append(WindowRows());
        all.append(SupplierBooksPageRows());
        return all;
    }();
    return rows;
}

const QList<ReachRow> &SupplierBooksPageRows()
{
    // the lower pages of "供应商往来对账查询": the jumps and commands of each page (nothing happens without a focused
    // row), the marking and the invoice kinds behind the reconciliation right (the manager checks it again); the
    // exports open the save dialog and are not run
    static const QList<ReachRow> rows = {
        {R::FormCommand, "供应商往来对账查询", "btnRecDetail", "查看单据明细", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnRecPayDetail", "查看此单付款明细", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnLocateRec", "定位原始单据", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnDZOperate", "对账操作", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnDZFlag", "标记对账", "151-1", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnCancelDZFlag", "取消对账", "151-1", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnSearchYDZ", "查询已对账", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnSearchWDZ", "查询未对账", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnInvoiceKind", "标记发票类型", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "actInvoiceNone", "无", "151-1", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "actInvoicePlain", "普票", "151-1", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "actInvoiceSpecial", "专票", "151-1", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnRecExport", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnSumRes", "按材料分组汇总", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnResExport", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnPayDetail", "查看单据明细", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnPayExport", "导出Excel", "", N::Disabled, nullptr, S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnLocateInLib", "定位此单据", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnInLibDetail", "查看此单明细", "", N::Disabled, "", S::Browse},
        {R::FormCommand, "供应商往来对账查询", "btnPayDetailExport", "导出Excel", "", N::Disabled, nullptr, S::Browse},
    };
    return rows;
}

const QList<FormWindow> &FormWindows()
{
    static const QList<FormWindow> rows = {
        {"单据跟踪分析", "材料入库", "跟踪对比"},
    };
    return rows;
}

const QList<AbsentCommand> &AbsentCommands()
{
    // the owner-supplied issue has no command that sets the state of every document
    static const QList<AbsentCommand> rows = {
        {"甲供材出库", "全部审核"},
        {"甲供材出库", "全部返审"},
        // price rewrites of every project's lines by guesswork (material and batch, or an equal quantity)
        {"材料成本分析明细", "按批次同步单价"},
        {"材料成本分析明细", "按数量同步单价"},
    };
    return rows;
}

const QList<HiddenWindowCommand> &HiddenWindowCommands()
{
    // the supplier list's 停用 and 恢复 (rights 448 and 449) stay hidden whatever the rights
    static const QList<HiddenWindowCommand> rows = {
        {"btnSuppliersMan2", "acDisable"},
        {"btnSuppliersMan2", "acRestore"},
        // a receipt takes no stock-in, labour, fee or voucher lines
        {"btnRecvNewRec2", "btnRecList"},
        {"btnRecvNewRec2", "btnLaborCosts"},
        {"btnRecvNewRec2", "btnOtherFee"},
        {"btnRecvNewRec2", "btnFeeProof"},
    };
    return rows;
}

} // namespace programtest
