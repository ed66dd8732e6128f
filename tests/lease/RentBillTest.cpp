// A rent bill charges a lessor for the days of its period once: a bill of the project and lessor whose period shares
// a day with a stored bill is refused by the manager inside the save's transaction, and clients saving such bills at
// the same moment (each a program of its own on the shared database) store one of them, on both backends.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "basedata/organisation/RightsControl.h"
#include "basedata/organisation/SysUserMan.h"
#include "lease/LeaseAccountsModule.h"
#include "lease/LeaseRent.h"
#include "lease/RentalSingleMan.h"
#include "shell/DocumentMan.h"
#include "shell/ShellNumbers.h"
#include "support/LockWait.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace senvara;
using namespace senvara::lease;
using Seed = testenv::TestProgram::Seed;

namespace rentbilltest {

const char kConn[] = "SENVARA_RACE_CONNECTION";
// What the clerk is told, in the system's words.
namespace said {
const QString Billed = QStringLiteral("该供应商在此结算周期内已有租费单%1，不能重复结算！");
const QString ForeignLine = QStringLiteral("单据明细中租赁单号%1不是本项目该供应商的租入单，不予以保存！");
const QString Gone = QStringLiteral("单据已被删除，请刷新后再试！");
const QString NoRight = QStringLiteral("您没有此操作的权限！");
const QString PeriodFixed = QStringLiteral("租费单已有明细，不能修改结算周期或供应商！");
const QString PeriodReversed = QStringLiteral("结束日期不能早于起始日期！");
const QString Stale = QStringLiteral("单据已被他人修改，请刷新后查看！");
} // namespace said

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

// The rent bills of a race client's program (nullptr, and a failure, when it did not start).
TRentalSingleMan *ClientBills(testenv::RaceClientProgram &client)
{
    shell::TDocumentMan *ws = client.Workspace();
    EXPECT_TRUE(ws);
    auto *man = ws ? qobject_cast<TRentalSingleMan *>(ws->Manager(shell::TManagerId::RentalSingle)) : nullptr;
    EXPECT_TRUE(man);
    return man;
}

// One client: started by the race below. It logs in on the shared database as the clerk, opens the project and, at
// the signal, saves a bill of the lessor for March; its outcome ("saved" or the refusal) goes to its result file.
TEST(RentBillRaceClient, DISABLED_BillMarchAtTheSignal)
{
    RegisterLeaseAccounts();
    testenv::RaceClientProgram client(kRacer, testenv::TestProgram::UserPassword(), Seed::ProNo);
    TRentalSingleMan *man = ClientBills(client);
    ASSERT_TRUE(man);
    ASSERT_TRUE(client.Ready());
    const auto result = SaveBill(*man, Seed::Supplier, D("2024-03-01"), D("2024-03-31"));
    client.Report(result == TRentalSingleMan::TSaveResult::Saved ? QStringLiteral("saved") : man->LastError());
    UnregisterLeaseAccounts();
}

// The client of the race of two spellings: the lessor's identifier under its former name ("华东建材（旧名）"), its
// March bill filled from the settlement and numbered before the signal; its outcome ("saved" or the refusal) goes to
// its result file.
TEST(RentBillRaceClient, DISABLED_BillMarchUnderTheFormerNameAtTheSignal)
{
    RegisterLeaseAccounts();
    testenv::RaceClientProgram client(kRacer, testenv::TestProgram::UserPassword(), Seed::ProNo);
    TRentalSingleMan *man = ClientBills(client);
    ASSERT_TRUE(man);
    TRentalBill bill = NewBill(*man, QStringLiteral("华东建材（旧名）"), D("2024-03-01"), D("2024-03-31"));
    bill.supplierId = qEnvironmentVariable("SENVARA_RACE_LESSOR_ID");
    std::vector<TRentalLine> lines = man->SettledLines(bill.beginDate, bill.endDate, bill.supplierId, bill.supplier);
    ASSERT_TRUE(client.Ready());
    const auto result = man->Save(bill, lines, true);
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
    // lessorId: the identifier stored (none given: the register's of the lessor's name).
    void LeaseIn(const QString &recNo, int kind, const QString &lessor, const QString &proNo = Seed::ProNo,
                 const std::optional<QString> &lessorId = std::nullopt)
    {
        ASSERT_TRUE(app().Db().ExecSQL(
            QStringLiteral("INSERT INTO tbLease (ID,RECNO,RECKIND,PRONO,SUPPLIERSID,SUPPLIERSNAME,LEASEDATE,BACKDATE,"
                           "CALCKIND) VALUES (?,?,?,?,?,?,?,?,0)"),
            {QString(recNo + QStringLiteral("H")), recNo, kind, proNo, lessorId.value_or(app().SupplierId(lessor)),
             lessor, QDate(2024, 3, 1).startOfDay(), QDate(2024, 4, 30).startOfDay()}));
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
        {"a period ending before it starts", Seed::Supplier, "2024-03-31", "2024-03-01", false, said::PeriodReversed},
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
            EXPECT_EQ(Man().LastError(), c.refusal.isEmpty() ? said::Billed.arg(march.recNo) : c.refusal);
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
    // on the server every client is made to reach the lessor's bills at once: they are held until all wait for them
    const bool server = GetParam() == testenv::Backend::PostgreSQL;
    testenv::ClientRaceMeeting meeting{app().Database().connectionString(), [](db::TIntfDbOp &op) {
                                           db::LockForTransaction(op, db::TTransactionLock::RentBills,
                                                                  QString(Seed::ProNo) + QChar(0x1f) +
                                                                      QStringLiteral("NAME") + QChar(0x1f) +
                                                                      QString(Seed::Supplier));
                                           return true;
                                       }};
    const QStringList outcomes = testenv::RunClientRace(
        QStringLiteral("RentBillRaceClient.DISABLED_BillMarchAtTheSignal"), clients, e, server ? &meeting : nullptr);
    if (server) {
        EXPECT_TRUE(meeting.met) << "the clients never stood at the lessor's bills at once";
    }
    ASSERT_EQ(outcomes.size(), clients);
    EXPECT_EQ(outcomes.count(QStringLiteral("saved")), 1) << outcomes.join('|').toStdString();
    const QString winner = app().Value(QStringLiteral("SELECT MIN(RECNO) FROM tbRentalSingle")).toString();
    EXPECT_EQ(outcomes.count(said::Billed.arg(winner)), clients - 1) << outcomes.join('|').toStdString();
    EXPECT_EQ(Bills(), 1);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbRentalSingleDetail")).toInt(), 1);
}

// A bill's lines come from lease-ins (or their returns) of its project and lessor, and a stored bill with lines keeps
// the period and lessor they were charged for: each change below is refused in the system's words inside the save
// and the stored bill keeps its period, lessor and line. A line of a return of the lessor's lease-in is billed; a
// return stored under the lessor of another lessor's lease-in is that lessor's, and no line of the bill.
TEST_P(RentBill, ABillsLinesAreItsLessorsAndKeepItsPeriod)
{
    using R = TRentalSingleMan::TSaveResult;
    LeaseIn(QStringLiteral("ZG-1"), 3, Seed::Supplier);
    LeaseIn(QStringLiteral("ZG-2"), 3, Seed::Supplier);
    for (const auto &[ret, source] : {std::pair{"ZG-1", "ZR-1"}, std::pair{"ZG-2", "ZR-2"}})
        ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbLeaseDetail SET SOURCENO=? WHERE RECNO=?"),
                                       {QString::fromLatin1(source), QString::fromLatin1(ret)}));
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
         said::PeriodFixed},
        {"the period widened", [](TRentalBill &b, auto &) { b.endDate = D("2024-04-15"); }, said::PeriodFixed},
        {"the lessor changed",
         [&](TRentalBill &b, auto &) {
             b.supplier = Seed::OtherSupplier;
             b.supplierId = otherId;
         },
         said::PeriodFixed},
        {"another lessor's lease-in", adding("ZR-2"), said::ForeignLine.arg(QStringLiteral("ZR-2"))},
        {"a return of another lessor's lease-in", adding("ZG-2"), said::ForeignLine.arg(QStringLiteral("ZG-2"))},
        {"another project's lease-in", adding("ZR-9"), said::ForeignLine.arg(QStringLiteral("ZR-9"))},
        {"a lease-in nobody stored", adding("ZR-404"), said::ForeignLine.arg(QStringLiteral("ZR-404"))},
        {"no lease-in", adding(""), said::ForeignLine.arg(QString())},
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
        EXPECT_EQ(Man().LastError(), said::ForeignLine.arg(LeaseOf(Seed::OtherSupplier)));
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
         said::Stale, "他人", 1},
        {"the other clerk deleted its line",
         [&](const TRentalBill &read) {
             ASSERT_TRUE(
                 app().Db().ExecSQL(QStringLiteral("DELETE FROM tbRentalSingleDetail WHERE RECNO=?"), {read.recNo}));
         },
         said::Stale, "", 0},
        {"the other clerk deleted it",
         [&](const TRentalBill &read) {
             ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("DELETE FROM tbRentalSingle WHERE RECNO=?"), {read.recNo}));
         },
         said::Gone, nullptr, 1},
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
    testenv::OtherClerk other;
    const bool locked = other.Start(app().Database().connectionString(), [&](db::TIntfDbOp &c) {
        return c.ExecSQLRows(QStringLiteral("UPDATE tbRentalSingle SET RECNAME=?,LASTDATE=? WHERE ID=?"),
                             {QStringLiteral("他人"),
                              db::TIntfDbOp::DateTimeParam(QDateTime::currentDateTime().addDays(1)), saved.id}) == 1;
    });
    mine.recName = QStringLiteral("我的");
    const R result = locked ? Man().Save(mine, lines, true) : R::Failed;
    other.Join();
    ASSERT_TRUE(locked);
    EXPECT_TRUE(other.Waited()) << "the clerk's save never waited for the other client's";
    ASSERT_TRUE(other.Committed());
    EXPECT_EQ(result, R::Refused);
    EXPECT_EQ(Man().LastError(), said::Stale);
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
    // 31 days × 0.6 × 0.011 = 0.2046, a line's amount to three places: 0.205 (three of them 0.615, where the amount
    // of the three lines at once would come to 0.614)
    const double each = 0.205;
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
    EXPECT_TRUE(app().MessageTexts().contains(said::NoRight));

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
        EXPECT_EQ(Man().LastError(), said::NoRight);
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
    EXPECT_EQ(Man().LastError(), said::Billed.arg(march.recNo));
    EXPECT_EQ(Bills(), 1);
    Man().ReleaseRecNo(renamed.recNo);
}

