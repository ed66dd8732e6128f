/*
 * Fills, recalculates and checks the lines of a stock count, using the grid cells themselves as
 * the working data. Lines come from the stock grid that LoadCountStockGrid fills, through
 * AddStockRowToLines or AddAllStockRows, or from an import through MergeCountImport;
 * FillStockQuantities refreshes their book quantity and price. Code that changes a quantity or
 * price has to call RecalcCountRow afterwards, because nothing here updates the derived cells
 * otherwise. CheckCountLines judges the lines before a save and may delete or regroup them. A
 * material id of -1 marks a line whose material was not found.
 */
#include "stock/count/CountLines.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "stock/count/CountRules.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QHash>
#include <QSet>

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::count {

namespace {

void StripeRows(TdxTreeList &grid)
{
    // The colour for a missing material is tested first and ignores the selection, so such a row
    // keeps it when selected; the stripes give way to the selection.
    grid.OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->text(ccResID).trimmed() == QLatin1String("-1"))
            style.background = FlaggedRowColor();
        else if (node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
}

// Blank or unreadable text counts as 0, so a half-filled line can still be calculated.
double Number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

// Replaces the selection with the matching rows and scrolls to the first, so that a message shown
// next points at its rows. The selection outlasts the call, and CheckCountLines relies on that to
// delete what it has just selected.
bool SelectRows(TdxTreeList &grid, const std::function<bool(TdxTreeListNode *)> &match)
{
    grid.clearSelection();
    bool any = false;
    for (int i = 0; i < grid.count(); ++i) {
        if (match(grid.item(i))) {
            grid.item(i)->setSelected(true);
            if (!any)
                grid.makeNodeVisible(grid.item(i));
            any = true;
        }
    }
    return any;
}

void SetupCountLineGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    const char *captions[ccCountColumns] = {"序号",   "材料编号", "材料名称", "规格", "单位",  "库存数量", "实际数量",
                                            "平均价", "实际金额", "盈亏数量", "ID",   "ResID", "盈亏金额"};
    for (int c = 0; c < ccCountColumns; ++c) {
        // The hidden ID and ResID columns lie between the difference and its money value, which is
        // why the last column needs a condition of its own.
        const bool money = (c >= ccStockNum && c <= ccProfitQty) || c == ccProfitMoney;
        TdxTreeListColumn *col =
            grid.addColumn(QString::fromUtf8(captions[c]), money ? TdxColumnKind::Currency : TdxColumnKind::Text);
        if (money) {
            col->setDecimalPlaces(3);
            col->setTag(1);
        }
    }
    grid.column(ccSeq)->setReadOnly(true);
    grid.column(ccTotalMoney)->setReadOnly(true);
    grid.column(ccProfitQty)->setReadOnly(true);
    grid.column(ccProfitMoney)->setReadOnly(true);
    grid.column(ccID)->setVisible(false);
    grid.column(ccResID)->setVisible(false);
    grid.setShowFooter(true);
    grid.OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) { exist = column == ccTotalMoney; };
    grid.OnGetFooterCellText = [](TdxTreeList *g, int, QString &text) {
        text = QString::number(toolkit::SumColumn(g, ccTotalMoney), 'f', 3);
    };
    StripeRows(grid);
}

void SetupCountStockGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    const char *captions[scColumns] = {"材料编号", "材料名称", "规格", "单位", "库存数量", "单价", "金额", "ResID"};
    for (int c = 0; c < scColumns; ++c) {
        const bool number = c >= scQty && c <= scTotal;
        TdxTreeListColumn *col =
            grid.addColumn(QString::fromUtf8(captions[c]), number ? TdxColumnKind::Currency : TdxColumnKind::Text);
        col->setReadOnly(true);
        if (number) {
            col->setDecimalPlaces(c == scQty ? 3 : 2);
            col->setTag(1);
        }
    }
    grid.column(scResID)->setVisible(false);
    grid.OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
}

