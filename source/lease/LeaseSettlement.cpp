#include "lease/LeaseSettlement.h"

#include "DB/Engine/IntfDbOp.h"
#include "lease/LeaseRent.h"
#include "lease/LeaseTables.h"
#include "platform/data/DataSet.h"
#include "shell/ModuleInterfaces.h"
#include "toolkit/GridDecimal.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <tuple>

namespace senvara::lease {

using db::EDatabaseError;
using platform::TDataSet;

QString TSettlementPeriod::Text() const
{
    const QString f = QStringLiteral("yyyy-MM-dd");
    return from.toString(f) + QLatin1Char('~') + to.toString(f);
}

TPeriodDays DaysInPeriod(const QDate &leaseDate, const QDate &backDate, int calcKind, const TSettlementPeriod &period)
{
    if (!leaseDate.isValid() || !period.IsValid())
        return {};
    // an open lease, and a return date before the lease date (never entered), run to the period's end
    const bool open = !backDate.isValid() || backDate < leaseDate;
    const QDate first = std::max(leaseDate, period.from);
    const QDate last = open ? period.to : std::min(backDate, period.to);
    if (first > last)
        return {};
    // a day cut off by the period counts on both sides; a day of the lease itself as its kind says
    const bool kindHead = calcKind != 2 && calcKind != 3;
    const bool kindTail = calcKind != 1 && calcKind != 3;
    const bool head = leaseDate < period.from || kindHead;
    const bool tail = open || backDate > period.to || kindTail;
    const int kind = head && tail ? 0 : head ? 1 : tail ? 2 : 3;
    const int days = LeaseDays(first, last, kind);
    if (days <= 0)
        return {};
    return {days, head ? first : first.addDays(1), tail ? last : last.addDays(-1)};
}

double TSettlementRow::Charged() const
{
    return std::max(0.0, rent - stopFee);
}

double TSettlementRow::Total() const
{
    return Charged() + otherFee + repair + compensation;
}

namespace {

// The rent of a quantity for the days of a period: a line rented by the month pays its month's rent per 30.4375
// days, so periods add up to the whole lease.
double PeriodRent(int days, double quantity, double dailyRent, double monthlyRent)
{
    const double periods = RentedByMonth(dailyRent, monthlyRent) ? days / kDaysPerMonth : double(days);
    return LeaseAmount(periods, quantity, dailyRent, monthlyRent);
}

using TPairKey = std::tuple<QString, QString, QString>; // project, lessor name, lessor identifier

struct TLeaseInLine {
    QString recNo;
    QString resId;
    TPairKey pair;
    double quantity = 0;
    double daily = 0;
    double monthly = 0;
    int days = 0;
};

class TSettlementRun {
public:
    TSettlementRun(db::TIntfDbOp &db, const TSettlementPeriod &period, const QString &proNo, const QString &lessorId,
                   const QString &lessorName)
        : m_db(db), m_period(period), m_proNo(proNo.trimmed()), m_lessorId(lessorId.trimmed()),
          m_lessorName(lessorName.trimmed())
    {}

    std::vector<TSettlementRow> Run()
    {
        if (!m_period.IsValid())
            return {};
        LoadUnreturnedLines();
        LoadLeaseIns();
        LoadReturns();
        ChargeUnreturned();
        LoadStops();
        LoadFees();
        return Rows();
    }

private:
    // The pair narrowing of one row: the lease-in header's columns under the alias.
    QString PairFilter(const QString &alias, QVariantList &params) const
    {
        QString sql;
        if (!m_lessorName.isEmpty() || !m_proNo.isEmpty()) {
            sql += QStringLiteral(" AND ") + alias + QStringLiteral(".PRONO=? AND ") + alias +
                   QStringLiteral(".SUPPLIERSNAME=?");
            params << m_proNo << m_lessorName;
            if (!m_lessorId.isEmpty()) {
                sql += QStringLiteral(" AND ") + alias + QStringLiteral(".SUPPLIERSID=?");
                params << m_lessorId;
            }
        }
        return sql;
    }
    // Lease-ins that may have days in the period: leased before its end, not returned before its start.
    QString OverlapFilter(const QString &alias, QVariantList &params) const
    {
        params << m_period.to.addDays(1).startOfDay() << m_period.from.startOfDay();
        return QStringLiteral(" AND ") + alias + QStringLiteral(".LEASEDATE<? AND (") + alias +
               QStringLiteral(".BACKDATE IS NULL OR ") + alias + QStringLiteral(".BACKDATE>=? OR ") + alias +
               QStringLiteral(".BACKDATE<") + alias + QStringLiteral(".LEASEDATE)") + PairFilter(alias, params);
    }

