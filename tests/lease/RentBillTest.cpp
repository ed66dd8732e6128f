// A rent bill charges a lessor for the days of its period once: a bill of the project and lessor whose period shares
// a day with a stored bill is refused by the manager inside the save's transaction, and clients saving such bills at
// the same moment (each a program of its own on the shared database) store one of them, on both backends.
#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/RightsControl.h"
#include "basedata/organisation/SysUserMan.h"
#include "lease/LeaseAccountsModule.h"
#include "lease/LeaseRent.h"
#include "lease/RentalSingleMan.h"
#include "shell/DocumentMan.h"
#include "shell/ShellNumbers.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"

#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace senvara;
using namespace senvara::lease;
using Seed = testenv::TestProgram::Seed;

namespace rentbilltest {

const char kConn[] = "SENVARA_RACE_CONNECTION";
const QString kRacer = QStringLiteral("racer");

QDate D(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// The lease-in each lessor's bills are filled from (stored by the fixture below).
QString LeaseOf(const QString &lessor)
{
    return lessor == Seed::Supplier ? QStringLiteral("ZR-1") : QStringLiteral("ZR-2");
}

// A new bill of the lessor and the period, numbered by the manager.
TRentalBill NewBill(TRentalSingleMan &man, const QString &lessor, const QDate &from, const QDate &to)
{
    TRentalBill bill;
    bill.recNo = man.NewRecNo();
    bill.orgRecNo = bill.recNo;
    bill.supplier = lessor;
    bill.handled = Seed::Employee;
    bill.beginDate = from;
    bill.endDate = to;
    return bill;
}

// A line of rebar of the lessor's lease-in.
TRentalLine LineOf(const QString &lessor, double qty, double days, double price)
{
    TRentalLine line;
    line.leaseNo = LeaseOf(lessor);
    line.resNo = QStringLiteral("GJ-001");
    line.name = QStringLiteral("钢筋");
    line.qty = qty;
    line.days = days;
    line.price = price;
    return line;
}

// A bill of one line of the lessor's lease-in for the lessor and the period, numbered by the manager.
TRentalSingleMan::TSaveResult SaveBill(TRentalSingleMan &man, const QString &lessor, const QDate &from, const QDate &to,
                                       TRentalBill *saved = nullptr)
{
    TRentalBill bill = NewBill(man, lessor, from, to);
    std::vector<TRentalLine> lines{LineOf(lessor, 2, 10, 1.5)};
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
    void SetUp() override
    {
        testenv::ProgramFixture::SetUp();
        LeaseIn(LeaseOf(Seed::Supplier), 1, Seed::Supplier);
        LeaseIn(LeaseOf(Seed::OtherSupplier), 1, Seed::OtherSupplier);
    }
    // A lease document of one line of rebar (kind 1 a lease-in, 3 a return of one) of the lessor and project.
    void LeaseIn(const QString &recNo, int kind, const QString &lessor, const QString &proNo = Seed::ProNo)
    {
        ASSERT_TRUE(app().Db().ExecSQL(
            QStringLiteral("INSERT INTO tbLease (ID,RECNO,RECKIND,PRONO,SUPPLIERSID,SUPPLIERSNAME,LEASEDATE,BACKDATE,"
                           "CALCKIND) VALUES (?,?,?,?,?,?,?,?,0)"),
            {QString(recNo + QStringLiteral("H")), recNo, kind, proNo, app().SupplierId(lessor), lessor,
             QDate(2024, 3, 1).startOfDay(), QDate(2024, 4, 30).startOfDay()}));
        ASSERT_TRUE(app().Db().ExecSQL(
            QStringLiteral("INSERT INTO tbLeaseDetail (ID,SEQ,RECNO,RESID,QUANTITY,DAILYRENT,MONTHLYRENT) VALUES "
                           "(?,1,?,?,2,1.5,0)"),
            {QString(recNo + QStringLiteral("L")), recNo, app().MaterialId(Seed::Rebar)}));
    }
    // The stored bill of the number as the bill list reads it.
    TRentalBill Stored(const QString &recNo)
    {
        for (const TRentalBill &b : Man().Bills())
            if (b.recNo == recNo)
                return b;
        ADD_FAILURE() << "no bill " << recNo.toStdString();
        return {};
    }
    QString Period(const QString &recNo)
    {
        const TRentalBill b = Stored(recNo);
        return b.supplier + QLatin1Char(' ') + b.beginDate.toString(Qt::ISODate) + QLatin1Char('-') +
               b.endDate.toString(Qt::ISODate);
    }
    int StoredLines(const QString &recNo)
    {
        return app().Value(QStringLiteral("SELECT COUNT(*) FROM tbRentalSingleDetail WHERE RECNO=?"), {recNo}).toInt();
    }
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

// A bill's lines come from lease-ins (or their returns) of its project and lessor, and a stored bill with lines keeps
// the period and lessor they were charged for: each change below is refused in the system's words inside the save
// and the stored bill keeps its period, lessor and line. A line of a return of the lessor's lease-in is billed.
TEST_P(RentBill, ABillsLinesAreItsLessorsAndKeepItsPeriod)
{
    using R = TRentalSingleMan::TSaveResult;
    LeaseIn(QStringLiteral("ZG-1"), 3, Seed::Supplier);
    LeaseIn(QStringLiteral("ZR-9"), 1, Seed::Supplier, Seed::OtherProNo);
    TRentalBill march;
    ASSERT_EQ(SaveBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"), &march), R::Saved)
        << Man().LastError().toStdString();
    const QString shown = Period(march.recNo);
    using Change = std::function<void(TRentalBill &, std::vector<TRentalLine> &)>;
    const auto adding = [](const char *leaseNo) -> Change {
        return [leaseNo](TRentalBill &, std::vector<TRentalLine> &lines) {
            TRentalLine l = lines.front();
            l.id.clear();
            l.leaseNo = QString::fromLatin1(leaseNo);
            lines.push_back(l);
        };
    };
    struct Case {
        const char *what;
        Change change;
        QString refusal;
    };
    const QString otherId = app().SupplierId(Seed::OtherSupplier);
    const Case cases[] = {
        {"the period moved",
         [](TRentalBill &b, auto &) {
             b.beginDate = D("2024-04-01");
             b.endDate = D("2024-04-30");
         },
         rental_text::PeriodFixed},
        {"the period widened", [](TRentalBill &b, auto &) { b.endDate = D("2024-04-15"); }, rental_text::PeriodFixed},
        {"the lessor changed",
         [&](TRentalBill &b, auto &) {
             b.supplier = Seed::OtherSupplier;
             b.supplierId = otherId;
         },
         rental_text::PeriodFixed},
        {"another lessor's lease-in", adding("ZR-2"), rental_text::ForeignLine.arg(QStringLiteral("ZR-2"))},
        {"another project's lease-in", adding("ZR-9"), rental_text::ForeignLine.arg(QStringLiteral("ZR-9"))},
        {"a lease-in nobody stored", adding("ZR-404"), rental_text::ForeignLine.arg(QStringLiteral("ZR-404"))},
        {"no lease-in", adding(""), rental_text::ForeignLine.arg(QString())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TRentalBill copy = Stored(march.recNo);
        std::vector<TRentalLine> lines = Man().Lines(march.recNo);
        ASSERT_EQ(lines.size(), 1u);
        c.change(copy, lines);
        EXPECT_EQ(Man().Save(copy, lines, true), R::Refused);
        EXPECT_EQ(Man().LastError(), c.refusal);
        EXPECT_EQ(Period(march.recNo), shown);
        EXPECT_EQ(StoredLines(march.recNo), 1);
    }
    // a new bill of the lessor with another lessor's line
    {
        TRentalBill april = NewBill(Man(), Seed::Supplier, D("2024-04-01"), D("2024-04-30"));
        std::vector<TRentalLine> lines = Man().Lines(march.recNo);
        lines.front().id.clear();
        lines.front().leaseNo = LeaseOf(Seed::OtherSupplier);
        EXPECT_EQ(Man().Save(april, lines, true), R::Refused);
        EXPECT_EQ(Man().LastError(), rental_text::ForeignLine.arg(LeaseOf(Seed::OtherSupplier)));
        EXPECT_EQ(Bills(), 1);
        Man().ReleaseRecNo(april.recNo);
    }
    // the return's line is billed
    TRentalBill copy = Stored(march.recNo);
    std::vector<TRentalLine> lines = Man().Lines(march.recNo);
    adding("ZG-1")(copy, lines);
    EXPECT_EQ(Man().Save(copy, lines, true), R::Saved) << Man().LastError().toStdString();
    EXPECT_EQ(StoredLines(march.recNo), 2);
}

// A stored bill is saved only as the clerk read it: a copy read before another clerk saved the bill, deleted its line
// or deleted it is refused ("单据已被他人修改，请刷新后查看！", or that it was deleted), the other clerk's work kept
// and the deleted line not brought back.
TEST_P(RentBill, ACopyReadBeforeAnotherClerksChangeIsNotSaved)
{
    using R = TRentalSingleMan::TSaveResult;
    struct Case {
        const char *what;
        std::function<void(const TRentalBill &)> other;
        QString refusal;
        const char *name; // the stored bill's title after (null: no bill)
        int lines;
    };
    const Case cases[] = {
        {"the other clerk saved it",
         [&](const TRentalBill &read) {
             TRentalBill theirs = Stored(read.recNo);
             std::vector<TRentalLine> lines = Man().Lines(read.recNo);
             theirs.recName = QStringLiteral("他人");
             ASSERT_EQ(Man().Save(theirs, lines, true), R::Saved) << Man().LastError().toStdString();
         },
         rental_text::Stale, "他人", 1},
        {"the other clerk deleted its line",
         [&](const TRentalBill &read) {
             ASSERT_TRUE(
                 app().Db().ExecSQL(QStringLiteral("DELETE FROM tbRentalSingleDetail WHERE RECNO=?"), {read.recNo}));
         },
         rental_text::Stale, "", 0},
        {"the other clerk deleted it",
         [&](const TRentalBill &read) {
             ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("DELETE FROM tbRentalSingle WHERE RECNO=?"), {read.recNo}));
         },
         rental_text::Gone, nullptr, 1},
    };
    int month = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++month;
        TRentalBill saved;
        ASSERT_EQ(SaveBill(Man(), Seed::Supplier, QDate(2024, month, 1), QDate(2024, month, 20), &saved), R::Saved)
            << Man().LastError().toStdString();
        TRentalBill mine = Stored(saved.recNo);
        std::vector<TRentalLine> lines = Man().Lines(saved.recNo);
        c.other(mine);
        mine.recName = QStringLiteral("我的");
        EXPECT_EQ(Man().Save(mine, lines, true), R::Refused);
        EXPECT_EQ(Man().LastError(), c.refusal);
        const QVariant name =
            app().Value(QStringLiteral("SELECT RECNAME FROM tbRentalSingle WHERE RECNO=?"), {saved.recNo});
        if (c.name)
            EXPECT_EQ(name.toString(), QString::fromUtf8(c.name));
        else
            EXPECT_FALSE(name.isValid());
        EXPECT_EQ(StoredLines(saved.recNo), c.lines);
    }
    // a copy read after the other clerk's save is saved
    TRentalBill fresh = Stored(Man().Bills().back().recNo);
    std::vector<TRentalLine> lines = Man().Lines(fresh.recNo);
    fresh.recName = QStringLiteral("我的");
    EXPECT_EQ(Man().Save(fresh, lines, true), R::Saved) << Man().LastError().toStdString();
}

// Two clients: the other one holds the bill's row while it saves its copy; the clerk's save of a copy read before
// waits for it and is then refused, the other client's title kept.
TEST_P(RentBill, ASaveWaitingForAnotherClientsSaveIsRefused)
{
    if (app().Database().backend() != testenv::Backend::PostgreSQL)
        GTEST_SKIP() << "a row held by another connection: the server's locks";
    using R = TRentalSingleMan::TSaveResult;
    TRentalBill saved;
    ASSERT_EQ(SaveBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"), &saved), R::Saved);
    TRentalBill mine = Stored(saved.recNo);
    std::vector<TRentalLine> lines = Man().Lines(saved.recNo);
    std::promise<bool> held;
    std::future<bool> heldFuture = held.get_future();
    bool stored = false;
    std::thread other([&] {
        QSqlDatabase c = QSqlDatabase::database(app().Database().openRawConnection());
        QSqlQuery q(c);
        const bool locked =
            c.transaction() && q.prepare(QStringLiteral("UPDATE tbRentalSingle SET RECNAME=?,LASTDATE=? WHERE ID=?"));
        q.addBindValue(QStringLiteral("他人"));
        q.addBindValue(QDateTime::currentDateTime().addDays(1));
        q.addBindValue(saved.id);
        const bool updated = locked && q.exec();
        held.set_value(updated);
        if (!updated)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        stored = c.commit();
    });
    const bool locked = heldFuture.get();
    mine.recName = QStringLiteral("我的");
    const R result = locked ? Man().Save(mine, lines, true) : R::Failed;
    other.join();
    ASSERT_TRUE(locked);
    ASSERT_TRUE(stored);
    EXPECT_EQ(result, R::Refused);
    EXPECT_EQ(Man().LastError(), rental_text::Stale);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT RECNAME FROM tbRentalSingle WHERE ID=?"), {saved.id}).toString(),
              QStringLiteral("他人"));
}

// A check whose read fails holds the work: a number is not given back when whether a stored bill holds it cannot be
// read.
TEST_P(RentBill, ANumberIsKeptWhenItsBillsCannotBeRead)
{
    const QString number = Man().NewRecNo();
    ASSERT_FALSE(number.isEmpty());
    ASSERT_TRUE(
        app().Db().ExecSQL(QStringLiteral("ALTER TABLE tbRentalSingleDetail RENAME TO tbRentalSingleDetailAway"), {}));
    EXPECT_FALSE(Man().ReleaseRecNo(number));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {number}).toInt(), 1);
}

