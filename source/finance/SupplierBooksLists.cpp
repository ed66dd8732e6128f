/*
 * Loads the lists shown below the supplier ledger: documents, material lines, payments, payment
 * lines, opening balances and invoices. A request is first checked for a usable key or jump
 * number, then a statement is put together piece by piece with its values, and Read turns each
 * record into a row through a small fill function. Lists that exist for the focused row alone
 * share RowList; the others choose their conditions by the request's mode. Rows hold stored
 * figures, and signs for returns are applied afterwards by the row's own methods.
 */
#include "finance/SupplierBooksLists.h"

#include "DB/Engine/IntfDbOp.h"
#include "finance/BooksKit.h"
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "platform/data/DataSet.h"

#include <QVariantList>
#include <cmath>

using namespace senvara::db;

namespace senvara::finance {

namespace {

using namespace books;

// The scope of the last summary query where a jump names no project row, and the user's projects.
void AddJumpScope(TPayRecMan &man, TBooksSql &sql, const TBooksListRequest &request, const QString &column)
{
    // An empty scope adds no condition of its own. The user's projects are added in either case,
    // so the scope of the last query can narrow a jump but not widen it.
    if (!request.Query.Scope.isEmpty())
        sql.AddIn(column, request.Query.Scope);
    AddUserScope(man, sql, column);
}

// A list of the focused row alone, from its table (when the database has it): the head ends in the supplier's
// condition; the row's project, the period (on dateColumn, where given) and the order follow.
template <class Row, class Fill>
QList<Row> RowList(TPayRecMan &man, const TBooksListRequest &request, const QString &table, const QString &head,
                   const QString &dateColumn, const QString &order, Fill fill)
{
    // Modes other than 0 are jumps or filters that these lists do not have, so they give an empty
    // list, as does a table the database lacks.
    if (request.Mode != 0 || !CanName(request, false) || !HasTable(man.DbOp(), table))
        return {};
    TBooksSql sql;
    // The head must hold exactly one placeholder, for the supplier, and call its main table A,
    // since the project condition is written against A.PRONO. Head and order go into the text as
    // they are, so callers pass fixed text.
    sql.Add(head, {KeyText(request.Key, &TSupplierBooksKey::SupplierID)});
    AddRowProject(man, sql, request, QStringLiteral("A.PRONO"));
    // A list without a date column shows all its rows whatever period was searched.
    if (!dateColumn.isEmpty())
        AddPeriod(sql, request, dateColumn);
    sql.Add(QStringLiteral(" ORDER BY ") + order);
    return Read<Row>(man.DbOp(), sql, fill);
}

QString KindText(int kind)
{
    return kind == 1 ? books_doc::StockIn : kind == 2 ? books_doc::Return : QString();
}

} // namespace

// A return counts negative, so a column of amounts adds up to the net: a stock-in of 500 and a
// return of 200 make 300.
double TBooksDocumentRow::Amount() const
{
    return IsReturn() ? -TotalMoney : TotalMoney;
}

// The discount is taken off what was paid, with the sign turned for a return. With PaidMoney 100
// and Discount 10 a stock-in gives 90 and a return 10-100=-90. The absolute value makes the sign
// the return's discount was stored with irrelevant.
double TBooksDocumentRow::Paid() const
{
    return IsReturn() ? std::abs(Discount) - PaidMoney : PaidMoney - Discount;
}

// With TotalMoney 200 and PaidMoney 50 a stock-in leaves 150 open and a return 50-200=-150, so
// returns lower the sum of what is owed.
double TBooksDocumentRow::Unpaid() const
{
    return IsReturn() ? std::abs(PaidMoney) - TotalMoney : TotalMoney - PaidMoney;
}

// Mode 1 finds one document by its number, mode 2 lists the focused row's documents in a given
// paid state, and any other mode lists them all.
QList<TBooksDocumentRow> LoadBooksDocuments(TPayRecMan &man, const TBooksListRequest &request)
{
    TIntfDbOp &db = man.DbOp();
    if (!CanName(request, request.Mode == 1) || !HasTable(db, QStringLiteral("TBINLIB")))
        return {};
    // Has to come before the statement, which joins tbPayRecDetail.
    EnsurePayRecTables(db);
    // every document carries the discounts its payment lines granted
    TBooksSql sql;
    // The discounts are summed per document before the join, so a document settled by three
    // payment lines still appears once with its full total. The left join keeps documents that no
    // payment refers to.
    sql.Add(QStringLiteral(
        "SELECT A.ID AS RECID,A.PRONO,B.NAME,A.INLIBDATE,A.INLIBNO,A.ORIGINALNO,A.INLIBNAME,A.TOTALMONEY,"
        "A.PAIDMONEY,A.REMARK,A.INVOICEKIND,A.HANDLED,A.KIND,A.DZFLAG,D.DISCOUNTTOTAL FROM tbInLib A "
        "JOIN tbProjectInfo B ON A.PRONO=B.PRONO LEFT JOIN (SELECT RELATIONNO,SUM(DISCOUNT) AS DISCOUNTTOTAL "
        "FROM tbPayRecDetail GROUP BY RELATIONNO) D ON A.INLIBNO=D.RELATIONNO WHERE A.KIND IN (1,2)"));
    if (request.Mode == 1) {
        sql.Add(QStringLiteral(" AND A.INLIBNO=?"), {request.JumpNo.trimmed()});
        // A jump may lead outside the focused row's project, so the number is limited by the
        // user's projects instead.
        AddUserScope(man, sql, QStringLiteral("A.PRONO"));
    } else {
        sql.Add(QStringLiteral(" AND A.SUPPLIERSID=?"), {KeyText(request.Key, &TSupplierBooksKey::SupplierID)});
        AddRowProject(man, sql, request, QStringLiteral("A.PRONO"));
    }
    if (request.Mode == 2) {
        // what counts as paid allows 1 either way; no paid amount is none
        const QString state = request.PaidState.trimmed();
        // With a total of 100, a paid amount of 60 is partly paid (40 open), 0 or NULL is unpaid,
        // and 99.5 is settled (0.5 open). A state matching none of the three adds no condition, so
        // documents of every state are listed.
        if (state == books_paid::PaidOpen)
            sql.Add(QStringLiteral(" AND COALESCE(A.PAIDMONEY,0)>0 AND ABS(A.TOTALMONEY-COALESCE(A.PAIDMONEY,0))>1"));
        else if (state == books_paid::Unpaid)
            sql.Add(QStringLiteral(" AND COALESCE(A.PAIDMONEY,0)<1"));
        else if (state == books_paid::Settled)
            sql.Add(QStringLiteral(" AND ABS(A.TOTALMONEY-COALESCE(A.PAIDMONEY,0))<1"));
    }
    AddPeriod(sql, request, QStringLiteral("A.INLIBDATE"));
    // The number settles the order of documents with the same date, which keeps the list stable
    // between loads.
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
        // Anything but 1 reads as not reconciled, a NULL flag included, since it converts to 0.
        r.Reconciled = ds.Value(QStringLiteral("DZFLAG")).toInt() == 1;
        r.TotalMoney = Number(ds, "TOTALMONEY");
        r.PaidMoney = Number(ds, "PAIDMONEY");
        r.Discount = Number(ds, "DISCOUNTTOTAL");
    });
}

