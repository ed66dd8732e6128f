// The documents of a sheet generated and removed through the document modules: every kind of row becomes its
// module's document and posts its stock, a group the modules refuse leaves nothing behind and names its row, a
// question is put once per run, a cancelled run leaves whole groups, and removal takes the documents back.
#include "exchange/QuickGenerate.h"

#include "DB/Engine/RecNo.h"
#include "QuickFixture.h"
#include "exchange/QuickDataTable.h"
#include "exchange/QuickRows.h"
#include "support/LedgerCheck.h"

using namespace senvara;
using namespace senvara::exchange;
using namespace quicktest;

namespace {

class QuickGenerate : public QuickFixture {};

// The rows of the sheet as stored, by 序号: the generated mark and the numbers.
QStringList StoredRow(testenv::TestProgram &p, int seq)
{
    QStringList texts;
    for (const QVariant &v : p.Rows(QStringLiteral("SELECT SCDJ, INRECNO, OUTRECNO, INOUTRECNO, BATCHNO FROM "
                                                   "tbQuickDataDetail WHERE SEQ=?"),
                                    {seq})
                                 .value(0))
        texts << v.toString();
    return texts;
}

TEST_P(QuickGenerate, EveryKindOfRowBecomesItsModulesDocumentAndPostsItsStock)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                              {"2024-03-05", "P001", Seed::Cement, 20, 450, "RC"},
                              {"2024-03-05", "P002", Seed::RoundBar, 5, 3900, "Z"},
                              {"2024-03-06", "P003", Seed::Rebar, -2, 4000, "R"},
                          })
                    .IsDone());
    const TQuickRunResult r = Generate();
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Done, 3);
    EXPECT_TRUE(asked().isEmpty()) << asked().join('|').toStdString();

    // the stock-in of P001 with both rows, under the row's date and the project's prefix, with a batch of that date
    EXPECT_EQ(app().Value(QStringLiteral("SELECT KIND FROM tbInLib WHERE INLIBNO='YHRK20240305001'")).toInt(), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail WHERE INLIBNO='YHRK20240305001'")), 2);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT BATCHNO FROM tbInLib WHERE INLIBNO='YHRK20240305001'")).toString(),
              QStringLiteral("20240305001"));
    // the issue of the row ticked for both, the direct in-out document with its pair, the return to the supplier
    EXPECT_EQ(
        app().Value(QStringLiteral("SELECT QUANTITY FROM tbOutLibDetail WHERE OUTLIBNO='YHCK20240305001'")).toDouble(),
        20);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOut WHERE INOUTNO='YHZJZC20240305001'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE DIRECTINOUTNO='YHZJZC20240305001'")), 1);
    // the direct in-out document's stock-in takes a batch of the row's date, after the first group's
    EXPECT_EQ(
        app().Value(QStringLiteral("SELECT BATCHNO FROM tbInLib WHERE DIRECTINOUTNO='YHZJZC20240305001'")).toString(),
        QStringLiteral("20240305002"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT KIND FROM tbInLib WHERE INLIBNO='YHTH20240306001'")).toInt(), 2);
    EXPECT_EQ(
        app().Value(QStringLiteral("SELECT QUANTITY FROM tbInLibDetail WHERE INLIBNO='YHTH20240306001'")).toDouble(),
        2);

    // the stock as the clerks' documents leave it
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 8);
    EXPECT_DOUBLE_EQ(Stock(Seed::Cement), 0);
    EXPECT_DOUBLE_EQ(Stock(Seed::RoundBar), 0);
    EXPECT_LEDGER_CONSISTENT(app().Db());

    // the rows carry their documents
    EXPECT_EQ(StoredRow(app(), 1), (QStringList{"1", "YHRK20240305001", "", "", "20240305001"}));
    EXPECT_EQ(StoredRow(app(), 2).mid(0, 3), (QStringList{"1", "YHRK20240305001", "YHCK20240305001"}));
    EXPECT_EQ(StoredRow(app(), 3).mid(0, 4),
              (QStringList{"1", "YHZJZC20240305001_IN", "YHZJZC20240305001_OUT", "YHZJZC20240305001"}));
    EXPECT_EQ(StoredRow(app(), 4).mid(0, 2), (QStringList{"1", "YHTH20240306001"}));

    // once generated, a sheet is not generated again
    const document::TDocResult again = man().CheckCanGenerate();
    EXPECT_TRUE(again.text.startsWith(QStringLiteral("已生成单据,不允许再生成."))) << again.text.toStdString();
}

