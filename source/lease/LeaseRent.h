#pragma once
// The day count and the rent rule of the lease family: one routine for every lease document, the lease settlement
// and the rent bill, so that a line is charged the same way wherever it is counted.
//
// Day count. The whole days n between the lease date and the return date (the absolute difference of the two
// dates) are charged by the document's calculation kind (CALCKIND):
//   0 "记头记尾" (first and last day both count)  n + 1
//   1 "记头不记尾" (the first day counts)           n
//   2 "记尾不记头" (the last day counts)            n
//   3 "不记头尾" (neither counts)                   n - 1, never below 0
// Any other kind counts as "记头记尾". Example: 2024-03-01 to 2024-03-10 gives 10, 9, 9 and 8 days.
//
// Rent rule. A line is rented either by the day (its daily rent is not 0) or by the month (its daily rent is 0 and
// its monthly rent is not). A line rented by the day is charged for its days; a line rented by the month for the
// whole months between the dates (the days divided by 30.4375, the fraction dropped; the calculation kind does not
// change it: 2024-01-01 to 2024-04-01, 91 days, is 2 months). The amount is periods × quantity × rent, the
// quantity and the rent rounded to their places first and the amount to its places.
#include <QDate>
#include <QString>
#include <QStringList>

namespace senvara::lease {

// The days of a month in the rent rule.
inline constexpr double kDaysPerMonth = 30.4375;

// The names of the calculation kinds 0 to 3, in the order of the "计算方式" box.
const QStringList &CalcKindNames();
// The name of a calculation kind; empty for a kind outside 0 to 3.
QString CalcKindName(int calcKind);
// The kind of a name (the trimmed text of the box); -1 for any other text.
int CalcKindOfName(const QString &name);

// The days charged between the two dates by the calculation kind (above).
int LeaseDays(const QDate &begin, const QDate &end, int calcKind);
// The whole months between the two dates (above).
int LeaseMonths(const QDate &begin, const QDate &end);

// Whether a line with these rents is rented by the month.
bool RentedByMonth(double dailyRent, double monthlyRent);
// The rent a line is charged at: its daily rent, or its monthly rent when it is rented by the month.
double LineRent(double dailyRent, double monthlyRent);
// "1" for a line with a daily rent, "2" for any other (LEASEKIND).
QString LeaseKindText(double dailyRent);
// The periods a line is charged for between the dates: its days by the calculation kind, or its whole months.
int LeasePeriods(const QDate &begin, const QDate &end, int calcKind, double dailyRent, double monthlyRent);

// The decimal places of a lease grid's figures.
struct TLeasePlaces {
    int quantity = 3;
    int rent = 3;
    int amount = 3;
};
// The rent of a line: periods × quantity × rent, rounded as above.
double LeaseAmount(double periods, double quantity, double dailyRent, double monthlyRent,
                   const TLeasePlaces &places = {});

} // namespace senvara::lease
