// The sale and sales-return managers on the document core: what their saves post (a sale takes its batch, a return
// gives it back; approval and un-audit move nothing), the pricing of their lines, the zero-price rule, a return held
// against what its buyer bought of each batch, and a sale that cannot fall below what was brought back of it. The
// ledger check follows every step.
#include "DB/Engine/IntfDbOp.h"
#include "SaleFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "support/DatabaseDay.h"
#include "toolkit/DocRoutines.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::sales;
using namespace salestest;
using Seed = testenv::TestProgram::Seed;
using Kind = senvara::document::TDocResult::Kind;

namespace {

// The helpers read two different places: B1 and Status ask the database what was stored, while
// Flags looks at the open grid, which is where a refused save leaves its marks.
class SaleMan : public SaleFixture {
protected:
    // Counts the depot's own row of the batch; a B1 lying in another depot is not in this figure.
    double B1() { return Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")); }
    int Status(const QString &docNo)
    {
        return app().Value(QStringLiteral("SELECT AUDITSTATUS FROM tbSale WHERE RECNO=?"), {docNo}).toInt();
    }
    // Gathers the state cell of the grid's lines in row order, as the last save's check left it:
    // "0" for a line that passes, "1" for one over its limit, "2" for a batch the buyer never
    // bought.
    QStringList Flags(TDocModule module)
    {
        QStringList flags;
        const int state = Sales(module)->SaleColumns().State;
        for (int i = 0; i < Lines(module).count(); ++i)
            flags << Lines(module).item(i)->text(state).trimmed();
        return flags;
    }
};

// B1 is followed through one life of a sale and a return: 10 received, 6 after the sale, 4 after
// the sale grows, 6 after the return, unchanged by approvals, then 4 and 10 as the two are
// deleted.
TEST_P(SaleMan, SavesPostTheirBatchesAndApprovalMovesNothing)
{
    // The document numbers carry the day, so the expected text takes it from the same database
    // that the documents are saved in.
    const QString stamp = testenv::DatabaseDayStamp(&app().Db());
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 5});
    // A line reads material, depot, batch, quantity, price: 4 at 8 gives the head total of 32
    // checked below.
    const QString sale = New(TDocModule::Sale, {{Seed::Rebar, Seed::Depot, "B1", 4, 8}});
    ASSERT_EQ(sale, QStringLiteral("YHXS") + stamp + QStringLiteral("001"));
    EXPECT_DOUBLE_EQ(B1(), 6);
    EXPECT_DOUBLE_EQ(app().Value(QStringLiteral("SELECT TOTALMONEY FROM tbSale WHERE RECNO=?"), {sale}).toDouble(), 32);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT KIND FROM tbSale WHERE RECNO=?"), {sale}).toInt(), 1);
    // One line on one batch must leave exactly one journal row under the sale's number; a second
    // would mean the save posted twice.
    EXPECT_EQ(app()
                  .Value(QStringLiteral("SELECT COUNT(*) FROM tbProStockRunAccount WHERE RECNO=? AND RECKIND=?"),
                         {sale, QStringLiteral("销售")})
                  .toInt(),
              1);
    EXPECT_TRUE(app().LedgerConsistent());

    // more sold: only the change is posted
    ASSERT_TRUE(Alter(TDocModule::Sale, sale, [](platform::TdxTreeList &g, const TSaleLineColumns &c) {
                    g.item(0)->setValue(c.Qty, 6);
                }).IsDone());
    // 10 - 6. Posting the new quantity of 6 on top of the 4 already taken would leave 0 here.
    EXPECT_DOUBLE_EQ(B1(), 4);
    EXPECT_TRUE(app().LedgerConsistent());

    const QString ret = New(TDocModule::SalesReturn, {{Seed::Rebar, Seed::Depot, "B1", 2, 8}});
    // The return is also number 001 although a sale was saved the same day, so the two kinds count
    // separately.
    ASSERT_EQ(ret, QStringLiteral("YHXSTH") + stamp + QStringLiteral("001"));
    EXPECT_DOUBLE_EQ(B1(), 6);
    EXPECT_TRUE(app().LedgerConsistent());