TEST_P(QuickGenerate, AGroupAModuleRefusesLeavesNothingAndNamesItsRow)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                              // an issue of what the project does not hold
                              {"2024-03-05", "P002", Seed::RoundBar, 5, 3900, "C"},
                              {"2024-03-05", "P003", Seed::Cement, 20, 450, "R"},
                          })
                    .IsDone());
    const int numbers = Count(QStringLiteral("SELECT COUNT(*) FROM TBRECNO"));
    const TQuickRunResult r = Generate();
    EXPECT_EQ(r.Done, 2);
    ASSERT_EQ(r.Failures.size(), 1);
    EXPECT_EQ(r.Failures.first().Rows, QList<int>{2});
    EXPECT_TRUE(r.Failures.first().Message.startsWith(QStringLiteral("第2行（领料出库单）：")))
        << r.Failures.first().Message.toStdString();
    EXPECT_TRUE(r.Failures.first().Message.contains(QStringLiteral("库存不够")));
    // nothing of the refused group: no issue, no number reserved for it, the row not generated and red
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLib")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO LIKE 'YHCK%'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBRECNO")), numbers + 4); // two stock-ins, two batches
    EXPECT_EQ(StoredRow(app(), 2).value(0).toInt(), 0);
    EXPECT_TRUE(RowMarked(rows().item(1)));
    EXPECT_FALSE(RowMarked(rows().item(0)));
    EXPECT_LEDGER_CONSISTENT(app().Db());

    // the issue goes once the project holds the material: only the refused group is generated now
    ASSERT_TRUE(SaveSheet({{"2024-03-04", "P000", Seed::RoundBar, 5, 3900, "R"}}).IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    sheets().setFocusedNode(sheets().item(1));
    man().ShowSheet(man().FocusedSheet());
    ASSERT_EQ(rows().count(), 3);
    const TQuickRunResult second = Generate();
    EXPECT_TRUE(second.Failures.isEmpty());
    EXPECT_EQ(second.Done, 1);
    EXPECT_DOUBLE_EQ(Stock(Seed::RoundBar), 0);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

// One transaction per group: the stock-in is saved first, the issue after it is refused (no round bar in stock),
// and the stock-in goes back with it: no document, number, batch, mark or stock of the group stays.
TEST_P(QuickGenerate, ASecondDocumentRefusedTakesTheFirstBackWithIt)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                              {"2024-03-05", "P001", Seed::RoundBar, 5, 3900, "C"},
                          })
                    .IsDone());
    const int numbers = Count(QStringLiteral("SELECT COUNT(*) FROM TBRECNO"));
    const TQuickRunResult r = Generate();
    EXPECT_EQ(r.Done, 0);
    ASSERT_EQ(r.Failures.size(), 1);
    EXPECT_EQ(r.Failures.first().Rows, QList<int>{2});
    EXPECT_TRUE(r.Failures.first().Message.startsWith(QStringLiteral("第2行（领料出库单）：")))
        << r.Failures.first().Message.toStdString();
    for (const char *table : {"tbInLib", "tbInLibDetail", "tbOutLib", "tbOutLibDetail", "tbQuickDataDoc"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)), 0) << table;
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBRECNO")), numbers);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1 OR INRECNO<>''")), 0);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 0);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

