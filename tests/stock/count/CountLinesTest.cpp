/*
 * Checks the line rules of a stock count: filling book quantities and average prices from batches,
 * merging imported rows, taking over stock rows, and the questions asked before a save. The Line
 * helper builds a row and has its differences calculated; a test then calls the function under
 * test on the grid and reads the cells back. The CountStock fixture needs a database and runs once
 * per backend, while the other tests work on grids in memory. Boxes go to a scripted presenter, so
 * answers are queued before the call and the shown texts are read afterwards.
 */
#include "stock/count/CountLines.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::platform;
using namespace senvara::count;
using testenv::Backend;

namespace {

// Number and name derive from resId, so "X" yields "NO-X". The import test builds its first row on
// the same pattern to hit an existing line.
TdxTreeListNode *Line(TdxTreeList &grid, const QString &resId, double book, double counted, double price = 0)
{
    TdxTreeListNode *n = grid.add();
    // The row is already in the grid when it is counted, so the first line gets sequence number 1.
    n->setValue(ccSeq, grid.count());
    n->setValue(ccResNo, QString(QStringLiteral("NO-") + resId));
    n->setValue(ccName, QString(QStringLiteral("名称") + resId));
    n->setValue(ccResID, resId);
    n->setValue(ccStockNum, book);
    n->setValue(ccInventory, counted);
    n->setValue(ccAvgPrice, price);
    // The difference and money columns are worked out from the cells set above, so this has to
    // come last. Book 5 and counted 1 give a difference of -4.
    RecalcCountRow(n);
    return n;
}

// A test starts with an empty tbBatchStock and inserts the batches it needs. The grid columns must
// be set up before Line writes cells.
class CountStock : public ::testing::TestWithParam<Backend> {
protected:
    CountStock() : db(GetParam()) {}
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        SetAppDir(app.path());
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without a
        // connection.
        ASSERT_TRUE(op.ConnectTo(db.connectionString()));
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE tbBatchStock (ID VARCHAR(16), RESID VARCHAR(16), PRONO "
                                              "VARCHAR(50), LIBNO VARCHAR(50), QUANTITY DOUBLE PRECISION, PRICE "
                                              "DOUBLE PRECISION)")));
        SetupCountLineGrid(grid);
    }
    // The project is fixed at P1. A fresh ID per row keeps several batches of one material apart,
    // so the fill has to add them up.
    void Batch(const QString &resId, double qty, double price, const QString &libNo = QStringLiteral("L1"))
    {
        op.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock VALUES (?,?,?,?,?,?)"),
                   {NewObjectID(), resId, QStringLiteral("P1"), libNo, qty, price});
    }

    // db is declared before op, so the connection object is destroyed before the database object
    // it was opened on.
    testenv::TestDatabase db;
    testenv::TempAppDir app;
    TScriptedPresenterScope messages;
    TInstAdoOp op;
    TdxTreeList grid;
};

