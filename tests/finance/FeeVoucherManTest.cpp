// The fee vouchers' and project receipts' managers on both backends: numbers, the refusals that keep approved and
// paid documents whole, the paid amount a payment writes back into a voucher, the list filters, the approval
// state taken back, and the summary of project receipts.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/RecNo.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "finance/PayRecMan.h"
#include "finance/ProjectBilling.h"
#include "finance/ProofRecMan.h"
#include "platform/core/MessagePresenter.h"
#include "support/DatabaseDay.h"
#include "support/TestEnv.h"
#include "toolkit/DocRoutines.h"

#include <functional>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::finance;

namespace {

class FeeVoucherManTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        organisation::TProjectInfoTable projects(&op);
        projects.EnsureSchema();
        ASSERT_TRUE(op.ExecSQL(QStringLiteral(
            "INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p1','P1','一号楼','',0)")));
        ASSERT_TRUE(op.ExecSQL(QStringLiteral(
            "INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p2','P2','二号楼','',0)")));
        vouchers = std::make_unique<TProofRecMan>(nullptr, op);
        payments = std::make_unique<TPayRecMan>(nullptr, op);
        payments->SetUser(QStringLiteral("张三"), QString());
        receipts = std::make_unique<TProjectBillingMan>(nullptr, op);
    }

    // A new voucher of project P1 to 顺达物流, stored; its record.
    std::unique_ptr<TProofRec> Voucher(double amount, const QString &kind = QStringLiteral("运费"),
                                       const QDate &req = {})
    {
        auto made = std::make_unique<TProofRec>();
        TProofRec &v = *made;
        v.ProNo = QStringLiteral("P1");
        v.Unt = QStringLiteral("顺达物流");
        v.FeeKind = kind;
        v.RecName = QStringLiteral("三月运费");
        v.Amount = amount;
        if (req.isValid())
            v.ReqDate = v.PayDate = req.startOfDay();
        EXPECT_TRUE(vouchers->Save(v, nullptr)) << vouchers->LastError().toStdString();
        return made;
    }
    // A payment of the voucher by amount (and discount); its number, empty when refused.
    QString Pay(const TProofRec &v, double amount, double discount = 0)
    {
        TPayRec *doc = payments->NewDocument(prkPayment);
        if (!doc)
            return {};
        doc->ProNo = QStringLiteral("P1");
        // a fee is paid as another payment, which names no party of the supplier list
        doc->RecType = QStringLiteral("其他付款");
        doc->SupplierName = v.Unt;
        TPayLine l;
        l.RelationNo = v.RecNo;
        l.RelationRecKind = kind_text::Voucher;
        l.PayTotal = v.Amount;
        l.PaidRecv = amount;
        l.Discount = discount;
        QList<TPayLine> lines{l};
        return payments->SaveDocument(*doc, lines) ? doc->PayRecNo : QString();
    }
    double Stored(const char *column, const QString &recNo)
    {
        return op
            .QueryValue(QStringLiteral("SELECT %1 FROM tbProofRec WHERE RECNO=?").arg(QLatin1String(column)), {recNo})
            .toDouble();
    }
    // Alters the stored voucher v as a clerk does: change applied to the copy shown, saved over it; v takes what was
    // stored when the save went through.
    bool Alter(TProofRec &v, const std::function<void(TProofRec &)> &change)
    {
        std::unique_ptr<TProofRec> edited = v.CloneAs<TProofRec>();
        change(*edited);
        if (!vouchers->Save(*edited, &v))
            return false;
        v.CopyFrom(*edited);
        return true;
    }
    void SetAudit(const char *table, const QString &id, int audit)
    {
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("UPDATE %1 SET AUDIT=? WHERE ID=?").arg(QLatin1String(table)), {audit, id}));
    }

    platform::TScriptedPresenterScope presenter;
    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
    std::unique_ptr<TProofRecMan> vouchers;
    std::unique_ptr<TPayRecMan> payments;
    std::unique_ptr<TProjectBillingMan> receipts;
};