// A negative 生成出库 row is a return to store ("FK"), a negative 生成入库 row a return to the supplier ("TH"): both
// generated through their modules (the return takes the batch its material was issued from) and removed again.
TEST_P(QuickGenerate, ReturnsToStoreAndToTheSupplierAreGeneratedAndRemoved)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-01", "P001", Seed::Rebar, 10, 4000, "R"},
                              {"2024-03-02", "P002", Seed::Rebar, 5, 4000, "C"},
                              {"2024-03-03", "P003", Seed::Rebar, -2, 4000, "C"},
                              {"2024-03-04", "P004", Seed::Rebar, -1, 4000, "R"},
                          })
                    .IsDone());
    const TQuickRunResult r = Generate();
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Done, 4);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT KIND FROM tbOutLib WHERE OUTLIBNO='YHFK20240303001'")).toInt(), 2);
    EXPECT_EQ(
        app().Rows(QStringLiteral("SELECT QUANTITY, BATCHNO FROM tbOutLibDetail WHERE OUTLIBNO='YHFK20240303001'")),
        (QList<QVariantList>{{2.0, QStringLiteral("20240301001")}}));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT KIND FROM tbInLib WHERE INLIBNO='YHTH20240304001'")).toInt(), 2);
    EXPECT_EQ(StoredRow(app(), 3).mid(0, 3), (QStringList{"1", "", "YHFK20240303001"}));
    EXPECT_EQ(StoredRow(app(), 4).mid(0, 2), (QStringList{"1", "YHTH20240304001"}));
    // 10 in, 5 out, 2 back, 1 back to the supplier
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 6);
    EXPECT_LEDGER_CONSISTENT(app().Db());

    const TQuickRunResult removed = Remove();
    EXPECT_TRUE(removed.Failures.isEmpty())
        << (removed.Failures.isEmpty() ? "" : removed.Failures.first().Message.toStdString());
    for (const char *table : {"tbInLib", "tbOutLib", "tbOutLibDetail", "tbQuickDataDoc"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)), 0) << table;
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO LIKE 'YH%'")), 0);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

// "数量负数不处理": the negative rows are neither written nor marked, a group of them alone is no group, and what
// the positive rows of a group post is all the stock moves.
TEST_P(QuickGenerate, NegativeRowsLeftOutAreNeitherWrittenNorMarked)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                              {"2024-03-05", "P001", Seed::Cement, -2, 450, "R"},
                              {"2024-03-06", "P002", Seed::Rebar, 3, 4000, "C"},
                              {"2024-03-06", "P002", Seed::Cement, -1, 450, "C"},
                              {"2024-03-07", "P003", Seed::Cement, -4, 450, "R"},
                          })
                    .IsDone());
    man().Options.SkipNegative = true;
    const TQuickRunResult r = Generate();
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Done, 2);
    EXPECT_EQ(app().Rows(QStringLiteral("SELECT INLIBNO, KIND FROM tbInLib")),
              (QList<QVariantList>{{QStringLiteral("YHRK20240305001"), 1}}));
    EXPECT_EQ(app().Rows(QStringLiteral("SELECT OUTLIBNO, KIND FROM tbOutLib")),
              (QList<QVariantList>{{QStringLiteral("YHCK20240306001"), 1}}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLibDetail")), 1);
    QList<int> marked;
    for (const QVariantList &row :
         app().Rows(QStringLiteral("SELECT SEQ FROM tbQuickDataDetail WHERE SCDJ=1 ORDER BY SEQ")))
        marked << row.value(0).toInt();
    EXPECT_EQ(marked, (QList<int>{1, 3}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO LIKE 'YHTH%' OR RECNO LIKE 'YHFK%'")), 0);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 7);
    EXPECT_DOUBLE_EQ(Stock(Seed::Cement), 0);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

// A row names a document that is there but not where its module looks for the sheet's (its header moved to another
// project): the removal is refused for it, the row stays generated and the document with it.
TEST_P(QuickGenerate, ADocumentItsModuleDoesNotFindIsNotCountedRemoved)
{
    ASSERT_TRUE(SaveSheet({{"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"}}).IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET PRONO=? WHERE INLIBNO='YHRK20240305001'"),
                                   {Seed::OtherProNo}));
    const TQuickRunResult r = Remove();
    EXPECT_EQ(r.Done, 0);
    ASSERT_EQ(r.Failures.size(), 1);
    EXPECT_TRUE(r.Failures.first().Message.contains(QStringLiteral("找不到此单据")))
        << r.Failures.first().Message.toStdString();
    EXPECT_EQ(r.Documents, 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 1);
    EXPECT_EQ(StoredRow(app(), 1).mid(0, 2), (QStringList{"1", "YHRK20240305001"}));
    // a document that is gone is nothing to remove: the row is set free
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("DELETE FROM tbInLib")));
    const TQuickRunResult gone = Remove();
    EXPECT_TRUE(gone.Failures.isEmpty());
    EXPECT_EQ(StoredRow(app(), 1).value(0).toInt(), 0);
}

TEST_P(QuickGenerate, AModulesQuestionIsPutOnceAndItsAnswerHoldsForTheRun)
{
    // stock-ins without a price ask whether to go on (the clerk does not hold the right that refuses them)
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 0, "R"},
                              {"2024-03-05", "P002", Seed::Cement, 20, 0, "R"},
                          })
                    .IsDone());
    TQuickRunResult r = Generate(false);
    EXPECT_EQ(asked().size(), 1);
    EXPECT_TRUE(asked().value(0).contains(QStringLiteral("单价为0"))) << asked().value(0).toStdString();
    EXPECT_EQ(r.Done, 0);
    EXPECT_EQ(r.Failures.size(), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);

    asked().clear();
    r = Generate(true);
    EXPECT_EQ(asked().size(), 1);
    EXPECT_EQ(r.Done, 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 2);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

