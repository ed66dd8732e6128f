// What an issue took from a batch stays taken: lowering, moving or deleting the stock-in or the return to
// store that brought the stock, after the batch was issued, would leave the batch below 0 under an issue that
// still shows what it took. The manager finds the batches inside the command's own transaction and refuses,
// naming the batches and the documents that took from them; nothing changes, whatever the answers given.
#include "DB/Engine/IntfDbOp.h"
#include "IssueFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/in/MatStorageMan.h"
#include "stock/out/CollarMatMan.h"
#include "stock/out/OutLibForm.h"
#include "support/LedgerCheck.h"

#include <functional>
#include <gtest/gtest.h>

using namespace senvara;
using namespace issuetest;
using senvara::document::TDocAnswers;
using senvara::document::TDocModule;
using senvara::document::TDocResult;
using testenv::Backend;

namespace {

class NegativeBatches : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(env.db);
        ASSERT_TRUE(env.ready()) << env.messages->presenter().Texts().join('|').toStdString();
    }
    stockin::TMatStorageForm *StockInForm() { return env.InForm(TDocModule::StockIn); }
    // Shows the stored stock-in in its form for 修改单据.
    void AlterStockIn(const QString &number)
    {
        stockin::TMatStorageForm *form = StockInForm();
        form->ReloadModule();
        platform::TdxTreeList *list = form->DocumentGrid();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text(1) == number)
                list->setFocusedNode(list->item(i));
        ASSERT_EQ(form->DocNo(), number);
        ASSERT_TRUE(form->Run(QStringLiteral("alter")));
    }
    IssueEnv env{GetParam()};
};

TEST_P(NegativeBatches, TakingBackWhatWasIssuedIsRefusedNamingWhoTookIt)
{
    struct Case {
        const char *name;
        std::function<void(const QString &stockIn, const QString &batch)> prepare;
        std::function<TDocResult(const TDocAnswers &)> run;
        const char *refusal; // how the refusal begins
        double batchAfter;   // the batch the command would have left
    };
    document::TDocModuleMan *stockIn = StockInForm()->DocManager();
    const int qty = stockIn->LineColumns().Qty, depot = stockIn->LineColumns().LibNo;
    const document::TDocLineColumns &returnColumns = env.Man(TDocModule::ReturnToStore)->LineColumns();
    const int qtyOut = returnColumns.Qty, depotOut = returnColumns.LibNo;
    QString returnNo;
    // 3 given back to the batch and issued again (the batch then at 0), the return shown for 修改单据 and one
    // cell of its line changed
    const auto AlterReturnedAndIssued = [&](const QString &batch, QString &number, int column, const QVariant &value) {
        number = env.Document(TDocModule::ReturnToStore, {{kM, "01", batch, 3, 5}});
        env.Document(TDocModule::Issue, {{kM, "01", batch, 5, 5}});
        env.Form(TDocModule::ReturnToStore)->ReloadModule();
        ASSERT_TRUE(env.Focus(TDocModule::ReturnToStore, number));
        ASSERT_TRUE(env.Form(TDocModule::ReturnToStore)->Run(QStringLiteral("alter")));
        env.Form(TDocModule::ReturnToStore)->LineGrid()->item(0)->setValue(column, value);
    };
    const QList<Case> cases = {
        {"the stock-in lowered from 10 to 5",
         [&](const QString &number, const QString &) {
             AlterStockIn(number);
             StockInForm()->LineGrid()->item(0)->setValue(qty, 5);
         },
         [&](const TDocAnswers &a) { return stockIn->Save(shell::esAlter, a); }, "保存后以下批次的库存将小于0", -3},
        {"the stock-in moved to another depot",
         [&](const QString &number, const QString &) {
             AlterStockIn(number);
             StockInForm()->LineGrid()->item(0)->setValue(depot, QStringLiteral("02"));
         },
         [&](const TDocAnswers &a) { return stockIn->Save(shell::esAlter, a); }, "保存后以下批次的库存将小于0", -8},
        {"the stock-in deleted",
         [&](const QString &number, const QString &) {
             StockInForm()->ReloadModule();
             AlterStockIn(number);
             StockInForm()->Run(QStringLiteral("cancel"));
         },
         [&](const TDocAnswers &a) { return stockIn->Delete(a); }, "删除后以下批次的库存将小于0", -8},
        {"a return to store lowered from 3 to 1 after its stock was issued again",
         [&](const QString &, const QString &batch) { AlterReturnedAndIssued(batch, returnNo, qtyOut, 1); },
         [&](const TDocAnswers &a) { return env.Man(TDocModule::ReturnToStore)->Save(shell::esAlter, a); },
         "保存后以下批次的库存将小于0", -2},
        {"a return to store moved to another depot after its stock was issued again",
         [&](const QString &, const QString &batch) {
             AlterReturnedAndIssued(batch, returnNo, depotOut, QStringLiteral("02"));
         },
         [&](const TDocAnswers &a) { return env.Man(TDocModule::ReturnToStore)->Save(shell::esAlter, a); },
         "保存后以下批次的库存将小于0", -3},
        {"a return to store deleted after its stock was issued again",
         [&](const QString &, const QString &batch) {
             returnNo = env.Document(TDocModule::ReturnToStore, {{kM, "01", batch, 3, 5}});
             env.Document(TDocModule::Issue, {{kM, "01", batch, 5, 5}});
             env.Form(TDocModule::ReturnToStore)->ReloadModule();
             ASSERT_TRUE(env.Focus(TDocModule::ReturnToStore, returnNo));
         },
         [&](const TDocAnswers &a) { return env.Man(TDocModule::ReturnToStore)->Delete(a); },
         "删除后以下批次的库存将小于0", -3},
    };
    for (const Case &c : cases) {
        const QString number = env.InDocument(TDocModule::StockIn, QStringLiteral("S1"), {{kM, "01", "", 10, 5}});
        ASSERT_FALSE(number.isEmpty()) << c.name << ": " << env.messages->presenter().Texts().join('|').toStdString();
        const QString batch = env.BatchOf(number);
        const QString issue = env.Document(TDocModule::Issue, {{kM, "01", batch, 8, 5}});
        ASSERT_FALSE(issue.isEmpty()) << c.name;
        c.prepare(number, batch);
        const double before = env.Batch(kM, batch, QStringLiteral("01"));

        // refused whether asked or answered: the batch and the issue that took from it named
        TDocAnswers yes;
        yes.Set(document::question::kNegativeBatches, true);
        for (const TDocAnswers &answers : {TDocAnswers(), yes}) {
            const TDocResult r = c.run(answers);
            ASSERT_EQ(r.kind, TDocResult::Kind::Refused) << c.name << ": " << r.text.toStdString();
            EXPECT_TRUE(r.text.startsWith(QString::fromUtf8(c.refusal))) << c.name << ": " << r.text.toStdString();
            EXPECT_TRUE(r.text.contains(batch)) << c.name << ": " << r.text.toStdString();
            EXPECT_TRUE(r.text.contains(QStringLiteral("领料出库单 ") + issue))
                << c.name << ": " << r.text.toStdString();
            EXPECT_DOUBLE_EQ(env.Batch(kM, batch, QStringLiteral("01")), before) << c.name;
            EXPECT_LEDGER_CONSISTENT(env.Db()) << c.name;
        }
        StockInForm()->SetEditStatus(shell::esNone);
        env.Form(TDocModule::ReturnToStore)->SetEditStatus(shell::esNone);
    }
}

