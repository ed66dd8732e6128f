// The lease settlement against lease documents stored on both backends: each case a few lease-ins, returns, stops
// and fees, its figures worked out here by walking the calendar day by day (not by the day count the settlement
// uses), and the fee voucher a settled row asks for.
#include "lease/LeaseSettlement.h"

#include "DB/Engine/IntfDbOp.h"
#include "lease/LeaseRent.h"
#include "lease/LeaseTables.h"
#include "shell/ModuleInterfaces.h"
#include "support/ProgramFixture.h"
#include "toolkit/GridDecimal.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

using namespace senvara;
using namespace senvara::lease;

namespace {

QDate D(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// The days a lease charges inside a period, by the calendar: the set of days the lease charges (its first day
// unless the kind leaves it out, every day between, its last day unless the kind leaves it out; an open lease every
// day from its first; a return date entered before the lease date starts the lease), counted where it meets the
// period.
int CalendarDays(QDate lease, QDate back, int kind, const QDate &from, const QDate &to)
{
    if (back.isValid() && back < lease)
        std::swap(lease, back);
    int n = 0;
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        if (d < lease || (back.isValid() && d > back))
            continue;
        const bool onlyDay = back.isValid() && lease == back;
        if (onlyDay && kind != 0 && kind != 4)
            continue;
        if (d == lease && !onlyDay && (kind == 2 || kind == 3))
            continue;
        if (d == back && (kind == 1 || kind == 3))
            continue;
        ++n;
    }
    return n;
}

// The whole months of a lease rented by the month completed inside a period: month k of the lease is complete on
// the day k × 30.4375 days (rounded up) after its first date; those days that fall in the period and not after the
// lease's end are counted.
int CalendarMonths(QDate lease, QDate back, const QDate &from, const QDate &to)
{
    if (back.isValid() && back < lease)
        std::swap(lease, back);
    int n = 0;
    for (int k = 1;; ++k) {
        const QDate done = lease.addDays(qint64(std::ceil(k * 30.4375)));
        if (done > to || (back.isValid() && done > back))
            return n;
        if (done >= from)
            ++n;
    }
}

struct Doc {
    QString recNo;
    int kind = lkLeaseIn;
    QDate lease;
    QDate back;
    int calcKind = 0;
    QString lessor = QStringLiteral("华东建材有限公司");
    QString proNo = QStringLiteral("XM-01");
    std::optional<QString> lessorId = {}; // none: the register's identifier of the lessor's name
};

class LeaseSettlement : public testenv::ProgramFixture {
protected:
    db::TIntfDbOp &Db() { return app().Db(); }
    void Exec(const QString &sql, const QVariantList &params)
    {
        ASSERT_TRUE(Db().ExecSQL(sql, params)) << sql.toStdString();
    }
    QString NextId() { return QStringLiteral("T%1").arg(++m_id, 15, 10, QLatin1Char('0')); }
    void Clear()
    {
        for (const char *t : {"tbLease", "tbLeaseDetail", "tbLeaseStopDetail", "tbLeaseFeeDetail"})
            Exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t), {});
    }
    static QVariant Day(const QDate &d)
    {
        return d.isValid() ? QVariant(d.startOfDay()) : QVariant(QMetaType(QMetaType::QDateTime));
    }
    void AddDoc(const Doc &doc)
    {
        Exec(QStringLiteral("INSERT INTO tbLease (ID,RECNO,RECKIND,PRONO,SUPPLIERSID,SUPPLIERSNAME,LEASEDATE,BACKDATE,"
                            "CALCKIND) VALUES (?,?,?,?,?,?,?,?,?)"),
             {NextId(), doc.recNo, doc.kind, doc.proNo, doc.lessorId.value_or(app().SupplierId(doc.lessor)), doc.lessor,
              Day(doc.lease), Day(doc.back), doc.calcKind});
    }
    // A line in a depot and batch: a lease-in's (no source), or a return's of that lease-in line.
    void AddLineAt(const QString &recNo, const QString &resNo, const QString &libNo, const QString &batchNo, double qty,
                   double daily, const QString &source = {})
    {
        Exec(
            QStringLiteral("INSERT INTO tbLeaseDetail (ID,SEQ,RECNO,RESID,LIBNO,BATCHNO,QUANTITY,DAILYRENT,MONTHLYRENT,"
                           "SOURCENO,COMPENSATIONQTY) VALUES (?,?,?,?,?,?,?,?,0,?,0)"),
            {NextId(), ++m_seq, recNo, app().MaterialId(resNo), libNo, batchNo, qty, daily, source});
    }
    void AddStopAt(const QString &leaseNo, const QString &resNo, const QString &libNo, double qty, const QDate &begin,
                   const QDate &end)
    {
        Exec(QStringLiteral("INSERT INTO tbLeaseStopDetail (ID,SEQ,RECNO,RESID,LIBNO,QUANTITY,BEGINDATE,ENDDATE,"
                            "LEASENO) VALUES (?,?,?,?,?,?,?,?,?)"),
             {NextId(), ++m_seq, QStringLiteral("TZ001"), app().MaterialId(resNo), libNo, qty, Day(begin), Day(end),
              leaseNo});
    }
    // A line: material, quantity, daily and monthly rent; a return's source, compensated quantity, repairs.
    void AddLine(const QString &recNo, const QString &resNo, double qty, double daily, double monthly = 0,
                 const QString &source = {}, double compQty = 0, double repair = 0, double repairQty = 0,
                 double compensation = 0)
    {
        Exec(QStringLiteral("INSERT INTO tbLeaseDetail (ID,SEQ,RECNO,RESID,QUANTITY,DAILYRENT,MONTHLYRENT,SOURCENO,"
                            "COMPENSATIONQTY,REPAIR,REPAIRQTY,COMPENSATION) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
             {NextId(), ++m_seq, recNo, app().MaterialId(resNo), qty, daily, monthly, source, compQty, repair,
              repairQty, compensation});
    }
    void AddStop(const QString &leaseNo, const QString &resNo, double qty, const QDate &begin, const QDate &end)
    {
        Exec(QStringLiteral("INSERT INTO tbLeaseStopDetail (ID,SEQ,RECNO,RESID,QUANTITY,BEGINDATE,ENDDATE,LEASENO) "
                            "VALUES (?,?,?,?,?,?,?,?)"),
             {NextId(), ++m_seq, QStringLiteral("TZ001"), app().MaterialId(resNo), qty, Day(begin), Day(end), leaseNo});
    }
    void AddFee(const QString &recNo, double total)
    {
        Exec(QStringLiteral("INSERT INTO tbLeaseFeeDetail (ID,SEQ,RECNO,FEENAME,KIND,TOTAL) VALUES (?,?,?,?,?,?)"),
             {NextId(), ++m_seq, recNo, QStringLiteral("运费"), QStringLiteral("运费"), total});
    }
    std::vector<TSettlementRow> Settle(const char *from, const char *to)
    {
        return TLeaseSettlement::Compute(Db(), {D(from), D(to)});
    }
    struct ExpectedRow {
        QString lessor, lessorId;
        double rent, fee;
    };
    // The period's rows are these (by lessor name and identifier): each with its rent and fees, its 租赁明细 adding up
    // to its rent, and the row computed alone the same.
    void ExpectRows(const TSettlementPeriod &period, const std::vector<ExpectedRow> &expected)
    {
        const auto rows = TLeaseSettlement::Compute(Db(), period);
        ASSERT_EQ(rows.size(), expected.size());
        for (const ExpectedRow &e : expected) {
            SCOPED_TRACE(QString(e.lessor + QLatin1Char('/') + e.lessorId).toStdString());
            const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const TSettlementRow &r) {
                return r.lessorName == e.lessor && r.lessorId == e.lessorId;
            });
            ASSERT_NE(row, rows.cend());
            EXPECT_DOUBLE_EQ(row->rent, e.rent);
            EXPECT_DOUBLE_EQ(row->otherFee, e.fee);
            double listed = 0;
            for (const TSettlementLine &l :
                 TLeaseSettlement::Lines(Db(), period, row->proNo, row->lessorId, row->lessorName))
                listed += l.amount;
            EXPECT_DOUBLE_EQ(listed, e.rent);
            const TSettlementRow one =
                TLeaseSettlement::ComputeOne(Db(), period, row->proNo, row->lessorId, row->lessorName);
            EXPECT_DOUBLE_EQ(one.rent, e.rent);
            EXPECT_DOUBLE_EQ(one.otherFee, e.fee);
        }
    }

