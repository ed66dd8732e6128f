// Direct in-out documents on both backends: the pair written with every save (and only by it), carried through
// approval, removed with the document, rebuilt by the maintenance tools only through its link; the ledger
// equals the recalculation after every operation and no stock moves.
#include "TransferFixture.h"
#include "platform/core/MessageBoxes.h"
#include "stock/direct/DirectInOutMan.h"
#include "stock/direct/DirectInOutTable.h"
#include "stock/direct/DirectModule.h"
#include "stock/in/MatStorageMan.h"
#include "stock/in/StockInModule.h"
#include "stock/out/IssueModule.h"
#include "support/FailingWrites.h"
#include "support/LedgerCheck.h"
#include "support/StockReplay.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::direct;
using namespace transfertest;
using senvara::platform::mrYes;
using testenv::Backend;

namespace {

const QString L1 = QStringLiteral("L1"), L2 = QStringLiteral("L2");
const QString M1 = QStringLiteral("M000000001"), M2 = QStringLiteral("M000000002");

class DirectInOut : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            direct::RegisterModule();
            // the pair's own modules
            stockin::RegisterModule();
            out::RegisterIssueModules();
            return true;
        }();
        (void)registered;
        env = std::make_unique<TransferEnv>(GetParam());
        SENVARA_REQUIRE_DB(env->Database());
        ASSERT_TRUE(env->ready()) << env->error().toStdString();
        man = qobject_cast<TDirectInOutMan *>(env->Workspace().Manager(shell::TManagerId::DirectInOut));
        ASSERT_NE(man, nullptr);
        env->Bind(*man);
    }
    // A new document of these lines, its header filled (then changed by change, when given).
    QString NewDoc(const QList<Line> &lines, const std::function<void(db::TIoObject *)> &change = {})
    {
        return env->SaveNew(
            *man,
            [&](db::TIoObject *record) {
                auto *h = qobject_cast<TDirectInOut *>(record);
                h->RecName = QStringLiteral("钢筋直进直出");
                h->InLibDate = QDate(2026, 12, 8).startOfDay();
                h->OutLibDate = QDate(2026, 12, 9).startOfDay();
                h->SupplierID = QStringLiteral("S1");
                h->SupplierName = QStringLiteral("一号供应商");
                h->MatStaff = QStringLiteral("张三");
                h->Department = QStringLiteral("钢筋班");
                h->Handled = QStringLiteral("测试员");
                if (change)
                    change(record);
            },
            lines);
    }
    int Count(const QString &sql, const QVariantList &params = {}) { return env->Value(sql, params).toInt(); }
    std::unique_ptr<TransferEnv> env;
    TDirectInOutMan *man = nullptr;
};