// A batch whose stock no document took (lowered by old data): lowering the stock-in below it is refused all the
// same, and the refusal names no taker it does not have (neither "取用单据：无" nor "已被其他单据取用").
TEST_P(NegativeBatches, ABatchNoDocumentTookNamesNoTaker)
{
    const QString number = env.InDocument(TDocModule::StockIn, QStringLiteral("S1"), {{kM, "01", "", 10, 5}});
    ASSERT_FALSE(number.isEmpty()) << env.messages->presenter().Texts().join('|').toStdString();
    const QString batch = env.BatchOf(number);
    ASSERT_TRUE(env.Db().ExecSQL(QStringLiteral("UPDATE tbBatchStock SET QUANTITY=2 WHERE BATCHNO=?"), {batch}));
    AlterStockIn(number);
    StockInForm()->LineGrid()->item(0)->setValue(StockInForm()->DocManager()->LineColumns().Qty, 5);
    const TDocResult r = StockInForm()->DocManager()->Save(shell::esAlter, TDocAnswers());
    ASSERT_EQ(r.kind, TDocResult::Kind::Refused) << r.text.toStdString();
    EXPECT_TRUE(r.text.startsWith(QStringLiteral("保存后以下批次的库存将小于0，不允许保存："))) << r.text.toStdString();
    EXPECT_TRUE(r.text.contains(batch)) << r.text.toStdString();
    EXPECT_FALSE(r.text.contains(QStringLiteral("取用单据"))) << r.text.toStdString();
    EXPECT_DOUBLE_EQ(env.Batch(kM, batch, QStringLiteral("01")), 2);
    StockInForm()->SetEditStatus(shell::esNone);
}

INSTANTIATE_TEST_SUITE_P(Backends, NegativeBatches, testenv::AllBackends(), testenv::BackendName);

} // namespace
