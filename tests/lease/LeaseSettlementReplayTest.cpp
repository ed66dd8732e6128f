// The lease settlement replayed against an oracle of its own, on both backends: seeded runs of lease-ins (one
// material on several lines, in several depots, at daily or monthly rents), returns naming the line they give back,
// stops naming the line they stop, and fees, stored as the documents store them; every month of the half year and a
// period across months is settled, and each project and lessor's row compared with what the oracle below works out
// day by day on the calendar. The oracle knows nothing of the settlement's code: it walks the days each document
// charges and adds up each line's rent rounded to the thousandth.
#include "DB/Engine/IntfDbOp.h"
#include "lease/LeaseSettlement.h"
#include "lease/LeaseTables.h"
#include "support/ProgramFixture.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <random>
#include <tuple>

using namespace senvara;
using namespace senvara::lease;

namespace settlementreplay {

QDate D(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

double Thousandths(double value)
{
    return std::round(value * 1000) / 1000;
}

// ---- the rule, day by day ----------------------------------------------------------------------------------------

// Whether a document charges the day: every day from its lease date to its return date (open: no end), its first
// day unless the kind is 2 or 3, its last unless the kind is 1 or 3; a document of one day charges it by kind 0.
bool Charges(const QDate &lease, const QDate &back, int kind, const QDate &day)
{
    if (day < lease || (back.isValid() && day > back))
        return false;
    if (back.isValid() && lease == back)
        return kind == 0;
    if (day == lease && (kind == 2 || kind == 3))
        return false;
    if (back.isValid() && day == back && (kind == 1 || kind == 3))
        return false;
    return true;
}

int DaysCharged(const QDate &lease, const QDate &back, int kind, const QDate &from, const QDate &to)
{
    int n = 0;
    for (QDate d = from; d <= to; d = d.addDays(1))
        n += Charges(lease, back, kind, d) ? 1 : 0;
    return n;
}

// Month k of a lease is complete on the day k × 30.4375 days (rounded up) after its lease date; those completed in
// the period and not after the return date count.
int MonthsCompleted(const QDate &lease, const QDate &back, const QDate &from, const QDate &to)
{
    int n = 0;
    for (int k = 1;; ++k) {
        const QDate done = lease.addDays(qint64(std::ceil(k * 30.4375)));
        if (done > to || (back.isValid() && done > back))
            return n;
        n += done >= from ? 1 : 0;
    }
}

// ---- a run ---------------------------------------------------------------------------------------------------------

struct Line {
    QString id;
    QString resNo;
    QString depot;
    double qty = 0;
    double daily = 0; // 0: rented by the month
    double monthly = 0;
};

struct Lease {
    QString recNo;
    QString proNo;
    QString lessor;
    QString lessorId;
    QDate lease, back; // back invalid: open
    int kind = 0;
    std::vector<Line> lines;
    double fee = 0;
};

struct Return {
    QString recNo;
    int lease = 0; // index of the lease-in
    int line = 0;  // index of its line
    QDate back;
    int kind = 0;
    double qty = 0, compensated = 0;
    double repairQty = 0, repair = 0, compensation = 0;
    double fee = 0;
};

struct Stop {
    int lease = 0, line = 0;
    double qty = 0;
    QDate begin, end; // end invalid: open
};

struct OtherFee {
    QString recNo;
    QString proNo;
    QDate date;
    QString leaseNo; // may name no lease document of the project
    double total = 0;
};

struct Scenario {
    std::vector<Lease> leases;
    std::vector<Return> returns;
    std::vector<Stop> stops;
    std::vector<OtherFee> otherFees;
};

struct Figures {
    double rent = 0, stopFee = 0, otherFee = 0, repair = 0, compensation = 0;
};
using RowKey = std::tuple<QString, QString, QString>; // project, lessor, lessor identifier

// What the rule charges each project and lessor in the period.
std::map<RowKey, Figures> Oracle(const Scenario &run, const QDate &from, const QDate &to)
{
    std::map<RowKey, Figures> rows;
    const auto keyOf = [](const Lease &l) { return RowKey{l.proNo, l.lessor, l.lessorId}; };
    const auto inPeriod = [&](const QDate &d) { return d >= from && d <= to; };
    const auto rentOf = [&](const QDate &lease, const QDate &back, int kind, double qty, double daily, double monthly) {
        const double periods =
            daily != 0 ? DaysCharged(lease, back, kind, from, to) : MonthsCompleted(lease, back, from, to);
        return Thousandths(periods * qty * (daily != 0 ? daily : monthly));
    };
    for (size_t li = 0; li < run.leases.size(); ++li) {
        const Lease &l = run.leases[li];
        const RowKey key = keyOf(l);
        // a lease-in with a day or a completed month in the period has its row, whatever it comes to
        if (DaysCharged(l.lease, l.back, l.kind, from, to) > 0 || MonthsCompleted(l.lease, l.back, from, to) > 0)
            rows[key];
        if (inPeriod(l.lease) && l.fee != 0)
            rows[key].otherFee += l.fee;
        for (size_t n = 0; n < l.lines.size(); ++n) {
            const Line &line = l.lines[n];
            // what is out of the line each day: its part no return took on the lease-in's days, each return's part
            // on the return's own days
            double returned = 0;
            std::vector<const Return *> its;
            for (const Return &r : run.returns)
                if (r.lease == int(li) && r.line == int(n)) {
                    returned += r.qty + r.compensated;
                    its.push_back(&r);
                }
            const double rest = line.qty - returned;
            double rent = rentOf(l.lease, l.back, l.kind, rest, line.daily, line.monthly);
            for (const Return *r : its) {
                const double own = rentOf(l.lease, r->back, r->kind, r->qty + r->compensated, line.daily, line.monthly);
                rent += own;
                if (DaysCharged(l.lease, r->back, r->kind, from, to) > 0 ||
                    MonthsCompleted(l.lease, r->back, from, to) > 0 || inPeriod(r->back))
                    rows[key];
                if (inPeriod(r->back)) {
                    rows[key].repair += r->repairQty * r->repair;
                    rows[key].compensation += r->compensated * r->compensation;
                    rows[key].otherFee += r->fee;
                }
            }
            if (rent != 0)
                rows[key].rent += rent;
            // the stops of the line: each stopped day (the first counted, the last not) no more than is out, at the
            // line's daily rent; the line's stops no more than its rent
            double stopFee = 0;
            for (const Stop &s : run.stops) {
                if (s.lease != int(li) || s.line != int(n))
                    continue;
                double quantityDays = 0;
                for (QDate d = from; d <= to; d = d.addDays(1)) {
                    if (!Charges(s.begin, s.end, 1, d))
                        continue;
                    double out = Charges(l.lease, l.back, l.kind, d) ? rest : 0;
                    for (const Return *r : its)
                        out += Charges(l.lease, r->back, r->kind, d) ? r->qty + r->compensated : 0;
                    quantityDays += std::min(s.qty, out);
                }
                stopFee += Thousandths(quantityDays * line.daily);
            }
            if (stopFee > 0)
                rows[key].stopFee += std::min(stopFee, rent);
        }
    }
    for (const OtherFee &f : run.otherFees) {
        if (!inPeriod(f.date))
            continue;
        for (const Lease &l : run.leases)
            if (l.recNo == f.leaseNo && l.proNo == f.proNo)
                rows[keyOf(l)].otherFee += f.total;
    }
    return rows;
}

// ---- the seeded runs
// -------------------------------------------------------------------------------------------------

class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    Scenario Make(const QStringList &lessors, const QStringList &lessorIds)
    {
        Scenario run;
        const int leases = Int(4, 8);
        for (int i = 0; i < leases; ++i) {
            Lease l;
            l.recNo = QStringLiteral("ZR%1").arg(i + 1);
            l.proNo = Int(0, 3) == 0 ? QStringLiteral("XM-02") : QStringLiteral("XM-01");
            const int lessor = Int(0, int(lessors.size()) - 1);
            l.lessor = lessors[lessor];
            l.lessorId = lessorIds[lessor];
            l.lease = D("2024-01-01").addDays(Int(0, 120));
            l.back = Int(0, 4) == 0 ? QDate() : l.lease.addDays(Int(0, 130));
            l.kind = Int(0, 3);
            l.fee = Int(0, 2) == 0 ? Int(1, 9) * 10 : 0;
            // one or two materials, each on one or two lines in depots of their own
            const QStringList materials{QStringLiteral("GJ-001"), QStringLiteral("GJ-002")};
            int id = 0;
            for (const QString &resNo : materials) {
                if (resNo != materials.front() && Int(0, 1) == 0)
                    continue;
                for (const QString &depot : {QStringLiteral("0001"), QStringLiteral("0002")}) {
                    if (depot != QStringLiteral("0001") && Int(0, 1) == 0)
                        continue;
                    Line line;
                    line.id = l.recNo + QStringLiteral("-L%1").arg(++id);
                    line.resNo = resNo;
                    line.depot = depot;
                    line.qty = Int(2, 40) / 2.0;
                    if (Int(0, 5) == 0)
                        line.monthly = Pick({30.0, 45.5, 60.0});
                    else
                        line.daily = Pick({0.5, 0.8, 1.25, 2.0, 3.2});
                    l.lines.push_back(line);
                }
            }
            run.leases.push_back(l);
        }
        // returns: never more of a line than it leased (the return's check), dated from the lease-in's lease date
        int returns = 0;
        for (size_t li = 0; li < run.leases.size(); ++li) {
            const Lease &l = run.leases[li];
            std::vector<double> left;
            for (const Line &line : l.lines)
                left.push_back(line.qty);
            for (int k = Int(0, 2); k > 0; --k) {
                Return r;
                r.recNo = QStringLiteral("ZG%1").arg(++returns);
                r.lease = int(li);
                r.line = Int(0, int(l.lines.size()) - 1);
                const double most = left[size_t(r.line)];
                if (most < 0.5)
                    continue;
                r.qty = Int(1, int(most * 2)) / 2.0;
                if (Int(0, 3) == 0 && r.qty >= 1) {
                    r.compensated = 0.5;
                    r.qty -= 0.5;
                    r.compensation = 40;
                }
                left[size_t(r.line)] -= r.qty + r.compensated;
                r.back = l.lease.addDays(Int(0, 150));
                r.kind = Int(0, 3);
                if (Int(0, 2) == 0) {
                    r.repairQty = 1;
                    r.repair = 5;
                }
                r.fee = Int(0, 3) == 0 ? 15 : 0;
                run.returns.push_back(r);
            }
        }
        // stops of a line, open or ended
        for (size_t li = 0; li < run.leases.size(); ++li) {
            const Lease &l = run.leases[li];
            if (Int(0, 1) == 0)
                continue;
            Stop s;
            s.lease = int(li);
            s.line = Int(0, int(l.lines.size()) - 1);
            s.qty = Int(1, 30) / 2.0;
            s.begin = l.lease.addDays(Int(0, 60));
            s.end = Int(0, 3) == 0 ? QDate() : s.begin.addDays(Int(1, 40));
            run.stops.push_back(s);
        }
        // other fees naming a lease document of their project, another project's, or none
        for (int k = Int(0, 3); k > 0; --k) {
            OtherFee f;
            f.recNo = QStringLiteral("ZLFY%1").arg(k);
            f.proNo = Int(0, 3) == 0 ? QStringLiteral("XM-02") : QStringLiteral("XM-01");
            f.date = D("2024-01-01").addDays(Int(0, 180));
            const int named = Int(0, int(run.leases.size()));
            f.leaseNo = named < int(run.leases.size()) ? run.leases[size_t(named)].recNo : QString();
            f.total = Int(1, 9) * 7;
            run.otherFees.push_back(f);
        }
        return run;
    }

private:
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    double Pick(std::initializer_list<double> values) { return *(values.begin() + Int(0, int(values.size()) - 1)); }
    std::mt19937 m_random;
};

class LeaseSettlementReplay : public testenv::ProgramFixture {
protected:
    db::TIntfDbOp &Db() { return app().Db(); }
    void Exec(const QString &sql, const QVariantList &params)
    {
        ASSERT_TRUE(Db().ExecSQL(sql, params)) << sql.toStdString();
    }
    static QVariant Day(const QDate &d)
    {
        return d.isValid() ? QVariant(d.startOfDay()) : QVariant(QMetaType(QMetaType::QDateTime));
    }
    QString NextId() { return QStringLiteral("R%1").arg(++m_id, 15, 10, QLatin1Char('0')); }

