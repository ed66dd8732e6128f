// The stored rules of other fees below their windows, on both backends: the amount box's reading (an amount of
// -9 is an amount, "abc" none, two decimals); a new fee stored unpaid, a changed one leaving finance's paid
// column as finance wrote it; a fee paid by payment lines neither renumbered, lowered below what was paid nor
// deleted (a deletion of several is all or none); a failed write rolling the save or the deletion back and
// saying so; a number another fee holds refused, also when two clerks type it at once; and the list: fees of vanished
// projects left out, only unpaid ones when asked, texts matched literally, whole days, newest first.
#include "projectcost/OtherFeeStore.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessagePresenter.h"
#include "projectcost/OtherFeeMan.h"
#include "projectcost/PayLines.h"
#include "support/FailingWrites.h"
#include "support/LockWait.h"
#include "support/TestEnv.h"

#include <QThread>
#include <cmath>
#include <functional>
#include <future>
#include <thread>

using namespace senvara;
using namespace senvara::projectcost;
using testenv::Backend;

namespace {

TEST(OtherFeeAmount, TextIsReadWithAFlagAndKeptToTwoDecimals)
{
    struct Case {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"-9", true, -9},    {"abc", false, 0},       {"", false, 0},    {"  ", false, 0},      {"0", true, 0},
        {"-5", true, -5},    {"12.345", true, 12.35}, {" 7 ", true, 7},  {"1.005", true, 1.01}, {"12a", false, 0},
        {"1e3", true, 1000}, {"nan", false, 0},       {"inf", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const TAmountText amount = ParseAmount(QString::fromUtf8(c.text));
        EXPECT_EQ(amount.Ok, c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(amount.Value, c.value);
        }
    }
}

// The projects P1 and P2.
void StoreProjects(db::TIntfDbOp &op)
{
    ASSERT_TRUE(db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->Open(QStringLiteral("1=0")));
    for (const char *no : {"P1", "P2"})
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID, PRONO, NAME) VALUES (?,?,?)"),
                               {QString(QStringLiteral("ID") + QLatin1String(no)), QString::fromLatin1(no),
                                QString(QStringLiteral("工程") + QLatin1String(no))}));
}

// Every value the dialog asks for into the fee.
void Fill(TOtherFee &fee, const QString &recNo, const QString &proNo, double total, const QString &name = "运输费")
{
    fee.RecNo = recNo;
    fee.ProNo = proNo;
    fee.FeeName = name;
    fee.Kind = QStringLiteral("运费");
    fee.Payee = QStringLiteral("顺达物流");
    fee.Handled = QStringLiteral("张三");
    fee.Total = total;
}

class OtherFeeStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        StoreProjects(op);
    }

    // A fee stored through the rules (made on the given day).
    QString Store(const char *recNo, const char *proNo, double total, const QDate &day = QDate::currentDate(),
                  const char *name = "运输费")
    {
        TOtherFee fee;
        Fill(fee, QString::fromUtf8(recNo), QString::fromUtf8(proNo), total, QString::fromUtf8(name));
        fee.EditDate = day.startOfDay();
        const TFeeWrite written = StoreOtherFee(op, fee, nullptr);
        EXPECT_TRUE(written.Ok) << written.Refusal.toStdString();
        return fee.ID;
    }
    QVariant Stored(const QString &column, const QString &id)
    {
        return op.QueryValue(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM tbOtherFee WHERE ID=?"), {id});
    }
    // finance after a payment: the paid amount written into the fee
    void FinancePays(const QString &id, double paid)
    {
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbOtherFee SET PAYABLE=? WHERE ID=?"), {paid, id}));
    }
    std::unique_ptr<TOtherFee> Listed(const QString &id)
    {
        for (TListedFee &f : ReadOtherFees(op, {}))
            if (f.Fee->ID == id)
                return std::move(f.Fee);
        return nullptr;
    }
    QStringList ListedNumbers(const TOtherFeeSearch &search)
    {
        QStringList numbers;
        for (const TListedFee &f : ReadOtherFees(op, search))
            numbers << f.Fee->RecNo;
        return numbers;
    }

    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
    platform::TScriptedPresenterScope messages;
};