// The administrator holds the stock-in's checks that ask (the rows above are asked nothing: the project keeps no
// budget, requisition, plan or contract). Once the project keeps a purchase plan of 10 of rebar, two stock-ins of
// 12 each go past it: the plan's question is put once for the run, not per document; No refuses both groups, each
// with the question as its reason in the run's report, and Yes generates both.
TEST_P(QuickGenerate, AnUpstreamQuestionIsPutOnceAndNoIsTheReasonOfEachRefusedGroup)
{
    ASSERT_TRUE(app().Db().ExecSQL(
        QStringLiteral("INSERT INTO tbPurChasePlan (ID, PRONO, PLANNO, PLANNAME, LASTDATE, AUDITSTATUS) "
                       "VALUES (?,?,?,?,?,0)"),
        {QStringLiteral("PLAN-ID-1"), Seed::ProNo, QStringLiteral("YHCG-1"), QStringLiteral("钢筋计划"),
         QDateTime(QDate(2024, 3, 1), QTime(0, 0))}));
    ASSERT_TRUE(app().Db().ExecSQL(
        QStringLiteral("INSERT INTO tbPurchasePlanDetail (ID, PLANNO, RESID, QUANTITY, "
                       "PRICE, SEQ) VALUES (?,?,?,?,?,1)"),
        {QStringLiteral("PLAN-LINE-1"), QStringLiteral("YHCG-1"), app().MaterialId(Seed::Rebar), 10, 4000}));
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 12, 4000, "R"},
                              {"2024-03-06", "P002", Seed::Rebar, 12, 4000, "R"},
                          })
                    .IsDone());
    const QString question = QStringLiteral("红色的材料没做采购计划,蓝色的材料数量超出采购计划，是否继续保存?");
    TQuickRunResult r = Generate(false);
    ASSERT_EQ(asked().size(), 1) << asked().join('|').toStdString();
    EXPECT_TRUE(asked().value(0).contains(question)) << asked().value(0).toStdString();
    EXPECT_EQ(r.Done, 0);
    ASSERT_EQ(r.Failures.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString &said = r.Failures.at(i).Message;
        EXPECT_TRUE(said.startsWith(QStringLiteral("第%1行（").arg(i + 1))) << said.toStdString();
        EXPECT_TRUE(said.contains(question)) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("已回答“否”"))) << said.toStdString();
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);

    asked().clear();
    r = Generate(true);
    EXPECT_EQ(asked().size(), 1) << asked().join('|').toStdString();
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Done, 2);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 24);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

