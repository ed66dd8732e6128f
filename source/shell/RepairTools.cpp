/*
 * Finds broken supplier links and mismatched payment amounts with SQL fitted to the tables and
 * columns the database has, and repairs them. The list methods return a result set, or null when
 * required columns are absent or the query cannot run. The repair methods check their input, build
 * statements and hand them to TRepairMan::Run, which executes them in order in one transaction,
 * sums the changed rows per table and logs the outcome. No findings are kept between calls, so a
 * repair judges the data as it is then, whatever a list showed before.
 */
#include "shell/RepairTools.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/Transaction.h"
#include "platform/data/DataSet.h"
#include "shell/PaidAmounts.h"
#include "shell/SysLog.h"

#include <QHash>
#include <algorithm>

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::shell {

namespace {

// These names serve the column checks, the step records and the captions, but many SQL texts below
// spell the table out again, so a renamed table has to be changed in both places.
const QString kSuppliers = QStringLiteral("TBSUPPLIERS");
const QString kInLib = QStringLiteral("TBINLIB");
const QString kInLibDetail = QStringLiteral("TBINLIBDETAIL");
const QString kPayRec = QStringLiteral("TBPAYREC");
const QString kPayRecDetail = QStringLiteral("TBPAYRECDETAIL");
const QString kProjects = QStringLiteral("TBPROJECTINFO");
const QString kDirectInOut = QStringLiteral("TBDIRECTINOUT");
const QString kContract = QStringLiteral("TBPURCHASECONTRACT");
const QString kPlanDetail = QStringLiteral("TBPURCHASEPLANDETAIL");
const QString kSupplyDetail = QStringLiteral("TBMATSUPPLYDETAIL");

// Differences up to this are rounding, not damage.
const QString kTolerance = QStringLiteral("0.001");

} // namespace

// The lookup upper-cases its argument, so the keys must stay in upper case. A table without an
// entry comes back exactly as it was passed.
QString RepairTableCaption(const QString &table)
{
    static const QHash<QString, QString> captions = {
        {kSuppliers, QStringLiteral("供应商")},        {kInLib, QStringLiteral("入库单")},
        {kPayRec, QStringLiteral("付款单")},           {kPayRecDetail, QStringLiteral("付款明细")},
        {kDirectInOut, QStringLiteral("直进直出单")},  {kContract, QStringLiteral("采购合同")},
        {kPlanDetail, QStringLiteral("采购计划明细")}, {kSupplyDetail, QStringLiteral("供货记录")},
    };
    return captions.value(table.toUpper(), table);
}

int TRepairReport::Total() const
{
    int total = 0;
    for (const TRepairCount &c : Counts)
        total += c.Rows;
    return total;
}

int TRepairReport::Rows(const QString &table) const
{
    // The first entry of the table is the answer. Run merges its counts per table, so one entry
    // holds them all as long as the steps spell the table the same way.
    for (const TRepairCount &c : Counts)
        if (c.Table.compare(table, Qt::CaseInsensitive) == 0)
            return c.Rows;
    return 0;
}

QString TRepairReport::Text() const
{
    QStringList parts;
    // Tables whose statements matched nothing are left out, so a report with only zero counts
    // reads the same as one with no counts at all.
    for (const TRepairCount &c : Counts) {
        if (c.Rows > 0)
            parts << QStringLiteral("%1(%2) %3 条").arg(RepairTableCaption(c.Table), c.Table).arg(c.Rows);
    }
    return parts.isEmpty() ? QStringLiteral("没有需要处理的数据。") : parts.join(QStringLiteral("；"));
}

// ---- shared -----------------------------------------------------------------------------------------------------

TRepairMan::TRepairMan(TIntfDbOp &db, QString operatorName, QString logType)
    : m_db(db), m_operator(std::move(operatorName)), m_logType(std::move(logType))
{}

TRepairMan::~TRepairMan() = default;

bool TRepairMan::Has(const QString &table, const QStringList &columns) const
{
    return TableHasColumns(m_db, table, columns);
}

std::unique_ptr<TDataSet> TRepairMan::Query(const QString &sql, const QVariantList &params) const
{
    return m_db.OpenQuery(sql, params);
}

// Runs the steps in the order given, since a later step may depend on what an earlier one wrote.
// An empty list is valid: it changes nothing, logs nothing and reports Ok with a total of 0, which
// is how callers answer when there is nothing to do.
TRepairReport TRepairMan::Run(const QString &title, const QList<TRepairStep> &steps)
{
    TRepairReport report;
    // The log table is made (when missing) before the transaction, so the log row is all it adds.
    TLogMan log;
    log.SetDbOp(&m_db);
    if (!log.EnsureTable())
        return report;
    // Counts are gathered apart from the report and copied over only after success, so a
    // rolled-back run never shows rows that were not kept.
    QList<TRepairCount> counts;
    const bool ok = RunInTransaction(m_db, [&] {
        for (const TRepairStep &step : steps) {
            // A negative row count means the statement failed; returning false then makes the
            // transaction roll back the steps before it. Zero rows is a normal result.
            const int rows = m_db.ExecSQLRows(step.Sql, step.Params);
            if (rows < 0)
                return false;
            // Several steps may change the same table, and their rows are added up: two steps
            // changing 3 and 2 rows give one entry of 5. A row changed by both steps counts twice.
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [&](const TRepairCount &c) { return c.Table == step.Table; });
            if (it == counts.end())
                counts.append({step.Table, rows});
            else
                it->Rows += rows;
        }
        // A temporary report lends its Total and Text to the log decision while the transaction is
        // still open.
        TRepairReport done;
        done.Counts = counts;
        if (done.Total() == 0)
            return true;
        // The log row is the last statement of the transaction and its result decides the outcome,
        // so a repair that cannot be logged is undone as well.
        return log.WriteSysLog(QString(), m_logType, title + QStringLiteral("：") + done.Text(), m_operator);
    });
    report.Ok = ok;
    if (ok)
        report.Counts = counts;
    return report;
}