TEST_P(FeeVoucherManTest, NumbersAreTheStemOfTheServerDayWithTheFirstFreeSerialAndComeBackWhenUnused)
{
    const QString stem = QStringLiteral("FYPZ") + testenv::DatabaseDayStamp(&op);
    const auto firstMade = Voucher(100);
    const TProofRec &first = *firstMade;
    EXPECT_EQ(first.RecNo, stem + QStringLiteral("001"));
    // a number reserved for a voucher that was never saved is given again; a stored voucher's is not
    const QString reserved = vouchers->NewNumber();
    EXPECT_EQ(reserved, stem + QStringLiteral("002"));
    EXPECT_FALSE(vouchers->FreeNumber(first.RecNo));
    EXPECT_TRUE(vouchers->FreeNumber(reserved));
    EXPECT_EQ(vouchers->NewNumber(), stem + QStringLiteral("002"));
    // a deleted voucher's number is free again
    ASSERT_TRUE(vouchers->Delete(first));
    EXPECT_FALSE(db::IsRecNoReserved(op, first.RecNo));
    EXPECT_EQ(vouchers->NewNumber(), stem + QStringLiteral("001"));
}

// One refused change of a stored voucher: how the voucher stands, what is tried, the message.
struct VoucherRefusal {
    const char *name;
    int audit;   // stored approval state
    double paid; // paid by a payment before
    std::function<void(TProofRec &)> change;
    bool remove; // deletion instead of a save
    const char *message;
};

TEST_P(FeeVoucherManTest, ApprovedOrPaidVouchersAreNeitherAlteredNorDeleted)
{
    const VoucherRefusal cases[] = {
        {"InApprovalSaved", 1, 0, [](TProofRec &v) { v.Remark = QStringLiteral("改"); }, false, "反审核"},
        {"ApprovedSaved", 2, 0, [](TProofRec &v) { v.Amount = 900; }, false, "反审核"},
        {"ApprovedDeleted", 2, 0, {}, true, "反审核"},
        {"InApprovalDeleted", 1, 0, {}, true, "反审核"},
        {"LoweredBelowPaid", 0, 300, [](TProofRec &v) { v.Amount = 299; }, false, "不能小于已付金额"},
        {"Renumbered", 0, 300, [](TProofRec &v) { v.RecNo = QStringLiteral("FYPZ-X"); }, false, "不能修改凭证单号"},
        {"PaidDeleted", 0, 300, {}, true, "已有付款记录"},
        {"NoProject", 0, 0, [](TProofRec &v) { v.ProNo.clear(); }, false, "请选择项目名称！"},
        {"NoPayee", 0, 0, [](TProofRec &v) { v.Unt = QStringLiteral("  "); }, false, "请选择经办单位！"},
    };
    for (const VoucherRefusal &c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = Voucher(500);
        TProofRec &v = *made;
        if (c.paid > 0) {
            ASSERT_FALSE(Pay(v, c.paid).isEmpty()) << payments->LastError().toStdString();
        }
        SetAudit("tbProofRec", v.ID, c.audit);
        v.Audit = 0; // what the copy in memory says does not count
        const QString remarkBefore =
            op.QueryValue(QStringLiteral("SELECT REMARK FROM tbProofRec WHERE ID=?"), {v.ID}).toString();
        bool done;
        if (c.remove) {
            done = vouchers->Delete(v);
        } else {
            done = Alter(v, c.change);
        }
        EXPECT_FALSE(done);
        EXPECT_TRUE(vouchers->LastError().contains(QString::fromUtf8(c.message)))
            << vouchers->LastError().toStdString();
        // nothing of it was stored
        EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbProofRec WHERE ID=?"), {v.ID}).toInt(), 1);
        EXPECT_DOUBLE_EQ(op.QueryValue(QStringLiteral("SELECT AMOUNT FROM tbProofRec WHERE ID=?"), {v.ID}).toDouble(),
                         500);
        EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT REMARK FROM tbProofRec WHERE ID=?"), {v.ID}).toString(),
                  remarkBefore);
    }
    // a voucher that came back from its approval may be altered; one paid may be raised or kept at what was paid
    const auto returnedMade = Voucher(500);
    TProofRec &returned = *returnedMade;
    SetAudit("tbProofRec", returned.ID, 3);
    EXPECT_TRUE(Alter(returned, [](TProofRec &r) { r.Amount = 450; })) << vouchers->LastError().toStdString();
    EXPECT_EQ(returned.Audit, 3);
    const auto paidMade = Voucher(500);
    TProofRec &paid = *paidMade;
    ASSERT_FALSE(Pay(paid, 300).isEmpty());
    EXPECT_TRUE(Alter(paid, [](TProofRec &p) { p.Amount = 300; })) << vouchers->LastError().toStdString();
}