    std::unique_ptr<TDataSet> Query(const QString &sql, const QVariantList &params)
    {
        auto ds = m_db.OpenQuery(sql, params);
        if (!ds)
            throw EDatabaseError(QStringLiteral("租赁结算查询失败！"));
        ds->First();
        return ds;
    }

    TSettlementRow &Row(const TPairKey &pair)
    {
        auto it = m_rows.find(pair);
        if (it == m_rows.end()) {
            TSettlementRow row;
            std::tie(row.proNo, row.lessorName, row.lessorId) = pair;
            it = m_rows.emplace(pair, row).first;
        }
        return it->second;
    }

    bool InPeriod(const QDate &day) const { return day.isValid() && day >= m_period.from && day <= m_period.to; }

    // A lease-in return's line of the lease-in line D of the lease-in H.
    static QString ReturnOfLine(QVariantList &params)
    {
        params << int(lkLeaseInReturn);
        return QStringLiteral(" (SELECT 1 FROM tbLeaseDetail R JOIN tbLease RH ON RH.RECNO=R.RECNO WHERE RH.RECKIND=? "
                              "AND R.SOURCENO=H.RECNO AND R.RESID=D.RESID)");
    }

    // The overlap's text, then (its values bound after the overlap's) whether a return of the line exists.
    static QString Then(const QString &overlap, const QString &exists, QVariantList &params)
    {
        return overlap + exists + ReturnOfLine(params);
    }

