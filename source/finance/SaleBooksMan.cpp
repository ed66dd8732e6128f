/*
 * Turns the sales ledger's query into SQL, runs it, and loads the two lists behind a focused buyer
 * row. QuerySaleLedger settles which projects limit the user, lets SaleLedgerStatement build the
 * text with its bound values, and copies the result into rows. The lists take a request holding
 * the focused row's key instead, and rely on the shared helpers of BooksKit.h for the row's
 * project, the period and the reading. Text and values are appended together throughout, because
 * the placeholders are bound by position.
 */
#include "finance/SaleBooksMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "finance/BooksKit.h"
#include "finance/PayRecMan.h"
#include "finance/SupplierBooksMan.h"

using namespace senvara::db;
using senvara::toolkit::TSqlFilter;

namespace senvara::finance {

namespace {

using namespace books;

const QString kHeader = QStringLiteral("tbSale");
const QString kLines = QStringLiteral("tbSaleDetail");

// Any other kind gives an empty text. TSaleDocumentRow::IsReturn compares with the text returned
// for kind 2, so both must keep using sale_doc::Return.
QString SaleKindText(int kind)
{
    return kind == 1 ? sale_doc::Sale : kind == 2 ? sale_doc::Return : QString();
}

} // namespace

// An inner statement adds up the lines per buyer (and project), and an outer one sorts them and
// adds the project name. With a picked project query.Scope must already hold its subtree, since
// ProNo itself is not used as a condition.
TSqlFilter SaleLedgerStatement(const TSupplierBooksQuery &query, const std::optional<QStringList> &visible)
{
    const bool perProject = query.PerProject;
    const QString amount = QStringLiteral("B.QUANTITY*B.PRICE");
    const QString returned = QStringLiteral("B.QUANTITY*B.PRICE*COALESCE(B.DISCOUNT,1)");
    // the cost of a line is its stored purchase price (ORGPRICE), whatever its batch is valued at today (older lines
    // stored without one were given their batch's price once, StoreMissingPurchasePrices)
    const QString cost = QStringLiteral("B.QUANTITY*COALESCE(B.ORGPRICE,0)");
    TBooksSql sql;
    // Example: a sale line of 10 at 5 with ORGPRICE 3 gives SALETOTAL 50 and CBSALETOTAL 30. A
    // return line of 2 at 5 with discount 0.9 gives RETURNTOTAL 9 and CBRETURNTOTAL 6, so the
    // row's Profit is (50-9)-(30-6)=17. MAX picks one name where a buyer ID was stored with
    // several spellings.
    sql.Add(QStringLiteral("SELECT %1A.BUYERID,MAX(A.BUYERNAME) AS BUYERNAME,"
                           "SUM(CASE WHEN A.KIND=1 THEN %2 ELSE 0 END) AS SALETOTAL,"
                           "SUM(CASE WHEN A.KIND=2 THEN %3 ELSE 0 END) AS RETURNTOTAL,"
                           "SUM(CASE WHEN A.KIND=1 THEN %4 ELSE 0 END) AS CBSALETOTAL,"
                           "SUM(CASE WHEN A.KIND=2 THEN %4 ELSE 0 END) AS CBRETURNTOTAL "
                           "FROM tbSale A JOIN tbSaleDetail B ON A.RECNO=B.RECNO")
                .arg(perProject ? QStringLiteral("A.PRONO,") : QString(), amount, returned, cost));
    sql.Add(QStringLiteral(" WHERE A.KIND IN (1,2) AND A.BUYERID<>''"));
    if (!query.SupplierID.trimmed().isEmpty())
        sql.Add(QStringLiteral(" AND A.BUYERID=?"), {query.SupplierID.trimmed()});
    // the picked project's subtree; else what the user sees
    const bool picked = !query.ProNo.trimmed().isEmpty();
    if (picked || visible) {
        const QStringList &projects = picked ? query.Scope : *visible;
        // An empty list means no project may be shown, so the condition must match nothing;
        // leaving it out would show every project.
        if (projects.isEmpty())
            sql.Add(QStringLiteral(" AND 1=0"));
        else
            sql.AddIn(QStringLiteral("A.PRONO"), projects);
    }
    // The end day counts in full: with End on 31 March the bound is before 1 April 00:00, so a
    // sale at 18:00 on the 31st is included.
    if (query.Dated)
        sql.Add(QStringLiteral(" AND A.SALEDATE>=? AND A.SALEDATE<?"),
                {TIntfDbOp::DateTimeParam(query.Begin.date().startOfDay()),
                 TIntfDbOp::DateTimeParam(query.End.date().addDays(1).startOfDay())});
    sql.Add(perProject ? QStringLiteral(" GROUP BY A.PRONO,A.BUYERID") : QStringLiteral(" GROUP BY A.BUYERID"));
    TSqlFilter out;
    if (perProject) {
        // The project names are reduced to one row per PRONO before the join, otherwise a repeated
        // project would repeat its ledger rows. The left join keeps totals whose project has no
        // name row.
        out.Sql = QStringLiteral("SELECT X.*,C.NAME AS PRONAME FROM (") + sql.text +
                  QStringLiteral(") X LEFT JOIN (SELECT PRONO,MAX(NAME) AS NAME FROM tbProjectInfo GROUP BY PRONO) C "
                                 "ON C.PRONO=X.PRONO ORDER BY X.BUYERNAME,X.BUYERID,X.PRONO");
    } else {
        out.Sql = QStringLiteral("SELECT X.* FROM (") + sql.text + QStringLiteral(") X ORDER BY X.BUYERNAME,X.BUYERID");
    }
    out.Params = sql.params;
    return out;
}

bool QuerySaleLedger(TPayRecMan &man, const TSupplierBooksQuery &query, QList<TSaleLedgerRow> &rows)
{
    // Cleared before any return, so the caller never keeps rows of an earlier query.
    rows.clear();
    if (query.EmptyPeriod())
        return true;
    TIntfDbOp &db = man.DbOp();
    if (!HasTable(db, kHeader) || !HasTable(db, kLines))
        return true; // no sale was ever stored
    // Stays nullopt for a user who sees all projects; the statement then limits projects only when
    // one is picked.
    std::optional<QStringList> visible;
    if (!man.SeesAllProjects())
        visible = query.ProNo.trimmed().isEmpty() ? query.Scope : SupplierBooksScope(man, QString());
    const TSqlFilter sql = SaleLedgerStatement(query, visible);
    auto ds = db.OpenQuery(sql.Sql, sql.Params);
    if (!ds)
        return false;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TSaleLedgerRow r;
        r.BuyerID = Text(*ds, "BUYERID");
        r.BuyerName = Text(*ds, "BUYERNAME");
        // These two columns exist in the result only when the statement was built per project.
        if (query.PerProject) {
            r.ProNo = Text(*ds, "PRONO");
            r.ProName = Text(*ds, "PRONAME");
        }
        r.SaleTotal = Number(*ds, "SALETOTAL");
        r.ReturnTotal = Number(*ds, "RETURNTOTAL");
        r.SaleCost = Number(*ds, "CBSALETOTAL");
        r.ReturnCost = Number(*ds, "CBRETURNTOTAL");
        rows << r;
    }
    return true;
}

