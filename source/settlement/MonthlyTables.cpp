/*
 * Gives a new snapshot header its starting values, names the index of each settlement table, and
 * cuts texts to the width their record class declares.
 */
#include "settlement/MonthlyTables.h"

#include "toolkit/FieldLimits.h"

using namespace senvara::db;

namespace senvara::settlement {

TMatBalance::TMatBalance(TIoTable *owner)
    : TIoObject(owner), BeginDate(QDate::currentDate().startOfDay()), EndDate(QDate::currentDate().startOfDay()),
      OpDate(QDate::currentDate().startOfDay()), Kind(0)
{}

void TMatBalanceTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // KIND leads, so one kind's snapshots are found first and then read by day.
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBMATBALANCE_KIND"), {QStringLiteral("KIND"), QStringLiteral("OPDATE")}, false};
}

void TMatBalanceDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBMATBALANCEDETAIL_MASTERID"), {QStringLiteral("MASTERID"), QStringLiteral("SEQ")}, false};
}

QString FitToColumn(const QMetaObject &record, const QString &column, const QString &text)
{
    // With a width of 20, a text of 25 characters keeps its first 20; a width of 0 means no limit.
    const int width = toolkit::ColumnWidth(record, column);
    return width > 0 && text.size() > width ? text.left(width) : text;
}

} // namespace senvara::settlement
