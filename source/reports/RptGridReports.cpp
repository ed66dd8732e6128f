/*
 * Maps a numeric report code to a row of names and turns that row into a prepared print.
 * FindGridReportCode looks up the row, and TRptGridReport uses it to choose the template, fill the
 * two target tables from the source grid, find the column that holds the document number and
 * register both tables under the row's names. One code runs a query of its own instead of using
 * the grid. TRptWGInfo stands apart from the codes: its names, template file and statements have
 * to be on the object before PrepareData runs.
 */
#include "reports/RptGridReports.h"

#include "platform/report/ReportTemplate.h"

using namespace senvara::platform;

namespace senvara::reports {

// Some codes differ only in their template: 312 and 313 both offer 入库表 and 入库明细表 with the same log
// keys, one on the A4 paper and one on the three-part paper. A dataset name changed in one row has
// to be changed in its twin as well.
const std::vector<TGridReportCode> &GridReportCodes()
{
    // After the code and a TRpt name, each row gives the template name, the master and detail
    // dataset names, the way the report is prepared and the log key candidates, parted by
    // semicolons. The rows are not in numeric order (127 follows 1281), so the lookup scans them,
    // and a repeated code would never be reached behind its first row.
    static const std::vector<TGridReportCode> codes = {
        {11, "TRptTreeListBudgetDetail", "分类查询预算单", "分类查询预算单表", "分类查询预算单细表",
         TGridReportKind::Standard, "预算单号"},
        {12, "TRptTreeListBudgetList", "分类查询预算列表", "分类查询预算条件", "分类查询预算列表",
         TGridReportKind::Standard, ""},
        {13, "TRptTreeListBudgetRealRec", "预算实况预算单", "预算实况预算单", "预算实况预算单明细",
         TGridReportKind::Standard, "预算单号"},
        {14, "TRptTreeListBudgetRealList", "预算实况预算单列表", "预算实况预算单列表信息", "预算实况预算单列表",
         TGridReportKind::Standard, ""},
        {15, "TRptTreeListBudgetRealDetail", "预算实况预算明细", "预算实况预算查询条件", "预算实况预算明细表",
         TGridReportKind::Standard, ""},
        {21, "TRptTreeListPurChaseDetail", "分类查询采购单", "分类查询采购单表", "分类查询采购单细表",
         TGridReportKind::Standard, "采购单号"},
        {22, "TRptTreeListPurChaseList", "分类查询采购列表", "分类查询采购条件", "分类查询采购列表",
         TGridReportKind::Standard, ""},
        {23, "TRptTreeListPurChaseSumRec", "采购计划汇总采购单", "采购计划汇总采购单", "采购计划汇总采购单明细",
         TGridReportKind::Standard, "采购单号"},
        {24, "TRptTreeListPurChaseSumList", "采购计划汇总列表", "采购计划汇总列表信息", "采购计划汇总采购单列表",
         TGridReportKind::Standard, ""},
        {25, "TRptTreeListPurChaseSumDetail", "采购计划汇总采购明细", "采购计划汇总采购查询条件",
         "采购计划汇总采购明细表", TGridReportKind::Standard, ""},
        {26, "TRptTreeListPurChaseContractRec", "采购合同表", "采购合同", "采购合同明细", TGridReportKind::Standard,
         "合同编号;合同单号"},
        {27, "TRptTreeListPurChaseContractInLib", "采购合同入库对比表", "采购合同入库对比", "采购合同入库对比明细",
         TGridReportKind::Standard, ""},
        {28, "TRptTreeListPurChaseContractInLibList", "采购合同入库对比列表", "采购合同入库对比条件",
         "采购合同入库对比列表", TGridReportKind::Standard, ""},
        {29, "TRptTreeListPurChaseContractSearch", "采购合同查询表", "采购合同查询表", "采购合同查询表明细",
         TGridReportKind::Standard, ""},
        {30, "TRptTreeListPurChaseContractSearchList", "采购合同查询列表", "采购合同查询条件", "采购合同查询列表明细",
         TGridReportKind::Standard, ""},
        {31, "TRptTreeListInLibDetail", "分类查询入库单", "分类查询入库单表", "分类查询入库单细表",
         TGridReportKind::Standard, "入库单号"},
        {32, "TRptTreeListInLIbList", "分类查询入库列表", "分类查询入库条件", "分类查询入库列表",
         TGridReportKind::Standard, ""},
        {33, "TRptTreeListPartyAMatRec", "甲供材入库表", "甲供材入库表", "甲供材入库明细表", TGridReportKind::Standard,
         "入库单号;InLibNo"},
        {41, "TRptTreeListMatsReturnDetail", "分类查询退货单", "分类查询退货表", "分类查询退货细表",
         TGridReportKind::Standard, "退货单号"},
        {42, "TRptTreeListMatsReturnList", "分类查询退货列表", "分类查询退货条件", "分类查询退货列表",
         TGridReportKind::Standard, ""},
        {43, "TRptTreeListPartyAMatsReturn", "甲供材退货表", "甲供材退货表", "甲供材退货明细表",
         TGridReportKind::Standard, "退货单号"},
        {51, "TRptTreeListOutLibDetail", "分类查询出库单", "分类查询出库表", "分类查询出库细表",
         TGridReportKind::Standard, "领料单号"},
        {52, "TRptTreeListOutLibList", "分类查询出库列表", "分类查询出库条件", "分类查询出库列表",
         TGridReportKind::Standard, ""},
        {61, "TRptTreeListBackMatDetail", "分类查询归库单", "分类查询归库表", "分类查询归库细表",
         TGridReportKind::Standard, "返料单号;归库单号"},
        {62, "TRptTreeListBackMatList", "分类查询归库列表", "分类查询归库条件", "分类查询归库列表",
         TGridReportKind::Standard, ""},
        {71, "TRptTreeListAllocationDetail", "分类查询调拨单", "分类查询调拨表", "分类查询调拨细表",
         TGridReportKind::Standard, "调拨单号"},
        {72, "TRptTreeListAllocationList", "分类查询调拨列表", "分类查询调拨条件", "分类查询调拨列表",
         TGridReportKind::Standard, ""},
        {73, "TRptTreeListAllocationOutList", "调拨出库表", "调拨出库表", "调拨出库表明细", TGridReportKind::Standard,
         "调出单号;调拨单号"},
        {74, "TRpttlAllocationOutRec", "分类查询调拨出库表", "分类查询调拨出库表", "分类查询调拨出库表明细",
         TGridReportKind::Standard, "调拨单号"},
        {75, "TRpttlAllocationOutRecList", "分类查询调拨出库列表", "分类查询调拨出库条件", "分类查询调拨出库列表",
         TGridReportKind::Standard, ""},
        {76, "TRptTreeListAllocationInList", "调拨入库表", "调拨入库表", "调拨入库表明细", TGridReportKind::Standard,
         "调入单号;调拨单号"},
        {77, "TRpttlAllocationInRec", "分类查询调拨入库表", "分类查询调拨入库表", "分类查询调拨入库表明细",
         TGridReportKind::Standard, "调拨单号"},
        {78, "TRpttlAllocationInRecList", "分类查询调拨入库列表", "分类查询调拨入库条件", "分类查询调拨入库列表",
         TGridReportKind::Standard, ""},
        {81, "TRptTreeListDirectInOutDetail", "分类查询直进直出单", "分类查询直进直出表", "分类查询直进直出细表",
         TGridReportKind::Standard, "直进直出单号"},
        {82, "TRptTreeListDirectInOutList", "分类查询直进直出列表", "分类查询直进直出条件", "分类查询直进直出列表",
         TGridReportKind::Standard, ""},
        {91, "TRptTreeListStockCountRecDetail", "盘点单", "盘点单", "盘点单明细表", TGridReportKind::Standard,
         "盘点单号"},
        {92, "TRptTreeListStockCountRecList", "盘点单列表", "盘点单", "盘点单明细表", TGridReportKind::Standard,
         "盘点单号"},
        {911, "TRptTreeListStockCountRecDetail_SL", "盘点单-三联", "盘点单", "盘点单明细表", TGridReportKind::Standard,
         "盘点单号"},
        {93, "TRptTreeListStockCountList", "库存列表", "库存查询条件", "库存列表", TGridReportKind::Standard, ""},
        {94, "TRptTreeListProStockCountList", "工程库存列表", "工程库存查询条件", "工程库存列表",
         TGridReportKind::Standard, ""},
        {101, "TRptTreeListPayment", "付款单", "付款单", "付款单明细", TGridReportKind::Standard,
         "付款单号;单据编号;单号"},
        {102, "TRptTreeListCollection", "收款单", "收款单", "收款单明细", TGridReportKind::Standard,
         "收款单号;单据编号;单号"},
        {103, "TRptTreeListPayAdvances", "预付款单", "付款单", "付款单明细", TGridReportKind::Standard,
         "付款单号;单据编号;单号"},
        {104, "TRptProofRec", "费用凭证", "费用凭证", "费用凭证明细", TGridReportKind::Standard, "凭证单号"},
        {105, "TRptProjectBilling", "工程项目收款单", "工程项目收款单", "工程项目收款单明细", TGridReportKind::Standard,
         ""},
        {111, "TRptTreeListLossList", "材料损料表", "损料表", "损料表明细", TGridReportKind::Standard,
         "损耗单号;损料单号;单号"},
        {112, "TRpttlLossRec", "分类材料损料表", "分类损料表", "分类损料表明细", TGridReportKind::Standard,
         "损料单号;单号"},
        {113, "TRpttlLossRecList", "分类材料损料列表", "分类损料条件", "分类损料列表", TGridReportKind::Standard, ""},
        {114, "TRptTreeListLossList_SL", "材料损料表-三联", "损料表", "损料表明细", TGridReportKind::Standard,
         "损耗单号;损料单号;单号"},
        {121, "TRptCostMatDetail", "材料成本分析明细", "查询条件", "材料成本分析明细", TGridReportKind::Standard, ""},
        {122, "TRptCostMatType", "材料大类成本分析", "查询条件", "材料大类成本分析", TGridReportKind::Standard, ""},
        {123, "TRptCostProject", "公司工程成本汇总", "查询条件", "公司工程成本汇总", TGridReportKind::Standard, ""},
        {124, "TRptLibMonthly", "仓库结算", "仓库结算", "仓库结算明细表", TGridReportKind::Standard, ""},
        {126, "TRptMatReg", "期初登记", "期初登记", "明细表", TGridReportKind::Standard, "登记单号;单号"},
        {128, "TRptRecDetailQuery", "单据明细查询", "查询条件", "单据明细查询", TGridReportKind::Standard, ""},
        {129, "TRptResDetailSum", "材料明细汇总查询", "查询条件", "材料明细汇总查询", TGridReportKind::Standard, ""},
        {1271, "TRptResInLibTotal", "入库汇总", "查询条件", "入库汇总", TGridReportKind::Standard, ""},
        {1281, "TRptResOutLibTotal", "领料汇总", "查询条件", "领料汇总", TGridReportKind::Standard, ""},
        {127, "TRptPriceAnalysis", "单价分析表", "单价分析表", "明细表", TGridReportKind::FixedFile, ""},
        {201, "TRptMatBorrow", "借用单", "表头", "明细表", TGridReportKind::FixedFile, "单号"},
        {202, "TRptMatBorrow_SL", "借用单-三联", "表头", "明细表", TGridReportKind::FixedFile, "单号"},
        {211, "TRptPurChaseRec", "采购计划表", "材料采购计划单", "材料采购计划明细", TGridReportKind::Standard,
         "采购单号"},
        {212, "TRptPurChaseRec_SL", "采购计划表-三联", "材料采购计划单", "材料采购计划明细", TGridReportKind::Standard,
         "采购单号"},
        {213, "TRptPurRequisitionRec", "申请采购单", "材料申请采购单", "材料申请采购明细", TGridReportKind::Standard,
         "申请单号"},
        {214, "TRptPurRequisitionRec_SL", "申请采购单-三联", "材料申请采购单", "材料申请采购明细",
         TGridReportKind::Standard, "申请单号"},
        {261, "TRptTreeListPurChaseContractRec_SL", "采购合同表-三联", "采购合同", "采购合同明细",
         TGridReportKind::Standard, "合同编号;合同单号"},
        {262, "TRptTreeListPurChaseContractRec_Contract", "采购合同表-合同", "采购合同", "采购合同明细",
         TGridReportKind::Standard, "合同编号;合同单号"},
        {311, "TRptTreeListPartyAInLibDetail", "甲供材分类查询入库单", "分类查询入库单表", "分类查询入库单细表",
         TGridReportKind::Standard, "入库单号"},
        {312, "TRptInLibRec", "入库表", "入库表", "入库明细表", TGridReportKind::Standard,
         "入库单号;InLibNo;销售单号;RecNo"},
        {313, "TRptInLibRec_SL", "入库表-三联", "入库表", "入库明细表", TGridReportKind::Standard,
         "入库单号;InLibNo;销售单号;RecNo"},
        {321, "TRptTreeListPartyAInLIbList", "甲供材分类查询入库列表", "分类查询入库条件", "分类查询入库列表",
         TGridReportKind::Standard, ""},
        {331, "TRptTreeListPartyAMatRec_SL", "甲供材入库表-三联", "甲供材入库表", "甲供材入库明细表",
         TGridReportKind::Standard, "入库单号;InLibNo"},
        {411, "TRptTreeListPartyAMatsReturnDetail", "甲供材分类查询退货单", "分类查询退货表", "分类查询退货细表",
         TGridReportKind::Standard, "退货单号"},
        {412, "TRptTreeListMatsReturnRec", "退货表", "退货表", "退货明细表", TGridReportKind::Standard,
         "退货单号;RecNo"},
        {413, "TRptTreeListMatsReturnRec_SL", "退货表-三联", "退货表", "退货明细表", TGridReportKind::Standard,
         "退货单号;RecNo"},
        {421, "TRptTreeListPartyAMatsReturnList", "甲供材分类查询退货列表", "分类查询退货条件", "分类查询退货列表",
         TGridReportKind::Standard, ""},
        {511, "TRptTreeListPartyAOutLibDetail", "甲供材分类查询出库单", "分类查询出库表", "分类查询出库细表",
         TGridReportKind::Standard, "领料单号"},
        {512, "TRptOutLibRec", "领料出库表", "领料出库表", "领料出库明细表", TGridReportKind::Standard, "领料单号"},
        {513, "TRptOutLibRec_SL", "领料出库表-三联", "领料出库表", "领料出库明细表", TGridReportKind::Standard,
         "领料单号"},
        {521, "TRptTreeListPartyAOutLibList", "甲供材分类查询出库列表", "分类查询出库条件", "分类查询出库列表",
         TGridReportKind::Standard, ""},
        {611, "TRptTreeListPartyABackMatDetail", "甲供材分类查询归库单", "分类查询归库表", "分类查询归库细表",
         TGridReportKind::Standard, "返料单号;归库单号"},
        {612, "TRptBackResRec", "返料表", "返料表", "返料明细表", TGridReportKind::Standard, "返料单号"},
        {613, "TRptBackResRec_SL", "返料表-三联", "返料表", "返料明细表", TGridReportKind::Standard, "返料单号"},
        {621, "TRptTreeListPartyABackMatList", "甲供材分类查询归库列表", "分类查询归库条件", "分类查询归库列表",
         TGridReportKind::Standard, ""},
        {731, "TRptTreeListAllocationOutList_SL", "调拨出库表-三联", "调拨出库表", "调拨出库表明细",
         TGridReportKind::Standard, "调出单号;调拨单号"},
        {761, "TRptTreeListAllocationInList_SL", "调拨入库表-三联", "调拨入库表", "调拨入库表明细",
         TGridReportKind::Standard, "调入单号;调拨单号"},
        {811, "TRptDirectInOutRec", "直进直出表", "直进直出单", "直进直出明细", TGridReportKind::Standard,
         "直进直出单号"},
        {812, "TRptDirectInOutRec_SL", "直进直出表-三联", "直进直出单", "直进直出明细", TGridReportKind::Standard,
         "直进直出单号"},
        {1111, "TRptBudgetRec", "预算表", "材料预算计划单", "材料预算计划明细单", TGridReportKind::NeedsGrid,
         "预算单号"},
        {1112, "TRptBudgetRec_SL", "预算表-三联", "材料预算计划单", "材料预算计划明细单", TGridReportKind::Standard,
         "预算单号"},
        // the sale and the sales return: papers of their own (the stock-in's and the return's read 入库单号, 供应商)
        {1412, "TRptSaleRec", "销售单", "销售单", "销售明细表", TGridReportKind::Standard, "销售单号;RecNo"},
        {1413, "TRptSaleRec_SL", "销售单-三联", "销售单", "销售明细表", TGridReportKind::Standard, "销售单号;RecNo"},
        {1422, "TRptSalesReturnRec", "销售退货单", "销售退货单", "销售退货明细表", TGridReportKind::Standard,
         "退货单号;RecNo"},
        {1423, "TRptSalesReturnRec_SL", "销售退货单-三联", "销售退货单", "销售退货明细表", TGridReportKind::Standard,
         "退货单号;RecNo"},
        // the lease documents: a paper of their own each, A4 and three-part
        {1311, "TRptLeaseInRec", "租入单", "租入单", "租入明细表", TGridReportKind::Standard, "租入单号"},
        {1312, "TRptLeaseInRec_SL", "租入单-三联", "租入单", "租入明细表", TGridReportKind::Standard, "租入单号"},
        {1313, "TRptLeaseInBackRec", "租入归还单", "租入归还单", "租入归还明细表", TGridReportKind::Standard,
         "归还单号"},
        {1314, "TRptLeaseInBackRec_SL", "租入归还单-三联", "租入归还单", "租入归还明细表", TGridReportKind::Standard,
         "归还单号"},
        {1315, "TRptLeaseOutRec", "租出单", "租出单", "租出明细表", TGridReportKind::Standard, "租出单号"},
        {1316, "TRptLeaseOutRec_SL", "租出单-三联", "租出单", "租出明细表", TGridReportKind::Standard, "租出单号"},
        {1317, "TRptLeaseOutBackRec", "租出归还单", "租出归还单", "租出归还明细表", TGridReportKind::Standard,
         "租出单号"},
        {1318, "TRptLeaseOutBackRec_SL", "租出归还单-三联", "租出归还单", "租出归还明细表", TGridReportKind::Standard,
         "租出单号"},
        // a rent bill with its lines
        {1321, "TRptRentalSingle", "租费单", "租费单", "租费单明细", TGridReportKind::Standard, "租费单号"},
        // the machinery register's lists: the machines, a machine's records of one kind, the two summaries
        {1301, "TRptJXInfoList", "机械设备列表", "机械设备条件", "机械设备列表", TGridReportKind::Standard, ""},
        {1302, "TRptJXUse", "机械使用记录", "机械设备", "使用记录", TGridReportKind::Standard, ""},
        {1303, "TRptJXRepair", "机械维修记录", "机械设备", "维修记录", TGridReportKind::Standard, ""},
        {1304, "TRptJXZJ", "机械折旧记录", "机械设备", "折旧记录", TGridReportKind::Standard, ""},
        {1305, "TRptJXQTF", "机械其他费记录", "机械设备", "其他费用", TGridReportKind::Standard, ""},
        {1306, "TRptJXFuel", "机械加油记录", "机械设备", "加油记录", TGridReportKind::Standard, ""},
        {1307, "TRptJXUseSum", "机械设备使用汇总", "查询条件", "机械设备使用汇总", TGridReportKind::Standard, ""},
        {1308, "TRptJXTotal", "机械设备数量汇总", "查询条件", "机械设备数量汇总", TGridReportKind::Standard, ""},
        {2121, "TRptPurChaseRec_KTRVW", "采购定单", "采购定单", "采购定单明细", TGridReportKind::PurchaseOrder,
         "采购单号"},
        {4121, "TRptPartyAMatsReturnRec", "甲供材退货表1", "退货表", "退货明细表", TGridReportKind::Standard,
         "退货单号"},
        {4131, "TRptPartyAMatsReturnRec_SL", "甲供材退货表1-三联", "退货表", "退货明细表", TGridReportKind::Standard,
         "退货单号"},
        {5121, "TRptPartyAOutLibRec", "甲供材领料出库表", "领料出库表", "领料出库明细表", TGridReportKind::Standard,
         "领料单号"},
        {5131, "TRptPartyAOutLibRec_SL", "甲供材领料出库表-三联", "领料出库表", "领料出库明细表",
         TGridReportKind::Standard, "领料单号"},
        {6121, "TRptPartyABackResRec", "甲供材返料表", "返料表", "返料明细表", TGridReportKind::Standard, "返料单号"},
        {6131, "TRptPartyABackResRec_SL", "甲供材返料表-三联", "返料表", "返料明细表", TGridReportKind::Standard,
         "返料单号"},
    };
    return codes;
}

// The purchase order's line columns, in the order in which the query of PreparePurchaseOrder
// returns them, after a leading ID that the query does not select. A column added to the query
// belongs here at the same place.
const QStringList &PurchaseOrderDetailFields()
{
    static const QStringList fields = {
        QStringLiteral("ID"),    QStringLiteral("NAME"),  QStringLiteral("UNT"),       QStringLiteral("QUANTITY"),
        QStringLiteral("PRICE"), QStringLiteral("TOTAL"), QStringLiteral("REMARK"),    QStringLiteral("BRAND"),
        QStringLiteral("RESID"), QStringLiteral("SEQ"),   QStringLiteral("TENDERQTY"), QStringLiteral("BUDGETQTY"),
        QStringLiteral("PURQTY")};
    return fields;
}

// The pointer leads into the static list, so it stays valid for the whole run and must not be
// deleted. An unknown code gives null, which has to be tested before a TRptGridReport is built
// from the row.
const TGridReportCode *FindGridReportCode(int code)
{
    for (const auto &c : GridReportCodes())
        if (c.code == code)
            return &c;
    return nullptr;
}

// Picks the master column that names the printed document. Candidates are tried from left to right
// and the first one present wins: with 入库单号;InLibNo;销售单号;RecNo and a master that has only 销售单号 and
// RecNo, the result is 销售单号.
QString ResolveLogKey(const QString &candidates, TDataSet *master, bool batch)
{
    // A row without candidates ends here, before the batch fallback, so a list print such as code
    // 22 has no key even in a batch.
    if (!master || candidates.isEmpty())
        return {};
    for (const QString &c : candidates.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (master->FindField(c) >= 0)
            return c;
    // In a batch the second field stands in when no candidate fits. The count is checked first
    // because index 1 needs at least two fields.
    if (batch && master->FieldCount() > 1)
        return master->FieldDefs()[1].Name;
    return {};
}

TRptGridReport::TRptGridReport(const TGridReportCode &code, const TDataSetArray &targets)
    : TRptTreeListReceipt(targets), m_code(code)
{
    // The report's name is its template key, the three-part twins sharing their A4 member's ("库存列表", not
    // the name of its master table "库存查询条件").
    Title = QString::fromUtf8(code.templateName);
    // Only the title loses the suffix: 入库表-三联 becomes 入库表, three characters shorter, while
    // PrepareData still finds the template by the full name. Other suffixes, as in 采购合同表-合同, are
    // kept.
    if (Title.endsWith(QStringLiteral("-三联")))
        Title.chop(3);
}

// Fills the tables, then looks up the log key, then registers the datasets. Both tables are
// registered even when filling failed, so the return value is what tells the caller about it.
bool TRptGridReport::PrepareData()
{
    const QString name = QString::fromUtf8(m_code.templateName);
    // A FixedFile row names its template file, so the extension has to be added; the other kinds
    // hand the bare name over as a key. The choice concerns the template alone: FixedFile still
    // takes its data from the grid, through the default branch below.
    TemplatePath = m_code.kind == TGridReportKind::FixedFile
                       ? TemplatePathOfFile(name + QLatin1String(kReportTemplateExtension))
                       : TemplatePathOfKey(name);
    bool result = false;
    switch (m_code.kind) {
    case TGridReportKind::PurchaseOrder: result = PreparePurchaseOrder(); break;
    // Without a grid this kind fails at once; the && keeps PrepareFromGrid from being called with
    // null.
    case TGridReportKind::NeedsGrid: result = SourceGrid && PrepareFromGrid(Condition, SourceGrid); break;
    // Standard and FixedFile pass the grid on even when it is null and leave the outcome to
    // PrepareFromGrid.
    default: result = PrepareFromGrid(Condition, SourceGrid); break;
    }
    // Has to follow the fill, because the candidates are looked up among the master's columns. A
    // BatchHandler that is set marks the run as a batch.
    LogKeyField = ResolveLogKey(QString::fromUtf8(m_code.logKeys), MasterTable, bool(BatchHandler));
    AddDataSet(MasterTable, QString::fromUtf8(m_code.masterName));
    // The hidden fields belong to the detail, so they are attached to the last entry directly
    // after the detail was added; a dataset added in between would receive them instead. If the
    // detail was not added, nothing is attached, since the last entry would then be another
    // dataset.
    if (AddDataSet(DetailTable, QString::fromUtf8(m_code.detailName), GridDetailFields))
        ReportDataSets.back().HiddenFields = HiddenDetailFields;
    return result;
}

// Builds the order from the database: the plan's lines, each with the quantity the project
// budgeted for that material and the quantity the project's other purchase plans contain.
bool TRptGridReport::PreparePurchaseOrder()
{
    // Condition holds labelled header values here and not an SQL condition. The two labels read
    // below have to be spelled as they are in that text.
    const auto items = SplitHeaderText(Condition);
    const QString plan = HeaderValue(items, QStringLiteral("采购单号"));
    const QString project = HeaderValue(items, QStringLiteral("工程编号"));
    // The budget and purchase sums are grouped by material before they are joined, so an order
    // line stays one row; joined to raw budget lines it would appear once per match. The left
    // joins keep a line whose material has no budget or no other plan, with null in those columns.
    // COALESCE is needed because joining a text with null gives null, which would lose the name of
    // a material without a spec.
    const QString sql = QStringLiteral(
        "SELECT A.*, B.TENDERQTY, B.BUDGETQTY, C.PURQTY FROM "
        "(SELECT COALESCE(A.NAME,'') || COALESCE(A.SPEC,'') AS NAME, A.UNT, B.QUANTITY, B.PRICE, "
        "B.QUANTITY*B.PRICE AS TOTAL, B.REMARK, B.BRAND, B.RESID, B.SEQ "
        "FROM TBPURCHASEPLANDETAIL B, TBRESOURCE A WHERE B.PLANNO=? AND A.ID=B.RESID) A "
        "LEFT JOIN (SELECT B.RESID, SUM(B.TENDERQTY) AS TENDERQTY, SUM(B.QUANTITY) AS BUDGETQTY "
        "FROM TBBUDGETPLAN A, TBBUDGETPLANDETAIL B WHERE A.PRONO=? AND A.PLANNO=B.PLANNO GROUP BY B.RESID) B "
        "ON (A.RESID=B.RESID) "
        "LEFT JOIN (SELECT B.RESID, SUM(B.QUANTITY) AS PURQTY FROM TBPURCHASEPLAN A, TBPURCHASEPLANDETAIL B "
        "WHERE A.PRONO=? AND A.PLANNO<>? AND A.PLANNO=B.PLANNO GROUP BY B.RESID) C ON (A.RESID=C.RESID) "
        "ORDER BY A.SEQ");
    // The values follow the question marks in reading order: the plan for its lines, the project
    // for the budgets, then the project and the plan for the other purchases, where the plan is
    // excluded. If this plan orders 10 and two other plans of the project have 4 and 6 of the
    // material, PURQTY is 10 and not 20. The empty list stands where the master's values go;
    // Condition has none to bind.
    return PrepareFromSql(Condition, sql, {}, {plan, project, project, plan});
}

// The names, the template file, both statements and their values are read only in PrepareData, so
// they can be set at any time between construction and that call.
TRptWGInfo::TRptWGInfo(const TDataSetArray &targets) : TRptTreeListReceipt(targets) {}

bool TRptWGInfo::PrepareData()
{
    // ReportName serves as the title, as the name of the master dataset and, with 明细表 added, as
    // the name of the detail. Changing it therefore also changes the names a template has to refer
    // to.
    Title = ReportName;
    // The file name is used as it stands; unlike the FixedFile codes above, no extension is added.
    TemplatePath = TemplatePathOfFile(TemplateFile);
    const bool result = PrepareFromSql(MasterSQL, DetailSQL, MasterParams, DetailParams);
    // the site's statements: what the user's rights withhold of the kinds they read is blank
    AddStatementDataSet(MasterTable, ReportName, MasterSQL);
    // The detail is registered with its own statement, because it can read other kinds of document
    // than the master does and so have other fields withheld.
    AddStatementDataSet(DetailTable, ReportName + QStringLiteral("明细表"), DetailSQL);
    return result;
}

} // namespace senvara::reports