// ---- suppliers --------------------------------------------------------------------------------------------------

TSupplierRepairMan::TSupplierRepairMan(TIntfDbOp &db, QString operatorName)
    : TRepairMan(db, std::move(operatorName), QStringLiteral("供应商数据处理"))
{}

std::unique_ptr<TDataSet> TSupplierRepairMan::ListDuplicateSuppliers() const
{
    if (!Has(kSuppliers,
             {QStringLiteral("ID"), QStringLiteral("COMPANYNAME"), QStringLiteral("TEL"), QStringLiteral("CONTACT")}))
        return nullptr;
    // The comparison is by name with a different ID, so each member of a group is listed, next to
    // the others through the sort. Suppliers whose name is NULL equal nothing and do not appear.
    return Query(QStringLiteral("SELECT A.ID,A.COMPANYNAME AS 供应商名称,A.TEL AS 电话,A.CONTACT AS 联系人 "
                                "FROM TBSUPPLIERS A WHERE EXISTS (SELECT 1 FROM TBSUPPLIERS B "
                                "WHERE B.COMPANYNAME=A.COMPANYNAME AND B.ID<>A.ID) ORDER BY A.COMPANYNAME,A.ID"));
}

// Builds the shared query behind the three unlinked lists. A document counts as linked when either
// its ID or its name finds a supplier; a supplier whose own name is blank does not count, so a
// document pointing to one by ID is still listed.
std::unique_ptr<TDataSet> TSupplierRepairMan::ListUnlinked(const QString &table, const QString &noColumn,
                                                           const QString &noCaption, const QString &idColumn,
                                                           const QString &nameColumn, bool namesOnly) const
{
    // Only the columns the chosen query reads are demanded, so the names-only list still works
    // where the number or HANDLED column is absent.
    const QStringList columns = namesOnly ? QStringList{idColumn, nameColumn}
                                          : QStringList{noColumn, QStringLiteral("HANDLED"), idColumn, nameColumn};
    if (!Has(kSuppliers, {QStringLiteral("ID"), QStringLiteral("COMPANYNAME")}) || !Has(table, columns))
        return nullptr;
    // Neither the ID nor the name finds a supplier with a name.
    const QString unlinked = QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM TBSUPPLIERS B WHERE "
                                            "(B.COMPANYNAME=A.%1 OR B.ID=A.%2) AND COALESCE(B.COMPANYNAME,'')<>'')")
                                 .arg(nameColumn, idColumn);
    // DISTINCT collapses the documents to one row per name, and ORDER BY 1 sorts by that single
    // output column.
    if (namesOnly)
        return Query(QStringLiteral("SELECT DISTINCT A.%1 AS 供应商名称 FROM %2 A").arg(nameColumn, table) + unlinked +
                     QStringLiteral(" ORDER BY 1"));
    // The project name is optional. Without the tables or columns for it an empty text takes its
    // place, so the result keeps the same columns in the same order.
    const bool projects =
        Has(kProjects, {QStringLiteral("PRONO"), QStringLiteral("NAME")}) && Has(table, {QStringLiteral("PRONO")});
    const QString projectName = projects ? QStringLiteral("C.NAME") : QStringLiteral("''");
    // A left join keeps documents whose project number finds no project; an inner join would hide
    // them from the list.
    const QString projectJoin = projects ? QStringLiteral(" LEFT JOIN TBPROJECTINFO C ON A.PRONO=C.PRONO") : QString();
    return Query(QStringLiteral("SELECT %1 AS 工程名称,A.%2 AS %3,A.HANDLED AS 经办人,A.%4 AS 供应商名称 FROM %5 A")
                     .arg(projectName, noColumn, noCaption, nameColumn, table) +
                 projectJoin + unlinked + QStringLiteral(" ORDER BY A.%1").arg(noColumn));
}