TEST_P(OtherFeeStoreTest, AChangedFeeKeepsThePaidAmountFinanceWrote)
{
    const QString id = Store("QTF-A20260101001", "P1", 100);
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("PAYABLE"), id).toDouble(), 0);
    // the list shows the fee unpaid; finance pays 40 meanwhile; the user changes the copy read before
    std::unique_ptr<TOtherFee> fee = Listed(id);
    ASSERT_TRUE(fee);
    FinancePays(id, 40);
    const std::unique_ptr<TOtherFee> shown = fee->CloneAs<TOtherFee>();
    fee->Remark = QStringLiteral("补记");
    fee->Total = 120.004;
    const TFeeWrite written = StoreOtherFee(op, *fee, shown.get());
    ASSERT_TRUE(written.Ok) << written.Refusal.toStdString();
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("PAYABLE"), id).toDouble(), 40);
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("TOTAL"), id).toDouble(), 120);
    EXPECT_EQ(Stored(QStringLiteral("REMARK"), id).toString(), QStringLiteral("补记"));
    EXPECT_DOUBLE_EQ(fee->Payable, 40); // the record shows what is stored
}

// Two clerks open the same fee; A saves 150, then B saves the copy it opened before with a remark: B is refused
// ("该费用已被他人修改，请刷新后查看！") and A's amount stands. A copy of a fee another clerk deleted is not brought
// back. What finance writes (the paid amount) is no change of the fee.
TEST_P(OtherFeeStoreTest, AnOldCopyIsNotSavedOverAnotherClerksSave)
{
    const QString id = Store("QTF-A20260101001", "P1", 100);
    std::unique_ptr<TOtherFee> a = Listed(id), b = Listed(id);
    ASSERT_TRUE(a && b);
    const std::unique_ptr<TOtherFee> aShown = a->CloneAs<TOtherFee>(), bShown = b->CloneAs<TOtherFee>();
    a->Total = 150;
    ASSERT_TRUE(StoreOtherFee(op, *a, aShown.get()).Ok);
    b->Remark = QStringLiteral("补记");
    TFeeWrite written = StoreOtherFee(op, *b, bShown.get());
    EXPECT_FALSE(written.Ok);
    EXPECT_EQ(written.Refusal, QStringLiteral("该费用已被他人修改，请刷新后查看！"));
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("TOTAL"), id).toDouble(), 150);
    EXPECT_EQ(Stored(QStringLiteral("COALESCE(REMARK,'')"), id).toString(), QString());

    // finance pays meanwhile: the copy listed before the payment is still the fee
    std::unique_ptr<TOtherFee> c = Listed(id);
    ASSERT_TRUE(c);
    const std::unique_ptr<TOtherFee> cShown = c->CloneAs<TOtherFee>();
    FinancePays(id, 40);
    c->Remark = QStringLiteral("补记");
    ASSERT_TRUE(StoreOtherFee(op, *c, cShown.get()).Ok);
    EXPECT_EQ(Stored(QStringLiteral("REMARK"), id).toString(), QStringLiteral("补记"));

    ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM tbOtherFee")));
    written = StoreOtherFee(op, *c, cShown.get());
    EXPECT_EQ(written.Refusal, QStringLiteral("该费用已被删除！"));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee")).toInt(), 0);
}