private:
    int m_id = 0;
    int m_seq = 0;
};

const QString Rebar = QStringLiteral("GJ-001");

// The worked case: 10 units at 2 a day, leased before March and due back after it, 4 of them returned on March 20
// by a return dated from the lease: the 6 left pay March's 31 days, the 4 returned pay their own days in March.
TEST_P(LeaseSettlement, ReturnsTakeTheirPartOffTheLineAndPayTheirOwnDays)
{
    AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D("2024-02-15"), D("2024-04-15"), 0});
    AddLine(QStringLiteral("ZR1"), Rebar, 10, 2);
    AddDoc({QStringLiteral("ZRGH1"), lkLeaseInReturn, D("2024-02-15"), D("2024-03-20"), 0});
    AddLine(QStringLiteral("ZRGH1"), Rebar, 3, 2, 0, QStringLiteral("ZR1"), 1, 5, 2, 40);
    const auto rows = Settle("2024-03-01", "2024-03-31");
    ASSERT_EQ(rows.size(), 1u);
    const double unreturned =
        (10 - 4) * CalendarDays(D("2024-02-15"), D("2024-04-15"), 0, D("2024-03-01"), D("2024-03-31")) * 2.0;
    EXPECT_EQ(unreturned, 372);
    const double returned =
        4 * CalendarDays(D("2024-02-15"), D("2024-03-20"), 0, D("2024-03-01"), D("2024-03-31")) * 2.0;
    EXPECT_DOUBLE_EQ(rows[0].rent, unreturned + returned);
    EXPECT_DOUBLE_EQ(rows[0].repair, 10);       // 5 × 2
    EXPECT_DOUBLE_EQ(rows[0].compensation, 40); // 1 × 40
    EXPECT_EQ(rows[0].proName, QStringLiteral("一号楼"));
    EXPECT_EQ(rows[0].lessorName, QStringLiteral("华东建材有限公司"));
    EXPECT_EQ(rows[0].lessorId, app().SupplierId(QStringLiteral("华东建材有限公司")));
    // April: the 6 still out until April 15; the return and its repairs belong to March
    const auto april = Settle("2024-04-01", "2024-04-30");
    ASSERT_EQ(april.size(), 1u);
    EXPECT_DOUBLE_EQ(april[0].rent,
                     6 * CalendarDays(D("2024-02-15"), D("2024-04-15"), 0, D("2024-04-01"), D("2024-04-30")) * 2.0);
    EXPECT_DOUBLE_EQ(april[0].repair + april[0].compensation, 0);
}

// Every kind, with the lease inside the period, across its start, across its end and around it; open leases run to
// the period's end, those stored with the zero date for no return date as well; a lease over before the period or
// begun after it is not settled.
TEST_P(LeaseSettlement, DaysOfEveryKindAsTheCalendarCountsThem)
{
    struct Case {
        const char *lease;
        const char *back; // "" open; "1899-12-30" the zero date, open
    };
    const Case cases[] = {{"2024-03-05", "2024-03-14"}, {"2024-02-20", "2024-03-10"}, {"2024-03-25", "2024-04-10"},
                          {"2024-02-01", "2024-05-01"}, {"2024-03-31", "2024-03-31"}, {"2024-03-01", "2024-03-31"},
                          {"2024-03-10", ""},           {"2024-01-01", "2024-02-29"}, {"2024-04-01", "2024-04-20"},
                          {"2024-02-28", "2024-03-01"}, {"2024-03-14", "2024-03-05"}, {"2024-04-10", "2024-03-25"},
                          {"2024-03-10", "2024-01-05"}, {"2024-05-10", "2024-04-02"}, {"2024-02-10", "2024-01-20"},
                          {"2024-02-10", "1899-12-30"}, {"2024-03-10", "1899-12-30"}, {"2024-04-02", "1899-12-30"}};
    for (int kind = 0; kind < 4; ++kind)
        for (const Case &c : cases) {
            Clear();
            const QDate stored = *c.back ? D(c.back) : QDate();
            const QDate back = stored.year() < 1900 ? QDate() : stored;
            AddDoc({QStringLiteral("ZR"), lkLeaseIn, D(c.lease), stored, kind});
            AddLine(QStringLiteral("ZR"), Rebar, 3, 1.5);
            const int days = CalendarDays(D(c.lease), back, kind, D("2024-03-01"), D("2024-03-31"));
            const auto rows = Settle("2024-03-01", "2024-03-31");
            SCOPED_TRACE(std::string(c.lease) + " " + c.back + " kind " + std::to_string(kind));
            if (days == 0) {
                EXPECT_TRUE(rows.empty());
                continue;
            }
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_DOUBLE_EQ(rows[0].rent, days * 3 * 1.5);
            EXPECT_EQ(DaysInPeriod(D(c.lease), stored, kind, {D("2024-03-01"), D("2024-03-31")}).days, days);
        }
}

