// The payment manager on both backends: what a save, an edit, an approval, an un-approval and a deletion leave in
// the paid documents (the write-back from the stored lines), the refusals that protect them, the rollback of a
// failed save, numbering, the project scope and the repair.
#include "finance/PayRecMan.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/RecNo.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessagePresenter.h"
#include "shell/PaidAmounts.h"
#include "shell/RepairTools.h"
#include "stock/in/InLibTable.h"
#include "support/DatabaseDay.h"
#include "support/FailingWrites.h"
#include "support/TestEnv.h"
#include "toolkit/DocRoutines.h"

#include <functional>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::finance;
using senvara::platform::mrNo;
using senvara::platform::mrYes;

namespace {

class PayRecManTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        EnsurePayRecTables(op);
        stockin::TInLibTable inLib(&op);
        inLib.EnsureSchema();
        organisation::TProjectInfoTable projects(&op);
        projects.EnsureSchema();
        // the paid documents of the other modules, as far as the write-back reads and writes them (the project
        // table's schema makes the opening balances' table)
        for (const char *ddl :
             {"CREATE TABLE tbOtherFee (ID VARCHAR(16) PRIMARY KEY, RECNO VARCHAR(50), PRONO VARCHAR(50), TOTAL FLOAT, "
              "PAYABLE FLOAT, EDITDATE TIMESTAMP)",
              "CREATE TABLE tbProofRec (ID VARCHAR(16) PRIMARY KEY, RECNO VARCHAR(50), AMOUNT FLOAT, PAIDAMOUNT FLOAT, "
              "PAYDATE TIMESTAMP)",
              "CREATE TABLE tbLaborCosts (ID VARCHAR(16) PRIMARY KEY, ITEMNAME VARCHAR(50), ACTUALTOTAL FLOAT, "
              "PAYTOTAL "
              "FLOAT)"})
            ASSERT_TRUE(op.ExecSQL(QString::fromLatin1(ddl)));
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p1','P1','一号楼','',0)");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p2','P2','二号楼','李四;',0)");
        Exec("INSERT INTO tbProjectInfo (ID,PRONO,NAME,RIGHTS,DISABLE) VALUES ('p3','P3','三号楼','',1)");
        man = std::make_unique<TPayRecMan>(nullptr, op);
        man->SetUser(QStringLiteral("张三"), QString());
    }

    void Exec(const char *sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(op.ExecSQL(QString::fromUtf8(sql), params)) << sql;
    }
    void InLib(const char *no, int kind, double total, int dzFlag = 0)
    {
        Exec("INSERT INTO tbInLib (ID,INLIBNO,PRONO,KIND,TOTALMONEY,DZFLAG) VALUES (?,?,'P1',?,?,?)",
             {QString::fromLatin1(no), QString::fromLatin1(no), kind, total, dzFlag});
    }
    double Value(const QString &sql, const QVariantList &params = {}) { return op.QueryValue(sql, params).toDouble(); }
    double PaidMoney(const char *no)
    {
        return Value(QStringLiteral("SELECT PAIDMONEY FROM tbInLib WHERE INLIBNO=?"), {QString::fromLatin1(no)});
    }

    static TPayLine Line(const QString &kind, const char *no, double total, double paid, double discount = 0)
    {
        TPayLine l;
        l.RelationRecKind = kind;
        l.RelationNo = QString::fromLatin1(no);
        l.PayTotal = total;
        l.PaidRecv = paid;
        l.Discount = discount;
        return l;
    }
    // The line with its 本次付款金额 left empty.
    static TPayLine Unfilled(TPayLine l)
    {
        l.PaidGiven = false;
        return l;
    }
    // A new document of the kind in project P1, saved with the lines; nullptr when the save refused.
    TPayRec *Pay(QList<TPayLine> lines, int kind = prkPayment, double advance = 0)
    {
        TPayRec *doc = man->NewDocument(kind);
        if (!doc)
            return nullptr;
        doc->ProNo = QStringLiteral("P1");
        doc->SupplierID = QStringLiteral("S1");
        doc->TotalAmount = advance;
        return man->SaveDocument(*doc, lines) ? doc : nullptr;
    }

    platform::TScriptedPresenterScope presenter;
    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
    std::unique_ptr<TPayRecMan> man;
};

