// The return-to-store documents through their form: the issued quantity of a picked line, the limit against
// what the project's issues issued and its other returns took back, the split over the issue batches, and what
// a saved return posts, on both backends.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "IssueFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "stock/out/CollarMatMan.h"
#include "stock/out/OutLibForm.h"
#include "support/LedgerCheck.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::out;
using namespace issuetest;
using senvara::document::TDocModule;
using testenv::Backend;

namespace returntostoretest {

// Saves return documents through the form and its manager, then checks the messages shown, the
// grid rows, the stored documents and the batch stock. The tests share one starting position, in
// which B1 has 2 left to return and B2 has 6, and their quantities are chosen around those two
// numbers. Questions asked during a save are answered from a queue, so an answer has to be queued
// before the save is called.
constexpr TDocModule kReturn = TDocModule::ReturnToStore;

class ReturnsToStore : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(env.db);
        ASSERT_TRUE(env.ready()) << env.messages->presenter().Texts().join('|').toStdString();
        // M issued from B1 (10 at 5) and B2 (6 at 5); another return already took 8 of B1 back
        env.Receive(kM, "01", "B1", 10, 5);
        env.Receive(kM, "01", "B2", 6, 5);
        env.Document(TDocModule::Issue, {{kM, "01", "B1", 10, 5}, {kM, "01", "B2", 6, 5}});
        // Leaves 10 - 10 + 8 = 8 of B1 and 6 - 6 = 0 of B2 in stock, the figures that the later
        // stock checks build on. The receipts come first because the issue takes its quantities
        // from those batches.
        env.Document(kReturn, {{kM, "01", "B1", 8, 5}});
    }
    platform::TScriptedPresenter &Messages() { return env.messages->presenter(); }
    TOutLibForm *Form() { return env.Form(kReturn); }
    platform::TdxTreeListNode *Row(int i) { return Form()->LineGrid()->item(i); }
    const TOutLineColumns &Cols() { return env.Man(kReturn)->OutColumns(); }

    IssueEnv env{GetParam()};
};

TEST_P(ReturnsToStore, TheReturnableQuantityIsIssuedLessReturned)
{
    EXPECT_DOUBLE_EQ(env.Man(kReturn)->GetReturnableQuantity("A1", kM), 16 - 8);
    EXPECT_DOUBLE_EQ(env.Man(kReturn)->GetReturnableQuantity("A1", kN), 0);
}

TEST_P(ReturnsToStore, ALineBeyondItsBatchIsSplitOverTheIssueBatches)
{
    env.NewDocument(kReturn);
    // The last three arguments are quantity, price and the issued column. 5 is within the 8
    // issued, so the save gets past that comparison and reaches the batch limit, where B1 has only
    // 2 left.
    env.AddLine(kReturn, kM, "01", "B1", 5, 5, 8);
    Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(env.Save(kReturn)) << Messages().Texts().join('|').toStdString();
    ASSERT_EQ(Form()->LineGrid()->count(), 2);
    EXPECT_EQ(Row(0)->text(Cols().BatchNo), "B2");
    EXPECT_DOUBLE_EQ(Row(0)->number(Cols().Qty), 3);
    EXPECT_EQ(Row(1)->text(Cols().BatchNo), "B1");
    EXPECT_DOUBLE_EQ(Row(1)->number(Cols().Qty), 2);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B1"), 8 + 2);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B2"), 3);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