TEST_P(OtherFeeStoreTest, APaidFeeIsNeitherLoweredBelowThePaidAmountNorRenumbered)
{
    projectcosttest::MakePayRecDetail(op);
    const QString byLines = Store("QTF-A20260101001", "P1", 100);
    projectcosttest::AddPayLine(op, "1", QStringLiteral("其他费"), QStringLiteral("QTF-A20260101001"), {}, 35.0, 5.0);
    // a paid column without lines (a database finance wrote before its lines were kept) counts as paid too
    const QString byColumn = Store("QTF-A20260101002", "P1", 100);
    FinancePays(byColumn, 60);
    const QString unpaid = Store("QTF-A20260101003", "P1", 100);

    struct Case {
        const char *name;
        QString id;
        const char *recNo;
        double total;
        const char *refusal; // nullptr: stored
    } cases[] = {
        {"below the lines", byLines, "QTF-A20260101001", 39.99, "金额不能小于已付金额（40.00）！"},
        {"equal to the lines", byLines, "QTF-A20260101001", 40, nullptr},
        {"renumbered", byLines, "QTF-A20260101009", 100, "该费用已有付款记录，不能修改费用编号！"},
        {"below the column", byColumn, "QTF-A20260101002", 59, "金额不能小于已付金额（60.00）！"},
        {"above the column", byColumn, "QTF-A20260101002", 80, nullptr},
        {"unpaid lowered", unpaid, "QTF-A20260101003", -5, nullptr},
        {"unpaid renumbered", unpaid, "QTF-A20260101008", 0, nullptr},
        {"onto another's number", unpaid, "QTF-A20260101001", 0, "费用编号重复！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TOtherFee> fee = Listed(c.id);
        ASSERT_TRUE(fee);
        const QString before = fee->RecNo;
        const double totalBefore = fee->Total;
        const std::unique_ptr<TOtherFee> shown = fee->CloneAs<TOtherFee>();
        fee->RecNo = QString::fromUtf8(c.recNo);
        fee->Total = c.total;
        const TFeeWrite written = StoreOtherFee(op, *fee, shown.get());
        EXPECT_EQ(written.Ok, c.refusal == nullptr);
        EXPECT_EQ(written.Refusal, c.refusal ? QString::fromUtf8(c.refusal) : QString());
        EXPECT_EQ(Stored(QStringLiteral("RECNO"), c.id).toString(), c.refusal ? before : QString::fromUtf8(c.recNo));
        EXPECT_DOUBLE_EQ(Stored(QStringLiteral("TOTAL"), c.id).toDouble(), c.refusal ? totalBefore : c.total);
    }
    // a refusal writes nothing and is no failure of the database
    EXPECT_FALSE(messages->HasText(QStringLiteral("保存数据失败")));
}

TEST_P(OtherFeeStoreTest, APaidFeeIsNotDeletedAndADeletionIsAllOrNone)
{
    projectcosttest::MakePayRecDetail(op);
    const QString paid = Store("QTF-A20260101001", "P1", 100);
    const QString free1 = Store("QTF-A20260101002", "P1", 50);
    const QString free2 = Store("QTF-A20260101003", "P2", 60);
    projectcosttest::AddPayLine(op, "1", QStringLiteral("其他费"), QStringLiteral("QTF-A20260101001"), {}, 10.0, 0.0);
    const auto count = [this] { return op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee")).toInt(); };

    TFeeWrite written = RemoveOtherFees(op, {free1, paid, free2});
    EXPECT_FALSE(written.Ok);
    EXPECT_EQ(written.Refusal, QStringLiteral("费用QTF-A20260101001已有付款记录，不能删除！"));
    EXPECT_EQ(count(), 3);

    // the database refuses the second deletion: the first one comes back, and the user hears of the failure
    testenv::RefuseWrites(op, QStringLiteral("tbOtherFee"), QStringLiteral("RECNO"), QStringLiteral("QTF-A20260101003"),
                          testenv::RefusedWrite::Delete);
    written = RemoveOtherFees(op, {free1, free2});
    EXPECT_FALSE(written.Ok);
    EXPECT_TRUE(written.Refusal.isEmpty());
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(messages->HasText(QStringLiteral("保存数据失败")));

    // another clerk saved a fee since it was shown: the copy shown is not deleted
    const std::unique_ptr<TOtherFee> shown = Listed(free1);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbOtherFee SET TOTAL=55 WHERE ID=?"), {free1}));
    written = RemoveOtherFees(op, {free1}, {shown.get()});
    EXPECT_FALSE(written.Ok);
    EXPECT_EQ(written.Refusal, QStringLiteral("该费用已被他人修改，请刷新后查看！"));
    EXPECT_EQ(count(), 3);

    written = RemoveOtherFees(op, {free1, QStringLiteral("NOSUCHFEE")}, {Listed(free1).get(), nullptr});
    EXPECT_TRUE(written.Ok);
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(Stored(QStringLiteral("ID"), free1).isValid());
}

// The dialog's rules hold for every caller of the save, in the dialog's words and order, inside the save's
// transaction: a fee lacking a value, or of a project not stored or deleted, is not written; a fee already on a
// project deleted since stays changeable, but no fee is moved to such a project.
TEST_P(OtherFeeStoreTest, AFeeTheDialogWouldRefuseIsRefusedInTheSameWords)
{
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID, PRONO, NAME, DISABLE) VALUES "
                                          "('IDP3','P3','工程P3',1)")));
    const QString lost = QStringLiteral("所选工程不存在或已删除，请重新选择工程！");
    const struct Case {
        const char *name;
        std::function<void(TOtherFee &)> change;
        QString refusal;
    } cases[] = {
        {"blank number", [](TOtherFee &f) { f.RecNo = QStringLiteral("  "); }, QStringLiteral("请输入费用编号！")},
        {"number before project",
         [](TOtherFee &f) {
             f.RecNo.clear();
             f.ProNo.clear();
         },
         QStringLiteral("请输入费用编号！")},
        {"no project", [](TOtherFee &f) { f.ProNo = QStringLiteral(" "); }, QStringLiteral("请选择所属工程！")},
        {"no kind", [](TOtherFee &f) { f.Kind.clear(); }, QStringLiteral("请选择或输入费用类型！")},
        {"no payee", [](TOtherFee &f) { f.Payee = QStringLiteral(" "); }, QStringLiteral("请填写收款方！")},
        {"no handler", [](TOtherFee &f) { f.Handled.clear(); }, QStringLiteral("请填写经办人！")},
        {"no amount", [](TOtherFee &f) { f.Total = std::nan(""); }, QStringLiteral("请输入金额！")},
        {"endless amount", [](TOtherFee &f) { f.Total = INFINITY; }, QStringLiteral("请输入金额！")},
        {"project never stored", [](TOtherFee &f) { f.ProNo = QStringLiteral("NOPE"); }, lost},
        {"project deleted", [](TOtherFee &f) { f.ProNo = QStringLiteral("P3"); }, lost},
    };
    const QString kept = Store("QTF-K1", "P1", 100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOtherFee fee;
        Fill(fee, QStringLiteral("QTF-N1"), QStringLiteral("P2"), 80);
        c.change(fee);
        const TFeeWrite written = StoreOtherFee(op, fee, nullptr);
        EXPECT_FALSE(written.Ok);
        EXPECT_EQ(written.Refusal, c.refusal);
        EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee")).toInt(), 1);
        // the same change to a stored fee leaves it as it was
        std::unique_ptr<TOtherFee> shown = Listed(kept);
        ASSERT_TRUE(shown);
        TOtherFee changed;
        changed.CopyFrom(*shown);
        c.change(changed);
        EXPECT_EQ(StoreOtherFee(op, changed, shown.get()).Refusal, c.refusal);
        EXPECT_EQ(Stored(QStringLiteral("PRONO"), kept).toString().trimmed(), QStringLiteral("P1"));
        EXPECT_FALSE(op.InTransaction());
    }

    // its project deleted since, the fee is still changed on it
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET DISABLE=1 WHERE PRONO='P1'")));
    TOtherFee shown;
    Fill(shown, QStringLiteral("QTF-K1"), QStringLiteral("P1"), 100);
    shown.ID = kept;
    TOtherFee changed;
    changed.CopyFrom(shown);
    changed.Total = 90;
    const TFeeWrite written = StoreOtherFee(op, changed, &shown);
    EXPECT_TRUE(written.Ok) << written.Refusal.toStdString();
    EXPECT_DOUBLE_EQ(Stored(QStringLiteral("TOTAL"), kept).toDouble(), 90);
}