TEST_P(PayRecManTest, PaidAmountsFollowTheStoredLinesThroughEverySaveEditAndDeletion)
{
    InLib("RK1", 1, 100);
    InLib("TH1", 2, 50);
    Exec("INSERT INTO tbOtherFee (ID,RECNO,TOTAL,PAYABLE) VALUES ('f1','QTF1',80,0)");
    Exec("INSERT INTO tbSupplierBooksReg (ID,RECNO,TOTAL,PAYABLE) VALUES ('o1','QC1',300,0)");
    Exec("INSERT INTO tbProofRec (ID,RECNO,AMOUNT,PAIDAMOUNT) VALUES ('v1','PZ1',500,0)");
    Exec("INSERT INTO tbLaborCosts (ID,ITEMNAME,ACTUALTOTAL,PAYTOTAL) VALUES ('L1','砌砖',400,0)");

    // A pays 60 of the stock-in, B 30 of it (10 as a discount) and the whole return
    TPayRec *a = Pay({Line(kind_text::StockIn, "RK1", 100, 60)});
    ASSERT_NE(a, nullptr);
    TPayRec *b = Pay({Line(kind_text::StockIn, "RK1", 100, 20, 10), Line(kind_text::Return, "TH1", -50, -50)});
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 90);
    EXPECT_DOUBLE_EQ(PaidMoney("TH1"), 50); // stored positive
    // the lines carry what is left after them, counted from the stored lines of other documents
    const QList<TPayLine> bLines = man->LinesOf(b->PayRecNo);
    ASSERT_EQ(bLines.size(), 2);
    EXPECT_DOUBLE_EQ(bLines[0].PayUnpaid, 10);
    EXPECT_DOUBLE_EQ(bLines[1].PayUnpaid, 0);
    EXPECT_DOUBLE_EQ(b->TotalAmount, 50);
    EXPECT_DOUBLE_EQ(b->PayAmount, -30);
    EXPECT_DOUBLE_EQ(b->DiscountTotal, 10);

    // deleting A leaves what B pays (not the amounts A's line remembered)
    const QString aNo = a->PayRecNo;
    ASSERT_TRUE(man->DeleteDocument(*a));
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 30);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE PAYRECNO=?"), {aNo}), 0);
    EXPECT_FALSE(db::IsRecNoReserved(op, aNo));

    // B edited: the return line removed, the other groups added; the removed line's document is written back too
    QList<TPayLine> lines = man->LinesOf(b->PayRecNo);
    lines.removeAt(1);
    lines << Line(kind_text::OtherFee, "QTF1", 80, 80) << Line(kind_text::Opening, "QC1", 300, 100)
          << Line(kind_text::Voucher, "PZ1", 500, 200);
    TPayLine labour = Line(kind_text::Labour, "砌砖", 400, 150);
    labour.LaborCostsID = QStringLiteral("L1");
    lines << labour;
    ASSERT_TRUE(man->SaveDocument(*b, lines)) << man->LastError().toStdString();
    EXPECT_DOUBLE_EQ(PaidMoney("TH1"), 0);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYABLE FROM tbOtherFee WHERE RECNO='QTF1'")), 80);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYABLE FROM tbSupplierBooksReg WHERE RECNO='QC1'")), 100);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAIDAMOUNT FROM tbProofRec WHERE RECNO='PZ1'")), 200);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYTOTAL FROM tbLaborCosts WHERE ID='L1'")), 150);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE PAYRECNO=?"), {b->PayRecNo}), 5);

    // removing the voucher and opening-balance lines writes those documents back as well
    lines = man->LinesOf(b->PayRecNo);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const TPayLine &l) {
                                   return l.RelationRecKind == kind_text::Voucher ||
                                          l.RelationRecKind == kind_text::Opening;
                               }),
                lines.end());
    ASSERT_TRUE(man->SaveDocument(*b, lines));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAIDAMOUNT FROM tbProofRec WHERE RECNO='PZ1'")), 0);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYABLE FROM tbSupplierBooksReg WHERE RECNO='QC1'")), 0);

    // deleting B brings every document it paid back to nothing, the other fee included
    ASSERT_TRUE(man->DeleteDocument(*b));
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 0);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYABLE FROM tbOtherFee WHERE RECNO='QTF1'")), 0);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYTOTAL FROM tbLaborCosts WHERE ID='L1'")), 0);
}

TEST_P(PayRecManTest, AdvancesKeepWhatIsLeftAndCannotGoWhileUsed)
{
    TPayRec *advance = Pay({}, prkAdvance, 1000);
    ASSERT_NE(advance, nullptr);
    const QString no = advance->PayRecNo;
    EXPECT_TRUE(no.startsWith(QStringLiteral("YFK")));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {no}), 1000);
    InLib("RK1", 1, 500);
    TPayRec *payment = Pay(
        {Line(kind_text::StockIn, "RK1", 500, 500), Line(kind_text::Advance, no.toLatin1().constData(), -1000, -300)});
    ASSERT_NE(payment, nullptr) << man->LastError().toStdString();
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {no}), 700);

    // in use: neither deleted nor lowered below the used 300
    presenter->Clear();
    EXPECT_FALSE(man->DeleteDocument(*advance));
    EXPECT_TRUE(presenter->HasText(pay_text::AdvanceInUse));
    advance->TotalAmount = 200;
    QList<TPayLine> none;
    EXPECT_FALSE(man->SaveDocument(*advance, none));
    EXPECT_EQ(man->LastError(), pay_text::AdvanceBelowUsed);
    advance->TotalAmount = 1200;
    ASSERT_TRUE(man->SaveDocument(*advance, none));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {no}), 900);

    // the payment deleted: the advance is whole again, and can go itself
    ASSERT_TRUE(man->DeleteDocument(*payment));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {no}), 1200);
    EXPECT_TRUE(man->DeleteDocument(*advance));
}