TEST_P(FeeVoucherManTest, PaymentsWriteThePaidAmountBackAndTheVoucherSaveNeverDoes)
{
    const auto made = Voucher(500);
    TProofRec &v = *made;
    const QString first = Pay(v, 200);
    ASSERT_FALSE(first.isEmpty()) << payments->LastError().toStdString();
    EXPECT_DOUBLE_EQ(Stored("PAIDAMOUNT", v.RecNo), 200);
    // a second payment with a discount settles it; a third one finds nothing left
    const QString second = Pay(v, 250, 50);
    ASSERT_FALSE(second.isEmpty()) << payments->LastError().toStdString();
    EXPECT_DOUBLE_EQ(Stored("PAIDAMOUNT", v.RecNo), 500);
    EXPECT_TRUE(Pay(v, 10).isEmpty());
    EXPECT_DOUBLE_EQ(Stored("PAIDAMOUNT", v.RecNo), 500);
    EXPECT_DOUBLE_EQ(vouchers->PaidByPayments(v.RecNo), 500);
    // the voucher's own save keeps what the payments wrote, whatever its copy says
    ASSERT_TRUE(Alter(v, [](TProofRec &c) {
        c.PaidAmount = 0;
        c.RecName = QStringLiteral("三月运费（已付）");
    })) << vouchers->LastError().toStdString();
    EXPECT_DOUBLE_EQ(v.PaidAmount, 500);
    EXPECT_DOUBLE_EQ(Stored("PAIDAMOUNT", v.RecNo), 500);
    // deleting the first payment leaves what the second paid; the voucher goes once no line names it
    ASSERT_TRUE(payments->DeleteDocument(*payments->FindDocument(first)));
    EXPECT_DOUBLE_EQ(Stored("PAIDAMOUNT", v.RecNo), 300);
    EXPECT_FALSE(vouchers->Delete(v));
    ASSERT_TRUE(payments->DeleteDocument(*payments->FindDocument(second)));
    EXPECT_DOUBLE_EQ(Stored("PAIDAMOUNT", v.RecNo), 0);
    EXPECT_TRUE(vouchers->Delete(v)) << vouchers->LastError().toStdString();
}

TEST_P(FeeVoucherManTest, TheListFiltersByEveryFieldAndByEitherDate)
{
    const QDate today = QDate::currentDate();
    const auto aMade = Voucher(100, QStringLiteral("运费"), today.addDays(-40));
    const TProofRec &a = *aMade;
    const auto bMade = Voucher(200, QStringLiteral("其他费用"), today);
    const TProofRec &b = *bMade;
    const auto numbers = [&](const TProofRecFilter &f) {
        QStringList out;
        for (const auto &v : vouchers->List(f))
            out << v->RecNo;
        out.sort();
        return out;
    };
    QStringList both{a.RecNo, b.RecNo};
    both.sort();
    EXPECT_EQ(numbers({}), both);
    TProofRecFilter kind;
    kind.FeeKind = QStringLiteral("运费");
    EXPECT_EQ(numbers(kind), QStringList{a.RecNo});
    TProofRecFilter wildcard;
    wildcard.Unt = QStringLiteral("%");
    EXPECT_EQ(numbers(wildcard), QStringList{});
    TProofRecFilter byPay;
    byPay.ByPayDate = true;
    byPay.From = today.addDays(-1);
    byPay.To = today;
    EXPECT_EQ(numbers(byPay), QStringList{b.RecNo});
    TProofRecFilter byReq = byPay;
    byReq.ByPayDate = false;
    byReq.ByReqDate = true;
    byReq.From = today.addDays(-40);
    byReq.To = today.addDays(-40);
    EXPECT_EQ(numbers(byReq), QStringList{a.RecNo});
    TProofRecFilter project;
    project.ProNo = QStringLiteral("P2");
    EXPECT_EQ(numbers(project), QStringList{});
    // an empty date is stored as no date at all
    TProofRec undated;
    undated.ProNo = QStringLiteral("P1");
    undated.Unt = QStringLiteral("顺达物流");
    undated.ReqDate = QDateTime();
    ASSERT_TRUE(vouchers->Save(undated, nullptr));
    EXPECT_TRUE(op.QueryValue(QStringLiteral("SELECT REQDATE FROM tbProofRec WHERE ID=?"), {undated.ID}).isNull());
}