// A bill's amounts are rounded line by line as the lease lines' are, so a bill of the settlement's lines comes to
// what its lines page shows.
TEST_P(RentBill, ABillsAmountsAreRoundedLineByLine)
{
    TRentalBill bill = NewBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"));
    const TRentalLine line = LineOf(Seed::Supplier, 0.6, 31, 0.011);
    std::vector<TRentalLine> lines{line, line, line};
    ASSERT_EQ(Man().Save(bill, lines, true), TRentalSingleMan::TSaveResult::Saved) << Man().LastError().toStdString();
    const double each = LeaseAmount(31, 0.6, 0.011, 0);
    EXPECT_DOUBLE_EQ(lines.front().Amount(), each);
    EXPECT_DOUBLE_EQ(bill.total, 3 * each);
    EXPECT_DOUBLE_EQ(
        app().Value(QStringLiteral("SELECT TOTAL FROM tbRentalSingle WHERE RECNO=?"), {bill.recNo}).toDouble(),
        3 * each);
}

// Without its right a bill is neither numbered nor saved, whichever way the manager is asked: a new bill takes the
// rights to add and to save, an altered one those to alter and to save; nothing is stored or changed.
TEST_P(RentBill, ABillIsNumberedAndSavedOnlyWithItsRights)
{
    using R = TRentalSingleMan::TSaveResult;
    TRentalBill march;
    ASSERT_EQ(SaveBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"), &march), R::Saved)
        << Man().LastError().toStdString();
    const QString every = app().EveryRight();
    const auto without = [&](const QString &code) {
        QString rights = every;
        return rights.replace(code + QLatin1Char(';'), QString());
    };
    ASSERT_NE(without(TRentalSingleMan::TRight::Add), every);

    app().SetRights(without(TRentalSingleMan::TRight::Add));
    EXPECT_TRUE(Man().NewRecNo().isEmpty());
    EXPECT_TRUE(app().MessageTexts().contains(rental_text::NoRight));

    struct Case {
        const char *what;
        QString missing;
        bool stored; // the stored bill altered, or a new one
    };
    const Case cases[] = {
        {"a new bill without the right to add", TRentalSingleMan::TRight::Add, false},
        {"a new bill without the right to save", TRentalSingleMan::TRight::Save, false},
        {"a stored bill without the right to alter", TRentalSingleMan::TRight::Alter, true},
        {"a stored bill without the right to save", TRentalSingleMan::TRight::Save, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app().SetRights(every);
        TRentalBill bill = c.stored ? march : NewBill(Man(), Seed::Supplier, D("2024-04-01"), D("2024-04-30"));
        ASSERT_FALSE(bill.recNo.isEmpty());
        std::vector<TRentalLine> lines =
            c.stored ? Man().Lines(march.recNo) : std::vector<TRentalLine>{LineOf(Seed::Supplier, 2, 10, 1.5)};
        bill.recName = QStringLiteral("无权保存");
        app().SetRights(without(c.missing));
        EXPECT_EQ(Man().Save(bill, lines, true), R::Refused);
        EXPECT_EQ(Man().LastError(), rental_text::NoRight);
        EXPECT_EQ(Bills(), 1);
        EXPECT_EQ(app()
                      .Value(QStringLiteral("SELECT COUNT(*) FROM tbRentalSingle WHERE RECNAME=?"),
                             {QStringLiteral("无权保存")})
                      .toInt(),
                  0);
        if (!c.stored)
            Man().ReleaseRecNo(bill.recNo);
    }
    // with every right the altered bill is saved
    app().SetRights(every);
    std::vector<TRentalLine> lines = Man().Lines(march.recNo);
    march.recName = QStringLiteral("三月租费");
    EXPECT_EQ(Man().Save(march, lines, true), R::Saved) << Man().LastError().toStdString();
}

// The one-bill-per-period check knows the lessor by its identifier as well as by its name, as the lines' check does:
// a bill of the renamed lessor sharing a day with a stored one is refused.
TEST_P(RentBill, ALessorIsKnownByItsIdentifierAsWellAsItsName)
{
    using R = TRentalSingleMan::TSaveResult;
    const QString id = app().SupplierId(Seed::Supplier);
    TRentalBill march = NewBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"));
    march.supplierId = id;
    std::vector<TRentalLine> lines{LineOf(Seed::Supplier, 2, 10, 1.5)};
    ASSERT_EQ(Man().Save(march, lines, true), R::Saved) << Man().LastError().toStdString();
    TRentalBill renamed = NewBill(Man(), QStringLiteral("华东建材（新名）"), D("2024-03-15"), D("2024-04-15"));
    renamed.supplierId = id;
    std::vector<TRentalLine> more{LineOf(Seed::Supplier, 2, 10, 1.5)};
    EXPECT_EQ(Man().Save(renamed, more, true), R::Refused);
    EXPECT_EQ(Man().LastError(), rental_text::Billed.arg(march.recNo));
    EXPECT_EQ(Bills(), 1);
    Man().ReleaseRecNo(renamed.recNo);
}

// A bill is deleted with its right and only as it was read: without the right, or after another client's save, it
// stays; deleted, its lines go with it and its number is free; deleted already, the clerk is told so.
TEST_P(RentBill, ABillIsDeletedWithItsRightAsItWasRead)
{
    TRentalBill march;
    ASSERT_EQ(SaveBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"), &march),
              TRentalSingleMan::TSaveResult::Saved)
        << Man().LastError().toStdString();
    const QString every = app().EveryRight();
    QString without = every;
    without.replace(TRentalSingleMan::TRight::Delete + QLatin1Char(';'), QString());
    ASSERT_NE(without, every);
    app().SetRights(without);
    EXPECT_FALSE(Man().Delete(Stored(march.recNo)));
    EXPECT_EQ(Man().LastError(), rental_text::NoRight);
    app().SetRights(every);

    const TRentalBill readBefore = Stored(march.recNo);
    TRentalBill other = Stored(march.recNo);
    std::vector<TRentalLine> lines = Man().Lines(march.recNo);
    other.recName = QStringLiteral("他人修改");
    ASSERT_EQ(Man().Save(other, lines, true), TRentalSingleMan::TSaveResult::Saved) << Man().LastError().toStdString();
    EXPECT_FALSE(Man().Delete(readBefore));
    EXPECT_EQ(Man().LastError(), rental_text::Stale);
    EXPECT_EQ(Bills(), 1);

    const TRentalBill current = Stored(march.recNo);
    EXPECT_TRUE(Man().Delete(current)) << Man().LastError().toStdString();
    EXPECT_EQ(Bills(), 0);
    EXPECT_EQ(StoredLines(march.recNo), 0);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {march.recNo}).toInt(), 0);
    EXPECT_FALSE(Man().Delete(current));
    EXPECT_EQ(Man().LastError(), rental_text::Gone);
}