TEST_P(PayRecManTest, RefusedSavesStoreNothing)
{
    InLib("RK1", 1, 100);
    InLib("RK2", 1, 40, 1);
    InLib("TH1", 2, 50);
    TPayRec *first = Pay({Line(kind_text::StockIn, "RK1", 100, 60)});
    ASSERT_NE(first, nullptr);
    const int headers = int(Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec")));

    struct Case {
        const char *what;
        QString rights;
        QList<TPayLine> lines;
        QString error;
    };
    const Case cases[] = {
        // 60 paid already: 40.01 is more than is left, 40.005 is within the tolerance (below)
        {"over-payment", QString(), {Line(kind_text::StockIn, "RK1", 100, 40.02)}, pay_text::OverPaid},
        {"discount over-payment", QString(), {Line(kind_text::StockIn, "RK1", 100, 30, 11)}, pay_text::OverPaid},
        // what a document has been paid goes the way of its total: 60 - 70 leaves the stock-in paid -10, +50
        // leaves the return paid the wrong way (its lines are negative)
        {"stock-in paid below 0", QString(), {Line(kind_text::StockIn, "RK1", 100, -70)}, pay_text::OppositeWay},
        {"return paid the other way", QString(), {Line(kind_text::Return, "TH1", -50, 50)}, pay_text::OppositeWay},
        {"return discount the other way",
         QString(),
         {Line(kind_text::Return, "TH1", -50, -10, 20)},
         pay_text::OppositeWay},
        // an advance that is not (or no longer) there is not offset
        {"advance gone",
         QString(),
         {Line(kind_text::StockIn, "RK1", 100, 10), Line(kind_text::Advance, "YFK-GONE", -100, -10)},
         pay_text::AdvanceGone},
        // a stock-in that is not (or no longer) there is not named by a new line, even without an amount: its
        // number may be given to the next stock-in
        {"stock-in gone", QString(), {Line(kind_text::StockIn, "RK404", 100, 0)}, pay_text::NoRelatedDocument},
        {"return gone", QString(), {Line(kind_text::Return, "TH404", -50, -10)}, pay_text::NoRelatedDocument},
        // a line of a kind that names no paid document (blank included) is not counted as anything
        {"unknown kind",
         QString(),
         {Line(kind_text::StockIn, "RK1", 100, 10), Line(QStringLiteral("随便什么"), "RK1", 100, 10)},
         pay_text::UnknownKind + QStringLiteral("随便什么")},
        {"blank kind", QString(), {Line(QString(), "RK1", 100, 10)}, pay_text::UnknownKind},
        // every document a payment names needs its amount filled in: an empty one (a discount alone too) is refused
        {"no amount",
         QString(),
         {Line(kind_text::StockIn, "RK1", 100, 10), Unfilled(Line(kind_text::StockIn, "RK1", 100, 0, 5))},
         pay_text::NoPaidAmount},
        // reconciliation in force: a stock-in that is not reconciled cannot be paid, a reconciled one can
        {"not reconciled",
         QStringLiteral("CW-03;"),
         {Line(kind_text::StockIn, "RK1", 100, 10)},
         pay_text::NotReconciled},
    };
    for (const Case &c : cases) {
        man->SetUser(QStringLiteral("张三"), c.rights);
        presenter->Clear();
        EXPECT_EQ(Pay(c.lines), nullptr) << c.what;
        EXPECT_TRUE(man->LastError().startsWith(c.error)) << c.what << ": " << man->LastError().toStdString();
        EXPECT_TRUE(presenter->HasText(c.error)) << c.what;
        EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 60) << c.what;
        EXPECT_DOUBLE_EQ(PaidMoney("TH1"), 0) << c.what;
        EXPECT_EQ(int(Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec"))), headers) << c.what;
    }
    EXPECT_NE(Pay({Line(kind_text::StockIn, "RK2", 40, 40)}), nullptr);
    man->SetUser(QStringLiteral("张三"), QString());
    EXPECT_NE(Pay({Line(kind_text::StockIn, "RK1", 100, 40.005)}), nullptr);
    EXPECT_NEAR(PaidMoney("RK1"), 100.005, 1e-9);

    // a stock-in whose total was lowered below what was paid: a payment of it may become smaller, not larger (the
    // first payment's record outlived the changes of user above, which read the documents again)
    Exec("UPDATE tbInLib SET TOTALMONEY=50 WHERE INLIBNO='RK1'");
    QList<TPayLine> lines = man->LinesOf(first->PayRecNo);
    lines[0].PaidRecv = 70;
    EXPECT_FALSE(man->SaveDocument(*first, lines));
    EXPECT_TRUE(man->LastError().startsWith(pay_text::OverPaid));
    lines[0].PaidRecv = 55;
    EXPECT_TRUE(man->SaveDocument(*first, lines)) << man->LastError().toStdString();
    EXPECT_NEAR(PaidMoney("RK1"), 95.005, 1e-9);
}

// Whoever hands a document in (an editor, a payment request, an import): it names a project that is there, a
// payment its kind, a material payment, a receipt and an advance their party, and every document its handler;
// a refused save stores nothing and keeps the stored copy as it was.
TEST_P(PayRecManTest, TheHeaderNamesItsProjectPartyAndHandler)
{
    struct Case {
        const char *what;
        int kind;
        std::function<void(TPayRec &)> change;
        QString error;
    };
    const Case cases[] = {
        {"no project", prkPayment, [](TPayRec &d) { d.ProNo = QStringLiteral(" "); }, pay_text::NoProject},
        {"a project not there", prkReceipt, [](TPayRec &d) { d.ProNo = QStringLiteral("P404"); }, pay_text::NoProject},
        {"no payment type", prkPayment, [](TPayRec &d) { d.RecType.clear(); }, pay_text::NoPaymentType},
        {"material payment without party", prkPayment, [](TPayRec &d) { d.SupplierID.clear(); }, pay_text::NoParty},
        {"receipt without party", prkReceipt, [](TPayRec &d) { d.SupplierID = QStringLiteral("  "); },
         pay_text::NoParty},
        {"advance without party", prkAdvance, [](TPayRec &d) { d.SupplierID.clear(); }, pay_text::NoAdvanceParty},
        {"no handler", prkPayment, [](TPayRec &d) { d.Handled = QStringLiteral(" "); }, pay_text::NoHandler},
        {"advance without handler", prkAdvance, [](TPayRec &d) { d.Handled.clear(); }, pay_text::NoHandler},
    };
    const auto fresh = [&](int kind) {
        TPayRec *doc = man->NewDocument(kind);
        doc->ProNo = QStringLiteral("P1");
        doc->SupplierID = QStringLiteral("S1");
        if (kind == prkAdvance)
            doc->TotalAmount = 100;
        return doc;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TPayRec *doc = fresh(c.kind);
        ASSERT_NE(doc, nullptr);
        c.change(*doc);
        presenter->Clear();
        QList<TPayLine> none;
        EXPECT_FALSE(man->SaveDocument(*doc, none));
        EXPECT_EQ(man->LastError(), c.error);
        EXPECT_TRUE(presenter->HasText(c.error));
        EXPECT_EQ(int(Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec"))), 0);
    }

    // another payment needs no party; a stored document changed to name no handler keeps the stored one
    TPayRec *other = fresh(prkPayment);
    other->RecType = QStringLiteral("其他付款");
    other->SupplierID.clear();
    QList<TPayLine> none;
    ASSERT_TRUE(man->SaveDocument(*other, none)) << man->LastError().toStdString();
    other->Handled.clear();
    EXPECT_FALSE(man->SaveDocument(*other, none));
    EXPECT_EQ(man->LastError(), pay_text::NoHandler);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT HANDLED FROM tbPayRec WHERE ID=?"), {other->ID}).toString(),
              QStringLiteral("张三"));
}

TEST_P(PayRecManTest, AFailedLineRollsTheWholeSaveBack)
{
    InLib("RK1", 1, 100);
    InLib("RK2", 1, 100);
    TPayRec *doc = Pay({Line(kind_text::StockIn, "RK1", 100, 50)});
    ASSERT_NE(doc, nullptr);
    testenv::RefuseWrites(op, QStringLiteral("tbPayRecDetail"), QStringLiteral("RELATIONNO"), QStringLiteral("RK2"));
    QList<TPayLine> lines = man->LinesOf(doc->PayRecNo);
    lines[0].PaidRecv = 80;
    lines << Line(kind_text::StockIn, "RK2", 100, 30);
    EXPECT_FALSE(man->SaveDocument(*doc, lines));
    EXPECT_FALSE(op.InTransaction());
    // the header, the first line and the paid amounts are as they were
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 50);
    EXPECT_DOUBLE_EQ(PaidMoney("RK2"), 0);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {doc->PayRecNo}), 50);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAIDRECV FROM tbPayRecDetail WHERE PAYRECNO=?"), {doc->PayRecNo}),
                     50);
    EXPECT_DOUBLE_EQ(doc->PayAmount, 50); // the record is read back
    EXPECT_EQ(lines.size(), 2);           // the caller's lines are as they were typed
    EXPECT_TRUE(lines[1].ID.isEmpty());
}

