// The issue documents through their form and manager, on both backends: the batch check and split at save, the
// quantity checks, the merged view, approval, the owner-supplied documents, and the ledger matching the stored
// documents after every step. Numbers, what each save posts and the guards are tables in tests/document.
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
#include "support/MasterData.h"
#include "toolkit/DocRoutines.h"

#include <QAction>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::out;
using namespace issuetest;
using senvara::document::TDocModule;
using testenv::Backend;

namespace {

class Issues : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(env.db);
        ASSERT_TRUE(env.ready()) << env.messages->presenter().Texts().join('|').toStdString();
    }
    platform::TScriptedPresenter &Messages() { return env.messages->presenter(); }
    TOutLibForm *Form(TDocModule m = TDocModule::Issue) { return env.Form(m); }
    TCollarMatMan *Man(TDocModule m = TDocModule::Issue) { return env.Man(m); }
    platform::TdxTreeListNode *Row(int i, TDocModule m = TDocModule::Issue) { return Form(m)->LineGrid()->item(i); }
    const TOutLineColumns &Cols(TDocModule m = TDocModule::Issue) { return Man(m)->OutColumns(); }

    IssueEnv env{GetParam()};
};

// The short line turns red; No leaves it for manual work; Yes splits it over the project's batches (each share
// directly above the line, numbered again) and the save goes on with the split lines.
TEST_P(Issues, TheBatchCheckSplitsShortLinesAndTheSaveGoesOn)
{
    // batches of M oldest first: B1 in 01 holding 3, B2 in 01 holding 4, B3 in 02 holding 10
    env.Receive(kM, "01", "B1", 3, 1);
    env.Receive(kM, "01", "B2", 4, 2);
    env.Receive(kM, "02", "B3", 10, 3);
    env.NewDocument(TDocModule::Issue);
    env.AddLine(TDocModule::Issue, kM, "01", "B1", 9, 9);

    Messages().QueueButton(platform::mrNo);
    EXPECT_FALSE(env.Save(TDocModule::Issue));
    EXPECT_EQ(Form()->LineGrid()->count(), 1) << "No splits nothing";
    EXPECT_EQ(Row(0)->text(Cols().State), "1");
    EXPECT_EQ(Form()->EditStatus(), shell::esAdd);

    Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(env.Save(TDocModule::Issue)) << Messages().Texts().join('|').toStdString();
    const QString docNo = Form()->DocNo();
    ASSERT_EQ(Form()->LineGrid()->count(), 3);
    QStringList rows;
    for (int i = 0; i < 3; ++i)
        rows << Row(i)->text(Cols().Seq) + ":" + Row(i)->text(Cols().LibNo) + "/" + Row(i)->text(Cols().BatchNo) + "=" +
                    QString::number(Row(i)->number(Cols().Qty));
    EXPECT_EQ(rows, (QStringList{"1:01/B2=4", "2:02/B3=2", "3:01/B1=3"})) << "each share directly above the line";
    EXPECT_EQ(env.Count(QStringLiteral("tbOutLibDetail"), QStringLiteral("OUTLIBNO=?"), {docNo}), 3);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B1"), 0);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B2"), 0);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B3"), 8);
    EXPECT_LEDGER_CONSISTENT(env.Db());

    // nothing left anywhere: the line stays red and nothing is saved
    env.NewDocument(TDocModule::Issue);
    env.AddLine(TDocModule::Issue, kN, "01", "B1", 1);
    Messages().QueueButton(platform::mrYes);
    EXPECT_FALSE(env.Save(TDocModule::Issue));
    EXPECT_TRUE(Messages().HasText(QStringLiteral("标记为红色的材料库存不够")));
    EXPECT_EQ(Row(0)->text(Cols().State), "1");
    EXPECT_EQ(env.Count(QStringLiteral("tbOutLib"), QStringLiteral("OUTLIBNO=?"), {Form()->DocNo()}), 0);
}

