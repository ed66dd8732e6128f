/*
 * Computes the supplier ledger summary: one row per supplier, or per supplier and project, with
 * stock-in, return, advance, discount and opening figures side by side. A query state is built
 * first, with its project scope resolved, and a table of sources for the chosen tab then drives a
 * builder that writes one statement and its bound values in step. QueryLedger makes sure of the
 * tables, runs the statement, copies each record into a row and drops the rows with next to
 * nothing in them. The paid and unpaid figures are derived later from the row's stored sums, by
 * rules that differ per tab. LedgerCase decides the project columns both when writing the
 * statement and when reading it, so the two must keep using it.
 */
#include "finance/SupplierBooksMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "finance/InvoiceTables.h"
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"
#include "finance/SupplierBooksReg.h"
#include "platform/data/DataSet.h"
#include "settlement/CostAnalysisMan.h"

#include <cmath>

using namespace senvara::db;
using senvara::toolkit::TSqlFilter;

namespace senvara::finance {

namespace {

// Both texts are bound and compared with the stored kind exactly. A record of another or no kind
// enters neither split but still counts in the plain total: 100 in total may split into 60 and 30.
const QString kOrdinary = QStringLiteral("普票");
const QString kSpecial = QStringLiteral("专票");

// One sum of a source: SUM(column) or, split by invoice kind, SUM(CASE WHEN kindColumn=? THEN column ELSE 0 END).
struct TSum {
    // Pasted into the statement as text, so it may be an expression such as COALESCE(TAX,0), and
    // must come from constants here, not from input.
    QString column;
    // Must be unique over all sources of a tab, because QueryLedger reads the result by this name
    // alone, without the source's alias.
    QString alias;
    QString kindColumn = {}; // blank: no split
    QString kind = {};
};

// One source of a summary: a table's rows of a fixed kind, summed per row key.
struct TSource {
    QString alias;
    QString table;
    // TBINLIB names it SUPPLIERSID and the other tables SUPPLIERID; the builder renames both to
    // SUPPLIERSID so that the joins can use one name.
    QString supplier; // its supplier column
    QString fixed;    // a fixed condition ("KIND=1"), blank for none
    QList<TSum> sums;
    QString dateColumn;        // blank: never limited by the period
    bool keyed = true;         // its rows make the rows of the summary (opening balances and invoices do not)
    bool everyProject = false; // grouped rows: every project of the supplier the user sees, whatever the filter;
                               // rows per project take it per project as any other source
};

TSum Split(const QString &column, const QString &alias, const QString &kindColumn, const QString &kind)
{
    return {column, alias, kindColumn, kind};
}

// Lists the sources in the order they are joined. The tab changes three things: tab Two drops the
// period from the TBINLIB sources and narrows source E, and the invoice tab adds the split sums
// and source G.
QList<TSource> Sources(TLedgerTab tab)
{
    const QString inLib = QStringLiteral("TBINLIB");
    const QString payRec = QStringLiteral("TBPAYREC");
    const QString inDate = QStringLiteral("INLIBDATE");
    const QString payDate = QStringLiteral("PAYDATE");
    const QString kind = QStringLiteral("INVOICEKIND");
    const bool invoice = tab == TLedgerTab::Invoice;
    const bool two = tab == TLedgerTab::Two;

    // On tab Two the blank date column makes stock-in and returns count over all time, while the
    // TBPAYREC sources still keep to the period.
    TSource a{QStringLiteral("A"),      inLib, QStringLiteral("SUPPLIERSID"),
              QStringLiteral("KIND=1"), {},    two ? QString() : inDate};
    a.sums << TSum{QStringLiteral("TOTALMONEY"), QStringLiteral("INLIBTOTAL")}
           << TSum{QStringLiteral("PAIDMONEY"), QStringLiteral("PAIDTOTAL")};
    TSource b{QStringLiteral("B"),      inLib, QStringLiteral("SUPPLIERSID"),
              QStringLiteral("KIND=2"), {},    two ? QString() : inDate};
    b.sums << TSum{QStringLiteral("TOTALMONEY"), QStringLiteral("RETURNTOTAL")}
           << TSum{QStringLiteral("PAIDMONEY"), QStringLiteral("SKTOTAL")};
    // PAYAMOUNT is what is left of an advance and TOTALAMOUNT its full sum, so PAYTOTAL ends up in
    // AdvanceLeft and YFKTOTAL in AdvanceTotal.
    TSource d{QStringLiteral("D"), payRec, QStringLiteral("SUPPLIERID"), QStringLiteral("KIND=3"), {}, payDate};
    d.sums << TSum{QStringLiteral("PAYAMOUNT"), QStringLiteral("PAYTOTAL")}
           << TSum{QStringLiteral("TOTALAMOUNT"), QStringLiteral("YFKTOTAL")};
    // Without a fixed kind the discounts of all TBPAYREC documents are summed; on tab Two just
    // those of KIND=1, the same documents whose payments are summed there.
    TSource e{QStringLiteral("E"), payRec, QStringLiteral("SUPPLIERID"), QString(), {}, payDate};
    if (two) {
        e.fixed = QStringLiteral("KIND=1");
        e.sums << TSum{QStringLiteral("PAYAMOUNT"), QStringLiteral("PAYMENTTOTAL")};
    }
    e.sums << TSum{QStringLiteral("DISCOUNTTOTAL"), QStringLiteral("DISCOUNTTOTAL")};
    // The last two values are keyed and everyProject. Not being keyed, an opening balance alone
    // gives a supplier no row; it only adds figures to a row that a document has made.
    TSource f{QStringLiteral("F"),
              QStringLiteral("TBSUPPLIERBOOKSREG"),
              QStringLiteral("SUPPLIERID"),
              QString(),
              {},
              QString(),
              false,
              two};
    f.sums << TSum{QStringLiteral("TOTAL"), QStringLiteral("REGTOTAL")}
           << TSum{QStringLiteral("PAYABLE"), QStringLiteral("REGPAY")};
    // The splits stand beside the plain totals and don't replace them. For advances they split the
    // full sum, not what is left.
    if (invoice) {
        a.sums << Split(QStringLiteral("TOTALMONEY"), QStringLiteral("INLIBTOTALP"), kind, kOrdinary)
               << Split(QStringLiteral("TOTALMONEY"), QStringLiteral("INLIBTOTALZ"), kind, kSpecial);
        b.sums << Split(QStringLiteral("TOTALMONEY"), QStringLiteral("RETURNTOTALP"), kind, kOrdinary)
               << Split(QStringLiteral("TOTALMONEY"), QStringLiteral("RETURNTOTALZ"), kind, kSpecial);
        d.sums << Split(QStringLiteral("TOTALAMOUNT"), QStringLiteral("YFKTOTALP"), kind, kOrdinary)
               << Split(QStringLiteral("TOTALAMOUNT"), QStringLiteral("YFKTOTALZ"), kind, kSpecial);
        f.sums << Split(QStringLiteral("TOTAL"), QStringLiteral("REGTOTALP"), kind, kOrdinary)
               << Split(QStringLiteral("TOTAL"), QStringLiteral("REGTOTALZ"), kind, kSpecial);
    }
    QList<TSource> sources{a, b, d, e, f};
    if (invoice) {
        // Here KIND holds the invoice kind text, unlike the numeric KIND of the other tables. With
        // no date column, invoices count whatever the period.
        TSource g{QStringLiteral("G"),
                  QStringLiteral("TBPAYINVOICE"),
                  QStringLiteral("SUPPLIERID"),
                  QString(),
                  {},
                  QString(),
                  false};
        g.sums << Split(QStringLiteral("AMOUNT"), QStringLiteral("FPPPTOTAL"), QStringLiteral("KIND"), kOrdinary)
               << Split(QStringLiteral("AMOUNT"), QStringLiteral("FPZPTOTAL"), QStringLiteral("KIND"), kSpecial)
               << Split(QStringLiteral("COALESCE(TAX,0)"), QStringLiteral("ZPSJTOTAL"), QStringLiteral("KIND"),
                        kSpecial);
        sources << g;
    }
    return sources;
}

// Builds the statement of one summary: the row keys (the suppliers, or suppliers and projects, of the sources that
// make rows), each source summed per key and joined on it, the supplier's name and the project's name.
class TLedgerBuilder {
public:
    // A single picked project also gets the project columns; only the grouped case leaves them
    // out. The query and the visible list are held by reference and must outlive the builder.
    TLedgerBuilder(TLedgerTab tab, const TSupplierBooksQuery &query, const std::optional<QStringList> &visible)
        : m_tab(tab), m_query(query), m_visible(visible), m_perProject(LedgerCase(query) != TLedgerCase::Grouped)
    {}