    // The run stored as the documents store it: a lease-in's lines in its batch, a return's line naming the lease-in
    // and its line's material, batch and depot, at that line's rents, a stop's line naming the lease-in, material and
    // depot.
    void Store(const Scenario &run)
    {
        for (const char *t : {"tbLease", "tbLeaseDetail", "tbLeaseStopDetail", "tbLeaseFeeDetail", "tbLeaseOtherFee"})
            Exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t), {});
        const auto header = [&](const QString &recNo, int kind, const Lease &l, const QDate &back, int calcKind) {
            Exec(QStringLiteral("INSERT INTO tbLease (ID,RECNO,RECKIND,PRONO,SUPPLIERSID,SUPPLIERSNAME,LEASEDATE,"
                                "BACKDATE,CALCKIND,BATCHNO) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                 {NextId(), recNo, kind, l.proNo, l.lessorId, l.lessor, Day(l.lease), Day(back), calcKind,
                  QString(QStringLiteral("P") + l.recNo)});
        };
        const auto fee = [&](const QString &recNo, double total, const QString &leaseNo = {}) {
            Exec(QStringLiteral("INSERT INTO tbLeaseFeeDetail (ID,SEQ,RECNO,FEENAME,KIND,TOTAL,LEASENO) VALUES "
                                "(?,1,?,'运费','运费',?,?)"),
                 {NextId(), recNo, total, leaseNo});
        };
        int seq = 0;
        for (const Lease &l : run.leases) {
            header(l.recNo, lkLeaseIn, l, l.back, l.kind);
            for (const Line &line : l.lines)
                Exec(QStringLiteral("INSERT INTO tbLeaseDetail (ID,SEQ,RECNO,RESID,LIBNO,BATCHNO,QUANTITY,DAILYRENT,"
                                    "MONTHLYRENT) VALUES (?,?,?,?,?,?,?,?,?)"),
                     {line.id, ++seq, l.recNo, app().MaterialId(line.resNo), line.depot,
                      QString(QStringLiteral("P") + l.recNo), line.qty, line.daily, line.monthly});
            if (l.fee != 0)
                fee(l.recNo, l.fee);
        }
        for (const Return &r : run.returns) {
            const Lease &l = run.leases[size_t(r.lease)];
            const Line &line = l.lines[size_t(r.line)];
            header(r.recNo, lkLeaseInReturn, l, r.back, r.kind);
            Exec(QStringLiteral("INSERT INTO tbLeaseDetail (ID,SEQ,RECNO,RESID,LIBNO,BATCHNO,QUANTITY,DAILYRENT,"
                                "MONTHLYRENT,SOURCENO,COMPENSATIONQTY,COMPENSATION,REPAIRQTY,REPAIR) VALUES "
                                "(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {NextId(), ++seq, r.recNo, app().MaterialId(line.resNo), line.depot,
                  QString(QStringLiteral("P") + l.recNo), r.qty, line.daily, line.monthly, l.recNo, r.compensated,
                  r.compensation, r.repairQty, r.repair});
            if (r.fee != 0)
                fee(r.recNo, r.fee);
        }
        for (const Stop &s : run.stops) {
            const Lease &l = run.leases[size_t(s.lease)];
            const Line &line = l.lines[size_t(s.line)];
            Exec(QStringLiteral("INSERT INTO tbLeaseStopDetail (ID,SEQ,RECNO,RESID,LIBNO,QUANTITY,BEGINDATE,ENDDATE,"
                                "LEASENO) VALUES (?,?,'BT1',?,?,?,?,?,?)"),
                 {NextId(), ++seq, app().MaterialId(line.resNo), line.depot, s.qty, Day(s.begin), Day(s.end), l.recNo});
        }
        for (const OtherFee &f : run.otherFees) {
            Exec(QStringLiteral("INSERT INTO tbLeaseOtherFee (ID,RECNO,PRONO,LEASEDATE) VALUES (?,?,?,?)"),
                 {NextId(), f.recNo, f.proNo, Day(f.date)});
            fee(f.recNo, f.total, f.leaseNo);
        }
    }

