// A randomized replay of stock-in work (fixed seed): new documents, quantity and depot changes, added and removed
// lines, deletions, approvals and un-audits, and saves that a refused write rolls back. After every committed
// operation the ledger equals what the stored lines say; a failed save leaves stock, rows and the removed lines
// as they were.
#include "StockInFixture.h"
#include "platform/core/MessagePresenter.h"
#include "support/FailingWrites.h"
#include "support/LedgerCheck.h"
#include "support/StockReplay.h"

#include <random>

using namespace senvara;
using namespace senvara::shell;
using namespace senvara::stockin;
using namespace stockintest;
using senvara::platform::TScriptedPresenterScope;

namespace {

class StockInReplayTest : public StockInTest {};

TEST_P(StockInReplayTest, RandomWorkKeepsTheLedgerEqualToTheStoredLines)
{
    SetRights(QStringLiteral("259-0;")); // duplicate lines allowed: a depot change may meet another line
    testenv::RefuseWrites(db(), QStringLiteral("tbInLibDetail"), QStringLiteral("REMARK"), QStringLiteral("坏"));
    std::mt19937 rng(20261214u);
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const QStringList materials = {QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"),
                                   QStringLiteral("R4")};
    const QStringList depots = {QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3")};
    auto randomLine = [&]() {
        return Line{materials[pick(4)], depots[pick(3)], double(1 + pick(20)), double(1 + pick(9))};
    };
    TScriptedPresenterScope presenter;
    // Focuses a random stored document that is (approved true) or is not (false) in approval or approved; false
    // when there is none.
    auto focusRandom = [&](bool approved) {
        QList<platform::TdxTreeListNode *> rows;
        for (int i = 0; i < docs.count(); ++i) {
            auto *h = qobject_cast<TInLib *>(docs.item(i)->record());
            if (h && (h->AuditStatus == 1 || h->AuditStatus == 2) == approved)
                rows << docs.item(i);
        }
        if (rows.isEmpty())
            return false;
        docs.setFocusedNode(rows[pick(int(rows.size()))]);
        man->DocumentNodeChanged(nullptr, docs.focusedNode());
        return true;
    };
    // Shows a random stored document that may be altered, for editing; false when there is none.
    auto alterRandom = [&]() {
        if (!focusRandom(false))
            return false;
        man->SetEditStatus(esAlter);
        return lines.count() > 0;
    };
    struct Op {
        const char *name;
        int weight;
        std::function<bool()> run; // true: committed
        int committed = 0;
    };
    QList<Op> ops = {
        {"new", 3,
         [&] {
             QList<Line> rows;
             for (int i = 0, n = 1 + pick(3); i < n; ++i)
                 rows << randomLine();
             NewDocument(rows, QDate(2026, 12, 1 + pick(28)));
             EXPECT_TRUE(Save(esAdd)) << man->LastSaveError().toStdString();
             return true;
         }},
        {"quantity", 4,
         [&] {
             if (!alterRandom())
                 return false;
             Row(pick(lines.count()))->setValue(9, double(1 + pick(30)));
             EXPECT_TRUE(Save(esAlter)) << man->LastSaveError().toStdString();
             return true;
         }},
        {"depot", 3,
         [&] {
             if (!alterRandom())
                 return false;
             platform::TdxTreeListNode *row = Row(pick(lines.count()));
             row->setText(8, depots[pick(3)]);
             if (pick(2))
                 row->setValue(9, double(1 + pick(30)));
             EXPECT_TRUE(Save(esAlter)) << man->LastSaveError().toStdString();
             return true;
         }},
        {"add and remove lines", 2,
         [&] {
             if (!alterRandom())
                 return false;
             if (lines.count() > 1) {
                 lines.clearSelection();
                 lines.setFocusedNode(Row(pick(lines.count())));
                 man->DeleteLines();
             }
             if (pick(2))
                 AddRow(randomLine());
             EXPECT_TRUE(Save(esAlter)) << man->LastSaveError().toStdString();
             return true;
         }},
        {"delete", 1,
         [&] {
             if (!focusRandom(false))
                 return false;
             presenter->QueueButton(platform::mrYes);
             EXPECT_TRUE(man->DeleteDocument());
             return true;
         }},
        {"approved stays", 1,
         [&] {
             // an approved document is neither altered nor deleted, and nothing moves
             if (!focusRandom(true))
                 return false;
             man->SetEditStatus(esAlter);
             if (lines.count() > 0)
                 Row(0)->setValue(9, double(1 + pick(30)));
             const document::TDocResult altered = man->Save(esAlter);
             man->SetEditStatus(esNone);
             EXPECT_EQ(altered.text, QStringLiteral("单据参与审核不能修改！"));
             EXPECT_EQ(man->Delete().text, QStringLiteral("单据参与审核不能删除！"));
             return true;
         }},
        {"approve", 1,
         [&] {
             if (docs.count() == 0)
                 return false;
             docs.setFocusedNode(docs.item(pick(docs.count())));
             EXPECT_TRUE(man->AuditDocument());
             return true;
         }},
        {"un-audit", 1,
         [&] {
             if (docs.count() == 0)
                 return false;
             docs.setFocusedNode(docs.item(pick(docs.count())));
             if (man->FocusedDocument()->AuditStatus == 0)
                 return false;
             EXPECT_TRUE(man->UnauditDocument());
             return true;
         }},
        {"refused write", 1,
         [&] {
             if (!alterRandom())
                 return false;
             const QString number = docNo;
             const QString stockBefore =
                 Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbBatchStock")).toString();
             const int rowsBefore =
                 Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail WHERE INLIBNO=?"), {number}).toInt();
             if (lines.count() > 1) {
                 lines.clearSelection();
                 lines.setFocusedNode(Row(0));
                 man->DeleteLines();
             }
             const QStringList removed = man->RemovedLineIds();
             Row(0)->setValue(9, 99);
             AddRow(randomLine())->setText(14, QStringLiteral("坏"));
             presenter->QueueButton(platform::mrNo); // no Excel export of the lines
             EXPECT_FALSE(man->SaveDocument(esAlter));
             EXPECT_EQ(man->RemovedLineIds(), removed);
             EXPECT_EQ(Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbBatchStock")).toString(),
                       stockBefore);
             EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail WHERE INLIBNO=?"), {number}).toInt(),
                       rowsBefore);
             man->SetEditStatus(esNone);
             return true; // nothing changed, but the ledger is checked all the same
         }},
    };
    // By hand: stock-in lines into stock, returns to supplier out of it.
    const QString stored = QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.QUANTITY FROM tbInLib H JOIN "
                                          "tbInLibDetail D ON D.INLIBNO=H.INLIBNO WHERE H.KIND=");
    const QList<testenv::ExpectedStockTerm> expected = {{"stock-ins", +1, stored + QStringLiteral("1")},
                                                        {"returns", -1, stored + QStringLiteral("2")}};
    int total = 0;
    for (const Op &o : ops)
        total += o.weight;
    // four runs of 500 steps, each from empty documents and an empty ledger, so every check stays small
    for (int run = 0; run < 4; ++run) {
        lines.clearNodes();
        docs.clearNodes();
        man->OpenFeeTable(); // the fee table is made on first use
        for (const char *table : {"tbInLibDetail", "tbInLibFee", "tbInLib", "tbStock", "tbProStock", "tbBatchStock",
                                  "tbStockRunAccount", "tbProStockRunAccount"})
            ASSERT_TRUE(db().ExecSQL(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table)));
        man->OpenDocumentTable();
        man->OpenDetailTable();
        man->OpenFeeTable();
        man->LoadDocuments();
        for (int step = 0; step < 500; ++step) {
            int draw = pick(total);
            int i = 0;
            while (draw >= ops[i].weight)
                draw -= ops[i++].weight;
            if (!ops[i].run())
                continue;
            ++ops[i].committed;
            const QString diff = testenv::LedgerDifferences(db());
            ASSERT_TRUE(diff.isEmpty()) << "run " << run << " step " << step << " (" << ops[i].name
                                        << "): " << diff.toStdString();
            const QString byHand = testenv::ExpectedStockDifferences(db(), expected);
            ASSERT_TRUE(byHand.isEmpty()) << "run " << run << " step " << step << " (" << ops[i].name
                                          << "), against the stock worked out by hand: " << byHand.toStdString();
            if (::testing::Test::HasFailure())
                FAIL() << "run " << run << " step " << step << " (" << ops[i].name << ")";
        }
    }
    for (const Op &o : ops)
        EXPECT_GT(o.committed, 0) << o.name;
}

INSTANTIATE_TEST_SUITE_P(Backends, StockInReplayTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
