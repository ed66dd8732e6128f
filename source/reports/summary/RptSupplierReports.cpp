/*
 * Builds the supplier reconciliation tables and registers their report classes, together with
 * three payment report classes, by name. CheckConditions must accept the conditions first;
 * PrepareData then fills the condition table, lays out its own tables through the shared
 * FieldList, turns the project list into a WITH scope and reads through OpenRows. The first report
 * adds up document rows in C++, while the second lets SQL group stock-in and payments separately
 * and merges the two results in a map. Both sort out signs and unpaid amounts before posting rows,
 * and register the tables last. SQL parameters are positional, so they must be appended in the
 * order of their question marks.
 */
#include "reports/summary/RptSupplierReports.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/report/ReportTemplate.h"
#include "purchase/MaterialSums.h"
#include "reports/summary/CancellableRead.h"
#include "reports/summary/RptPayTotal.h"

#include <QMap>
#include <algorithm>

namespace senvara::rptsum {

using platform::TDataSet;
using namespace senvara::reports;

namespace {

// Reads a column by its ASCII name or alias from the SQL, so Latin-1 is enough here; the Chinese
// field names of the report tables need the UTF-8 setters below.
double Number(const TDataSet &rows, const char *field)
{
    return rows.FieldByName(QString::fromLatin1(field)).AsFloat();
}

// Trimming matters beyond printing: supplier and project numbers read here become map keys, and
// padded copies of one number would otherwise split into several groups.
QString Text(const TDataSet &rows, const char *field)
{
    return rows.FieldByName(QString::fromLatin1(field)).AsString().trimmed();
}

void SetNumber(TDataSet &table, const char *field, double value)
{
    table.SetValue(QString::fromUtf8(field), value);
}

void SetText(TDataSet &table, const char *field, const QString &value)
{
    SetReportText(table, QString::fromUtf8(field), value);
}

} // namespace

// ---- TRptSupplierBase ----

bool TRptSupplierBase::CheckConditions(const TRptSearchInfo &info)
{
    // The base sees the conditions first, but its answer is not used; whether the report may run
    // depends on the project check alone.
    TRptSumBase::CheckConditions(info);
    return RequireProject(info);
}

// Turns the subtree's project numbers into the WITH text and its values. Empty is judged by the
// bound values, and both PrepareData methods test it before they build a statement on SCOPE.
TRptSupplierBase::TScope TRptSupplierBase::ProjectScopeOf()
{
    TScope scope;
    const QStringList projects = GetProjectList();
    const purchase::TProjectScope list = purchase::ProjectListScope(projects);
    scope.With = list.With;
    scope.Params = list.Params;
    scope.Empty = list.Params.isEmpty();
    return scope;
}

// The expression expects tbInLib under the alias A. Kind 1 counts positive and everything else
// negative, a null kind included: a stock-in of 500 and a return of 120 add up to 380. A null
// amount becomes 0 before the sign is applied, so it cannot turn the result null.
QString TRptSupplierBase::SignedTotal()
{
    return QStringLiteral("CASE WHEN A.KIND=1 THEN COALESCE(A.TOTALMONEY,0) ELSE -COALESCE(A.TOTALMONEY,0) END");
}

// Uses the same sign rule as SignedTotal, which is what allows unpaid to be a plain difference of
// the two.
QString TRptSupplierBase::SignedPaid()
{
    return QStringLiteral("CASE WHEN A.KIND=1 THEN COALESCE(A.PAIDMONEY,0) ELSE -COALESCE(A.PAIDMONEY,0) END");
}

// ---- TRptGYSWLDZ1Receipt ----

TRptGYSWLDZ1Receipt::TRptGYSWLDZ1Receipt(const TDataSetArray &dataSets)
    : TRptSupplierBase(dataSets), SupplierTable(std::make_unique<TDataSet>()),
      DocumentTable(std::make_unique<TDataSet>())
{}

// Reads the documents once and feeds two tables from that pass: rows of the period go straight to
// DocumentTable, while sums per supplier are collected and written to SupplierTable after the
// loop.
bool TRptGYSWLDZ1Receipt::PrepareData()
{
    TemplatePath =
        TemplatePathOfFile(QStringLiteral("供应商往来对账一") + QLatin1String(platform::kReportTemplateExtension));
    // Without a database or conditions the tables are still registered, though not laid out or
    // filled, and false reports that no data was prepared.
    if (!DbOp || !SearchInfo) {
        RegisterDataSets();
        return false;
    }
    FillConditionData();

    // FieldList is shared by all layouts of the report, so it is cleared before each table;
    // otherwise the second table would inherit the first one's fields. BuildDataSet takes the list
    // as it stands, so it has to be complete by then.
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    FieldList.Add(QStringLiteral("供应商ID"), 16, rftString);
    FieldList.Add(QStringLiteral("供应商"), 100, rftString);
    for (const char *amount : {"BQ应付金额", "BQ已付金额", "BQ未付金额", "应付金额", "已付金额", "未付金额"})
        FieldList.Add(QString::fromUtf8(amount), 0, rftFloat);
    BuildDataSet(QStringLiteral("ID"), SupplierTable.get());
    SupplierTable->CreateDataSet();

    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    const std::pair<const char *, int> texts[] = {{"序号", 50}, {"供应商ID", 16}, {"供应商", 100},
                                                  {"日期", 50}, {"单据编号", 50}, {"单据名称", 200}};
    for (const auto &[name, size] : texts)
        FieldList.Add(QString::fromUtf8(name), size, rftString);
    for (const char *amount : {"应付金额", "已付金额", "未付金额"})
        FieldList.Add(QString::fromUtf8(amount), 0, rftFloat);
    FieldList.Add(QStringLiteral("经办人"), 50, rftString);
    FieldList.Add(QStringLiteral("备注"), 50, rftString);
    FieldList.Add(QStringLiteral("类型"), 50, rftString);
    BuildDataSet(QStringLiteral("ID"), DocumentTable.get());
    DocumentTable->CreateDataSet();

    // With no project in scope the reading is skipped and the method still returns true, giving a
    // report with empty tables.
    const TScope scope = ProjectScopeOf();
    if (!scope.Empty) {
        // every bought document of the scope once: the supplier's totals over all dates, the period's from the
        // same rows, the listed documents those of the period (all of them without the period)
        const QString sql = scope.With +
                            QStringLiteral("SELECT A.INLIBNO, A.INLIBNAME, A.INLIBDATE, A.SUPPLIERSID, A.HANDLED, "
                                           "A.REMARK, A.KIND, ") +
                            SignedTotal() + QStringLiteral(" AS TOTALMONEY, ") + SignedPaid() +
                            QStringLiteral(" AS PAIDMONEY, CASE WHEN A.INLIBDATE>=? AND A.INLIBDATE<? THEN 1 ELSE 0 "
                                           "END AS INPERIOD, C.COMPANYNAME "
                                           "FROM tbInLib A LEFT JOIN tbSuppliers C ON C.ID=A.SUPPLIERSID "
                                           "WHERE COALESCE(A.PARTYAMAT,0)=0 AND A.PRONO IN (SELECT PRONO FROM SCOPE) "
                                           "ORDER BY COALESCE(A.SUPPLIERSID,''), "
                                           "CASE WHEN A.INLIBDATE IS NULL THEN 1 ELSE 0 END, A.INLIBDATE DESC, "
                                           "A.INLIBNO DESC");
        // The WITH clause opens the statement, so its values come first, followed by the two
        // bounds of INPERIOD. The period is a computed column and not a WHERE condition, because
        // rows outside it are still needed for the totals over all dates.
        std::unique_ptr<TDataSet> rows = OpenRows(sql, scope.Params + QVariantList{PeriodStart(), PeriodEnd()});

        // Totals over all dates stand beside those of the period (bq). All start at zero, and
        // inPeriod records whether at least one document fell into the period.
        struct TSupplierSums {
            QString name;
            double payable = 0, paid = 0, bqPayable = 0, bqPaid = 0;
            bool inPeriod = false;
        };
        // A QHash has no dependable order, so the ids are also listed as first met. The output
        // thus follows the query's sorting by supplier id.
        QStringList order;
        QHash<QString, TSupplierSums> suppliers;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString supplierId = Text(*rows, "SUPPLIERSID");
            const double payable = Number(*rows, "TOTALMONEY");
            const double paid = Number(*rows, "PAIDMONEY");
            // With the time filter off every document counts as in the period, so the BQ sums
            // equal the totals. With it on, a document without a date is outside, since comparing
            // a null date falls to the ELSE 0 branch.
            const bool inPeriod = !SearchInfo->DateChecked || rows->FieldByName(QStringLiteral("INPERIOD")).AsInteger();
            if (!suppliers.contains(supplierId))
                order << supplierId;
            // The first access creates a zeroed entry. Documents without a supplier share the
            // entry of the empty id; the LEFT JOIN keeps them in the result.
            TSupplierSums &s = suppliers[supplierId];
            s.name = Text(*rows, "COMPANYNAME");
            s.payable += payable;
            s.paid += paid;
            // The totals were already increased above, so skipping here affects just the period
            // sums and the document list. A document of 1000 with 400 paid before the period adds
            // to 应付金额 and 已付金额 but leaves the BQ fields alone.
            if (!inPeriod)
                continue;
            s.inPeriod = true;
            s.bqPayable += payable;
            s.bqPaid += paid;

            AppendReportRow(*DocumentTable);
            SetText(*DocumentTable, "供应商ID", supplierId);
            SetText(*DocumentTable, "供应商", s.name);
            const QDateTime date = rows->FieldByName(QStringLiteral("INLIBDATE")).AsDateTime();
            // 日期 is a text field, so a missing date prints as blank.
            SetText(*DocumentTable, "日期", date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
            SetText(*DocumentTable, "单据编号", Text(*rows, "INLIBNO"));
            SetText(*DocumentTable, "单据名称", Text(*rows, "INLIBNAME"));
            SetText(*DocumentTable, "经办人", Text(*rows, "HANDLED"));
            SetText(*DocumentTable, "备注", Text(*rows, "REMARK"));
            SetText(*DocumentTable, "类型",
                    rows->FieldByName(QStringLiteral("KIND")).AsInteger() == 1 ? QStringLiteral("入库单")
                                                                               : QStringLiteral("退货单"));
            SetNumber(*DocumentTable, "应付金额", payable);
            SetNumber(*DocumentTable, "已付金额", paid);
            // Both values carry the sign already: a return of 200 with 50 paid gives -200 - (-50)
            // = -150.
            SetNumber(*DocumentTable, "未付金额", payable - paid);
            DocumentTable->Post();
        }
        for (const QString &supplierId : order) {
            const TSupplierSums &s = suppliers[supplierId];
            AppendReportRow(*SupplierTable);
            SetText(*SupplierTable, "供应商ID", supplierId);
            SetText(*SupplierTable, "供应商", s.name);
            SetNumber(*SupplierTable, "应付金额", s.payable);
            SetNumber(*SupplierTable, "已付金额", s.paid);
            SetNumber(*SupplierTable, "未付金额", s.payable - s.paid);
            // a supplier without documents in the period: no period amounts, nothing unpaid of them
            if (s.inPeriod) {
                SetNumber(*SupplierTable, "BQ应付金额", s.bqPayable);
                SetNumber(*SupplierTable, "BQ已付金额", s.bqPaid);
            }
            SetNumber(*SupplierTable, "BQ未付金额", s.bqPayable - s.bqPaid);
            SupplierTable->Post();
        }
    }
    RegisterDataSets();
    return true;
}

// The datasets are handed over as raw pointers while the report keeps ownership, so the tables
// must not be replaced after this call.
void TRptGYSWLDZ1Receipt::RegisterDataSets()
{
    AddDataSet(CondTable.get(), QStringLiteral("条件"));
    AddDataSet(SupplierTable.get(), QStringLiteral("供应商"));
    AddDataSet(DocumentTable.get(), QStringLiteral("入库单据"));
}

// ---- TRptGYSWLDZ2Receipt / TRptGYSWLDZ21Receipt ----

TRptGYSWLDZ2Receipt::TRptGYSWLDZ2Receipt(const TDataSetArray &dataSets)
    : TRptSupplierBase(dataSets), SupplierTable(std::make_unique<TDataSet>())
{}

TRptGYSWLDZ21Receipt::TRptGYSWLDZ21Receipt(const TDataSetArray &dataSets) : TRptGYSWLDZ2Receipt(dataSets)
{
    // Set in the constructor because the inherited PrepareData reads it when building both
    // statements. Everything else, the template included, is the same as in the parent report.
    ByEntryTime = true;
}

// Runs two grouped statements, one for stock-in and one for payments, merges them by project and
// supplier, sorts the lines and then writes them with the derived amounts.
bool TRptGYSWLDZ2Receipt::PrepareData()
{
    TemplatePath =
        TemplatePathOfFile(QStringLiteral("供应商往来对账二") + QLatin1String(platform::kReportTemplateExtension));
    if (!DbOp || !SearchInfo) {
        RegisterDataSets();
        return false;
    }
    FillConditionData();

    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    FieldList.Add(QStringLiteral("序号"), 50, rftString);
    FieldList.Add(QStringLiteral("工程名称"), 50, rftString);
    FieldList.Add(QStringLiteral("供应商ID"), 16, rftString);
    FieldList.Add(QStringLiteral("供应商"), 100, rftString);
    for (const char *amount :
         {"本次入库金额", "累计入库金额", "本次付款金额", "累计已付金额", "冲抵金额", "累计预付款", "未付金额"})
        FieldList.Add(QString::fromUtf8(amount), 0, rftFloat);
    BuildDataSet(QStringLiteral("ID"), SupplierTable.get());
    SupplierTable->CreateDataSet();

    const TScope scope = ProjectScopeOf();
    if (!scope.Empty) {
        // Stock-ins and returns are kept apart and unsigned here; returns are subtracted when the
        // row is written. Zero defaults cover a pair that occurs on one side only.
        struct TLine {
            QString proName, supplierId, supplierName;
            double bqIn = 0, bqBack = 0, allIn = 0, allBack = 0, paidIn = 0, paidBack = 0;
            double bqPay = 0, used = 0, advances = 0;
        };
        // one line per project and supplier that has stock-in or payments: both sides grouped on their own and
        // put together by the pair, so a payment on a project without the supplier's stock-in keeps its line
        QMap<std::pair<QString, QString>, TLine> lines;
        // Finds or creates the line of a project and supplier, so whichever side comes second
        // lands on the same line. Both statements must therefore supply PRONO, PRONAME and
        // COMPANYNAME; the supplier column is passed in because the two tables spell it
        // differently.
        const auto lineOf = [&](const TDataSet &rows, const char *supplierColumn) -> TLine & {
            const QString supplierId = Text(rows, supplierColumn);
            TLine &l = lines[{Text(rows, "PRONO"), supplierId}];
            l.proName = Text(rows, "PRONAME");
            l.supplierId = supplierId;
            l.supplierName = Text(rows, "COMPANYNAME");
            return l;
        };

        // the stock-in side: dated by the document, or by its entry with nothing after the period
        const QString inPeriod = ByEntryTime ? QStringLiteral("A.OPERATDATE>=? AND A.OPERATDATE<?")
                                             : QStringLiteral("A.INLIBDATE>=? AND A.INLIBDATE<?");
        QVariantList params = scope.Params;
        // The period condition appears twice in the SELECT list, once for stock-ins and once for
        // returns, so its pair of bounds is bound twice, after the scope's values.
        params << PeriodStart() << PeriodEnd() << PeriodStart() << PeriodEnd();
        // The inner joins drop documents whose supplier or project has no record, unlike the first
        // report, which keeps documents without a supplier.
        QString stockIn = scope.With;
        stockIn += QStringLiteral("SELECT A.PRONO, A.SUPPLIERSID, P.NAME AS PRONAME, S.COMPANYNAME, SUM(CASE WHEN ");
        stockIn += inPeriod;
        stockIn += QStringLiteral(" AND A.KIND=1 THEN COALESCE(A.TOTALMONEY,0) ELSE 0 END) AS BQRK, SUM(CASE WHEN ");
        stockIn += inPeriod;
        stockIn += QStringLiteral(" AND A.KIND=2 THEN COALESCE(A.TOTALMONEY,0) ELSE 0 END) AS BQTH, "
                                  "SUM(CASE WHEN A.KIND=1 THEN COALESCE(A.TOTALMONEY,0) ELSE 0 END) AS LJRK, "
                                  "SUM(CASE WHEN A.KIND=2 THEN COALESCE(A.TOTALMONEY,0) ELSE 0 END) AS LJTH, "
                                  "SUM(CASE WHEN A.KIND=1 THEN COALESCE(A.PAIDMONEY,0) ELSE 0 END) AS RKPAID, "
                                  "SUM(CASE WHEN A.KIND=2 THEN COALESCE(A.PAIDMONEY,0) ELSE 0 END) AS THPAID "
                                  "FROM tbInLib A JOIN tbSuppliers S ON S.ID=A.SUPPLIERSID "
                                  "JOIN tbProjectInfo P ON P.PRONO=A.PRONO "
                                  "WHERE A.PRONO IN (SELECT PRONO FROM SCOPE)");
        // This limit also cuts the cumulative sums. With a period ending on 31 March, a document
        // entered on 1 April is missing from 累计入库金额 too, whereas the report by document date still
        // counts it there. Its question mark follows the SELECT list, so its value goes last.
        if (ByEntryTime) {
            stockIn += QStringLiteral(" AND A.OPERATDATE<?");
            params << PeriodEnd();
        }
        stockIn += QStringLiteral(" GROUP BY A.PRONO, A.SUPPLIERSID, P.NAME, S.COMPANYNAME");
        std::unique_ptr<TDataSet> rows = OpenRows(stockIn, params);
        for (rows->First(); !rows->Eof(); rows->Next()) {
            TLine &l = lineOf(*rows, "SUPPLIERSID");
            l.bqIn = Number(*rows, "BQRK");
            l.bqBack = Number(*rows, "BQTH");
            l.allIn = Number(*rows, "LJRK");
            l.allBack = Number(*rows, "LJTH");
            l.paidIn = Number(*rows, "RKPAID");
            l.paidBack = Number(*rows, "THPAID");
        }

        // the payment side: payments of the period, advances and what of them was used up
        params = scope.Params;
        // The list starts again from the scope's values for the second statement. One pair of
        // bounds is enough, since only BQPAY is limited to the period.
        params << PeriodStart() << PeriodEnd();
        // Kind 1 rows feed the payments of the period and kind 3 rows the advances, regardless of
        // the period. An advance with TOTALAMOUNT 1000 and PAYAMOUNT 300 adds 1000 to YFKTOTAL and
        // 700 to CDTOTAL.
        QString payments =
            scope.With +
            QStringLiteral("SELECT B.PRONO, B.SUPPLIERID, P.NAME AS PRONAME, S.COMPANYNAME, "
                           "SUM(CASE WHEN B.PAYDATE>=? AND B.PAYDATE<? AND B.KIND=1 THEN COALESCE(B.PAYAMOUNT,0) "
                           "ELSE 0 END) AS BQPAY, "
                           "SUM(CASE WHEN B.KIND=3 THEN COALESCE(B.TOTALAMOUNT,0)-COALESCE(B.PAYAMOUNT,0) ELSE 0 END) "
                           "AS CDTOTAL, "
                           "SUM(CASE WHEN B.KIND=3 THEN COALESCE(B.TOTALAMOUNT,0) ELSE 0 END) AS YFKTOTAL "
                           "FROM tbPayRec B JOIN tbSuppliers S ON S.ID=B.SUPPLIERID "
                           "JOIN tbProjectInfo P ON P.PRONO=B.PRONO "
                           "WHERE B.PRONO IN (SELECT PRONO FROM SCOPE)");
        // Payments are cut off by PAYDATE in this mode as well, so advances dated after the period
        // do not reduce the unpaid amount.
        if (ByEntryTime) {
            payments += QStringLiteral(" AND B.PAYDATE<?");
            params << PeriodEnd();
        }
        payments += QStringLiteral(" GROUP BY B.PRONO, B.SUPPLIERID, P.NAME, S.COMPANYNAME");
        rows = OpenRows(payments, params);
        for (rows->First(); !rows->Eof(); rows->Next()) {
            // A pair that had no stock-in gets a new line here, with its stock-in sums left at
            // zero.
            TLine &l = lineOf(*rows, "SUPPLIERID");
            l.bqPay = Number(*rows, "BQPAY");
            l.used = Number(*rows, "CDTOTAL");
            l.advances = Number(*rows, "YFKTOTAL");
        }

        // The pointers refer to values inside the map, so lines must not be changed until the rows
        // are written.
        QList<const TLine *> ordered;
        for (const TLine &l : lines)
            ordered << &l;
        // Orders by supplier name, then project name, then supplier id, so that one supplier's
        // projects stand together. Lines equal in all three, such as two projects of the same
        // name, keep the map's order by project number because the sort is stable.
        std::stable_sort(ordered.begin(), ordered.end(), [](const TLine *a, const TLine *b) {
            if (const int c = a->supplierName.compare(b->supplierName))
                return c < 0;
            if (const int c = a->proName.compare(b->proName))
                return c < 0;
            return a->supplierId < b->supplierId;
        });
        int seq = 0;
        for (const TLine *l : ordered) {
            AppendReportRow(*SupplierTable);
            SetText(*SupplierTable, "序号", QString::number(++seq));
            SetText(*SupplierTable, "工程名称", l->proName);
            SetText(*SupplierTable, "供应商ID", l->supplierId);
            SetText(*SupplierTable, "供应商", l->supplierName);
            const double all = l->allIn - l->allBack;
            const double paid = l->paidIn - l->paidBack;
            SetNumber(*SupplierTable, "本次入库金额", l->bqIn - l->bqBack);
            SetNumber(*SupplierTable, "累计入库金额", all);
            SetNumber(*SupplierTable, "本次付款金额", l->bqPay);
            SetNumber(*SupplierTable, "累计已付金额", paid);
            SetNumber(*SupplierTable, "冲抵金额", l->used);
            SetNumber(*SupplierTable, "累计预付款", l->advances);
            // The unused part of the advances is set against the open debt. With 1000 received,
            // 600 paid, 300 advanced and 100 of that used, it is (1000 - 600) - (300 - 100) = 200.
            // The result is negative when the unused advance exceeds the debt.
            SetNumber(*SupplierTable, "未付金额", (all - paid) - (l->advances - l->used));
            SupplierTable->Post();
        }
    }
    RegisterDataSets();
    return true;
}

void TRptGYSWLDZ2Receipt::RegisterDataSets()
{
    AddDataSet(CondTable.get(), QStringLiteral("条件"));
    AddDataSet(SupplierTable.get(), QStringLiteral("供应商"));
}

// ---- registration ----

namespace {
// Stores a factory that builds a new T for each call, so runs share no tables. T must derive from
// TRptSumBase and be constructible from the dataset array.
template <class T>
void Register(const char *name)
{
    RegisterSumReportClass(QString::fromLatin1(name), [](const TDataSetArray &d) -> std::unique_ptr<TRptSumBase> {
        return std::make_unique<T>(d);
    });
}
// RegisterSupplierReports picks these names by position, so a new or moved entry must be matched
// there; unregistering simply walks the whole array.
const char *const kSupplierClasses[] = {"TRptGYSWLDZ1Receipt", "TRptGYSWLDZ2Receipt", "TRptGYSWLDZ21Receipt",
                                        "TRptPayTotal",        "TRptPayTotal1",       "TRptPayTotal1Ex"};
} // namespace

// Each index has to name the class given as template argument, as a mismatch would compile and run
// a different report under that name.
void RegisterSupplierReports()
{
    Register<TRptGYSWLDZ1Receipt>(kSupplierClasses[0]);
    Register<TRptGYSWLDZ2Receipt>(kSupplierClasses[1]);
    Register<TRptGYSWLDZ21Receipt>(kSupplierClasses[2]);
    Register<TRptPayTotal>(kSupplierClasses[3]);
    Register<TRptPayTotal1>(kSupplierClasses[4]);
    Register<TRptPayTotal1Ex>(kSupplierClasses[5]);
}

// Removal goes by name, so it also takes out a factory that was registered later under one of
// these names.
void UnregisterSupplierReports()
{
    for (const char *name : kSupplierClasses)
        UnregisterSumReportClass(QString::fromLatin1(name));
}

} // namespace senvara::rptsum
