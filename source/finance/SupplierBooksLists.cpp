#include "finance/SupplierBooksLists.h"

#include "DB/Engine/IntfDbOp.h"
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"

#include <QVariantList>
#include <cmath>

using namespace senvara::db;
using senvara::platform::TSqlDialect;

namespace senvara::finance {

namespace {

// A statement assembled clause by clause, each clause with the values it binds.
struct TBooksSql {
    QString text;
    QVariantList params;

    void Add(const QString &clause, const QVariantList &values = {})
    {
        text += clause;
        params += values;
    }
    // " AND column IN (?,...)" over the values.
    void AddIn(const QString &column, const QStringList &values)
    {
        text += QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + BindMarks(int(values.size())) +
                QLatin1Char(')');
        for (const QString &v : values)
            params << v;
    }
};

QString Trimmed(const std::optional<TSupplierBooksKey> &key, QString TSupplierBooksKey::*field)
{
    return key ? ((*key).*field).trimmed() : QString();
}

// The projects the user sees, always.
void AddUserScope(TPayRecMan &man, TBooksSql &sql, const QString &column)
{
    sql.text += QStringLiteral(" AND ") + man.ScopeCondition(column, sql.params);
}

// The focused row's project, or the scope of the last summary query (none visible: nothing).
void AddRowProject(TPayRecMan &man, TBooksSql &sql, const TBooksListRequest &request, const QString &column)
{
    const QString proNo = Trimmed(request.Key, &TSupplierBooksKey::ProNo);
    if (!proNo.isEmpty())
        sql.Add(QStringLiteral(" AND ") + column + QStringLiteral("=?"), {proNo});
    else if (!request.Query.Scope.isEmpty())
        sql.AddIn(column, request.Query.Scope);
    else
        sql.Add(QStringLiteral(" AND 1=0"));
    AddUserScope(man, sql, column);
}

// The scope of the last summary query where a jump names no project row, and the user's projects.
void AddJumpScope(TPayRecMan &man, TBooksSql &sql, const TBooksListRequest &request, const QString &column)
{
    if (!request.Query.Scope.isEmpty())
        sql.AddIn(column, request.Query.Scope);
    AddUserScope(man, sql, column);
}

// The period of the last summary query, both days whole, when the list's box is ticked and that query was dated.
void AddPeriod(TBooksSql &sql, const TBooksListRequest &request, const QString &column)
{
    const TSupplierBooksQuery &q = request.Query;
    if (!request.DateBox || !q.Dated || !q.Begin.isValid() || !q.End.isValid())
        return;
    sql.Add(QStringLiteral(" AND ") + column + QStringLiteral(">=? AND ") + column + QStringLiteral("<?"),
            {TIntfDbOp::DateTimeParam(q.Begin.date().startOfDay()),
             TIntfDbOp::DateTimeParam(q.End.date().addDays(1).startOfDay())});
}

// Mode 0 (and the documents' mode 2) need the focused row's supplier; the jumps need their number.
bool CanName(const TBooksListRequest &request, bool jumpNeedsNumber)
{
    if (request.Mode == 0)
        return !Trimmed(request.Key, &TSupplierBooksKey::SupplierID).isEmpty();
    if (jumpNeedsNumber)
        return !request.JumpNo.trimmed().isEmpty();
    return !Trimmed(request.Key, &TSupplierBooksKey::SupplierID).isEmpty();
}

// A table a fresh database may lack yet lists nothing.
bool HasTable(TIntfDbOp &db, const QString &table)
{
    return !db.CanDescribeSchema() || db.TableExists(table);
}

template <class Row, class Fill>
QList<Row> Read(TIntfDbOp &db, const TBooksSql &sql, Fill fill)
{
    QList<Row> out;
    auto rows = db.OpenQuery(sql.text, sql.params);
    if (!rows)
        return out;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        Row r;
        fill(*rows, r);
        out << r;
    }
    return out;
}

// A list of the focused row alone, from its table (when the database has it): the head ends in the supplier's
// condition; the row's project, the period (on dateColumn, where given) and the order follow.
template <class Row, class Fill>
QList<Row> RowList(TPayRecMan &man, const TBooksListRequest &request, const QString &table, const QString &head,
                   const QString &dateColumn, const QString &order, Fill fill)
{
    if (request.Mode != 0 || !CanName(request, false) || !HasTable(man.DbOp(), table))
        return {};
    TBooksSql sql;
    sql.Add(head, {Trimmed(request.Key, &TSupplierBooksKey::SupplierID)});
    AddRowProject(man, sql, request, QStringLiteral("A.PRONO"));
    if (!dateColumn.isEmpty())
        AddPeriod(sql, request, dateColumn);
    sql.Add(QStringLiteral(" ORDER BY ") + order);
    return Read<Row>(man.DbOp(), sql, fill);
}

QString Text(platform::TDataSet &ds, const char *column)
{
    return ds.Value(QLatin1String(column)).toString().trimmed();
}
double Number(platform::TDataSet &ds, const char *column)
{
    return ds.Value(QLatin1String(column)).toDouble();
}
QDateTime Moment(platform::TDataSet &ds, const char *column)
{
    return TSqlDialect::DateTimeFromValue(ds.Value(QLatin1String(column)));
}
QString KindText(int kind)
{
    return kind == 1 ? books_doc::StockIn : kind == 2 ? books_doc::Return : QString();
}

} // namespace