private:
    int m_id = 0;
};

std::string Text(const RowKey &k)
{
    return QString(std::get<0>(k) + QLatin1Char('/') + std::get<1>(k) + QLatin1Char('/') + std::get<2>(k))
        .toStdString();
}

// Every row of every period as the oracle works it out, and each row's lines adding up to it.
TEST_P(LeaseSettlementReplay, EveryPeriodChargesWhatTheDaysCharge)
{
    const QStringList lessors{QStringLiteral("华东建材有限公司"), QStringLiteral("江南水泥厂"),
                              QStringLiteral("城建集团")};
    QStringList ids;
    for (const QString &name : lessors)
        ids << app().SupplierId(name); // the last has none
    const std::vector<std::pair<QDate, QDate>> periods = {
        {D("2024-01-01"), D("2024-01-31")}, {D("2024-02-01"), D("2024-02-29")}, {D("2024-03-01"), D("2024-03-31")},
        {D("2024-04-01"), D("2024-04-30")}, {D("2024-05-01"), D("2024-05-31")}, {D("2024-06-01"), D("2024-06-30")},
        {D("2024-02-15"), D("2024-04-10")}};
    for (const unsigned seed : {11u, 23u, 37u, 41u, 59u, 73u}) {
        std::cout << "seed " << seed << std::endl;
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Scenario run = Generator(seed).Make(lessors, ids);
        Store(run);
        for (const auto &[from, to] : periods) {
            SCOPED_TRACE(from.toString(Qt::ISODate).toStdString() + "~" + to.toString(Qt::ISODate).toStdString());
            const std::map<RowKey, Figures> expected = Oracle(run, from, to);
            const TSettlementPeriod period{from, to};
            std::map<RowKey, TSettlementRow> settled;
            for (const TSettlementRow &r : TLeaseSettlement::Compute(Db(), period))
                settled[{r.proNo, r.lessorName, r.lessorId}] = r;
            std::vector<std::string> want, got;
            for (const auto &[key, figures] : expected)
                want.push_back(Text(key));
            for (const auto &[key, row] : settled)
                got.push_back(Text(key));
            EXPECT_EQ(got, want);
            for (const auto &[key, e] : expected) {
                const auto found = settled.find(key);
                if (found == settled.end())
                    continue;
                const TSettlementRow &r = found->second;
                SCOPED_TRACE(Text(key));
                EXPECT_NEAR(r.rent, e.rent, 1e-6);
                EXPECT_NEAR(r.stopFee, e.stopFee, 1e-6);
                EXPECT_NEAR(r.otherFee, e.otherFee, 1e-6);
                EXPECT_NEAR(r.repair, e.repair, 1e-6);
                EXPECT_NEAR(r.compensation, e.compensation, 1e-6);
                EXPECT_NEAR(r.Charged(), std::max(0.0, e.rent - e.stopFee), 1e-6);
                double lines = 0;
                for (const TSettlementLine &l :
                     TLeaseSettlement::Lines(Db(), period, r.proNo, r.lessorId, r.lessorName))
                    lines += l.amount;
                EXPECT_NEAR(lines, std::max(0.0, e.rent - e.stopFee), 1e-6);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LeaseSettlementReplay, testenv::AllBackends(), testenv::BackendName);

} // namespace settlementreplay