    // approval and un-audit of an approved document move no stock: its save posted it
    for (TDocModule module : {TDocModule::Sale, TDocModule::SalesReturn}) {
        const QString docNo = module == TDocModule::Sale ? sale : ret;
        // AuditDocument and UnauditDocument take no number and work on the document being shown,
        // so it has to be shown before each of them.
        ASSERT_TRUE(Show(module, docNo));
        ASSERT_TRUE(Sales(module)->AuditDocument());
        EXPECT_EQ(Status(docNo), 2);
        EXPECT_DOUBLE_EQ(B1(), 6);
        ASSERT_TRUE(Show(module, docNo));
        ASSERT_TRUE(Sales(module)->UnauditDocument());
        EXPECT_EQ(Status(docNo), 0);
        EXPECT_DOUBLE_EQ(B1(), 6);
        EXPECT_TRUE(app().LedgerConsistent());
    }

    // deletions take every line back once
    ASSERT_TRUE(Delete(TDocModule::SalesReturn, ret).IsDone());
    // 6 - 2. The return has to be deleted before the sale, since a sale whose goods were brought
    // back refuses its deletion.
    EXPECT_DOUBLE_EQ(B1(), 4);
    ASSERT_TRUE(Delete(TDocModule::Sale, sale).IsDone());
    EXPECT_DOUBLE_EQ(B1(), 10);
    // The lines of sales and of returns share this table, so an empty table proves both deletions
    // complete.
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbSaleDetail")).toInt(), 0);
    EXPECT_TRUE(app().LedgerConsistent());
}

