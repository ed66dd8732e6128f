#include "lease/LeaseSettlement.h"

#include "DB/Engine/IntfDbOp.h"
#include "lease/LeaseRent.h"
#include "lease/LeaseTables.h"
#include "platform/data/DataSet.h"
#include "shell/ModuleInterfaces.h"
#include "toolkit/GridDecimal.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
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

namespace {

// An end date older programs stored as the zero date (1899-12-30) when there was none: an open end.
QDate EndOrOpen(const QDate &end)
{
    return end.isValid() && end <= QDate(1899, 12, 31) ? QDate() : end;
}

} // namespace

TPeriodDays DaysInPeriod(const QDate &leaseDate, const QDate &end, int calcKind, const TSettlementPeriod &period)
{
    const QDate backDate = EndOrOpen(end);
    if (!leaseDate.isValid() || !period.IsValid())
        return {};
    // a return date entered before the lease date: the lease runs between the two dates in order, as its document
    // charges it
    if (backDate.isValid() && backDate < leaseDate)
        return DaysInPeriod(backDate, leaseDate, calcKind, period);
    // an open lease runs to the period's end
    const bool open = !backDate.isValid();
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

int MonthsInPeriod(const QDate &leaseDate, const QDate &end, const TSettlementPeriod &period)
{
    const QDate backDate = EndOrOpen(end);
    if (!leaseDate.isValid() || !period.IsValid())
        return 0;
    if (backDate.isValid() && backDate < leaseDate)
        return MonthsInPeriod(backDate, leaseDate, period);
    const QDate last = backDate.isValid() ? std::min(backDate, period.to) : period.to;
    if (last < period.from || last < leaseDate)
        return 0;
    const QDate before = period.from.addDays(-1);
    return LeaseMonths(leaseDate, last) - (before > leaseDate ? LeaseMonths(leaseDate, before) : 0);
}

double SettlementCents(double amount)
{
    return amount < 0 ? -toolkit::RoundValue(2, -amount) : toolkit::RoundValue(2, amount);
}

TSettlementLine::TRate TSettlementLine::StopRate() const
{
    if (price != 0 && stopDays > 0)
        return {amount / (price * stopDays), double(stopDays), price};
    return {-1, 1, -amount};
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

// The rent of a quantity for the days, or the whole months of a line rented by the month, of a period.
double PeriodRent(int days, int months, double quantity, double dailyRent, double monthlyRent)
{
    return LeaseAmount(RentedByMonth(dailyRent, monthlyRent) ? months : days, quantity, dailyRent, monthlyRent);
}

using TPairKey = std::tuple<QString, QString, QString>; // project, lessor name, lessor identifier

// A quantity of a material out for the days first to last of the period.
struct TOutSpan {
    double quantity = 0;
    QDate first;
    QDate last;
};

// A return of a lease-in line as the settlement takes it off: the line it names (material, batch and depot of its
// lease-in), what it gives back (returned and compensated), the days it is itself charged for, its rent.
struct TReturnTaken {
    std::tuple<QDate, QString, int, QString> order; // return date, number, line sequence and identifier
    QString sourceNo;
    QString resId;
    QString batchNo;
    QString libNo;
    double quantity = 0;
    TPeriodDays days;
    double rent = 0;
    int line = -1; // its settlement line (m_returnLines), by line only
};

// A lease-in line: its rent in the period, what of it is out on which days, what its stops charge back.
struct TLeaseInLine {
    QString id;
    int seq = 0;
    QString recNo;
    QString resId;
    QString batchNo;
    QString libNo;
    TPairKey pair;
    double quantity = 0;
    double daily = 0;
    double monthly = 0;
    QDate lease, back;
    int calcKind = 0;
    TPeriodDays days;
    int months = 0;
    double returned = 0;     // what the returns took off it
    double rent = 0;         // its rent and its returns' in the period
    double stopFee = 0;      // what its stops charge back
    double quantityDays = 0; // the stopped quantity × days charged back
    int stopDays = 0;        // the stopped days of the period
    std::vector<TOutSpan> spans;

    double OutOn(const QDate &day) const
    {
        double out = 0;
        for (const TOutSpan &span : spans)
            if (day >= span.first && day <= span.last)
                out += span.quantity;
        return out;
    }
    bool Names(const QString &batch, const QString &depot) const { return batchNo == batch && libNo == depot; }
};

// The lines of a lease-in whose rent is whole thousandths, summed (LoadWholeLines).
struct TWholeLines {
    TPairKey pair;
    int days = 0;
    int months = 0;
    double dayRent = 0;   // Σ quantity × daily rent
    double monthRent = 0; // Σ quantity × monthly rent of the lines rented by the month
};

// Whose lease documents a run settles.
enum class TLessorScope {
    Every,  // every project and lessor
    Row,    // one row: the project, the lessor's name and its identifier (blank: a lessor stored without one)
    Lessor, // a lessor of the project: by its identifier where a document has one, else by its name (a lessor
            // without an identifier: by its name alone)
    Project // every lessor of the project
};

class TSettlementRun {
public:
    // lines: the settlement line by line, for its lines
    TSettlementRun(db::TIntfDbOp &db, const TSettlementPeriod &period, TLessorScope scope, const QString &proNo = {},
                   const QString &lessorId = {}, const QString &lessorName = {}, bool lines = false)
        : m_db(db), m_period(period), m_scope(scope), m_proNo(proNo.trimmed()), m_lessorId(lessorId.trimmed()),
          m_lessorName(lessorName.trimmed()), m_byLine(lines)
    {}

    std::vector<TSettlementRow> Run()
    {
        if (!m_period.IsValid())
            return {};
        if (!m_byLine)
            LoadWholeLines();
        LoadLeaseIns();
        LoadReturns();
        TakeReturnsOff();
        ChargeUnreturned();
        LoadStops();
        LoadFees();
        return Rows();
    }

private:
    // The narrowing of the run's scope: the lease document header's columns under the alias.
    QString PairFilter(const QString &alias, QVariantList &params) const
    {
        if (m_scope == TLessorScope::Every)
            return {};
        const QString id = alias + QStringLiteral(".SUPPLIERSID"), name = alias + QStringLiteral(".SUPPLIERSNAME");
        const QString noId = QStringLiteral("COALESCE(TRIM(") + id + QStringLiteral("),'')=''");
        QString sql = QStringLiteral(" AND ") + alias + QStringLiteral(".PRONO=?");
        params << m_proNo;
        switch (m_scope) {
        case TLessorScope::Row:
            // the row's key is trimmed (Row): so are the stored columns it is held against
            sql += QStringLiteral(" AND TRIM(") + name + QStringLiteral(")=? AND ");
            params << m_lessorName;
            if (m_lessorId.isEmpty())
                return sql + noId;
            params << m_lessorId;
            return sql + QStringLiteral("TRIM(") + id + QStringLiteral(")=?");
        case TLessorScope::Lessor:
            return sql + QStringLiteral(" AND ") + LessorCondition(id, name, m_lessorId, m_lessorName, params);
        default: return sql;
        }
    }
    // Lease documents that may have days in the period: leased before its end and not returned before its start
    // (no return date, or the zero date older programs stored for none, is open: EndOrOpen), or, with a return date
    // before the lease date, between those two dates in order.
    QString Overlap(const QString &alias, QVariantList &params) const
    {
        const QVariant end = m_period.to.addDays(1).startOfDay(), start = m_period.from.startOfDay(),
                       dated = QDate(1900, 1, 1).startOfDay();
        params << end << dated << start << dated << end << start;
        const QString lease = alias + QStringLiteral(".LEASEDATE"), back = alias + QStringLiteral(".BACKDATE");
        return QStringLiteral("((") + lease + QStringLiteral("<? AND (") + back + QStringLiteral(" IS NULL OR ") +
               back + QStringLiteral("<? OR ") + back + QStringLiteral(">=?)) OR (") + back +
               QStringLiteral(">=? AND ") + back + QLatin1Char('<') + lease + QStringLiteral(" AND ") + back +
               QStringLiteral("<? AND ") + lease + QStringLiteral(">=?))");
    }
    // Lease-ins that may have days in the period themselves or through a return of theirs (the returns read once,
    // not per lease-in).
    QString LeaseInFilter(const QString &alias, QVariantList &params) const
    {
        QString sql = QStringLiteral(" AND (") + Overlap(alias, params);
        params << int(lkLeaseInReturn);
        sql += QStringLiteral(" OR ") + alias +
               QStringLiteral(".RECNO IN (SELECT LR.SOURCENO FROM tbLeaseDetail LR JOIN tbLease LRH ON "
                              "LRH.RECNO=LR.RECNO WHERE LRH.RECKIND=? AND ") +
               Overlap(QStringLiteral("LRH"), params) + QStringLiteral("))");
        return sql + PairFilter(alias, params);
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

    // Whether a return names the lease-in line D of the lease-in H.
    static QString Returned(QVariantList &params)
    {
        params << int(lkLeaseInReturn);
        return QStringLiteral(" EXISTS (SELECT 1 FROM tbLeaseDetail R JOIN tbLease RH ON RH.RECNO=R.RECNO WHERE "
                              "RH.RECKIND=? AND R.SOURCENO=H.RECNO AND R.RESID=D.RESID)");
    }
    // Whether a stop stops the material of the lease-in line D of the lease-in H.
    static QString Stopped()
    {
        return QStringLiteral(" EXISTS (SELECT 1 FROM tbLeaseStopDetail T WHERE T.LEASENO=H.RECNO AND "
                              "T.RESID=D.RESID)");
    }
    // Whether the line D's rent is a whole number of thousandths for any number of days or months: its quantity, its
    // rents and their products are, so that its amount needs no rounding and the database may add it up with others.
    static QString Thousandths()
    {
        const auto whole = [](const QString &value) -> QString {
            return QStringLiteral("ABS((") + value + QStringLiteral(")*1000-ROUND((") + value +
                   QStringLiteral(")*1000))<0.000001");
        };
        const QString q = QStringLiteral("COALESCE(D.QUANTITY,0)"), day = QStringLiteral("COALESCE(D.DAILYRENT,0)"),
                      month = QStringLiteral("COALESCE(D.MONTHLYRENT,0)");
        return QStringLiteral(" (") + whole(q) + QStringLiteral(" AND ") + whole(day) + QStringLiteral(" AND ") +
               whole(month) + QStringLiteral(" AND ") + whole(q + QLatin1Char('*') + day) + QStringLiteral(" AND ") +
               whole(q + QLatin1Char('*') + month) + QLatin1Char(')');
    }

    // The lines whose rent is whole thousandths, summed per lease-in by the database: those nothing returned or
    // stopped are all charged for the lease-in's days (a line rented by the month for the months completed in the
    // period), and their sum is what their amounts, each rounded on its own, add up to. The lines returned or
    // stopped are read one by one as well (LoadLeaseIns) and taken off these sums there.
    void LoadWholeLines()
    {
        QVariantList params{int(lkLeaseIn)};
        QString sql = QStringLiteral(
            "SELECT H.RECNO AS RECNO, H.PRONO AS PRONO, H.SUPPLIERSID AS SUPPLIERSID, H.SUPPLIERSNAME AS "
            "SUPPLIERSNAME, H.LEASEDATE AS LEASEDATE, H.BACKDATE AS BACKDATE, H.CALCKIND AS CALCKIND, "
            "SUM(CASE WHEN COALESCE(D.DAILYRENT,0)<>0 OR COALESCE(D.MONTHLYRENT,0)=0 THEN "
            "COALESCE(D.QUANTITY,0)*COALESCE(D.DAILYRENT,0) ELSE 0 END) AS DAYRENT, "
            "SUM(CASE WHEN COALESCE(D.DAILYRENT,0)=0 THEN COALESCE(D.QUANTITY,0)*"
            "COALESCE(D.MONTHLYRENT,0) ELSE 0 END) AS MONTHRENT FROM tbLease H JOIN tbLeaseDetail D "
            "ON D.RECNO=H.RECNO WHERE H.RECKIND=? AND ");
        sql += Overlap(QStringLiteral("H"), params);
        sql += PairFilter(QStringLiteral("H"), params);
        sql += QStringLiteral(" AND") + Thousandths();
        // grouped by the header's key: its other columns follow from it, and the engine sorts the lines by one short
        // column, not by seven
        sql += QStringLiteral(" GROUP BY H.ID");
        auto ds = Query(sql, params);
        const auto f = [&](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
        const auto recNo = f("RECNO"), proNo = f("PRONO"), lessorId = f("SUPPLIERSID"), lessor = f("SUPPLIERSNAME"),
                   leaseDate = f("LEASEDATE"), backDate = f("BACKDATE"), calcKind = f("CALCKIND"),
                   dayRent = f("DAYRENT"), monthRent = f("MONTHRENT");
        for (; !ds->Eof(); ds->Next()) {
            const QDate lease = leaseDate.AsDateTime().date(), back = backDate.AsDateTime().date();
            TWholeLines whole;
            whole.pair = {proNo.AsString().trimmed(), lessor.AsString().trimmed(), lessorId.AsString().trimmed()};
            whole.days = DaysInPeriod(lease, back, calcKind.AsInteger(), m_period).days;
            whole.months = MonthsInPeriod(lease, back, m_period);
            whole.dayRent = dayRent.AsFloat();
            whole.monthRent = monthRent.AsFloat();
            m_whole.insert(recNo.AsString().trimmed(), whole);
        }
    }

    // The sums of the whole lines less the returned and stopped ones, each lease-in's for its days.
    void ChargeWholeLines()
    {
        for (const TWholeLines &whole : std::as_const(m_whole)) {
            if (whole.days <= 0 && whole.months <= 0)
                continue;
            // whole thousandths already: the rounding only takes off the sum's floating-point error
            Row(whole.pair).rent += toolkit::RoundValue(3, whole.days * whole.dayRent) +
                                    toolkit::RoundValue(3, whole.months * whole.monthRent);
        }
    }

    // The other lease-in lines with days in the period or a return in it (every one, line by line), settled one by
    // one: each line's rent is rounded on its own and the row adds them up, as the lines, the rent bill and
    // "租赁明细" show them.
    void LoadLeaseIns()
    {
        if (m_byLine) {
            LoadLeaseInLines([](QVariantList &) -> QString { return QString(); });
            return;
        }
        // the lines a return names, those of a stopped material, and the others the database did not add up: each
        // condition a query of its own, so that the database joins it rather than testing it line by line (a line
        // read twice is taken once)
        LoadLeaseInLines([](QVariantList &params) -> QString { return QStringLiteral(" AND") + Returned(params); });
        LoadLeaseInLines([](QVariantList &) -> QString {
            return QStringLiteral(" AND (") + Stopped() + QStringLiteral(" OR NOT") + Thousandths() + QLatin1Char(')');
        });
        ChargeWholeLines();
    }

    void LoadLeaseInLines(const std::function<QString(QVariantList &)> &condition)
    {
        QVariantList params{int(lkLeaseIn)};
        QString sql =
            QStringLiteral("SELECT H.RECNO AS RECNO, H.PRONO AS PRONO, H.SUPPLIERSID AS SUPPLIERSID, "
                           "H.SUPPLIERSNAME AS SUPPLIERSNAME, H.LEASEDATE AS LEASEDATE, H.BACKDATE AS BACKDATE, "
                           "H.CALCKIND AS CALCKIND, D.ID AS ID, D.SEQ AS SEQ, D.RESID AS RESID, D.BATCHNO AS BATCHNO, "
                           "D.LIBNO AS LIBNO, D.QUANTITY AS QUANTITY, D.DAILYRENT AS DAILYRENT, D.MONTHLYRENT AS "
                           "MONTHLYRENT, CASE WHEN") +
            Thousandths() +
            QStringLiteral(" THEN 1 ELSE 0 END AS WHOLE FROM tbLease H JOIN tbLeaseDetail D ON D.RECNO=H.RECNO WHERE "
                           "H.RECKIND=?");
        sql += LeaseInFilter(QStringLiteral("H"), params);
        sql += condition(params);
        // by line: as the lease-ins were dated, for the reader
        sql += m_byLine ? QStringLiteral(" ORDER BY H.LEASEDATE, H.RECNO, D.SEQ, D.ID")
                        : QStringLiteral(" ORDER BY H.RECNO, D.SEQ, D.ID");
        auto ds = Query(sql, params);
        const auto f = [&](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
        const auto recNo = f("RECNO"), proNo = f("PRONO"), lessorId = f("SUPPLIERSID"), lessor = f("SUPPLIERSNAME"),
                   leaseDate = f("LEASEDATE"), backDate = f("BACKDATE"), calcKind = f("CALCKIND"), resId = f("RESID"),
                   qty = f("QUANTITY"), daily = f("DAILYRENT"), monthly = f("MONTHLYRENT"), id = f("ID"),
                   seq = f("SEQ"), batchNo = f("BATCHNO"), libNo = f("LIBNO"), whole = f("WHOLE");
        for (; !ds->Eof(); ds->Next()) {
            if (m_lineIds.contains(id.AsString()))
                continue;
            m_lineIds.insert(id.AsString());
            TLeaseInLine line;
            line.id = id.AsString().trimmed();
            line.seq = seq.AsInteger();
            line.recNo = recNo.AsString().trimmed();
            line.resId = resId.AsString().trimmed();
            line.batchNo = batchNo.AsString().trimmed();
            line.libNo = libNo.AsString().trimmed();
            line.pair = {proNo.AsString().trimmed(), lessor.AsString().trimmed(), lessorId.AsString().trimmed()};
            line.quantity = qty.AsFloat();
            line.daily = daily.AsFloat();
            line.monthly = monthly.AsFloat();
            line.lease = leaseDate.AsDateTime().date();
            line.back = backDate.AsDateTime().date();
            line.calcKind = calcKind.AsInteger();
            if (whole.AsInteger() == 1 && !m_byLine) {
                // settled here: off the lease-in's sum of whole lines (as that sum's CASEs count it)
                const auto sum = m_whole.find(line.recNo);
                if (sum != m_whole.end()) {
                    if (line.daily != 0 || line.monthly == 0)
                        sum->dayRent -= line.quantity * line.daily;
                    if (line.daily == 0)
                        sum->monthRent -= line.quantity * line.monthly;
                }
            }
            line.days = DaysInPeriod(line.lease, line.back, line.calcKind, m_period);
            line.months = MonthsInPeriod(line.lease, line.back, m_period);
            // the lines of a material of a lease-in in their order (a line read by a later query among them)
            std::vector<int> &ofMaterial = m_linesOf[LineKey(line.recNo, line.resId)];
            const auto before = [&](int other) {
                const TLeaseInLine &o = m_lines[size_t(other)];
                return std::tie(line.seq, line.id) < std::tie(o.seq, o.id);
            };
            ofMaterial.insert(std::find_if(ofMaterial.begin(), ofMaterial.end(), before), int(m_lines.size()));
            m_lines.push_back(std::move(line));
        }
    }

    static QString LineKey(const QString &recNo, const QString &resId) { return recNo + QChar(0x1f) + resId; }

    // Every return of a lease-in settled line by line, whatever the return's date: it pays for its own dates in the
    // period (TakeReturnsOff then takes its quantity off the line it returns).
    void LoadReturns()
    {
        QVariantList params{int(lkLeaseInReturn), int(lkLeaseIn)};
        QString sql = QStringLiteral(
            "SELECT H.RECNO AS RECNO, D.ID AS ID, D.SEQ AS SEQ, D.SOURCENO AS SOURCENO, D.RESID AS RESID, "
            "D.BATCHNO AS BATCHNO, "
            "D.LIBNO AS LIBNO, D.QUANTITY AS QUANTITY, D.COMPENSATIONQTY AS COMPENSATIONQTY, "
            "D.DAILYRENT AS DAILYRENT, D.MONTHLYRENT AS MONTHLYRENT, D.REPAIR AS REPAIR, D.REPAIRQTY AS "
            "REPAIRQTY, D.COMPENSATION AS COMPENSATION, H.LEASEDATE AS LEASEDATE, H.BACKDATE AS "
            "BACKDATE, H.CALCKIND AS CALCKIND FROM tbLease H JOIN tbLeaseDetail D ON D.RECNO=H.RECNO "
            "JOIN tbLease S ON S.RECNO=D.SOURCENO WHERE H.RECKIND=? AND S.RECKIND=?");
        sql += LeaseInFilter(QStringLiteral("S"), params);
        auto ds = Query(sql, params);
        const auto f = [&](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
        const auto recNo = f("RECNO"), id = f("ID"), seq = f("SEQ"), source = f("SOURCENO"), resId = f("RESID"),
                   batchNo = f("BATCHNO"), libNo = f("LIBNO"), qty = f("QUANTITY"), compQty = f("COMPENSATIONQTY"),
                   daily = f("DAILYRENT"), monthly = f("MONTHLYRENT"), repair = f("REPAIR"), repairQty = f("REPAIRQTY"),
                   comp = f("COMPENSATION"), leaseDate = f("LEASEDATE"), backDate = f("BACKDATE"),
                   calcKind = f("CALCKIND");
        for (; !ds->Eof(); ds->Next()) {
            TReturnTaken taken;
            taken.order = {backDate.AsDateTime().date(), recNo.AsString().trimmed(), seq.AsInteger(),
                           id.AsString().trimmed()};
            taken.sourceNo = source.AsString().trimmed();
            taken.resId = resId.AsString().trimmed();
            const auto found = m_linesOf.constFind(LineKey(taken.sourceNo, taken.resId));
            if (found == m_linesOf.constEnd())
                continue; // a material the lease-in never had
            taken.batchNo = batchNo.AsString().trimmed();
            taken.libNo = libNo.AsString().trimmed();
            taken.quantity = qty.AsFloat() + compQty.AsFloat();
            const QDate lease = leaseDate.AsDateTime().date(), back = backDate.AsDateTime().date();
            taken.days = DaysInPeriod(lease, back, calcKind.AsInteger(), m_period);
            const int months = MonthsInPeriod(lease, back, m_period);
            const bool dated = InPeriod(back);
            taken.rent = PeriodRent(taken.days.days, months, taken.quantity, daily.AsFloat(), monthly.AsFloat());
            if (taken.days.days > 0 || months > 0 || dated) {
                TSettlementRow &row = Row(m_lines[size_t(found->front())].pair);
                row.rent += taken.rent;
                if (dated) {
                    row.repair += repair.AsFloat() * repairQty.AsFloat();
                    row.compensation += comp.AsFloat() * compQty.AsFloat();
                }
            }
            if (m_byLine && (taken.days.days > 0 || months > 0 || dated)) {
                TSettlementLine l;
                l.kind = TSettlementLine::Return;
                l.recNo = recNo.AsString().trimmed();
                l.sourceNo = taken.sourceNo;
                l.resId = taken.resId;
                l.leaseDate = lease;
                l.backDate = back;
                l.calcKind = calcKind.AsInteger();
                l.quantity = taken.quantity;
                l.byMonth = RentedByMonth(daily.AsFloat(), monthly.AsFloat());
                l.periods = l.byMonth ? months : taken.days.days;
                l.price = LineRent(daily.AsFloat(), monthly.AsFloat());
                l.amount = taken.rent;
                if (dated) {
                    l.repairQty = repairQty.AsFloat();
                    l.repair = repair.AsFloat();
                    l.compensationQty = compQty.AsFloat();
                    l.compensation = comp.AsFloat();
                }
                taken.line = int(m_returnLines.size());
                m_returnLines.push_back(std::move(l));
            }
            m_returns.push_back(std::move(taken));
        }
        // in the order they were returned: the first return takes its line first (sorted here: an ORDER BY lets the
        // file engine choose a far slower plan for the join)
        std::stable_sort(m_returns.begin(), m_returns.end(),
                         [](const TReturnTaken &a, const TReturnTaken &b) { return a.order < b.order; });
    }

    // Each return comes off the line of its lease-in it returns: the line of its material, batch and depot (several
    // such lines in their order). What no such line can take (a return stored without its line's depot or batch, or
    // more than that line leased) comes off the lease-in's other lines of its material in their order, as far as
    // they are not returned; what is left then takes nothing off and is charged its own days alone. The quantity
    // taken off a line is out on the return's days, for what the line's stops can charge back.
    void TakeReturnsOff()
    {
        const auto take = [&](TReturnTaken &r, double &left, const std::function<bool(const TLeaseInLine &)> &fits) {
            const auto lines = m_linesOf.constFind(LineKey(r.sourceNo, r.resId));
            if (lines == m_linesOf.constEnd())
                return;
            for (int index : *lines) {
                TLeaseInLine &line = m_lines[size_t(index)];
                const double room = std::max(0.0, line.quantity) - line.returned;
                if (left <= 0 || room <= 0 || !fits(line))
                    continue;
                const double taken = std::min(room, left);
                left -= taken;
                line.returned += taken;
                if (r.quantity > 0)
                    line.rent += r.rent * taken / r.quantity;
                if (r.days.days > 0)
                    line.spans.push_back({taken, r.days.first, r.days.last});
                if (r.line >= 0 && !m_returnUnder.contains(r.line))
                    ListUnder(r.line, index);
            }
        };
        std::vector<double> left;
        left.reserve(m_returns.size());
        for (TReturnTaken &r : m_returns) {
            left.push_back(r.quantity);
            take(r, left.back(), [&](const TLeaseInLine &line) { return line.Names(r.batchNo, r.libNo); });
        }
        for (size_t i = 0; i < m_returns.size(); ++i) {
            TReturnTaken &r = m_returns[i];
            take(r, left[i], [](const TLeaseInLine &) { return true; });
            // a return no line took: shown under the first line of its material
            if (r.line >= 0 && !m_returnUnder.contains(r.line))
                ListUnder(r.line, m_linesOf.constFind(LineKey(r.sourceNo, r.resId))->front());
        }
    }

    void ListUnder(int returnLine, int leaseInLine)
    {
        m_returnUnder.insert(returnLine, leaseInLine);
        m_listsReturns.insert(leaseInLine);
    }

    // The part of each line no return took, for the lease-in's days.
    void ChargeUnreturned()
    {
        for (TLeaseInLine &line : m_lines) {
            const double rest = line.quantity - line.returned;
            if (m_byLine)
                AddLineOf(line, rest);
            if (line.days.days <= 0 && line.months <= 0)
                continue;
            const double rent = PeriodRent(line.days.days, line.months, rest, line.daily, line.monthly);
            Row(line.pair).rent += rent;
            line.rent += rent;
            if (line.days.days > 0 && rest > 0)
                line.spans.push_back({rest, line.days.first, line.days.last});
        }
    }

    // The stops: a stop line names the lease-in line it stops by its lease-in, material and depot (several such
    // lines: in their order; none: the lease-in's lines of its material in their order). Each stopped day of the
    // period it takes its quantity, but no more than is out that day, off those lines and charges each line's part
    // back at that line's daily rent; all the stops of a line together no more than the line's rent.
    void LoadStops()
    {
        QVariantList params{m_period.to.addDays(1).startOfDay(), int(lkLeaseIn)};
        QString sql = QStringLiteral(
            "SELECT A.LEASENO AS LEASENO, A.RESID AS RESID, A.LIBNO AS LIBNO, A.QUANTITY AS QUANTITY, A.BEGINDATE AS "
            "BEGINDATE, A.ENDDATE AS ENDDATE FROM tbLeaseStopDetail A JOIN tbLease S ON S.RECNO=A.LEASENO WHERE "
            "A.BEGINDATE<? AND S.RECKIND=?");
        sql += LeaseInFilter(QStringLiteral("S"), params);
        auto ds = Query(sql, params);
        const auto f = [&](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
        const auto leaseNo = f("LEASENO"), resId = f("RESID"), libNo = f("LIBNO"), qty = f("QUANTITY"),
                   begin = f("BEGINDATE"), end = f("ENDDATE");
        for (; !ds->Eof(); ds->Next()) {
            // a stopped material's lines were read one by one (the same filter): a stop of a material the lease-in
            // never had is none
            const auto found = m_linesOf.constFind(LineKey(leaseNo.AsString().trimmed(), resId.AsString().trimmed()));
            if (found == m_linesOf.constEnd())
                continue;
            // the stop's first day counts, its last does not ("记头不记尾"); open: to the period's end
            const TPeriodDays days = DaysInPeriod(begin.AsDateTime().date(), end.AsDateTime().date(), 1, m_period);
            if (days.days <= 0)
                continue;
            const QString depot = libNo.AsString().trimmed();
            std::vector<int> lines;
            std::copy_if(found->cbegin(), found->cend(), std::back_inserter(lines),
                         [&](int index) { return m_lines[size_t(index)].libNo == depot; });
            if (lines.empty())
                lines = *found;
            const double stopped = toolkit::RoundValue(3, std::max(0.0, qty.AsFloat()));
            std::vector<double> quantityDays(lines.size(), 0.0);
            for (QDate day = days.first; day <= days.last; day = day.addDays(1)) {
                double left = stopped;
                for (size_t i = 0; i < lines.size() && left > 0; ++i) {
                    const double taken = std::min(left, m_lines[size_t(lines[i])].OutOn(day));
                    quantityDays[i] += taken;
                    left -= taken;
                }
            }
            for (size_t i = 0; i < lines.size(); ++i) {
                if (quantityDays[i] <= 0)
                    continue;
                TLeaseInLine &line = m_lines[size_t(lines[i])];
                line.stopFee += LeaseAmount(quantityDays[i], 1, line.daily, 0);
                line.quantityDays += quantityDays[i];
                line.stopDays += days.days;
            }
        }
        for (const TLeaseInLine &line : m_lines) {
            if (line.stopFee <= 0)
                continue;
            const double charged = std::min(line.stopFee, line.rent);
            Row(line.pair).stopFee += charged;
            if (m_byLine) {
                TSettlementLine l;
                l.kind = TSettlementLine::Stop;
                l.recNo = line.recNo;
                l.resId = line.resId;
                l.periods = line.quantityDays;
                l.stopDays = line.stopDays;
                l.price = line.daily;
                l.amount = -charged;
                m_stopLines.push_back(std::move(l));
            }
        }
    }

    // The fees of every lease document of a pair that leased in, dated in the period (a return by its return date,
    // a fee of the other lease fees by that document's date), a row made for a pair with no rent.
    void LoadFees()
    {
        // every lease document of a project and lessor that leased in, as the summary counts them (a lessor is its
        // identifier: a document under another spelling of it counts)
        QVariantList params{int(lkLeaseIn)};
        const QString sql =
            QStringLiteral("SELECT H.PRONO AS PRONO, H.SUPPLIERSID AS SUPPLIERSID, H.SUPPLIERSNAME AS SUPPLIERSNAME, "
                           "H.RECKIND AS RECKIND, H.LEASEDATE AS LEASEDATE, H.BACKDATE AS BACKDATE, F.TOTAL AS TOTAL, "
                           "F.FEEDATE AS FEEDATE FROM tbLease H JOIN ") +
            LeaseDocumentFees() +
            QStringLiteral(" F ON F.LEASENO=H.RECNO WHERE EXISTS (SELECT 1 FROM tbLease P WHERE P.RECKIND=? AND "
                           "P.PRONO=H.PRONO AND ") +
            SameLessorCondition(QStringLiteral("P.SUPPLIERSID"), QStringLiteral("P.SUPPLIERSNAME"),
                                QStringLiteral("H.SUPPLIERSID"), QStringLiteral("H.SUPPLIERSNAME")) +
            QStringLiteral(")") + PairFilter(QStringLiteral("H"), params);
        auto ds = Query(sql, params);
        const auto proNo = ds->FieldByName(QStringLiteral("PRONO")),
                   lessorId = ds->FieldByName(QStringLiteral("SUPPLIERSID")),
                   lessor = ds->FieldByName(QStringLiteral("SUPPLIERSNAME")),
                   kind = ds->FieldByName(QStringLiteral("RECKIND")),
                   leaseDate = ds->FieldByName(QStringLiteral("LEASEDATE")),
                   backDate = ds->FieldByName(QStringLiteral("BACKDATE")),
                   feeDate = ds->FieldByName(QStringLiteral("FEEDATE")),
                   total = ds->FieldByName(QStringLiteral("TOTAL"));
        for (; !ds->Eof(); ds->Next()) {
            const bool isReturn = kind.AsInteger() == lkLeaseInReturn || kind.AsInteger() == lkLeaseOutReturn;
            const QDate day =
                !feeDate.IsNull() ? feeDate.AsDateTime().date() : (isReturn ? backDate : leaseDate).AsDateTime().date();
            if (InPeriod(day))
                Row({proNo.AsString().trimmed(), lessor.AsString().trimmed(), lessorId.AsString().trimmed()})
                    .otherFee += total.AsFloat();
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

public:
    // The lines of the run by line: each lease-in line with days in the period or a return, the returns it took after
    // it, then the stops; with the materials' texts.
    std::vector<TSettlementLine> Lines()
    {
        QHash<int, std::vector<int>> under; // lease-in line: its returns' lines
        for (int r = 0; r < int(m_returnLines.size()); ++r)
            under[m_returnUnder.value(r)].push_back(r);
        std::vector<TSettlementLine> lines;
        for (const auto &[index, l] : m_leaseInLines) {
            lines.push_back(l);
            for (int r : under.value(index))
                lines.push_back(m_returnLines[size_t(r)]);
        }
        for (const TSettlementLine &l : m_stopLines)
            lines.push_back(l);
        NameMaterials(lines);
        return lines;
    }

private:
    void AddLineOf(const TLeaseInLine &line, double rest)
    {
        TSettlementLine l;
        l.kind = TSettlementLine::LeaseIn;
        l.recNo = line.recNo;
        l.resId = line.resId;
        l.leaseDate = line.lease;
        l.backDate = line.back;
        l.calcKind = line.calcKind;
        l.quantity = rest;
        l.byMonth = RentedByMonth(line.daily, line.monthly);
        l.periods = l.byMonth ? line.months : line.days.days;
        l.price = LineRent(line.daily, line.monthly);
        l.amount = l.periods > 0 ? PeriodRent(line.days.days, line.months, rest, line.daily, line.monthly) : 0;
        const int index = int(&line - m_lines.data());
        if (l.periods > 0 || m_listsReturns.contains(index))
            m_leaseInLines.emplace_back(index, std::move(l));
    }

    void NameMaterials(std::vector<TSettlementLine> &lines)
    {
        QSet<QString> ids;
        for (const TSettlementLine &l : lines)
            ids.insert(l.resId);
        QHash<QString, QStringList> texts;
        const QStringList all(ids.cbegin(), ids.cend());
        for (qsizetype at = 0; at < all.size(); at += 200) {
            const QStringList part = all.mid(at, 200);
            QVariantList params;
            for (const QString &id : part)
                params << id;
            QStringList marks(part.size(), QStringLiteral("?"));
            auto ds = Query(QStringLiteral("SELECT ID, RESNO, NAME, SPEC, UNT FROM tbResource WHERE ID IN (") +
                                marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                            params);
            for (; !ds->Eof(); ds->Next())
                texts.insert(
                    ds->Value(QStringLiteral("ID")).toString().trimmed(),
                    {ds->Value(QStringLiteral("RESNO")).toString(), ds->Value(QStringLiteral("NAME")).toString(),
                     ds->Value(QStringLiteral("SPEC")).toString(), ds->Value(QStringLiteral("UNT")).toString()});
        }
        for (TSettlementLine &l : lines) {
            const QStringList t = texts.value(l.resId, {QString(), QString(), QString(), QString()});
            l.resNo = t[0];
            l.name = t[1];
            l.spec = t[2];
            l.unt = t[3];
        }
    }

    db::TIntfDbOp &m_db;
    TSettlementPeriod m_period;
    TLessorScope m_scope;
    QString m_proNo;
    QString m_lessorId;
    QString m_lessorName;
    bool m_byLine = false;
    QHash<QString, TWholeLines> m_whole; // lease-in number: its whole lines' sums
    QSet<QString> m_lineIds;             // the lines read one by one
    std::vector<TLeaseInLine> m_lines;
    QHash<QString, std::vector<int>> m_linesOf; // lease-in number and material: its lines in their order
    std::vector<TReturnTaken> m_returns;
    std::vector<std::pair<int, TSettlementLine>> m_leaseInLines; // the lease-in line and its settlement line
    std::vector<TSettlementLine> m_returnLines;
    QHash<int, int> m_returnUnder; // a return's settlement line: the lease-in line it is listed under
    QSet<int> m_listsReturns;      // the lease-in lines returns are listed under
    std::vector<TSettlementLine> m_stopLines;
    std::map<TPairKey, TSettlementRow> m_rows;
};

} // namespace

std::vector<TSettlementRow> TLeaseSettlement::Compute(db::TIntfDbOp &db, const TSettlementPeriod &period)
{
    return TSettlementRun(db, period, TLessorScope::Every).Run();
}

TSettlementRow TLeaseSettlement::ComputeOne(db::TIntfDbOp &db, const TSettlementPeriod &period, const QString &proNo,
                                            const QString &lessorId, const QString &lessorName)
{
    TSettlementRow one;
    one.proNo = proNo.trimmed();
    one.lessorId = lessorId.trimmed();
    one.lessorName = lessorName.trimmed();
    for (TSettlementRow &row : TSettlementRun(db, period, TLessorScope::Row, proNo, lessorId, lessorName).Run())
        if (row.proNo == one.proNo && row.lessorName == one.lessorName && row.lessorId == one.lessorId)
            return row;
    return one;
}

std::vector<TSettlementLine> TLeaseSettlement::Lines(db::TIntfDbOp &db, const TSettlementPeriod &period,
                                                     const QString &proNo, const QString &lessorId,
                                                     const QString &lessorName)
{
    TSettlementRun run(db, period, TLessorScope::Row, proNo, lessorId, lessorName, true);
    run.Run();
    return run.Lines();
}

std::vector<TSettlementLine> TLeaseSettlement::LessorLines(db::TIntfDbOp &db, const TSettlementPeriod &period,
                                                           const QString &proNo, const QString &lessorId,
                                                           const QString &lessorName)
{
    TSettlementRun run(db, period, TLessorScope::Lessor, proNo, lessorId, lessorName, true);
    run.Run();
    return run.Lines();
}

std::vector<TSettlementLine> TLeaseSettlement::ProjectLines(db::TIntfDbOp &db, const TSettlementPeriod &period,
                                                            const QString &proNo)
{
    TSettlementRun run(db, period, TLessorScope::Project, proNo, {}, {}, true);
    run.Run();
    return run.Lines();
}

shell::TProofRecord TLeaseSettlement::VoucherRequest(const TSettlementRow &row, const TSettlementPeriod &period)
{
    shell::TProofRecord request;
    request.RecName = period.Text();
    request.FeeKind = VoucherFeeKind;
    request.ProNo = row.proNo;
    request.Unt = row.lessorName;
    request.UntID = row.lessorId; // the row's lessor, for the question whether its voucher was made already
    request.Amount = SettlementCents(row.Charged());
    return request;
}

} // namespace senvara::lease