// A lessor without an identifier is not an identified lessor of its name: its March bill of its own lease-in (stored
// without one) is saved beside the identified lessor's March bill, and a second bill of its own for those days is
// refused.
TEST_P(RentBill, ALessorWithoutAnIdentifierIsNotBilledByANamesake)
{
    using R = TRentalSingleMan::TSaveResult;
    LeaseIn(QStringLiteral("ZR-6"), 1, Seed::Supplier, Seed::ProNo, QString());
    TRentalBill identified = NewBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"));
    identified.supplierId = app().SupplierId(Seed::Supplier);
    std::vector<TRentalLine> lines{LineOf(Seed::Supplier, 2, 31, 1.5)};
    ASSERT_EQ(Man().Save(identified, lines, true), R::Saved) << Man().LastError().toStdString();
    TRentalBill unidentified = NewBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"));
    std::vector<TRentalLine> own{LineOf(Seed::Supplier, 2, 31, 1.5)};
    own.front().leaseNo = QStringLiteral("ZR-6");
    EXPECT_EQ(Man().Save(unidentified, own, true), R::Saved) << Man().LastError().toStdString();
    EXPECT_EQ(Bills(), 2);
    // the unidentified lessor's own days are billed once all the same
    TRentalBill again = NewBill(Man(), Seed::Supplier, D("2024-03-15"), D("2024-04-15"));
    std::vector<TRentalLine> taken{LineOf(Seed::Supplier, 2, 31, 1.5)};
    EXPECT_EQ(Man().Save(again, taken, true), R::Refused);
    EXPECT_EQ(Man().LastError(), said::Billed.arg(unidentified.recNo));
    Man().ReleaseRecNo(again.recNo);
    EXPECT_EQ(Bills(), 2);
}