// Derives the difference, the counted amount and the difference in money from book quantity,
// counted quantity and price. Book 10, counted 8 and price 2.5 give -2, 20 and -5. A null node is
// ignored.
void RecalcCountRow(TdxTreeListNode *node)
{
    if (!node)
        return;
    const double book = Number(node->text(ccStockNum));
    const double counted = Number(node->text(ccInventory));
    const double price = Number(node->text(ccAvgPrice));
    node->setValue(ccProfitQty, counted - book);
    node->setValue(ccTotalMoney, counted * price);
    node->setValue(ccProfitMoney, (counted - book) * price);
}

// Sets book quantity and average price from the batch stock of one store and project. When
// ownCount names a stored count, its shares are taken out first: a batch now at 12, of which this
// count booked 2, shows 10. Returns false when the batch table is absent or the query fails,
// leaving the lines as they were.
bool FillStockQuantities(TIntfDbOp &db, const QString &libNo, const QString &proNo, TdxTreeList &grid,
                         const QString &ownCount, int pricePlaces)
{
    QStringList marks;
    QVariantList params{libNo, proNo};
    QSet<QString> seen;
    for (int i = 0; i < grid.count(); ++i) {
        const QString id = grid.item(i)->text(ccResID).trimmed();
        // Each material enters the IN list once, and its placeholder and parameter are added
        // together so that their numbers match.
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        marks << QStringLiteral("?");
        params << id;
    }
    // Having no material to look up counts as success; a missing table does not.
    if (marks.isEmpty() || !db.TableExists(QStringLiteral("tbBatchStock")))
        return marks.isEmpty();
    // Each batch as it would stand without what the count itself booked on it: a stored count's book quantities
    // are those it was counted against, not the stock its own differences made.
    QString held = QStringLiteral("B.QUANTITY");
    QString own;
    if (!ownCount.trimmed().isEmpty() && db.TableExists(QStringLiteral("tbCheckShare"))) {
        held = QStringLiteral("(B.QUANTITY-COALESCE(S.QUANTITY,0))");
        own = QStringLiteral(" LEFT JOIN (SELECT PRONO,LIBNO,RESID,BATCHNO,SUM(QUANTITY) AS QUANTITY FROM tbCheckShare "
                             "WHERE CHECKNO=? GROUP BY PRONO,LIBNO,RESID,BATCHNO) S ON S.PRONO=B.PRONO AND "
                             "S.LIBNO=B.LIBNO AND S.RESID=B.RESID AND S.BATCHNO=B.BATCHNO");
        // The join stands before the WHERE in the SQL text, so the count number has to come before
        // libNo and proNo.
        params.prepend(ownCount.trimmed());
    }
    auto rows = db.OpenQuery(
        QStringLiteral("SELECT B.RESID AS RESID,SUM(") + held + QStringLiteral(") AS QUANTITY,SUM(") + held +
            QStringLiteral("*B.PRICE) AS AMOUNT FROM tbBatchStock B") + own +
            QStringLiteral(" WHERE B.LIBNO=? AND B.PRONO=? AND B.RESID IN (") + marks.join(QLatin1Char(',')) +
            QStringLiteral(") GROUP BY B.RESID"),
        params, {{QStringLiteral("QUANTITY"), TFieldType::Float}, {QStringLiteral("AMOUNT"), TFieldType::Float}});
    if (!rows)
        return false;
    QHash<QString, std::pair<double, double>> stock; // material -> (quantity, average price)
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const double qty = rows->Value(QStringLiteral("QUANTITY")).toDouble();
        const double avg = AverageBatchPrice(qty, rows->Value(QStringLiteral("AMOUNT")).toDouble());
        stock.insert(rows->Value(QStringLiteral("RESID")).toString(),
                     {qty, toolkit::RoundValue(std::max(pricePlaces, 0), avg)});
    }
    for (int i = 0; i < grid.count(); ++i) {
        TdxTreeListNode *node = grid.item(i);
        const auto it = stock.constFind(node->text(ccResID).trimmed());
        // A material without batch rows keeps the quantity and price already in its line.
        if (it == stock.constEnd())
            continue;
        node->setValue(ccStockNum, it->first);
        node->setValue(ccAvgPrice, it->second);
        RecalcCountRow(node);
    }
    return true;
}