// Two consecutive periods charge together what one period over both charges: no day twice, none lost, fees and
// repairs once.
TEST_P(LeaseSettlement, ConsecutivePeriodsChargeEveryDayAndFeeOnce)
{
    for (int kind = 0; kind < 4; ++kind) {
        Clear();
        AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D("2024-02-10"), D("2024-05-20"), kind});
        AddLine(QStringLiteral("ZR1"), Rebar, 10, 2);
        AddLine(QStringLiteral("ZR1"), QStringLiteral("GJ-002"), 4, 0, 300); // by the month
        AddFee(QStringLiteral("ZR1"), 120);
        AddDoc({QStringLiteral("ZRGH1"), lkLeaseInReturn, D("2024-02-10"), D("2024-04-05"), kind});
        AddLine(QStringLiteral("ZRGH1"), Rebar, 5, 2, 0, QStringLiteral("ZR1"), 0, 3, 1, 0);
        AddFee(QStringLiteral("ZRGH1"), 30);
        const auto sum = [](const std::vector<TSettlementRow> &rows) {
            TSettlementRow s;
            for (const auto &r : rows) {
                s.rent += r.rent;
                s.otherFee += r.otherFee;
                s.repair += r.repair;
            }
            return s;
        };
        const TSettlementRow march = sum(Settle("2024-03-01", "2024-03-31"));
        const TSettlementRow april = sum(Settle("2024-04-01", "2024-04-30"));
        const TSettlementRow both = sum(Settle("2024-03-01", "2024-04-30"));
        SCOPED_TRACE(kind);
        EXPECT_NEAR(march.rent + april.rent, both.rent, 0.002);
        EXPECT_DOUBLE_EQ(march.otherFee, 0); // the lease-in is dated in February
        EXPECT_DOUBLE_EQ(april.otherFee, 30);
        EXPECT_DOUBLE_EQ(both.otherFee, 30);
        EXPECT_DOUBLE_EQ(march.repair + april.repair, both.repair);
        EXPECT_DOUBLE_EQ(april.repair, 3);
        // March by hand: the 5 kept and the 5 returned are both out all month; the monthly line pays the month it
        // completes in March (its first ends on 12 March)
        const int d = CalendarDays(D("2024-02-10"), D("2024-05-20"), kind, D("2024-03-01"), D("2024-03-31"));
        EXPECT_EQ(d, 31);
        const int months = CalendarMonths(D("2024-02-10"), D("2024-05-20"), D("2024-03-01"), D("2024-03-31"));
        EXPECT_EQ(months, 1);
        EXPECT_NEAR(march.rent, 10 * 31 * 2.0 + months * 4 * 300.0, 0.0005);
    }
}

// Stops charge back their days in the period (first day counted, last not), the line's daily rent times the stopped
// quantity; more stopped than rented leaves nothing to pay, never less; an open stop runs to the period's end, and so
// does a stop whose end is the zero date.
TEST_P(LeaseSettlement, StopsChargeBackTheirDaysButNeverBelowNothing)
{
    struct Case {
        const char *begin;
        const char *end; // "" open
        double qty;
        double stopFee;
    };
    const Case cases[] = {
        {"2024-03-01", "2024-03-10", 5, 9 * 5 * 2.0},  // 9 days
        {"2024-02-20", "2024-03-10", 5, 9 * 5 * 2.0},  // from the period's start: 1 to 9 March
        {"2024-03-20", "", 5, 12 * 5 * 2.0},           // open: 20 to 31 March
        {"2024-03-20", "1899-12-30", 5, 12 * 5 * 2.0}, // an end of the zero date older programs stored: open
        {"2024-02-01", "2024-02-29", 5, 0},            // over before the period
        {"2024-03-01", "", 40, 31 * 10 * 2.0},         // more than is out: the 10 out
    };
    for (const Case &c : cases) {
        Clear();
        AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D("2024-02-01"), D("2024-06-30"), 0});
        AddLine(QStringLiteral("ZR1"), Rebar, 10, 2);
        AddStop(QStringLiteral("ZR1"), Rebar, c.qty, D(c.begin), *c.end ? D(c.end) : QDate());
        const auto rows = Settle("2024-03-01", "2024-03-31");
        SCOPED_TRACE(c.begin);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_DOUBLE_EQ(rows[0].rent, 620);
        EXPECT_DOUBLE_EQ(rows[0].stopFee, c.stopFee);
        EXPECT_DOUBLE_EQ(rows[0].Charged(), std::max(0.0, 620 - c.stopFee));
        EXPECT_GE(rows[0].Total(), 0);
    }
}

// Rows per project and lessor; the voucher request of a row: the period as its summary, the fee kind, the project,
// the lessor and the charged rent recomputed for that row alone.
TEST_P(LeaseSettlement, RowsPerProjectAndLessorAndTheVoucherRequest)
{
    AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D("2024-03-01"), D("2024-03-10"), 0});
    AddLine(QStringLiteral("ZR1"), Rebar, 4, 2.5);
    Doc other{QStringLiteral("ZR2"), lkLeaseIn, D("2024-03-01"), D("2024-03-10"), 1};
    other.lessor = QStringLiteral("江南水泥厂");
    AddDoc(other);
    AddLine(QStringLiteral("ZR2"), Rebar, 5, 2.5);
    Doc elsewhere{QStringLiteral("EH1"), lkLeaseIn, D("2024-03-01"), D("2024-03-10"), 3};
    elsewhere.proNo = QStringLiteral("XM-02");
    AddDoc(elsewhere);
    AddLine(QStringLiteral("EH1"), Rebar, 5, 2.5);
    const auto rows = Settle("2024-03-01", "2024-03-31");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[0].rent, 100); // 2.5 × 4 × 10
    EXPECT_EQ(rows[1].lessorName, QStringLiteral("江南水泥厂"));
    EXPECT_DOUBLE_EQ(rows[1].rent, 112.5); // 9 days
    EXPECT_EQ(rows[2].proName, QStringLiteral("二号楼"));
    EXPECT_DOUBLE_EQ(rows[2].rent, 100); // 8 days

    const TSettlementPeriod period{D("2024-03-01"), D("2024-03-31")};
    const TSettlementRow one =
        TLeaseSettlement::ComputeOne(Db(), period, QStringLiteral("XM-01"),
                                     app().SupplierId(QStringLiteral("江南水泥厂")), QStringLiteral("江南水泥厂"));
    EXPECT_DOUBLE_EQ(one.rent, 112.5);
    const shell::TProofRecord request = TLeaseSettlement::VoucherRequest(one, period);
    EXPECT_EQ(request.RecName, QStringLiteral("2024-03-01~2024-03-31"));
    EXPECT_EQ(request.FeeKind, QStringLiteral("租赁费凭证"));
    EXPECT_EQ(request.ProNo, QStringLiteral("XM-01"));
    EXPECT_EQ(request.Unt, QStringLiteral("江南水泥厂"));
    EXPECT_DOUBLE_EQ(request.Amount, 112.5);
    EXPECT_TRUE(request.RecNo.isEmpty());
    // nothing leased by that lessor for the project: a row of zeros
    EXPECT_DOUBLE_EQ(
        TLeaseSettlement::ComputeOne(Db(), period, QStringLiteral("XM-02"), {}, QStringLiteral("江南水泥厂")).Charged(),
        0);
}