// A lessor is its identifier: "查询" fills its bill from the lease-ins that carry the identifier under either of its
// names and from those of its name that carry none, never from another lessor's of the same name; its lines are its
// own under either name, and a second bill of the period under the other name is refused. March: 2 at 1.5 a day for
// 31 days is 93 a lease-in.
TEST_P(RentBill, ABillsLessorIsItsIdentifierUnderEitherName)
{
    using R = TRentalSingleMan::TSaveResult;
    const QString id = app().SupplierId(Seed::Supplier), formerName = QStringLiteral("华东建材（旧名）");
    LeaseIn(QStringLiteral("ZR-3"), 1, formerName, Seed::ProNo, id);            // the former name
    LeaseIn(QStringLiteral("ZR-4"), 1, Seed::Supplier, Seed::ProNo, QString()); // stored without one
    LeaseIn(QStringLiteral("ZR-5"), 1, Seed::Supplier, Seed::ProNo, app().SupplierId(Seed::OtherSupplier)); // another
    const auto filled = [&](const QString &lessor, const QString &lessorId) {
        QStringList leases;
        double total = 0;
        for (const TRentalLine &l : Man().SettledLines(D("2024-03-01"), D("2024-03-31"), lessorId, lessor)) {
            leases << l.leaseNo;
            total += l.Amount();
        }
        leases.sort();
        return std::make_pair(leases, total);
    };
    struct Case {
        QString lessor, lessorId;
        QStringList leases;
        double total;
    };
    const Case cases[] = {
        {Seed::Supplier, id, {"ZR-1", "ZR-3", "ZR-4"}, 3 * 93.0},
        {formerName, id, {"ZR-1", "ZR-3"}, 2 * 93.0},
        {Seed::Supplier, QString(), {"ZR-1", "ZR-4", "ZR-5"}, 3 * 93.0}, // without an identifier: by the name alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.lessor + QLatin1Char('/') + c.lessorId).toStdString());
        const auto [leases, total] = filled(c.lessor, c.lessorId);
        EXPECT_EQ(leases, c.leases);
        EXPECT_DOUBLE_EQ(total, c.total);
    }
    // the bill under the former name, of the lease-ins of either name, is saved; the current name's March refused
    TRentalBill former = NewBill(Man(), formerName, D("2024-03-01"), D("2024-03-31"));
    former.supplierId = id;
    std::vector<TRentalLine> lines = Man().SettledLines(former.beginDate, former.endDate, id, formerName);
    ASSERT_EQ(Man().Save(former, lines, true), R::Saved) << Man().LastError().toStdString();
    EXPECT_DOUBLE_EQ(former.total, 2 * 93.0);
    TRentalBill current = NewBill(Man(), Seed::Supplier, D("2024-03-20"), D("2024-04-10"));
    current.supplierId = id;
    lines = Man().SettledLines(current.beginDate, current.endDate, id, Seed::Supplier);
    EXPECT_EQ(Man().Save(current, lines, true), R::Refused);
    EXPECT_EQ(Man().LastError(), said::Billed.arg(former.recNo));
    Man().ReleaseRecNo(current.recNo);
    // another lessor of the same name: its lease-in is no line of the lessor's bill, and its own March is its bill
    TRentalBill april = NewBill(Man(), Seed::Supplier, D("2024-04-01"), D("2024-04-30"));
    april.supplierId = id;
    std::vector<TRentalLine> foreign{LineOf(Seed::Supplier, 2, 10, 1.5)};
    foreign.front().leaseNo = QStringLiteral("ZR-5");
    EXPECT_EQ(Man().Save(april, foreign, true), R::Refused);
    EXPECT_EQ(Man().LastError(), said::ForeignLine.arg(QStringLiteral("ZR-5")));
    Man().ReleaseRecNo(april.recNo);
    TRentalBill other = NewBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"));
    other.supplierId = app().SupplierId(Seed::OtherSupplier);
    lines = Man().SettledLines(other.beginDate, other.endDate, other.supplierId, other.supplier);
    EXPECT_EQ(Man().Save(other, lines, true), R::Saved) << Man().LastError().toStdString();
    EXPECT_EQ(Bills(), 2);
}