TEST_P(QuickGenerate, ACancelledRunLeavesWholeGroupsOnly)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "RC"},
                              {"2024-03-05", "P001", Seed::Cement, 20, 450, "RC"},
                              {"2024-03-05", "P002", Seed::Rebar, 5, 4000, "R"},
                              {"2024-03-05", "P003", Seed::Cement, 5, 450, "R"},
                          })
                    .IsDone());
    // cancelled before the second group
    const TQuickRunResult r = Generate(true, 1);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.Done, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLibDetail")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1")), 2);
    EXPECT_LEDGER_CONSISTENT(app().Db());
    // the rest follows in the next run
    const TQuickRunResult rest = Generate();
    EXPECT_EQ(rest.Done, 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1")), 4);
}

TEST_P(QuickGenerate, RemovalTakesTheDocumentsBackThroughTheirModules)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "RC"},
                              {"2024-03-05", "P002", Seed::RoundBar, 5, 3900, "Z"},
                              {"2024-03-06", "P003", Seed::Cement, 20, 450, "R"},
                          })
                    .IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 3); // two stock-ins and the direct pair's
    const TQuickRunResult r = Remove();
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    for (const char *table : {"tbInLib", "tbInLibDetail", "tbOutLib", "tbOutLibDetail", "tbDirectInOut"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)), 0) << table;
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 0);
    EXPECT_DOUBLE_EQ(Stock(Seed::Cement), 0);
    // the document numbers are free again; the batches stay given (the journal names them)
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO LIKE 'YH%'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO='20240305001'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1 OR INRECNO<>'' OR "
                                   "OUTRECNO<>'' OR INOUTRECNO<>''")),
              0);
    EXPECT_LEDGER_CONSISTENT(app().Db());
    // and they are generated again, under the same numbers
    EXPECT_TRUE(Generate().Failures.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO='YHRK20240305001'")), 1);
}

// The stock of a sheet's stock-in was taken by another sheet's issue: deleting the stock-in would leave its batch
// below 0 while that issue stands, which the stock-in's module refuses, naming the issue, without a question; the
// row keeps its mark and its document.
TEST_P(QuickGenerate, ARemovalAModuleRefusesKeepsItsRowsAndItsDocuments)
{
    ASSERT_TRUE(SaveSheet({{"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"}}).IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    QuickSheet other(app());
    ASSERT_TRUE(other.SaveSheet({{"2024-03-06", "P002", Seed::Rebar, 8, 4000, "C"}}).IsDone());
    ASSERT_TRUE(other.Generate().Failures.isEmpty());
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLib")), 1);

    const TQuickRunResult r = Remove(false);
    ASSERT_EQ(r.Failures.size(), 1);
    EXPECT_EQ(r.Failures.first().Rows, QList<int>{1});
    EXPECT_TRUE(asked().isEmpty()) << asked().join('|').toStdString();
    EXPECT_TRUE(r.Failures.first().Message.contains(QStringLiteral("小于0")))
        << r.Failures.first().Message.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLib")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1")), 2);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 2);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

// A sheet's documents go last first: an issue that took stock from an earlier row's stock-in goes before it.
TEST_P(QuickGenerate, ASheetIsRemovedLastGroupFirst)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                              {"2024-03-06", "P002", Seed::Rebar, 8, 4000, "C"},
                          })
                    .IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    const TQuickRunResult r = Remove(false);
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Done, 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLib")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1")), 0);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 0);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

TEST_P(QuickGenerate, ASheetOfAProjectThatIsNotOpenGoesToThatProject)
{
    // 二号楼 is not the project the workspace has open
    sheet().StartSheet({{"2024-03-05", "P001", Seed::Rebar, 10, 4000, "RC"}});
    man().Header.ProNo = Seed::OtherProNo;
    man().Header.ProName = Seed::OtherProName;
    ASSERT_TRUE(sheet().Save().IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    EXPECT_EQ(app().Value(QStringLiteral("SELECT PRONO FROM tbInLib WHERE INLIBNO='EHRK20240305001'")).toString(),
              Seed::OtherProNo);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT PRONO FROM tbOutLib WHERE OUTLIBNO='EHCK20240305001'")).toString(),
              Seed::OtherProNo);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbBatchStock WHERE PRONO=?"), {Seed::ProNo}), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbStockRunAccount WHERE RECNO='EHCK20240305001'")), 1);
    EXPECT_LEDGER_CONSISTENT(app().Db());
    // the run is in the operation log, the documents are not (they are the sheet's)
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPCONTENT LIKE '生成业务单据%'")), 1);
    EXPECT_TRUE(man().QueryErrors(Seed::OtherProNo)->IsEmpty());
}