// A return dated after its lease-in's return date is settled in the periods of its own dates: its days, its
// repairs and compensations; the lease-in's own lines, over before the period, pay nothing there.
TEST_P(LeaseSettlement, LateReturnsPayTheirOwnDaysInLaterPeriods)
{
    struct Case {
        const char *lease; // the return's dates
        const char *back;
        int kind;
        const char *from; // the period
        const char *to;
        bool dated; // the return dated in the period: its repairs and compensations count
    };
    const Case cases[] = {
        {"2024-02-01", "2024-03-10", 0, "2024-03-01", "2024-03-31", true},
        {"2024-02-01", "2024-03-10", 3, "2024-03-01", "2024-03-31", true},
        {"2024-02-01", "2024-04-05", 1, "2024-03-01", "2024-03-31", false},
        {"2024-02-01", "2024-04-05", 1, "2024-04-01", "2024-04-30", true},
        {"2024-02-25", "2024-05-02", 2, "2024-04-01", "2024-04-30", false},
    };
    for (const Case &c : cases) {
        Clear();
        AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D("2024-02-01"), D("2024-02-20"), 0});
        AddLine(QStringLiteral("ZR1"), Rebar, 10, 2);
        AddDoc({QStringLiteral("ZRGH1"), lkLeaseInReturn, D(c.lease), D(c.back), c.kind});
        AddLine(QStringLiteral("ZRGH1"), Rebar, 3, 2.5, 0, QStringLiteral("ZR1"), 1, 5, 2, 40);
        SCOPED_TRACE(std::string(c.back) + " kind " + std::to_string(c.kind) + " " + c.from);
        const auto rows = Settle(c.from, c.to);
        ASSERT_EQ(rows.size(), 1u);
        const int days = CalendarDays(D(c.lease), D(c.back), c.kind, D(c.from), D(c.to));
        ASSERT_GT(days, 0);
        EXPECT_DOUBLE_EQ(rows[0].rent, 4 * days * 2.5); // 3 returned and 1 compensated, at the return's rent
        EXPECT_DOUBLE_EQ(rows[0].repair, c.dated ? 10 : 0);
        EXPECT_DOUBLE_EQ(rows[0].compensation, c.dated ? 40 : 0);
    }
}

// A fee dated in the period makes its project and lessor's row even when nothing is charged there for rent.
TEST_P(LeaseSettlement, FeesWithoutRentHaveTheirRow)
{
    AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D("2024-03-05"), D("2024-03-05"), 3}); // no day charged
    AddLine(QStringLiteral("ZR1"), Rebar, 10, 2);
    AddFee(QStringLiteral("ZR1"), 80);
    Doc other{QStringLiteral("ZR2"), lkLeaseIn, D("2024-01-10"), D("2024-02-10"), 0};
    other.lessor = QStringLiteral("江南水泥厂");
    AddDoc(other);
    AddLine(QStringLiteral("ZR2"), Rebar, 2, 1);
    Doc back{QStringLiteral("ZRGH2"), lkLeaseInReturn, D("2024-01-10"), D("2024-02-10"), 0};
    back.lessor = other.lessor;
    AddDoc(back);
    AddLine(QStringLiteral("ZRGH2"), Rebar, 2, 1, 0, QStringLiteral("ZR2"));
    AddFee(QStringLiteral("ZRGH2"), 25); // dated in February
    const auto rows = Settle("2024-03-01", "2024-03-31");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].lessorName, QStringLiteral("华东建材有限公司"));
    EXPECT_DOUBLE_EQ(rows[0].rent, 0);
    EXPECT_DOUBLE_EQ(rows[0].otherFee, 80);
    EXPECT_DOUBLE_EQ(rows[0].Total(), 80);
    const TSettlementRow one = TLeaseSettlement::ComputeOne(
        Db(), {D("2024-03-01"), D("2024-03-31")}, QStringLiteral("XM-01"),
        app().SupplierId(QStringLiteral("华东建材有限公司")), QStringLiteral("华东建材有限公司"));
    EXPECT_DOUBLE_EQ(one.otherFee, 80);
    const auto feb = Settle("2024-02-01", "2024-02-29");
    ASSERT_EQ(feb.size(), 1u);
    EXPECT_EQ(feb[0].lessorName, QStringLiteral("江南水泥厂"));
    EXPECT_DOUBLE_EQ(feb[0].otherFee, 25);
    EXPECT_DOUBLE_EQ(feb[0].rent,
                     2 * CalendarDays(D("2024-01-10"), D("2024-02-10"), 0, D("2024-02-01"), D("2024-02-29")));

    // the fees of every lease document of a project and lessor count, as the summary counts them (a lease-out's
    // dated by its lease date); a pair with no lease-in has no row
    AddDoc({QStringLiteral("ZC0"), lkLeaseOut, D("2024-03-10"), D("2024-03-20"), 0});
    AddFee(QStringLiteral("ZC0"), 15);
    Doc customer{QStringLiteral("ZC1"), lkLeaseOut, D("2024-03-10"), D("2024-03-20"), 0};
    customer.lessor = QStringLiteral("城建集团");
    AddDoc(customer);
    AddFee(QStringLiteral("ZC1"), 40);
    const auto again = Settle("2024-03-01", "2024-03-31");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_DOUBLE_EQ(again[0].otherFee, 80 + 15);
}