std::unique_ptr<TDataSet> TSupplierRepairMan::ListUnlinkedInLibs() const
{
    return ListUnlinked(kInLib, QStringLiteral("INLIBNO"), QStringLiteral("入库单号"), QStringLiteral("SUPPLIERSID"),
                        QStringLiteral("SUPPLIERSNAME"), false);
}

std::unique_ptr<TDataSet> TSupplierRepairMan::ListUnlinkedInLibNames() const
{
    return ListUnlinked(kInLib, QStringLiteral("INLIBNO"), QStringLiteral("入库单号"), QStringLiteral("SUPPLIERSID"),
                        QStringLiteral("SUPPLIERSNAME"), true);
}

// The payment table spells its columns SUPPLIERID and SUPPLIERNAME, while the stock-in table has
// SUPPLIERSID and SUPPLIERSNAME. The two sets cannot be swapped.
std::unique_ptr<TDataSet> TSupplierRepairMan::ListUnlinkedPayments() const
{
    return ListUnlinked(kPayRec, QStringLiteral("PAYRECNO"), QStringLiteral("付款单号"), QStringLiteral("SUPPLIERID"),
                        QStringLiteral("SUPPLIERNAME"), false);
}

// Brings the supplier ID and name of one document table into agreement in two steps that never
// touch the same row: the first needs an ID that exists in the register, the second one that does
// not. With supplier 7 named B, a document holding 7 and A gets the name B, and a document holding
// the unknown ID 99 and B gets the ID 7.
TRepairReport TSupplierRepairMan::Relink(const QString &title, const QString &table, const QString &idColumn,
                                         const QString &nameColumn)
{
    // Absent columns mean there is nothing to relink, so an empty run reports zero rows instead of
    // a refusal.
    if (!Has(kSuppliers, {QStringLiteral("ID"), QStringLiteral("COMPANYNAME")}) || !Has(table, {idColumn, nameColumn}))
        return Run(title, {});
    // The first step skips documents that already carry the right name, so the count shows real
    // changes. In the second, the count of exactly one makes MIN(ID) simply that supplier's ID; a
    // NULL document ID equals no supplier and is therefore filled in too.
    QList<TRepairStep> steps;
    // The ID decides: the document takes the current name of the supplier its ID names.
    steps << TRepairStep{table,
                         QStringLiteral("UPDATE %1 SET %3=(SELECT B.COMPANYNAME FROM TBSUPPLIERS B WHERE B.ID=%1.%2) "
                                        "WHERE EXISTS (SELECT 1 FROM TBSUPPLIERS B WHERE B.ID=%1.%2 AND "
                                        "COALESCE(B.COMPANYNAME,'')<>'' AND B.COMPANYNAME<>COALESCE(%1.%3,''))")
                             .arg(table, idColumn, nameColumn),
                         {}};
    // An ID that names no supplier: the one supplier of the document's name gives its ID.
    steps << TRepairStep{
        table,
        QStringLiteral("UPDATE %1 SET %2=(SELECT MIN(B.ID) FROM TBSUPPLIERS B WHERE B.COMPANYNAME=%1.%3 AND "
                       "COALESCE(B.ID,'')<>'') "
                       "WHERE COALESCE(%1.%3,'')<>'' AND NOT EXISTS (SELECT 1 FROM TBSUPPLIERS B WHERE B.ID=%1.%2) "
                       "AND (SELECT COUNT(*) FROM TBSUPPLIERS B WHERE B.COMPANYNAME=%1.%3 AND COALESCE(B.ID,'')<>'')=1")
            .arg(table, idColumn, nameColumn),
        {}};
    return Run(title, steps);
}