// A lease-in stored without a lessor identifier is a lease-in of each lessor of its name, and it is billed once for a
// day: two lessors of one name (each its identifier; the other lessor's lease-ins ZR-2 and ZR-5) both fill March with
// it; the first bill is saved, the second is refused naming the lease-in and that bill, and saved without that line;
// April bills it again. March: 2 at 1.5 a day for 31 days is 93 a lease-in.
TEST_P(RentBill, ALeaseInWithoutALessorIdentifierIsBilledOnce)
{
    using R = TRentalSingleMan::TSaveResult;
    const QString id = app().SupplierId(Seed::Supplier), otherId = app().SupplierId(Seed::OtherSupplier);
    LeaseIn(QStringLiteral("ZR-4"), 1, Seed::Supplier, Seed::ProNo, QString()); // stored without one
    LeaseIn(QStringLiteral("ZR-5"), 1, Seed::Supplier, Seed::ProNo, otherId);   // the other lessor, under the name
    const auto leasesOf = [](const std::vector<TRentalLine> &lines) {
        QStringList leases;
        for (const TRentalLine &l : lines)
            leases << l.leaseNo;
        leases.sort();
        return leases;
    };
    TRentalBill first = NewBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"));
    first.supplierId = id;
    std::vector<TRentalLine> lines = Man().SettledLines(first.beginDate, first.endDate, id, Seed::Supplier);
    ASSERT_EQ(leasesOf(lines), QStringList({"ZR-1", "ZR-4"}));
    ASSERT_EQ(Man().Save(first, lines, true), R::Saved) << Man().LastError().toStdString();
    EXPECT_DOUBLE_EQ(first.total, 2 * 93.0);

    TRentalBill second = NewBill(Man(), Seed::Supplier, D("2024-03-15"), D("2024-04-15"));
    second.supplierId = otherId;
    lines = Man().SettledLines(second.beginDate, second.endDate, otherId, Seed::Supplier);
    ASSERT_EQ(leasesOf(lines), QStringList({"ZR-2", "ZR-4", "ZR-5"}));
    EXPECT_EQ(Man().Save(second, lines, true), R::Refused);
    EXPECT_EQ(Man().LastError(), rental_text::LeaseBilled.arg(QStringLiteral("ZR-4"), first.recNo));
    EXPECT_EQ(Bills(), 1);
    std::erase_if(lines, [](const TRentalLine &l) { return l.leaseNo == QStringLiteral("ZR-4"); });
    ASSERT_EQ(Man().Save(second, lines, true), R::Saved) << Man().LastError().toStdString();
    // 2 at 1.5 a day, 03-15 to 04-15: 32 days, for ZR-2 and ZR-5
    EXPECT_DOUBLE_EQ(second.total, 2 * 96.0);

    TRentalBill april = NewBill(Man(), Seed::Supplier, D("2024-04-16"), D("2024-04-30"));
    april.supplierId = otherId;
    lines = Man().SettledLines(april.beginDate, april.endDate, otherId, Seed::Supplier);
    ASSERT_EQ(leasesOf(lines), QStringList({"ZR-2", "ZR-4", "ZR-5"}));
    EXPECT_EQ(Man().Save(april, lines, true), R::Saved) << Man().LastError().toStdString();
    // 2 at 1.5 a day for 15 days, three lease-ins
    EXPECT_DOUBLE_EQ(april.total, 3 * 45.0);
    EXPECT_EQ(Bills(), 3);
}