double TBooksDocumentRow::Amount() const
{
    return IsReturn() ? -TotalMoney : TotalMoney;
}

double TBooksDocumentRow::Paid() const
{
    return IsReturn() ? std::abs(Discount) - PaidMoney : PaidMoney - Discount;
}

double TBooksDocumentRow::Unpaid() const
{
    return IsReturn() ? std::abs(PaidMoney) - TotalMoney : TotalMoney - PaidMoney;
}

QList<TBooksDocumentRow> LoadBooksDocuments(TPayRecMan &man, const TBooksListRequest &request)
{
    TIntfDbOp &db = man.DbOp();
    if (!CanName(request, request.Mode == 1) || !HasTable(db, QStringLiteral("TBINLIB")))
        return {};
    EnsurePayRecTables(db);
    // every document carries the discounts its payment lines granted
    TBooksSql sql;
    sql.Add(QStringLiteral(
        "SELECT A.ID AS RECID,A.PRONO,B.NAME,A.INLIBDATE,A.INLIBNO,A.ORIGINALNO,A.INLIBNAME,A.TOTALMONEY,"
        "A.PAIDMONEY,A.REMARK,A.INVOICEKIND,A.HANDLED,A.KIND,A.DZFLAG,D.DISCOUNTTOTAL FROM tbInLib A "
        "JOIN tbProjectInfo B ON A.PRONO=B.PRONO LEFT JOIN (SELECT RELATIONNO,SUM(DISCOUNT) AS DISCOUNTTOTAL "
        "FROM tbPayRecDetail GROUP BY RELATIONNO) D ON A.INLIBNO=D.RELATIONNO WHERE A.KIND IN (1,2)"));
    if (request.Mode == 1) {
        sql.Add(QStringLiteral(" AND A.INLIBNO=?"), {request.JumpNo.trimmed()});
        AddUserScope(man, sql, QStringLiteral("A.PRONO"));
    } else {
        sql.Add(QStringLiteral(" AND A.SUPPLIERSID=?"), {Trimmed(request.Key, &TSupplierBooksKey::SupplierID)});
        AddRowProject(man, sql, request, QStringLiteral("A.PRONO"));
    }
    if (request.Mode == 2) {
        // what counts as paid allows 1 either way; no paid amount is none
        const QString state = request.PaidState.trimmed();
        if (state == books_paid::PaidOpen)
            sql.Add(QStringLiteral(" AND COALESCE(A.PAIDMONEY,0)>0 AND ABS(A.TOTALMONEY-COALESCE(A.PAIDMONEY,0))>1"));
        else if (state == books_paid::Unpaid)
            sql.Add(QStringLiteral(" AND COALESCE(A.PAIDMONEY,0)<1"));
        else if (state == books_paid::Settled)
            sql.Add(QStringLiteral(" AND ABS(A.TOTALMONEY-COALESCE(A.PAIDMONEY,0))<1"));
    }
    AddPeriod(sql, request, QStringLiteral("A.INLIBDATE"));
    sql.Add(QStringLiteral(" ORDER BY A.INLIBDATE,A.INLIBNO"));
    return Read<TBooksDocumentRow>(db, sql, [](platform::TDataSet &ds, TBooksDocumentRow &r) {
        r.RecordID = Text(ds, "RECID");
        r.ProNo = Text(ds, "PRONO");
        r.ProName = Text(ds, "NAME");
        r.Kind = KindText(ds.Value(QStringLiteral("KIND")).toInt());
        r.Date = Moment(ds, "INLIBDATE");
        r.DocNo = Text(ds, "INLIBNO");
        r.OriginalNo = Text(ds, "ORIGINALNO");
        r.DocName = Text(ds, "INLIBNAME");
        r.Handled = Text(ds, "HANDLED");
        r.Remark = Text(ds, "REMARK");
        r.InvoiceKind = Text(ds, "INVOICEKIND");
        r.Reconciled = ds.Value(QStringLiteral("DZFLAG")).toInt() == 1;
        r.TotalMoney = Number(ds, "TOTALMONEY");
        r.PaidMoney = Number(ds, "PAIDMONEY");
        r.Discount = Number(ds, "DISCOUNTTOTAL");
    });
}