// A stop charges back only days its own line is charged for and only what is still out each day: another lease-in
// of the same lessor keeps its rent, and a return part-way through the stop lowers what the stop can take back.
TEST_P(LeaseSettlement, StopsTakeBackOnlyTheirOwnLinesRent)
{
    AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D("2024-02-01"), D("2024-06-30"), 0});
    AddLine(QStringLiteral("ZR1"), Rebar, 10, 2);
    AddDoc({QStringLiteral("ZR2"), lkLeaseIn, D("2024-03-01"), D("2024-03-10"), 0});
    AddLine(QStringLiteral("ZR2"), Rebar, 5, 3);
    AddStop(QStringLiteral("ZR2"), Rebar, 40, D("2024-03-01"), QDate()); // far more, far longer than ZR2 is out
    const int zr2Days = CalendarDays(D("2024-03-01"), D("2024-03-10"), 0, D("2024-03-01"), D("2024-03-31"));
    const double zr1 = 10 * 31 * 2.0, zr2 = 5 * zr2Days * 3.0;
    auto rows = Settle("2024-03-01", "2024-03-31");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].rent, zr1 + zr2);
    EXPECT_DOUBLE_EQ(rows[0].stopFee, zr2);
    EXPECT_DOUBLE_EQ(rows[0].Charged(), zr1);

    // ZR1: 4 returned on 20 March; a stop of 8 from 15 March: 8 a day while 10 are out, then the 6 left
    Clear();
    AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D("2024-02-01"), D("2024-06-30"), 0});
    AddLine(QStringLiteral("ZR1"), Rebar, 10, 2);
    AddDoc({QStringLiteral("ZRGH1"), lkLeaseInReturn, D("2024-02-01"), D("2024-03-20"), 0});
    AddLine(QStringLiteral("ZRGH1"), Rebar, 4, 2, 0, QStringLiteral("ZR1"));
    AddStop(QStringLiteral("ZR1"), Rebar, 8, D("2024-03-15"), QDate());
    double stopped = 0;
    for (QDate d = D("2024-03-15"); d <= D("2024-03-31"); d = d.addDays(1))
        stopped += std::min(8.0, 6.0 + (d <= D("2024-03-20") ? 4.0 : 0.0));
    rows = Settle("2024-03-01", "2024-03-31");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(stopped, 6 * 8 + 11 * 6);
    EXPECT_DOUBLE_EQ(rows[0].stopFee, stopped * 2);
    EXPECT_DOUBLE_EQ(rows[0].rent, 6 * 31 * 2.0 + 4 * 20 * 2.0);
}

// A stop names the line it stops by its lease-in, material and depot, and is charged back at that line's rent for
// no more than is out of that line each day: ZR1's rebar on two lines, 5 at 2 a day in D1 and 5 at 4 in D2 (one
// batch), stopped 1 to 11 March (10 days: the first counted, the last not). A stop naming a depot no line of the
// material has (stored by an older program) takes the lines of its material in their order.
TEST_P(LeaseSettlement, AStopIsChargedBackAtTheRentOfTheLineItStops)
{
    struct Case {
        const char *what;
        const char *depot;
        double qty;
        double stopFee;
        bool returned = false; // 3 of the D2 line given back on 5 March
    };
    const Case cases[] = {
        {"2 of the line at 4", "D2", 2, 10 * 2 * 4.0},
        {"2 of the line at 2", "D1", 2, 10 * 2 * 2.0},
        {"8 of the line at 2, which has 5", "D1", 8, 10 * 5 * 2.0},
        {"8 naming no line's depot", "D9", 8, 10 * 5 * 2.0 + 10 * 3 * 4.0},
        // 5 out of the D2 line to 5 March, then the 2 kept: 4 a day for 5 days, then 2 a day for 5
        {"4 of the line at 4 while 3 of it go back", "D2", 4, (5 * 4 + 5 * 2) * 4.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D("2024-02-01"), D("2024-06-30"), 0});
        AddLineAt(QStringLiteral("ZR1"), Rebar, QStringLiteral("D1"), QStringLiteral("P1"), 5, 2);
        AddLineAt(QStringLiteral("ZR1"), Rebar, QStringLiteral("D2"), QStringLiteral("P1"), 5, 4);
        double rent = 31 * (5 * 2.0 + 5 * 4.0);
        if (c.returned) {
            AddDoc({QStringLiteral("ZRGH1"), lkLeaseInReturn, D("2024-02-01"), D("2024-03-05"), 0});
            AddLineAt(QStringLiteral("ZRGH1"), Rebar, QStringLiteral("D2"), QStringLiteral("P1"), 3, 4,
                      QStringLiteral("ZR1"));
            rent = 31 * 5 * 2.0 + 31 * 2 * 4.0 + 5 * 3 * 4.0;
        }
        AddStopAt(QStringLiteral("ZR1"), Rebar, QString::fromLatin1(c.depot), c.qty, D("2024-03-01"), D("2024-03-11"));
        const TSettlementPeriod march{D("2024-03-01"), D("2024-03-31")};
        const auto rows = TLeaseSettlement::Compute(Db(), march);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_DOUBLE_EQ(rows[0].rent, rent);
        EXPECT_DOUBLE_EQ(rows[0].stopFee, c.stopFee);
        // "租赁明细" takes the stop back on the lines it stops, at their rents
        double stopLines = 0;
        for (const TSettlementLine &l :
             TLeaseSettlement::Lines(Db(), march, rows[0].proNo, rows[0].lessorId, rows[0].lessorName))
            if (l.kind == TSettlementLine::Stop) {
                EXPECT_DOUBLE_EQ(l.amount, -l.periods * l.price);
                stopLines += l.amount;
            }
        EXPECT_DOUBLE_EQ(stopLines, -c.stopFee);
    }
}

