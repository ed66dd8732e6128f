/*
 * Turns two dates, a calculation kind and a line's rents into charged periods and money. LineRent
 * and LeasePeriods both ask RentedByMonth, so price and periods follow one choice. LeaseAmount
 * takes periods already counted and picks the rent itself. Nothing is kept between calls except
 * the constant name list.
 */
#include "lease/LeaseRent.h"

#include "toolkit/GridDecimal.h"

#include <algorithm>
#include <cstdlib>

namespace senvara::lease {

using toolkit::RoundValue;

const QStringList &CalcKindNames()
{
    // A name's position is its kind number in both lookups, so reordering changes what existing
    // numbers mean.
    static const QStringList names{QStringLiteral("记头记尾"), QStringLiteral("记头不记尾"),
                                   QStringLiteral("记尾不记头"), QStringLiteral("不记头尾")};
    return names;
}

QString CalcKindName(int calcKind)
{
    return calcKind >= 0 && calcKind < CalcKindNames().size() ? CalcKindNames().at(calcKind) : QString();
}

int CalcKindOfName(const QString &name)
{
    return int(CalcKindNames().indexOf(name.trimmed()));
}

int LeaseDays(const QDate &begin, const QDate &end, int calcKind)
{
    if (!begin.isValid() || !end.isValid())
        return 0;
    const int n = int(std::llabs(begin.daysTo(end)));
    switch (calcKind) {
    case 1:
    case 2: return n;
    // Equal dates give n = 0, which would otherwise charge -1 day.
    case 3: return std::max(0, n - 1);
    default: return n + 1;
    }
}

int LeaseMonths(const QDate &begin, const QDate &end)
{
    if (!begin.isValid() || !end.isValid())
        return 0;
    // The cast truncates: 30 days give 0 months, 31 give 1.
    return int(double(std::llabs(begin.daysTo(end))) / kDaysPerMonth);
}

bool RentedByMonth(double dailyRent, double monthlyRent)
{
    return RoundValue(5, dailyRent) == 0 && RoundValue(5, monthlyRent) != 0;
}

double LineRent(double dailyRent, double monthlyRent)
{
    return RentedByMonth(dailyRent, monthlyRent) ? monthlyRent : dailyRent;
}

QString LeaseKindText(double dailyRent)
{
    return RoundValue(5, dailyRent) != 0 ? QStringLiteral("1") : QStringLiteral("2");
}

int LeasePeriods(const QDate &begin, const QDate &end, int calcKind, double dailyRent, double monthlyRent)
{
    return RentedByMonth(dailyRent, monthlyRent) ? LeaseMonths(begin, end) : LeaseDays(begin, end, calcKind);
}

double LeaseAmount(double periods, double quantity, double dailyRent, double monthlyRent, const TLeasePlaces &places)
{
    const double daily = RoundValue(places.rent, dailyRent);
    const double rent = daily != 0 ? daily : RoundValue(places.rent, monthlyRent);
    // Periods stay unrounded; the settlement's stops pass summed quantity × days here with
    // quantity 1.
    return RoundValue(places.amount, periods * RoundValue(places.quantity, quantity) * rent);
}

} // namespace senvara::lease