QList<TBooksMaterialRow> LoadBooksMaterials(TPayRecMan &man, const TBooksListRequest &request)
{
    TIntfDbOp &db = man.DbOp();
    if (!CanName(request, request.Mode == 1) || !HasTable(db, QStringLiteral("TBINLIBDETAIL")))
        return {};
    const QString material = QStringLiteral("C.RESNO,C.NAME,C.SPEC,C.UNT,C.RESTYPE");
    TBooksSql sql;
    if (request.Mode == 2) {
        // one row a material: returns count negative, the price the material's own weighted by the net quantity
        sql.Add(QStringLiteral("SELECT X.RESID,SUM(X.QUANTITY) AS QUANTITY,SUM(X.TOTAL) AS TOTAL,CASE WHEN "
                               "SUM(X.QUANTITY)<>0 THEN SUM(C.PRICE*X.QUANTITY)/SUM(X.QUANTITY) ELSE 0 END AS "
                               "PRICE,") +
                    material +
                    QStringLiteral(" FROM (SELECT B.RESID,CASE A.KIND WHEN 1 THEN B.QUANTITY ELSE -B.QUANTITY END AS "
                                   "QUANTITY,CASE A.KIND WHEN 1 THEN B.PRICE*B.QUANTITY ELSE -B.PRICE*B.QUANTITY END "
                                   "AS TOTAL FROM tbInLib A JOIN tbInLibDetail B ON A.INLIBNO=B.INLIBNO WHERE "
                                   "A.KIND IN (1,2) AND A.SUPPLIERSID=?"),
                {Trimmed(request.Key, &TSupplierBooksKey::SupplierID)});
        AddRowProject(man, sql, request, QStringLiteral("A.PRONO"));
        sql.Add(QStringLiteral(") X JOIN tbResource C ON X.RESID=C.ID GROUP BY X.RESID,") + material +
                QStringLiteral(" ORDER BY C.RESNO"));
    } else {
        sql.Add(QStringLiteral("SELECT B.INLIBNO,B.BRAND,B.PRICE,B.QUANTITY,B.PRICE*B.QUANTITY AS TOTAL,B.REMARK,"
                               "A.KIND,") +
                material +
                QStringLiteral(" FROM tbInLib A JOIN tbInLibDetail B ON A.INLIBNO=B.INLIBNO JOIN tbResource C ON "
                               "B.RESID=C.ID WHERE A.KIND IN (1,2)"));
        if (request.Mode == 1) {
            sql.Add(QStringLiteral(" AND A.INLIBNO=?"), {request.JumpNo.trimmed()});
            AddUserScope(man, sql, QStringLiteral("A.PRONO"));
        } else {
            sql.Add(QStringLiteral(" AND A.SUPPLIERSID=?"), {Trimmed(request.Key, &TSupplierBooksKey::SupplierID)});
            AddRowProject(man, sql, request, QStringLiteral("A.PRONO"));
            AddPeriod(sql, request, QStringLiteral("A.INLIBDATE"));
        }
        sql.Add(QStringLiteral(" ORDER BY A.INLIBDATE,B.INLIBNO,B.SEQ"));
    }
    const bool grouped = request.Mode == 2;
    return Read<TBooksMaterialRow>(db, sql, [grouped](platform::TDataSet &ds, TBooksMaterialRow &r) {
        r.ResNo = Text(ds, "RESNO");
        r.Name = Text(ds, "NAME");
        r.Spec = Text(ds, "SPEC");
        r.Unit = Text(ds, "UNT");
        r.ResType = Text(ds, "RESTYPE");
        r.Price = Number(ds, "PRICE");
        r.Quantity = Number(ds, "QUANTITY");
        r.Total = Number(ds, "TOTAL");
        if (!grouped) {
            r.Brand = Text(ds, "BRAND");
            r.DocNo = Text(ds, "INLIBNO");
            r.DocKind = KindText(ds.Value(QStringLiteral("KIND")).toInt());
            r.Remark = Text(ds, "REMARK");
        }
    });
}