// Lines that name no batch (an imported sheet's) are not short of a batch: while the project's batches cover them
// the save gives them theirs without a question and draws none red; more than the batches hold is still asked
// about, and Yes leaves the rest red.
TEST_P(Issues, LinesWithoutABatchTakeTheirsWithoutAQuestionWhileTheStockCoversThem)
{
    env.Receive(kM, "01", "B1", 5, 1);
    env.Receive(kM, "01", "B2", 5, 2);
    env.Receive(kN, "01", "B3", 5, 3);
    const struct {
        const char *what;
        double m, n; // the lines of M and N
        bool saved;
    } cases[] = {{"covered", 7, 4, true}, {"more than the batches hold", 5, 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        env.NewDocument(TDocModule::Issue);
        env.AddLine(TDocModule::Issue, kM, "01", "", c.m);
        env.AddLine(TDocModule::Issue, kN, "01", "", c.n);
        Messages().Clear();
        Messages().QueueButton(platform::mrYes);
        EXPECT_EQ(env.Save(TDocModule::Issue), c.saved) << Messages().Texts().join('|').toStdString();
        EXPECT_EQ(Messages().HasText(QStringLiteral("自动分解批次")), !c.saved);
        Messages().Clear();
        bool red = false;
        for (int i = 0; i < Form()->LineGrid()->count(); ++i)
            red = red || Row(i)->text(Cols().State) == QLatin1String("1");
        EXPECT_EQ(red, !c.saved);
        if (c.saved) {
            EXPECT_EQ(Form()->LineGrid()->count(), 3); // M's line split over its two batches
            for (int i = 0; i < Form()->LineGrid()->count(); ++i)
                EXPECT_FALSE(Row(i)->text(Cols().BatchNo).isEmpty()) << i;
        }
    }
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B1") + env.Batch(kM, "B2"), 3);
    EXPECT_DOUBLE_EQ(env.Batch(kN, "B3"), 1);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

// An issue of a line without batch and a line naming the older batch, more than that batch holds: Yes to the
// split saves it with every batch on one stored line, and each batch holds what is left of it (the line naming the
// batch empties it first, the rest comes from the other batch).
TEST_P(Issues, ASplitOfALineWithoutBatchBesideALineNamingOneIsSaved)
{
    const double b1 = 1, b2 = 10, unbatched = 0.5, named = 2;
    env.Receive(kM, "01", "B1", b1, 1);
    env.Receive(kM, "01", "B2", b2, 2);
    env.NewDocument(TDocModule::Issue);
    env.AddLine(TDocModule::Issue, kM, "01", "", unbatched);
    env.AddLine(TDocModule::Issue, kM, "01", "B1", named);
    Messages().Clear();
    Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(env.Save(TDocModule::Issue)) << Messages().Texts().join('|').toStdString();
    EXPECT_TRUE(Messages().HasText(QStringLiteral("自动分解批次")));
    const QString docNo = Form()->DocNo();
    EXPECT_EQ(env.Count(QStringLiteral("tbOutLibDetail"), QStringLiteral("OUTLIBNO=? AND BATCHNO='B1'"), {docNo}), 1);
    EXPECT_EQ(env.Count(QStringLiteral("tbOutLibDetail"), QStringLiteral("OUTLIBNO=? AND BATCHNO='B2'"), {docNo}), 1);
    EXPECT_EQ(env.Count(QStringLiteral("tbOutLibDetail"), QStringLiteral("OUTLIBNO=?"), {docNo}), 2);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B1"), 0);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B2"), b2 - (unbatched + named - b1));
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

TEST_P(Issues, ARaisedStoredLineKeepsItsBatchAndALoweredOneNeedsNoStock)
{
    env.Receive(kM, "01", "B1", 5, 1);
    env.Receive(kM, "01", "B2", 5, 2);
    const QString docNo = env.Document(TDocModule::Issue, {{kM, "01", "B1", 5, 1}});
    ASSERT_DOUBLE_EQ(env.Batch(kM, "B1"), 0);

    // lowered on an empty batch: no question, saved
    ASSERT_TRUE(env.Focus(TDocModule::Issue, docNo));
    Form()->Run(QStringLiteral("alter"));
    Row(0)->setValue(Cols().Qty, 4);
    Messages().Clear();
    ASSERT_TRUE(env.Save(TDocModule::Issue)) << Messages().Texts().join('|').toStdString();
    EXPECT_FALSE(Messages().HasText(QStringLiteral("自动分解批次")));
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B1"), 1);

    // raised by 4 with 1 left on its batch: the stored 4 stay, 1 more on B1, 3 on B2
    ASSERT_TRUE(env.Focus(TDocModule::Issue, docNo));
    Form()->Run(QStringLiteral("alter"));
    Row(0)->setValue(Cols().Qty, 8);
    Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(env.Save(TDocModule::Issue)) << Messages().Texts().join('|').toStdString();
    ASSERT_EQ(Form()->LineGrid()->count(), 2);
    EXPECT_EQ(Row(0)->text(Cols().BatchNo), "B2");
    EXPECT_DOUBLE_EQ(Row(0)->number(Cols().Qty), 3);
    EXPECT_EQ(Row(1)->text(Cols().BatchNo), "B1");
    EXPECT_DOUBLE_EQ(Row(1)->number(Cols().Qty), 5);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B1"), 0);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B2"), 2);
    EXPECT_LEDGER_CONSISTENT(env.Db());

    // raised again with its batch empty: it keeps its 5 on B1 and the increase comes from the next batch, B3
    env.Receive(kM, "01", "B3", 5, 3);
    ASSERT_TRUE(env.Focus(TDocModule::Issue, docNo));
    Form()->Run(QStringLiteral("alter"));
    ASSERT_EQ(Row(0)->text(Cols().BatchNo), "B2");
    ASSERT_EQ(Row(1)->text(Cols().BatchNo), "B1");
    Row(0)->setValue(Cols().Qty, 5); // covered by what B2 has left
    Row(1)->setValue(Cols().Qty, 6);
    Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(env.Save(TDocModule::Issue)) << Messages().Texts().join('|').toStdString();
    ASSERT_EQ(Form()->LineGrid()->count(), 3);
    EXPECT_EQ(Row(2)->text(Cols().BatchNo), "B1");
    EXPECT_DOUBLE_EQ(Row(2)->number(Cols().Qty), 5);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B1"), 0);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B2"), 0);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B3"), 4);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