TEST_P(CountStock, BookQuantitiesAndAveragePricesComeFromTheBatchesOfTheProjectAndDepot)
{
    const QString cancel = QStringLiteral("M000000000001"), mixed = QStringLiteral("M000000000002"),
                  none = QStringLiteral("M000000000003");
    // These two batches cancel out: the quantity is 10 - 10 = 0 while the money is 20 - 30 = -10.
    // The average must then be 0 and not the result of a division by zero, and the line's earlier
    // book quantity of 5 gives way to 0.
    Batch(cancel, 10, 2);
    Batch(cancel, -10, 3);
    // Quantity 4 + 6 = 10 and money 10 + 18 = 28 give the average 2.8. The 100 pieces in L2 would
    // raise the quantity to 110 if the depot were not part of the selection.
    Batch(mixed, 4, 2.5);
    Batch(mixed, 6, 3);
    Batch(mixed, 100, 9, QStringLiteral("L2")); // another depot
    Line(grid, cancel, 5, 5);
    TdxTreeListNode *m = Line(grid, mixed, 0, 12);
    TdxTreeListNode *n = Line(grid, none, 7, 7, 1.5);
    ASSERT_TRUE(FillStockQuantities(op, QStringLiteral("L1"), QStringLiteral("P1"), grid));
    EXPECT_DOUBLE_EQ(grid.item(0)->number(ccStockNum), 0);
    EXPECT_DOUBLE_EQ(grid.item(0)->number(ccAvgPrice), 0);
    EXPECT_DOUBLE_EQ(m->number(ccStockNum), 10);
    EXPECT_DOUBLE_EQ(m->number(ccAvgPrice), 2.8);
    // The fill must also recalculate the row: 12 counted against the new book quantity of 10 is 2.
    // Line had left 12 here, worked out against a book quantity of 0.
    EXPECT_DOUBLE_EQ(m->number(ccProfitQty), 2);
    EXPECT_DOUBLE_EQ(m->number(ccTotalMoney), 12 * 2.8);
    EXPECT_DOUBLE_EQ(m->number(ccProfitMoney), 2 * 2.8);
    EXPECT_DOUBLE_EQ(n->number(ccStockNum), 7); // no batch: the line stays
    EXPECT_DOUBLE_EQ(n->number(ccAvgPrice), 1.5);
}

INSTANTIATE_TEST_SUITE_P(Backends, CountStock, testenv::AllBackends(), testenv::BackendName);