TEST(QuickGroups, RowsGroupByDayProjectSupplierAndOriginalNumber)
{
    const auto row = [](const char *date, const char *orgNo, const char *supplier, double qty = 1, bool done = false) {
        auto *r = new TQuickDataDetail;
        r->InDate = QDateTime(QDate::fromString(QString::fromLatin1(date), Qt::ISODate), QTime(8, 30));
        r->OrgRecNo = QString::fromLatin1(orgNo);
        r->SupplierID = QString::fromLatin1(supplier);
        r->ProNo = QStringLiteral("XM-01");
        r->Quantity = qty;
        r->SetSCDJ(done);
        return r;
    };
    std::vector<std::unique_ptr<TQuickDataDetail>> owned;
    QList<TQuickDataDetail *> rows;
    for (TQuickDataDetail *r :
         {row("2024-03-05", "A", "S1"), row("2024-03-05", "B", "S1"), row("2024-03-05", "A", "S1"),
          row("2024-03-05", "A", "S2"), row("2024-03-06", "A", "S1"), row("2024-03-05", "A", "S1", -3),
          row("2024-03-05", "C", "S1", 1, true)}) {
        owned.emplace_back(r);
        rows << r;
    }
    struct Case {
        TQuickGenerateOptions options;
        QList<QList<int>> groups; // by position in rows
    };
    for (const Case &c : QList<Case>{
             {{false, false}, {{0, 2, 5}, {1}, {3}, {4}}},
             // by date alone the original numbers no longer part the rows
             {{true, false}, {{0, 1, 2, 5}, {3}, {4}}},
             // negative quantities left out
             {{false, true}, {{0, 2}, {1}, {3}, {4}}},
         }) {
        QList<QList<int>> got;
        for (const QList<TQuickDataDetail *> &g : GroupQuickRows(rows, c.options)) {
            QList<int> positions;
            for (TQuickDataDetail *r : g)
                positions << int(rows.indexOf(r));
            got << positions;
        }
        EXPECT_EQ(got, c.groups) << c.options.DateGroup << c.options.SkipNegative;
    }
}

// A text as wide as the document keeps it is saved and generated; a text only the sheet keeps (a stock-in has no
// recipient) is no reason to refuse.
TEST_P(QuickGenerate, TextsAsWideAsTheirDocumentsKeepThemAreGenerated)
{
    const QString recipient(20, QChar(0x5F20)), handler(20, 'H');
    SheetRow issued{"2024-03-05", "P001", Seed::Rebar, 10, 4000, "RC"};
    issued.llr = recipient;
    issued.handled = handler;
    SheetRow stocked{"2024-03-05", "P002", Seed::Cement, 5, 450, "R"};
    stocked.llr = QString(30, QChar(0x674E));
    const document::TDocResult saved = SaveSheet({issued, stocked});
    ASSERT_TRUE(saved.IsDone()) << saved.text.toStdString();
    const TQuickRunResult r = Generate();
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Done, 2);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT MATSTAFF FROM tbOutLib WHERE OUTLIBNO='YHCK20240305001'")).toString(),
              recipient);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT HANDLED FROM tbInLib WHERE INLIBNO='YHRK20240305001'")).toString(),
              handler);
}