// Lists the stock of one store and project, with quantities from tbProStock and prices from
// tbBatchStock. The grid is emptied before the checks, so a false result leaves it empty.
bool LoadCountStockGrid(TIntfDbOp &db, const QString &libNo, const QString &proNo, const QString &field,
                        const QString &text, TdxTreeList &grid)
{
    grid.clearNodes();
    if (libNo.trimmed().isEmpty() || proNo.trimmed().isEmpty() || !db.TableExists(QStringLiteral("tbProStock")) ||
        !db.TableExists(QStringLiteral("tbBatchStock")))
        return false;
    // HAVING leaves out materials whose batches sum to 0, as the average would divide by it. The
    // left join still lists them, with the null price read as 0.
    QString sql = QStringLiteral(
        "SELECT A.RESID,A.QUANTITY,B.RESNO,B.NAME,B.SPEC,B.UNT,C.PRICE FROM "
        "(SELECT RESID,SUM(QUANTITY) AS QUANTITY FROM tbProStock WHERE LIBNO=? AND PRONO=? GROUP BY RESID) A "
        "LEFT JOIN TBRESOURCE B ON A.RESID=B.ID LEFT JOIN "
        "(SELECT RESID,SUM(QUANTITY*PRICE)/SUM(QUANTITY) AS PRICE FROM tbBatchStock WHERE PRONO=? AND LIBNO=? "
        "GROUP BY RESID HAVING SUM(QUANTITY)<>0) C ON A.RESID=C.RESID");
    // The two subqueries take store and project in opposite order, and the values follow that.
    QVariantList params{libNo, proNo, proNo, libNo};
    const QString typed = toolkit::FullWidthToHalfWidth(text);
    static const QStringList fields{QStringLiteral("RESNO"), QStringLiteral("NAME"), QStringLiteral("SPEC")};
    // The field name is joined into the SQL text, so it is limited to the three listed columns.
    // Another name or a blank text means no filter.
    if (fields.contains(field) && !typed.trimmed().isEmpty()) {
        sql += QStringLiteral(" WHERE ") + db.Dialect().ILikeExpr(QStringLiteral("B.") + field);
        params << TSqlDialect::LikePattern(typed);
    }
    sql += QStringLiteral(" ORDER BY B.RESNO");
    auto rows = db.OpenQuery(sql, params);
    if (!rows)
        return false;
    grid.beginUpdate();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TdxTreeListNode *node = grid.add();
        const double qty = toolkit::RoundValue(2, rows->Value(QStringLiteral("QUANTITY")).toDouble());
        const double price = toolkit::RoundValue(2, rows->Value(QStringLiteral("PRICE")).toDouble());
        node->setValue(scResNo, rows->Value(QStringLiteral("RESNO")).toString());
        node->setValue(scName, rows->Value(QStringLiteral("NAME")).toString());
        node->setValue(scSpec, rows->Value(QStringLiteral("SPEC")).toString());
        node->setValue(scUnt, rows->Value(QStringLiteral("UNT")).toString());
        node->setValue(scQty, qty);
        node->setValue(scPrice, price);
        // Multiplies the rounded figures, so the amount agrees with the cells beside it: 10.004
        // and 3.444 become 10.00 and 3.44 and give 34.40.
        node->setValue(scTotal, toolkit::RoundValue(2, qty * price));
        node->setValue(scResID, rows->Value(QStringLiteral("RESID")).toString());
    }
    grid.endUpdate();
    toolkit::PrepareTreeList(&grid);
    return true;
}

