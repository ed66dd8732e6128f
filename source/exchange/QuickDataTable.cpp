#include "exchange/QuickDataTable.h"

#include <QDate>

using namespace senvara::db;

namespace senvara::exchange {

TQuickData::TQuickData(TIoTable *owner) : TIoObject(owner)
{
    RecDate = QDateTime(QDate::currentDate(), QTime(0, 0));
}

TQuickDataDetail::TQuickDataDetail(TIoTable *owner) : TIoObject(owner)
{
    InDate = QDateTime(QDate::currentDate(), QTime(0, 0));
}

void TQuickDataDetailTable::DefineFields(TIoFieldInfoArray &fields) const
{
    TAdoDataTable::DefineFields(fields);
    AddField(fields, QStringLiteral("FLD"), platform::ckInteger);
    AddField(fields, QStringLiteral("THD"), platform::ckInteger);
}

void TQuickDataDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBQUICKDATADETAIL_MASTER"), {QStringLiteral("MASTERID")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBQUICKDATADETAIL_IN"), {QStringLiteral("INRECNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBQUICKDATADETAIL_OUT"), {QStringLiteral("OUTRECNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBQUICKDATADETAIL_INOUT"), {QStringLiteral("INOUTRECNO")}, false};
}

void EnsureQuickTables(TIntfDbOp &db)
{
    TIoTable::Create<TQuickDataTable>(&db)->EnsureSchema();
    TIoTable::Create<TQuickDataDetailTable>(&db)->EnsureSchema();
}

} // namespace senvara::exchange