// A lease-in may hold one material on several lines (two depots, two rents, one batch): a return comes off the line
// it returns (the lease-in, material, batch and depot its line names), that line's rest pays the lease-in's days and
// the return its own, at the rent it carries; "租赁明细" lists it under that line and adds up to the row. A return
// stored without its line's depot (an older program's) comes off the lines of its material in their order, and what
// exceeds its line comes off the next.
TEST_P(LeaseSettlement, AReturnComesOffTheLineItReturns)
{
    struct LeaseLine {
        const char *depot;
        double qty, daily;
    };
    struct Return {
        const char *depot;
        double qty, daily;
        const char *back; // the return's own dates run from the lease-in's lease date
    };
    struct Case {
        const char *what;
        const char *lease, *back; // the lease-in's dates ("" open)
        std::vector<LeaseLine> lines;
        std::vector<Return> returns;
        const char *from, *to;
        std::vector<double> rests; // what each lease-in line still has out
        double rent;
    };
    const std::vector<LeaseLine> twoRents{{"D1", 5, 2}, {"D2", 5, 4}};
    const Case cases[] = {
        // March 1 to 31, 记头记尾: a line out all March pays 31 days, a return dated March 1 to 10 pays 10
        {"all of the line at 4",
         "2024-03-01",
         "2024-03-31",
         twoRents,
         {{"D2", 5, 4, "2024-03-10"}},
         "2024-03-01",
         "2024-03-31",
         {5, 0},
         5 * 31 * 2.0 + 5 * 10 * 4.0},
        {"all of the line at 2",
         "2024-03-01",
         "2024-03-31",
         twoRents,
         {{"D1", 5, 2, "2024-03-10"}},
         "2024-03-01",
         "2024-03-31",
         {0, 5},
         5 * 10 * 2.0 + 5 * 31 * 4.0},
        {"a part of each in turn",
         "2024-03-01",
         "2024-03-31",
         twoRents,
         {{"D2", 2, 4, "2024-03-10"}, {"D1", 3, 2, "2024-03-20"}},
         "2024-03-01",
         "2024-03-31",
         {2, 3},
         2 * 31 * 2.0 + 3 * 31 * 4.0 + 2 * 10 * 4.0 + 3 * 20 * 2.0},
        {"a return without its depot",
         "2024-03-01",
         "2024-03-31",
         twoRents,
         {{"", 4, 2, "2024-03-10"}},
         "2024-03-01",
         "2024-03-31",
         {1, 5},
         1 * 31 * 2.0 + 5 * 31 * 4.0 + 4 * 10 * 2.0},
        {"more than its line leased",
         "2024-03-01",
         "2024-03-31",
         twoRents,
         {{"D2", 7, 4, "2024-03-10"}},
         "2024-03-01",
         "2024-03-31",
         {3, 0},
         3 * 31 * 2.0 + 7 * 10 * 4.0},
        // an open lease-in of 100 at 0.5 and 60 at 0.8 since 15 October, 25 of the 0.8 line back on 12 November:
        // November's 30 days for the 100 and the 35 kept, 1 to 12 November for the 25
        {"a partial return of the line at 0.8",
         "2024-10-15",
         "",
         {{"D1", 100, 0.5}, {"D2", 60, 0.8}},
         {{"D2", 25, 0.8, "2024-11-12"}},
         "2024-11-01",
         "2024-11-30",
         {100, 35},
         100 * 30 * 0.5 + 35 * 30 * 0.8 + 25 * 12 * 0.8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        const QDate back = *c.back ? D(c.back) : QDate();
        AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D(c.lease), back, 0});
        for (const LeaseLine &l : c.lines)
            AddLineAt(QStringLiteral("ZR1"), Rebar, QString::fromLatin1(l.depot), QStringLiteral("P1"), l.qty, l.daily);
        int n = 0;
        for (const Return &r : c.returns) {
            const QString no = QStringLiteral("ZRGH%1").arg(++n);
            AddDoc({no, lkLeaseInReturn, D(c.lease), D(r.back), 0});
            AddLineAt(no, Rebar, QString::fromLatin1(r.depot), *r.depot ? QStringLiteral("P1") : QString(), r.qty,
                      r.daily, QStringLiteral("ZR1"));
        }
        const TSettlementPeriod period{D(c.from), D(c.to)};
        const auto rows = TLeaseSettlement::Compute(Db(), period);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NEAR(rows[0].rent, c.rent, 1e-9);
        const TSettlementRow one = TLeaseSettlement::ComputeOne(Db(), period, rows[0].proNo, rows[0].lessorId,
                                                                rows[0].lessorName); // the fee voucher's figure
        EXPECT_NEAR(one.Charged(), c.rent, 1e-9);
        // the lines: each lease-in line with what it still has out, the returns it took listed after it
        const auto lines = TLeaseSettlement::Lines(Db(), period, rows[0].proNo, rows[0].lessorId, rows[0].lessorName);
        std::vector<double> rests;
        double sum = 0, lastRent = 0;
        for (const TSettlementLine &l : lines) {
            sum += l.amount;
            if (l.kind == TSettlementLine::LeaseIn) {
                rests.push_back(l.quantity);
                lastRent = l.price;
            } else if (l.kind == TSettlementLine::Return && *c.returns.front().depot) {
                EXPECT_DOUBLE_EQ(l.price, lastRent) << "a return listed under another line";
            }
        }
        EXPECT_EQ(rests, c.rests);
        EXPECT_NEAR(sum, c.rent, 1e-9);
        // a rent bill of the lessor charges the same lines
        double billed = 0;
        for (const TSettlementLine &l :
             TLeaseSettlement::LessorLines(Db(), period, rows[0].proNo, rows[0].lessorId, rows[0].lessorName))
            billed += l.amount;
        EXPECT_NEAR(billed, c.rent, 1e-9);
    }
}

// A row is a project and a lessor as its documents name it: a lessor stored without an identifier is a lessor of its
// own beside a same-named one with an identifier, and its "租赁明细" lists its own lines only; another spelling of an
// identifier is a row of its own too (as its documents name it). A rent bill's lessor is its identifier: the lease-ins
// that carry it under either name, and those of its name carrying none; another lessor of the same name is not it
// (a bill without an identifier knows the name alone).
// March, 31 days at 2 a day.
TEST_P(LeaseSettlement, RowsAndBillsKnowTheirLessor)
{
    const QString name = QStringLiteral("华东建材有限公司"), renamed = QStringLiteral("华东建材（旧名）");
    const QString id = app().SupplierId(name), otherId = app().SupplierId(QStringLiteral("江南水泥厂"));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_FALSE(otherId.isEmpty());
    struct Lease {
        const char *recNo;
        QString lessor;
        QString lessorId;
        double qty;
    };
    const Lease leases[] = {{"ZR1", name, id, 10},       // 620
                            {"ZR2", name, QString(), 5}, // 310, stored without an identifier
                            {"ZR3", renamed, id, 5},     // 310, under the former name
                            {"ZR4", name, otherId, 2}};  // 124, another lessor of the same name
    for (const Lease &l : leases) {
        Doc doc{QString::fromLatin1(l.recNo), lkLeaseIn, D("2024-03-01"), D("2024-03-31"), 0};
        doc.lessor = l.lessor;
        doc.lessorId = l.lessorId;
        AddDoc(doc);
        AddLine(doc.recNo, Rebar, l.qty, 2);
    }
    AddFee(QStringLiteral("ZR2"), 50);
    const TSettlementPeriod march{D("2024-03-01"), D("2024-03-31")};
    const auto sum = [](const std::vector<TSettlementLine> &lines) {
        double total = 0;
        for (const TSettlementLine &l : lines)
            total += l.amount;
        return total;
    };
    ExpectRows(march, {{name, QString(), 310, 50}, {name, id, 620, 0}, {name, otherId, 124, 0}, {renamed, id, 310, 0}});
    struct Bill {
        QString lessor, lessorId;
        double rent;
    };
    const Bill bills[] = {{name, id, 620 + 310 + 310},        // ZR1, ZR3 by the identifier, ZR2 by the name
                          {renamed, id, 620 + 310},           // ZR1 and ZR3
                          {name, QString(), 620 + 310 + 124}, // a bill without one: every lease-in of the name
                          {name, otherId, 124 + 310}};        // ZR4, and ZR2 by the name
    for (const Bill &b : bills) {
        SCOPED_TRACE(QString(b.lessor + QLatin1Char('/') + b.lessorId).toStdString());
        EXPECT_DOUBLE_EQ(sum(TLeaseSettlement::LessorLines(Db(), march, QStringLiteral("XM-01"), b.lessorId, b.lessor)),
                         b.rent);
    }
}