TEST_P(PayRecManTest, ApprovalLocksTheDocumentAndUnapprovalClearsItsAmounts)
{
    InLib("RK1", 1, 100);
    TPayRec *a = Pay({Line(kind_text::StockIn, "RK1", 100, 60)});
    TPayRec *b = Pay({Line(kind_text::StockIn, "RK1", 100, 30)});
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(man->StoreAuditState(*b, praApproved));
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 90);

    // approved: neither changed nor deleted
    QList<TPayLine> lines = man->LinesOf(b->PayRecNo);
    EXPECT_FALSE(man->SaveDocument(*b, lines));
    EXPECT_EQ(man->LastError(), pay_text::Approved);
    EXPECT_FALSE(man->DeleteDocument(*b));
    EXPECT_EQ(man->LastError(), pay_text::InApproval);

    // un-approval asks first; No keeps everything
    presenter->QueueButton(mrNo);
    EXPECT_FALSE(man->UnAudit(*b));
    EXPECT_EQ(Value(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE PAYRECNO=?"), {b->PayRecNo}), praApproved);
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 90);
    presenter->QueueButton(mrYes);
    ASSERT_TRUE(man->UnAudit(*b));
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 60);
    lines = man->LinesOf(b->PayRecNo);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_DOUBLE_EQ(lines[0].PaidRecv, 0);
    EXPECT_DOUBLE_EQ(lines[0].PayUnpaid, 40);
    EXPECT_EQ(b->Audit, praNone);
    EXPECT_DOUBLE_EQ(b->PayAmount, 0);
    // nothing to take back a second time
    presenter->Clear();
    EXPECT_FALSE(man->UnAudit(*b));
    EXPECT_TRUE(presenter->HasText(pay_text::NothingToUnaudit));
    // in approval (not yet approved) it is taken back without a question
    ASSERT_TRUE(man->StoreAuditState(*a, praInApproval));
    presenter->Clear();
    ASSERT_TRUE(man->UnAudit(*a));
    EXPECT_TRUE(presenter->Messages().isEmpty());
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 0);
    // returned by an approver: taken back before it can go
    ASSERT_TRUE(man->StoreAuditState(*a, praReturned));
    EXPECT_FALSE(man->DeleteDocument(*a));
    EXPECT_EQ(man->LastError(), pay_text::InApproval);
    ASSERT_TRUE(man->UnAudit(*a));
    EXPECT_TRUE(man->DeleteDocument(*a));
}

