#include "shell/MainCommands.h"

namespace senvara::shell {

using K = TCommandKind;

const QList<TMainPage> &MainPages()
{
    static const QList<TMainPage> pages = {
        {"mnuItemMan2", "项目信息管理", "101", "菜单-项目信息管理", false},
        {"mnuBudgetMan2", "预算管理", "107", "菜单-预算管理", true},
        {"mnuPurchaseMan2", "采购管理", "110", "菜单-采购管理", true},
        {"mnuApplyMan2", "应用管理", "117", "菜单-材料应用管理", true},
        {"mnuStockMan2", "库存管理", "134", "菜单-库存管理", false},
        {"mnuCostAnalysisMan2", "成本分析汇总", "140", "菜单-成本分析汇总", false},
        {"tsOtherMan", "其他管理", "1400", "菜单-其他管理", false},
        {"mnuPayMan2", "财务管理", "146", "菜单-财务管理", false},
        {"mnuBasicMan2", "基础数据", "152", "菜单-基础数据", false},
        {"mnuTools2", "系统设置", "156", "菜单-系统设置", false},
        {"mnuHelp2", "帮助", "", "", false},
    };
    return pages;
}

const QList<TMainCommand> &MainCommands()
{
    static const QList<TMainCommand> commands = {
        {"mnuItemMan2", "项目信息", "btnNewItem2", "新建项目", "102", "子菜单-新建项目", K::Command, "NewProject"},
        {"mnuItemMan2", "项目信息", "btnOpenItemInfo2", "打开项目", "104", "子菜单-打开项目信息", K::Command,
         "OpenProjectList"},
        {"mnuItemMan2", "仓库信息", "btnNewLib2", "新建仓库", "103", "子菜单-新建仓库", K::Command, "NewDepot"},
        {"mnuItemMan2", "仓库信息", "btnOpenLibInfo2", "打开仓库", "105", "子菜单-打开仓库信息", K::Command,
         "ShowDepotForm"},

        {"mnuBudgetMan2", "", "btnBudgetReal2", "预算实况表", "109", "子菜单-预算实况表", K::Tab, "材料预算实况表"},
        {"mnuBudgetMan2", "", "btnBudgetPlan2", "预算单", "108", "子菜单-预算单", K::Tab, "材料预算计划"},

        {"mnuPurchaseMan2", "材料合同", "btnPurContractSearch2", "合同查询", "115", "子菜单-采购合同查询", K::Tab,
         "采购合同查询"},
        {"mnuPurchaseMan2", "材料合同", "btnPurContract2", "采购合同", "114", "子菜单-采购合同", K::Tab,
         "材料采购合同"},
        {"mnuPurchaseMan2", "材料合同", "btnPurContractCompare2", "合同对比", "116", "子菜单-采购合同与入库对比",
         K::Tab, "采购合同与入库对比"},
        {"mnuPurchaseMan2", "申请采购", "btnPurReqCompare2", "申请采购对比", "111-1", "子菜单-申请采购对比预算", K::Tab,
         "申请采购对比预算"},
        {"mnuPurchaseMan2", "申请采购", "btnPurchaseRequisition2", "申请采购", "111", "子菜单-申请采购", K::Tab,
         "申请采购"},
        {"mnuPurchaseMan2", "材料采购", "btnProcurementSummary2", "计划查询", "113", "子菜单-采购计划查询", K::Tab,
         "采购计划汇总"},
        {"mnuPurchaseMan2", "材料采购", "btnPurchase2", "采购计划", "112", "子菜单-采购计划", K::Tab, "材料采购计划"},
        // the quantity monitor of the project's materials (guarded by its page's right)
        {"mnuPurchaseMan2", "材料采购", "btnResQtyMonitor2", "材料监控", "", "", K::Tab, "材料监控设置"},
        {"mnuPurchaseMan2", "材料询价", "btnPriceAnalysis2", "单价分析", "111-3", "子菜单-单价分析", K::Tab,
         "单价分析查询"},

        {"mnuApplyMan2", "材料入出管理", "btnDirectInOut2", "直进直出单", "124", "子菜单-直进直出单", K::Tab,
         "直进直出"},
        {"mnuApplyMan2", "材料入出管理", "btnMatStorage2", "入库单", "118", "子菜单-材料入库单", K::Tab, "材料入库"},
        {"mnuApplyMan2", "材料入出管理", "btnReceiveMat2", "领料单", "120", "子菜单-领料出库单", K::Tab, "领料出库"},
        {"mnuApplyMan2", "返料退货", "btnMatReturn2", "退货单", "119", "子菜单-材料退货单", K::Tab, "材料退货"},
        {"mnuApplyMan2", "返料退货", "btnMatBack2", "返料单", "121", "子菜单-返料归库单", K::Tab, "返料归库"},
        {"mnuApplyMan2", "调拨管理", "btnAllocationOut2", "调出", "122", "子菜单-材料调出单", K::Tab, "材料调拨出库"},
        {"mnuApplyMan2", "调拨管理", "btnAllocationIn2", "调入", "123", "子菜单-材料调入单 ", K::Tab, "材料调拨入库"},
        // project stock sold to buyers and what they bring back (the page's right guards them; the forms' own
        // rights 192-x / 193-x their commands)
        {"mnuApplyMan2", "材料销售", "btnMatSale2", "销售单", "", "", K::Tab, "材料销售单"},
        {"mnuApplyMan2", "材料销售", "btnMatSalesReturn2", "销售退货单", "", "", K::Tab, "材料销售退货单"},
        {"mnuApplyMan2", "", "mnuLeaseMan2", "周转材料", "1170-1", "子菜单-周转材料管理", K::Popup, "pmnuZZCL"},
        {"mnuApplyMan2", "", "btnLossRec2", "损耗单", "125", "子菜单-材料损耗单", K::Tab, "材料损耗"},
        {"mnuApplyMan2", "", "btnRecDetailQuery2", "单据明细查询", "1170", "子菜单-单据明细查询", K::Tab,
         "单据明细查询"},
        // The stored documents of the open project by kind (the page's right guards it).
        {"mnuApplyMan2", "", "btnInvoiceType2", "单据分类查询", "", "", K::Tab, "单据分类查询"},
        {"mnuApplyMan2", "", "btnWarnProRes2", "警戒设置", "127", "子菜单-材料数量警戒设置", K::Tab, "材料警戒设置"},
        {"mnuApplyMan2", "", "mnuPartyAMan2", "甲供材", "128", "菜单-甲供材管理", K::Popup, "pmnuJG"},
        // The material ledger of the open project (the report module registers the command).
        {"mnuApplyMan2", "", "btnResDetailPrint", "材料明细账打印", "", "", K::Command, "PrintMaterialLedger"},

        {"mnuStockMan2", "结算管理", "btnMonthlyByLib2", "库存结算", "139", "子菜单-库存结算", K::Tab, "库存结算"},
        {"mnuStockMan2", "结算管理", "btnProSettlement2", "工程库存结算", "145", "子菜单-工程结算", K::Tab, "工程结算"},
        {"mnuStockMan2", "库存查询", "btnSearchProStock2", "工程库存查询", "136", "子菜单-工程库存查询", K::Tab,
         "工程库存信息"},
        {"mnuStockMan2", "库存查询", "btnStockMatInfo2", "库存查询", "135", "子菜单-库存查询", K::Tab, "仓库库存信息"},
        {"mnuStockMan2", "单据", "btnRegRes2", "期初登记", "138", "子菜单-期初登记", K::Tab, "材料期初登记"},
        {"mnuStockMan2", "单据", "btnStockCount2", "盘点单", "137", "子菜单-盘点单", K::Tab, "材料盘点单"},
        // The stored counts of every project, searched and printed (盘点单 / 盘点单列表); the list guards its own
        // commands with its rights (370...).
        {"mnuStockMan2", "单据", "btnStockRecList2", "盘点单查询", "", "", K::Tab, "材料盘点单列表"},
        // Every stock-in document without a batch of its own gets one; the stock manager's right "重算库存" (the
        // builder registers it), which the conversion checks itself as well.
        {"mnuStockMan2", "", "TBXItem1", "入库转化到批次库存", "CS-01", "", K::Command, "ConvertInLibToBatchStock"},

        {"mnuCostAnalysisMan2", "成本分析", "btnProjectSumCost2", "金额汇总", "143", "子菜单-金额汇总", K::Tab,
         "公司工程成本汇总"},
        {"mnuCostAnalysisMan2", "成本分析", "btnMatDetailCost2", "明细分析", "141", "子菜单-明细分析", K::Tab,
         "材料成本分析明细"},
        {"mnuCostAnalysisMan2", "成本分析", "btnMatTypeCost2", "大类分析", "142", "子菜单-大类分析", K::Tab,
         "材料大类成本分析"},
        {"mnuCostAnalysisMan2", "成本分析", "btnMaterialCosts2", "耗料成本", "144", "子菜单-耗料成本", K::Tab,
         "材料成本查询"},
        {"mnuCostAnalysisMan2", "统计汇总", "btnResOutLib2", "领料汇总", "145-1", "子菜单-领料汇总", K::Tab,
         "领料汇总"},
        {"mnuCostAnalysisMan2", "统计汇总", "btnResInLib2", "入库汇总", "145-2", "子菜单-入库汇总", K::Tab, "入库汇总"},
        // Every line of one kind of bought document of a project; its page's right guards it.
        {"mnuCostAnalysisMan2", "统计汇总", "btnResDetailSum2", "材料明细汇总", "", "", K::Tab, "材料明细汇总查询"},
        // What a project consumed of each material in a period; its page's right guards it.
        {"mnuCostAnalysisMan2", "统计汇总", "btnProMatConsume2", "工程耗料查询", "", "", K::Tab, "工程耗料查询"},
        // the project settlement once more beside the analyses of the materials' costs (its right as in 库存管理)
        {"mnuCostAnalysisMan2", "结算", "btnProSettlement3", "工程结算", "145", "", K::Tab, "工程结算"},
        // The settlement query of one project (opening, bought, went out, closing and the whole life) beside the
        // project settlement (the page of 库存管理 has no room left on a small screen); its page's right guards it.
        {"mnuCostAnalysisMan2", "结算", "btnMatSettleQuery2", "结算查询", "", "", K::Tab, "材料结算查询"},
        {"mnuCostAnalysisMan2", "", "spSkinSpeedButton34", "汇总报表", "", "", K::Tab, "汇总报表"},
        // the menu of the cost analyses, their settlement and their statistics in one place; each item under the
        // right of its button
        {"mnuCostAnalysisMan2", "", "mnuCostAnalysisMan", "材料成本分析管理", "", "", K::Popup, "pmnuCostAnalysis"},
        // The external SQL reports of "Report/外挂.ini", each run for a project the user picks.
        {"mnuCostAnalysisMan2", "", "mnuWGReport", "外挂报表", "", "", K::Submenu, "ExternalReports"},

        {"tsOtherMan", "", "btnOtherFeeMan2", "其他费用", "1401", "子菜单-其他费用", K::Tab, "其他费用管理"},
        {"tsOtherMan", "", "btnJXMan2", "机械管理", "1401", "子菜单-机械管理", K::Tab, "机械设备管理"},
        // The labour items of the open project with their work records, under the page's right of the other costs.
        {"tsOtherMan", "", "btnLaborCosts2", "人工成本管理", "1401", "", K::Tab, "人工成本管理"},
        // The labour items of one project, of every project or of a period, found and only shown; the same right.
        {"tsOtherMan", "", "btnLaborCostsSearch2", "人工成本查询", "1401", "", K::Tab, "人工成本查询"},

        {"mnuPayMan2", "单据", "btnPayRec2", "付款单列表", "150", "子菜单-收付款单查询", K::FinanceTab, "收付款单列表"},
        {"mnuPayMan2", "单据", "btnPayNewRec2", "付款单", "147", "子菜单-新增付款单", K::Command, "NewPayment"},
        {"mnuPayMan2", "单据", "btnRecvNewRec2", "收款单", "", "", K::Command, "NewReceipt"},
        {"mnuPayMan2", "单据", "btnAddPayAdvances2", "预付款单", "148", "子菜单-新增预付款单", K::Command,
         "NewAdvancePayment"},
        {"mnuPayMan2", "单据", "btnSupplierReg", "供应商期初账", "151", "子菜单-供应商期初登记", K::FinanceTab,
         "供应商期初帐"},
        {"mnuPayMan2", "对账查询", "btnSupplierPayRec2", "往来对账查询", "151", "子菜单-往来对账查询", K::FinanceTab,
         "往来对账查询"},
        {"mnuPayMan2", "对账查询", "btnSupplierBooks2", "供应商对账", "", "", K::FinanceTab, "供应商往来对账查询"},
        {"mnuPayMan2", "对账查询", "btnSaleBooks", "销售对账", "", "", K::FinanceTab, "销售往来对账查询"},
        // the reconciliation settings on the page (the menu's item of the same right is not shown)
        {"mnuPayMan2", "对账查询", "btnDZFlag", "对账设置", "151-1", "子菜单-对账设置", K::Command, "ShowDZFlagForm"},
        {"mnuPayMan2", "", "btnInvoice2", "进项发票管理", "", "", K::FinanceTab, "发票管理"},
        {"mnuPayMan2", "单据", "btnProofRec2", "费用凭证", "", "", K::FinanceTab, "费用凭证列表"},
        {"mnuPayMan2", "单据", "btnProjectBilling2", "工程项目收款", "", "", K::FinanceTab, "工程项目收款单列表"},

        {"mnuBasicMan2", "", "btnSuppliersMan2", "供应商", "155", "子菜单-供应商维护", K::Command, "ShowSuppliersForm"},
        // the buyers of the sales documents: no right of their own, guarded by the supplier register's
        {"mnuBasicMan2", "", "btnBuyerMan2", "买家", "155", "", K::Command, "ShowBuyerForm"},
        {"mnuBasicMan2", "", "btnMatMan2", "材料库", "153", "子菜单-材料库维护", K::Command, "ShowMatManForm"},
        {"mnuBasicMan2", "", "btnEmployyMan2", "部门员工", "154", "子菜单-部门员工维护", K::Command,
         "ShowEmployeeForm"},
        {"mnuBasicMan2", "", "btnFileMan2", "文件管理", "", "", K::Command, "ShowFileTools"},
        {"mnuBasicMan2", "", "btnCloud", "", "", "", K::Popup, "pmnuCloud"},

        {"mnuTools2", "数据维护", "btnClearBasicData2", "初始化基础", "168", "子菜单-初始化基础数据", K::Command,
         "ClearBasicData"},
        {"mnuTools2", "数据维护", "btnClearRecTable2", "初始化业务", "169", "子菜单-初始化业务数据", K::Command,
         "ClearBusinessData"},
        {"mnuTools2", "数据维护", "btnQuickData2", "快速导入数据", "1692", "子菜单-快速导入数据", K::Tab,
         "快速录入数据"},
        {"mnuTools2", "数据维护", "btnAppOption2", "前缀设置", "163", "子菜单-单号前缀设置", K::Command,
         "ShowAppOptions"},
        {"mnuTools2", "数据维护", "btnSQL2", "维护", "", "", K::Popup, "pmnuSJCL"},
        // The exchange of data with the server: shown while a middleware node is set up.
        {"mnuTools2", "数据维护", "btnDataExchange2", "数据交换", "", "", K::Popup, "pmnuExchange"},
        // The decimal places of the document types, guarded by the right of the other number settings.
        {"mnuTools2", "数据维护", "btnDecimal2", "小数点设置", "163", "", K::Command, "ShowDecimalPlaces"},
        // The shortcut keys of the document modules: a setting of this machine, for every user.
        {"mnuTools2", "数据维护", "btnShortCuts2", "快捷键设置", "", "", K::Command, "ShowShortCuts"},
        {"mnuTools2", "数据维护", "btnClearRes2", "清空材料库", "1691", "子菜单-清空材料库", K::Command,
         "ClearMaterialLibrary"},
        {"mnuTools2", "权限及审批", "btnSysUserMan2", "系统用户", "158", "子菜单-系统用户管理", K::Command,
         "ShowSysUserForm"},
        {"mnuTools2", "权限及审批", "btnAuditFlow2", "审批流程", "1582", "子菜单-审批流程设置", K::Command,
         "ShowAuditRuleForm"},
        {"mnuTools2", "权限及审批", "btnRights2", "用户角色", "157", "子菜单-用户角色管理", K::Command,
         "ShowRightsForm"},
        // The notification-flow settings, guarded by the right of the approval flows they belong with.
        {"mnuTools2", "权限及审批", "btnMsgFlow2", "流程通知配置", "1582", "", K::Command, "ShowMsgFlowForm"},
        {"mnuTools2", "系统维护", "btnChangePwd2", "修改密码", "159", "子菜单-修改个人密码", K::Command,
         "ChangePassword"},
        {"mnuTools2", "系统维护", "btnBackUp2", "数据库备份", "160", "子菜单-数据库备份还原", K::Command,
         "BackupDatabase"},
        {"mnuTools2", "系统维护", "btnRestoreDB2", "数据库还原", "160", "子菜单-数据库备份还原", K::Command,
         "RestoreDatabase"},
        {"mnuTools2", "系统维护", "btnLog2", "系统日志", "162", "子菜单-系统日志", K::Command, "ShowLogForm"},

        // The middleware windows: shown once the middleware module registers their commands.
        {"mnuHelp2", "档案基本信息", "btnOnline2", "在线用户", "", "", K::Command, "ShowOnlineUsers"},
        {"mnuHelp2", "档案基本信息", "btnSoftHelp2", "使用帮助", "", "", K::Command, "ShowHelp"},
        {"mnuHelp2", "档案基本信息", "btnAbout2", "关于", "", "", K::Command, "ShowAboutBox"},

        {"", "", "spSkinSpeedButton1", "打开项目", "", "", K::Command, "OpenProjectList"},
        {"", "", "spSkinSpeedButton2", "材料库", "", "", K::Command, "ShowMatManForm"},
        {"", "", "btnExit2", "退出系统", "106", "子菜单-退出系统", K::Command, "Exit"},
    };
    return commands;
}

const QList<TPopupItem> &PopupItems()
{
    static const QList<TPopupItem> items = {
        {"pmnuJG", "btnPartyAMat2", "甲供材入库", K::Tab, "甲供材入库"},
        {"pmnuJG", "btnPartyAMatReturn2", "甲供材退货", K::Tab, "甲供材退货"},
        {"pmnuJG", "btnPartyAReceiveMat2", "甲供材出库", K::Tab, "甲供材出库"},
        {"pmnuJG", "btnPartyAMatBack2", "甲供材返料归库", K::Tab, "甲供材返库"},
        {"pmnuJG", "btnPartyARecList11", "甲供材单据查询", K::Tab, "甲供材单据查询"},
        {"pmnuCostAnalysis", "btnMatDetailCost", "材料成本分析明细", K::Tab, "材料成本分析明细"},
        {"pmnuCostAnalysis", "btnMatTypeCost", "材料大类成本分析", K::Tab, "材料大类成本分析"},
        {"pmnuCostAnalysis", "btnProjectSumCost", "公司工程成本汇总", K::Tab, "公司工程成本汇总"},
        {"pmnuCostAnalysis", "btnProSettlement", "工程结算", K::Tab, "工程结算"},
        {"pmnuCostAnalysis", "btnProMatConsume", "工程耗料查询", K::Tab, "工程耗料查询"},
        {"pmnuCostAnalysis", "btnResInLib", "入库汇总", K::Tab, "入库汇总"},
        {"pmnuCostAnalysis", "btnResOutLib", "领料汇总", K::Tab, "领料汇总"},
        {"pmnuZZCL", "btnLeaseOut2", "材料租出", K::Tab, "材料租出"},
        {"pmnuZZCL", "btnLeaseOutBack2", "材料租出归还", K::Tab, "材料租出归还"},
        {"pmnuZZCL", "btnLeaseIn2", "材料租入", K::Tab, "材料租入"},
        {"pmnuZZCL", "btnLeaseInBack2", "材料租入归还", K::Tab, "材料租入归还"},
        {"pmnuZZCL", "btnLeaseStop2", "材料租赁报停", K::Tab, "材料租赁报停"},
        {"pmnuZZCL", "btnLeaseOtherFee2", "材料租赁其他费用", K::Tab, "材料租赁其他费用"},
        {"pmnuZZCL", "btnLeaseJS2", "租赁结算信息", K::Tab, "租赁结算信息"},
        {"pmnuZZCL", "btnRentalSingle2", "租费单", K::Tab, "材料租费单"},
        {"pmnuZZCL", "btnZJD2", "材料折旧单", K::Tab, "材料折旧单"},
        {"pmnuZZCL", "btnJYD2", "材料借用单", K::Tab, "工具借用单"},
        {"pmnuZZCL", "btnGHD2", "材料归还单", K::Tab, "工具归还单"},
        {"pmnuZZCL", "btnJYGH", "工具借用归还往来账", K::Tab, "工具借用归还往来账"},
        {"pmnuSJCL", "N4", "供应商数据处理", K::Command, "ShowSuppDataTool"},
        {"pmnuSJCL", "N5", "财务数据处理", K::Command, "ShowFinanceDataTool"},
        {"pmnuSJCL", "S1", "SQL", K::Command, "ShowSQLForm"},
        {"pmnuExchange", "mnuDownBasicData", "更新全部基础数据到本机", K::Command, "DownloadBasicData"},
        {"pmnuExchange", "mnuUpBasicData", "上传基础数据到服务器", K::Command, "UploadBasicData"},
        {"pmnuExchange", "mnuDownDocData", "下载业务数据到本机", K::Command, "DownloadDocData"},
        {"pmnuExchange", "mnuUpDocData", "上传业务数据到服务器", K::Command, "UploadDocData"},
        {"pmnuCloud", "mnuCloudMat", "材料库", K::Command, "ShowCloudMaterials"},
        {"pmnuCloud", "mnuCloudSupplier", "供应商", K::Command, "ShowCloudSuppliers"},
    };
    return items;
}

const QList<TRightOnly> &DefaultTabRights()
{
    static const QList<TRightOnly> rights = {
        {"17001", "工程打开默认显示-材料预算单"},   {"17002", "工程打开默认显示-材料申请采购"},
        {"17003", "工程打开默认显示-材料采购计划"}, {"17004", "工程打开默认显示-材料采购合同"},
        {"17005", "工程打开默认显示-材料入库单"},   {"17006", "工程打开默认显示-材料退货单"},
        {"17007", "工程打开默认显示-材料领料单"},   {"17008", "工程打开默认显示-材料返料单"},
        {"17009", "工程打开默认显示-收付款单查询"},
    };
    return rights;
}

const QList<TMainCommand> &HiddenItems()
{
    static const QList<TMainCommand> items = {};
    return items;
}

const QList<const char *> &MaintenanceOnlyControls()
{
    static const QList<const char *> names = {"btnSQL2", "btnCloud"};
    return names;
}

const QList<TPopupItemRight> &PopupItemRights()
{
    static const QList<TPopupItemRight> rights = {
        {"btnMatDetailCost", "141"},
        {"btnMatTypeCost", "142"},
        {"btnProjectSumCost", "143"},
        {"btnProSettlement", "145"},
        {"btnResInLib", "145-2"},
        {"btnResOutLib", "145-1"},
        {"N4", "1693"},
        {"N5", "1694"},
        {"S1", "1698"},
        // the exchange replaces data here: the rights of initialising basic and business data
        {"mnuDownBasicData", "168"},
        {"mnuUpBasicData", "168"},
        {"mnuDownDocData", "169"},
        {"mnuUpDocData", "169"},
    };
    return rights;
}

QStringList MainCommandRights(const QString &controlName)
{
    QStringList rights;
    for (const TMainCommand &cmd : MainCommands()) {
        if (controlName != QLatin1String(cmd.name))
            continue;
        for (const TMainPage &page : MainPages())
            if (qstrcmp(page.name, cmd.page) == 0 && *page.right)
                rights << QString::fromUtf8(page.right);
        if (*cmd.right)
            rights << QString::fromUtf8(cmd.right);
    }
    return rights;
}

const QList<const char *> &RightsRegistrationOrder()
{
    static const QList<const char *> names = {
        "mnuItemMan2",
        "btnNewItem2",
        "btnOpenItemInfo2",
        "btnNewLib2",
        "btnOpenLibInfo2",
        "btnExit2",
        "mnuBudgetMan2",
        "btnBudgetPlan2",
        "btnBudgetReal2",
        "mnuPurchaseMan2",
        "btnPurchaseRequisition2",
        "btnPurReqCompare2",
        "btnPriceAnalysis2",
        "btnPurchase2",
        "btnProcurementSummary2",
        "btnPurContract2",
        "btnPurContractSearch2",
        "btnPurContractCompare2",
        "mnuApplyMan2",
        "btnMatStorage2",
        "btnMatReturn2",
        "btnReceiveMat2",
        "btnMatBack2",
        "btnAllocationOut2",
        "btnAllocationIn2",
        "btnDirectInOut2",
        "btnLossRec2",
        "btnWarnProRes2",
        "btnRecDetailQuery2",
        "mnuLeaseMan2",
        "mnuPartyAMan2",
        "mnuStockMan2",
        "btnStockMatInfo2",
        "btnSearchProStock2",
        "btnStockCount2",
        "btnRegRes2",
        "btnMonthlyByLib2",
        "btnProSettlement2",
        "mnuCostAnalysisMan2",
        "btnMatDetailCost2",
        "btnMatTypeCost2",
        "btnProjectSumCost2",
        "btnMaterialCosts2",
        "btnResOutLib2",
        "btnResInLib2",
        "tsOtherMan",
        "btnOtherFeeMan2",
        "btnJXMan2",
        "mnuPayMan2",
        "btnPayNewRec2",
        "btnAddPayAdvances2",
        "btnPayRec2",
        "btnSupplierPayRec2",
        "btnDZFlag",
        "btnSupplierReg",
        "mnuBasicMan2",
        "btnMatMan2",
        "btnEmployyMan2",
        "btnSuppliersMan2",
        "mnuTools2",
        "btnRights2",
        "btnSysUserMan2",
        "btnAuditFlow2",
        "btnChangePwd2",
        "btnBackUp2",
        "btnLog2",
        "btnAppOption2",
        "btnClearBasicData2",
        "btnClearRecTable2",
        "btnClearRes2",
        "btnQuickData2",
    };
    return names;
}

} // namespace senvara::shell
