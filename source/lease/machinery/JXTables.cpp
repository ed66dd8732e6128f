#include "lease/machinery/JXTables.h"

#include <QDate>

using namespace senvara::db;

namespace senvara::machinery {

namespace {

QDateTime Today()
{
    return QDate::currentDate().startOfDay();
}

} // namespace

TJXInfo::TJXInfo(TIoTable *owner) : TIoObject(owner), Seq(0), Total(0)
{
    BuyDate = Today();
    FactoryDate = BuyDate;
    RegDate = BuyDate;
}

bool TJXRecord::Paid() const
{
    return Value(QStringLiteral("Pay")).toInt() == 1;
}

void TJXRecord::SetPaid(bool paid)
{
    if (PropIndex(QStringLiteral("Pay")) >= 0)
        SetValue(QStringLiteral("Pay"), paid ? 1 : 0);
}

int TJXRecord::AuditState() const
{
    return Value(QStringLiteral("AuditStatus")).toInt();
}

TJXUse::TJXUse(TIoTable *owner) : TJXRecord(owner), AuditStatus(0)
{
    BeginDate = Today();
    EndDate = BeginDate;
}

TJXRepair::TJXRepair(TIoTable *owner) : TJXRecord(owner), AuditStatus(0), Total(0), Pay(0)
{
    BeginDate = Today();
    EndDate = BeginDate;
}

TJXZJ::TJXZJ(TIoTable *owner) : TJXRecord(owner), Rate(0), Total(0), AuditStatus(0)
{
    RegDate = Today();
}

TJXQTF::TJXQTF(TIoTable *owner) : TJXRecord(owner), Total(0), AuditStatus(0), Pay(0)
{
    RegDate = Today();
}

TJXFuel::TJXFuel(TIoTable *owner) : TJXRecord(owner), Qty(0), Price(0), AuditStatus(0), Pay(0)
{
    RegDate = Today();
}

void TJXInfoTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBJXINFO_NUM"), {QString::fromLatin1(kMachineNumber)}, true};
}

TJXRecordTable::TJXRecordTable(TIntfDbOp *db, const char *tableName, const QMetaObject *recordClass)
    : TAdoDataTable(db), m_tableName(QString::fromLatin1(tableName)), m_recordClass(recordClass)
{}

void TJXRecordTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_") + m_tableName.toUpper() + QStringLiteral("_JXNO"),
                            {QString::fromLatin1(kRecordMachine)},
                            false};
}

} // namespace senvara::machinery