// A payment with a line that pays nothing is not sent for approval, whoever sends it (the editor's own check
// aside): "本次付款金额列不允许为0！", and its state stays. A receipt's lines are taken as they stand.
TEST_P(PayRecManTest, ApprovalNeedsAnAmountOnEveryLineOfAPayment)
{
    InLib("RK1", 1, 100);
    InLib("RK2", 1, 100);
    for (int kind : {prkPayment, prkReceipt}) {
        SCOPED_TRACE(kind);
        TPayRec *doc = Pay({Line(kind_text::StockIn, "RK1", 100, 10), Line(kind_text::StockIn, "RK2", 100, 0)}, kind);
        ASSERT_NE(doc, nullptr) << man->LastError().toStdString();
        presenter->Clear();
        const bool sent = man->SubmitForAudit(*doc);
        if (kind == prkPayment) {
            EXPECT_FALSE(sent);
            EXPECT_EQ(man->LastError(), QStringLiteral("本次付款金额列不允许为0！"));
            EXPECT_TRUE(presenter->HasText(man->LastError()));
            EXPECT_EQ(Value(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE PAYRECNO=?"), {doc->PayRecNo}), praNone);
        } else {
            EXPECT_FALSE(presenter->HasText(QStringLiteral("本次收款金额列不允许为0！")));
            EXPECT_NE(man->LastError(), QStringLiteral("本次收款金额列不允许为0！"));
        }
    }
}

// Two clerks open the same payment of 100; the other clerk (a connection of its own) saves 150, then this clerk saves
// the copy it opened with 120: refused with "单据已被他人修改，请刷新后查看！", the other clerk's 150 stands, and the
// record is read again. A copy opened before the other clerk's next save is not deleted either.
TEST_P(PayRecManTest, AnOldCopyIsNeitherSavedNorDeleted)
{
    InLib("RK1", 1, 300);
    TPayRec *mine = Pay({Line(kind_text::StockIn, "RK1", 300, 100)});
    ASSERT_NE(mine, nullptr);
    const QString no = mine->PayRecNo;
    QList<TPayLine> myLines = man->LinesOf(no);

    db::TInstAdoOp otherOp;
    ASSERT_TRUE(otherOp.ConnectTo(database.connectionString()));
    TPayRecMan other(nullptr, otherOp);
    other.SetUser(QStringLiteral("李四"), QString());
    const auto otherPays = [&](double amount) {
        TPayRec *theirs = other.FindDocument(no);
        ASSERT_NE(theirs, nullptr);
        QList<TPayLine> lines = other.LinesOf(no);
        lines[0].PaidRecv = amount;
        ASSERT_TRUE(other.SaveDocument(*theirs, lines)) << other.LastError().toStdString();
    };
    otherPays(150);

    myLines[0].PaidRecv = 120;
    presenter->Clear();
    EXPECT_FALSE(man->SaveDocument(*mine, myLines));
    EXPECT_EQ(man->LastError(), pay_text::Stale);
    EXPECT_TRUE(presenter->HasText(pay_text::Stale));
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 150);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAIDRECV FROM tbPayRecDetail WHERE PAYRECNO=?"), {no}), 150);
    EXPECT_DOUBLE_EQ(mine->PayAmount, 150); // read again

    // read again, it is saved; opened before the other clerk's next save, it is not deleted
    myLines = man->LinesOf(no);
    myLines[0].PaidRecv = 160;
    ASSERT_TRUE(man->SaveDocument(*mine, myLines)) << man->LastError().toStdString();
    otherPays(170);
    EXPECT_FALSE(man->DeleteDocument(*mine));
    EXPECT_EQ(man->LastError(), pay_text::Stale);
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 170);
    EXPECT_EQ(int(Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE PAYRECNO=?"), {no})), 1);
}

// A payment or advance the other clerk deleted is not saved again as a new document from the copy this clerk still
// has: refused with "单据已被他人修改，请刷新后查看！", no header, no line without a header, nothing paid, and its
// number stays free.
TEST_P(PayRecManTest, ADocumentDeletedMeanwhileIsNotTakenAsNew)
{
    InLib("RK1", 1, 100);
    db::TInstAdoOp otherOp;
    ASSERT_TRUE(otherOp.ConnectTo(database.connectionString()));
    TPayRecMan other(nullptr, otherOp);
    other.SetUser(QStringLiteral("李四"), QString());
    for (int kind : {prkPayment, prkAdvance}) {
        SCOPED_TRACE(kind);
        TPayRec *mine = kind == prkPayment ? Pay({Line(kind_text::StockIn, "RK1", 100, 30)}) : Pay({}, prkAdvance, 500);
        ASSERT_NE(mine, nullptr);
        const QString no = mine->PayRecNo;
        QList<TPayLine> lines = man->LinesOf(no);
        TPayRec *theirs = other.FindDocument(no);
        ASSERT_NE(theirs, nullptr);
        ASSERT_TRUE(other.DeleteDocument(*theirs)) << other.LastError().toStdString();

        if (kind == prkPayment)
            lines[0].PaidRecv = 40;
        else
            mine->TotalAmount = 600;
        presenter->Clear();
        EXPECT_FALSE(man->SaveDocument(*mine, lines));
        EXPECT_EQ(man->LastError(), pay_text::Stale);
        EXPECT_EQ(int(Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE PAYRECNO=?"), {no})), 0);
        EXPECT_EQ(int(Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE PAYRECNO=?"), {no})), 0);
        EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 0);
        EXPECT_FALSE(db::IsRecNoReserved(op, no));
        EXPECT_FALSE(man->DeleteDocument(*mine));
        EXPECT_EQ(man->LastError(), pay_text::Stale);
    }
}

// The attachment list is stored alone, whatever the approval state, and a failed write says so once and keeps
// what was stored.
TEST_P(PayRecManTest, TheAttachmentListIsStoredAloneInEveryApprovalState)
{
    InLib("RK1", 1, 100);
    TPayRec *a = Pay({Line(kind_text::StockIn, "RK1", 100, 60)});
    ASSERT_TRUE(a);
    ASSERT_TRUE(man->StoreAuditState(*a, praApproved));
    const QStringList files{QStringLiteral("材料付款单\\") + a->PayRecNo + QStringLiteral("\\发票.pdf"),
                            QStringLiteral("材料付款单\\") + a->PayRecNo + QStringLiteral("\\合同.pdf")};
    ASSERT_TRUE(man->StoreFileList(*a, files));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT FILELIST FROM tbPayRec WHERE ID=?"), {a->ID}).toString(),
              files.join(QLatin1Char('\n')));
    EXPECT_EQ(QString(a->FileList), files.join(QLatin1Char('\n')));
    // nothing else moved: state, amounts, lines, paid amounts
    EXPECT_EQ(Value(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE ID=?"), {a->ID}), praApproved);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE ID=?"), {a->ID}), 60);
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 60);
    EXPECT_EQ(man->LinesOf(a->PayRecNo).size(), 1);

    // the database refuses the write: false, the reason shown once, the stored list kept
    testenv::RefuseWrites(op, QStringLiteral("tbPayRec"), QStringLiteral("PAYRECNO"), a->PayRecNo,
                          testenv::RefusedWrite::Update);
    presenter->Clear();
    EXPECT_FALSE(man->StoreFileList(*a, {QStringLiteral("x")}));
    EXPECT_FALSE(op.InTransaction());
    EXPECT_EQ(presenter->Messages().size(), 1) << presenter->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT FILELIST FROM tbPayRec WHERE ID=?"), {a->ID}).toString(),
              files.join(QLatin1Char('\n')));
    EXPECT_EQ(QString(a->FileList), files.join(QLatin1Char('\n')));

    // a document that is not stored has no list to store
    TPayRec *fresh = man->NewDocument(prkPayment);
    ASSERT_TRUE(fresh);
    presenter->Clear();
    EXPECT_FALSE(man->StoreFileList(*fresh, files));
    EXPECT_EQ(man->LastError(), pay_text::FileListFailed);
    EXPECT_EQ(presenter->Messages().size(), 1);
}

TEST_P(PayRecManTest, NumbersTakeTheFirstFreeSerialOfTheDayAndAreGivenBack)
{
    const QString stem = QStringLiteral("ZF") + testenv::DatabaseDayStamp(&op);
    db::EnsureRecNoTable(op);
    ASSERT_TRUE(db::ReserveRecNo(op, stem + QStringLiteral("001")));
    ASSERT_TRUE(db::ReserveRecNo(op, stem + QStringLiteral("002")));
    const QString no = man->NewNumber(prkPayment);
    EXPECT_EQ(no, stem + QStringLiteral("003"));
    EXPECT_TRUE(man->NewNumber(prkReceipt).startsWith(QStringLiteral("SK")));
    EXPECT_TRUE(man->NewNumber(4).isEmpty());
    // a number no document carries goes back; one of a stored document stays
    EXPECT_TRUE(man->ReleaseNumber(no));
    EXPECT_FALSE(db::IsRecNoReserved(op, no));
    InLib("RK1", 1, 100);
    TPayRec *doc = Pay({Line(kind_text::StockIn, "RK1", 100, 1)});
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->PayRecNo, stem + QStringLiteral("003")); // the released serial is free again
    EXPECT_TRUE(man->ReleaseNumber(doc->PayRecNo));
    EXPECT_TRUE(db::IsRecNoReserved(op, doc->PayRecNo));
    EXPECT_FALSE(man->ReleaseNumber(QStringLiteral("  ")));
}