TEST(CountLines, ImportMergesByMaterialAndMarksUnknownOnes)
{
    TScriptedPresenterScope messages;
    TdxTreeList grid;
    SetupCountLineGrid(grid);
    // Spec and unit get the texts of the first imported row, so that row describes this very line.
    TdxTreeListNode *known = Line(grid, QStringLiteral("M000000000001"), 5, 1, 2);
    known->setValue(ccSpec, QStringLiteral("S"));
    known->setValue(ccUnt, QStringLiteral("t"));
    // A row holds raw texts, with the book quantity in fifth place and the counted quantity in
    // sixth. The first row repeats the known line with another book quantity, the next two share
    // X1, X2 has a name of blanks, and Y carries a counted text that is no number.
    const QList<TCountImportRow> rows = {
        {QStringLiteral("NO-M000000000001"), QStringLiteral("名称M000000000001"), QStringLiteral("S"),
         QStringLiteral("t"), QStringLiteral("99"), QStringLiteral("2"), QStringLiteral("9")},
        {QStringLiteral("X1"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("t"), QStringLiteral("3"),
         QStringLiteral("1"), QStringLiteral("4")},
        {QStringLiteral("X1"), QStringLiteral("钢筋"), QStringLiteral("Φ12"), QStringLiteral("t"), QStringLiteral("3"),
         QStringLiteral("2.5"), QStringLiteral("4")},
        {QStringLiteral("X2"), QStringLiteral("  "), {}, {}, QStringLiteral("1"), QStringLiteral("1"), {}},
        {QStringLiteral("Y"),
         QStringLiteral("水泥"),
         {},
         QStringLiteral("袋"),
         QStringLiteral("0"),
         QStringLiteral("abc"),
         QStringLiteral("1")},
    };
    // The lookup finds X1 alone and returns an empty result otherwise. The first row therefore
    // joins the known line through its own texts, while Y stays unknown and makes the merge return
    // true.
    const bool missing =
        MergeCountImport(grid, rows, [](const QString &no, const QString &, const QString &, const QString &) {
            return no == QLatin1String("X1")
                       ? TFoundMaterial{QStringLiteral("M000000000009"), QStringLiteral("X1"), QStringLiteral("吨")}
                       : TFoundMaterial{};
        });
    EXPECT_TRUE(missing);
    // Five rows leave three lines: the known one, X1 once, and Y. The row with the blank name adds
    // none.
    ASSERT_EQ(grid.count(), 3);
    // A row that matches a line adds its counted quantity and keeps the line's book quantity and price.
    EXPECT_DOUBLE_EQ(known->number(ccInventory), 3);
    EXPECT_DOUBLE_EQ(known->number(ccStockNum), 5);
    EXPECT_DOUBLE_EQ(known->number(ccProfitQty), -2);
    // Two imported rows of one material become one line.
    EXPECT_EQ(grid.item(1)->text(ccResID), QStringLiteral("M000000000009"));
    // The unit is the one of the material found, not the imported "t".
    EXPECT_EQ(grid.item(1)->text(ccUnt), QStringLiteral("吨"));
    // The counted quantities add up, 1 + 2.5 = 3.5, but the book quantity of 3 is taken once and
    // not summed to 6, which leaves a difference of 0.5.
    EXPECT_DOUBLE_EQ(grid.item(1)->number(ccInventory), 3.5);
    EXPECT_DOUBLE_EQ(grid.item(1)->number(ccProfitQty), 0.5);
    // Unknown material: red, its own texts; an unreadable quantity is 0.
    EXPECT_EQ(grid.item(2)->text(ccResID), QStringLiteral("-1"));
    EXPECT_EQ(grid.item(2)->text(ccResNo), QStringLiteral("Y"));
    EXPECT_DOUBLE_EQ(grid.item(2)->number(ccInventory), 0);
    EXPECT_EQ(messages->Texts().count(
                  QStringLiteral("表格中红色行的材料，系统材料库中不存在，请补充到系统库，否则不保存此材料")),
              1);
}

// "添加全部到明细" with one material already counted: that line is named once and keeps what was counted; the
// materials taken start from nothing found, their difference the whole book stock.
TEST(CountLines, TakingTheWholeStockKeepsWhatWasAlreadyCounted)
{
    TScriptedPresenterScope messages;
    const QString A = QStringLiteral("M000000000001"), B = QStringLiteral("M000000000002");
    TdxTreeList stock;
    SetupCountStockGrid(stock);
    // A, with 10 in stock at price 2, is already in the count below; B, with 4 at price 3, is not.
    for (const auto &[id, qty, price] : {std::tuple{A, 10.0, 2.0}, std::tuple{B, 4.0, 3.0}}) {
        TdxTreeListNode *row = stock.add();
        row->setValue(scResNo, QString(QStringLiteral("NO-") + id));
        row->setValue(scName, QString(QStringLiteral("名称") + id));
        row->setValue(scResID, id);
        row->setValue(scQty, qty);
        row->setValue(scPrice, price);
    }
    TdxTreeList grid;
    SetupCountLineGrid(grid);
    // Counted as 7, A differs from a freshly taken row, which starts at 0, so an overwritten line
    // would show.
    Line(grid, A, 10, 7, 2);

    AddAllStockRows(stock, grid);
    EXPECT_EQ(messages->Texts(), QStringList{QStringLiteral("单据中已有此材料!")});
    ASSERT_EQ(grid.count(), 2);
    EXPECT_DOUBLE_EQ(grid.item(0)->number(ccInventory), 7);
    EXPECT_DOUBLE_EQ(grid.item(0)->number(ccProfitQty), -3);
    EXPECT_EQ(grid.item(1)->text(ccResID), B);
    EXPECT_DOUBLE_EQ(grid.item(1)->number(ccStockNum), 4);
    // With nothing counted, the whole book quantity of B is missing: 0 - 4 = -4, worth -4 * 3 =
    // -12.
    EXPECT_DOUBLE_EQ(grid.item(1)->number(ccInventory), 0);
    EXPECT_DOUBLE_EQ(grid.item(1)->number(ccProfitQty), -4);
    EXPECT_DOUBLE_EQ(grid.item(1)->number(ccProfitMoney), -12);
}

TEST(CountLines, ChecksStopAtTheFirstFailureInTheirOrder)
{
    TScriptedPresenterScope messages;
    // The answers are queued in the order the questions come up. lastText is the final box, be it
    // a question or a refusal, and rowsAfter tells whether the check removed lines.
    struct Case {
        const char *name;
        std::function<void(TdxTreeList &)> fill;
        QList<int> answers;
        bool ok;
        const char *lastText;
        int rowsAfter;
    };
    const QString A = QStringLiteral("M000000000001"), B = QStringLiteral("M000000000002");
    const QList<Case> cases = {
        {"no lines", [](TdxTreeList &) {}, {}, false, "单据明细中没有材料，不予以保存！", 0},
        {"unknown material",
         [&](TdxTreeList &g) { Line(g, QStringLiteral("-1"), 1, 1); },
         {},
         false,
         "单据明细中被选中的材料不在于材料库，请添加",
         1},
        {"both zero removed",
         [&](TdxTreeList &g) {
             // Yes deletes the A line and the check goes on with B, which raises nothing further.
             // One row is left and the result is true.
             Line(g, A, 0, 0);
             Line(g, B, 2, 3);
         },
         {mrYes},
         true,
         "单据明细不允许存在库存数量、实际数量都为0的材料，是否删除？",
         1},
        {"both zero kept",
         [&](TdxTreeList &g) { Line(g, A, 0, 0); },
         {mrNo},
         false,
         "单据明细不允许存在库存数量、实际数量都为0的材料，是否删除？",
         1},
        {"one line counted as nothing",
         [&](TdxTreeList &g) {
             Line(g, A, 2, 0);
             Line(g, B, 2, 3);
         },
         {mrNo},
         false,
         "单据明细中实际数量小于等于0，是否继续保存？",
         2},
        {"every line counted as nothing",
         [&](TdxTreeList &g) {
             // Both lines also fit the question of the case before, about quantities of zero or
             // less, yet the one about writing off the whole stock is shown.
             Line(g, A, 2, 0);
             Line(g, B, 3, 0);
         },
         {mrNo},
         false,
         "单据明细中所有材料的实际数量都为0，保存后这些材料的库存将全部盘亏，是否继续保存？",
         2},
        {"every line counted as nothing, written off",
         [&](TdxTreeList &g) { Line(g, A, 2, 0); },
         {mrYes},
         true,
         "单据明细中所有材料的实际数量都为0，保存后这些材料的库存将全部盘亏，是否继续保存？",
         1},
        {"no book quantity",
         [&](TdxTreeList &g) { Line(g, A, 0, 2); },
         {mrNo},
         false,
         "单据明细中存在库存数量为0的材料，是否继续保存？",
         1},
        {"same material twice",
         [&](TdxTreeList &g) {
             // The two A lines have B between them, so comparing neighbours would not find the
             // pair. This is a refusal and not a question, hence no answer is queued.
             Line(g, A, 1, 2);
             Line(g, B, 1, 2);
             Line(g, A, 3, 3);
         },
         {},
         false,
         "单据明细中存在相同的材料,不允许保存！",
         3},
    };
    for (const Case &c : cases) {
        TdxTreeList grid;
        SetupCountLineGrid(grid);
        c.fill(grid);
        // The texts of the previous case must go, because the last text below is taken as the
        // final box of this one.
        messages->Clear();
        for (int a : c.answers)
            messages->QueueButton(a);
        // The check takes the answers given so far as a parameter. RunAsking puts its questions to
        // the presenter and boils the outcome down to a bool.
        EXPECT_EQ(senvara::document::RunAsking(
                      [&](const senvara::document::TDocAnswers &a) { return CheckCountLines(grid, a); }),
                  c.ok)
            << c.name;
        const QStringList texts = messages->Texts();
        // last() must not be called on an empty list, so a case without any box compares as an
        // empty string.
        EXPECT_EQ((texts.isEmpty() ? QString() : texts.last()).toStdString(), c.lastText) << c.name;
        EXPECT_EQ(grid.count(), c.rowsAfter) << c.name;
    }
    // the write-off is asked with No as the default answer
    TdxTreeList grid;
    SetupCountLineGrid(grid);
    Line(grid, A, 2, 0);
    // Without answers the check hands its open question back to the caller, here marked as
    // destructive.
    EXPECT_TRUE(CheckCountLines(grid, {}).destructive);
}

} // namespace