// 调价 rewrites the price of the batch in the issues that take from it: each such issue is changed, so a clerk's
// copy of one opened before is refused when saved afterwards, and the adjusted price stays.
TEST_P(Issues, APriceAdjustmentChangesTheIssuesItRewritesForAnOpenCopy)
{
    const QString in = env.InDocument(TDocModule::StockIn, "S1", {{kM, "01", "", 10, 5}});
    ASSERT_FALSE(in.isEmpty()) << Messages().Texts().join('|').toStdString();
    const QString batch = env.BatchOf(in);
    const QString issue = env.Document(TDocModule::Issue, {{kM, "01", batch, 3, 5}});
    ASSERT_FALSE(issue.isEmpty()) << Messages().Texts().join('|').toStdString();
    // a clerk has the issue open and lowers its line
    ASSERT_TRUE(env.Focus(TDocModule::Issue, issue));
    Form()->Run(QStringLiteral("alter"));
    ASSERT_EQ(Form()->EditStatus(), shell::esAlter);
    Row(0)->setValue(Cols().Qty, 2);

    // meanwhile the stock-in's price is adjusted (by a holder of the right)
    env.SetRights(kClerkRights + QStringLiteral("2595;"));
    stockin::TMatStorageForm *inForm = env.InForm(TDocModule::StockIn);
    inForm->ReloadModule();
    platform::TdxTreeList *list = inForm->DocumentGrid();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text(1) == in)
            list->setFocusedNode(list->item(i));
    ASSERT_GT(inForm->LineGrid()->count(), 0);
    inForm->LineGrid()->setFocusedNode(inForm->LineGrid()->item(0));
    Messages().Clear();
    ASSERT_TRUE(inForm->StockInManager()->AdjustBatchPrice(QStringLiteral("7")));
    ASSERT_TRUE(Messages().HasText(QStringLiteral("修改成功"))) << Messages().Texts().join('|').toStdString();
    const auto issuePrice = [&] {
        return env.Db()
            .QueryValue(QStringLiteral("SELECT PRICE FROM tbOutLibDetail WHERE OUTLIBNO=?"), {issue})
            .toDouble();
    };
    ASSERT_DOUBLE_EQ(issuePrice(), 7);

    // the clerk's copy still holds the old price: refused, nothing written back
    Messages().Clear();
    EXPECT_FALSE(env.Save(TDocModule::Issue));
    EXPECT_TRUE(Messages().HasText(QStringLiteral("单据已被他人修改，请刷新后查看！")))
        << Messages().Texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(issuePrice(), 7);
    EXPECT_DOUBLE_EQ(
        env.Db().QueryValue(QStringLiteral("SELECT QUANTITY FROM tbOutLibDetail WHERE OUTLIBNO=?"), {issue}).toDouble(),
        3);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