// A lessor is its identifier in every part of a row: a return stored under another spelling of the lease-in's lessor
// brings its fee (40, dated 03-20) to that spelling's row (it was lost), and a lease-in whose stored name carries
// blanks lists its lines in 租赁明细 of the row it is charged on. March: 10 at 2 a day for 31 days is
// 620; the return of 4 on 03-20 pays 4 × 20 × 2 = 160 and the 6 kept 6 × 31 × 2 = 372.
TEST_P(LeaseSettlement, FeesAndDetailsFollowTheLessorsIdentifier)
{
    const QString name = QStringLiteral("华东建材有限公司"), renamed = QStringLiteral("华东建材（新名）");
    const QString id = app().SupplierId(name), otherId = app().SupplierId(QStringLiteral("江南水泥厂"));
    Doc lease{QStringLiteral("ZR1"), lkLeaseIn, D("2024-03-01"), D("2024-03-31"), 0};
    lease.lessorId = id;
    AddDoc(lease);
    AddLine(QStringLiteral("ZR1"), Rebar, 10, 2);
    Doc back{QStringLiteral("ZRGH1"), lkLeaseInReturn, D("2024-03-01"), D("2024-03-20"), 0};
    back.lessor = renamed;
    back.lessorId = id;
    AddDoc(back);
    AddLine(QStringLiteral("ZRGH1"), Rebar, 4, 2, 0, QStringLiteral("ZR1"));
    AddFee(QStringLiteral("ZRGH1"), 40);
    // the other lessor's lease-in, its name stored with blanks about it
    Doc padded{QStringLiteral("ZR2"), lkLeaseIn, D("2024-03-01"), D("2024-03-31"), 0};
    padded.lessor = QStringLiteral(" 江南水泥厂  ");
    padded.lessorId = otherId;
    AddDoc(padded);
    AddLine(QStringLiteral("ZR2"), Rebar, 10, 2);
    const TSettlementPeriod march{D("2024-03-01"), D("2024-03-31")};
    // the return's rent is the lease-in's row's (372 + 160); its fee the row of its own spelling
    ExpectRows(march, {{name, id, 532, 0}, {renamed, id, 0, 40}, {QStringLiteral("江南水泥厂"), otherId, 620, 0}});
}

// The fee lines of the other lease fees count as fees of the lease document they name in "租赁单号" (of their own
// project), dated by the fee document; a fee line naming none, or another project's, counts nowhere.
TEST_P(LeaseSettlement, OtherFeesCountForTheLeaseTheyName)
{
    AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D("2024-02-01"), D("2024-06-30"), 0});
    AddLine(QStringLiteral("ZR1"), Rebar, 1, 1);
    AddFee(QStringLiteral("ZR1"), 5); // dated in February by its lease-in
    Doc elsewhere{QStringLiteral("EH1"), lkLeaseIn, D("2024-02-01"), D("2024-06-30"), 0};
    elsewhere.proNo = QStringLiteral("XM-02");
    AddDoc(elsewhere);
    AddLine(QStringLiteral("EH1"), Rebar, 1, 1);
    Exec(QStringLiteral("INSERT INTO tbLeaseOtherFee (ID,RECNO,PRONO,LEASEDATE) VALUES (?,?,?,?)"),
         {NextId(), QStringLiteral("ZLFY1"), QStringLiteral("XM-01"), Day(D("2024-03-15"))});
    const auto fee = [&](const char *leaseNo, double total) {
        Exec(QStringLiteral("INSERT INTO tbLeaseFeeDetail (ID,SEQ,RECNO,FEENAME,KIND,TOTAL,LEASENO) VALUES "
                            "(?,1,'ZLFY1','运费','运费',?,?)"),
             {NextId(), total, QString::fromLatin1(leaseNo)});
    };
    fee("ZR1", 70);
    fee("", 9);
    fee("EH1", 11);
    fee("ZR404", 13);
    const auto march = Settle("2024-03-01", "2024-03-31");
    ASSERT_EQ(march.size(), 2u);
    EXPECT_DOUBLE_EQ(march[0].otherFee, 70);
    EXPECT_DOUBLE_EQ(march[1].otherFee, 0); // XM-02's lease-in: another project's fee document
    const auto february = Settle("2024-02-01", "2024-02-29");
    ASSERT_EQ(february.size(), 2u);
    EXPECT_DOUBLE_EQ(february[0].otherFee, 5);
}