// A return names no sale, so its limit comes from the buyer and the batch: the default buyer has
// bought 5 of B1 and none of B2. The cases run against that same state, and a return that was
// saved is deleted before the next one.
TEST_P(SaleMan, AReturnIsHeldAgainstWhatItsBuyerBoughtOfEachBatch)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 5});
    Receive({Seed::Rebar, Seed::Depot, "B2", 10, 5});
    // This stock gives the other depot a B1 as well; the limit still counts what was bought of the
    // batch, whichever depot a return goes into.
    Receive({Seed::Rebar, Seed::OtherDepot, "B1", 10, 5});
    ASSERT_FALSE(New(TDocModule::Sale, {{Seed::Rebar, Seed::Depot, "B1", 5, 8}}).isEmpty());
    // the other buyer of "another buyer's batch" (a buyer the register does not hold is refused)
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("INSERT INTO tbBuyer (ID, INDEXID, COMPANYNAME, DISABLE) VALUES "
                                                  "('BUYER00000000002', '', '市政公司', 0)")));
    const QString q = TSaleMatMan::NotBoughtQuestion();
    struct Case {
        const char *what;
        QList<Line> lines;
        const char *buyer; // empty: the buyer of the sale
        bool yes;          // the answer to the question of a batch the buyer never bought
        Kind outcome;
        // The mark expected on each line, in line order; a saved line keeps its "2" when the clerk
        // answered Yes.
        QStringList flags;
    };
    // With 5 bought, 3 and 5 pass and 6 is refused. For the two lines of 3, the first leaves 2 of
    // the 5, so the second is the one marked although it goes into another depot.
    const QList<Case> cases = {
        {"within what was bought", {{Seed::Rebar, Seed::Depot, "B1", 3, 8}}, "", false, Kind::Done, {"0"}},
        {"all that was bought", {{Seed::Rebar, Seed::Depot, "B1", 5, 8}}, "", false, Kind::Done, {"0"}},
        {"more than was bought", {{Seed::Rebar, Seed::Depot, "B1", 6, 8}}, "", false, Kind::Refused, {"1"}},
        // two lines of one batch (into two depots) draw on one remainder
        {"two lines over the batch",
         {{Seed::Rebar, Seed::Depot, "B1", 3, 8}, {Seed::Rebar, Seed::OtherDepot, "B1", 3, 8}},
         "",
         false,
         Kind::Refused,
         {"0", "1"}},
        {"a batch never bought is asked", {{Seed::Rebar, Seed::Depot, "B2", 1, 8}}, "", false, Kind::Question, {"2"}},
        {"and saved on Yes", {{Seed::Rebar, Seed::Depot, "B2", 1, 8}}, "", true, Kind::Done, {"2"}},
        {"another buyer's batch",
         {{Seed::Rebar, Seed::Depot, "B1", 1, 8}},
         "BUYER00000000002",
         false,
         Kind::Question,
         {"2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without an answer the save stops at the question and hands back its id; the Yes case
        // supplies the answer beforehand.
        TDocAnswers answers;
        if (c.yes)
            answers.Set(q, true);
        // Both batches are summed so that one check fits the cases on B1 and those on B2; it
        // starts at 5 + 10 = 15.
        const double before = B1() + Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B2"));
        TDocResult r;
        const QString ret = New(TDocModule::SalesReturn, c.lines, answers, &r, QString::fromLatin1(c.buyer));
        EXPECT_EQ(r.kind, c.outcome) << r.text.toStdString();
        EXPECT_EQ(Flags(TDocModule::SalesReturn), c.flags);
        // The refusal is one fixed text that explains both colours, so it is the same for a single
        // line over the limit and for the second of two.
        if (c.outcome == Kind::Refused) {
            EXPECT_EQ(r.text, QStringLiteral("退货数量大于库存数量,标记为红色\r\n不属于此供应商,标记为灰色"));
        }
        if (c.outcome == Kind::Question) {
            EXPECT_EQ(r.id, q);
        }
        // An empty number means that nothing was stored, so the stock must stand where it was and
        // there is no return to delete.
        if (ret.isEmpty()) {
            EXPECT_DOUBLE_EQ(B1() + Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B2")), before);
            continue;
        }
        EXPECT_TRUE(app().LedgerConsistent());
        // Leaving the return in place would use up part of the 5 and change the outcome of the
        // cases after it.
        ASSERT_TRUE(Delete(TDocModule::SalesReturn, ret).IsDone());
    }

    // an earlier return counts: of 5 bought, 3 brought back leave 2
    ASSERT_FALSE(New(TDocModule::SalesReturn, {{Seed::Rebar, Seed::Depot, "B1", 3, 8}}).isEmpty());
    TDocResult r;
    EXPECT_TRUE(New(TDocModule::SalesReturn, {{Seed::Rebar, Seed::Depot, "B1", 3, 8}}, {}, &r).isEmpty());
    EXPECT_EQ(r.kind, Kind::Refused);
    // Exactly the remainder passes: 3 + 2 = 5 bought, and the refused attempt in between used up
    // nothing.
    EXPECT_FALSE(New(TDocModule::SalesReturn, {{Seed::Rebar, Seed::Depot, "B1", 2, 8}}).isEmpty());
    EXPECT_TRUE(app().LedgerConsistent());
}

// The mirror of the return's limit: with 3 of the 5 sold brought back, the sale may shrink to 3
// but not to 2, and it may not be deleted at all.
TEST_P(SaleMan, ASaleCannotFallBelowWhatItsBuyerBroughtBack)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 5});
    const QString sale = New(TDocModule::Sale, {{Seed::Rebar, Seed::Depot, "B1", 5, 8}});
    ASSERT_FALSE(sale.isEmpty());
    ASSERT_FALSE(New(TDocModule::SalesReturn, {{Seed::Rebar, Seed::Depot, "B1", 3, 8}}).isEmpty());
    // Builds the edit that Alter applies to the first line. The inner lambda holds its own copy of
    // q, so it stays valid after this one has returned.
    const auto quantity = [](double q) {
        return [q](platform::TdxTreeList &g, const TSaleLineColumns &c) { g.item(0)->setValue(c.Qty, q); };
    };
    TDocResult r = Alter(TDocModule::Sale, sale, quantity(2));
    EXPECT_EQ(r.kind, Kind::Refused);
    EXPECT_EQ(r.text, QStringLiteral("标记为红色的材料买家已有退货，销售数量不能少于退货数量！"));
    EXPECT_EQ(Flags(TDocModule::Sale), QStringList{"1"});
    EXPECT_DOUBLE_EQ(B1(), 8); // 10 - 5 + 3: nothing of the refused save stayed
    EXPECT_TRUE(Alter(TDocModule::Sale, sale, quantity(3)).IsDone());
    // The sale now stands at 3 with 3 brought back; deleting it would leave the return with
    // nothing bought behind it.
    r = Delete(TDocModule::Sale, sale);
    EXPECT_EQ(r.kind, Kind::Refused);
    EXPECT_EQ(r.text, QStringLiteral("此销售单的材料买家已有退货，不允许删除！"));
    // 10 - 3 + 3: the change to 3 was stored and the refused deletion moved nothing.
    EXPECT_DOUBLE_EQ(B1(), 10);
    EXPECT_TRUE(app().LedgerConsistent());
}