// A save writes the pair from the document; a change rewrites it whole (one pair, the new lines, a new batch);
// the journal stands for the pair as it is, and no stock moves.
TEST_P(DirectInOut, SavingWritesThePair)
{
    const QString no = NewDoc({{M1, L1, QString(), 10, 2.5}, {M2, L2, QString(), 4, 3}});
    ASSERT_TRUE(no.startsWith(QStringLiteral("A1ZJZC"))) << no.toStdString();
    EXPECT_EQ(env->Value(QStringLiteral("SELECT INLIBNAME FROM tbInLib WHERE INLIBNO=?"),
                         {QString(no + QStringLiteral("_IN"))})
                  .toString(),
              QStringLiteral("钢筋直进直出_直进单"));
    EXPECT_EQ(env->Value(QStringLiteral("SELECT RECNAME FROM tbOutLib WHERE OUTLIBNO=?"),
                         {QString(no + QStringLiteral("_OUT"))})
                  .toString(),
              QStringLiteral("钢筋直进直出_直出单"));
    EXPECT_DOUBLE_EQ(
        env->Value(QStringLiteral("SELECT TOTALMONEY FROM tbInLib WHERE DIRECTINOUTNO=?"), {no}).toDouble(), 37);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT LIBNO FROM tbOutLib WHERE DIRECTINOUTNO=?"), {no}).toString(), L2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE KIND=1 AND DIRECTINOUTNO=?"), {no}), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbStockRunAccount WHERE RECNO=? AND RECKIND='入库'"),
                    {QString(no + QStringLiteral("_IN"))}),
              2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbStockRunAccount WHERE RECNO=? AND RECKIND='领料'"),
                    {QString(no + QStringLiteral("_OUT"))}),
              2);
    EXPECT_DOUBLE_EQ(env->DepotQty(L1, M1), 0);
    EXPECT_LEDGER_CONSISTENT(env->Db());
    const QString batch =
        env->Value(QStringLiteral("SELECT BATCHNO FROM tbInLib WHERE DIRECTINOUTNO=?"), {no}).toString();

    ASSERT_TRUE(env->Alter(*man, no, {{M1, L1, QString(), 6, 2.5}}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail WHERE INLIBNO=?"),
                    {QString(no + QStringLiteral("_IN"))}),
              1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLibDetail WHERE OUTLIBNO=?"),
                    {QString(no + QStringLiteral("_OUT"))}),
              1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOutDetail WHERE INOUTNO=?"), {no}), 1);
    EXPECT_NE(env->Value(QStringLiteral("SELECT BATCHNO FROM tbInLib WHERE DIRECTINOUTNO=?"), {no}).toString(), batch);
    EXPECT_DOUBLE_EQ(env->Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbProStockRunAccount WHERE RECNO=?"),
                                {QString(no + QStringLiteral("_IN"))})
                         .toDouble(),
                     6);
    EXPECT_DOUBLE_EQ(env->DepotQty(L1, M1), 0);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// Approval carries the state onto both pair headers and writes no journal row; an approved document is not
// approved again; un-audit sets 0 everywhere; a missing pair stops the approval; deletion removes everything.
TEST_P(DirectInOut, ApprovalAndDeletionFollowThePair)
{
    const QString no = NewDoc({{M1, L1, QString(), 10, 2.5}});
    const int rows = Count(QStringLiteral("SELECT COUNT(*) FROM tbProStockRunAccount"));
    ASSERT_TRUE(env->Audit(*man, no));
    EXPECT_TRUE(env->Audit(*man, no));
    EXPECT_EQ(Count(QStringLiteral("SELECT AUDITSTATUS FROM tbInLib WHERE DIRECTINOUTNO=?"), {no}), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT AUDITSTATUS FROM tbOutLib WHERE DIRECTINOUTNO=?"), {no}), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbProStockRunAccount")), rows);
    EXPECT_FALSE(env->Delete(*man, no));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("单据参与审核不能删除！")));
    ASSERT_TRUE(env->Unaudit(*man, no));
    EXPECT_EQ(Count(QStringLiteral("SELECT AUDITSTATUS FROM tbOutLib WHERE DIRECTINOUTNO=?"), {no}), 0);
    EXPECT_LEDGER_CONSISTENT(env->Db());

    const QString other = NewDoc({{M2, L1, QString(), 3, 3}});
    env->Db().ExecSQL(QStringLiteral("DELETE FROM tbOutLib WHERE DIRECTINOUTNO=?"), {other});
    EXPECT_FALSE(env->Audit(*man, other));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("没有找到对应的出库单！")));

    ASSERT_TRUE(env->Delete(*man, no));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE DIRECTINOUTNO=?"), {no}), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLibDetail WHERE OUTLIBNO=?"),
                    {QString(no + QStringLiteral("_OUT"))}),
              0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOutDetail WHERE INOUTNO=?"), {no}), 0);
    EXPECT_FALSE(env->Value(QStringLiteral("SELECT 1 FROM TBRECNO WHERE RECNO=?"), {no}).isValid());
    EXPECT_DOUBLE_EQ(env->Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbProStockRunAccount WHERE "
                                               "RECNO=?"),
                                {QString(no + QStringLiteral("_IN"))})
                         .toDouble(),
                     0);
}

