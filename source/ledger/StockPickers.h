#pragma once
// The stock pickers of the document forms: "库存列表" (the materials the open project holds, with their average
// batch price) and "材料库存信息" (the depots the user may browse, with their stock of one material).
#include "basedata/materials/MaterialTypes.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::ledger {

// One row of "库存列表": a project stock row (one per depot) with the project's average batch price of the
// material (none when its batches sum to 0 or less).
struct TStockListRow {
    QString ResID;
    QString ResNo;
    QString Name;
    QString Spec;
    QString Unt;
    QString ResType;
    double Quantity = 0;
    bool HasPrice = false;
    double AvgPrice = 0;
};

// The filters of "库存列表": material number, name and category, each matched anywhere (blank: no filter).
struct TStockListFilter {
    QString ResNo;
    QString Name;
    QString ResType;
};

// The project's materials in stock (quantity above 0); nothing for a blank project.
QList<TStockListRow> ProjectStockList(db::TIntfDbOp &db, const QString &proNo, const TStockListFilter &filter = {});

// Shows "库存列表" modally; each double-click hands one material (number, name, specification, unit, category;
// price and quantity 0) to onPick and the window stays open.
using TStockPicked = std::function<void(QWidget *sender, const materials::TResRecArray &materials)>;
void ShowStockListDialog(const QString &proNo, db::TIntfDbOp &db, const TStockPicked &onPick);

// One row of "材料库存信息".
struct TDepotStockRow {
    QString LibNo;
    QString Name;
    QString Workers;
    QString Tel;
    QString Address;
    QString Remark;
    double Quantity = 0; // 0 where the depot has no stock row of the material
};

// Every depot the user may browse with its stock of the material, smallest stock first.
QList<TDepotStockRow> DepotStockOfMaterial(db::TIntfDbOp &db, const QString &resId, const QString &userName);

// Shows "材料库存信息" modally; true when the user confirmed, with the chosen depot and its stock (an empty
// depot when no row was focused).
bool ShowResLibStockDialog(db::TIntfDbOp &db, const QString &resId, const QString &userName, QString &libNo,
                           double &quantity);

} // namespace senvara::ledger
