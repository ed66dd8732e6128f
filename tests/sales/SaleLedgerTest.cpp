// The sales ledger over documents the sale managers saved: a sale spread over two batches bought at different
// prices, its goods partly brought back into the depot they left and partly into another. The buyer's sale, return,
// cost and profit, and each document's amount and lines, equal what is worked out here from the receipts' prices
// and the lines as saved (sold less returned less the cost of each share at its batch's purchase price).
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IntfDbOp.h"
#include "SaleFixture.h"
#include "finance/SaleBooksForm.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "sales/SaleTables.h"

#include <QMap>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace senvara;
using namespace salestest;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class SaleLedger : public SaleFixture {
protected:
    struct SavedLine {
        QString batch;
        double quantity = 0, price = 0, discount = 1;
    };

    // The document's lines as its save stored them.
    QList<SavedLine> SavedLines(const QString &docNo)
    {
        QList<SavedLine> out;
        auto ds = app().Db().OpenQuery(
            QStringLiteral("SELECT BATCHNO, QUANTITY, PRICE, DISCOUNT FROM tbSaleDetail WHERE RECNO=?"), {docNo});
        EXPECT_TRUE(ds);
        if (!ds)
            return out;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QVariant discount = ds->Value(3);
            out << SavedLine{ds->Value(0).toString().trimmed(), ds->Value(1).toDouble(), ds->Value(2).toDouble(),
                             discount.isNull() ? 1.0 : discount.toDouble()};
        }
        return out;
    }

    // The ledger of the main window, queried over every buyer.
    finance::TSaleBooksForm *Queried()
    {
        TestProgram &p = app();
        EXPECT_TRUE(p.RunMain(QStringLiteral("销售对账")));
        auto *form = qobject_cast<finance::TSaleBooksForm *>(p.TabForm(QStringLiteral("销售往来对账查询")));
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_TRUE(p.Click(form, QStringLiteral("查询")));
        }
        return form;
    }
};

TEST_P(SaleLedger, ProfitOfDocumentsSavedByTheManagersIsSaleLessReturnLessTheBatchesCost)
{
    const QMap<QString, double> bought{{QStringLiteral("B1"), 4000}, {QStringLiteral("B2"), 4200}};
    for (auto it = bought.cbegin(); it != bought.cend(); ++it)
        Receive({Seed::Rebar, Seed::Depot, it.key(), 5, it.value()});

    // 8 sold at 4500 without a batch: the save spreads them over both batches
    TDocAnswers split;
    split.Set(document::question::kSplitBatches, true);
    const QString sale = New(TDocModule::Sale, {{Seed::Rebar, Seed::Depot, "", 8, 4500}}, split);
    ASSERT_FALSE(sale.isEmpty()) << app().MessageTexts().join('|').toStdString();
    const QList<SavedLine> sold = SavedLines(sale);
    ASSERT_EQ(sold.size(), 2); // a share of each batch
    double soldQty = 0;
    for (const SavedLine &l : sold) {
        EXPECT_TRUE(bought.contains(l.batch)) << l.batch.toStdString();
        soldQty += l.quantity;
    }
    ASSERT_DOUBLE_EQ(soldQty, 8);

    // brought back from each batch the sale took: one into the depot it left, one into another
    QStringList returns;
    const QString depots[] = {Seed::Depot, Seed::OtherDepot};
    for (int i = 0; i < 2; ++i) {
        const QString ret = New(TDocModule::SalesReturn, {{Seed::Rebar, depots[i], sold[i].batch, 1.0 + i, 4500}});
        ASSERT_FALSE(ret.isEmpty()) << app().MessageTexts().join('|').toStdString();
        returns << ret;
    }
    EXPECT_TRUE(app().LedgerConsistent());

    // worked out here: each document's amount, and the cost of every line at its batch's purchase price
    QMap<QString, double> amount;
    double saleTotal = 0, returnTotal = 0, saleCost = 0, returnCost = 0;
    for (const QString &doc : QStringList{sale} + returns) {
        const bool isReturn = doc != sale;
        for (const SavedLine &l : SavedLines(doc)) {
            const double value = l.quantity * l.price * (isReturn ? l.discount : 1);
            const double cost = l.quantity * bought.value(l.batch);
            amount[doc] += value;
            (isReturn ? returnTotal : saleTotal) += value;
            (isReturn ? returnCost : saleCost) += cost;
        }
    }
    ASSERT_DOUBLE_EQ(saleTotal, 8 * 4500);
    ASSERT_DOUBLE_EQ(returnCost, 1 * bought.value(sold[0].batch) + 2 * bought.value(sold[1].batch));

    TestProgram &p = app();
    finance::TSaleBooksForm *form = Queried();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Rows().size(), 1);
    const finance::TSaleLedgerRow &row = form->Rows().first();
    EXPECT_EQ(row.BuyerID.trimmed(), BuyerId());
    EXPECT_NEAR(row.SaleTotal, saleTotal, 1e-6);
    EXPECT_NEAR(row.ReturnTotal, returnTotal, 1e-6);
    EXPECT_NEAR(row.Cost(), saleCost - returnCost, 1e-6);
    EXPECT_NEAR(row.Profit(), saleTotal - returnTotal - (saleCost - returnCost), 1e-6);

    // the buyer's documents with their amounts, and each one's lines summing to it
    TestProgram::Choose(form->tlSaleSum, form->tlSaleSum->item(0));
    QMap<QString, double> listed;
    for (const finance::TSaleDocumentRow &d : form->Documents()) {
        EXPECT_EQ(d.IsReturn(), d.DocNo != sale) << d.DocNo.toStdString();
        listed.insert(d.DocNo, d.TotalMoney);
    }
    ASSERT_EQ(listed.keys(), amount.keys());
    platform::TdxTreeList *docs = form->tlSaleRecList;
    for (auto it = amount.cbegin(); it != amount.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_NEAR(listed.value(it.key()), it.value(), 1e-6);
        TestProgram::Choose(form->pgcBottom, finance::TSaleBooksForm::pgDocuments); // back to the list
        bool focused = false;
        for (int i = 0; i < docs->count() && !focused; ++i)
            if (TestProgram::Cell(docs, i, QStringLiteral("单据编号")) == it.key()) {
                TestProgram::Choose(docs, docs->item(i));
                focused = true;
            }
        ASSERT_TRUE(focused);
        ASSERT_TRUE(p.Click(form, QStringLiteral("查看单据明细")));
        double lines = 0;
        for (const finance::TBooksMaterialRow &m : form->Materials()) {
            EXPECT_EQ(m.ResNo, Seed::Rebar);
            EXPECT_EQ(m.DocNo, it.key());
            lines += m.Total;
        }
        EXPECT_NEAR(lines, it.value(), 1e-6);
    }
}