// Two clerks open the same voucher, each on a connection of their own. A saves a change; B's copy, opened before,
// is then neither saved over A's change nor deleted, and its approval is not taken back: "单据已被他人修改，请刷新
// 后查看！", and B's copy takes what is stored. Read again, B's copy is saved. What the payments keep (the paid amount
// and its day) is no change of the voucher: a payment between B's read and B's save lets B's save through.
TEST_P(FeeVoucherManTest, AnOldCopyIsNeitherSavedDeletedNorTakenBackOverAnotherClerksChange)
{
    db::TInstAdoOp otherOp;
    ASSERT_TRUE(otherOp.ConnectTo(database.connectionString()));
    TProofRecMan other(nullptr, otherOp);
    const auto made = Voucher(500);
    TProofRec &b = *made;
    const auto changeByA = [&](const std::function<void(TProofRec &)> &change) {
        std::unique_ptr<TProofRec> a = other.FindByNumber(b.RecNo);
        ASSERT_TRUE(a);
        std::unique_ptr<TProofRec> edited = a->CloneAs<TProofRec>();
        change(*edited);
        ASSERT_TRUE(other.Save(*edited, a.get())) << other.LastError().toStdString();
    };
    const auto remark = [&] {
        return op.QueryValue(QStringLiteral("SELECT REMARK FROM tbProofRec WHERE ID=?"), {b.ID}).toString();
    };
    changeByA([](TProofRec &a) { a.Amount = 450; });

    EXPECT_FALSE(Alter(b, [](TProofRec &c) { c.Remark = QStringLiteral("B"); }));
    EXPECT_EQ(vouchers->LastError(), header_text::Stale);
    EXPECT_DOUBLE_EQ(Stored("AMOUNT", b.RecNo), 450);
    EXPECT_EQ(remark(), QString());
    EXPECT_FALSE(vouchers->Delete(b));
    EXPECT_EQ(vouchers->LastError(), header_text::Stale);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbProofRec WHERE ID=?"), {b.ID}).toInt(), 1);

    // read again (the refresh), B's change goes through and keeps A's
    ASSERT_TRUE(vouchers->Reload(b));
    ASSERT_TRUE(Alter(b, [](TProofRec &c) { c.Remark = QStringLiteral("B"); })) << vouchers->LastError().toStdString();
    EXPECT_DOUBLE_EQ(Stored("AMOUNT", b.RecNo), 450);
    EXPECT_EQ(remark(), QStringLiteral("B"));
    // a payment changes what the payments keep, nothing B was shown
    ASSERT_FALSE(Pay(b, 100).isEmpty()) << payments->LastError().toStdString();
    ASSERT_TRUE(Alter(b, [](TProofRec &c) { c.RecName = QStringLiteral("四月运费"); }))
        << vouchers->LastError().toStdString();
    EXPECT_DOUBLE_EQ(Stored("PAIDAMOUNT", b.RecNo), 100);

    // approved; A takes the approval back, alters and it is approved again: B's approved copy is not taken back
    SetAudit("tbProofRec", b.ID, 2);
    ASSERT_TRUE(vouchers->Reload(b));
    std::unique_ptr<TProofRec> a = other.FindByNumber(b.RecNo);
    ASSERT_TRUE(other.TakeBackApproval(*a)) << other.LastError().toStdString();
    changeByA([](TProofRec &c) { c.Remark = QStringLiteral("A"); });
    SetAudit("tbProofRec", b.ID, 2);
    EXPECT_FALSE(vouchers->TakeBackApproval(b));
    EXPECT_EQ(vouchers->LastError(), header_text::Stale);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT AUDIT FROM tbProofRec WHERE ID=?"), {b.ID}).toInt(), 2);
    EXPECT_EQ(b.Remark, QStringLiteral("A")); // shown as stored
    EXPECT_TRUE(vouchers->TakeBackApproval(b)) << vouchers->LastError().toStdString();

    // a project receipt the same way: B's old copy is neither saved nor deleted, and a copy of a receipt another
    // client deleted is not stored again
    TProjectBillingMan otherReceipts(nullptr, otherOp);
    TProjectBilling receipt;
    receipt.ProDepartment = QStringLiteral("一部");
    receipt.ProNo = QStringLiteral("P1");
    receipt.PayUnt = QStringLiteral("甲方公司");
    receipt.ActualAmount = 300;
    ASSERT_TRUE(receipts->Save(receipt, nullptr)) << receipts->LastError().toStdString();
    const std::unique_ptr<TProjectBilling> shownToA = receipt.CloneAs<TProjectBilling>();
    ASSERT_TRUE(otherReceipts.Reload(*shownToA));
    std::unique_ptr<TProjectBilling> byA = shownToA->CloneAs<TProjectBilling>();
    byA->ActualAmount = 280;
    ASSERT_TRUE(otherReceipts.Save(*byA, shownToA.get())) << otherReceipts.LastError().toStdString();
    std::unique_ptr<TProjectBilling> byB = receipt.CloneAs<TProjectBilling>();
    byB->Completion = QStringLiteral("90%");
    EXPECT_FALSE(receipts->Save(*byB, &receipt));
    EXPECT_EQ(receipts->LastError(), header_text::Stale);
    EXPECT_FALSE(receipts->Delete(receipt));
    EXPECT_EQ(receipts->LastError(), header_text::Stale);
    EXPECT_DOUBLE_EQ(
        op.QueryValue(QStringLiteral("SELECT ACTUALAMOUNT FROM tbProjectBilling WHERE ID=?"), {receipt.ID}).toDouble(),
        280);
    ASSERT_TRUE(receipts->Reload(receipt));
    ASSERT_TRUE(otherReceipts.Delete(*byA)) << otherReceipts.LastError().toStdString();
    byB = receipt.CloneAs<TProjectBilling>();
    byB->Completion = QStringLiteral("90%");
    EXPECT_FALSE(receipts->Save(*byB, &receipt));
    EXPECT_EQ(receipts->LastError(), header_text::Gone);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbProjectBilling WHERE ID=?"), {receipt.ID}).toInt(),
              0);
}