// Nothing is saved here: the cells of one new line are filled in, the manager is told which of
// them was edited, and the price and amount it works out are read back.
TEST_P(SaleMan, LinesArePricedFromTheirBasePriceAndDiscount)
{
    struct Case {
        const char *what;
        TDocModule module;
        // Text rather than numbers, because a blank cell and a zero are different input: a blank
        // discount must count as no discount, not as a factor of 0.
        const char *orgPrice, *ratio, *qty, *price, *discount, *amount; // cells before the edit ("": blank)
        int edited;                                                     // the column edited (SaleLineColumns)
        double wantPrice, wantAmount;
    };
    // Sales and returns have their own column sets, so the edited column of a case must come from
    // the set of its own module.
    const TSaleLineColumns &s = SaleLineColumns();
    const TSaleLineColumns &r = SalesReturnLineColumns();
    // 10 x 120% = 12, and 12 x 3 = 36. A typed 40 over 3 gives 13.33 and stays 40, not 3 x 13.33 =
    // 39.99. Without a base price the 9 already in the cell is replaced by 0. For the return, 10 x
    // 5 x 0.9 = 45.
    const QList<Case> cases = {
        {"base x ratio", TDocModule::Sale, "10", "120", "3", "", "", "", s.Ratio, 12, 36},
        {"a typed amount gives the price", TDocModule::Sale, "10", "120", "3", "12", "", "40", s.Amount, 13.33, 40},
        {"no base price, no price", TDocModule::Sale, "", "120", "3", "9", "", "", s.Ratio, 0, 0},
        {"a return's discount", TDocModule::SalesReturn, "", "", "10", "5", "0.9", "", r.Discount, 5, 45},
        {"a blank discount is none", TDocModule::SalesReturn, "", "", "10", "5", "", "", r.Qty, 5, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TSaleMatMan *man = Sales(c.module);
        platform::TdxTreeList &g = Lines(c.module);
        const TSaleLineColumns &col = man->SaleColumns();
        // The expected 13.33 rests on a price column of two decimals.
        for (int column : {col.Price, col.Amount})
            g.column(column)->setDecimalPlaces(2);
        g.clearNodes();
        man->SetEditStatus(shell::esAdd);
        platform::TdxTreeListNode *row = man->AddLine();
        row->setValue(col.OrgPrice, QString::fromLatin1(c.orgPrice));
        row->setValue(col.Ratio, QString::fromLatin1(c.ratio));
        row->setValue(col.Qty, QString::fromLatin1(c.qty));
        row->setValue(col.Price, QString::fromLatin1(c.price));
        row->setValue(col.Discount, QString::fromLatin1(c.discount));
        row->setValue(col.Amount, QString::fromLatin1(c.amount));
        // The edited column decides the direction: a changed ratio runs from base price to price
        // to amount, a changed amount runs back to the price.
        man->LineEdited(row, c.edited);
        EXPECT_DOUBLE_EQ(row->number(col.Price), c.wantPrice);
        EXPECT_DOUBLE_EQ(row->number(col.Amount), c.wantAmount);
        man->SetEditStatus(shell::esNone);
    }
}

// The batches hold 2 at 4000 and 5 at 4200, so a sale of 4 cannot come from B1 alone. Both ways of
// entering it must end in the same two lines: 2 from B1 and 2 from B2.
TEST_P(SaleMan, ASaleSpreadOverBatchesKeepsItsSellingPriceAndTakesTheBatchesValueOutOfStock)
{
    // typed (or imported) at 4100 without a batch or on a batch too short: every share sells at 4100, its base
    // price (the cost) is its batch's purchase price, its ratio the one of the two, and the ledger takes the batch's
    // value out as for an issue
    struct Case {
        const char *what;
        const char *batch;
    };
    Receive({Seed::Rebar, Seed::Depot, "B1", 2, 4000});
    Receive({Seed::Rebar, Seed::Depot, "B2", 5, 4200});
    for (const Case &c : {Case{"no batch", ""}, Case{"its own batch is short", "B1"}}) {
        SCOPED_TRACE(c.what);
        TDocAnswers split;
        // The consent to splitting is given in advance, so the save goes through in one call
        // instead of stopping to ask.
        split.Set(document::question::kSplitBatches, true);
        const QString sale = New(TDocModule::Sale, {{Seed::Rebar, Seed::Depot, c.batch, 4, 4100}}, split);
        ASSERT_FALSE(sale.isEmpty());
        // Sorting by batch number fixes the order of the lines, which are compared as one list
        // below.
        auto ds = app().Db().OpenQuery(
            QStringLiteral(
                "SELECT BATCHNO,QUANTITY,PRICE,ORGPRICE,RATIO FROM tbSaleDetail WHERE RECNO=? ORDER BY BATCHNO"),
            {sale});
        ASSERT_TRUE(ds);
        QStringList lines;
        // The ratios are 4100 / 4000 = 102.5% and 4100 / 4200 = 97.619%; arg prints six
        // significant digits, which is why the longer fraction compares as 97.619.
        for (ds->First(); !ds->Eof(); ds->Next())
            lines << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(ds->Value(0).toString())
                         .arg(ds->Value(1).toDouble())
                         .arg(ds->Value(2).toDouble())
                         .arg(ds->Value(3).toDouble())
                         .arg(ds->Value(4).toDouble());
        // the ratio follows the selling price over each batch's price
        EXPECT_EQ(lines,
                  QStringList({QStringLiteral("B1 2 4100 4000 102.5"), QStringLiteral("B2 2 4100 4200 97.619")}));
        EXPECT_DOUBLE_EQ(app().Value(QStringLiteral("SELECT TOTALMONEY FROM tbSale WHERE RECNO=?"), {sale}).toDouble(),
                         16400);
        // The journal's price is the batch's, not the 4100 of the sale: 2 x 4000 + 2 x 4200.
        EXPECT_DOUBLE_EQ(app()
                             .Value(QStringLiteral("SELECT SUM(QUANTITY*PRICE) FROM tbProStockRunAccount WHERE "
                                                   "RECNO=? AND RECKIND=?"),
                                    {sale, QStringLiteral("销售")})
                             .toDouble(),
                         2 * 4000 + 2 * 4200);
        EXPECT_DOUBLE_EQ(B1(), 0);
        EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B2")), 3);
        EXPECT_TRUE(app().LedgerConsistent());
        // the deletion gives each batch back what it gave
        ASSERT_TRUE(Delete(TDocModule::Sale, sale).IsDone());
        // Back at 2 and 5, which the second case needs to be split in the same way.
        EXPECT_DOUBLE_EQ(B1(), 2);
        EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B2")), 5);
        EXPECT_TRUE(app().LedgerConsistent());
    }
}

TEST_P(SaleMan, GoodsSoldAndBroughtBackLeaveTheStockWorthWhatItWasWorth)
{
    // bought at 5, sold at 8, brought back whole: into the depot they left or into another (a batch row the
    // return opens): the stock is worth what it was, the return's journal rows value it at the batch's cost
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 5});
    // Sums all depots of the project, so goods returned into another depot still count towards the
    // same worth.
    auto worth = [this] {
        return app()
            .Value(QStringLiteral("SELECT SUM(QUANTITY*PRICE) FROM tbBatchStock WHERE PRONO=?"), {Seed::ProNo})
            .toDouble();
    };
    const double before = worth();
    ASSERT_DOUBLE_EQ(before, 50);
    struct Case {
        const char *what;
        QString depot;
    };
    for (const Case &c : {Case{"into its depot", Seed::Depot}, Case{"into another depot", Seed::OtherDepot}}) {
        SCOPED_TRACE(c.what);
        // The buyer needs a new sale in the second round: the first 4 are already back, and only 8
        // bought less 4 returned leaves 4 to bring back.
        ASSERT_FALSE(New(TDocModule::Sale, {{Seed::Rebar, Seed::Depot, "B1", 4, 8}}).isEmpty());
        // The stock falls by cost, 4 x 5 to 30, not by the 32 the buyer pays.
        EXPECT_DOUBLE_EQ(worth(), before - 4 * 5);
        const QString ret = New(TDocModule::SalesReturn, {{Seed::Rebar, c.depot, "B1", 4, 8}});
        ASSERT_FALSE(ret.isEmpty());
        EXPECT_DOUBLE_EQ(worth(), before);
        // The return was entered with a price of 8 alone; its base price of 5 is filled in from
        // the batch's cost.
        EXPECT_DOUBLE_EQ(
            app().Value(QStringLiteral("SELECT ORGPRICE FROM tbSaleDetail WHERE RECNO=?"), {ret}).toDouble(), 5);
        for (const char *journal : {"tbProStockRunAccount", "tbStockRunAccount"})
            EXPECT_DOUBLE_EQ(app()
                                 .Value(QStringLiteral("SELECT SUM(QUANTITY*PRICE) FROM ") +
                                            QString::fromLatin1(journal) + QStringLiteral(" WHERE RECNO=?"),
                                        {ret})
                                 .toDouble(),
                             4 * 5)
                << journal;
        // The returns of both rounds stay stored, and the sum after the loop relies on that: 2 x 4
        // x 8 = 64.
        EXPECT_TRUE(app().LedgerConsistent());
    }
    // the selling price stays on the return's lines (what the buyer is paid back)
    EXPECT_DOUBLE_EQ(app()
                         .Value(QStringLiteral("SELECT SUM(D.QUANTITY*D.PRICE) FROM tbSaleDetail D JOIN tbSale H ON "
                                               "H.RECNO=D.RECNO WHERE H.KIND=2"))
                         .toDouble(),
                     2 * 4 * 8);
}

