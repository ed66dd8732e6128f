#pragma once
// The material flow of a tracked document: for each material of the document, what its project holds of it at
// every stage, over all time and whatever the approval state: budgeted, requested, planned, contracted, registered
// as opening stock, taken into stock, issued, returned to the supplier, returned to store, transferred in and out,
// lost, gained or lost in counts, the batch stock on hand, and sold to buyers and taken back from them. One statement
// computes every stage; every value in it is bound.
//
// The materials are those of the stored document (its kind and number), or, for a document being entered, those
// of its line grid that some budget plan, requisition, purchase plan, contract, stock-in, transfer, opening
// registration or count of the project holds. A kind that is not in the table of kinds lists nothing.
#include "toolkit/SearchFilter.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::queries {

// A kind of tracked document: the name the document forms give, the prefix that names the summary grid (its saved
// layout), and the tables by which the materials of one stored document are found.
struct TFlowKind {
    const char *name;
    const char *prefix;
    const char *header;
    const char *lines;
    const char *key;
};
const QList<TFlowKind> &FlowKinds();
// The kind of the name (compared exactly); nullptr for none.
const TFlowKind *FindFlowKind(const QString &name);

// The figures of one material, in the order the statement yields them after the material's own columns
// (RESID, RESNO, NAME, SPEC, UNT, RESTYPE).
enum TFlowFigure : int {
    ffBudgetQty,
    ffBudgetTotal,
    ffReqQty,
    ffPurQty,
    ffPurTotal,
    ffContractQty,
    ffContractTotal,
    ffMatRegQty,
    ffMatRegTotal,
    ffInLibQty,
    ffInLibTotal,
    ffOutLibQty,
    ffOutLibTotal,
    ffReturnQty,
    ffReturnTotal,   // a return valued at quantity × price × discount
    ffReturnZkTotal, // the rest of its value: quantity × price × (1 − discount)
    ffBackQty,
    ffBackTotal,
    ffInQty,
    ffInTotal,
    ffOutQty,
    ffOutTotal,
    ffLossQty,
    ffLossTotal,
    ffCheckQty, // counted above book is a gain (positive), below a loss
    ffCheckTotal,
    ffStockQty, // batch stock; 0 unless it is not zero at five decimals
    ffStockTotal,
    ffSaleQty, // sold to buyers
    ffSaleTotal,
    ffSaleReturnQty,   // taken back from buyers
    ffSaleReturnTotal, // quantity × price × discount
    ffFigureCount
};
inline constexpr int kFlowMaterialColumns = 6;

// The statement of the flow for the project: the stored document `recNo` of `kind`, or, when recNo is blank, the
// materials listed (their identifiers). Empty when it would list nothing (an unknown kind, no materials, no
// project). Tables the database does not have yet count as empty.
toolkit::TSqlFilter BuildFlowSql(db::TIntfDbOp &db, const QString &proNo, const QString &kind, const QString &recNo,
                                 const QStringList &materials);

// The materials of a grid's rows (the texts of column resIdColumn, blank ones left out, each once in the order met).
QStringList GridMaterials(const platform::TdxTreeList *grid, int resIdColumn);

// What the calling document itself holds of each material: its quantity and amount summed over its rows.
struct TCurrentFigures {
    double Qty = 0, Amount = 0;
    bool HasQty = false, HasAmount = false;
};
// The quantity, price and amount columns of a calling grid, by caption: a caption with "数量" (else "单价",
// "金额") and without "投标"; a later column replaces an earlier one; -1 when none.
struct TCurrentColumns {
    int Qty = -1, Price = -1, Amount = -1;
};
TCurrentColumns FindCurrentColumns(const platform::TdxTreeList *grid);
QHash<QString, TCurrentFigures> SumCurrentMaterials(const platform::TdxTreeList *grid, int resIdColumn);
// The document's own price of a material, amount over quantity to three places; empty unless the quantity is above 0
// and the price is not 0.
QString CurrentPriceText(const TCurrentFigures &figures);

} // namespace senvara::queries