QList<TSaleDocumentRow> LoadSaleDocuments(TPayRecMan &man, const TBooksListRequest &request)
{
    TIntfDbOp &db = man.DbOp();
    if (request.Mode != 0 || !CanName(request, false) || !HasTable(db, kHeader))
        return {};
    TBooksSql sql;
    sql.Add(QStringLiteral("SELECT A.ID AS RECID,A.PRONO,B.NAME,A.SALEDATE,A.RECNO,A.ORGRECNO,A.RECNAME,A.TOTALMONEY,"
                           "A.REMARK,A.HANDLED,A.KIND,A.REALSUPPNAME FROM tbSale A JOIN tbProjectInfo B ON "
                           "A.PRONO=B.PRONO WHERE A.KIND IN (1,2) AND A.BUYERID=?"),
            {KeyText(request.Key, &TSupplierBooksKey::SupplierID)});
    // The project and period conditions follow the buyer's, in the order their values are bound.
    AddRowProject(man, sql, request, QStringLiteral("A.PRONO"));
    AddPeriod(sql, request, QStringLiteral("A.SALEDATE"));
    sql.Add(QStringLiteral(" ORDER BY A.SALEDATE,A.RECNO"));
    return Read<TSaleDocumentRow>(db, sql, [](platform::TDataSet &ds, TSaleDocumentRow &r) {
        r.RecordID = Text(ds, "RECID");
        r.ProNo = Text(ds, "PRONO");
        r.ProName = Text(ds, "NAME");
        r.Kind = SaleKindText(ds.Value(QStringLiteral("KIND")).toInt());
        r.Date = Moment(ds, "SALEDATE");
        r.DocNo = Text(ds, "RECNO");
        r.OriginalNo = Text(ds, "ORGRECNO");
        r.DocName = Text(ds, "RECNAME");
        r.TotalMoney = Number(ds, "TOTALMONEY");
        r.Handled = Text(ds, "HANDLED");
        r.Remark = Text(ds, "REMARK");
        r.RealSupplier = Text(ds, "REALSUPPNAME");
    });
}

QList<TBooksMaterialRow> LoadSaleMaterials(TPayRecMan &man, const TBooksListRequest &request)
{
    // The discount factor is written with the alias B of the line table and treats a missing
    // discount as 1, as the summary does for returns. The description is built at the first call
    // and reused.
    static const TBooksLineSource source{kHeader,
                                         kLines,
                                         QStringLiteral("RECNO"),
                                         QStringLiteral("BUYERID"),
                                         QStringLiteral("SALEDATE"),
                                         QStringLiteral("COALESCE(B.DISCOUNT,1)"),
                                         SaleKindText};
    return LoadMaterialLines(man, request, source);
}

} // namespace senvara::finance
