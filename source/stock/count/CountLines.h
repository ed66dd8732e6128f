#pragma once
// The count's line grid and stock grid: their columns, the amounts of a line, the book quantities and average
// prices from the batch stock, the Excel import merged by material, the checks before a save and the stock of
// the project and depot from which lines are taken.
#include "document/DocResult.h"

#include <QList>
#include <QString>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::count {

// Columns of the count's line grid, in grid order.
enum TCountColumn {
    ccSeq,         // 序号
    ccResNo,       // 材料编号
    ccName,        // 材料名称
    ccSpec,        // 规格
    ccUnt,         // 单位
    ccStockNum,    // 库存数量
    ccInventory,   // 实际数量
    ccAvgPrice,    // 平均价
    ccTotalMoney,  // 实际金额
    ccProfitQty,   // 盈亏数量
    ccID,          // ID (hidden)
    ccResID,       // ResID (hidden; "-1" for an imported material the library lacks)
    ccProfitMoney, // 盈亏金额
    ccCountColumns
};

// Columns of the stock grid below the lines.
enum TStockColumn { scResNo, scName, scSpec, scUnt, scQty, scPrice, scTotal, scResID, scColumns };

void SetupCountLineGrid(platform::TdxTreeList &grid);
void SetupCountStockGrid(platform::TdxTreeList &grid);

// 盈亏数量 := 实际数量 - 库存数量; 实际金额 := 实际数量 × 平均价; 盈亏金额 := 盈亏数量 × 平均价.
void RecalcCountRow(platform::TdxTreeListNode *node);

// Book quantity and average price (rounded to pricePlaces) of every line's material from the batch stock of
// the project and depot; lines of materials without batches stay. The stock is taken without what the count
// ownCount booked itself (its stored shares), so refilling a stored count's book quantities gives what it was
// counted against. False when the query cannot run.
bool FillStockQuantities(db::TIntfDbOp &db, const QString &libNo, const QString &proNo, platform::TdxTreeList &grid,
                         const QString &ownCount = {}, int pricePlaces = 2);

// The stock of the project and depot (materials summed over the project's rows, average batch price), narrowed
// by a field ("RESNO", "NAME" or "SPEC") containing text (full-width letters as half-width ones).
bool LoadCountStockGrid(db::TIntfDbOp &db, const QString &libNo, const QString &proNo, const QString &field,
                        const QString &text, platform::TdxTreeList &grid);

// One row of an imported count sheet.
struct TCountImportRow {
    QString ResNo, Name, Spec, Unit, StockNum, InventoryNum, Price;
};
// A material found for an imported row: identifier, number and unit (identifier empty when none).
struct TFoundMaterial {
    QString ID, ResNo, Unt;
};
using TMaterialFinder =
    std::function<TFoundMaterial(const QString &resNo, const QString &name, const QString &spec, const QString &unit)>;
// Merges imported rows into the lines by number, name, specification and unit: a known row adds its counted
// quantity, a new one becomes a line (ResID "-1" when the library lacks it). Returns whether any material was
// missing; rows with a blank name are skipped.
bool MergeCountImport(platform::TdxTreeList &grid, const QList<TCountImportRow> &rows, const TMaterialFinder &find);

// Selects the rows that match (the first one brought into view); true when any did.
bool SelectRows(platform::TdxTreeList &grid, const std::function<bool(platform::TdxTreeListNode *)> &match);

// The questions of a count's line checks.
namespace count_question {
inline const QString kEmptyLines = QStringLiteral("count-empty-lines");         // lines of 0 and 0: remove them?
inline const QString kWriteOff = QStringLiteral("count-write-off");             // every line counted 0: go on?
inline const QString kNothingCounted = QStringLiteral("count-nothing-counted"); // a line counted <= 0: go on?
inline const QString kNoBook = QStringLiteral("count-no-book");                 // a line without book: go on?
} // namespace count_question

// The checks of a count's lines before a save, in their order (the count manager's save runs them); each
// failure selects its rows and refuses with its message, each question is returned until answered (a Yes to
// kEmptyLines removes the lines whose book and counted quantities are both 0). A count whose every line is
// counted as 0 asks whether to write that stock off, No being the default answer (AskDestructive).
document::TDocResult CheckCountLines(platform::TdxTreeList &grid, const document::TDocAnswers &answers);

// A stock row added as a line (the focused line when it has no material yet; added, when given, receives it);
// false when its material is already a line (that line is selected and "单据中已有此材料!" shown).
bool AddStockRowToLines(platform::TdxTreeListNode *stockRow, platform::TdxTreeList &lines,
                        platform::TdxTreeListNode **added = nullptr);
// Every stock row added (onAdded, when given, sees each added line) and counted as 0: the count starts from
// nothing found (its save asks before it writes everything off). Lines already there keep their counted
// quantities.
void AddAllStockRows(platform::TdxTreeList &stock, platform::TdxTreeList &lines,
                     const std::function<void(platform::TdxTreeListNode *)> &onAdded = {});

} // namespace senvara::count
