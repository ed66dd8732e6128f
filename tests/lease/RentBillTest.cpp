// A rent bill charges a lessor for the days of its period once: a bill of the project and lessor whose period shares
// a day with a stored bill is refused by the manager inside the save's transaction, and clients saving such bills at
// the same moment (each a program of its own on the shared database) store one of them, on both backends.
#include "DB/Engine/IntfDbOp.h"
#include "lease/LeaseAccountsModule.h"
#include "lease/RentalSingleMan.h"
#include "shell/DocumentMan.h"
#include "shell/ShellNumbers.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"

#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::lease;
using Seed = testenv::TestProgram::Seed;

namespace {

const char kConn[] = "SENVARA_RACE_CONNECTION";
const QString kRacer = QStringLiteral("racer");

QDate D(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// A bill of one line for the lessor and the period, numbered by the manager.
TRentalSingleMan::TSaveResult SaveBill(TRentalSingleMan &man, const QString &lessor, const QDate &from, const QDate &to,
                                       TRentalBill *saved = nullptr)
{
    TRentalBill bill;
    bill.recNo = man.NewRecNo();
    bill.orgRecNo = bill.recNo;
    bill.supplier = lessor;
    bill.handled = Seed::Employee;
    bill.beginDate = from;
    bill.endDate = to;
    TRentalLine line;
    line.leaseNo = QStringLiteral("ZR-1");
    line.resNo = QStringLiteral("GJ-001");
    line.name = QStringLiteral("钢筋");
    line.qty = 2;
    line.days = 10;
    line.price = 1.5;
    std::vector<TRentalLine> lines{line};
    const auto result = man.Save(bill, lines, true);
    if (result != TRentalSingleMan::TSaveResult::Saved)
        man.ReleaseRecNo(bill.recNo);
    if (saved)
        *saved = bill;
    return result;
}

// One client: started by the race below. It logs in on the shared database as the clerk, opens the project and, at
// the signal, saves a bill of the lessor for March; its outcome ("saved" or the refusal) goes to its result file.
TEST(RentBillRaceClient, DISABLED_BillMarchAtTheSignal)
{
    RegisterLeaseAccounts();
    testenv::RaceClientProgram client(kRacer, testenv::TestProgram::UserPassword(), Seed::ProNo);
    shell::TDocumentMan *ws = client.Workspace();
    ASSERT_TRUE(ws);
    auto *man = qobject_cast<TRentalSingleMan *>(ws->Manager(shell::TManagerId::RentalSingle));
    ASSERT_TRUE(man);
    ASSERT_TRUE(client.Ready());
    const auto result = SaveBill(*man, Seed::Supplier, D("2024-03-01"), D("2024-03-31"));
    client.Report(result == TRentalSingleMan::TSaveResult::Saved ? QStringLiteral("saved") : man->LastError());
    UnregisterLeaseAccounts();
}

class RentBill : public testenv::ProgramFixture {
protected:
    TRentalSingleMan &Man()
    {
        auto *man = qobject_cast<TRentalSingleMan *>(app().Workspace().Manager(shell::TManagerId::RentalSingle));
        EXPECT_TRUE(man);
        return *man;
    }
    int Bills() { return app().Value(QStringLiteral("SELECT COUNT(*) FROM tbRentalSingle")).toInt(); }
};

// A period sharing a day with a stored bill of the lessor is refused in the system's words, naming that bill; the
// next period, another lessor and the stored bill altered itself are saved.
TEST_P(RentBill, ADayIsBilledToALessorOnce)
{
    using R = TRentalSingleMan::TSaveResult;
    TRentalBill march;
    ASSERT_EQ(SaveBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"), &march), R::Saved)
        << Man().LastError().toStdString();
    struct Case {
        const char *what;
        QString lessor;
        const char *from, *to;
        bool saved;
        QString refusal = {}; // empty: the stored bill named
    };
    const Case cases[] = {
        {"the same period", Seed::Supplier, "2024-03-01", "2024-03-31", false},
        {"a period ending on its first day", Seed::Supplier, "2024-02-01", "2024-03-01", false},
        {"a period starting on its last day", Seed::Supplier, "2024-03-31", "2024-04-30", false},
        {"a period inside it", Seed::Supplier, "2024-03-10", "2024-03-12", false},
        {"a period ending before it starts", Seed::Supplier, "2024-03-31", "2024-03-01", false,
         rental_text::PeriodReversed},
        {"the month before", Seed::Supplier, "2024-02-01", "2024-02-29", true},
        {"another lessor, the same period", Seed::OtherSupplier, "2024-03-01", "2024-03-31", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = Bills();
        const R result = SaveBill(Man(), c.lessor, D(c.from), D(c.to));
        EXPECT_EQ(result, c.saved ? R::Saved : R::Refused);
        EXPECT_EQ(Bills(), before + (c.saved ? 1 : 0));
        if (!c.saved) {
            EXPECT_EQ(Man().LastError(), c.refusal.isEmpty() ? rental_text::Billed.arg(march.recNo) : c.refusal);
        }
    }
    // the stored bill altered keeps its own period
    std::vector<TRentalLine> lines = Man().Lines(march.recNo);
    march.recName = QStringLiteral("三月租费");
    EXPECT_EQ(Man().Save(march, lines, true), R::Saved) << Man().LastError().toStdString();
}

// Clients billing the same lessor for March at the same moment: one bill is stored, the others are refused.
TEST_P(RentBill, ClientsBillingTheSamePeriodAtOnceStoreOneBill)
{
    app().AddUser(kRacer, QStringLiteral("租赁员"), app().EveryRight());
    const int clients = 3;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kConn), app().Database().connectionString());
    const QStringList outcomes =
        testenv::RunClientRace(QStringLiteral("RentBillRaceClient.DISABLED_BillMarchAtTheSignal"), clients, e);
    ASSERT_EQ(outcomes.size(), clients);
    EXPECT_EQ(outcomes.count(QStringLiteral("saved")), 1) << outcomes.join('|').toStdString();
    const QString winner = app().Value(QStringLiteral("SELECT MIN(RECNO) FROM tbRentalSingle")).toString();
    EXPECT_EQ(outcomes.count(rental_text::Billed.arg(winner)), clients - 1) << outcomes.join('|').toStdString();
    EXPECT_EQ(Bills(), 1);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbRentalSingleDetail")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, RentBill, testenv::AllBackends(), testenv::BackendName);

} // namespace
