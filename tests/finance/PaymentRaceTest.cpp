// Two clerks paying the same stock-in documents at the same moment on the server, each a program of its own (this
// test program started again per client, with its own connection): at one signal both go through the same ten
// stock-ins of 100, paying 40 on each of the first five and 70 on each of the last five. Both payments of 40
// count (80 paid); of two payments of 70 one is refused, never both stored (70 paid, never 140).
// And a payment taken back while the other clerk pays the same stock-ins: one clerk deletes (or takes approval back
// from) the payments of 60 already stored while the other pays 30 on each; the payment of 30 is never lost.
// And an advance (or a supplier opening balance) deleted while the other clerk saves a payment that offsets (or
// pays) it: exactly one of them wins, and no payment line is left naming a document that is gone.
#include "DB/Engine/InstAdoOp.h"
#include "PaymentProof.h"
#include "finance/ProofRecMan.h"
#include "finance/SupplierBooksReg.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcessEnvironment>

using namespace senvara;
using namespace senvara::finance;
using namespace financetest;

namespace {

const char kConnection[] = "SENVARA_PAY_RACE_CONNECTION";
constexpr int kDocuments = 10;

QString DocumentNo(int i)
{
    return QStringLiteral("RK%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

double AmountOf(int i)
{
    return i < kDocuments / 2 ? 40 : 70;
}

// The meeting point of a race's two clients on the server: the row of the document both of them take first, held
// until both wait on it.
testenv::ClientRaceMeeting RowOf(const QString &connection, const char *table, const char *key, const QString &value)
{
    return {connection, [=](db::TIntfDbOp &op) {
                const auto row = op.OpenQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %1=? FOR UPDATE")
                                                  .arg(QString::fromLatin1(key), QString::fromLatin1(table)),
                                              {value});
                return row && !row->Eof();
            }};
}

const char kMode[] = "SENVARA_PAY_RACE_MODE";         // "delete" or "unaudit"
const char kPayments[] = "SENVARA_PAY_RACE_PAYMENTS"; // the stored payments of 60, one per stock-in, by ","
const char kTargets[] = "SENVARA_PAY_RACE_TARGETS";   // the advances or opening balances of the third race, by ","

// One client of a race (a program of its own): its connection and payment manager, the signals to the driver.
class PaymentRaceClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString connection = qEnvironmentVariable(kConnection);
        dir = qEnvironmentVariable("SENVARA_RACE_DIR");
        client = qEnvironmentVariable("SENVARA_RACE_CLIENT");
        ASSERT_FALSE(connection.isEmpty() || dir.isEmpty() || client.isEmpty());
        ASSERT_TRUE(op.ConnectTo(connection));
        man = std::make_unique<TPayRecMan>(nullptr, op);
        man->SetUser(QStringLiteral("出纳") + client, QStringLiteral("1695;"));
    }
    // A new payment of project P1 (its number reserved), not saved yet.
    TPayRec *NewPayment()
    {
        TPayRec *header = man->NewDocument(prkPayment);
        if (header) {
            header->ProNo = QStringLiteral("P1");
            header->SupplierID = QStringLiteral("S1");
            header->SupplierName = QStringLiteral("供应商甲");
            header->Handled = QStringLiteral("出纳") + client;
        }
        return header;
    }
    // Pays amount on the i-th stock-in of 100 with the payment header; "saved" or "refused".
    QString PayStockIn(TPayRec &header, int i, double amount)
    {
        TPayLine line;
        line.RelationNo = DocumentNo(i);
        line.RelationRecKind = kind_text::StockIn;
        line.PayTotal = 100;
        line.PaidRecv = amount;
        QList<TPayLine> lines{line};
        return man->SaveDocument(header, lines) ? QStringLiteral("saved") : QStringLiteral("refused");
    }
    // Says it is ready and waits for the signal.
    bool ReadyAndGo()
    {
        testenv::WriteSignalFile(QDir(dir).filePath(QStringLiteral("ready-") + client), QStringLiteral("ready"));
        return testenv::WaitForSignalFile(QDir(dir).filePath(QStringLiteral("go")), 180000);
    }
    void Report(const QStringList &outcome)
    {
        testenv::WriteSignalFile(QDir(dir).filePath(QStringLiteral("result-") + client),
                                 outcome.join(QLatin1Char('\n')));
    }