TEST_P(ReturnsToStore, RefusalsBeforeAnythingIsStored)
{
    struct Case {
        const char *name;
        QString resId, batch;
        double qty, price, issued;
        QList<int> answers;
        const char *message;
    };
    // The cases follow the order of the checks. 3 exceeds the issued column of 2 and N has no
    // issue, so both are refused without a question. 5 on B1 brings up the split question,
    // answered no. 9 is more than the 2 + 6 = 8 left on both batches, so agreeing to the split
    // does not help and 1 remains unplaced.
    const QList<Case> cases = {
        {"more than the issued column", kM, "B1", 3, 5, 2, {}, "材料的返库数量不能大于领料数量!"},
        {"never issued in the project", kN, "B1", 1, 5, 1, {}, "本工程没有领料记录"},
        {"the user declines the split", kM, "B1", 5, 5, 8, {platform::mrNo}, "返料数量超出领料数量"},
        {"nothing left to place", kM, "B1", 9, 5, 9, {platform::mrYes}, "返料数量超出领料数量!"},
    };
    for (const Case &c : cases) {
        env.NewDocument(kReturn);
        env.AddLine(kReturn, c.resId, "01", c.batch, c.qty, c.price, c.issued);
        for (int a : c.answers)
            Messages().QueueButton(a);
        EXPECT_FALSE(env.Save(kReturn)) << c.name;
        EXPECT_TRUE(Messages().HasText(QString::fromUtf8(c.message)))
            << c.name << ": " << Messages().Texts().join('|').toStdString();
        // A refused save leaves the form in add mode with the entry still open, so the case has to
        // cancel before the next one starts.
        EXPECT_EQ(Form()->EditStatus(), shell::esAdd) << c.name;
        Form()->Run(QStringLiteral("cancel"));
    }
    EXPECT_EQ(env.Count(QStringLiteral("tbOutLib"), QStringLiteral("KIND=2")), 1);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

TEST_P(ReturnsToStore, TwoLinesOfOneBatchCannotBothTakeWhatIsLeft)
{
    env.SetRights(kClerkRights + QStringLiteral("287-0;")); // two lines of one batch are allowed
    env.NewDocument(kReturn);
    env.AddLine(kReturn, kM, "01", "B1", 2, 5, 8);
    env.AddLine(kReturn, kM, "01", "B1", 2, 5, 8);
    Messages().QueueButton(platform::mrNo);
    EXPECT_FALSE(env.Save(kReturn)) << "only 2 of B1 are left";
    // Lines draw on the batch from the top: the first takes the 2 that are left and stays
    // unmarked, the second finds 0.
    EXPECT_EQ(Row(0)->text(Cols().State), "");
    EXPECT_EQ(Row(1)->text(Cols().State), "1");
}

TEST_P(ReturnsToStore, AlteringAReturnDoesNotCountItsOwnQuantities)
{
    env.Form(kReturn)->ReloadModule();
    const QString docNo = env.Document(kReturn, {{kM, "01", "B2", 6, 5}});
    ASSERT_TRUE(env.Focus(kReturn, docNo));
    Form()->Run(QStringLiteral("alter"));
    // The issued column must cover the line's 6 or the save is refused on that comparison. The
    // batch limit then passes only if this document is left out: counting its own 6 as returned
    // would leave 6 - 6 = 0 of B2.
    Row(0)->setValue(Cols().Issued, 6);
    ASSERT_TRUE(env.Save(kReturn)) << Messages().Texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B2"), 6);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

TEST_P(ReturnsToStore, OwnerSuppliedReturnsCompareBatchesWithoutPrices)
{
    constexpr TDocModule partyA = TDocModule::PartyAReturnToStore;
    env.NewDocument(partyA);
    env.Form(partyA)->edtHandled->clear(); // saved without a handler
    // B2 was issued at 5, so a comparison by price would mark this line at 4.5. The entered price
    // is expected to be stored unchanged.
    env.AddLine(partyA, kM, "01", "B2", 1, 4.5, 8);
    const QString docNo = env.Form(partyA)->DocNo();
    ASSERT_TRUE(env.Save(partyA)) << env.messages->presenter().Texts().join('|').toStdString();
    EXPECT_EQ(
        env.Db().QueryValue(QStringLiteral("SELECT PRICE FROM tbOutLibDetail WHERE OUTLIBNO=?"), {docNo}).toDouble(),
        4.5);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B2"), 1);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

// The header's fields are rules of the save, whoever saves: an issue or a return without one of them is refused
// in the form's words and nothing is stored or moved.
TEST_P(ReturnsToStore, ASaveWithoutAHeaderFieldIsRefusedInTheFormsWords)
{
    const struct {
        TDocModule module;
        const char *column;
        const char *said;
    } cases[] = {{TDocModule::Issue, "OUTLIBNO", "单据编号有误，请取消此单据重新增加！"},
                 {TDocModule::Issue, "MATSTAFF", "请选择领料人！"},
                 {TDocModule::Issue, "OUTLIBDATE", "请选择领料日期! "},
                 {kReturn, "HANDLED", "请输入经办人！"},
                 {kReturn, "MATSTAFF", "请选择返料人！"},
                 {kReturn, "OUTLIBDATE", "请选择返料日期! "}};
    const int stored = env.Count(QStringLiteral("tbOutLib"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        TCollarMatMan *man = env.Man(c.module);
        const auto exchange = man->OnExchange;
        // Runs the real exchange first and blanks one column afterwards, so the header reaches the
        // save complete but for that field. The lambda refers to locals of this loop pass, which
        // is why the original handler is put back before the pass ends.
        man->OnExchange = [&](int direction, db::TIoObject *header) {
            const bool ok = exchange(direction, header);
            if (direction == 0)
                header->SetValue(QString::fromLatin1(c.column), QVariant());
            return ok;
        };
        env.NewDocument(c.module);
        env.AddLine(c.module, kM, "01", "B1", 1, 5, 8);
        EXPECT_FALSE(env.Save(c.module));
        man->OnExchange = exchange;
        EXPECT_EQ(Messages().Last().text(), QString::fromUtf8(c.said));
        EXPECT_EQ(env.Count(QStringLiteral("tbOutLib")), stored);
        EXPECT_DOUBLE_EQ(env.Batch(kM, "B1"), 8);
        env.Form(c.module)->Run(QStringLiteral("cancel"));
    }
    // The counterpart to the refusals: with the original handlers back in place, an issue and a
    // return both save, which shows that the blanked field caused each refusal.
    env.Document(TDocModule::Issue, {{kM, "01", "B1", 1, 5}});
    env.Document(kReturn, {{kM, "01", "B1", 1, 5}});
    EXPECT_EQ(env.Count(QStringLiteral("tbOutLib")), stored + 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReturnsToStore, testenv::AllBackends(), testenv::BackendName);

} // namespace