// The same free line is saved three times: refused, then asked, then stored once the question is
// answered. What changes the refusal into a question is the right 192-11.
TEST_P(SaleMan, ASaleLineWithoutPriceIsRefusedOrAskedByTheRight)
{
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 5});
    const QList<Line> free{{Seed::Rebar, Seed::Depot, "B1", 1, 0}};
    TDocResult r;
    SetRights({}, QStringLiteral("192-11;"));
    EXPECT_TRUE(New(TDocModule::Sale, free, {}, &r).isEmpty());
    EXPECT_EQ(r.kind, Kind::Refused);
    EXPECT_EQ(r.text, QStringLiteral("单据明细中不允许存在单价为0的材料！"));
    SetRights({QStringLiteral("192-11")}, QString());
    // The question has no answer here, so the save stores nothing even though the right is held.
    EXPECT_TRUE(New(TDocModule::Sale, free, {}, &r).isEmpty());
    EXPECT_EQ(r.kind, Kind::Question);
    EXPECT_EQ(r.id, TSaleMatMan::ZeroPriceQuestion());
    TDocAnswers yes;
    yes.Set(TSaleMatMan::ZeroPriceQuestion(), true);
    EXPECT_FALSE(New(TDocModule::Sale, free, yes).isEmpty());
    // 10 - 1: of the three attempts, just the answered one took stock.
    EXPECT_DOUBLE_EQ(B1(), 9);
    // a return's price is the buyer's business: 0 passes
    EXPECT_FALSE(New(TDocModule::SalesReturn, {{Seed::Rebar, Seed::Depot, "B1", 1, 0}}).isEmpty());
    EXPECT_TRUE(app().LedgerConsistent());
}

// The TEST_P bodies above run through this line alone, once per backend, with the backend's name
// in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, SaleMan, testenv::AllBackends(), testenv::BackendName);

} // namespace
