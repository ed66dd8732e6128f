/*
 * Keeps the texts, date formats and rights in which the three twins differ as rows of one constant
 * table, and finds a row by its module. The form reads its configuration from the row instead of
 * branching on the module.
 */
#include "stock/in/StockInVariants.h"

namespace senvara::stockin {

using document::TDocModule;

// The table is built on the first call and lives until the program ends, so the returned pointer
// stays valid and must not be deleted. A code is not unique among the rights of a row: "331"
// stands for both "new" and "copynew", so a search by code can match several commands.
const TStockInVariant *StockInVariant(TDocModule module)
{
    // clang-format off
    static const QList<TStockInVariant> variants = {
        {TDocModule::PartyAStockIn, "甲供材入库", "甲供材入库列表", "入库单号*：", "入库日期*：", "甲方单位*：",
         "入库单号", "入库日期", "yyyy年MM月dd日", "请选择入库时间! ", true,
         {{"330", "甲供材入库", "-1", ""}, {"331", "新增", "", "new"}, {"331", "复制新增", "", "copynew"},
          {"332", "修改", "", "alter"}, {"333", "保存", "", "save"}, {"334", "删除", "", "delete"},
          {"336", "打印", "", "print4"}, {"336", "打印", "", "print3"}, {"337", "审核", "0", "audit"},
          {"337-1", "反审核", "0", "unaudit"}, {"338", "导出Excel", "", "exportexcel"},
          {"338-0", "材料明细重复", "", ""}, {"", "", "", "price"},
          {"", "", "", "amount"}}},
        {TDocModule::ReturnToSupplier, "材料退货", "材料退货列表", "退货单号*：", "退货日期*：", "供 应 商*：",
         "退货单号", "退货日期", "yyyy-MM-dd", "请选择退货日期! ", true,
         {{"260", "材料退货", "-1", ""}, {"261", "新增", "", "new"}, {"262", "修改", "", "alter"},
          {"263", "保存", "", "save"}, {"264", "删除", "", "delete"}, {"266", "打印", "", "print4"},
          {"266", "打印", "", "print3"}, {"266-1", "批量打印", "0", ""}, {"267", "审核", "0", "audit"},
          {"2671", "反审核", "0", "unaudit"}, {"268", "导出Excel", "", "exportexcel"}, {"268-1", "审核控制", "", ""},
          {"268-2", "材料明细重复", "", ""}, {"", "", "", "price"},
          {"", "", "", "amount"}}},
        {TDocModule::PartyAReturn, "甲供材退货", "甲供材退货列表", "退货单号*：", "退货日期*：", "甲方单位*：",
         "退货单号", "退货日期", "yyyy-MM-dd", "请选择退货日期! ", false,
         {{"340", "甲供材退货", "-1", ""}, {"341", "新增", "", "new"}, {"342", "修改", "", "alter"},
          {"343", "保存", "", "save"}, {"344", "删除", "", "delete"}, {"345", "打印", "", "print4"},
          {"345", "打印", "", "print3"}, {"346", "审核", "0", "audit"}, {"346-1", "反审核", "0", "unaudit"},
          {"347", "导出Excel", "", "exportexcel"}, {"347-0", "材料明细重复", "", ""},
          {"", "", "", "price"}, {"", "", "", "amount"}}},
    };
    // clang-format on
    for (const TStockInVariant &v : variants)
        if (v.module == module)
            return &v;
    // The bought stock-in ends here too, so a caller must test the pointer before it reads a
    // caption.
    return nullptr;
}

} // namespace senvara::stockin
