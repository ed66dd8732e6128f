#pragma once
// The stock-in form's twins as data: the owner-supplied stock-in (甲供材入库), the return to supplier (材料退货)
// and the owner-supplied return (甲供材退货) are the stock-in form of their module with these captions, rights
// and print names; the bought stock-in keeps the form's own.
#include "document/DocModules.h"

#include <QList>
#include <QString>

namespace senvara::stockin {

struct TStockInRight {
    const char *code;
    const char *name;
    const char *mark; // "-1" group, "0" show/hide, "" disable
    // a command id; "price" / "amount": the module's figure right on the line grid's column, its code and name
    // those of the figure rights (document/FigureRights.h), none here; "": a right tested in code
    const char *target;
};

struct TStockInVariant {
    document::TDocModule module;
    const char *formCaption;   // "材料退货"
    const char *listTitle;     // "材料退货列表"
    const char *numberLabel;   // "退货单号*："
    const char *dateLabel;     // "退货日期*："
    const char *supplierLabel; // "供 应 商*：" or "甲方单位*："
    const char *numberVar;     // print variable of the number ("退货单号")
    const char *dateVar;       // print variable of the date ("退货日期")
    const char *dateFormat;    // "yyyy-MM-dd" or "yyyy年MM月dd日"
    const char *dateHint;      // "请选择退货日期! "
    bool amounts;              // the paid / received amounts are shown
    QList<TStockInRight> rights;
};

// The variant of a twin module; nullptr for the bought stock-in (and any other module).
const TStockInVariant *StockInVariant(document::TDocModule module);

} // namespace senvara::stockin