// One rounding rule (the quantities' decimal places) for the batch check, the split and the stored lines: an
// issue without batch over a batch that kept a binary remainder is split and saved; a split leaves no line of
// a remainder; a share of a batch another line takes goes to that line (no duplicate line refused).
TEST_P(Issues, SplitLinesAreRoundedLikeTheStoredOnesAndNeverDuplicated)
{
    struct Case {
        QString material;
        QList<std::pair<QString, double>> receipts;     // batch, quantity (oldest first)
        QList<std::pair<QString, double>> issuedBefore; // earlier issues: batch, quantity
        QList<std::pair<QString, double>> lines;        // the issue's lines: batch, quantity
        QStringList stored;                             // batch=quantity of the stored lines, in line order
    };
    const QList<Case> cases = {
        {QStringLiteral("RES0000000000011"),
         {{QStringLiteral("B1"), 10}, {QStringLiteral("B2"), 10}},
         {{QStringLiteral("B1"), 9.122}},
         {{QString(), 5}},
         {QStringLiteral("B2=4.122"), QStringLiteral("B1=0.878")}},
        {QStringLiteral("RES0000000000012"),
         {{QStringLiteral("B3"), 1}, {QStringLiteral("B4"), 0.1}, {QStringLiteral("B5"), 10}},
         {},
         {{QString(), 1.1}},
         {QStringLiteral("B4=0.1"), QStringLiteral("B3=1")}},
        {QStringLiteral("RES0000000000013"),
         {{QStringLiteral("B6"), 5}, {QStringLiteral("B7"), 5}},
         {},
         {{QStringLiteral("B6"), 1}, {QStringLiteral("B7"), 8}},
         {QStringLiteral("B6=4"), QStringLiteral("B7=5")}},
    };
    for (const Case &c : cases) {
        testenv::StoreMaterials(env.Db(), {c.material});
        for (const auto &[batch, qty] : c.receipts)
            env.Receive(c.material, "01", batch, qty);
        for (const auto &[batch, qty] : c.issuedBefore)
            env.Document(TDocModule::Issue, {{c.material, "01", batch, qty, 5}});
        env.NewDocument(TDocModule::Issue);
        for (const auto &[batch, qty] : c.lines)
            env.AddLine(TDocModule::Issue, c.material, "01", batch, qty);
        const QString docNo = Form()->DocNo();
        Messages().QueueButton(platform::mrYes);
        ASSERT_TRUE(env.Save(TDocModule::Issue))
            << c.material.toStdString() << ": " << Messages().Texts().join('|').toStdString();
        QStringList stored;
        auto ds = env.Db().OpenQuery(
            QStringLiteral("SELECT BATCHNO, QUANTITY FROM tbOutLibDetail WHERE OUTLIBNO=? ORDER BY SEQ"), {docNo});
        for (ds->First(); !ds->Eof(); ds->Next())
            stored << ds->Value(0).toString() + "=" + QString::number(ds->Value(1).toDouble());
        EXPECT_EQ(stored, c.stored) << c.material.toStdString();
        for (const auto &[batch, qty] : c.receipts)
            EXPECT_GE(env.Batch(c.material, batch), -1e-9) << batch.toStdString();
        EXPECT_LEDGER_CONSISTENT(env.Db()) << c.material.toStdString();
    }
}

