/*
 * Gives new machines and their records starting values and maintains the indexes on machine
 * numbers. The base record class reaches the payment and approval columns by name, because only
 * derived classes declare them. The schema upgrade chooses its index from the numbers it finds
 * stored, so a later run can replace the plain index with the unique one.
 */
#include "lease/machinery/JXTables.h"

#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"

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
    // Today is read once and copied, so the three dates agree even if midnight passes meanwhile.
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
    // Uses and depreciations have no such column; for them the call does nothing.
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

void TJXInfoTable::UpgradeSchema()
{
    TIntfDbOp *db = GetDbOp();
    if (!db || !db->CanDescribeSchema())
        return;
    const QString table = GetTableName();
    const QString unique = QString::fromLatin1(kUniqueNumbers), lookup = QString::fromLatin1(kNumberLookup);
    const QStringList indexes = db->TableIndexes(table);
    // With the unique index in place no number can repeat, so the grouping query is skipped.
    if (indexes.contains(unique, Qt::CaseInsensitive))
        return;
    QStringList twice;
    // NULLs are left out because they do not collide in a unique index, while blank texts do.
    // Numbers A1, A1, B2 yield just 'A1'.
    const std::unique_ptr<platform::TDataSet> held =
        db->OpenQuery(QStringLiteral("SELECT NUM FROM tbJXInfo WHERE NUM IS NOT NULL GROUP BY NUM HAVING COUNT(*)>1 "
                                     "ORDER BY NUM"));
    // A failed query must not pass for an empty list of duplicates.
    if (!held)
        return;
    for (held->First(); !held->Eof(); held->Next())
        twice << QLatin1Char('\'') + held->Value(0).toString() + QLatin1Char('\'');
    const QStringList columns{QString::fromLatin1(kMachineNumber)};
    if (twice.isEmpty()) {
        db->ExecSQL(db->Dialect().CreateIndexSql(unique, table, columns, true), true);
        // The unique index serves the same look-ups, making the plain one redundant.
        if (indexes.contains(lookup, Qt::CaseInsensitive))
            db->ExecSQL(QStringLiteral("DROP INDEX IF EXISTS ") + lookup, true);
        return;
    }
    qWarning("machinery: the machine numbers %s are each held by several machines; they stay without a unique "
             "index until they are told apart",
             qUtf8Printable(twice.join(QStringLiteral(", "))));
    if (!indexes.contains(lookup, Qt::CaseInsensitive))
        db->ExecSQL(db->Dialect().CreateIndexSql(lookup, table, columns, false), true);
}

TJXRecordTable::TJXRecordTable(TIntfDbOp *db, const char *tableName, const QMetaObject *recordClass)
    : TAdoDataTable(db), m_tableName(QString::fromLatin1(tableName)), m_recordClass(recordClass)
{}

void TJXRecordTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // Index names share one namespace across tables, hence the table name inside: tbJXUse gives
    // IX_TBJXUSE_JXNO.
    indexes << TIoIndexInfo{QStringLiteral("IX_") + m_tableName.toUpper() + QStringLiteral("_JXNO"),
                            {QString::fromLatin1(kRecordMachine)},
                            false};
}

} // namespace senvara::machinery