QList<TBooksPaymentRow> LoadBooksPayments(TPayRecMan &man, const TBooksListRequest &request)
{
    TIntfDbOp &db = man.DbOp();
    EnsurePayRecTables(db);
    return RowList<TBooksPaymentRow>(
        man, request, QStringLiteral("TBPAYREC"),
        QStringLiteral("SELECT A.ID,A.PRONO,B.NAME,A.PAYDATE,A.PAYRECNO,A.HANDLED,C.PAYUNPAID,A.PAYAMOUNT,"
                       "A.DISCOUNTTOTAL,A.KIND,A.TOTALAMOUNT FROM tbPayRec A LEFT JOIN tbProjectInfo B ON "
                       "A.PRONO=B.PRONO LEFT JOIN (SELECT PAYRECNO,SUM(PAYUNPAID) AS PAYUNPAID FROM "
                       "tbPayRecDetail GROUP BY PAYRECNO) C ON A.PAYRECNO=C.PAYRECNO WHERE A.SUPPLIERID=?"),
        QStringLiteral("A.PAYDATE"), QStringLiteral("A.PAYDATE,A.PAYRECNO"),
        [](platform::TDataSet &ds, TBooksPaymentRow &r) {
            r.RecordID = Text(ds, "ID");
            r.ProNo = Text(ds, "PRONO");
            r.ProName = Text(ds, "NAME");
            r.Date = Moment(ds, "PAYDATE");
            r.PayRecNo = Text(ds, "PAYRECNO");
            r.Handled = Text(ds, "HANDLED");
            r.KindCode = ds.Value(QStringLiteral("KIND")).toInt();
            r.Kind = r.KindCode == prkAdvance   ? QStringLiteral("预付款")
                     : r.KindCode == prkPayment ? QStringLiteral("付款单")
                     : r.KindCode == prkReceipt ? QStringLiteral("收款单")
                                                : QString();
            const double total = Number(ds, "TOTALAMOUNT");
            r.PayAmount = Number(ds, "PAYAMOUNT");
            r.Unpaid = Number(ds, "PAYUNPAID");
            r.Discount = Number(ds, "DISCOUNTTOTAL");
            if (r.KindCode == prkPayment) {
                r.Due = total;
                r.PaidNow = r.PayAmount;
            } else if (r.KindCode == prkAdvance) {
                r.Advance = total;
            } else if (r.KindCode == prkReceipt) {
                r.Receivable = total;
                r.Received = r.PayAmount;
            }
        });
}

QList<TBooksPaymentLineRow> LoadBooksPaymentLines(TPayRecMan &man, const TBooksListRequest &request)
{
    TIntfDbOp &db = man.DbOp();
    if (!CanName(request, request.Mode != 0))
        return {};
    EnsurePayRecTables(db);
    TBooksSql sql;
    sql.Add(QStringLiteral("SELECT B.RELATIONRECKIND,A.PAYDATE,B.RELATIONNO,B.PAYTOTAL,B.PAIDRECV,B.PAYUNPAID,"
                           "A.PAYRECNO,A.ID,B.DISCOUNT FROM tbPayRec A JOIN tbPayRecDetail B ON "
                           "A.PAYRECNO=B.PAYRECNO WHERE "));
    if (request.Mode == 1) {
        sql.Add(QStringLiteral("A.PAYRECNO=?"), {request.JumpNo.trimmed()});
        AddJumpScope(man, sql, request, QStringLiteral("A.PRONO"));
    } else if (request.Mode == 2) {
        sql.Add(QStringLiteral("B.RELATIONNO=?"), {request.JumpNo.trimmed()});
        AddJumpScope(man, sql, request, QStringLiteral("A.PRONO"));
    } else {
        sql.Add(QStringLiteral("A.SUPPLIERID=?"), {Trimmed(request.Key, &TSupplierBooksKey::SupplierID)});
        AddRowProject(man, sql, request, QStringLiteral("A.PRONO"));
        AddPeriod(sql, request, QStringLiteral("A.PAYDATE"));
    }
    sql.Add(QStringLiteral(" ORDER BY A.PAYDATE,A.PAYRECNO,B.OPERATDATE,B.ID"));
    return Read<TBooksPaymentLineRow>(db, sql, [](platform::TDataSet &ds, TBooksPaymentLineRow &r) {
        r.Kind = Text(ds, "RELATIONRECKIND");
        r.Date = Moment(ds, "PAYDATE");
        r.RelationNo = Text(ds, "RELATIONNO");
        r.PayTotal = Number(ds, "PAYTOTAL");
        r.PaidRecv = Number(ds, "PAIDRECV");
        r.PayUnpaid = Number(ds, "PAYUNPAID");
        r.Discount = Number(ds, "DISCOUNT");
        r.PayRecNo = Text(ds, "PAYRECNO");
        r.RecordID = Text(ds, "ID");
    });
}

