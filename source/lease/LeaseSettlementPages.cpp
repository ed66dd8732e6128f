/*
 * Builds the three read-only queries behind the summary page and turns their rows into plain
 * structs. Each reader assembles its SQL in pieces, lets one helper append the project and lessor
 * conditions, and passes the text with its values to a common open step that raises on failure.
 * Values are bound by position, so the parameter list has to grow in the same order as the
 * question marks appear in the text. The summary and the documents share one rent expression and
 * one source of fees, which keeps their figures comparable.
 */
#include "lease/LeaseSettlementPages.h"

#include "DB/Engine/IntfDbOp.h"
#include "lease/LeaseTables.h"
#include "platform/data/DataSet.h"

namespace senvara::lease {

using db::EDatabaseError;
using platform::TDataSet;

namespace {

// Returns the data set already on its first row, so the callers' loops start by testing Eof and
// never call First themselves.
std::unique_ptr<TDataSet> Read(db::TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    auto ds = db.OpenQuery(sql, params);
    if (!ds)
        throw EDatabaseError(QStringLiteral("租赁结算查询失败！"));
    ds->First();
    return ds;
}

// " AND A.PRONO=? AND A.SUPPLIERSNAME=?", each part only when its value is not blank.
QString PairCondition(const QString &proNo, const QString &lessorName, QVariantList &params)
{
    QString sql;
    // The text and its value are added together, so the marks and parameters stay in step. With
    // project P1 and a blank lessor the result is one condition and one value; with both blank it
    // is an empty text and the whole table is covered. The calling query must name tbLease A and
    // already have a WHERE clause.
    if (!proNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.PRONO=?");
        params << proNo.trimmed();
    }
    if (!lessorName.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.SUPPLIERSNAME=?");
        params << lessorName.trimmed();
    }
    return sql;
}

// A line's rent as its document charged it: days (whole months) × quantity × its rent.
const char kLineRent[] =
    "COALESCE(D.DAYS,0)*COALESCE(D.QUANTITY,0)*(COALESCE(D.DAILYRENT,0)+COALESCE(D.MONTHLYRENT,0))";

} // namespace

QString LeaseKindName(int recKind)
{
    switch (recKind) {
    case lkLeaseIn: return QStringLiteral("材料租入单");
    case lkLeaseOut: return QStringLiteral("材料出租单");
    case lkLeaseInReturn: return QStringLiteral("材料租入归还单");
    case lkLeaseOutReturn: return QStringLiteral("材料租出归还单");
    default: return QString::number(recKind);
    }
}

std::vector<TLeaseSummaryRow> ReadLeaseSummary(db::TIntfDbOp &db, const QString &proNo, const QString &lessorName)
{
    // The values must end up as lease-in kind, project, lessor, return kind, with the middle two
    // present only when not blank.
    QVariantList params{int(lkLeaseIn)};
    QString sql = QStringLiteral("SELECT A.PRONO AS PRONO, A.NAME AS NAME, A.SUPPLIERSNAME AS SUPPLIERSNAME, "
                                 "A.TOTALMONEY AS TOTALMONEY, B.FEETOTAL AS FEETOTAL, C.REPAIRTOTAL AS REPAIRTOTAL, "
                                 "C.COMPENSATIONTOTAL AS COMPENSATIONTOTAL, C.LEASETOTAL AS LEASETOTAL, "
                                 "E.TOTALPAIDMONEY AS TOTALPAIDMONEY FROM (SELECT A.PRONO AS PRONO, P.NAME AS NAME, "
                                 "A.SUPPLIERSNAME AS SUPPLIERSNAME, SUM(COALESCE(A.TOTALMONEY,0)) AS TOTALMONEY FROM "
                                 "tbLease A JOIN tbProjectInfo P ON P.PRONO=A.PRONO WHERE A.RECKIND=?");
    // Narrows only the innermost lease-in query, before its GROUP BY. The other totals need no
    // condition of their own, because they are joined to the pairs that survive here.
    sql += PairCondition(proNo, lessorName, params);
    params << int(lkLeaseInReturn);
    // Each total is grouped to one row per project and lessor before it is joined. Joining the raw
    // rows would multiply them: a document with 2 fees and 3 lines would count each fee three
    // times. The LEFT JOINs keep a pair that has no fees or returns yet. Only the line totals are
    // limited to the return kind; fees and deposits are summed over documents of every kind.
    sql +=
        QStringLiteral(" GROUP BY A.PRONO, P.NAME, A.SUPPLIERSNAME) A LEFT JOIN (SELECT A.PRONO AS PRONO, "
                       "A.SUPPLIERSNAME AS SUPPLIERSNAME, SUM(COALESCE(F.TOTAL,0)) AS FEETOTAL FROM tbLease A JOIN ") +
        LeaseDocumentFees() +
        QStringLiteral(" F ON F.LEASENO=A.RECNO GROUP BY A.PRONO, A.SUPPLIERSNAME) B ON "
                       "B.PRONO=A.PRONO AND B.SUPPLIERSNAME=A.SUPPLIERSNAME LEFT JOIN (SELECT A.PRONO AS PRONO, "
                       "A.SUPPLIERSNAME AS SUPPLIERSNAME, SUM(COALESCE(D.REPAIR,0)*COALESCE(D.REPAIRQTY,0)) AS "
                       "REPAIRTOTAL, SUM(COALESCE(D.COMPENSATION,0)*COALESCE(D.COMPENSATIONQTY,0)) AS "
                       "COMPENSATIONTOTAL, SUM(") +
        QString::fromLatin1(kLineRent) +
        QStringLiteral(") AS LEASETOTAL FROM tbLease A JOIN tbLeaseDetail D ON D.RECNO=A.RECNO WHERE A.RECKIND=? "
                       "GROUP BY A.PRONO, A.SUPPLIERSNAME) C ON C.PRONO=A.PRONO AND C.SUPPLIERSNAME=A.SUPPLIERSNAME "
                       "LEFT JOIN (SELECT PRONO, SUPPLIERSNAME, SUM(COALESCE(PAIDMONEY,0)) AS TOTALPAIDMONEY FROM "
                       "tbLease GROUP BY PRONO, SUPPLIERSNAME) E ON E.PRONO=A.PRONO AND "
                       "E.SUPPLIERSNAME=A.SUPPLIERSNAME ORDER BY A.PRONO, A.SUPPLIERSNAME");
    auto ds = Read(db, sql, params);
    std::vector<TLeaseSummaryRow> rows;
    // The fields are looked up once by name before the loop and then read at whichever row the
    // data set stands on, so the data set must outlive them.
    const auto f = [&](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
    const auto no = f("PRONO"), name = f("NAME"), lessor = f("SUPPLIERSNAME"), expected = f("TOTALMONEY"),
               fee = f("FEETOTAL"), repair = f("REPAIRTOTAL"), comp = f("COMPENSATIONTOTAL"), rent = f("LEASETOTAL"),
               deposit = f("TOTALPAIDMONEY");
    // The values fill TLeaseSummaryRow by position. The last six are all doubles, so reordering
    // the struct's members without this list would swap amounts and still compile. Project number
    // and lessor are trimmed because they serve as keys for the later document and material reads.
    for (; !ds->Eof(); ds->Next())
        rows.push_back({no.AsString().trimmed(), name.AsString(), lessor.AsString().trimmed(), expected.AsFloat(),
                        fee.AsFloat(), repair.AsFloat(), comp.AsFloat(), rent.AsFloat(), deposit.AsFloat()});
    return rows;
}

std::vector<TLeaseDocumentRow> ReadLeaseDocuments(db::TIntfDbOp &db, const QString &proNo, const QString &lessorName)
{
    QVariantList params;
    // Lines and fees are summed per document before the LEFT JOINs, so a document appears once,
    // even with no lines or no fees. The rent is worked out for every kind here: a line of 30
    // days, quantity 100 and daily rent 0.02 gives 30 × 100 × 0.02 = 60 on a lease-in as well as
    // on a return, but only the return's 60 enters the summary's rent. WHERE 1=1 lets each
    // appended condition begin with AND.
    QString sql =
        QStringLiteral("SELECT A.RECNO AS RECNO, A.RECKIND AS RECKIND, P.NAME AS NAME, A.LEASEDATE AS "
                       "LEASEDATE, A.BACKDATE AS BACKDATE, A.HANDLED AS HANDLED, A.CALCKIND AS CALCKIND, "
                       "A.PAIDMONEY AS PAIDMONEY, L.LEASETOTAL AS LEASETOTAL, L.REPAIRTOTAL AS REPAIRTOTAL, "
                       "L.COMPENSATIONTOTAL AS COMPENSATIONTOTAL, F.FEETOTAL AS FEETOTAL FROM tbLease A LEFT "
                       "JOIN tbProjectInfo P ON P.PRONO=A.PRONO LEFT JOIN (SELECT D.RECNO AS RECNO, SUM(") +
        QString::fromLatin1(kLineRent) +
        QStringLiteral(") AS LEASETOTAL, SUM(COALESCE(D.REPAIR,0)*COALESCE(D.REPAIRQTY,0)) AS REPAIRTOTAL, "
                       "SUM(COALESCE(D.COMPENSATION,0)*COALESCE(D.COMPENSATIONQTY,0)) AS COMPENSATIONTOTAL "
                       "FROM tbLeaseDetail D GROUP BY D.RECNO) L ON L.RECNO=A.RECNO LEFT JOIN (SELECT LEASENO, "
                       "SUM(COALESCE(TOTAL,0)) AS FEETOTAL FROM ") +
        LeaseDocumentFees() + QStringLiteral(" F GROUP BY LEASENO) F ON F.LEASENO=A.RECNO WHERE 1=1");
    sql += PairCondition(proNo, lessorName, params);
    // The document number settles the order of documents that share a date.
    sql += QStringLiteral(" ORDER BY A.LEASEDATE, A.RECNO");
    auto ds = Read(db, sql, params);
    std::vector<TLeaseDocumentRow> rows;
    const auto f = [&](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
    const auto recNo = f("RECNO"), kind = f("RECKIND"), name = f("NAME"), leaseDate = f("LEASEDATE"),
               backDate = f("BACKDATE"), handled = f("HANDLED"), calcKind = f("CALCKIND"), deposit = f("PAIDMONEY"),
               rent = f("LEASETOTAL"), repair = f("REPAIRTOTAL"), comp = f("COMPENSATIONTOTAL"), fee = f("FEETOTAL");
    for (; !ds->Eof(); ds->Next()) {
        TLeaseDocumentRow r;
        r.recNo = recNo.AsString().trimmed();
        r.recKind = kind.AsInteger();
        r.proName = name.AsString();
        r.leaseDate = leaseDate.AsDateTime().date();
        r.backDate = backDate.AsDateTime().date();
        r.handled = handled.AsString();
        r.calcKind = calcKind.AsInteger();
        r.deposit = deposit.AsFloat();
        r.otherFee = fee.AsFloat();
        r.rent = rent.AsFloat();
        r.repair = repair.AsFloat();
        r.compensation = comp.AsFloat();
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<TLeaseMaterialRow> ReadLeaseMaterials(db::TIntfDbOp &db, const QString &proNo, const QString &lessorName)
{
    // These two kinds belong to the CASE marks in the select list, which come before the WHERE
    // clause, so they precede the project and lessor values.
    QVariantList params{int(lkLeaseIn), int(lkLeaseInReturn)};
    // One pass over the lines splits the quantity by document kind: 100 leased in and 60 returned
    // give LEASEQTY 100 and BACKQTY 60. Lease-out documents add nothing to either column, yet
    // their repaired and compensated quantities are counted. The inner joins leave out documents
    // without lines and lines whose material is not in tbResource.
    QString sql = QStringLiteral(
        "SELECT D.RESID AS RESID, R.RESNO AS RESNO, R.NAME AS NAME, R.SPEC AS SPEC, R.UNT AS UNT, SUM(CASE WHEN "
        "A.RECKIND=? THEN COALESCE(D.QUANTITY,0) ELSE 0 END) AS LEASEQTY, SUM(CASE WHEN A.RECKIND=? THEN "
        "COALESCE(D.QUANTITY,0) ELSE 0 END) AS BACKQTY, SUM(COALESCE(D.REPAIRQTY,0)) AS REPAIRQTY, "
        "SUM(COALESCE(D.COMPENSATIONQTY,0)) AS COMPENSATIONQTY FROM tbLease A JOIN tbLeaseDetail D ON D.RECNO=A.RECNO "
        "JOIN tbResource R ON R.ID=D.RESID WHERE 1=1");
    sql += PairCondition(proNo, lessorName, params);
    // The material's descriptive columns are grouped along with its identifier because they are
    // selected without an aggregate.
    sql += QStringLiteral(" GROUP BY D.RESID, R.RESNO, R.NAME, R.SPEC, R.UNT ORDER BY R.RESNO");
    auto ds = Read(db, sql, params);
    std::vector<TLeaseMaterialRow> rows;
    const auto f = [&](const char *name) { return ds->FieldByName(QString::fromLatin1(name)); };
    const auto resId = f("RESID"), resNo = f("RESNO"), name = f("NAME"), spec = f("SPEC"), unt = f("UNT"),
               leaseQty = f("LEASEQTY"), backQty = f("BACKQTY"), repairQty = f("REPAIRQTY"),
               compQty = f("COMPENSATIONQTY");
    // Filled by position too, so the order here has to follow the members of TLeaseMaterialRow.
    for (; !ds->Eof(); ds->Next())
        rows.push_back({resId.AsString().trimmed(), resNo.AsString(), name.AsString(), spec.AsString(), unt.AsString(),
                        leaseQty.AsFloat(), backQty.AsFloat(), repairQty.AsFloat(), compQty.AsFloat()});
    return rows;
}

} // namespace senvara::lease