// Rows of one group by date that name one material in one depot: one document with the material twice, which the
// module saves for a user who holds its right to repeat a material.
TEST_P(QuickGenerate, OneMaterialTwiceInADocumentIsGeneratedForAUserAllowedIt)
{
    man().Options.DateGroup = true;
    const document::TDocResult saved = SaveSheet({{"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                                                  {"2024-03-05", "P002", Seed::Cement, 5, 450, "R"},
                                                  {"2024-03-05", "P003", Seed::Rebar, 6, 4000, "R"},
                                                  {"2024-03-06", "P004", Seed::RoundBar, 2, 3900, "Z"},
                                                  {"2024-03-06", "P005", Seed::RoundBar, 3, 3900, "Z"}});
    ASSERT_TRUE(saved.IsDone()) << saved.text.toStdString();
    const TQuickRunResult r = Generate();
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Done, 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail WHERE INLIBNO='YHRK20240305001'")), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOutDetail WHERE INOUTNO='YHZJZC20240306001'")), 2);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 16);
}

// The thousandth stock-in of a project's day is generated under serial 1000 and posts its stock.
TEST_P(QuickGenerate, TheThousandthDocumentOfADayIsGenerated)
{
    app().Db().BeginTrans();
    for (int serial = 1; serial <= 999; ++serial)
        ASSERT_TRUE(
            db::ReserveRecNo(app().Db(), QStringLiteral("YHRK20240305%1").arg(serial, 3, 10, QLatin1Char('0'))));
    ASSERT_TRUE(app().Db().CommitTrans());
    ASSERT_TRUE(SaveSheet({{"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"}}).IsDone());
    const TQuickRunResult r = Generate();
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO='YHRK20240305001000'")), 1);
    EXPECT_EQ(StoredRow(app(), 1).mid(0, 2), (QStringList{"1", "YHRK20240305001000"}));
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 10);
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickGenerate, testenv::AllBackends(), testenv::BackendName);

// A clerk of a role without the right to repeat a material in a stock-in or a direct in-out document.
class QuickGenerateClerk : public QuickFixture {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.rights = [](const QString &every) {
            return testenv::RightsBut(every, {QStringLiteral("259-0"), QStringLiteral("3192")});
        };
        return options;
    }
};

// The sheet tells the clerk at its save what the module would refuse every such group for later, naming the rows;
// grouped by original number as well, the same rows make documents of their own and pass.
TEST_P(QuickGenerateClerk, OneMaterialTwiceInADocumentIsRefusedAtTheSave)
{
    struct Case {
        QString kinds;
        QString message;
    };
    for (const Case &c : QList<Case>{
             {"R", "标记为红色的行，将生成同一张材料入库单中材料、仓库都相同的明细，您没有“材料明细重复”的权限！"},
             {"Z", "标记为红色的行，将生成同一张直进直出单中材料、仓库都相同的明细，您没有“材料明细重复”的权限！"}}) {
        man().Options.DateGroup = true;
        sheet().StartSheet({{"2024-03-05", "P001", Seed::Rebar, 10, 4000, c.kinds},
                            {"2024-03-05", "P002", Seed::Cement, 5, 450, c.kinds},
                            {"2024-03-05", "P003", Seed::Rebar, 6, 4000, c.kinds}});
        const document::TDocResult r = sheet().Save();
        EXPECT_EQ(r.text, c.message + QStringLiteral("\r\n第1、3行“材料编号”")) << c.kinds.toStdString();
        EXPECT_EQ((QList<bool>{RowMarked(rows().item(0)), RowMarked(rows().item(1)), RowMarked(rows().item(2))}),
                  (QList<bool>{true, false, true}));
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 0);
        man().SetEditState(qsBrowse);
    }

    man().Options.DateGroup = false;
    const document::TDocResult saved = SaveSheet(
        {{"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"}, {"2024-03-05", "P003", Seed::Rebar, 6, 4000, "R"}});
    ASSERT_TRUE(saved.IsDone()) << saved.text.toStdString();
    // grouped by date after the save: said before the run, nothing generated
    man().Options.DateGroup = true;
    const TQuickRunResult refused = Generate();
    EXPECT_TRUE(refused.Error.startsWith(QStringLiteral("标记为红色的行，将生成同一张材料入库单中")))
        << refused.Error.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);
    man().Options.DateGroup = false;
    const TQuickRunResult r = Generate();
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Done, 2);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 16);
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickGenerateClerk, testenv::AllBackends(), testenv::BackendName);

} // namespace