TEST_P(FeeVoucherManTest, ApprovalTakenBackClearsTheStateAndNeedsOneFirst)
{
    const auto made = Voucher(100);
    TProofRec &v = *made;
    EXPECT_FALSE(vouchers->TakeBackApproval(v));
    EXPECT_TRUE(vouchers->LastError().contains(QStringLiteral("原始状态")));
    SetAudit("tbProofRec", v.ID, 2);
    ASSERT_TRUE(vouchers->TakeBackApproval(v));
    EXPECT_EQ(v.Audit, 0);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT AUDIT FROM tbProofRec WHERE ID=?"), {v.ID}).toInt(), 0);
    // now it may be altered again
    EXPECT_TRUE(Alter(v, [](TProofRec &c) { c.Amount = 150; })) << vouchers->LastError().toStdString();
}

TEST_P(FeeVoucherManTest, ProjectNamesComeFromEnabledProjectsOnly)
{
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET DISABLE=1 WHERE PRONO='P2'")));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET DISABLE=NULL WHERE PRONO='P1'")));
    EXPECT_EQ(vouchers->ProjectName(QStringLiteral(" P1 ")), QStringLiteral("一号楼"));
    EXPECT_EQ(vouchers->ProjectName(QStringLiteral("P2")), QString());
    EXPECT_EQ(receipts->ProjectName(QStringLiteral("P2")), QString());
    EXPECT_EQ(receipts->ProjectName(QStringLiteral("P9")), QString());
}