TEST_P(Issues, LinesNeedAQuantityAboveZero)
{
    env.Receive(kM, "01", "B1", 5);
    for (double q : {0.0, -2.0}) {
        env.NewDocument(TDocModule::Issue);
        env.AddLine(TDocModule::Issue, kM, "01", "B1", q);
        EXPECT_FALSE(env.Save(TDocModule::Issue));
        EXPECT_TRUE(Messages().HasText(q == 0 ? QStringLiteral("单据明细中不允许存在数量为0的材料！")
                                              : QStringLiteral("单据明细中不允许存在数量为负数的材料！")));
        Form()->Run(QStringLiteral("cancel"));
    }
    EXPECT_EQ(env.Count(QStringLiteral("tbOutLib")), 0);
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B1"), 5);
}

TEST_P(Issues, TheMergedViewMustBeRestoredBeforeAlteringOrApproving)
{
    env.Receive(kM, "01", "B1", 5);
    env.Receive(kM, "01", "B2", 5);
    const QString docNo = env.Document(TDocModule::Issue, {{kM, "01", "B1", 2, 5}, {kM, "01", "B2", 3, 5}});
    ASSERT_TRUE(env.Focus(TDocModule::Issue, docNo));
    Form()->Run(QStringLiteral("merge"));
    ASSERT_EQ(Form()->LineGrid()->count(), 1);
    for (const char *command : {"alter", "audit"}) {
        Messages().Clear();
        Form()->Run(QString::fromLatin1(command));
        EXPECT_EQ(Form()->EditStatus(), shell::esNone) << command;
        EXPECT_TRUE(Messages().HasText(QStringLiteral("还原"))) << command;
    }
    EXPECT_EQ(env.Db().QueryValue(QStringLiteral("SELECT AUDITSTATUS FROM tbOutLib WHERE OUTLIBNO=?"), {docNo}).toInt(),
              0);
    Form()->Run(QStringLiteral("merge"));
    EXPECT_EQ(Form()->LineGrid()->count(), 2);
    Form()->Run(QStringLiteral("alter"));
    EXPECT_EQ(Form()->EditStatus(), shell::esAlter);
}

// The batch check before approval looks for batches the document left below zero, not for the line quantity a
// second time.
TEST_P(Issues, ApprovalRefusesOnlyBatchesLeftBelowZero)
{
    env.Receive(kM, "01", "B1", 15);
    env.Receive(kM, "01", "B2", 5);
    const QString ten = env.Document(TDocModule::Issue, {{kM, "01", "B1", 10, 5}});
    const QString five = env.Document(TDocModule::Issue, {{kM, "01", "B2", 5, 5}});
    env.Receive(kM, "01", "B2", -0.01); // the batch went below zero since
    ASSERT_TRUE(env.Focus(TDocModule::Issue, ten));
    Form()->Run(QStringLiteral("audit"));
    EXPECT_EQ(env.Db().QueryValue(QStringLiteral("SELECT AUDITSTATUS FROM tbOutLib WHERE OUTLIBNO=?"), {ten}).toInt(),
              2);
    ASSERT_TRUE(env.Focus(TDocModule::Issue, five));
    Messages().Clear();
    Form()->Run(QStringLiteral("audit"));
    EXPECT_TRUE(Messages().HasText(QStringLiteral("批次库存数量不足")));
    EXPECT_EQ(env.Db().QueryValue(QStringLiteral("SELECT AUDITSTATUS FROM tbOutLib WHERE OUTLIBNO=?"), {five}).toInt(),
              0);
    EXPECT_EQ(Row(0)->text(Cols().State), "1");
}

