/*
 * Reads the borrow ledger from the database, once as totals per material and once as the single
 * lines of one material. Both readers take a project scope, whose With text opens the statement
 * and defines SCOPE, put their own column list after it and end with the FROM and WHERE text of
 * LinesFrom, so a condition added there reaches totals and lines alike. Parameters are bound by
 * position: the scope's come first, then the filter's, then what a reader adds itself.
 */
#include "lease/BorrowLedger.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "purchase/MaterialSums.h"

namespace senvara::lease {

namespace {

// The lines of the ledger: the scope's tool documents with their lines, materials and batch prices, filtered. A line
// is valued at the price of its own batch: the batch of its number in its document's project and its own depot (one
// batch number, the default batch's above all, is a batch of its own in every project and depot).
QString LinesFrom(const TBorrowLedgerFilter &f, QVariantList &params)
{
    // The inner joins drop a line whose project is outside the scope or whose material is missing,
    // while the left join keeps a line without a stock row, with a null price that the readers
    // turn into 0. The WHERE is present from the start, so each later condition can begin with
    // AND.
    QString sql = QStringLiteral(
        " FROM tbMatBorrow A JOIN SCOPE S ON S.PRONO=A.PRONO JOIN tbMatBorrowDetail B ON B.RECNO=A.RECNO "
        "JOIN tbResource C ON C.ID=B.RESID LEFT JOIN tbBatchStock D ON D.PRONO=A.PRONO AND D.LIBNO=B.LIBNO AND "
        "D.RESID=B.RESID AND D.BATCHNO=B.BATCHNO WHERE A.KIND IN (1,2)");
    // Appends the clause and its value together, which keeps placeholders and parameters in step;
    // a blank value adds neither. With like set, "abc" is bound as "%abc%" and matches anywhere in
    // the text.
    const auto add = [&](const QString &value, const char *clause, bool like = false) {
        if (value.trimmed().isEmpty())
            return;
        sql += QLatin1String(clause);
        params << (like ? QLatin1Char('%') + value.trimmed() + QLatin1Char('%') : value.trimmed());
    };
    add(f.borrower, " AND B.HANDLED=?");
    add(f.remark, " AND B.REMARK=?");
    add(f.handled, " AND A.HANDLED=?");
    add(f.resName, " AND C.NAME LIKE ?", true);
    add(f.resType, " AND C.RESTYPE LIKE ?", true);
    // An empty list gets a condition that is never true, because IN () with nothing inside is not
    // valid SQL in common databases. Three projects give "?,?,?", and the loop below then binds
    // three numbers in the same order.
    if (f.visibleProjects) {
        if (f.visibleProjects->isEmpty())
            sql += QStringLiteral(" AND 1=0");
        else
            sql += QStringLiteral(" AND A.PRONO IN (") +
                   QStringList(f.visibleProjects->size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                   QLatin1Char(')');
        for (const QString &no : *f.visibleProjects)
            params << no.trimmed();
    }
    // The upper bound is the start of the day after the last one and is excluded, so the last day
    // counts up to its end: 1 to 31 March becomes from 1 March 00:00 to before 1 April 00:00. If
    // either date is invalid, no date condition is added.
    if (f.byDate && f.from.isValid() && f.to.isValid()) {
        sql += QStringLiteral(" AND B.EDITDATE>=? AND B.EDITDATE<?");
        params << f.from.startOfDay() << f.to.addDays(1).startOfDay();
    }
    return sql;
}

// Turns a missing dataset into an exception, so a failed read is not mistaken for an empty ledger.
// The caller owns the result, already placed on its first record.
std::unique_ptr<platform::TDataSet> Read(db::TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    auto ds = db.OpenQuery(sql, params);
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("工具借用归还往来帐查询失败！"));
    ds->First();
    return ds;
}

} // namespace

std::vector<TBorrowLedgerRow> ReadBorrowLedger(db::TIntfDbOp &db, const TBorrowLedgerFilter &filter)
{
    std::vector<TBorrowLedgerRow> rows;
    if (filter.proNo.trimmed().isEmpty())
        return rows;
    const purchase::TProjectScope scope = purchase::ProjectScope(filter.proNo, true);
    // The scope's values must lead, as its With text comes first in the statement; LinesFrom
    // appends the rest.
    QVariantList params = scope.Params;
    const QString from = LinesFrom(filter, params);
    // One pass splits both kinds into separate sums. Borrowing 3 at 10 and 2 at 20 and returning 1
    // at 10 gives QTY 5, TOTAL 70, BACKQTY 1 and BACKTOTAL 10, hence an average borrowed price of
    // 14. A line without a stock price still counts in the quantity but adds 0 to the value.
    auto ds = Read(
        db,
        scope.With +
            QStringLiteral("SELECT B.RESID AS RESID, C.RESNO AS RESNO, C.NAME AS NAME, C.SPEC AS SPEC, C.UNT AS UNT, "
                           "C.RESTYPE AS RESTYPE, SUM(CASE WHEN A.KIND=1 THEN B.QUANTITY ELSE 0 END) AS QTY, "
                           "SUM(CASE WHEN A.KIND=1 THEN B.QUANTITY*COALESCE(D.PRICE,0) ELSE 0 END) AS TOTAL, "
                           "SUM(CASE WHEN A.KIND=2 THEN B.QUANTITY ELSE 0 END) AS BACKQTY, "
                           "SUM(CASE WHEN A.KIND=2 THEN B.QUANTITY*COALESCE(D.PRICE,0) ELSE 0 END) AS BACKTOTAL") +
            from + QStringLiteral(" GROUP BY B.RESID, C.RESNO, C.NAME, C.SPEC, C.UNT, C.RESTYPE ORDER BY C.RESNO"),
        params);
    for (; !ds->Eof(); ds->Next()) {
        TBorrowLedgerRow r;
        // This id goes through the grid and comes back as the resId of ReadBorrowLedgerLines.
        r.resId = ds->Value(QStringLiteral("RESID")).toString().trimmed();
        r.resNo = ds->Value(QStringLiteral("RESNO")).toString();
        r.name = ds->Value(QStringLiteral("NAME")).toString();
        r.spec = ds->Value(QStringLiteral("SPEC")).toString();
        r.unt = ds->Value(QStringLiteral("UNT")).toString();
        r.resType = ds->Value(QStringLiteral("RESTYPE")).toString();
        r.qty = ds->Value(QStringLiteral("QTY")).toDouble();
        r.total = ds->Value(QStringLiteral("TOTAL")).toDouble();
        r.backQty = ds->Value(QStringLiteral("BACKQTY")).toDouble();
        r.backTotal = ds->Value(QStringLiteral("BACKTOTAL")).toDouble();
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<TBorrowLedgerLine> ReadBorrowLedgerLines(db::TIntfDbOp &db, const TBorrowLedgerFilter &filter,
                                                     const QString &resId)
{
    std::vector<TBorrowLedgerLine> lines;
    if (filter.proNo.trimmed().isEmpty() || resId.trimmed().isEmpty())
        return lines;
    const purchase::TProjectScope scope = purchase::ProjectScope(filter.proNo, true);
    QVariantList params = scope.Params;
    // The text of LinesFrom ends inside its WHERE, so one more AND fits; its value must therefore
    // be the last parameter.
    QString from = LinesFrom(filter, params) + QStringLiteral(" AND B.RESID=?");
    params << resId.trimmed();
    // The project name needs a further join, which is slipped in before the WHERE. This relies on
    // " WHERE " occurring just once in the text of LinesFrom. The added join has no placeholder,
    // so the parameter order holds, and being a left join it keeps lines whose project has no
    // tbProjectInfo row.
    auto ds = Read(db,
                   scope.With +
                       QStringLiteral("SELECT P.NAME AS PRONAME, A.KIND AS KIND, A.OPERATDATE AS OPERATDATE, A.RECNO "
                                      "AS RECNO, A.ORGRECNO AS ORGRECNO, A.RECNAME AS RECNAME, B.QUANTITY AS QUANTITY, "
                                      "COALESCE(D.PRICE,0) AS PRICE, A.HANDLED AS HANDLED, B.HANDLED AS JSR, "
                                      "A.REMARK AS REMARK") +
                       from.replace(QStringLiteral(" WHERE "),
                                    QStringLiteral(" LEFT JOIN tbProjectInfo P ON P.PRONO=A.PRONO WHERE ")) +
                       QStringLiteral(" ORDER BY A.OPERATDATE, A.RECNO, B.SEQ"),
                   params);
    for (; !ds->Eof(); ds->Next()) {
        TBorrowLedgerLine l;
        l.proName = ds->Value(QStringLiteral("PRONAME")).toString();
        // LinesFrom lets only kinds 1 and 2 through, so whatever is not 1 is a return.
        l.kind = ds->Value(QStringLiteral("KIND")).toInt() == 1 ? QStringLiteral("借用单") : QStringLiteral("归还单");
        // The date shown and sorted by is the document's, while the date filter tests the line's
        // EDITDATE.
        l.date = ds->FieldByName(QStringLiteral("OPERATDATE")).AsDateTime().date();
        l.recNo = ds->Value(QStringLiteral("RECNO")).toString();
        l.orgRecNo = ds->Value(QStringLiteral("ORGRECNO")).toString();
        l.recName = ds->Value(QStringLiteral("RECNAME")).toString();
        l.qty = ds->Value(QStringLiteral("QUANTITY")).toDouble();
        l.price = ds->Value(QStringLiteral("PRICE")).toDouble();
        l.handled = ds->Value(QStringLiteral("HANDLED")).toString();
        // JSR is the alias of the line's HANDLED, needed because the document has a column of the
        // same name.
        l.borrower = ds->Value(QStringLiteral("JSR")).toString();
        l.remark = ds->Value(QStringLiteral("REMARK")).toString();
        lines.push_back(std::move(l));
    }
    return lines;
}

} // namespace senvara::lease