// Two clerks type the same new number at once: the other clerk's save has written its fee and not ended when this
// clerk saves; this save waits for it and is then refused ("费用编号重复！"), one fee holds the number, and the
// number stands in the registry for good, so the generator never gives it.
TEST_P(OtherFeeStoreTest, TwoClerksTypingOneNumberAtOnceSaveOneFee)
{
    if (GetParam() != Backend::PostgreSQL)
        GTEST_SKIP() << "two saves at once: the server's locks";
    const QString number = QStringLiteral("QTF-A20260101007");
    TOtherFeeTable(&op).EnsureSchema();
    testenv::OtherClerk other;
    ASSERT_TRUE(other.Start(database.connectionString(), [&number](db::TIntfDbOp &theirs) {
        TOtherFee fee;
        Fill(fee, number, QStringLiteral("P2"), 70, QStringLiteral("他人运费"));
        return StoreOtherFee(theirs, fee, nullptr).Ok;
    })) << "the other clerk's save did not start";
    TOtherFee mine;
    Fill(mine, number, QStringLiteral("P1"), 90);
    const TFeeWrite written = StoreOtherFee(op, mine, nullptr);
    other.Join();
    EXPECT_TRUE(other.Waited()) << "this clerk's save did not wait for the other clerk's";
    EXPECT_TRUE(other.Committed());
    EXPECT_FALSE(written.Ok);
    EXPECT_EQ(written.Refusal, QStringLiteral("费用编号重复！"));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee WHERE RECNO=?"), {number}).toInt(), 1);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT FEENAME FROM tbOtherFee WHERE RECNO=?"), {number}).toString(),
              QStringLiteral("他人运费"));
    EXPECT_EQ(
        op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=? AND COALESCE(OWNER,'')=''"), {number})
            .toInt(),
        1);
    EXPECT_FALSE(op.InTransaction());
}