TEST_P(PayRecManTest, TheDocumentTableHoldsTheProjectsTheUserSees)
{
    InLib("RK1", 1, 1000);
    for (const char *proNo : {"P1", "P2", "P3", ""}) {
        TPayRec *doc = man->NewDocument(prkPayment);
        ASSERT_NE(doc, nullptr);
        // a document of no project is one stored before every save named one
        doc->ProNo = *proNo ? QString::fromLatin1(proNo) : QStringLiteral("P1");
        doc->SupplierID = QStringLiteral("S1");
        QList<TPayLine> lines{Line(kind_text::StockIn, "RK1", 1000, 1)};
        ASSERT_TRUE(man->SaveDocument(*doc, lines)) << man->LastError().toStdString();
        if (!*proNo) {
            Exec("UPDATE tbPayRec SET PRONO='' WHERE ID=?", {doc->ID});
            doc->ProNo.clear();
        }
    }
    const struct {
        const char *user;
        const char *rights;
        QStringList projects;
    } cases[] = {
        {"张三", "", {"P1"}}, // P2 names 李四 only, P3 is disabled
        {"李四", "", {"P1", "P2"}},
        {"四", "", {"P1"}},                        // a part of a name is no name
        {"张三", "1695;", {"", "P1", "P2", "P3"}}, // every document, one without a project too
    };
    for (const auto &c : cases) {
        man->SetUser(QString::fromUtf8(c.user), QString::fromLatin1(c.rights));
        TPayRecTable &table = man->DocumentTable();
        QStringList seen;
        for (db::TIoObject *r = table.FirstRecord(true); r; r = table.NextRecord(true))
            seen << qobject_cast<TPayRec *>(r)->ProNo;
        seen.sort();
        EXPECT_EQ(seen, c.projects) << c.user << " " << c.rights;
    }
}

