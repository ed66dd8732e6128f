#pragma once
// "材料单价查询分析": at what prices each material was bought. For every material (per project when split by
// project) its average, highest and lowest purchase price, and every distinct price it was bought at (per supplier
// when split by supplier) with the brand and the days of the stock-ins at that price. Reads the stock-in documents
// only, in one statement; the grouping is done here, in one pass over the lines with hash maps.
//
// What counts:
//   bought lines      stock-in lines (tbInLib KIND 1, bought and owner-supplied alike) whose quantity is not 0,
//                     at the line's PRICE (before any discount); they give the highest and lowest price and the
//                     listed prices;
//   returns           lines of returns to the supplier (KIND 2) are taken off: the average price is the amount of
//                     the bought lines less the returned amount over the bought quantity less the returned quantity
//                     (0 when that quantity is 0), as every purchasing query nets stock-in and returns;
//   projects          the projects the cost analyses cover for the same viewer (CostProjects, one rule in every
//                     view): with a chosen project the project and the enabled projects below it, otherwise every
//                     enabled project reached from the top of the tree; only projects the viewer may see (a browse
//                     list that is empty or names the user as a whole entry, or the right "1695"), and nothing
//                     below a project the viewer may not see (a looping tree still ends);
//   period            whole days, from Begin 00:00 to before the day after End;
//   categories        the chosen category and every category below it (a looping tree still ends);
//   number, name      anywhere in the material's number or name, case ignored, "%" and "_" literal.
// With the split by supplier, lines whose supplier the register no longer has list no price (they still count in
// the average, highest and lowest price); a material with only such lines has no row.
#include "settlement/CostAnalysisMan.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::settlement {

// The criteria of one search.
struct TPriceSearchRec {
    QString ProNo;      // blank: every project the user may see
    QString ResName;    // blank: any
    QString ResNo;      // blank: any
    QString CategoryId; // blank: any; otherwise the category with its sub-categories
    bool Dates = false; // false: every date
    QDate Begin, End;
    bool BySupplier = false; // "区分供应商"
    bool ByProject = false;  // "区分项目"
    QString SupplierId;      // blank: every supplier
    TProjectViewer Viewer;   // whose name and rights decide which projects count
};

// One row of the grid: one distinct price of a material (of a project, of a supplier).
struct TPriceRow {
    int Seq = 0; // the material's number in the result: the rows of one material [of one project] share it
    QString ResID, ResNo, Name, Spec, Unt, ResType;
    QString ProNo, ProName; // with the split by project
    double AvgPrice = 0, MaxPrice = 0, MinPrice = 0;
    QString SupplierId, Supplier; // with the split by supplier
    QString Brand;                // of the first stock-in line at that price
    double Price = 0;
    QStringList Dates; // the days ("yyyy-MM-dd") of the lines at that price, each once, in order
};

// The rows: materials ordered by number (then identifier, then project number), the prices of one material by
// supplier name and then price. Throws db::EDatabaseError when the statement fails, the project list cannot be read
// (or no database is connected).
QList<TPriceRow> ReadPriceAnalysis(db::TIntfDbOp *db, const TPriceSearchRec &search);

// The grid's columns.
enum TPriceColumn : int {
    paSeq = 0,
    paResNo,
    paName,
    paSpec,
    paUnt,
    paResType,
    paProName,
    paAvgPrice,
    paMaxPrice,
    paMinPrice,
    paSupplier,
    paBrand,
    paPrice,
    paDates,
    paColumnCount
};

// The grid's columns (read-only, prices "0.000", not sortable: the rows of one material stay together).
void SetUpPriceGrid(platform::TdxTreeList *grid);
// Clears and fills it in one update; 时间 lists the days joined by ";".
void FillPriceGrid(platform::TdxTreeList *grid, const QList<TPriceRow> &rows);

} // namespace senvara::settlement