// A database made before the bills' rights: the upgrade grants them, once, to every role and user holding the rent
// bill tab's right and to the administrator's role and its users, and to no one else; rights an administrator takes
// away afterwards stay away.
TEST_P(RentBill, TheUpgradeGrantsTheBillsRightsOnce)
{
    db::TIntfDbOp &db = app().Db();
    const QString lines = QStringLiteral("tbRentalSingleDetail");
    const auto exec = [&](const QString &sql, const QVariantList &params = {}) {
        ASSERT_TRUE(db.ExecSQL(sql, params)) << sql.toStdString();
    };
    // the bills' table of the earlier layout, and roles and users holding none of the bills' rights
    exec(QStringLiteral("ALTER TABLE tbRentalSingleDetail DROP COLUMN RENTKIND"));
    exec(QStringLiteral("DELETE FROM tbUserType WHERE NAME=?"), {QString::fromUtf8(organisation::kAdministratorRoleName)});
    struct Role {
        const char *id, *name, *rights;
        bool granted;
    };
    const Role roles[] = {{"RT-A", "材料员", "117;1170;1170-1;", true},
                          {"RT-B", "出纳", "117;146;", false},
                          {"RT-C", organisation::kAdministratorRoleName, "101;", true}};
    for (const Role &r : roles)
        exec(QStringLiteral("INSERT INTO tbUserType (ID,NAME,COMPETENCE,SEQ) VALUES (?,?,?,9)"),
             {QString::fromLatin1(r.id), QString::fromUtf8(r.name), QString::fromLatin1(r.rights)});
    struct User {
        const char *id, *role, *rights;
        bool granted;
    };
    const User users[] = {{"UT-1", "RT-B", "1170-1;", true}, // holds the tab's right itself
                          {"UT-2", "RT-C", "101;", true},    // the administrator's
                          {"UT-3", "RT-B", "146;", false}};
    for (const User &u : users)
        exec(QStringLiteral("INSERT INTO tbSysUser (ID,SYSUSERID,SYSUSERNAME,PERMISSION,SYSUSERTYPEID,SYSISUSE) VALUES "
                            "(?,?,?,?,?,1)"),
             {QString::fromLatin1(u.id), QString::fromLatin1(u.id), QString::fromLatin1(u.id),
              QString::fromLatin1(u.rights), QString::fromLatin1(u.role)});
    const auto rightsOf = [&](const char *table, const char *column, const char *id) {
        return app()
            .Value(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(QString::fromLatin1(column), QString::fromLatin1(table)),
                   {QString::fromLatin1(id)})
            .toString();
    };
    const auto holdsAll = [](const QString &rights) {
        for (const QString &code : TRentalSingleMan::TRight::All())
            if (!organisation::IsRightHeld(rights, code))
                return false;
        return true;
    };

    db.SetSchemaChecked(lines, false);
    EnsureRentalSingleTables(db);
    EXPECT_TRUE(db::TableHasColumns(db, lines, {QStringLiteral("RENTKIND")}));
    for (const Role &r : roles) {
        SCOPED_TRACE(r.id);
        const QString rights = rightsOf("tbUserType", "COMPETENCE", r.id);
        EXPECT_EQ(holdsAll(rights), r.granted) << rights.toStdString();
        EXPECT_TRUE(rights.startsWith(QString::fromLatin1(r.rights))) << rights.toStdString();
    }
    for (const User &u : users) {
        SCOPED_TRACE(u.id);
        EXPECT_EQ(holdsAll(rightsOf("tbSysUser", "PERMISSION", u.id)), u.granted);
    }

    // an administrator takes 新增 away from the role: a later start grants nothing again
    exec(QStringLiteral("UPDATE tbUserType SET COMPETENCE=? WHERE ID='RT-A'"),
         {rightsOf("tbUserType", "COMPETENCE", "RT-A").remove(TRentalSingleMan::TRight::Add + QLatin1Char(';'))});
    db.SetSchemaChecked(lines, false);
    EnsureRentalSingleTables(db);
    EXPECT_FALSE(organisation::IsRightHeld(rightsOf("tbUserType", "COMPETENCE", "RT-A"), TRentalSingleMan::TRight::Add));
}

INSTANTIATE_TEST_SUITE_P(Backends, RentBill, testenv::AllBackends(), testenv::BackendName);

} // namespace
