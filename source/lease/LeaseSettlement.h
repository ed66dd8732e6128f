#pragma once
// The lease settlement: what each lessor is owed per project for a settlement period, from the lease-in documents,
// their returns, the lease stops, the fees and the repairs and compensations of the returns. Read-only over the
// lease tables; the one write is the fee voucher the clerk asks for ("生成租赁费用凭证").
//
// The rules, all on the lease documents' day count (LeaseRent.h):
//   Days in a period. A lease charges the days from its lease date to its return date by its calculation kind; a
//   settlement period charges those of them that fall inside it. A period boundary that cuts the lease counts
//   as a charged day on both sides, so two consecutive periods charge together exactly what one period over both
//   charges (never a day twice, never a day lost). A lease-in without a return date runs to the period's end.
//   Lease-in lines. The part of a line not yet returned is charged for the lease-in's days in the period; every
//   return of that line, whatever its date, takes its quantity and its compensated quantity off that part, and is
//   itself charged for the days of its own dates in the period at its own rent, also when it is dated after the
//   lease-in's return date. A return line names its line as the return form and its check do: the lease-in
//   (SOURCENO), the material, the batch and the depot; lines of a lease-in that share all three give back in their
//   order. What no such line can take (a return stored without the depot or batch of a line of its lease-in) comes
//   off the lease-in's lines of its material in their order as far as they are not returned; what is left then is
//   charged its own days only. A line rented by the month is charged the whole months completed in the period
//   (MonthsInPeriod).
//   Stops. A stop line names the lease-in line it stops by the lease-in (LEASENO), the material and the depot (no
//   line of that depot: the lease-in's lines of the material, in their order). It charges back, at that line's
//   daily rent, each of its stopped days in the period (its begin day counted, its end day not; an open stop runs
//   to the period's end) that the line is charged for, for its quantity but never more than is still out of the
//   line that day; what the stops of a line charge back never exceeds that line's rent in the period, so a stop
//   never reduces another line's rent.
//   Lessors. A row is one project and one lessor as its documents name it (name and identifier; a lessor stored
//   without an identifier is a lessor of its own). A rent bill's lessor is its identifier: the lease-ins that carry
//   it, whatever name they were stored under, and those of its name that carry none; a bill without an identifier
//   knows its lessor by the name alone (LessorLines).
//   Rounding. Each line's rent (and each stop's) is rounded on its own and a row adds them up, so the row, its
//   lines ("租赁明细") and a rent bill of them show the same figure.
//   Fees, repairs and compensations count in the period in which their document is dated (a lease document's fees
//   by its lease date, a return's by its return date, a fee of the other lease fees that names the lease document
//   (LeaseDocumentFees) by the date of that fee document; a return's repairs and compensations by its return date),
//   so they are counted once however the periods are cut; a pair with fees but no rent in the period still has a
//   row.
#include <QDate>
#include <QString>
#include <vector>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::shell {
struct TProofRecord;
}

namespace senvara::lease {

// A settlement period, both days whole.
struct TSettlementPeriod {
    QDate from;
    QDate to;
    bool IsValid() const { return from.isValid() && to.isValid() && from <= to; }
    // "yyyy-mm-dd~yyyy-mm-dd"
    QString Text() const;
};

// The days of a lease (leaseDate to backDate by calcKind; backDate invalid: open) that fall in the period, and
// the first and last of them (invalid when none).
struct TPeriodDays {
    int days = 0;
    QDate first;
    QDate last;
};
// A return date before the lease date: the lease runs between the two dates in order. No end, or the zero date
// (1899-12-30) older programs stored for none: open, to the period's end.
TPeriodDays DaysInPeriod(const QDate &leaseDate, const QDate &backDate, int calcKind, const TSettlementPeriod &period);
// The whole months of a lease rented by the month that are completed in the period: the whole months from the lease
// date to the period's last day of the lease less those to the day before the period (LeaseMonths), so the periods
// of a lease add up to the months its document charges.
int MonthsInPeriod(const QDate &leaseDate, const QDate &backDate, const TSettlementPeriod &period);

// A settlement figure to the cent, as every view of it shows it and the fee voucher asks for it: halves away from zero
// on the figure itself (100.205 is 100.21, -100.205 is -100.21), not on the text a binary double prints as.
double SettlementCents(double amount);

// One lessor of one project in a period.
struct TSettlementRow {
    QString proNo;
    QString proName;
    QString lessorId;
    QString lessorName;
    double rent = 0;         // the lines' and the returns' rent of the period, each rounded on its own
    double stopFee = 0;      // what the stops charge back
    double otherFee = 0;     // the fees dated in the period
    double repair = 0;       // repairs of the returns dated in the period
    double compensation = 0; // compensations of the returns dated in the period