// A payment pays the stock-in the document generated: the document altered (its pair written again) keeps what
// that stock-in was paid; its deletion is refused while an approved payment names the stock-in, and takes the
// line of an open payment along (the payment's totals following), so the number names nothing afterwards.
TEST_P(DirectInOut, ThePairsStockInKeepsWhatItWasPaid)
{
    for (const char *ddl :
         {"CREATE TABLE tbPayRec (ID VARCHAR(16), PAYRECNO VARCHAR(50), KIND INTEGER, AUDIT INTEGER, "
          "TOTALAMOUNT FLOAT, PAYAMOUNT FLOAT, DISCOUNTTOTAL FLOAT)",
          "CREATE TABLE tbPayRecDetail (ID VARCHAR(16), PAYRECNO VARCHAR(50), RELATIONNO VARCHAR(50), "
          "RELATIONRECKIND VARCHAR(50), PAYTOTAL FLOAT, PAIDRECV FLOAT, DISCOUNT FLOAT, LABORCOSTSID "
          "VARCHAR(16))"})
        ASSERT_TRUE(env->Db().ExecSQL(QString::fromLatin1(ddl)));
    const QString no = NewDoc({{M1, L1, QString(), 10, 10}});
    const QString in = no + QStringLiteral("_IN");
    ASSERT_TRUE(env->Db().ExecSQL(QStringLiteral("INSERT INTO tbPayRec VALUES ('P1','ZF1',1,0,100,60,0)")));
    ASSERT_TRUE(env->Db().ExecSQL(
        QStringLiteral("INSERT INTO tbPayRecDetail VALUES ('D1','ZF1',?,'入库单',100,60,0,'')"), {in}));
    const auto paid = [&] {
        return env->Value(QStringLiteral("SELECT PAIDMONEY FROM tbInLib WHERE INLIBNO=?"), {in}).toDouble();
    };
    ASSERT_TRUE(env->Alter(*man, no, {{M1, L1, QString(), 8, 10}}));
    EXPECT_DOUBLE_EQ(paid(), 60);

    ASSERT_TRUE(env->Db().ExecSQL(QStringLiteral("UPDATE tbPayRec SET AUDIT=2")));
    EXPECT_FALSE(env->Delete(*man, no, {mrYes}));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("此单已参与付款，不允许修改或删除！")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOut WHERE INOUTNO=?"), {no}), 1);

    ASSERT_TRUE(env->Db().ExecSQL(QStringLiteral("UPDATE tbPayRec SET AUDIT=0")));
    ASSERT_TRUE(env->Delete(*man, no, {mrYes}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE RELATIONNO=?"), {in}), 0);
    EXPECT_DOUBLE_EQ(env->Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO='ZF1'")).toDouble(), 0);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// The pair's stock-in and issue change only through their direct in-out document: their own managers refuse to
// approve, take back, alter or delete them, whichever path calls the manager (a form, an import, a test), and
// nothing is posted.
TEST_P(DirectInOut, ThePairsDocumentsRefuseEveryChangeOfTheirOwn)
{
    auto *in = qobject_cast<document::TDocModuleMan *>(env->Workspace().Manager(shell::TManagerId::MatStorage));
    auto *issue = qobject_cast<document::TDocModuleMan *>(env->Workspace().Manager(shell::TManagerId::CollarMat));
    ASSERT_TRUE(in && issue);
    env->Bind(*in);
    env->Bind(*issue);
    env->Bind(*man);
    const QString no = NewDoc({{M1, L1, QString(), 10, 2.5}});
    struct Case {
        document::TDocModuleMan *man;
        QString docNo;
        const char *audit, *unaudit, *alter, *remove;
    };
    const QList<Case> cases = {
        {in, no + QStringLiteral("_IN"), "直进直出单生成的入库单，请回直进直出单审核！",
         "直进直出单生成的入库单，请回直进直出单操作！", "直进直出单生成的入库单，请回直进直出单修改！",
         "直进直出单生成的入库单，不允许单独删除！"},
        {issue, no + QStringLiteral("_OUT"), "直进直出单生成的出库单，请回直进直出单审核！",
         "直进直出单生成的出库单，请回直进直出单进行操作！", "直进直出单生成的出库单，请回直进直出单修改！",
         "直进直出单生成的出库单，不允许单独删除！"},
    };
    const int journal = Count(QStringLiteral("SELECT COUNT(*) FROM tbProStockRunAccount"));
    for (const Case &c : cases) {
        const QString table = c.man->Module().HeaderTable();
        const QString status = QStringLiteral("SELECT AUDITSTATUS FROM ") + table + QStringLiteral(" WHERE ") +
                               c.man->Module().DocNoColumn() + QStringLiteral("=?");
        EXPECT_FALSE(env->Audit(*c.man, c.docNo));
        EXPECT_TRUE(env->LastMessageIs(QString::fromUtf8(c.audit))) << c.audit;
        EXPECT_EQ(Count(status, {c.docNo}), 0);
        EXPECT_FALSE(env->Alter(*c.man, c.docNo, {{M1, L1, QStringLiteral("B0"), 13, 2.5}}));
        EXPECT_TRUE(env->LastMessageIs(QString::fromUtf8(c.alter))) << c.alter;
        EXPECT_FALSE(env->Delete(*c.man, c.docNo));
        EXPECT_TRUE(env->LastMessageIs(QString::fromUtf8(c.remove))) << c.remove;
    }
    // approved through the direct in-out document, the pair's documents are not taken back on their own
    ASSERT_TRUE(env->Audit(*man, no));
    for (const Case &c : cases) {
        EXPECT_FALSE(env->Unaudit(*c.man, c.docNo));
        EXPECT_TRUE(env->LastMessageIs(QString::fromUtf8(c.unaudit))) << c.unaudit;
        EXPECT_EQ(Count(QStringLiteral("SELECT AUDITSTATUS FROM ") + c.man->Module().HeaderTable() +
                            QStringLiteral(" WHERE ") + c.man->Module().DocNoColumn() + QStringLiteral("=?"),
                        {c.docNo}),
                  2);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbProStockRunAccount")), journal);
    EXPECT_DOUBLE_EQ(env->DepotQty(L1, M1), 0);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// An approval whose state the database refuses to store is rolled back and told in the words of the document's
// kind: direct in-out, transfer and loss documents.
TEST_P(DirectInOut, AnApprovalTheDatabaseRefusesIsTold)
{
    env->Opening(QStringLiteral("P1"), L1, M1, QStringLiteral("B1"), 10, 4);
    const QString no = NewDoc({{M1, L1, QString(), 10, 2.5}});
    const QString out = env->NewTransfer(QStringLiteral("P2"), L2, {{M1, L1, QStringLiteral("B1"), 2, 4}});
    const QString loss = env->NewLoss({{M1, L1, QStringLiteral("B1"), 1, 4}});
    ASSERT_FALSE(out.isEmpty() || loss.isEmpty());
    struct Case {
        document::TDocModuleMan *man;
        const char *table, *key;
        QString docNo;
        const char *text;
    };
    const QList<Case> cases = {
        {man, "tbDirectInOut", "INOUTNO", no, "审核失败！"},
        {&env->Out(), "tbAllocation", "ALLOCATIONNO", out, "审批回写异常，请重新操作!"},
        {&env->Loss(), "tbLoss", "RECNO", loss, "修改库存失败"},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        testenv::RefuseWrites(env->Db(), table, QString::fromLatin1(c.key), c.docNo, testenv::RefusedWrite::Update);
        env->Messages().Clear();
        EXPECT_FALSE(env->Audit(*c.man, c.docNo)) << c.table;
        EXPECT_TRUE(env->LastMessageIs(QString::fromUtf8(c.text)))
            << c.table << ": " << env->Messages().Texts().join('|').toStdString();
        EXPECT_EQ(Count(QStringLiteral("SELECT AUDITSTATUS FROM ") + table + QStringLiteral(" WHERE ") +
                            QString::fromLatin1(c.key) + QStringLiteral("=?"),
                        {c.docNo}),
                  0)
            << c.table;
    }
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// 调价 on the pair's stock-in (approved, as prices may be adjusted after approval) is the holder's of its right alone;
// it changes the pair's issue and direct in-out lines and the pair's batch, so the ledger still agrees.
TEST_P(DirectInOut, ThePairsStockInPriceIsAdjustedWithItsBatch)
{
    auto *in = qobject_cast<stockin::TMatStorageMan *>(env->Workspace().Manager(shell::TManagerId::MatStorage));
    ASSERT_TRUE(in);
    env->Bind(*in);
    env->Bind(*man);
    const QString no = NewDoc({{M1, L1, QString(), 10, 2.5}});
    ASSERT_TRUE(env->Audit(*man, no));
    const QString inNo = no + QStringLiteral("_IN");
    const auto price = [&](const char *sql, const QString &key) {
        return env->Value(QString::fromLatin1(sql), {key}).toDouble();
    };
    const auto adjust = [&](const QString &text) {
        if (!env->Focus(*in, inNo) || in->DetailGrid()->count() == 0)
            return false;
        in->DetailGrid()->setFocusedNode(in->DetailGrid()->item(0));
        return in->AdjustBatchPrice(text);
    };
    EXPECT_FALSE(adjust(QStringLiteral("4"))) << "the clerk lacks the right";
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("您没有此操作的权限！")));
    EXPECT_DOUBLE_EQ(price("SELECT PRICE FROM tbInLibDetail WHERE INLIBNO=?", inNo), 2.5);

    env->SetRights(QStringLiteral("2595;"));
    ASSERT_TRUE(adjust(QStringLiteral("4")));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("修改成功")));
    EXPECT_DOUBLE_EQ(price("SELECT PRICE FROM tbInLibDetail WHERE INLIBNO=?", inNo), 4);
    EXPECT_DOUBLE_EQ(price("SELECT PRICE FROM tbOutLibDetail WHERE OUTLIBNO=?", no + QStringLiteral("_OUT")), 4);
    EXPECT_DOUBLE_EQ(price("SELECT PRICE FROM tbDirectInOutDetail WHERE INOUTNO=?", no), 4);
    EXPECT_DOUBLE_EQ(price("SELECT MAX(PRICE) FROM tbBatchStock WHERE RESID=?", M1), 4);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// "重新同步数据" needs its right and the marker; it rebuilds pairs through their link only: an ordinary
// stock-in whose name merely ends alike stays, an orphaned pair goes, a pair deleted by hand comes back.
TEST_P(DirectInOut, ResyncTouchesOnlyLinkedPairs)
{
    const QString no = NewDoc({{M1, L1, QString(), 5, 2}});
    env->Db().ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID, PRONO, INLIBNO, INLIBNAME, KIND) VALUES "
                                     "('ORDINARY00000001', 'P1', 'A1RK20261201001', '材料_直进单', 1)"),
                      {});
    env->Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET DIRECTINOUTNO='GONE' WHERE DIRECTINOUTNO=?"), {no});
    env->Messages().Clear();
    EXPECT_FALSE(man->ResyncPairs());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE DIRECTINOUTNO='GONE'")), 1);

    QFile marker(env->AppDir() + QStringLiteral("/_DeBug.Log"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    env->SetRights(QStringLiteral("310;ZJZC-02;"));
    env->Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(man->ResyncPairs()) << env->Messages().Texts().join('|').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO='A1RK20261201001'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE DIRECTINOUTNO='GONE'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE DIRECTINOUTNO=?"), {no}), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLib WHERE DIRECTINOUTNO=?"), {no}), 1);
}