TEST_P(OtherFeeStoreTest, AFailedSaveStoresNothingAndSaysSo)
{
    TOtherFeeTable(&op).EnsureSchema();
    testenv::RefuseWrites(op, QStringLiteral("tbOtherFee"), QStringLiteral("FEENAME"), QStringLiteral("坏费用"));
    TOtherFee fee;
    Fill(fee, QStringLiteral("QTF-A20260101001"), QStringLiteral("P1"), 5, QStringLiteral("坏费用"));
    const TFeeWrite written = StoreOtherFee(op, fee, nullptr);
    EXPECT_FALSE(written.Ok);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee")).toInt(), 0);
    EXPECT_TRUE(messages->HasText(QStringLiteral("新增失败！")));
    EXPECT_TRUE(messages->HasText(QStringLiteral("保存数据失败")));
    EXPECT_FALSE(op.InTransaction());
}

TEST_P(OtherFeeStoreTest, TheListShowsFeesOfExistingProjectsNewestFirst)
{
    const QDate today = QDate::currentDate();
    const QString paid = Store("QTF-A1", "P1", 100, today.addDays(-3), "运输费");
    Store("QTF-A2", "P1", 100, today.addDays(-2), "吊装费");
    const QString half = Store("QTF-B1", "P2", 100, today.addDays(-1), "运输费100%");
    // its project no longer exists
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbOtherFee SET PRONO='GONE' WHERE ID=?"),
                           {Store("QTF-X1", "P1", 100, today, "运输费")}));
    FinancePays(paid, 100);
    FinancePays(half, 40);

    const std::vector<TListedFee> all = ReadOtherFees(op, {});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Fee->RecNo, QStringLiteral("QTF-B1"));
    EXPECT_EQ(all[0].ProName, QStringLiteral("工程P2"));
    EXPECT_DOUBLE_EQ(all[0].Fee->Unpaid(), 60);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee")).toInt(), 4);

    const auto search = [](auto fill) {
        TOtherFeeSearch s;
        fill(s);
        return s;
    };
    struct Case {
        const char *name;
        TOtherFeeSearch search;
        QStringList numbers;
    } cases[] = {
        {"unpaid only", search([](TOtherFeeSearch &s) { s.UnpaidOnly = true; }), {"QTF-B1", "QTF-A2"}},
        {"project", search([](TOtherFeeSearch &s) { s.ProNo = QStringLiteral("P1"); }), {"QTF-A2", "QTF-A1"}},
        {"name anywhere", search([](TOtherFeeSearch &s) { s.FeeName = QStringLiteral("输"); }), {"QTF-B1", "QTF-A1"}},
        {"percent literally", search([](TOtherFeeSearch &s) { s.FeeName = QStringLiteral("0%"); }), {"QTF-B1"}},
        {"underscore literally", search([](TOtherFeeSearch &s) { s.RecNo = QStringLiteral("QTF_"); }), {}},
        {"number, any case",
         search([](TOtherFeeSearch &s) { s.RecNo = QStringLiteral("qtf-a"); }),
         {"QTF-A2", "QTF-A1"}},
        {"whole days",
         search([&](TOtherFeeSearch &s) {
             s.UseDates = true;
             s.Begin = today.addDays(-2);
             s.End = today.addDays(-1);
         }),
         {"QTF-B1", "QTF-A2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListedNumbers(c.search), c.numbers);
    }
}

// Two clients at once on the server: finance pays 60 of a fee of 100 (its lines and the fee's paid amount in one
// transaction) while a clerk lowers the fee to 50, or deletes it. The clerk's save waits for the payment and then
// sees it: refused, the fee as finance left it.
TEST(OtherFeeRace, APaymentUnderWayIsSeenByTheSaveThatWaitsForIt)
{
    testenv::TestDatabase database{Backend::PostgreSQL};
    SENVARA_REQUIRE_DB(database);
    db::TInstAdoOp op;
    ASSERT_TRUE(op.ConnectTo(database.connectionString()));
    platform::TScriptedPresenterScope messages;
    projectcosttest::MakePayRecDetail(op);
    StoreProjects(op);
    TOtherFee fee;
    Fill(fee, QStringLiteral("QTF-A20260101001"), QStringLiteral("P1"), 100);
    ASSERT_TRUE(StoreOtherFee(op, fee, nullptr).Ok);

    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "lower");
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM tbPayRecDetail")));
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbOtherFee SET PAYABLE=0")));
        testenv::OtherClerk finance;
        finance.WatchWaitsOf(op);
        ASSERT_TRUE(finance.Start(database.connectionString(), [&fee](db::TIntfDbOp &other) {
            return other.ExecSQL(QStringLiteral("INSERT INTO tbPayRecDetail (ID, RELATIONNO, PAIDRECV, DISCOUNT, "
                                                "RELATIONRECKIND) VALUES ('1', ?, 60, 0, '其他费')"),
                                 {fee.RecNo}) &&
                   other.ExecSQL(QStringLiteral("UPDATE tbOtherFee SET PAYABLE=60 WHERE ID=?"), {fee.ID});
        })) << "the payment did not start";
        TFeeWrite written;
        if (deleting) {
            written = RemoveOtherFees(op, {fee.ID});
        } else {
            TOtherFee lowered;
            lowered.CopyFrom(fee);
            lowered.Total = 50;
            written = StoreOtherFee(op, lowered, &fee);
        }
        finance.Join();
        EXPECT_TRUE(finance.Waited()) << "the clerk's save never waited for the payment";
        EXPECT_FALSE(written.Ok);
        EXPECT_EQ(written.Refusal, deleting ? QStringLiteral("费用QTF-A20260101001已有付款记录，不能删除！")
                                            : QStringLiteral("金额不能小于已付金额（60.00）！"));
        EXPECT_DOUBLE_EQ(op.QueryValue(QStringLiteral("SELECT TOTAL FROM tbOtherFee")).toDouble(), 100);
        EXPECT_DOUBLE_EQ(op.QueryValue(QStringLiteral("SELECT PAYABLE FROM tbOtherFee")).toDouble(), 60);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OtherFeeStoreTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