TRepairReport TSupplierRepairMan::RelinkInLibs()
{
    return Relink(QStringLiteral("同步入库单供应商信息"), kInLib, QStringLiteral("SUPPLIERSID"),
                  QStringLiteral("SUPPLIERSNAME"));
}

TRepairReport TSupplierRepairMan::RelinkPayments()
{
    return Relink(QStringLiteral("同步付款单供应商信息"), kPayRec, QStringLiteral("SUPPLIERID"),
                  QStringLiteral("SUPPLIERNAME"));
}

// Works in stages: parse the lines, resolve each new name to one supplier ID, collect the document
// tables present, then run the updates. Refusals all come before Run, so a refused call has
// changed nothing. The supplier register itself is only read; the old supplier stays in it.
TRepairReport TSupplierRepairMan::RenameSuppliers(const QStringList &lines)
{
    TRepairReport refused;
    struct TRename {
        QString oldName, newName, newId;
    };
    QList<TRename> renames;
    QStringList malformed;
    // Tells blank input, which is refused, from input whose lines all map a name to itself, which
    // runs with no steps and reports zero rows.
    bool anyLine = false;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        anyLine = true;
        // The first equals sign divides the line, so "A=B=C" replaces A by "B=C"; an old name
        // containing the sign cannot be expressed.
        const int eq = line.indexOf(QLatin1Char('='));
        TRename r{line.left(eq).trimmed(), eq < 0 ? QString() : line.mid(eq + 1).trimmed(), QString()};
        // Bad lines are collected, not refused one at a time, so the user sees them together. A
        // line with two equal names is dropped without checking that the supplier exists.
        if (eq < 0 || r.oldName.isEmpty() || r.newName.isEmpty())
            malformed << line.trimmed();
        else if (r.oldName != r.newName)
            renames << r;
    }
    if (!anyLine) {
        refused.Refusal = QStringLiteral("请输入替换内容！");
        return refused;
    }
    if (!malformed.isEmpty()) {
        refused.Refusal = QStringLiteral("每行应为“原名=更改名”：\r\n") + malformed.join(QStringLiteral("\r\n"));
        return refused;
    }
    if (!Has(kSuppliers, {QStringLiteral("ID"), QStringLiteral("COMPANYNAME")})) {
        refused.Refusal = QStringLiteral("没有供应商数据！");
        return refused;
    }
    // Every new name must be exactly one supplier: its ID is what the documents take.
    QStringList missing, doubled;
    // The loop goes by reference because it stores the ID found. newId is filled only when exactly
    // one supplier matches; the refusals below stop the call in the other cases.
    for (TRename &r : renames) {
        std::unique_ptr<TDataSet> ids =
            Query(QStringLiteral("SELECT ID FROM TBSUPPLIERS WHERE COMPANYNAME=? ORDER BY ID"), {r.newName});
        // No result set means the query could not run. That is raised as an error, since treating
        // it as an empty answer would wrongly report the supplier as missing.
        if (!ids)
            throw EDatabaseError(QStringLiteral("数据库未连接。"));
        if (ids->RecordCount() == 0)
            missing << r.newName;
        else if (ids->RecordCount() > 1)
            doubled << r.newName;
        else
            r.newId = ids->Value(0).toString();
    }
    if (!missing.isEmpty()) {
        // Several old names may share one new name, which would otherwise be listed once per line.
        missing.removeDuplicates();
        refused.Refusal = QStringLiteral("下列供应商不存在：\r\n") + missing.join(QLatin1Char(','));
        return refused;
    }
    if (!doubled.isEmpty()) {
        doubled.removeDuplicates();
        refused.Refusal =
            QStringLiteral("下列供应商名称重复，请先处理重复供应商：\r\n") + doubled.join(QLatin1Char(','));
        return refused;
    }
    struct TDocColumns {
        QString table, idColumn, nameColumn;
    };
    QList<TDocColumns> documents;
    // An empty idColumn marks a table that records its supplier by name only, as the plan lines
    // do; it gets the shorter UPDATE below.
    for (const TDocColumns &d :
         {TDocColumns{kInLib, QStringLiteral("SUPPLIERSID"), QStringLiteral("SUPPLIERSNAME")},
          TDocColumns{kPayRec, QStringLiteral("SUPPLIERID"), QStringLiteral("SUPPLIERNAME")},
          TDocColumns{kDirectInOut, QStringLiteral("SUPPLIERID"), QStringLiteral("SUPPLIERNAME")},
          TDocColumns{kContract, QStringLiteral("SUPPLIERID"), QStringLiteral("SUPPLIERNAME")},
          TDocColumns{kPlanDetail, QString(), QStringLiteral("SUPPLIER")}}) {
        QStringList columns{d.nameColumn};
        if (!d.idColumn.isEmpty())
            columns << d.idColumn;
        // A table takes part only when all its listed columns exist, so the updates never name a
        // column the database lacks.
        if (Has(d.table, columns))
            documents << d;
    }
    const bool supply = Has(kSupplyDetail, {QStringLiteral("SUPPLYID")});
    QList<TRepairStep> steps;
    // Renames apply one after another in input order, each seeing the result of the one before.
    // With "A=B" followed by "B=C", a document of A ends up as C and is counted twice; in the
    // reverse order it ends up as B.
    for (const TRename &r : renames) {
        // The values must follow the order of the question marks: new ID, new name, then the old
        // name of the condition.
        for (const TDocColumns &d : documents) {
            if (d.idColumn.isEmpty())
                steps << TRepairStep{d.table,
                                     QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(d.table, d.nameColumn),
                                     {r.newName, r.oldName}};
            else
                steps << TRepairStep{
                    d.table,
                    QStringLiteral("UPDATE %1 SET %2=?,%3=? WHERE %3=?").arg(d.table, d.idColumn, d.nameColumn),
                    {r.newId, r.newName, r.oldName}};
        }
        // Supply records hold only an ID, so the old name is turned into IDs through the register.
        // An old name that is no supplier there moves nothing, and records already under the new
        // ID are neither rewritten nor counted.
        if (supply)
            steps << TRepairStep{
                kSupplyDetail,
                QStringLiteral("UPDATE TBMATSUPPLYDETAIL SET SUPPLYID=? WHERE SUPPLYID<>? AND SUPPLYID IN "
                               "(SELECT ID FROM TBSUPPLIERS WHERE COMPANYNAME=?)"),
                {r.newId, r.newId, r.oldName}};
    }
    // The name pairs go into the title and so into the log row, which then shows what was replaced
    // by what.
    QStringList pairs;
    for (const TRename &r : renames)
        pairs << r.oldName + QLatin1Char('=') + r.newName;
    return Run(QStringLiteral("替换单据供应商 ") + pairs.join(QLatin1Char(',')), steps);
}