// Randomized saves, changes and deletions: the ledger follows every step.
TEST_P(DirectInOut, ReplayKeepsTheLedger)
{
    testenv::StockReplay replay(env->Db());
    auto lines = [](std::mt19937 &rng) {
        QList<Line> out;
        const int n = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int i = 0; i < n; ++i)
            out << Line{rng() % 2 ? M1 : M2, rng() % 2 ? L1 : L2, QString(),
                        double(std::uniform_int_distribution<int>(1, 9)(rng)), 2};
        return out;
    };
    auto pick = [&](std::mt19937 &rng) {
        auto ds = env->Db().OpenQuery(QStringLiteral("SELECT INOUTNO FROM tbDirectInOut ORDER BY 1"));
        QStringList numbers;
        for (ds->First(); !ds->Eof(); ds->Next())
            numbers << ds->Value(0).toString();
        return numbers.isEmpty() ? QString() : numbers[int(rng() % numbers.size())];
    };
    using O = testenv::StockReplay::Outcome;
    replay.Add("direct.new", 3,
               [&](std::mt19937 &rng) { return NewDoc(lines(rng)).isEmpty() ? O::Nothing : O::Committed; });
    replay.Add("direct.change", 3, [&](std::mt19937 &rng) {
        const QString no = pick(rng);
        return !no.isEmpty() && env->Alter(*man, no, lines(rng)) ? O::Committed : O::Nothing;
    });
    replay.Add("direct.delete", 1, [&](std::mt19937 &rng) {
        const QString no = pick(rng);
        return !no.isEmpty() && env->Delete(*man, no) ? O::Committed : O::Nothing;
    });
    // By hand: the pair's stock-in brings in what its issue takes out, so no stock stays.
    replay.ExpectStock(
        {{"pair stock-ins", +1,
          QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.QUANTITY FROM tbInLib H JOIN tbInLibDetail D ON "
                         "D.INLIBNO=H.INLIBNO WHERE COALESCE(H.DIRECTINOUTNO,'')<>''")},
         {"pair issues", -1,
          QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.QUANTITY FROM tbOutLib H JOIN tbOutLibDetail D ON "
                         "D.OUTLIBNO=H.OUTLIBNO WHERE COALESCE(H.DIRECTINOUTNO,'')<>''")}});
    EXPECT_TRUE(replay.Run(GetParam() == Backend::SQLite ? 120 : 60));
    EXPECT_GT(replay.Committed("direct.change"), 0);
    EXPECT_GT(replay.Committed("direct.delete"), 0);
}