    QString dir, client;
    platform::TScriptedPresenterScope presenter;
    db::TInstAdoOp op;
    std::unique_ptr<TPayRecMan> man;
};

// Makes a payment ready per stock-in (numbers reserved) and at the signal saves them one after the other. Its
// result: one line per stock-in, "saved" or "refused".
TEST_F(PaymentRaceClient, DISABLED_PayTheStockInsAtTheSignal)
{
    QList<TPayRec *> headers;
    for (int i = 0; i < kDocuments; ++i) {
        headers << NewPayment();
        ASSERT_TRUE(headers.last()) << man->LastError().toStdString();
    }
    ASSERT_TRUE(ReadyAndGo());
    QStringList outcome;
    for (int i = 0; i < kDocuments; ++i)
        outcome << PayStockIn(*headers[i], i, AmountOf(i));
    Report(outcome);
}

// The second race: client 0 deletes (or takes approval back from) the stored payments, client 1 pays 30 on every
// stock-in; both at the signal, in the same order. Its result: one line per stock-in, "saved", "refused",
// "taken back" or "kept".
TEST_F(PaymentRaceClient, DISABLED_TakeBackWhileTheOtherPays)
{
    const bool deletes = qEnvironmentVariable(kMode) == QLatin1String("delete");
    const QStringList payments = qEnvironmentVariable(kPayments).split(QLatin1Char(','));
    ASSERT_EQ(payments.size(), kDocuments);
    const bool takesBack = client == QLatin1String("0");
    QList<TPayRec *> headers;
    for (int i = 0; i < kDocuments; ++i) {
        headers << (takesBack ? man->FindDocument(payments[i]) : NewPayment());
        ASSERT_TRUE(headers.last()) << man->LastError().toStdString();
    }
    ASSERT_TRUE(ReadyAndGo());
    QStringList outcome;
    for (int i = 0; i < kDocuments; ++i) {
        if (!takesBack) {
            outcome << PayStockIn(*headers[i], i, 30);
            continue;
        }
        presenter->QueueButton(platform::mrYes); // taking approval back asks first
        const bool done = deletes ? man->DeleteDocument(*headers[i]) : man->UnAudit(*headers[i]);
        outcome << (done ? QStringLiteral("taken back") : QStringLiteral("kept"));
    }
    Report(outcome);
}

// The third race: client 0 deletes the advances (mode "advance") or opening balances (mode "opening") one after the
// other, client 1 saves a payment per document that offsets 50 of the advance or pays 50 of the balance; both at
// the signal, in the same order. Its result: one line per document, "deleted", "kept", "saved" or "refused".
TEST_F(PaymentRaceClient, DISABLED_DeleteWhileTheOtherUsesIt)
{
    const bool advances = qEnvironmentVariable(kMode) == QLatin1String("advance");
    const bool voucherMode = qEnvironmentVariable(kMode) == QLatin1String("voucher");
    const QStringList targets = qEnvironmentVariable(kTargets).split(QLatin1Char(','));
    ASSERT_EQ(targets.size(), kDocuments);
    const bool deletes = client == QLatin1String("0");
    TSupplierBooksRegMan openings(nullptr, op);
    TProofRecMan vouchers(nullptr, op);
    QList<TPayRec *> headers;
    QStringList ids;
    std::vector<std::unique_ptr<TProofRec>> found;
    for (int i = 0; i < kDocuments; ++i) {
        if (!deletes) {
            headers << NewPayment();
            ASSERT_TRUE(headers.last()) << man->LastError().toStdString();
        } else if (advances) {
            headers << man->FindDocument(targets[i]);
            ASSERT_TRUE(headers.last()) << targets[i].toStdString();
        } else if (voucherMode) {
            found.push_back(vouchers.FindByNumber(targets[i]));
            ASSERT_TRUE(found.back()) << targets[i].toStdString();
        } else {
            ids << op.QueryValue(QStringLiteral("SELECT ID FROM tbSupplierBooksReg WHERE RECNO=?"), {targets[i]})
                       .toString();
            ASSERT_FALSE(ids.last().isEmpty()) << targets[i].toStdString();
        }
    }
    ASSERT_TRUE(ReadyAndGo());
    QStringList outcome;
    for (int i = 0; i < kDocuments; ++i) {
        if (deletes) {
            const bool done = advances      ? man->DeleteDocument(*headers[i])
                              : voucherMode ? vouchers.Delete(*found[size_t(i)])
                                            : openings.Delete({ids[i]});
            outcome << (done ? QStringLiteral("deleted") : QStringLiteral("kept"));
            continue;
        }
        TPayLine line;
        line.RelationNo = targets[i];
        line.RelationRecKind = advances ? kind_text::Advance : (voucherMode ? kind_text::Voucher : kind_text::Opening);
        line.PayTotal = advances ? -100 : 100;
        line.PaidRecv = advances ? -50 : 50;
        QList<TPayLine> lines{line};
        outcome << (man->SaveDocument(*headers[i], lines) ? QStringLiteral("saved") : QStringLiteral("refused"));
    }
    Report(outcome);
}