// Goods sold from a batch valued 0 and brought back cost 0. The batch valued later, the next start of the program
// (a new connection checking the tables) leaves both lines' cost as their saves stored it.
TEST_P(SaleLedger, LinesOfABatchValuedZeroKeepTheirCostOverTheNextStart)
{
    Receive({Seed::Rebar, Seed::Depot, QStringLiteral("B0"), 5, 0});
    const QString sale = New(TDocModule::Sale, {{Seed::Rebar, Seed::Depot, QStringLiteral("B0"), 3, 4500}});
    ASSERT_FALSE(sale.isEmpty()) << app().MessageTexts().join('|').toStdString();
    const QString ret = New(TDocModule::SalesReturn, {{Seed::Rebar, Seed::Depot, QStringLiteral("B0"), 1, 4500}});
    ASSERT_FALSE(ret.isEmpty()) << app().MessageTexts().join('|').toStdString();
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbBatchStock SET PRICE=? WHERE BATCHNO=?"),
                                   {3000, QStringLiteral("B0")}));

    for (int start = 0; start < 2; ++start) {
        db::TInstAdoOp next;
        ASSERT_TRUE(next.ConnectTo(app().Database().connectionString()));
        sales::EnsureSaleTables(next);
    }
    for (const QString &doc : {sale, ret})
        EXPECT_EQ(app()
                      .Value(QStringLiteral("SELECT SUM(QUANTITY*COALESCE(ORGPRICE,0)) FROM tbSaleDetail WHERE "
                                            "RECNO=?"),
                             {doc})
                      .toDouble(),
                  0)
            << doc.toStdString();
    finance::TSaleBooksForm *form = Queried();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Rows().size(), 1);
    EXPECT_NEAR(form->Rows().first().SaleTotal, 3 * 4500, 1e-6);
    EXPECT_NEAR(form->Rows().first().Cost(), 0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Backends, SaleLedger, testenv::AllBackends(), testenv::BackendName);

} // namespace