QList<TBooksOpeningRow> LoadBooksOpenings(TPayRecMan &man, const TBooksListRequest &request)
{
    return RowList<TBooksOpeningRow>(
        man, request, QStringLiteral("TBSUPPLIERBOOKSREG"),
        QStringLiteral("SELECT A.ID,A.RECNO,A.SUPPLIERNAME,A.TOTAL,A.PAYABLE,A.HANDLED,A.REMARK,A.EDITDATE,"
                       "A.INVOICEKIND,B.NAME AS PRONAME FROM tbSupplierBooksReg A LEFT JOIN tbProjectInfo B ON "
                       "A.PRONO=B.PRONO WHERE A.SUPPLIERID=?"),
        QString(), QStringLiteral("A.EDITDATE DESC,A.RECNO"), [](platform::TDataSet &ds, TBooksOpeningRow &r) {
            r.ID = Text(ds, "ID");
            r.RecNo = Text(ds, "RECNO");
            r.ProName = Text(ds, "PRONAME");
            r.SupplierName = Text(ds, "SUPPLIERNAME");
            r.Total = Number(ds, "TOTAL");
            r.Payable = Number(ds, "PAYABLE");
            r.Handled = Text(ds, "HANDLED");
            r.Remark = Text(ds, "REMARK");
            r.EditDate = Moment(ds, "EDITDATE");
            r.InvoiceKind = Text(ds, "INVOICEKIND");
        });
}

QList<TBooksInvoiceRow> LoadBooksInvoices(TPayRecMan &man, const TBooksListRequest &request)
{
    return RowList<TBooksInvoiceRow>(
        man, request, QStringLiteral("TBPAYINVOICE"),
        QStringLiteral("SELECT A.KIND,A.CODE,A.NUM,A.UNT,A.AMOUNT,A.TAX,A.TAXRATE,A.INVOICEDATE,A.HANDLED,"
                       "A.PAYER,A.REMARK,B.NAME AS PRONAME,C.COMPANYNAME FROM tbPayInvoice A LEFT JOIN "
                       "tbProjectInfo B ON A.PRONO=B.PRONO LEFT JOIN tbSuppliers C ON A.SUPPLIERID=C.ID WHERE "
                       "A.SUPPLIERID=?"),
        QString(), QStringLiteral("A.INVOICEDATE,A.NUM"), [](platform::TDataSet &ds, TBooksInvoiceRow &r) {
            r.ProName = Text(ds, "PRONAME");
            r.Kind = Text(ds, "KIND");
            r.Code = Text(ds, "CODE");
            r.Num = Text(ds, "NUM");
            r.Unt = Text(ds, "UNT");
            r.Amount = Number(ds, "AMOUNT");
            r.Tax = Number(ds, "TAX");
            r.TaxRate = Number(ds, "TAXRATE");
            r.InvoiceDate = Moment(ds, "INVOICEDATE");
            r.Handled = Text(ds, "HANDLED");
            r.Payer = Text(ds, "PAYER");
            r.CompanyName = Text(ds, "COMPANYNAME");
            r.Remark = Text(ds, "REMARK");
        });
}

} // namespace senvara::finance