    // "本次租赁费用": the rent less the stops, never below 0.
    double Charged() const;
    // "总费用": the charged rent with the fees, repairs and compensations.
    double Total() const;
};

// A line of the settlement of one project and lessor, as "租赁明细" lists it: a lease-in line with the part of it no
// return took, a return of it with its own days, or what the stops of a material of a lease-in charge back.
struct TSettlementLine {
    enum TKind { LeaseIn, Return, Stop };
    TKind kind = LeaseIn;
    QString recNo;    // the lease-in, the return, or the stopped lease-in
    QString sourceNo; // a return's lease-in
    QString resId, resNo, name, spec, unt;
    QDate leaseDate; // the document's dates and calculation kind
    QDate backDate;
    int calcKind = 0;
    double quantity = 0; // the quantity charged (a stop: none)
    bool byMonth = false;
    double periods = 0;               // the days (the months of a line rented by the month; a stop's quantity × days)
    int stopDays = 0;                 // a stop: the stopped days of the period
    double price = 0;                 // the daily or monthly rent
    double amount = 0;                // the rent of the period (a stop: what it takes back, below 0)
    double repairQty = 0, repair = 0; // a return's repairs dated in the period
    double compensationQty = 0, compensation = 0; // and compensations
    double Total() const { return amount + repairQty * repair + compensationQty * compensation; }
    // A stop as a line of rent, as "租赁明细" and the rent bill show it: its stopped days at the daily rent, the
    // quantity (below 0) what it takes back a day, so that quantity × days × rent is its amount; without a rent or
    // days, one day of −1 at what it takes back.
    struct TRate {
        double quantity = 0;
        double days = 0;
        double price = 0;
    };
    TRate StopRate() const;
};

class TLeaseSettlement {
public:
    // Every lessor and project with a lease-in line or a fee charged in the period, ordered by project and lessor.
    // Raises db::EDatabaseError when a read fails.
    static std::vector<TSettlementRow> Compute(db::TIntfDbOp &db, const TSettlementPeriod &period);
    // The row of one project and lessor (its name and identifier; a blank identifier: the lessor stored without one)
    // in the period; a row of zeros when nothing is charged.
    static TSettlementRow ComputeOne(db::TIntfDbOp &db, const TSettlementPeriod &period, const QString &proNo,
                                     const QString &lessorId, const QString &lessorName);

    // The lines of that row: each lease-in line followed by the returns it took, then the stops of each line. Their
    // amounts add up to the row's charged rent, their totals to it with the repairs and compensations.
    static std::vector<TSettlementLine> Lines(db::TIntfDbOp &db, const TSettlementPeriod &period, const QString &proNo,
                                              const QString &lessorId, const QString &lessorName);

    // The lines a lessor of the project is charged for, as Lines gives them: of the lease documents that carry its
    // identifier under any name, and of those that carry its name and no identifier (a lessor without an
    // identifier: of every document of its name).
    static std::vector<TSettlementLine> LessorLines(db::TIntfDbOp &db, const TSettlementPeriod &period,
                                                    const QString &proNo, const QString &lessorId,
                                                    const QString &lessorName);

    // The lines of every lessor of the project, as Lines gives each lessor's.
    static std::vector<TSettlementLine> ProjectLines(db::TIntfDbOp &db, const TSettlementPeriod &period,
                                                     const QString &proNo);

    // The fee voucher a settled row asks finance for: summary the period, kind "租赁费凭证", the project and the
    // lessor, the amount the charged rent (recomputed by the caller from the documents, never read off a grid).
    static shell::TProofRecord VoucherRequest(const TSettlementRow &row, const TSettlementPeriod &period);
    static inline const QString VoucherFeeKind = QStringLiteral("租赁费凭证");
};

} // namespace senvara::lease