TEST_P(PayRecManTest, TheRepairRebuildsLinesAndPaidAmountsInOneGo)
{
    InLib("RK1", 1, 100);
    InLib("RK2", 1, 200);
    TPayRec *a = Pay({Line(kind_text::StockIn, "RK1", 100, 20), Line(kind_text::StockIn, "RK2", 200, 50)});
    TPayRec *b = Pay({Line(kind_text::StockIn, "RK1", 100, 30, 5)});
    TPayRec *c = Pay({Line(kind_text::StockIn, "RK1", 100, 10)});
    ASSERT_TRUE(a && b && c);
    // damage: paid amounts, unpaid amounts, a kind text and a stock-in total changed behind the lines' back
    Exec("UPDATE tbInLib SET PAIDMONEY=999");
    Exec("UPDATE tbPayRecDetail SET PAYUNPAID=0, RELATIONRECKIND='' WHERE RELATIONNO='RK1'");
    Exec("UPDATE tbInLib SET TOTALMONEY=120 WHERE INLIBNO='RK1'");
    // entry order: A, then B, then C
    Exec("UPDATE tbPayRecDetail SET OPERATDATE=? WHERE PAYRECNO=?",
         {db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2026, 1, 1), QTime(8, 0))), a->PayRecNo});
    Exec("UPDATE tbPayRecDetail SET OPERATDATE=? WHERE PAYRECNO=?",
         {db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2026, 1, 2), QTime(8, 0))), b->PayRecNo});
    Exec("UPDATE tbPayRecDetail SET OPERATDATE=? WHERE PAYRECNO=?",
         {db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2026, 1, 3), QTime(8, 0))), c->PayRecNo});

    // an other fee without a number, entered on 5 January in project P1 (number prefix "A1"), whose first serial of
    // that day is taken
    Exec("UPDATE tbProjectInfo SET RECNO='A1' WHERE PRONO='P1'");
    Exec("INSERT INTO tbOtherFee (ID,RECNO,PRONO,TOTAL,PAYABLE,EDITDATE) VALUES ('f1','','P1',50,0,?)",
         {db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2026, 1, 5), QTime(9, 30)))});
    db::EnsureRecNoTable(op);
    ASSERT_TRUE(db::ReserveRecNo(op, QStringLiteral("QTF-A120260105001")));

    presenter->QueueButton(mrYes);
    ASSERT_TRUE(man->Recalculate());
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT RECNO FROM tbOtherFee WHERE ID='f1'")).toString(),
              QStringLiteral("QTF-A120260105002"));
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 65);
    EXPECT_DOUBLE_EQ(PaidMoney("RK2"), 50);
    // the running sum of everything paid (discounts included), on the corrected total 120
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYUNPAID FROM tbPayRecDetail WHERE PAYRECNO=? AND RELATIONNO='RK1'"),
                           {a->PayRecNo}),
                     100);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYUNPAID FROM tbPayRecDetail WHERE PAYRECNO=?"), {b->PayRecNo}), 65);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYUNPAID FROM tbPayRecDetail WHERE PAYRECNO=?"), {c->PayRecNo}), 55);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE RELATIONRECKIND=?"),
                            {kind_text::StockIn})
                  .toInt(),
              4);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYTOTAL FROM tbPayRecDetail WHERE PAYRECNO=?"), {c->PayRecNo}), 120);

    // the shell's repair runs the same write-back: damage again, repair, same amounts
    Exec("UPDATE tbInLib SET PAIDMONEY=0");
    shell::TFinanceRepairMan repair(op, QStringLiteral("张三"));
    const shell::TRepairReport report = repair.RecomputePaidAmounts();
    ASSERT_TRUE(report.Ok);
    EXPECT_EQ(report.Rows(QStringLiteral("TBINLIB")), 2);
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 65);

    // a repair that fails half-way leaves everything as it was
    Exec("UPDATE tbInLib SET PAIDMONEY=7");
    testenv::RefuseWrites(op, QStringLiteral("tbPayRecDetail"), QStringLiteral("RELATIONNO"), QStringLiteral("RK2"),
                          testenv::RefusedWrite::Update);
    presenter->QueueButton(mrYes);
    EXPECT_FALSE(man->Recalculate());
    EXPECT_FALSE(op.InTransaction());
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 7);
    // asked and answered No: nothing runs
    presenter->QueueButton(mrNo);
    EXPECT_FALSE(man->Recalculate());
}

