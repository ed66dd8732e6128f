/*
 * Reads a material's movements in one project by SQL and turns the result rows into lists sorted
 * newest first. A list method gives nothing for blank input, a closed connection or a failed
 * query, and an empty list when the query finds no row. The issue and batch lists join a union of
 * batch sources, whose values must follow the order of the placeholders. The search for the
 * stock-in row a consumption reaches relies on the newest-first order. One statement writes the
 * batch dates by which the batch list sorts.
 */
#include "ledger/PriceInfoMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/SqlDialect.h"
#include "ledger/LedgerTables.h"

namespace senvara::ledger {

using namespace senvara::db;
using platform::TSqlDialect;

namespace {

// Column types of the pane queries (a value of the first row, or its NULL, does not decide them).
TFieldTypeHints Hints()
{
    using platform::TFieldType;
    // SOURCE comes from a left join and is NULL for a batch without a source, so a first row alone
    // could not show that it is text.
    return {{QStringLiteral("QUANTITY"), TFieldType::Float},    {QStringLiteral("PRICE"), TFieldType::Float},
            {QStringLiteral("SOURCE"), TFieldType::String},     {QStringLiteral("BATCHNO"), TFieldType::String},
            {QStringLiteral("LASTDATE"), TFieldType::DateTime}, {QStringLiteral("RECTYPE"), TFieldType::String},
            {QStringLiteral("LIBNO"), TFieldType::String},      {QStringLiteral("RECNO"), TFieldType::String}};
}

QString PartyAFilter(bool partyA)
{
    return partyA ? QStringLiteral("A.PARTYAMAT=1") : QStringLiteral("A.PARTYAMAT<>1");
}

} // namespace

// A null or closed connection ends the test before a table is looked up; an empty second name asks
// for the first table alone.
bool TPriceInfoMan::Has(const QString &a, const QString &b)
{
    return m_db && m_db->IsConnected() && m_db->TableExists(a) && (b.isEmpty() || m_db->TableExists(b));
}

// Builds one SELECT per pair of tables that exists and appends its two values, project then
// material, to params. UNION drops equal pairs of batch and source, but a batch with two different
// sources keeps two rows, so a line joined to it appears once per source.
QString TPriceInfoMan::BatchSources(QVariantList &params, const QString &resId, const QString &proNo)
{
    QStringList parts;
    const auto add = [&](const QString &a, const QString &b, const QString &sql) {
        if (!Has(a, b))
            return;
        parts << sql;
        params << proNo << resId;
    };
    add(QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail"),
        QStringLiteral("SELECT B.BATCHNO,A.SUPPLIERSNAME AS SOURCE FROM tbInLib A,tbInLibDetail B WHERE A.KIND=1 AND "
                       "A.PRONO=? AND A.INLIBNO=B.INLIBNO AND B.RESID=?"));
    add(QStringLiteral("tbAllocation"), QStringLiteral("tbAllocationDetail"),
        QStringLiteral("SELECT B.BATCHNO,'调拨入库' AS SOURCE FROM tbAllocation A,tbAllocationDetail B WHERE "
                       "A.RECKIND=2 AND A.PRONO=? AND A.ALLOCATIONNO=B.ALLOCATIONNO AND B.RESID=?"));
    add(QStringLiteral("tbMatReg"), QStringLiteral("tbMatRegDetail"),
        QStringLiteral("SELECT B.BATCHNO,'期初登记' AS SOURCE FROM tbMatReg A,tbMatRegDetail B WHERE A.PRONO=? AND "
                       "A.RECNO=B.RECNO AND B.RESID=?"));
    // Counts supply a source only for the default batch number. It is written into the text, so
    // this part too has just two placeholders.
    add(QStringLiteral("tbCheck"), QStringLiteral("tbCheckDetail"),
        QStringLiteral("SELECT B.BATCHNO,'盘点' AS SOURCE FROM tbCheck A,tbCheckDetail B WHERE A.PRONO=? AND "
                       "A.CHECKNO=B.CHECKNO AND B.BATCHNO='") +
            QString::fromLatin1(kDefaultBatchNo) + QStringLiteral("' AND B.RESID=?"));
    // The join needs a valid subquery even without source tables; this one has both columns but no
    // rows and no placeholders, so params stays as it was.
    if (parts.isEmpty())
        return QStringLiteral("SELECT '' AS BATCHNO,'' AS SOURCE WHERE 1=0");
    return parts.join(QStringLiteral(" UNION "));
}

std::optional<QList<TInLibPriceRow>> TPriceInfoMan::InLibRows(const QString &resId, const QString &proNo, bool partyA)
{
    if (resId.trimmed().isEmpty() || proNo.trimmed().isEmpty() || !m_db || !m_db->IsConnected())
        return std::nullopt;
    QList<TInLibPriceRow> rows;
    if (!Has(QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail")))
        return rows;
    // MarkedInLibRow takes the last row as the oldest, so this order must stay. INLIBNO settles
    // documents with the same LASTDATE.
    auto ds = m_db->OpenQuery(QStringLiteral("SELECT A.INLIBNO,B.ID,A.LASTDATE,B.QUANTITY,B.PRICE FROM tbInLib A,"
                                             "tbInLibDetail B WHERE A.PRONO=? AND A.KIND=1 AND ") +
                                  PartyAFilter(partyA) +
                                  QStringLiteral(" AND A.INLIBNO=B.INLIBNO AND B.RESID=? ORDER BY A.LASTDATE DESC,"
                                                 "A.INLIBNO DESC"),
                              {proNo, resId}, Hints());
    if (!ds)
        return std::nullopt;
    for (ds->First(); !ds->Eof(); ds->Next())
        rows << TInLibPriceRow{ds->Value(0).toString(), ds->Value(1).toString(),
                               TSqlDialect::DateTimeFromValue(ds->Value(2)), ds->Value(3).toDouble(),
                               ds->Value(4).toDouble()};
    return rows;
}

// Lines of KIND 2 count negative and the others positive: issues of 30 and 20 with a return of 5
// give 45. Without a matching line SUM yields NULL, which reads as 0.
double TPriceInfoMan::ConsumedQuantity(const QString &resId, const QString &proNo, bool partyA)
{
    if (!Has(QStringLiteral("tbOutLib"), QStringLiteral("tbOutLibDetail")))
        return 0;
    return m_db
        ->QueryValue(QStringLiteral("SELECT SUM(CASE WHEN A.KIND=2 THEN -B.QUANTITY ELSE B.QUANTITY END) FROM "
                                    "tbOutLib A,tbOutLibDetail B WHERE A.PRONO=? AND ") +
                         PartyAFilter(partyA) + QStringLiteral(" AND A.OUTLIBNO=B.OUTLIBNO AND B.RESID=?"),
                     {proNo, resId})
        .toDouble();
}

// Expects rows newest first. With quantities 50, 30, 20 and 40 consumed, the oldest row leaves 20
// and the next leaves -10, so index 1 is returned. Consuming exactly 20 stops at index 2; 120
// still leaves 20 after the last step and gives none.
std::optional<int> TPriceInfoMan::MarkedInLibRow(const QList<TInLibPriceRow> &rows, double consumed)
{
    if (rows.isEmpty())
        return std::nullopt;
    if (consumed == 0)
        return int(rows.size()) - 1;
    double rest = consumed;
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        rest -= rows[i].Quantity;
        if (rest <= 0)
            return i;
    }
    return std::nullopt;
}

std::optional<TPriceInfoMan::TOutLibList> TPriceInfoMan::OutLibRows(const QString &resId, const QString &proNo,
                                                                    bool partyA)
{
    if (resId.trimmed().isEmpty() || proNo.trimmed().isEmpty() || !m_db || !m_db->IsConnected())
        return std::nullopt;
    TOutLibList list;
    if (!Has(QStringLiteral("tbOutLib"), QStringLiteral("tbOutLibDetail")))
        return list;
    list.returned =
        m_db->QueryValue(QStringLiteral("SELECT SUM(B.QUANTITY) FROM tbOutLib A,tbOutLibDetail B WHERE "
                                        "A.PRONO=? AND A.KIND=2 AND ") +
                             PartyAFilter(partyA) + QStringLiteral(" AND A.OUTLIBNO=B.OUTLIBNO AND B.RESID=?"),
                         {proNo, resId})
            .toDouble();
    // Starts with the inner query's two values, because that query stands before the union in the
    // statement; BatchSources appends its own behind them.
    QVariantList params{proNo, resId};
    const QString sources = BatchSources(params, resId, proNo);
    // The left join keeps an issue line whose batch has no source; its Source is then empty.
    auto ds = m_db->OpenQuery(
        QStringLiteral("SELECT L.OUTLIBNO,L.ID,L.LASTDATE,L.QUANTITY,L.PRICE,L.BATCHNO,L.LIBNO,C.SOURCE FROM (SELECT "
                       "A.OUTLIBNO,B.ID,A.LASTDATE,B.QUANTITY,B.PRICE,B.BATCHNO,B.LIBNO FROM tbOutLib A,"
                       "tbOutLibDetail B WHERE A.PRONO=? AND A.KIND=1 AND ") +
            PartyAFilter(partyA) + QStringLiteral(" AND A.OUTLIBNO=B.OUTLIBNO AND B.RESID=?) L LEFT JOIN (") + sources +
            QStringLiteral(") C ON C.BATCHNO=L.BATCHNO ORDER BY L.LASTDATE DESC,L.OUTLIBNO DESC"),
        params, Hints());
    if (!ds)
        return std::nullopt;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        list.rows << TOutLibPriceRow{
            ds->Value(0).toString(), ds->Value(1).toString(), TSqlDialect::DateTimeFromValue(ds->Value(2)),
            ds->Value(3).toDouble(), ds->Value(4).toDouble(), ds->Value(5).toString(),
            ds->Value(6).toString(), ds->Value(7).toString()};
        list.issued += list.rows.last().Quantity;
    }
    return list;
}

// A missing stock table gives nothing here, whereas the stock-in and issue lists are empty when
// their tables are missing.
std::optional<QList<TBatchPriceRow>> TPriceInfoMan::BatchRows(const QString &resId, const QString &proNo)
{
    if (resId.trimmed().isEmpty() || proNo.trimmed().isEmpty() || !m_db || !m_db->IsConnected() ||
        !m_db->TableExists(QStringLiteral("tbBatchStock")))
        return std::nullopt;
    QVariantList params{proNo, resId};
    const QString sources = BatchSources(params, resId, proNo);
    // The second quantity test drops tiny remainders: 0.00000005 is above 0 but is not listed. The
    // union stands before the WHERE clause here, so its values, params.mid(2), go in front of the
    // outer project and material.
    auto ds = m_db->OpenQuery(
        QStringLiteral("SELECT A.RECNO,A.BATCHNO,A.LIBNO,A.LASTDATE,A.QUANTITY,A.PRICE,A.RECTYPE,B.SOURCE,A.ID FROM "
                       "tbBatchStock A LEFT JOIN (") +
            sources +
            QStringLiteral(") B ON A.BATCHNO=B.BATCHNO WHERE A.QUANTITY>0 AND ABS(A.QUANTITY)>0.0000001 AND A.PRONO=? "
                           "AND A.RESID=? ORDER BY A.LASTDATE DESC,A.PRICE DESC,A.ID DESC"),
        params.mid(2) + params.mid(0, 2), Hints());
    if (!ds)
        return std::nullopt;
    QList<TBatchPriceRow> rows;
    for (ds->First(); !ds->Eof(); ds->Next())
        rows << TBatchPriceRow{ds->Value(0).toString(), ds->Value(1).toString(),
                               ds->Value(2).toString(), TSqlDialect::DateTimeFromValue(ds->Value(3)),
                               ds->Value(4).toDouble(), ds->Value(5).toDouble(),
                               ds->Value(6).toString(), ds->Value(7).toString()};
    return rows;
}

// The match covers material, project and batch number but not the depot, so one batch held in two
// depots gets the same date in both.
std::optional<int> TPriceInfoMan::SyncBatchDates()
{
    if (!Has(QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail")) ||
        !m_db->TableExists(QStringLiteral("tbBatchStock")))
        return std::nullopt;
    const QString match = QStringLiteral("FROM tbInLib A,tbInLibDetail B WHERE A.INLIBNO=B.INLIBNO AND "
                                         "B.RESID=tbBatchStock.RESID AND A.PRONO=tbBatchStock.PRONO AND "
                                         "B.BATCHNO=tbBatchStock.BATCHNO");
    // A batch with several stock-ins takes the earliest INLIBDATE. The match is repeated under
    // EXISTS because a batch without a stock-in would otherwise have its LASTDATE set to NULL.
    return m_db->ExecSQLRows(QStringLiteral("UPDATE tbBatchStock SET LASTDATE=(SELECT MIN(A.INLIBDATE) ") + match +
                             QStringLiteral(") WHERE EXISTS (SELECT 1 ") + match + QLatin1Char(')'));
}

} // namespace senvara::ledger