TEST_P(FeeVoucherManTest, ProjectReceiptsAreStoredAsTypedFilteredInsideTheRangeAndSummed)
{
    const QDate today = QDate::currentDate();
    const auto receipt = [&](const char *department, const char *proNo, const char *unit, double contract,
                             double received, const QDate &day) {
        auto made = std::make_unique<TProjectBilling>();
        TProjectBilling &r = *made;
        r.ProDepartment = QString::fromUtf8(department);
        r.ProNo = QString::fromLatin1(proNo);
        r.PayUnt = QString::fromUtf8(unit);
        r.ContractAmount = contract;
        r.ActualAmount = received;
        r.Completion = QStringLiteral("80%");
        r.ActualDate = day.startOfDay().addSecs(3600 * 10);
        EXPECT_TRUE(receipts->Save(r, nullptr)) << receipts->LastError().toStdString();
        return made;
    };
    const auto firstMade = receipt("一部", "P1", "甲方公司", 1000, 300, today.addDays(-5));
    TProjectBilling &first = *firstMade;
    receipt("一部", "P1", "甲方公司", 1000, 200, today);
    receipt("二部", "P2", "乙方公司", 500, 50, today);
    EXPECT_EQ(
        op.QueryValue(QStringLiteral("SELECT COMPLETION FROM tbProjectBilling WHERE ID=?"), {first.ID}).toString(),
        QStringLiteral("80%"));
    // whole days, half-open: from the first day's start to the start of the day after the last
    TProjectBillingFilter range;
    range.ByDate = true;
    range.From = today.addDays(-5);
    range.To = today;
    EXPECT_EQ(receipts->List(range).size(), 3u);
    range.From = today.addDays(-4);
    EXPECT_EQ(receipts->List(range).size(), 2u);
    range.From = today.addDays(-5);
    range.To = today.addDays(-1);
    EXPECT_EQ(receipts->List(range).size(), 1u);
    // a receipt at the very start of the first day is inside
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbProjectBilling SET ACTUALDATE=? WHERE ID=?"),
                           {db::TIntfDbOp::DateTimeParam(today.addDays(-5).startOfDay()), first.ID}));
    range.From = range.To = today.addDays(-5);
    EXPECT_EQ(receipts->List(range).size(), 1u);
    TProjectBillingFilter unit;
    unit.PayUnt = QStringLiteral("乙方公司");
    ASSERT_EQ(receipts->List(unit).size(), 1u);
    // one summary row per department, project and paying unit
    const auto sums = receipts->Summary();
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(sums[0].ProName, QStringLiteral("一号楼"));
    EXPECT_DOUBLE_EQ(sums[0].ContractAmount, 2000);
    EXPECT_DOUBLE_EQ(sums[0].ActualAmount, 500);
    EXPECT_DOUBLE_EQ(sums[1].ActualAmount, 50);
    // refusals: the mandatory fields, and an approved receipt is neither altered nor deleted
    TProjectBilling noUnit;
    noUnit.ProDepartment = QStringLiteral("一部");
    noUnit.ProNo = QStringLiteral("P1");
    EXPECT_FALSE(receipts->Save(noUnit, nullptr));
    EXPECT_EQ(receipts->LastError(), QStringLiteral("请选择付款单位!"));
    ASSERT_TRUE(receipts->Reload(first)); // as the list shows it after that change
    SetAudit("tbProjectBilling", first.ID, 2);
    std::unique_ptr<TProjectBilling> lowered = first.CloneAs<TProjectBilling>();
    lowered->ActualAmount = 1;
    EXPECT_FALSE(receipts->Save(*lowered, &first));
    EXPECT_EQ(receipts->LastError(), header_text::InApproval);
    EXPECT_FALSE(receipts->Delete(first));
    EXPECT_EQ(receipts->LastError(), header_text::InApproval);
    EXPECT_DOUBLE_EQ(
        op.QueryValue(QStringLiteral("SELECT ACTUALAMOUNT FROM tbProjectBilling WHERE ID=?"), {first.ID}).toDouble(),
        300);
    ASSERT_TRUE(receipts->TakeBackApproval(first));
    EXPECT_TRUE(receipts->Delete(first)) << receipts->LastError().toStdString();
    EXPECT_EQ(receipts->List({}).size(), 2u);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, FeeVoucherManTest, testenv::AllBackends(), testenv::BackendName);
