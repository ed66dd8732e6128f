/*
 * Defines the records and indexes of labour items and their daily work records, creates or widens
 * both tables, and works out the progress figures the lists show. Completed quantity and work days
 * come from the database; the day counts and ratio texts are plain calculations on values passed
 * in.
 */
#include "projectcost/LaborCostsTables.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "projectcost/PaymentLinks.h"

#include <cmath>
#include <cstdlib>

using namespace senvara::db;

namespace senvara::projectcost {

TLaborCosts::TLaborCosts(TIoTable *owner)
    : TIoObject(owner), BeginDate(QDate::currentDate().startOfDay()), EndDate(QDate::currentDate().startOfDay())
{}

TLaborCostsDetail::TLaborCostsDetail(TIoTable *owner)
    : TIoObject(owner), CompleteDate(QDate::currentDate().startOfDay())
{}

void TLaborCostsTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBLABORCOSTS_PRONO"), {QStringLiteral("PRONO")}, false};
}

void TLaborCostsDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBLABORCOSTSDETAIL_MASTERID"), {QStringLiteral("MASTERID")}, false};
}

void EnsureLaborCostsTables(TIntfDbOp *db)
{
    if (!db)
        return;
    TIoTable::Create<TLaborCostsTable>(db)->EnsureSchema();
    TIoTable::Create<TLaborCostsDetailTable>(db)->EnsureSchema();
}

bool ReadLaborProgress(TIntfDbOp *db, const QString &itemId, TLaborProgress &progress)
{
    // Cleared before the checks, so a failed read never leaves an earlier item's figures with the
    // caller.
    progress = {};
    if (!db || itemId.trimmed().isEmpty())
        return false;
    std::unique_ptr<platform::TDataSet> ds =
        db->OpenQuery(QStringLiteral("SELECT SUM(QUANTITY) AS COMPLETEDQTY, COUNT(*) AS USEDAYS FROM "
                                     "tbLaborCostsDetail WHERE MASTERID=? AND QUANTITY > 0"),
                      {itemId.trimmed()});
    if (!ds)
        return false;
    ds->First();
    if (ds->Eof())
        return true;
    // SUM over no rows is NULL, which counts as 0. Records of 5, 0 and 3 give a quantity of 8 and
    // 2 work days.
    progress.CompletedQty = ds->Value(0).isNull() ? 0 : ds->Value(0).toDouble();
    progress.WorkDays = ds->Value(1).toInt();
    return true;
}

int WholeDaysBetween(const QDate &a, const QDate &b)
{
    if (!a.isValid() || !b.isValid())
        return 0;
    return int(std::llabs(a.daysTo(b)));
}

int ExpectedDays(const TLaborCosts &item)
{
    // Both end days count: 1 to 10 March is 9 + 1 = 10 days, and a single day is 1.
    return WholeDaysBetween(item.BeginDate.date(), item.EndDate.date()) + 1;
}

int ElapsedDays(const TLaborCosts &item, const QDate &today)
{
    const QDate start = item.BeginDate.date();
    // WholeDaysBetween drops the sign, so without this test the day before the start would count
    // as 2 days.
    if (!start.isValid() || today < start)
        return 0;
    return WholeDaysBetween(today, start) + 1;
}

QString CompletionRatioText(double completedQty, double quantity)
{
    // Written as a negation so that NaN is turned away along with 0 and negatives. 25 of 200 gives
    // "12.50%"; work beyond the plan goes above 100%.
    if (!(quantity > 0))
        return {};
    return QString::number(completedQty / quantity * 100, 'f', 2) + QLatin1Char('%');
}

QString TimeRatioText(int elapsedDays, int expectedDays)
{
    // The divisor is held at 1 or more, so 0 expected days cannot divide by zero.
    return QString::number(double(elapsedDays) / double(std::max(expectedDays, 1)) * 100, 'f', 2) + QLatin1Char('%');
}

} // namespace senvara::projectcost