    // The values are bound by position, so each must be added in the order its question mark
    // appears: first the conditions of the key selects, then per source the split kinds followed
    // by that source's conditions.
    TSqlFilter Build() const
    {
        const QList<TSource> sources = Sources(m_tab);
        TSqlFilter sql;
        sql.Sql = QStringLiteral("SELECT K.SUPPLIERSID,S.COMPANYNAME AS SUPPLIERSNAME");
        if (m_perProject)
            sql.Sql += QStringLiteral(",K.PRONO,C.NAME AS PRONAME");
        for (const TSource &s : sources)
            for (const TSum &sum : s.sums)
                sql.Sql += QStringLiteral(",%1.%2").arg(s.alias, sum.alias);
        sql.Sql += QStringLiteral(" FROM (");
        bool first = true;
        for (const TSource &s : sources) {
            if (!s.keyed)
                continue;
            // UNION, not UNION ALL, removes duplicates: a supplier with both stock-in and advances
            // must give one key, or its joined sums would appear on two rows.
            if (!first)
                sql.Sql += QStringLiteral(" UNION ");
            first = false;
            sql.Sql += QStringLiteral("SELECT %1 AS SUPPLIERSID").arg(s.supplier);
            // NULL never equals NULL in a join, so a missing project number becomes an empty text
            // here and in the sums alike; otherwise such rows would lose their figures.
            if (m_perProject)
                sql.Sql += QStringLiteral(",COALESCE(PRONO,'') AS PRONO");
            sql.Sql += QStringLiteral(" FROM %1 WHERE ").arg(s.table);
            sql.Append(Conditions(s));
        }
        sql.Sql += QStringLiteral(") K JOIN TBSUPPLIERS S ON S.ID=K.SUPPLIERSID");
        // Each source is summed before it is joined. Joining raw rows would multiply them: 3
        // stock-ins and 2 payments would make 6 rows, doubling the one sum and tripling the other.
        // LEFT JOIN keeps a key that a source knows nothing of, with NULL sums.
        for (const TSource &s : sources) {
            const bool byProject = m_perProject;
            sql.Sql += QStringLiteral(" LEFT JOIN (SELECT %1 AS SUPPLIERSID").arg(s.supplier);
            if (byProject)
                sql.Sql += QStringLiteral(",COALESCE(PRONO,'') AS PRONO");
            for (const TSum &sum : s.sums) {
                if (sum.kindColumn.isEmpty()) {
                    sql.Sql += QStringLiteral(",SUM(%1) AS %2").arg(sum.column, sum.alias);
                } else {
                    // ELSE 0 makes the split 0 when the source has rows for the key but none of
                    // this kind; it is NULL when the source has no rows for the key.
                    sql.Sql += QStringLiteral(",SUM(CASE WHEN %1=? THEN %2 ELSE 0 END) AS %3")
                                   .arg(sum.kindColumn, sum.column, sum.alias);
                    sql.Params << sum.kind;
                }
            }
            sql.Sql += QStringLiteral(" FROM %1 WHERE ").arg(s.table);
            sql.Append(Conditions(s));
            sql.Sql += QStringLiteral(" GROUP BY %1").arg(s.supplier);
            if (byProject)
                sql.Sql += QStringLiteral(",COALESCE(PRONO,'')");
            sql.Sql += QStringLiteral(") %1 ON %1.SUPPLIERSID=K.SUPPLIERSID").arg(s.alias);
            if (byProject)
                sql.Sql += QStringLiteral(" AND %1.PRONO=K.PRONO").arg(s.alias);
        }
        // MAX reduces the names to one per project number, so a number stored twice can't double a
        // ledger row; the LEFT JOIN keeps rows whose project has no record.
        if (m_perProject)
            sql.Sql += QStringLiteral(" LEFT JOIN (SELECT PRONO,MAX(NAME) AS NAME FROM TBPROJECTINFO GROUP BY PRONO) C "
                                      "ON C.PRONO=K.PRONO");
        sql.Sql += QStringLiteral(" ORDER BY S.COMPANYNAME,K.SUPPLIERSID");
        if (m_perProject)
            sql.Sql += QStringLiteral(",K.PRONO");
        return sql;
    }

private:
    // The conditions of a source, in order: its fixed kind, a supplier id, the supplier picked, the projects,
    // the period.
    TSqlFilter Conditions(const TSource &s) const
    {
        // A keyed source uses these conditions twice, for its keys and for its sums. They must
        // stay the same in both, or keys would appear without the figures that made them.
        TSqlFilter w;
        QStringList terms;
        if (!s.fixed.isEmpty())
            terms << s.fixed;
        // Also drops NULL ids, since the comparison is then not true. This term is always present,
        // so the later ones can start with AND.
        terms << QStringLiteral("%1<>''").arg(s.supplier);
        w.Sql = terms.join(QStringLiteral(" AND "));
        const QString supplier = m_query.SupplierID.trimmed();
        if (!supplier.isEmpty()) {
            w.Sql += QStringLiteral(" AND %1=?").arg(s.supplier);
            w.Params << supplier;
        }
        // the picked project's subtree; else (and for the opening balances of every project) what the user sees
        const bool every = s.everyProject && !m_perProject;
        const bool picked = !m_query.ProNo.trimmed().isEmpty() && !every;
        if (picked || m_visible) {
            // The visible list is dereferenced only when no project counts as picked, and the
            // enclosing condition then guarantees that it has a value.
            const QStringList &projects = picked ? m_query.Scope : *m_visible;
            // An empty IN list is not valid SQL, and no projects must mean no rows, not no limit.
            if (projects.isEmpty()) {
                w.Sql += QStringLiteral(" AND 1=0");
            } else {
                w.Sql += QStringLiteral(" AND PRONO IN (%1)").arg(BindMarks(int(projects.size())));
                for (const QString &p : projects)
                    w.Params << p;
            }
        }
        if (m_query.Dated && !s.dateColumn.isEmpty() && !every) {
            // whole days: from the first day's start up to the start of the day after the last
            w.Sql += QStringLiteral(" AND %1>=? AND %1<?").arg(s.dateColumn);
            // A period of 1 to 31 March binds 1 March 00:00 and 1 April 00:00, so a document of 31
            // March at any hour counts. Rows without a date drop out.
            w.Params << TIntfDbOp::DateTimeParam(QDateTime(m_query.Begin.date(), QTime(0, 0)))
                     << TIntfDbOp::DateTimeParam(QDateTime(m_query.End.date().addDays(1), QTime(0, 0)));
        }
        return w;
    }