// The repair's list "入库已付不等于付款已付" counts what the write-back counts: discounts, only lines whose payment
// is stored, a return's paid amount positive. After its own recomputation it lists nothing.
TEST_P(PayRecManTest, ThePaidAmountListOfTheRepairAgreesWithTheWriteBack)
{
    InLib("RK1", 1, 100);
    InLib("RK2", 1, 80);
    InLib("TH1", 2, 50);
    // settled partly by a discount; a return paid back in full; a stock-in partly paid
    ASSERT_TRUE(Pay({Line(kind_text::StockIn, "RK1", 100, 70, 30), Line(kind_text::Return, "TH1", -50, -50),
                     Line(kind_text::StockIn, "RK2", 80, 20)}));
    // a line whose payment is gone pays nothing
    Exec("INSERT INTO tbPayRecDetail (ID,PAYRECNO,RELATIONNO,RELATIONRECKIND,PAYTOTAL,PAIDRECV,DISCOUNT) "
         "VALUES ('orphan','ZF-GONE','RK1',?,100,20,0)",
         {kind_text::StockIn});
    shell::TFinanceRepairMan repair(op, QStringLiteral("张三"));
    auto listed = [&] {
        QStringList nos;
        auto ds = repair.ListDiscrepancies(shell::TFinanceRepairMan::dcPaidAmount);
        if (ds)
            for (ds->First(); !ds->Eof(); ds->Next())
                nos << ds->Value(QStringLiteral("INLIBNO")).toString();
        nos.removeDuplicates();
        return nos;
    };
    EXPECT_EQ(listed(), QStringList());
    // damaged paid amounts are listed, with what the lines paid beside them
    Exec("UPDATE tbInLib SET PAIDMONEY=0");
    EXPECT_EQ(listed(), QStringList({"RK1", "RK2", "TH1"}));
    auto ds = repair.ListDiscrepancies(shell::TFinanceRepairMan::dcPaidAmount);
    ASSERT_TRUE(ds);
    for (ds->First(); !ds->Eof(); ds->Next())
        if (ds->Value(QStringLiteral("INLIBNO")).toString() == QLatin1String("TH1")) {
            EXPECT_DOUBLE_EQ(ds->Value(QStringLiteral("PAIDRECV")).toDouble(), 50);
        }
    ASSERT_TRUE(repair.RecomputePaidAmounts().Ok);
    EXPECT_DOUBLE_EQ(PaidMoney("RK1"), 100);
    EXPECT_DOUBLE_EQ(PaidMoney("TH1"), 50);
    EXPECT_EQ(listed(), QStringList());
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, PayRecManTest, testenv::AllBackends(), testenv::BackendName);
