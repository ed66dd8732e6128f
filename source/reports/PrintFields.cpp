/*
 * Builds one list of print descriptions, each pairing a template key with the field names its
 * master and detail datasets carry. Rows of a constant table are expanded per report code, looked
 * up for their template and dataset names, and completed with common fields; the purchase order,
 * the document kinds and the ledger are appended after them. The list is built once, on first use,
 * and then only read, so references to it stay valid. Lookup by key scans it and hands out copies.
 */
#include "reports/PrintFields.h"

#include "reports/RptDocumentReceipt.h"
#include "reports/RptGridReports.h"
#include "reports/RptResDetailReceipt.h"

namespace senvara::reports {

namespace {

// What a window sends with a report code: its print variables and its line grid's column captions, each
// list ";"-separated, in the order the window sends them.
struct TWindowPrint {
    // An initializer_list only refers to its array. The rows are initialised in place at namespace
    // scope, so the arrays live as long as the table; a row put together inside a function and
    // returned would be left pointing at a dead array.
    std::initializer_list<int> codes;
    const char *caller;
    const char *variables;
    // May be "" for a print without a line grid, as for codes 104 and 105.
    const char *columns;
};

// clang-format off
const TWindowPrint kWindowPrints[] = {
    {{312, 313, 33, 331}, "材料入库 / 甲供材入库",
     "入库单号;原始单号;单据名称;经办人;入库日期;供应商;备注;发票号;编制日期;仓库号;仓库名;材料金额;运杂费;制单员;审批信息;"
     "工程编号;工程名称",
     "序号;ResID;材料编号;材料名称;规格;单位;材料类别;品牌;仓库号;数量;单价;State;金额;备注;综合评价;评价备注"},
    {{412, 413, 4121, 4131}, "材料退货 / 甲供材退货",
     "退货单号;原始单号;单据名称;经办人;退货日期;供应商;备注;发票号;编制日期;仓库号;仓库名;材料金额;运杂费;制单员;审批信息;"
     "工程编号;工程名称",
     "序号;ResID;材料编号;材料名称;规格;单位;材料类别;品牌;仓库号;数量;单价;State;折扣;金额;备注;批次编号"},
    {{512, 513, 5121, 5131}, "领料出库 / 甲供材出库",
     "领料单号;原始单号;单据名称;经办人;出库日期;领料人;备注;施工部位;仓库号;仓库名;领料部门;材料金额;制单员;工程编号;工程名称;"
     "审批信息",
     "序号;材料编号;材料名称;规格;单位;材料类别;品牌;仓库号;领出数量;单价;金额;使用部位;RESID;DetailID;状态;批次编号;备注"},
    {{612, 613}, "返料归库",
     "返料单号;原始单号;单据名称;经办人;返料日期;返料人;备注;施工部位;仓库号;仓库名;领料部门;材料金额;制单员;工程编号;工程名称;"
     "审批信息",
     "序号;材料编号;材料名称;规格;单位;材料类别;品牌;仓库号;领出数量;返库数量;单价;金额;使用部位;备注;RESID;DetailID;批次编号;"
     "状态"},
    {{6121, 6131}, "甲供材返库",
     "返料单号;原始单号;单据名称;经办人;返料日期;返料人;备注;施工部位;仓库号;仓库名;领料部门;材料金额;制单员;工程编号;工程名称",
     "序号;材料编号;材料名称;规格;单位;材料类别;品牌;仓库号;领出数量;返库数量;单价;金额;使用部位;备注;RESID;DetailID;批次编号;"
     "状态"},
    {{73, 731}, "材料调拨出库",
     "调出单号;原始单号;单据名称;经办人;调出日期;备注;调拨类型;调出工程;调入工程;调出仓号;调入仓号;审批信息;制单员",
     "序号;材料编号;材料名称;规格;单位;材料类别;品牌;仓库号;数量;单价;金额;备注;RESID;DetailID;批次号;State"},
    {{76, 761}, "材料调拨入库",
     "调入单号;原始单号;单据名称;经办人;调入日期;备注;调拨类型;调出工程;调入工程;调出仓号;调入仓号;审批信息;制单员",
     "序号;材料编号;材料名称;规格;单位;材料类别;品牌;仓库号;数量;单价;金额;备注;RESID;DetailID;批次号;State"},
    {{111, 114}, "材料损耗",
     "损耗单号;原始单号;单据名称;经办人;损耗日期;备注;工程编号;工程名称;审批信息;制单员",
     "RESID;DetailID;序号;材料编号;材料名称;规格;单位;材料类别;品牌;仓库号;数量;单价;金额;备注;批次号;State"},
    {{811, 812}, "直进直出",
     "直进直出单号;原始单号;单据名称;入库单号;领料单号;领料人;供应商;开单日期;经办人;施工部位;入库日期;备注;领料日期;领料部门;"
     "工程编号;工程名称;审批信息;制单员",
     "序号;RESID;材料编号;材料名称;规格;单位;材料类别;品牌;仓库号;数量;单价;金额;DetailID;备注;使用部位;状态"},
    {{91, 911}, "材料盘点单",
     "项目名称;项目编号;盘点人;目标仓库;备注;盘点日期;单号;盘点单号;审批信息",
     "序号;材料编号;材料名称;规格;单位;库存数量;实际数量;平均价;实际金额;盈亏数量;ResID;盈亏金额"},
    {{91}, "材料盘点单列表 盘点单",
     "项目名称;项目编号;盘点人;目标仓库;备注;盘点日期;单号;盘点单号;审批信息",
     "序号;材料编号;材料名称;规格;单位;库存数量;实际数量;盘盈数量;平均价;实际金额"},
    {{92}, "材料盘点单列表 盘点单列表",
     "项目名称;盘点人;起始日期;终止日期",
     "盘点编号;盘点项目;盘点人;盘点时间;备注"},
    {{93}, "仓库库存信息",
     "仓库编号;仓库名称;勾选",
     "序号;编号;材料名称;规格;单位;材料类别;数量;单价;金额;所属仓库;备注;材料ID;修改时间"},
    {{94}, "工程库存信息",
     "工程编号;工程名称;勾选",
     "序号;编号;材料名称;规格;单位;材料类别;数量;单价;金额;所属仓库;备注;材料ID;修改时间"},
    {{1111, 1112}, "材料预算计划",
     "预算单号;原始单号;单据名称;经办人;编制日期;备注;审批信息;工程编号;工程名称;制单员",
     "序号;材料编号;材料名称;规格;单位;材料类别;品牌;标书数量;标书单价;标书金额;数量;单价;金额;ID;ResID;备注"},
    {{213, 214}, "申请采购",
     "申请单号;原始单号;单据名称;经办人;备注;编制时间;编制人;工程编号;工程名称;审批信息",
     "DetailID;RESID;序号;材料编号;材料名称;规格;单位;材料类别;品牌;数量;使用部位;使用时间;备注;Flag"},
    {{211, 212}, "材料采购计划",
     "采购单号;原始单号;采购单名称;编制日期;到货日期;备注;经办人;工程编号;工程名称;审批信息;制单员",
     "序号;材料编号;材料名称;规格;单位;材料类别;品牌;计划数量;计划单价;计划金额;主要供应商;ID;综合评分;detailID;Flag;备注"},
    {{26, 261, 262}, "材料采购合同",
     "合同编号;原始编号;合同名称;供应商;合同日期;备注;合同内容;编制日期;制单人;经办人;工程编号;工程名称;传真号;税号;开户行;"
     "银行帐号;审批信息",
     "DETAILID;ResID;序号;材料编号;材料名称;规格;单位;材料类别;品牌;数量;单价;金额;Flag;备注"},
    {{13}, "材料预算实况表 打印当前预算单",
     "序号;预算单号;预算名称;计划总金额;实用总金额;预算日期;经办人;备注",
     "材料信息序号;材料信息材料编号;材料信息材料名称;材料信息材料规格;材料信息材料单位;材料信息材料类别;数量标书数量;"
     "数量追加预算量;数量计划数量;数量调拨数量;数量应采购数量;数量计划采购数量;数量入库数量;数量未入库数量;单价计划单价;"
     "单价入库单价;金额计划金额;金额入库金额"},
    {{14}, "材料预算实况表 打印预算单列表",
     "预算单编号;预算单名称;经办人;编制起始日期;编制终止日期",
     "序号;预算单号;预算名称;计划总金额;实用总金额;预算日期;经办人;备注"},
    {{15}, "材料预算实况表 打印全部预算明细",
     "材料编号;材料名称;材料类别",
     "材料信息序号;材料信息材料编号;材料信息材料名称;材料信息材料规格;材料信息材料单位;材料信息材料类别;数量标书数量;"
     "数量追加预算量;数量计划数量;数量调拨数量;数量应采购数量;数量采购数量;数量到货数量;数量未到货数量;单价计划单价;"
     "单价到货单价;金额计划金额;金额到货金额"},
    {{124}, "库存结算 打印 A4",
     "仓库名称;起始日期;终止日期",
     "材料信息序号;材料信息材料编号;材料信息材料名称;材料信息规格;材料信息单位;材料信息材料类别;期初登记期初登记数量;"
     "期初登记期初登记单价;期初登记期初登记金额;入库入库数量;入库入库单价;入库入库金额;出库出库数量;出库出库单价;"
     "出库出库金额;退货退货数量;退货退货单价;退货退货金额;返料返料数量;返料返料单价;返料返料金额;调入调入数量;"
     "调入调入单价;调入调入金额;调出调出数量;调出调出单价;调出调出金额;损耗损耗数量;损耗损耗单价;损耗损耗金额;"
     "盘点盘盈数量;盘点盘盈单价;盘点盘盈金额;盘点盘亏数量;盘点盘亏单价;盘点盘亏金额;上期结存上期结存;"
     "上期结存上期结存单价;上期结存上期结存金额;本期结存本期结存;本期结存本期结存单价;本期结存本期结存金额;"
     "至本期至本期结存;至本期至本期结存单价;至本期至本期结存金额;当前库存现有库存;当前库存库存单价;当前库存库存金额"},
    {{23}, "采购计划汇总 当前采购单",
     "序号;采购日期;采购单号;采购名称;总金额;经办人;备注",
     "材料信息序号;材料信息材料编号;材料信息材料名称;材料信息材料规格;材料信息材料单位;材料信息材料类别;数量采购数量;数量到货数量;"
     "数量未到货数量;单价采购单价;单价到货单价;金额采购金额;金额到货金额"},
    {{24}, "采购计划汇总 采购单列表",
     "采购单编号;采购单名称;采购编制人;编制起始日期;编制终止日期",
     "序号;采购日期;采购单号;采购名称;总金额;经办人;备注;使用单位"},
    {{25}, "采购计划汇总 全部采购明细",
     "材料编号;材料名称",
     "材料信息序号;材料信息材料编号;材料信息材料名称;材料信息材料规格;材料信息材料单位;材料信息材料类别;数量采购数量;数量到货数量;"
     "数量未到货数量;单价采购单价;单价到货单价;金额采购金额;金额到货金额"},
    {{27}, "采购合同与入库对比 当前合同",
     "序号;合同编号;合同名称;供应商;日期",
     "序号;材料编号;材料名称;材料规格;材料单位;材料类别;品牌;合同数量;入库数量;数量差;合同单价;入库单价;单价价差;合同金额;"
     "入库金额;金额差价"},
    {{28}, "采购合同与入库对比 合同列表",
     "合同编号;合同名称;供应商;起始日期;结束日期",
     "序号;合同编号;合同名称;供应商;日期"},
    {{29}, "采购合同查询 当前合同",
     "序号;合同编号;合同名称;供应商;数量;总金额;日期",
     "序号;材料编号;材料名称;规格;单位;材料类别;品牌;数量;单价;金额"},
    {{30}, "采购合同查询 合同列表",
     "合同编号;原始编号;合同名称;供应商;起始日期;结束日期",
     "序号;合同编号;合同名称;供应商;数量;总金额;日期"},
    {{128}, "单据明细查询",
     "项目名称;单据类型;起始时间;终止时间;材料编号;材料名称;供应商",
     "序号;单据类型;单据编号;原始单号;单据名称;材料编号;材料名称;规格;单位;材料类别;批次编号;数量;单价;折扣;金额;品牌;"
     "仓库号;供应商;领料人;领料部门;经办人;编制人;日期;工程名称;明细-备注;单据-备注;施工部位;使用部位"},
    {{129}, "材料明细汇总查询",
     "项目名称;单据类型;起始时间;终止时间;材料名称;材料类别;施工部位",
     "明细ID;ResID;序号;所属单据;材料编号;材料名称;规格;单位;材料类别;数量;单价;金额;品牌;供应商;仓库号;使用部位"},
    // the borrowing document of the leasing module (its form is not built yet): the names its print is to send
    {{201, 202}, "材料借用单",
     "单号;原始单号;单据名称;经办人;日期;工程编号;工程名称;审批信息",
     "序号;ResID;材料编号;材料名称;规格;单位;材料类别;品牌;数量;单价;金额;备注;DetailID"},
    {{127}, "材料单价查询分析",
     "项目名称;材料编号;材料名称;材料类别;供应商;起始时间;终止时间",
     "序号;材料编号;材料名称;规格;单位;材料类别;项目名称;平均价;最高价;最低价;供应商;品牌;单价;时间"},
    // the payment list's "打印当前单据": the focused document row, the supplier's bank details and the document's own
    // texts; its lines from the detail grid (a receipt's and an advance's under the receipt captions)
    {{101}, "收付款单列表 付款单",
     "序号;单据类型;单据编号;发生日期;工程名称;往来单位;总金额;累计已付/收金额;本次付/收款金额;未付/收金额;预付总金额;"
     "冲抵金额;优惠金额;剩余金额;经办人;最后审批人;备注;项目名称;付款日期;本次付款总金额;传真号;税号;开户行;银行帐号;说明;"
     "用途;付款方式;付款类型;发票号;结算方式;付款百分比;审批信息",
     "序号;对应单据;单据总金额;已付金额;余额;本次付款金额;优惠金额;单据类型;备注;LaborCostsID;原始余额"},
    // the payment editor's "打印": its header fields, then the texts the list sends alike; its line grid
    {{101}, "付款单 打印",
     "单据编号;项目名称;往来单位;付款日期;付款方式;付款人;本次付款总金额;经办人;审批信息;传真号;税号;开户行;银行帐号;说明",
     "序号;对应单据;单据总金额;已付金额;余额;本次付款金额;优惠金额;单据类型;备注;LaborCostsID;原始余额;状态"},
    {{102, 103}, "收付款单列表 收款单 / 预付款单",
     "序号;单据类型;单据编号;发生日期;工程名称;往来单位;总金额;累计已付/收金额;本次付/收款金额;未付/收金额;预付总金额;"
     "冲抵金额;优惠金额;剩余金额;经办人;最后审批人;备注;项目名称;付款日期;本次付款总金额;传真号;税号;开户行;银行帐号;说明;"
     "用途;付款方式;付款类型;发票号;结算方式;付款百分比;审批信息",
     "序号;对应单据;单据总金额;已收金额;余额;本次收款金额;优惠金额;单据类型;备注;LaborCostsID;原始余额"},
    // the fee voucher list's "打印" and the project receipt list's "打印当前单据": the focused document's texts
    {{104}, "费用凭证管理 打印",
     "凭证单号;凭证摘要;费用类型;工程名称;往来单位;经办人;总金额;已付金额;未付金额;申请日期;付款日期;备注;状态;审批信息",
     ""},
    {{105}, "工程项目收款单列表 打印当前单据",
     "项目部;工程名称;付款单位;实际付款单位;合同金额;决算金额;完工进度;累计收款;本次申请进度款;实际收款日期;实际收款金额;状态;"
     "审批信息",
     ""},
    {{126}, "材料期初登记",
     "登记单号;仓库编号;经办人;登记日期;备注;工程编号;工程名称",
     "DetailID;ResID;序号;材料编号;材料名称;规格;单位;材料类别;品牌;仓库号;数量;单价;金额;备注"},
};
// clang-format on

QStringList Names(const char *list)
{
    // Skipping empty parts makes "" an empty list; otherwise it would yield one field with an
    // empty name. The literals hold Chinese text, so they have to be decoded as UTF-8.
    return QString::fromUtf8(list).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Yields one source per pair of row and code, in table order. A code listed in two rows, such as
// 91 or 101, gives two sources, because two windows print it with different fields. Must not call
// PrintSources(), whose static list is still being initialised while this runs.
QList<TPrintSource> BuildSources()
{
    QList<TPrintSource> sources;
    for (const TWindowPrint &w : kWindowPrints) {
        for (int code : w.codes) {
            // The table holds only field names; the template key and both dataset names come from
            // the entry found for the code. A code without an entry gives no source and no
            // message, so a new row has no effect until its codes can be found there.
            const TGridReportCode *entry = FindGridReportCode(code);
            if (!entry)
                continue;
            TPrintSource s;
            s.caller = QString::fromUtf8(w.caller);
            s.code = code;
            s.templateKey = QString::fromUtf8(entry->templateName);
            s.masterName = QString::fromUtf8(entry->masterName);
            s.detailName = QString::fromUtf8(entry->detailName);
            // For code 28 the master becomes "ID", its 5 variables and the 4 workspace names, 10
            // fields in all.
            s.master = QStringList{QStringLiteral("ID")} + Names(w.variables);
            // Names are compared exactly. A row that already lists a workspace variable keeps it
            // at its own place, and the name does not appear twice.
            for (const QString &v : WorkspacePrintVariables())
                if (!s.master.contains(v))
                    s.master << v;
            // For code 28 the detail becomes "ID", 5 columns and 9 boxes, 15 fields; for code 104,
            // with no columns, it is "ID" and the 9 boxes.
            s.detail = QStringList{QStringLiteral("ID")} + Names(w.columns);
            for (int k = 1; k <= 9; ++k)
                s.detail << QString::number(k); // the amount boxes
            sources << s;
        }
    }
    // the purchase order layout: the purchase plan's print header, its lines from the database
    TPrintSource order;
    // Written out by hand because its detail fields come from PurchaseOrderDetailFields() and not
    // from a caption list; no "ID" or amount boxes are added to them here. dataKind stays -1,
    // which marks it as a print by report code.
    order.caller = QStringLiteral("采购定单");
    order.code = 2121;
    order.templateKey = QStringLiteral("采购定单");
    order.masterName = QStringLiteral("采购定单");
    order.detailName = QStringLiteral("采购定单明细");
    // The header names are those of codes 211 and 212 and have to change together with that row.
    // The workspace names are appended without a duplicate check, which holds as long as none of
    // them is among the header names.
    order.master = QStringList{QStringLiteral("ID")} +
                   Names("采购单号;原始单号;采购单名称;编制日期;到货日期;备注;经办人;工程编号;工程名称;审批信息;制单员") +
                   WorkspacePrintVariables();
    order.detail = PurchaseOrderDetailFields();
    sources << order;
    // These descriptions are taken over as DocumentPrintSource returns them; neither workspace
    // variables nor amount boxes are added to them here.
    for (int kind : {1, 2, 3, 4, 7})
        sources << DocumentPrintSource(kind);
    TPrintSource ledger;
    ledger.caller = QStringLiteral("材料明细账打印");
    // code stays 0, so only the data kind tells this print from the others.
    ledger.dataKind = 8;
    ledger.templateKey = QStringLiteral("材料明细账");
    ledger.masterName = QStringLiteral("材料表");
    ledger.detailName = QStringLiteral("明细表");
    // Both lists are used exactly as the ledger report supplies them, so a field added there shows
    // up here without a change.
    ledger.master = ResDetailMasterFields();
    ledger.detail = ResDetailDetailFields();
    sources << ledger;
    return sources;
}

} // namespace

// The order of the names matters: it is the order in which they are appended to each master list.
// The reference stays valid until the program ends.
const QStringList &WorkspacePrintVariables()
{
    // A function-local static is ready whenever it is first asked for, also when that happens in
    // the middle of building the list of PrintSources().
    static const QStringList names = {QStringLiteral("操作员"), QStringLiteral("建设地点"), QStringLiteral("项目经理"),
                                      QStringLiteral("仓库负责人")};
    return names;
}

const QList<TPrintSource> &PrintSources()
{
    // Built on the first call and shared by the later ones. C++ makes this initialisation safe
    // against two threads arriving at once, but entering it again from BuildSources would be
    // undefined.
    static const QList<TPrintSource> sources = BuildSources();
    return sources;
}

// Matches the key exactly, case included, and keeps the order of the full list; an unknown key
// gives an empty list. Several results are normal: both rows with code 91 look up the same entry
// and so get the same key, yet one sends 盈亏数量 and the other 盘盈数量. A caller checking a template has
// to look at every result, not just the first.
QList<TPrintSource> PrintSourcesOfKey(const QString &key)
{
    QList<TPrintSource> out;
    for (const TPrintSource &s : PrintSources())
        if (s.templateKey == key)
            out << s;
    return out;
}

} // namespace senvara::reports