TEST_P(Issues, OwnerSuppliedDocumentsAreListedApartAndStoreEveryField)
{
    env.Receive(kM, "01", "B1", 10);
    const QString bought = env.Document(TDocModule::Issue, {{kM, "01", "B1", 1, 5}});
    env.NewDocument(TDocModule::PartyAIssue);
    Form(TDocModule::PartyAIssue)->edtLibNo->setText(QStringLiteral("02"));
    Form(TDocModule::PartyAIssue)->mmoRemark->setText(QStringLiteral("甲方提供"));
    env.AddLine(TDocModule::PartyAIssue, kM, "01", "B1", 2);
    const QString partyA = Form(TDocModule::PartyAIssue)->DocNo();
    ASSERT_TRUE(env.Save(TDocModule::PartyAIssue)) << Messages().Texts().join('|').toStdString();

    EXPECT_EQ(env.Db().QueryValue(QStringLiteral("SELECT PARTYAMAT FROM tbOutLib WHERE OUTLIBNO=?"), {partyA}).toInt(),
              1);
    EXPECT_EQ(env.Db().QueryValue(QStringLiteral("SELECT LIBNO FROM tbOutLib WHERE OUTLIBNO=?"), {partyA}).toString(),
              "02");
    EXPECT_EQ(
        env.Db().QueryValue(QStringLiteral("SELECT PARTYAMAT FROM tbOutLibDetail WHERE OUTLIBNO=?"), {partyA}).toInt(),
        1);
    EXPECT_EQ(env.Db()
                  .QueryValue(QStringLiteral("SELECT RECKIND FROM tbProStockRunAccount WHERE RECNO=?"), {partyA})
                  .toString(),
              QStringLiteral("甲供领料"));
    Form(TDocModule::Issue)->ReloadModule();
    Form(TDocModule::PartyAIssue)->ReloadModule();
    EXPECT_TRUE(env.Focus(TDocModule::Issue, bought));
    EXPECT_FALSE(env.Focus(TDocModule::Issue, partyA));
    EXPECT_TRUE(env.Focus(TDocModule::PartyAIssue, partyA));
    EXPECT_EQ(Form(TDocModule::PartyAIssue)->mmoRemark->text(), QStringLiteral("甲方提供"));
    EXPECT_DOUBLE_EQ(env.Batch(kM, "B1"), 7);
    EXPECT_LEDGER_CONSISTENT(env.Db());
}

// An Excel sheet's lines on the issue family: the sheet's 材料单价 is not read, not even to be refused (a new line
// takes the price of the material the library finds for it, none for a material it does not know); a quantity that
// is no number leaves its row out.
TEST_P(Issues, ExcelLinesLeaveTheSheetsPriceAside)
{
    const QList<document::TDocImportRow> rows = {
        {"X7", "水泥", "P.O42.5", "吨", "", "", "01", "3", "400", ""},
        {"X9", "砂", "", "方", "", "", "01", "2", "五十", ""},
        {"X8", "石子", "", "方", "", "", "01", "x", "50", ""},
    };
    for (TDocModule m :
         {TDocModule::Issue, TDocModule::ReturnToStore, TDocModule::PartyAIssue, TDocModule::PartyAReturnToStore}) {
        const char *name = document::DocModuleRow(m).key;
        env.NewDocument(m);
        Messages().Clear();
        EXPECT_EQ(Man(m)->MergeImportedRows(rows), 2) << name;
        ASSERT_EQ(Form(m)->LineGrid()->count(), 2) << name;
        for (int i = 0; i < 2; ++i) {
            EXPECT_DOUBLE_EQ(Row(i, m)->number(Cols(m).Qty), 3 - i) << name;
            EXPECT_DOUBLE_EQ(Row(i, m)->number(Cols(m).Price), 0) << name;
            EXPECT_DOUBLE_EQ(Row(i, m)->number(Cols(m).Amount), 0) << name;
        }
        EXPECT_TRUE(Messages().HasText(QStringLiteral("以下材料没有导入：\nX8 石子：“材料数量”的“x”不是数字")))
            << name << ": " << Messages().Texts().join('|').toStdString();
        Form(m)->Run(QStringLiteral("cancel"));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Issues, testenv::AllBackends(), testenv::BackendName);

} // namespace