TEST(PaymentRace, DeletingAnAdvanceOpeningBalanceOrVoucherWhileAPaymentUsesIt)
{
    for (const char *mode : {"advance", "opening", "voucher"}) {
        SCOPED_TRACE(mode);
        const bool advances = qstrcmp(mode, "advance") == 0;
        const bool voucherMode = qstrcmp(mode, "voucher") == 0;
        PaymentProof p(testenv::Backend::PostgreSQL);
        SENVARA_REQUIRE_DB(p.database());
        ASSERT_TRUE(p.ok()) << p.error().toStdString();
        QStringList targets;
        for (int i = 0; i < kDocuments; ++i) {
            const Target t = p.Add(advances      ? TargetKind::Advance
                                   : voucherMode ? TargetKind::Voucher
                                                 : TargetKind::Opening,
                                   advances      ? QString()
                                   : voucherMode ? QStringLiteral("FYPZ-R%1").arg(i)
                                                 : QStringLiteral("GYSQCZ-R%1").arg(i),
                                   100);
            ASSERT_FALSE(t.no.isEmpty());
            targets << t.no;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kConnection), p.database().connectionString());
        env.insert(QString::fromLatin1(kMode), QString::fromLatin1(mode));
        env.insert(QString::fromLatin1(kTargets), targets.join(QLatin1Char(',')));
        testenv::ClientRaceMeeting meeting = RowOf(p.database().connectionString(),
                                                   advances      ? "TBPAYREC"
                                                   : voucherMode ? "TBPROOFREC"
                                                                 : "TBSUPPLIERBOOKSREG",
                                                   advances ? "PAYRECNO" : "RECNO", targets.first());
        const QStringList results = testenv::RunClientRace(
            QStringLiteral("PaymentRaceClient.DISABLED_DeleteWhileTheOtherUsesIt"), 2, env, &meeting);
        EXPECT_TRUE(meeting.met) << "the deletion and the payment never waited on the first document at once";
        ASSERT_EQ(results.size(), 2);
        const QStringList deleted = results[0].split(QLatin1Char('\n'));
        const QStringList paid = results[1].split(QLatin1Char('\n'));
        ASSERT_EQ(deleted.size(), kDocuments);
        ASSERT_EQ(paid.size(), kDocuments);
        const QString stored = advances ? QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE PAYRECNO=? AND KIND=3")
                               : voucherMode ? QStringLiteral("SELECT COUNT(*) FROM tbProofRec WHERE RECNO=?")
                                             : QStringLiteral("SELECT COUNT(*) FROM tbSupplierBooksReg WHERE RECNO=?");
        for (int i = 0; i < kDocuments; ++i) {
            const QString no = targets[i];
            const bool gone = deleted[i] == QLatin1String("deleted");
            const bool used = paid[i] == QLatin1String("saved");
            EXPECT_NE(gone, used) << no.toStdString() << ": " << deleted[i].toStdString() << " and "
                                  << paid[i].toStdString();
            EXPECT_EQ(p.Value(stored, {no}).toInt(), gone ? 0 : 1) << no.toStdString();
            // a line names only a document that is there, and then pays what it says
            const int lines =
                p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE RELATIONNO=?"), {no}).toInt();
            EXPECT_EQ(lines, used ? 1 : 0) << no.toStdString();
            if (!gone) {
                EXPECT_NEAR(p.Paid(no), used ? 50 : 0, 0.005) << no.toStdString();
            }
        }
    }
}