// The clerk's March bill of the lessor is being saved (its transaction open, holding what it holds) while another
// client saves a March bill of the same identifier under its former name: that save waits for the clerk's and is then
// refused, so one bill is stored. The clerk's save is let go once the server shows the other client waiting on a
// lock the clerk's connection holds.
TEST_P(RentBill, OneLessorUnderTwoSpellingsIsBilledOnceByClientsAtOnce)
{
    if (GetParam() != testenv::Backend::PostgreSQL)
        GTEST_SKIP() << "a save held open while another connection saves: the server's locks";
    using R = TRentalSingleMan::TSaveResult;
    const QString id = app().SupplierId(Seed::Supplier);
    LeaseIn(QStringLiteral("ZR-3"), 1, QStringLiteral("华东建材（旧名）"), Seed::ProNo, id);
    app().AddUser(kRacer, QStringLiteral("租赁员"), app().EveryRight());
    // the client, started and logged in, its bill numbered and filled, waiting for the signal
    QTemporaryDir dir;
    const auto file = [&](const char *name) { return QDir(dir.path()).filePath(QString::fromLatin1(name) + "-0"); };
    QProcess client;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kConn), app().Database().connectionString());
    e.insert(QStringLiteral("SENVARA_RACE_DIR"), dir.path());
    e.insert(QStringLiteral("SENVARA_RACE_CLIENT"), QStringLiteral("0"));
    e.insert(QStringLiteral("SENVARA_RACE_LESSOR_ID"), id);
    client.setProcessEnvironment(e);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=RentBillRaceClient.DISABLED_BillMarchUnderTheFormerNameAtTheSignal"),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(client.waitForStarted(30000));
    while (!QFile::exists(file("ready")) && client.state() != QProcess::NotRunning)
        client.waitForFinished(20);
    ASSERT_TRUE(QFile::exists(file("ready"))) << client.readAll().toStdString();

    // the clerk's save, its transaction held open around it
    TRentalBill mine = NewBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"));
    mine.supplierId = id;
    std::vector<TRentalLine> lines = Man().SettledLines(mine.beginDate, mine.endDate, id, Seed::Supplier);
    db::TIntfDbOp &db = app().Db();
    db.BeginTrans();
    const R saved = Man().Save(mine, lines, true);
    testenv::WriteSignalFile(QDir(dir.path()).filePath(QStringLiteral("go")), QStringLiteral("go"));
    // let go once the other client waits on a lock this connection holds
    const bool waited = testenv::WaitUntilWaitingOnLock(app().Database().connectionString(), testenv::BackendPid(db),
                                                        [&] { return client.state() != QProcess::NotRunning; });
    const bool committed = db.CommitTrans();
    // (a client done already is not waited for)
    ASSERT_TRUE(client.state() == QProcess::NotRunning || client.waitForFinished(120000));
    EXPECT_EQ(client.exitCode(), 0) << client.readAll().toStdString();
    QFile result(file("result"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved, R::Saved) << Man().LastError().toStdString();
    EXPECT_TRUE(committed);
    EXPECT_TRUE(waited) << "the other client's save did not wait for the clerk's";
    EXPECT_EQ(QString::fromUtf8(result.readAll()), said::Billed.arg(mine.recNo));
    EXPECT_EQ(Bills(), 1);
}