    TLedgerTab m_tab;
    const TSupplierBooksQuery &m_query;
    const std::optional<QStringList> &m_visible;
    bool m_perProject;
};

// A NULL sum reads as 0; the optional flag keeps the difference between no documents and documents
// that sum to zero.
double Amount(platform::TDataSet &ds, const QString &name, bool *null = nullptr)
{
    const QVariant v = ds.Value(name);
    if (null)
        *null = v.isNull();
    return v.isNull() ? 0 : v.toDouble();
}

} // namespace

// The return figure is taken off by its size, whatever its sign: 100 opening, 500 stock-in, -50
// return and 20 discount give 100 + 500 - 50 - 20 = 530.
double TSupplierLedgerRow::Paid() const
{
    if (Tab == TLedgerTab::Two)
        return Payments;
    return OpeningPaid + InLibPaid - std::abs(ReturnPaid) - Discount;
}

// No value when nothing was supplied, with a small tolerance for rounding in doubles. Paid has
// already taken the discount off, so taking it off here cancels it: 1000 supplied, 530 paid, 70
// advance left and 20 discount leave 380, the same as 1000 - 550 - 70. Tab Two uses the amounts
// paid on the stock-ins, not the payments of the period.
std::optional<double> TSupplierLedgerRow::Unpaid() const
{
    if (std::abs(Supplied()) < 1e-9)
        return std::nullopt;
    if (Tab == TLedgerTab::Two)
        return InLibTotal - InLibPaid;
    return Supplied() - Paid() - AdvanceLeft - Discount;
}

// Opening balances take no part in the test, so a row with no other figures is hidden even when
// its opening balance is large.
bool TSupplierLedgerRow::Shown() const
{
    const double paid = Tab == TLedgerTab::Two ? Payments : InLibPaid;
    return std::abs(AdvanceTotal + AdvanceLeft + InLibTotal + ReturnTotal + paid + ReturnPaid + Discount) >=
           kLedgerSkipBelow;
}

QStringList SupplierBooksScope(TPayRecMan &man, const QString &proNo)
{
    const settlement::TProjectViewer viewer{man.UserName(), man.Rights()};
    try {
        QList<settlement::TCostProject> projects;
        if (!proNo.trimmed().isEmpty()) {
            settlement::TSearchRec search;
            search.ProjectNo = proNo.trimmed();
            projects = settlement::CostProjects(&man.DbOp(), search, viewer);
        }
        // A blank number, or one that finds no project for this viewer, falls back to all projects
        // the viewer sees. Past this point the list has at least one entry, which takeFirst needs.
        if (projects.isEmpty())
            return settlement::CostProjectNumbers(settlement::CostProjects(&man.DbOp(), {}, viewer));
        // the sub-projects first, the picked project last
        projects.append(projects.takeFirst());
        return settlement::CostProjectNumbers(projects);
    } catch (const EDatabaseError &) {
        // A failed lookup gives an empty scope, which the builder turns into a condition that
        // matches nothing.
        return {};
    }
}

TSupplierBooksQuery SupplierBooksQuery(TPayRecMan &man, const QString &supplierId, const QString &proNo, bool dated,
                                       const QDate &begin, const QDate &end, bool perProject)
{
    TSupplierBooksQuery q;
    q.SupplierID = supplierId.trimmed();
    q.ProNo = proNo.trimmed();
    q.Dated = dated;
    // Undated queries leave Begin and End unset; the builder reads them only when Dated is set.
    if (dated) {
        q.Begin = QDateTime(begin, QTime(0, 0));
        q.End = QDateTime(end, QTime(23, 59, 59));
    }
    q.PerProject = perProject;
    q.Scope = SupplierBooksScope(man, q.ProNo);
    return q;
}

// PerProject wins over a picked project. With P1 picked, a scope of just P1 is SingleProject,
// while P1-1 and P1 together are Grouped, because the scope must equal the picked number alone.
TLedgerCase LedgerCase(const TSupplierBooksQuery &query)
{
    if (query.PerProject)
        return TLedgerCase::PerProject;
    const QString picked = query.ProNo.trimmed();
    if (!picked.isEmpty() && query.Scope == QStringList{picked})
        return TLedgerCase::SingleProject;
    return TLedgerCase::Grouped;
}

// Without a visible list and without a picked project, the statement has no project limit.
TSqlFilter LedgerStatement(TLedgerTab tab, const TSupplierBooksQuery &query, const std::optional<QStringList> &visible)
{
    return TLedgerBuilder(tab, query, visible).Build();
}

// False means that the statement could not be opened; an empty period is a success with no rows.
// The rows are cleared first, so old ones don't survive either way.
bool QueryLedger(TPayRecMan &man, TLedgerTab tab, const TSupplierBooksQuery &query, QList<TSupplierLedgerRow> &rows)
{
    rows.clear();
    if (query.EmptyPeriod())
        return true;
    TIntfDbOp &db = man.DbOp();
    // The tables are ensured before the statement is run, because it names them even when they
    // hold nothing for this supplier.
    EnsurePayRecTables(db);
    EnsureInvoiceTable(db);
    TSupplierBooksRegTable(&db).EnsureSchema();
    // the projects the user sees, for every user (the lists keep to the same scope): a user who sees every project
    // still sees no disabled one
    const std::optional<QStringList> visible =
        query.ProNo.trimmed().isEmpty() ? query.Scope : SupplierBooksScope(man, QString());
    const TSqlFilter sql = LedgerStatement(tab, query, visible);
    auto ds = db.OpenQuery(sql.Sql, sql.Params);
    if (!ds)
        return false;
    // PRONO and PRONAME exist in the result just in these cases, so this test must match the
    // builder's.
    const bool perProject = LedgerCase(query) != TLedgerCase::Grouped;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TSupplierLedgerRow r;
        r.Tab = tab;
        r.SupplierID = ds->Value(QStringLiteral("SUPPLIERSID")).toString().trimmed();
        r.SupplierName = ds->Value(QStringLiteral("SUPPLIERSNAME")).toString().trimmed();
        if (perProject) {
            r.ProNo = ds->Value(QStringLiteral("PRONO")).toString().trimmed();
            r.ProName = ds->Value(QStringLiteral("PRONAME")).toString().trimmed();
        }
        platform::TDataSet &d = *ds;
        r.InLibTotal = Amount(d, QStringLiteral("INLIBTOTAL"), &r.NullInLib);
        r.InLibPaid = Amount(d, QStringLiteral("PAIDTOTAL"));
        r.ReturnTotal = Amount(d, QStringLiteral("RETURNTOTAL"), &r.NullReturn);
        r.ReturnPaid = Amount(d, QStringLiteral("SKTOTAL"));
        r.AdvanceTotal = Amount(d, QStringLiteral("YFKTOTAL"), &r.NullAdvance);
        r.AdvanceLeft = Amount(d, QStringLiteral("PAYTOTAL"), &r.NullAdvanceLeft);
        r.Discount = Amount(d, QStringLiteral("DISCOUNTTOTAL"));
        r.OpeningTotal = Amount(d, QStringLiteral("REGTOTAL"));
        r.OpeningPaid = Amount(d, QStringLiteral("REGPAY"));
        if (tab == TLedgerTab::Two)
            r.Payments = Amount(d, QStringLiteral("PAYMENTTOTAL"));
        if (tab == TLedgerTab::Invoice) {
            r.InLibP = Amount(d, QStringLiteral("INLIBTOTALP"));
            r.InLibZ = Amount(d, QStringLiteral("INLIBTOTALZ"));
            r.ReturnP = Amount(d, QStringLiteral("RETURNTOTALP"));
            r.ReturnZ = Amount(d, QStringLiteral("RETURNTOTALZ"));
            r.AdvanceP = Amount(d, QStringLiteral("YFKTOTALP"), &r.NullAdvanceP);
            r.AdvanceZ = Amount(d, QStringLiteral("YFKTOTALZ"), &r.NullAdvanceZ);
            r.OpeningP = Amount(d, QStringLiteral("REGTOTALP"));
            r.OpeningZ = Amount(d, QStringLiteral("REGTOTALZ"));
            r.InvoicedP = Amount(d, QStringLiteral("FPPPTOTAL"));
            r.InvoicedZ = Amount(d, QStringLiteral("FPZPTOTAL"));
            r.InvoicedZTax = Amount(d, QStringLiteral("ZPSJTOTAL"));
        }
        // Filtered here because the test needs the figures of several sources together; the rows
        // kept stay in the statement's order.
        if (r.Shown())
            rows << r;
    }
    return true;
}

} // namespace senvara::finance