// Merges imported rows into the lines by a key of number, name, spec and unit. A row that matches
// a line adds its counted quantity and leaves book quantity and price alone; otherwise a new line
// takes its figures from the import. Rows without a name are passed over. Returns true when at
// least one new line has no known material.
bool MergeCountImport(TdxTreeList &grid, const QList<TCountImportRow> &rows, const TMaterialFinder &find)
{
    QHash<QString, TdxTreeListNode *> index;
    for (int i = 0; i < grid.count(); ++i) {
        TdxTreeListNode *n = grid.item(i);
        index.insert(ImportKey(n->text(ccResNo), n->text(ccName), n->text(ccSpec), n->text(ccUnt)), n);
    }
    bool missing = false;
    for (const TCountImportRow &r : rows) {
        if (r.Name.trimmed().isEmpty())
            continue;
        const QString key = ImportKey(r.ResNo, r.Name, r.Spec, r.Unit);
        if (TdxTreeListNode *known = index.value(key)) {
            known->setValue(ccInventory, known->number(ccInventory) + Number(r.InventoryNum));
            RecalcCountRow(known);
            continue;
        }
        TdxTreeListNode *node = grid.add();
        // Indexed under the imported texts, not those of the material found, so a later row with
        // the same texts adds to this line: 3 and then 4 make 7.
        index.insert(key, node);
        node->setValue(ccSeq, grid.count());
        node->setValue(ccName, r.Name);
        node->setValue(ccSpec, r.Spec);
        node->setValue(ccUnt, r.Unit);
        const TFoundMaterial m = find ? find(r.ResNo, r.Name, r.Spec, r.Unit) : TFoundMaterial{};
        if (!m.ID.isEmpty()) {
            node->setValue(ccResNo, m.ResNo);
            node->setValue(ccResID, m.ID);
            node->setValue(ccUnt, m.Unt);
        } else {
            node->setValue(ccResNo, r.ResNo);
            node->setValue(ccResID, QStringLiteral("-1"));
            missing = true;
        }
        node->setValue(ccStockNum, Number(r.StockNum));
        node->setValue(ccInventory, Number(r.InventoryNum));
        node->setValue(ccAvgPrice, Number(r.Price));
        RecalcCountRow(node);
    }
    if (missing)
        HintBox(QStringLiteral("表格中红色行的材料，系统材料库中不存在，请补充到系统库，否则不保存此材料"));
    return missing;
}

// The checks run in a fixed order and end at the first that refuses or still lacks an answer. A
// later call with the answers starts again from the top, so each check has to hold for lines that
// an earlier pass has already changed.
document::TDocResult CheckCountLines(TdxTreeList &grid, const document::TDocAnswers &answers)
{
    using document::AskOnce;
    using document::TDocResult;
    const TDocResult noLines = TDocResult::Refuse(QStringLiteral("单据明细中没有材料，不予以保存！"));
    if (grid.count() == 0)
        return noLines;
    // Ids shorter than ten characters take in blank cells as well as the -1 of an unmatched
    // import.
    if (SelectRows(grid, [](TdxTreeListNode *n) { return n->text(ccResID).trimmed().size() < 10; }))
        return TDocResult::Refuse(QStringLiteral("单据明细中被选中的材料不在于材料库，请添加"));
    if (SelectRows(grid, [](TdxTreeListNode *n) {
            return n->text(ccResNo).trimmed().isEmpty() || n->text(ccName).trimmed().isEmpty();
        }))
        return TDocResult::Refuse(QStringLiteral("单据明细中材料编号、材料名称不能为空！"));
    if (SelectRows(grid, [](TdxTreeListNode *n) {
            return IsZeroQuantity(n->number(ccStockNum)) && IsZeroQuantity(n->number(ccInventory));
        })) {
        if (const TDocResult r = AskOnce(answers, count_question::kEmptyLines,
                                         QStringLiteral("单据明细不允许存在库存数量、实际数量都为0的材料，是否删除？"));
            !r.IsDone())
            return r;
        // SelectRows has left just the empty lines selected, so these alone are removed. The rest
        // are renumbered, and the count is tested again because every line may have been empty.
        grid.deleteNodes(grid.selectedNodes());
        toolkit::NumberRows(ccSeq, &grid);
        if (grid.count() == 0)
            return noLines;
    }
    bool allZero = true;
    for (int i = 0; i < grid.count(); ++i)
        allZero = allZero && IsZeroQuantity(grid.item(i)->number(ccInventory));
    if (allZero) {
        // Every line counted as nothing ("添加全部到明细" starts so): the save would write the whole stock off.
        SelectRows(grid, [](TdxTreeListNode *) { return true; });
        if (!answers.Answered(count_question::kWriteOff))
            return TDocResult::AskDestructive(count_question::kWriteOff,
                                              QStringLiteral("单据明细中所有材料的实际数量都为0，保存后这些材料的库存将"
                                                             "全部盘亏，是否继续保存？"));
        if (!answers.Yes(count_question::kWriteOff))
            return TDocResult::Refuse();
    } else if (SelectRows(grid, [](TdxTreeListNode *n) { return n->number(ccInventory) <= 0; })) {
        if (const TDocResult r = AskOnce(answers, count_question::kNothingCounted,
                                         QStringLiteral("单据明细中实际数量小于等于0，是否继续保存？"));
            !r.IsDone())
            return r;
    }
    if (SelectRows(grid, [](TdxTreeListNode *n) { return IsZeroQuantity(n->number(ccStockNum)); }))
        if (const TDocResult r = AskOnce(answers, count_question::kNoBook,
                                         QStringLiteral("单据明细中存在库存数量为0的材料，是否继续保存？"));
            !r.IsDone())
            return r;
    grid.clearSelection();
    QSet<QString> seen;
    bool twice = false;
    for (int i = 0; i < grid.count(); ++i) {
        // Compared in upper case, as in AddStockRowToLines, so two spellings of one id count as
        // the same material. An import can bring such pairs when different texts lead to one
        // material.
        const QString id = grid.item(i)->text(ccResID).trimmed().toUpper();
        twice = twice || seen.contains(id);
        seen.insert(id);
    }
    if (twice) {
        // the rows of one material are brought together before the message
        toolkit::GroupDuplicateRows(&grid, ccSeq, ccResID, -1);
        return TDocResult::Refuse(QStringLiteral("单据明细中存在相同的材料,不允许保存！"));
    }
    return TDocResult::Ok();
}