// A line rented by the month pays the whole months it completes in each period, its return the months of its own
// dates: the periods of a lease add up to the whole months its document charges.
TEST_P(LeaseSettlement, MonthlyLinesPayWholeMonthsCompletedInThePeriod)
{
    struct Case {
        const char *lease;
        const char *back; // "" open
    };
    const Case cases[] = {{"2024-01-01", "2024-04-01"},
                          {"2024-01-15", "2024-06-20"},
                          {"2024-02-10", ""},
                          {"2024-03-20", "2024-01-02"},
                          {"2024-05-05", "2024-05-30"}};
    const QDate months[][2] = {{D("2024-01-01"), D("2024-01-31")}, {D("2024-02-01"), D("2024-02-29")},
                               {D("2024-03-01"), D("2024-03-31")}, {D("2024-04-01"), D("2024-04-30")},
                               {D("2024-05-01"), D("2024-05-31")}, {D("2024-06-01"), D("2024-06-30")}};
    for (const Case &c : cases) {
        Clear();
        const QDate back = *c.back ? D(c.back) : QDate();
        AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D(c.lease), back, 1});
        AddLine(QStringLiteral("ZR1"), Rebar, 3, 0, 450);
        AddLine(QStringLiteral("ZR1"), QStringLiteral("GJ-002"), 8, 0, 120);
        AddDoc({QStringLiteral("ZRGH1"), lkLeaseInReturn, D(c.lease), back, 1});
        AddLine(QStringLiteral("ZRGH1"), QStringLiteral("GJ-002"), 2, 0, 120, QStringLiteral("ZR1"));
        SCOPED_TRACE(std::string(c.lease) + " " + c.back);
        double total = 0;
        for (const auto &m : months) {
            const int n = CalendarMonths(D(c.lease), back, m[0], m[1]);
            double rent = 0;
            for (const auto &r : TLeaseSettlement::Compute(Db(), {m[0], m[1]}))
                rent += r.rent;
            EXPECT_DOUBLE_EQ(rent, n * (3 * 450.0 + 6 * 120.0 + 2 * 120.0)) << m[0].toString(Qt::ISODate).toStdString();
            total += rent;
        }
        const int whole = CalendarMonths(D(c.lease), back, D("2024-01-01"), D("2024-06-30"));
        EXPECT_DOUBLE_EQ(total, whole * (3 * 450.0 + 8 * 120.0));
    }
    // 91 days from New Year to 1 April make 2 whole months, as the lease document charges them
    EXPECT_EQ(CalendarMonths(D("2024-01-01"), D("2024-04-01"), D("2024-01-01"), D("2024-12-31")), 2);
    EXPECT_EQ(LeaseMonths(D("2024-01-01"), D("2024-04-01")), 2);
}

// Every line's rent is rounded on its own and the row adds the lines up, so the row, its lines ("租赁明细") and a
// rent bill of them show one figure: three lines of 0.6 at 0.011 a day for March's 31 days are 0.2046 each, 0.205
// rounded, 0.615 together (not the 0.614 of their sum rounded once); with a return, a monthly line and a stop
// beside them the lines still add up to the row to the last place.
TEST_P(LeaseSettlement, EveryViewRoundsTheRentLineByLine)
{
    AddDoc({QStringLiteral("ZR1"), lkLeaseIn, D("2024-02-01"), D("2024-06-30"), 0});
    for (int i = 0; i < 3; ++i)
        AddLine(QStringLiteral("ZR1"), Rebar, 0.6, 0.011);
    const TSettlementPeriod march{D("2024-03-01"), D("2024-03-31")};
    const double each = toolkit::RoundValue(3, 31 * 0.6 * 0.011);
    ASSERT_DOUBLE_EQ(each, 0.205);
    auto rows = TLeaseSettlement::Compute(Db(), march);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(rows[0].rent, 3 * each, 1e-9);

    AddDoc({QStringLiteral("ZR2"), lkLeaseIn, D("2024-01-07"), QDate(), 2});
    AddLine(QStringLiteral("ZR2"), QStringLiteral("GJ-002"), 0.7, 0.013);
    AddLine(QStringLiteral("ZR2"), QStringLiteral("SN-001"), 1.3, 0, 10.007);
    AddDoc({QStringLiteral("ZRGH2"), lkLeaseInReturn, D("2024-01-07"), D("2024-03-13"), 2});
    AddLine(QStringLiteral("ZRGH2"), QStringLiteral("GJ-002"), 0.3, 0.013, 0, QStringLiteral("ZR2"));
    AddStop(QStringLiteral("ZR2"), QStringLiteral("GJ-002"), 0.1, D("2024-03-20"), D("2024-03-27"));
    rows = TLeaseSettlement::Compute(Db(), march);
    ASSERT_EQ(rows.size(), 1u);
    const auto lines = TLeaseSettlement::Lines(Db(), march, rows[0].proNo, rows[0].lessorId, rows[0].lessorName);
    // each line's days (months, a stop's quantity × days) and amount, worked from its figures and rounded once
    struct Worked {
        TSettlementLine::TKind kind;
        const char *recNo;
        bool byMonth;
        double periods;
        double amount;
        bool seen = false;
    };
    Worked worked[] = {
        {TSettlementLine::LeaseIn, "ZR1", false, 31, 0.205},
        {TSettlementLine::LeaseIn, "ZR1", false, 31, 0.205},
        {TSettlementLine::LeaseIn, "ZR1", false, 31, 0.205},
        // 0.7 leased, 0.3 of it back on 13 March: 0.4 all month, 31 × 0.4 × 0.013 = 0.1612
        {TSettlementLine::LeaseIn, "ZR2", false, 31, 0.161},
        // one month of 1.3 at 10.007 = 13.0091
        {TSettlementLine::LeaseIn, "ZR2", true, 1, 13.009},
        // the 0.3 given back: 1 to 13 March, 13 × 0.3 × 0.013 = 0.0507
        {TSettlementLine::Return, "ZRGH2", false, 13, 0.051},
        // 0.1 stopped from 20 to 27 March: 0.1 × 7 = 0.7 at 0.013 = 0.0091 taken back
        {TSettlementLine::Stop, "ZR2", false, 0.7, -0.009},
    };
    double sum = 0;
    for (const TSettlementLine &l : lines) {
        SCOPED_TRACE(l.recNo.toStdString() + " " + l.resId.toStdString());
        Worked *w = std::find_if(std::begin(worked), std::end(worked), [&l](const Worked &x) {
            return !x.seen && x.kind == l.kind && l.recNo == QLatin1String(x.recNo) && x.byMonth == l.byMonth;
        });
        ASSERT_NE(w, std::end(worked)) << "a line not worked out here";
        w->seen = true;
        EXPECT_NEAR(l.periods, w->periods, 1e-9);
        EXPECT_NEAR(l.amount, w->amount, 1e-9);
        sum += l.amount;
    }
    EXPECT_EQ(lines.size(), std::size(worked)); // three of ZR1, two of ZR2, the return, the stop
    // the row: 3 × 0.205 + 0.161 + 13.009 + 0.051 = 13.836 of rent, 0.009 stopped, 13.827 charged
    EXPECT_NEAR(rows[0].rent, 13.836, 1e-9);
    EXPECT_NEAR(rows[0].stopFee, 0.009, 1e-9);
    EXPECT_NEAR(rows[0].Charged(), 13.827, 1e-9);
    EXPECT_NEAR(sum, 13.827, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Backends, LeaseSettlement, testenv::AllBackends(), testenv::BackendName);

} // namespace