// Checks in turn that the supplier exists, that another one shares its name and that no ID
// reference to it remains, and deletes only then. A blank ID or an absent register gives a report
// that is neither Ok nor carries a refusal text.
TRepairReport TSupplierRepairMan::DeleteDuplicateSupplier(const QString &id)
{
    TRepairReport refused;
    if (id.trimmed().isEmpty() || !Has(kSuppliers, {QStringLiteral("ID"), QStringLiteral("COMPANYNAME")}))
        return refused;
    const QVariant name = DbOp().QueryValue(QStringLiteral("SELECT COMPANYNAME FROM TBSUPPLIERS WHERE ID=?"), {id});
    if (!name.isValid()) {
        refused.Refusal = QStringLiteral("该供应商已不存在！");
        return refused;
    }
    // With suppliers 4 and 9 of one name, deleting 4 finds one other and may go on; a later
    // attempt on 9 finds none and is refused, so the name keeps a supplier.
    const int others =
        DbOp()
            .QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBSUPPLIERS WHERE COMPANYNAME=? AND ID<>?"), {name, id})
            .toInt();
    if (others == 0) {
        refused.Refusal = QStringLiteral("该供应商没有重复，不能在这里删除！");
        return refused;
    }
    // What names the supplier by its ID keeps it.
    struct TRef {
        QString table, column;
    };
    QStringList uses;
    // These are the tables that refer to a supplier by ID. Plan lines hold just the name, which
    // the remaining supplier still answers to, so they do not block the deletion. A new table with
    // a supplier ID belongs in this list.
    for (const TRef &ref :
         {TRef{kInLib, QStringLiteral("SUPPLIERSID")}, TRef{kPayRec, QStringLiteral("SUPPLIERID")},
          TRef{kDirectInOut, QStringLiteral("SUPPLIERID")}, TRef{kContract, QStringLiteral("SUPPLIERID")},
          TRef{kSupplyDetail, QStringLiteral("SUPPLYID")}}) {
        if (!Has(ref.table, {ref.column}))
            continue;
        const int rows =
            DbOp()
                .QueryValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(ref.table, ref.column), {id})
                .toInt();
        if (rows > 0)
            uses << QStringLiteral("%1 %2 条").arg(RepairTableCaption(ref.table)).arg(rows);
    }
    // The uses of all tables are gathered first, so the refusal names every place that holds the
    // supplier together with its row count.
    if (!uses.isEmpty()) {
        refused.Refusal = QStringLiteral("该供应商已被使用（%1），不能删除！").arg(uses.join(QStringLiteral("、")));
        return refused;
    }
    // The DELETE repeats the duplicate condition, so if the other supplier has gone since the
    // count above, no row is removed and the report is Ok with a total of 0.
    return Run(QStringLiteral("删除重复供应商 ") + name.toString() + QLatin1Char('/') + id,
               {TRepairStep{kSuppliers,
                            QStringLiteral("DELETE FROM TBSUPPLIERS WHERE ID=? AND EXISTS (SELECT 1 FROM TBSUPPLIERS B "
                                           "WHERE B.COMPANYNAME=TBSUPPLIERS.COMPANYNAME AND B.ID<>TBSUPPLIERS.ID)"),
                            {id}}});
}

