/*
 * Defines the indexes, default dates and creation of the lease tables, and builds the SQL text
 * that matches lessors and gathers a document's fees. The table classes pass their own name to an
 * index function, which appends to the list it is given. The SQL functions run nothing: they
 * return fragments for a larger query. Column names go into the text as they are, so they must be
 * names fixed in code, while lessor values travel in params.
 */
#include "lease/LeaseTables.h"

#include "DB/Engine/IntfDbOp.h"

#include <QDate>

using namespace senvara::db;

namespace senvara::lease {

namespace {

// Midnight at the start of the current local day, so a default date carries no time of day.
QDateTime Today()
{
    return QDate::currentDate().startOfDay();
}

} // namespace

void HeaderIndexes(const QString &table, TIoIndexInfoArray &indexes)
{
    const QString t = table.toUpper();
    // The table name is part of each index name because index names must differ across tables:
    // tbLeaseStop gives UX_TBLEASESTOP_RECNO.
    indexes << TIoIndexInfo{QStringLiteral("UX_") + t + QStringLiteral("_RECNO"), {QStringLiteral("RECNO")}, true}
            << TIoIndexInfo{QStringLiteral("IX_") + t + QStringLiteral("_PRONO"), {QStringLiteral("PRONO")}, false};
}

void LineIndexes(const QString &table, TIoIndexInfoArray &indexes)
{
    indexes << TIoIndexInfo{
        QStringLiteral("IX_") + table.toUpper() + QStringLiteral("_RECNO"), {QStringLiteral("RECNO")}, false};
}

void LeaseIndexes(const QString &table, TIoIndexInfoArray &indexes)
{
    HeaderIndexes(table, indexes);
    // This name is written out in full, so the function can serve tbLease alone; a second table
    // would ask for the same index name.
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBLEASE_KIND"), {QStringLiteral("PRONO"), QStringLiteral("RECKIND")}, false};
}

void LeaseLineIndexes(const QString &table, TIoIndexInfoArray &indexes)
{
    LineIndexes(table, indexes);
    indexes << TIoIndexInfo{QStringLiteral("IX_TBLEASEDETAIL_SOURCENO"), {QStringLiteral("SOURCENO")}, false};
}

TLeaseHeader::TLeaseHeader(TIoTable *owner) : TIoObject(owner)
{
    // BackDate also starts as today, so a filled return date does not by itself show that anything
    // was returned.
    LeaseDate = BackDate = OperatDate = LastDate = Today();
}

TLeaseDetail::TLeaseDetail(TIoTable *owner) : TIoObject(owner)
{
    BeginDate = EndDate = Today();
}

TLeaseGroupHeader::TLeaseGroupHeader(TIoTable *owner) : TIoObject(owner)
{
    OperatDate = LastDate = Today();
}

TLeaseStopDetail::TLeaseStopDetail(TIoTable *owner) : TIoObject(owner)
{
    BeginDate = EndDate = Today();
}

TMatBorrowDetail::TMatBorrowDetail(TIoTable *owner) : TIoObject(owner)
{
    EditDate = Today();
}

void EnsureLeaseTables(TIntfDbOp &db)
{
    TIoTable::Create<TLeaseTable>(&db)->EnsureSchema();
    TIoTable::Create<TLeaseDetailTable>(&db)->EnsureSchema();
    TIoTable::Create<TLeaseFeeDetailTable>(&db)->EnsureSchema();
    TIoTable::Create<TLeaseStopTable>(&db)->EnsureSchema();
    TIoTable::Create<TLeaseStopDetailTable>(&db)->EnsureSchema();
    TIoTable::Create<TLeaseOtherFeeTable>(&db)->EnsureSchema();
    TIoTable::Create<TLeaseOtherFeeDetailTable>(&db)->EnsureSchema();
    TIoTable::Create<TDepreciationTable>(&db)->EnsureSchema();
    TIoTable::Create<TDepreciationDetailTable>(&db)->EnsureSchema();
    TIoTable::Create<TMatBorrowTable>(&db)->EnsureSchema();
    TIoTable::Create<TMatBorrowDetailTable>(&db)->EnsureSchema();
}

QString LessorCondition(const QString &idColumn, const QString &nameColumn, const QString &lessorId,
                        const QString &lessorName, QVariantList &params, TUnidentifiedLessor unidentified)
{
    if (lessorId.trimmed().isEmpty()) {
        params << lessorName.trimmed();
        if (unidentified == TUnidentifiedLessor::ByName)
            return nameColumn + QStringLiteral("=?");
        // COALESCE and TRIM make null, empty and blank identifiers count alike as none.
        return QStringLiteral("(COALESCE(TRIM(") + idColumn + QStringLiteral("),'')='' AND ") + nameColumn +
               QStringLiteral("=?)");
    }
    // The values are appended in the order of the question marks below, so values for earlier
    // placeholders of the query must already be in params.
    params << lessorId.trimmed() << lessorName.trimmed();
    return QStringLiteral("(") + idColumn + QStringLiteral("=? OR (COALESCE(TRIM(") + idColumn +
           QStringLiteral("),'')='' AND ") + nameColumn + QStringLiteral("=?))");
}

QString SameLessorCondition(const QString &idColumn, const QString &nameColumn, const QString &lessorIdColumn,
                            const QString &lessorNameColumn)
{
    const auto blank = [](const QString &column) -> QString {
        return QStringLiteral("COALESCE(TRIM(") + column + QStringLiteral("),'')=''");
    };
    const QString sameName = nameColumn + QStringLiteral("=") + lessorNameColumn;
    // The two branches exclude each other: a blank lessor identifier compares names alone, a
    // filled one compares identifiers and falls back to the name only for rows without one.
    return QStringLiteral("((") + blank(lessorIdColumn) + QStringLiteral(" AND ") + sameName +
           QStringLiteral(") OR (NOT ") + blank(lessorIdColumn) + QStringLiteral(" AND (TRIM(") + idColumn +
           QStringLiteral(")=TRIM(") + lessorIdColumn + QStringLiteral(") OR (") + blank(idColumn) +
           QStringLiteral(" AND ") + sameName + QStringLiteral("))))");
}

QString LeaseDocumentFees()
{
    // The LEFT JOIN tells the two sources apart: without a tbLeaseOtherFee row the fee line's
    // RECNO is the lease number and FEEDATE is null, otherwise LEASENO names the lease.
    return QStringLiteral(
        "(SELECT L.RECNO AS LEASENO, F.TOTAL AS TOTAL, O.LEASEDATE AS FEEDATE FROM tbLeaseFeeDetail F LEFT JOIN "
        "tbLeaseOtherFee O ON O.RECNO=F.RECNO JOIN tbLease L ON L.RECNO=(CASE WHEN O.RECNO IS NULL THEN F.RECNO ELSE "
        "F.LEASENO END) AND (O.PRONO IS NULL OR O.PRONO=L.PRONO))");
}

} // namespace senvara::lease