// Deleting a payment, or taking its approval back, while another clerk pays the same stock-ins: whichever
// commits first, the stock-in's paid amount is what the stored lines pay - the payment of 30 is never lost.
TEST(PaymentRace, TakingAPaymentBackWhileAnotherPaysTheSameStockIns)
{
    for (const char *mode : {"delete", "unaudit"}) {
        SCOPED_TRACE(mode);
        PaymentProof p(testenv::Backend::PostgreSQL);
        SENVARA_REQUIRE_DB(p.database());
        ASSERT_TRUE(p.ok()) << p.error().toStdString();
        QStringList payments;
        for (int i = 0; i < kDocuments; ++i) {
            p.Add(TargetKind::StockIn, DocumentNo(i), 100);
            payments << p.NewPayment({Pay{DocumentNo(i), 60}});
            ASSERT_FALSE(payments.last().isEmpty()) << p.man().LastError().toStdString();
            if (qstrcmp(mode, "unaudit") == 0) {
                ASSERT_TRUE(p.Approve(payments.last()));
            }
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kConnection), p.database().connectionString());
        env.insert(QString::fromLatin1(kMode), QString::fromLatin1(mode));
        env.insert(QString::fromLatin1(kPayments), payments.join(QLatin1Char(',')));
        testenv::ClientRaceMeeting meeting =
            RowOf(p.database().connectionString(), "TBINLIB", "INLIBNO", DocumentNo(0));
        const QStringList results = testenv::RunClientRace(
            QStringLiteral("PaymentRaceClient.DISABLED_TakeBackWhileTheOtherPays"), 2, env, &meeting);
        EXPECT_TRUE(meeting.met) << "the two clerks never waited on the first stock-in at once";
        ASSERT_EQ(results.size(), 2);
        const QStringList takenBack = results[0].split(QLatin1Char('\n'));
        const QStringList paid = results[1].split(QLatin1Char('\n'));
        ASSERT_EQ(takenBack.size(), kDocuments);
        ASSERT_EQ(paid.size(), kDocuments);
        for (int i = 0; i < kDocuments; ++i) {
            const QString no = DocumentNo(i);
            EXPECT_EQ(takenBack[i], QStringLiteral("taken back")) << no.toStdString();
            EXPECT_EQ(paid[i], QStringLiteral("saved")) << no.toStdString() << ": 30 of the 40 left was refused";
            // the payment of 60 is gone (or its amount cleared); the payment of 30 stays
            EXPECT_DOUBLE_EQ(p.Paid(no), 30) << no.toStdString();
            EXPECT_NEAR(p.PaidByLines(no), 30, 0.005) << no.toStdString();
        }
    }
}

TEST(PaymentRace, TwoClientsPayingTheSameStockIns)
{
    PaymentProof p(testenv::Backend::PostgreSQL);
    SENVARA_REQUIRE_DB(p.database());
    ASSERT_TRUE(p.ok()) << p.error().toStdString();
    for (int i = 0; i < kDocuments; ++i)
        p.Add(TargetKind::StockIn, DocumentNo(i), 100);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kConnection), p.database().connectionString());
    testenv::ClientRaceMeeting meeting = RowOf(p.database().connectionString(), "TBINLIB", "INLIBNO", DocumentNo(0));
    const QStringList results = testenv::RunClientRace(
        QStringLiteral("PaymentRaceClient.DISABLED_PayTheStockInsAtTheSignal"), 2, env, &meeting);
    EXPECT_TRUE(meeting.met) << "the two clerks never waited on the first stock-in at once";
    ASSERT_EQ(results.size(), 2);
    const QStringList first = results[0].split(QLatin1Char('\n'));
    const QStringList second = results[1].split(QLatin1Char('\n'));
    ASSERT_EQ(first.size(), kDocuments);
    ASSERT_EQ(second.size(), kDocuments);
    for (int i = 0; i < kDocuments; ++i) {
        const QString no = DocumentNo(i);
        const int saved = int(first[i] == QLatin1String("saved")) + int(second[i] == QLatin1String("saved"));
        if (AmountOf(i) == 40) {
            EXPECT_EQ(saved, 2) << no.toStdString() << ": a payment that fits was refused";
            EXPECT_DOUBLE_EQ(p.Paid(no), 80) << no.toStdString();
        } else {
            EXPECT_EQ(saved, 1) << no.toStdString() << ": two payments of 70 on 100 "
                                << (saved == 2 ? "were both stored" : "were both refused");
            EXPECT_DOUBLE_EQ(p.Paid(no), 70) << no.toStdString();
        }
        EXPECT_NEAR(p.Paid(no), p.PaidByLines(no), 0.005) << no.toStdString();
    }
}

} // namespace