// Copies a stock row into the count with the counted quantity equal to the book quantity, so the
// difference starts at 0. If the material is already present, its line is selected, false is
// returned and *added stays null.
bool AddStockRowToLines(TdxTreeListNode *stockRow, TdxTreeList &lines, TdxTreeListNode **added)
{
    if (added)
        *added = nullptr;
    if (!stockRow)
        return false;
    const QString resId = stockRow->text(scResID).trimmed();
    if (resId.isEmpty())
        return false;
    for (int i = 0; i < lines.count(); ++i) {
        if (lines.item(i)->text(ccResID).trimmed().toUpper() == resId.toUpper()) {
            lines.clearSelection();
            lines.item(i)->setSelected(true);
            lines.makeNodeVisible(lines.item(i));
            HintBox(QStringLiteral("单据中已有此材料!"));
            return false;
        }
    }
    // A focused line without a name is taken as an empty one and filled; otherwise a new line is
    // added.
    TdxTreeListNode *target = lines.focusedNode();
    if (!target || !target->text(ccName).trimmed().isEmpty())
        target = lines.add();
    const double qty = Number(stockRow->text(scQty));
    const double price = Number(stockRow->text(scPrice));
    target->setValue(ccSeq, target->index() + 1);
    target->setValue(ccResNo, stockRow->text(scResNo));
    target->setValue(ccName, stockRow->text(scName));
    target->setValue(ccSpec, stockRow->text(scSpec));
    target->setValue(ccUnt, stockRow->text(scUnt));
    target->setValue(ccResID, resId);
    target->setValue(ccStockNum, qty);
    target->setValue(ccInventory, qty);
    target->setValue(ccAvgPrice, price);
    RecalcCountRow(target);
    if (added)
        *added = target;
    return true;
}

void AddAllStockRows(TdxTreeList &stock, TdxTreeList &lines, const std::function<void(TdxTreeListNode *)> &onAdded)
{
    // Only the lines taken here start from nothing found: a line already counted keeps what was counted.
    for (int i = 0; i < stock.count(); ++i) {
        TdxTreeListNode *added = nullptr;
        if (!AddStockRowToLines(stock.item(i), lines, &added))
            continue;
        if (onAdded)
            onAdded(added);
        // Set after onAdded, so the zero stands whatever the callback wrote. A line with book 10
        // at price 2.5 then shows a difference of -10 and -25 in money.
        added->setValue(ccInventory, 0.0);
        RecalcCountRow(added);
    }
    toolkit::PrepareTreeList(&lines);
}

} // namespace senvara::count