    // The lines nothing returned, summed per lease-in by the database: they are all charged for the lease-in's days
    // (a line rented by the month for its share of the months).
    void LoadUnreturnedLines()
    {
        QVariantList params{int(lkLeaseIn)};
        const QString sql =
            QStringLiteral("SELECT H.PRONO AS PRONO, H.SUPPLIERSID AS SUPPLIERSID, H.SUPPLIERSNAME AS SUPPLIERSNAME, "
                           "H.LEASEDATE AS LEASEDATE, H.BACKDATE AS BACKDATE, H.CALCKIND AS CALCKIND, "
                           "SUM(CASE WHEN COALESCE(D.DAILYRENT,0)<>0 OR COALESCE(D.MONTHLYRENT,0)=0 THEN "
                           "COALESCE(D.QUANTITY,0)*COALESCE(D.DAILYRENT,0) ELSE 0 END) AS DAYRENT, "
                           "SUM(CASE WHEN COALESCE(D.DAILYRENT,0)=0 THEN COALESCE(D.QUANTITY,0)*"
                           "COALESCE(D.MONTHLYRENT,0) ELSE 0 END) AS MONTHRENT FROM tbLease H JOIN tbLeaseDetail D "
                           "ON D.RECNO=H.RECNO WHERE H.RECKIND=?") +
            Then(OverlapFilter(QStringLiteral("H"), params), QStringLiteral(" AND NOT EXISTS"), params) +
            QStringLiteral(" GROUP BY H.RECNO, H.PRONO, H.SUPPLIERSID, H.SUPPLIERSNAME, H.LEASEDATE, H.BACKDATE, "
                           "H.CALCKIND");
        auto ds = Query(sql, params);
        const auto f = [&](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
        const auto proNo = f("PRONO"), lessorId = f("SUPPLIERSID"), lessor = f("SUPPLIERSNAME"),
                   leaseDate = f("LEASEDATE"), backDate = f("BACKDATE"), calcKind = f("CALCKIND"),
                   dayRent = f("DAYRENT"), monthRent = f("MONTHRENT");
        for (; !ds->Eof(); ds->Next()) {
            const int days = DaysInPeriod(leaseDate.AsDateTime().date(), backDate.AsDateTime().date(),
                                          calcKind.AsInteger(), m_period)
                                 .days;
            if (days <= 0)
                continue;
            Row({proNo.AsString().trimmed(), lessor.AsString().trimmed(), lessorId.AsString().trimmed()}).rent +=
                toolkit::RoundValue(3, days * dayRent.AsFloat()) +
                toolkit::RoundValue(3, days / kDaysPerMonth * monthRent.AsFloat());
        }
    }

    void LoadLeaseIns()
    {
        QVariantList params{int(lkLeaseIn)};
        const QString sql =
            QStringLiteral("SELECT H.RECNO AS RECNO, H.PRONO AS PRONO, H.SUPPLIERSID AS SUPPLIERSID, "
                           "H.SUPPLIERSNAME AS SUPPLIERSNAME, H.LEASEDATE AS LEASEDATE, H.BACKDATE AS BACKDATE, "
                           "H.CALCKIND AS CALCKIND, D.RESID AS RESID, D.QUANTITY AS QUANTITY, D.DAILYRENT AS "
                           "DAILYRENT, D.MONTHLYRENT AS MONTHLYRENT FROM tbLease H JOIN tbLeaseDetail D ON "
                           "D.RECNO=H.RECNO WHERE H.RECKIND=?") +
            Then(OverlapFilter(QStringLiteral("H"), params), QStringLiteral(" AND EXISTS"), params) +
            QStringLiteral(" ORDER BY H.RECNO, D.SEQ, D.ID");
        auto ds = Query(sql, params);
        const auto f = [&](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
        const auto recNo = f("RECNO"), proNo = f("PRONO"), lessorId = f("SUPPLIERSID"), lessor = f("SUPPLIERSNAME"),
                   leaseDate = f("LEASEDATE"), backDate = f("BACKDATE"), calcKind = f("CALCKIND"), resId = f("RESID"),
                   qty = f("QUANTITY"), daily = f("DAILYRENT"), monthly = f("MONTHLYRENT");
        for (; !ds->Eof(); ds->Next()) {
            TLeaseInLine line;
            line.recNo = recNo.AsString().trimmed();
            line.resId = resId.AsString().trimmed();
            line.pair = {proNo.AsString().trimmed(), lessor.AsString().trimmed(), lessorId.AsString().trimmed()};
            line.quantity = qty.AsFloat();
            line.daily = daily.AsFloat();
            line.monthly = monthly.AsFloat();
            line.days = DaysInPeriod(leaseDate.AsDateTime().date(), backDate.AsDateTime().date(), calcKind.AsInteger(),
                                     m_period)
                            .days;
            m_lineIndex.insert(LineKey(line.recNo, line.resId), int(m_lines.size()));
            m_lines.push_back(std::move(line));
        }
    }

    static QString LineKey(const QString &recNo, const QString &resId) { return recNo + QChar(0x1f) + resId; }

    // Every return of a lease-in that has days in the period, whatever the return's date.
    void LoadReturns()
    {
        QVariantList params{int(lkLeaseInReturn), int(lkLeaseIn)};
        const QString sql =
            QStringLiteral("SELECT D.SOURCENO AS SOURCENO, D.RESID AS RESID, D.QUANTITY AS QUANTITY, "
                           "D.COMPENSATIONQTY AS COMPENSATIONQTY, D.DAILYRENT AS DAILYRENT, D.MONTHLYRENT AS "
                           "MONTHLYRENT, D.REPAIR AS REPAIR, D.REPAIRQTY AS REPAIRQTY, D.COMPENSATION AS COMPENSATION, "
                           "H.LEASEDATE AS LEASEDATE, H.BACKDATE AS BACKDATE, H.CALCKIND AS CALCKIND FROM tbLease H "
                           "JOIN tbLeaseDetail D ON D.RECNO=H.RECNO JOIN tbLease S ON S.RECNO=D.SOURCENO WHERE "
                           "H.RECKIND=? AND S.RECKIND=?") +
            OverlapFilter(QStringLiteral("S"), params);
        auto ds = Query(sql, params);
        const auto f = [&](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
        const auto source = f("SOURCENO"), resId = f("RESID"), qty = f("QUANTITY"), compQty = f("COMPENSATIONQTY"),
                   daily = f("DAILYRENT"), monthly = f("MONTHLYRENT"), repair = f("REPAIR"), repairQty = f("REPAIRQTY"),
                   comp = f("COMPENSATION"), leaseDate = f("LEASEDATE"), backDate = f("BACKDATE"),
                   calcKind = f("CALCKIND");
        for (; !ds->Eof(); ds->Next()) {
            const auto found = m_lineIndex.constFind(LineKey(source.AsString().trimmed(), resId.AsString().trimmed()));
            if (found == m_lineIndex.constEnd())
                continue; // a material the lease-in never had
            const TLeaseInLine &line = m_lines[size_t(*found)];
            const double returned = qty.AsFloat() + compQty.AsFloat();
            m_returned[LineKey(line.recNo, line.resId)] += returned;
            const QDate back = backDate.AsDateTime().date();
            const int days = DaysInPeriod(leaseDate.AsDateTime().date(), back, calcKind.AsInteger(), m_period).days;
            const bool dated = InPeriod(back);
            if (days <= 0 && !dated)
                continue;
            TSettlementRow &row = Row(line.pair);
            row.rent += PeriodRent(days, returned, daily.AsFloat(), monthly.AsFloat());
            if (dated) {
                row.repair += repair.AsFloat() * repairQty.AsFloat();
                row.compensation += comp.AsFloat() * compQty.AsFloat();
            }
        }
    }

    // The part of each line no return took, for the lease-in's days; the returns are taken off the lines of a
    // material in their order.
    void ChargeUnreturned()
    {
        for (const TLeaseInLine &line : m_lines) {
            double &returned = m_returned[LineKey(line.recNo, line.resId)];
            const double taken = std::min(std::max(0.0, line.quantity), returned);
            returned -= taken;
            const double rest = line.quantity - taken;
            if (line.days <= 0)
                continue;
            Row(line.pair).rent += PeriodRent(line.days, rest, line.daily, line.monthly);
        }
    }

    void LoadStops()
    {
        QVariantList params{m_period.to.addDays(1).startOfDay(), int(lkLeaseIn)};
        const QString sql =
            QStringLiteral("SELECT A.QUANTITY AS QUANTITY, A.BEGINDATE AS BEGINDATE, A.ENDDATE AS ENDDATE, S.PRONO AS "
                           "PRONO, S.SUPPLIERSID AS SUPPLIERSID, S.SUPPLIERSNAME AS SUPPLIERSNAME, (SELECT "
                           "MAX(L.DAILYRENT) FROM tbLeaseDetail L WHERE L.RECNO=A.LEASENO AND L.RESID=A.RESID) AS "
                           "DAILYRENT FROM tbLeaseStopDetail A JOIN tbLease S ON S.RECNO=A.LEASENO WHERE "
                           "A.BEGINDATE<? AND S.RECKIND=?") +
            OverlapFilter(QStringLiteral("S"), params);
        auto ds = Query(sql, params);
        const auto f = [&](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
        const auto qty = f("QUANTITY"), begin = f("BEGINDATE"), end = f("ENDDATE"), proNo = f("PRONO"),
                   lessorId = f("SUPPLIERSID"), lessor = f("SUPPLIERSNAME"), daily = f("DAILYRENT");
        for (; !ds->Eof(); ds->Next()) {
            if (daily.IsNull())
                continue; // a material the lease-in does not have
            // the stop's first day counts, its last does not ("记头不记尾"); open: to the period's end
            const int days = DaysInPeriod(begin.AsDateTime().date(), end.AsDateTime().date(), 1, m_period).days;
            if (days > 0)
                Row({proNo.AsString().trimmed(), lessor.AsString().trimmed(), lessorId.AsString().trimmed()}).stopFee +=
                    LeaseAmount(days, qty.AsFloat(), daily.AsFloat(), 0);
        }
    }

    // The fees of the lease-ins and their returns dated in the period, for the rows there are.
    void LoadFees()
    {
        if (m_rows.empty())
            return;
        QVariantList params{int(lkLeaseIn), int(lkLeaseInReturn)};
        const QString sql =
            QStringLiteral("SELECT H.PRONO AS PRONO, H.SUPPLIERSID AS SUPPLIERSID, H.SUPPLIERSNAME AS SUPPLIERSNAME, "
                           "H.RECKIND AS RECKIND, H.LEASEDATE AS LEASEDATE, H.BACKDATE AS BACKDATE, F.TOTAL AS TOTAL "
                           "FROM tbLease H JOIN tbLeaseFeeDetail F ON F.RECNO=H.RECNO WHERE H.RECKIND IN (?,?)") +
            PairFilter(QStringLiteral("H"), params);
        auto ds = Query(sql, params);
        const auto proNo = ds->FieldByName(QStringLiteral("PRONO")),
                   lessorId = ds->FieldByName(QStringLiteral("SUPPLIERSID")),
                   lessor = ds->FieldByName(QStringLiteral("SUPPLIERSNAME")),
                   kind = ds->FieldByName(QStringLiteral("RECKIND")),
                   leaseDate = ds->FieldByName(QStringLiteral("LEASEDATE")),
                   backDate = ds->FieldByName(QStringLiteral("BACKDATE")),
                   total = ds->FieldByName(QStringLiteral("TOTAL"));
        for (; !ds->Eof(); ds->Next()) {
            const QDate day = (kind.AsInteger() == lkLeaseInReturn ? backDate : leaseDate).AsDateTime().date();
            if (!InPeriod(day))
                continue;
            const auto it = m_rows.find(
                TPairKey{proNo.AsString().trimmed(), lessor.AsString().trimmed(), lessorId.AsString().trimmed()});
            if (it != m_rows.end())
                it->second.otherFee += total.AsFloat();
        }
    }

    std::vector<TSettlementRow> Rows()
    {
        QHash<QString, QString> names;
        if (!m_rows.empty()) {
            auto ds = Query(QStringLiteral("SELECT PRONO, NAME FROM tbProjectInfo"), {});
            const auto no = ds->FieldByName(QStringLiteral("PRONO")), name = ds->FieldByName(QStringLiteral("NAME"));
            for (; !ds->Eof(); ds->Next())
                names.insert(no.AsString().trimmed(), name.AsString());
        }
        std::vector<TSettlementRow> rows;
        rows.reserve(m_rows.size());
        for (auto &[pair, row] : m_rows) {
            row.proName = names.value(row.proNo);
            rows.push_back(row);
        }
        return rows;
    }

    db::TIntfDbOp &m_db;
    TSettlementPeriod m_period;
    QString m_proNo;
    QString m_lessorId;
    QString m_lessorName;
    std::vector<TLeaseInLine> m_lines;
    QHash<QString, int> m_lineIndex;   // lease-in number and material: the first line
    QHash<QString, double> m_returned; // lease-in number and material: returned, not yet taken off a line
    std::map<TPairKey, TSettlementRow> m_rows;
};

} // namespace

std::vector<TSettlementRow> TLeaseSettlement::Compute(db::TIntfDbOp &db, const TSettlementPeriod &period)
{
    return TSettlementRun(db, period, {}, {}, {}).Run();
}

TSettlementRow TLeaseSettlement::ComputeOne(db::TIntfDbOp &db, const TSettlementPeriod &period, const QString &proNo,
                                            const QString &lessorId, const QString &lessorName)
{
    std::vector<TSettlementRow> rows = TSettlementRun(db, period, proNo, lessorId, lessorName).Run();
    for (TSettlementRow &row : rows)
        if (row.proNo == proNo.trimmed() && row.lessorName == lessorName.trimmed() &&
            (lessorId.trimmed().isEmpty() || row.lessorId == lessorId.trimmed()))
            return row;
    TSettlementRow none;
    none.proNo = proNo.trimmed();
    none.lessorId = lessorId.trimmed();
    none.lessorName = lessorName.trimmed();
    return none;
}

shell::TProofRecord TLeaseSettlement::VoucherRequest(const TSettlementRow &row, const TSettlementPeriod &period)
{
    shell::TProofRecord request;
    request.RecName = period.Text();
    request.FeeKind = VoucherFeeKind;
    request.ProNo = row.proNo;
    request.Unt = row.lessorName;
    request.Amount = row.Charged();
    return request;
}

} // namespace senvara::lease