// ---- finance ----------------------------------------------------------------------------------------------------

TFinanceRepairMan::TFinanceRepairMan(TIntfDbOp &db, QString operatorName)
    : TRepairMan(db, std::move(operatorName), QStringLiteral("财务数据处理"))
{}

// One query serves the three kinds: select list and joins are the same, and only the WHERE clause
// differs. Payment lines are joined singly, so a stock-in can appear once for each distinct
// PAYTOTAL among them; DISTINCT merges the lines that recorded the same amount.
std::unique_ptr<TDataSet> TFinanceRepairMan::ListDiscrepancies(TDiscrepancy kind) const
{
    if (!Has(kInLib, {QStringLiteral("ID"), QStringLiteral("INLIBNO"), QStringLiteral("SUPPLIERSNAME"),
                      QStringLiteral("HANDLED"), QStringLiteral("TOTALMONEY"), QStringLiteral("PAIDMONEY")}))
        return nullptr;
    const bool lines =
        Has(kInLibDetail, {QStringLiteral("INLIBNO"), QStringLiteral("QUANTITY"), QStringLiteral("PRICE")});
    const bool discount = lines && Has(kInLibDetail, {QStringLiteral("DISCOUNT")});
    const bool payments =
        Has(kPayRecDetail, {QStringLiteral("RELATIONNO"), QStringLiteral("PAYTOTAL"), QStringLiteral("PAIDRECV")});
    const bool projects =
        Has(kProjects, {QStringLiteral("PRONO"), QStringLiteral("NAME")}) && Has(kInLib, {QStringLiteral("PRONO")});
    // Only the comparison with the stock-in's own lines makes sense without payment data; from
    // here on the other two kinds can rely on the payment columns.
    if (kind != dcLineTotal && !payments)
        return nullptr; // nothing was paid in this database
    // what the payment lines paid, as the write-back stores it in PAIDMONEY (a return's kept positive)
    QString paidByLines;
    if (payments) {
        // The alias A ties the paid value to the stock-in row of the outer query, so both uses of
        // the expression below need TBINLIB to be named A.
        const QString key = QStringLiteral("A.INLIBNO");
        // Stock-ins of KIND 2 are valued as returns. Any other KIND, NULL included, falls to the
        // ELSE branch, as does a database without that column.
        paidByLines = Has(kInLib, {QStringLiteral("KIND")})
                          ? QStringLiteral("(CASE WHEN A.KIND=2 THEN %1 ELSE %2 END)")
                                .arg(PaidValueExpr(DbOp(), TPaidGroup::Return, key),
                                     PaidValueExpr(DbOp(), TPaidGroup::StockIn, key))
                          : PaidValueExpr(DbOp(), TPaidGroup::StockIn, key);
    }
    // Parts the database cannot supply become an empty text or a typed NULL, so the result has the
    // same columns whatever tables exist.
    QString sql = QStringLiteral("SELECT DISTINCT A.ID,A.INLIBNO,A.SUPPLIERSNAME,A.HANDLED,A.TOTALMONEY,A.PAIDMONEY,") +
                  (projects ? QStringLiteral("C.NAME") : QStringLiteral("''")) + QStringLiteral(" AS NAME,") +
                  (lines ? QStringLiteral("B.TOTAL") : QStringLiteral("CAST(NULL AS REAL)")) +
                  QStringLiteral(" AS MXTOTAL,") +
                  (payments ? QStringLiteral("D.PAYTOTAL,") + paidByLines + QStringLiteral(" AS PAIDRECV")
                            : QStringLiteral("CAST(NULL AS REAL) AS PAYTOTAL,CAST(NULL AS REAL) AS PAIDRECV")) +
                  QStringLiteral(" FROM TBINLIB A");
    // The lines are summed in a subquery with one row per stock-in, so joining several payment
    // lines cannot multiply the total. A missing discount counts as 1: lines of 2 × 10 × 0.9 and 1
    // × 5 with no discount give 23.
    if (lines)
        sql += QStringLiteral(" LEFT JOIN (SELECT INLIBNO,SUM(QUANTITY*PRICE*%1) AS TOTAL FROM TBINLIBDETAIL "
                              "GROUP BY INLIBNO) B ON A.INLIBNO=B.INLIBNO")
                   .arg(discount ? QStringLiteral("COALESCE(DISCOUNT,1)") : QStringLiteral("1"));
    if (projects)
        sql += QStringLiteral(" LEFT JOIN TBPROJECTINFO C ON A.PRONO=C.PRONO");
    if (payments)
        sql += QStringLiteral(" LEFT JOIN TBPAYRECDETAIL D ON A.INLIBNO=D.RELATIONNO");
    // NULL amounts count as 0 in these conditions, since a comparison with NULL would silently
    // drop the row.
    switch (kind) {
    // With a line total of 23, an amount of 23.0005 passes and 23.01 is listed. A stock-in without
    // lines is compared with 0.
    case dcLineTotal:
        sql += QStringLiteral(" WHERE ABS(COALESCE(A.TOTALMONEY,0)-%1)>%2")
                   .arg(lines ? QStringLiteral("COALESCE(B.TOTAL,0)") : QStringLiteral("0"), kTolerance);
        break;
    // Payment lines without a recorded amount are skipped. The sign of the recorded amount is
    // ignored, so TOTALMONEY 50 agrees with PAYTOTAL -50. Each line is tested by itself, so one
    // that differs is enough to list the stock-in.
    case dcPayTotal:
        sql += QStringLiteral(" WHERE COALESCE(D.PAYTOTAL,0)<>0 AND "
                              "ABS(COALESCE(A.TOTALMONEY,0)-ABS(COALESCE(D.PAYTOTAL,0)))>%1")
                   .arg(kTolerance);
        break;
    // The paid value in this condition is the same expression as the PAIDRECV column, so the list
    // shows the very figure that was compared.
    case dcPaidAmount:
        sql += QStringLiteral(" WHERE ABS(COALESCE(A.PAIDMONEY,0)-%1)>%2").arg(paidByLines, kTolerance);
        break;
    }
    return Query(sql + QStringLiteral(" ORDER BY A.INLIBNO"));
}