// The header's fields are rules of the save, whoever saves: without its handler, either date, its supplier (a name
// typed without one chosen from the suppliers is none) or its receiver the document is refused in the form's words,
// and neither it nor its pair is stored.
TEST_P(DirectInOut, ASaveWithoutAHeaderFieldIsRefusedInTheFormsWords)
{
    const struct {
        const char *column;
        const char *said;
    } cases[] = {{"HANDLED", "请选经办人! "},        {"INLIBDATE", "请选择入库日期! "},
                 {"SUPPLIERNAME", "请选择供应商！"}, {"SUPPLIERID", "请选择供应商！"},
                 {"OUTLIBDATE", "请选择领料日期! "}, {"MATSTAFF", "请选择领料人！"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        const QString no = NewDoc({{M1, L1, QString(), 10, 2.5}}, [&](db::TIoObject *record) {
            record->SetValue(QString::fromLatin1(c.column), QString());
        });
        EXPECT_TRUE(no.isEmpty());
        EXPECT_TRUE(env->LastMessageIs(QString::fromUtf8(c.said)));
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOut")), 0);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE DIRECTINOUTNO<>''")), 0);
    }
    EXPECT_FALSE(NewDoc({{M1, L1, QString(), 10, 2.5}}).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, DirectInOut, testenv::AllBackends(), testenv::BackendName);

} // namespace
