#include "stock/count/CountTables.h"

#include <QDate>
#include <QTime>

using namespace senvara::db;

namespace senvara::count {

TCheck::TCheck(TIoTable *owner) : TIoObject(owner), BeginDate(QDate::currentDate(), QTime(0, 0)) {}

void TCheckTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // A count number names one count: the reservation in TBRECNO and this key keep it so.
    indexes << TIoIndexInfo{QStringLiteral("IX_TBCHECK_CHECKNO"), {QStringLiteral("CHECKNO")}, true};
}

void TCheckDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBCHECKDETAIL_CHECKNO"), {QStringLiteral("CHECKNO"), QStringLiteral("RESID")}, false};
}

void TCheckShareTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBCHECKSHARE_DETAIL"), {QStringLiteral("CHECKNO"), QStringLiteral("DETAILID")}, false};
}

} // namespace senvara::count