std::unique_ptr<TDataSet> TFinanceRepairMan::ListPaymentLines(const QString &inLibNo) const
{
    if (!Has(kPayRecDetail, {QStringLiteral("PAYRECNO"), QStringLiteral("RELATIONNO"), QStringLiteral("PAYTOTAL"),
                             QStringLiteral("PAIDRECV")}))
        return nullptr;
    return Query(QStringLiteral("SELECT PAYRECNO AS 付款单号,PAYTOTAL AS 单据金额,PAIDRECV AS 本次付款金额 "
                                "FROM TBPAYRECDETAIL WHERE RELATIONNO=? ORDER BY PAYRECNO"),
                 {inLibNo});
}

std::unique_ptr<TDataSet> TFinanceRepairMan::ListPaymentsWithoutLines() const
{
    if (!Has(kPayRec, {QStringLiteral("PAYRECNO"), QStringLiteral("SUPPLIERNAME")}) ||
        !Has(kPayRecDetail, {QStringLiteral("PAYRECNO")}))
        return nullptr;
    // KIND 3 documents are left out as advances. COALESCE keeps documents with a NULL kind in the
    // list, because NULL<>3 is not true in SQL. Without a KIND column no exception can be made.
    const QString advance =
        Has(kPayRec, {QStringLiteral("KIND")}) ? QStringLiteral(" AND COALESCE(A.KIND,0)<>3") : QString();
    return Query(
        QStringLiteral("SELECT A.PAYRECNO AS 付款单号,A.SUPPLIERNAME AS 供应商 FROM TBPAYREC A WHERE NOT EXISTS "
                       "(SELECT 1 FROM TBPAYRECDETAIL D WHERE D.PAYRECNO=A.PAYRECNO)") +
        advance + QStringLiteral(" ORDER BY A.PAYRECNO"));
}