QList<TBooksMaterialRow> LoadBooksMaterials(TPayRecMan &man, const TBooksListRequest &request)
{
    // Unlike the sales ledger's description this one gives no discount expression. The date and
    // supplier columns are those the document list filters on, so both lists cover the same
    // documents for a row.
    static const TBooksLineSource source{QStringLiteral("tbInLib"),
                                         QStringLiteral("tbInLibDetail"),
                                         QStringLiteral("INLIBNO"),
                                         QStringLiteral("SUPPLIERSID"),
                                         QStringLiteral("INLIBDATE"),
                                         QString(),
                                         KindText};
    return LoadMaterialLines(man, request, source);
}

QList<TBooksPaymentRow> LoadBooksPayments(TPayRecMan &man, const TBooksListRequest &request)
{
    TIntfDbOp &db = man.DbOp();
    // Called ahead of RowList, whose table check would otherwise decide before the payment tables
    // were seen to.
    EnsurePayRecTables(db);
    // The open amounts are added up per payment first, so a payment with several lines stays one
    // row. Both joins are left joins: a payment without lines or without a known project is still
    // listed.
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
            // TOTALAMOUNT means something different for each kind, so it goes to one column and
            // the others keep their defaults. A payment with total 1000 and PAYAMOUNT 800 shows
            // Due 1000 and PaidNow 800; a receipt with the same figures fills Receivable and
            // Received; an advance fills Advance.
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

// Lists single payment lines by payment number (mode 1), by the document they settle (mode 2), or
// for the focused row in any other mode. The last two can span several payments.
QList<TBooksPaymentLineRow> LoadBooksPaymentLines(TPayRecMan &man, const TBooksListRequest &request)
{
    TIntfDbOp &db = man.DbOp();
    // The flag says whether the request is a jump, which must name a number, or a focused row,
    // which must name its key.
    if (!CanName(request, request.Mode != 0))
        return {};
    EnsurePayRecTables(db);
    TBooksSql sql;
    sql.Add(QStringLiteral("SELECT B.RELATIONRECKIND,A.PAYDATE,B.RELATIONNO,B.PAYTOTAL,B.PAIDRECV,B.PAYUNPAID,"
                           "A.PAYRECNO,A.ID,B.DISCOUNT FROM tbPayRec A JOIN tbPayRecDetail B ON "
                           "A.PAYRECNO=B.PAYRECNO WHERE "));
    // The jumps add no period, so a payment dated outside the searched one is still found; the
    // focused row's lines keep to it.
    if (request.Mode == 1) {
        sql.Add(QStringLiteral("A.PAYRECNO=?"), {request.JumpNo.trimmed()});
        AddJumpScope(man, sql, request, QStringLiteral("A.PRONO"));
    } else if (request.Mode == 2) {
        sql.Add(QStringLiteral("B.RELATIONNO=?"), {request.JumpNo.trimmed()});
        AddJumpScope(man, sql, request, QStringLiteral("A.PRONO"));
    } else {
        sql.Add(QStringLiteral("A.SUPPLIERID=?"), {KeyText(request.Key, &TSupplierBooksKey::SupplierID)});
        AddRowProject(man, sql, request, QStringLiteral("A.PRONO"));
        AddPeriod(sql, request, QStringLiteral("A.PAYDATE"));
    }
    // Within one payment the lines follow their entry date, with the ID deciding between equal
    // ones.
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
        // This is the ID of the payment, not of the line, so lines of one payment share it.
        r.RecordID = Text(ds, "ID");
    });
}

QList<TBooksOpeningRow> LoadBooksOpenings(TPayRecMan &man, const TBooksListRequest &request)
{
    // The empty date column leaves out the period, so opening balances of every date are listed,
    // the latest edited first. The left join keeps a balance that belongs to no known project.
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
    // Invoices are not cut by the period either. Project and supplier names come through left
    // joins, so an invoice stays in the list when either is missing.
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