// "查询" fills March from the lease-in (2 at 1.5 a day for 31 days: 93); another clerk then saves a return of 1 of it
// dated 03-10 (记头记尾: 10 days). The clerk's save of the figures read before is refused in the system's words and
// stores nothing; queried again, the bill charges the return 1 × 10 × 1.5 = 15 and the rest 1 × 31 × 1.5 = 46.5, and
// is saved. Lines the clerk removed from a fresh query are no change of the lease data.
TEST_P(RentBill, LinesQueriedBeforeAnotherClerksReturnAreNotSaved)
{
    using R = TRentalSingleMan::TSaveResult;
    const QString id = app().SupplierId(Seed::Supplier);
    TRentalBill march = NewBill(Man(), Seed::Supplier, D("2024-03-01"), D("2024-03-31"));
    march.supplierId = id;
    std::vector<TRentalLine> lines = Man().SettledLines(march.beginDate, march.endDate, id, Seed::Supplier);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines.front().Amount(), 93.0);
    // the other clerk's return
    ASSERT_TRUE(app().Db().ExecSQL(
        QStringLiteral("INSERT INTO tbLease (ID,RECNO,RECKIND,PRONO,SUPPLIERSID,SUPPLIERSNAME,LEASEDATE,BACKDATE,"
                       "CALCKIND) VALUES ('ZH-1H','ZH-1',3,?,?,?,?,?,0)"),
        {Seed::ProNo, id, Seed::Supplier, QDate(2024, 3, 1).startOfDay(), QDate(2024, 3, 10).startOfDay()}));
    ASSERT_TRUE(app().Db().ExecSQL(
        QStringLiteral("INSERT INTO tbLeaseDetail (ID,SEQ,RECNO,RESID,QUANTITY,DAILYRENT,MONTHLYRENT,SOURCENO,"
                       "COMPENSATIONQTY) VALUES ('ZH-1L',1,'ZH-1',?,1,1.5,0,?,0)"),
        {app().MaterialId(Seed::Rebar), LeaseOf(Seed::Supplier)}));
    EXPECT_EQ(Man().Save(march, lines, true), R::Refused);
    EXPECT_EQ(Man().LastError(), QStringLiteral("租赁数据已被修改，请重新查询！"));
    EXPECT_EQ(Bills(), 0);

    lines = Man().SettledLines(march.beginDate, march.endDate, id, Seed::Supplier);
    double total = 0;
    for (const TRentalLine &l : lines)
        total += l.Amount();
    EXPECT_DOUBLE_EQ(total, 15.0 + 46.5);
    // the clerk bills the lease-in's line alone
    std::erase_if(lines, [](const TRentalLine &l) { return l.leaseNo == QStringLiteral("ZH-1"); });
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(Man().Save(march, lines, true), R::Saved) << Man().LastError().toStdString();
    EXPECT_DOUBLE_EQ(march.total, 46.5);
    EXPECT_EQ(Bills(), 1);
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
    EXPECT_EQ(Man().LastError(), said::NoRight);
    app().SetRights(every);

    const TRentalBill readBefore = Stored(march.recNo);
    TRentalBill other = Stored(march.recNo);
    std::vector<TRentalLine> lines = Man().Lines(march.recNo);
    other.recName = QStringLiteral("他人修改");
    ASSERT_EQ(Man().Save(other, lines, true), TRentalSingleMan::TSaveResult::Saved) << Man().LastError().toStdString();
    EXPECT_FALSE(Man().Delete(readBefore));
    EXPECT_EQ(Man().LastError(), said::Stale);
    EXPECT_EQ(Bills(), 1);

    const TRentalBill current = Stored(march.recNo);
    EXPECT_TRUE(Man().Delete(current)) << Man().LastError().toStdString();
    EXPECT_EQ(Bills(), 0);
    EXPECT_EQ(StoredLines(march.recNo), 0);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {march.recNo}).toInt(), 0);
    EXPECT_FALSE(Man().Delete(current));
    EXPECT_EQ(Man().LastError(), said::Gone);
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
    exec(QStringLiteral("DELETE FROM tbUserType WHERE NAME=?"),
         {QString::fromUtf8(organisation::kAdministratorRoleName)});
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
            .Value(QStringLiteral("SELECT %1 FROM %2 WHERE ID=?")
                       .arg(QString::fromLatin1(column), QString::fromLatin1(table)),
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
    EXPECT_FALSE(
        organisation::IsRightHeld(rightsOf("tbUserType", "COMPETENCE", "RT-A"), TRentalSingleMan::TRight::Add));
}

INSTANTIATE_TEST_SUITE_P(Backends, RentBill, testenv::AllBackends(), testenv::BackendName);

} // namespace rentbilltest