std::unique_ptr<TDataSet> TFinanceRepairMan::ListLinesWithoutPayment() const
{
    if (!Has(kPayRec, {QStringLiteral("PAYRECNO")}) ||
        !Has(kPayRecDetail, {QStringLiteral("PAYRECNO"), QStringLiteral("RELATIONNO")}))
        return nullptr;
    return Query(
        QStringLiteral("SELECT D.PAYRECNO AS 付款单号,D.RELATIONNO AS 业务单号 FROM TBPAYRECDETAIL D WHERE "
                       "NOT EXISTS (SELECT 1 FROM TBPAYREC P WHERE P.PAYRECNO=D.PAYRECNO) ORDER BY D.PAYRECNO"));
}

// Wraps each write-back statement in a step under its own table, keeping the order received, so
// the whole recalculation succeeds or is undone together and is counted per table.
TRepairReport TFinanceRepairMan::RecomputePaidAmounts()
{
    // The one write-back of the payment documents, over every paid document of this database.
    QList<TRepairStep> steps;
    for (const TPaidStatement &s : PaidAmountStatements(DbOp(), nullptr))
        steps << TRepairStep{s.Table, s.Sql, s.Params};
    return Run(QStringLiteral("重算已付金额"), steps);
}

// The conditions of the list are repeated inside the DELETE, so a document that has gained a line
// since it was listed stays, and the report is Ok with a total of 0.
TRepairReport TFinanceRepairMan::DeletePaymentWithoutLines(const QString &payRecNo)
{
    const QString title = QStringLiteral("删除无明细付款单 ") + payRecNo;
    if (payRecNo.trimmed().isEmpty() || !Has(kPayRec, {QStringLiteral("PAYRECNO")}) ||
        !Has(kPayRecDetail, {QStringLiteral("PAYRECNO")}))
        return Run(title, {});
    // The same exception as in ListPaymentsWithoutLines, but without the alias, as the DELETE
    // names its table directly. The two conditions should change together.
    const QString advance =
        Has(kPayRec, {QStringLiteral("KIND")}) ? QStringLiteral(" AND COALESCE(KIND,0)<>3") : QString();
    return Run(title, {TRepairStep{kPayRec,
                                   QStringLiteral("DELETE FROM TBPAYREC WHERE PAYRECNO=?") + advance +
                                       QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM TBPAYRECDETAIL D WHERE "
                                                      "D.PAYRECNO=TBPAYREC.PAYRECNO)"),
                                   {payRecNo}}});
}

// One statement removes every line of the number or none: the missing document is a property of
// the number, so the check comes out the same for all its lines.
TRepairReport TFinanceRepairMan::DeleteLinesWithoutPayment(const QString &payRecNo)
{
    const QString title = QStringLiteral("删除无表头付款明细 ") + payRecNo;
    // A blank number or absent columns lead to an empty run, reported as nothing to process, not
    // as a refusal.
    if (payRecNo.trimmed().isEmpty() || !Has(kPayRec, {QStringLiteral("PAYRECNO")}) ||
        !Has(kPayRecDetail, {QStringLiteral("PAYRECNO")}))
        return Run(title, {});
    return Run(title,
               {TRepairStep{kPayRecDetail,
                            QStringLiteral("DELETE FROM TBPAYRECDETAIL WHERE PAYRECNO=? AND NOT EXISTS "
                                           "(SELECT 1 FROM TBPAYREC P WHERE P.PAYRECNO=TBPAYRECDETAIL.PAYRECNO)"),
                            {payRecNo}}});
}

} // namespace senvara::shell
