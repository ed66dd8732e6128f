/*
 * Adds up quantities and amounts per material from the budget, purchase and store documents, one
 * SQL branch per kind of sum. The kKinds table describes each kind, and the readers turn its
 * entries into statements limited by a project scope, a WITH table that the branches select from.
 * Placeholders are positional, so each reader appends its bound values in the order the question
 * marks appear in the text. Rows end up in TMaterialSums, keyed by SumKey, either as one set, per
 * document or per project. ReadSumMaterials then supplies the material data for such ids under the
 * same key.
 */
#include "purchase/MaterialSums.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "purchase/PurchaseQuery.h"

#include <QDateTime>
#include <QSet>
#include <memory>

namespace senvara::purchase {

namespace {

// Materials per statement when the read is limited to them (bound values stay below every backend's cap).
constexpr int kMaterialsPerStatement = 500;

// How one kind is summed: its document tables, the column joining them, what a line adds and which headers count.
struct TKindSql {
    TSumKind kind;
    // The header table is aliased A and the line table B in every statement; the expressions below
    // rely on those two letters.
    const char *header;
    const char *lines;
    // The column has the same name in both tables, so one entry serves both sides of the join.
    // ReadMaterialSumsPerDocument also groups by it, as the document number.
    const char *joinColumn;
    // An SQL expression for one line, put inside SUM(); returns have to come out negative here.
    const char *qty;
    const char *amount;
    const char *where; // more conditions on the header A and the line B ("" none)
    const char *date;  // the document's date, for a read limited to a period
};

// Entries are found by their kind field, so their order is free. Texts go into the SQL unbound and
// must stay constants. BudgetAdded lines are counted in Budget too, which has no condition.
// Received and Issued add KIND 1 and subtract KIND 2: 10 received at price 5 with discount 0.9 and
// 2 returned on the same terms give quantity 8 and amount 45 - 9 = 36. A null discount counts as
// 1.
const TKindSql kKinds[] = {
    {TSumKind::Budget, "tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "B.QUANTITY", "B.QUANTITY*B.PRICE", "",
     "A.OPERATORDATE"},
    {TSumKind::BudgetAdded, "tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "B.QUANTITY", "B.QUANTITY*B.PRICE",
     " AND COALESCE(A.ADDFLAG,0)=1", "A.OPERATORDATE"},
    {TSumKind::Tender, "tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "B.TENDERQTY", "B.TENDERQTY*B.TENDERPRICE", "",
     "A.OPERATORDATE"},
    // a requisition line has no price
    {TSumKind::Requisition, "tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "B.QUANTITY", "0.0", "",
     "A.EDITDATE"},
    {TSumKind::PurchasePlan, "tbPurchasePlan", "tbPurchasePlanDetail", "PLANNO", "B.QUANTITY", "B.QUANTITY*B.PRICE", "",
     "A.OPERATORDATE"},
    {TSumKind::Contract, "tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", "B.QUANTITY",
     "B.QUANTITY*B.PRICE", "", "A.CONTRACTDATE"},
    {TSumKind::Received, "tbInLib", "tbInLibDetail", "INLIBNO",
     "CASE WHEN A.KIND=1 THEN B.QUANTITY WHEN A.KIND=2 THEN -B.QUANTITY ELSE 0 END",
     "CASE WHEN A.KIND=1 THEN 1 WHEN A.KIND=2 THEN -1 ELSE 0 END*B.QUANTITY*B.PRICE*COALESCE(B.DISCOUNT,1)",
     " AND A.KIND IN (1,2)", "A.INLIBDATE"},
    {TSumKind::TransferIn, "tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "B.QUANTITY", "B.QUANTITY*B.PRICE",
     " AND A.RECKIND=2 AND A.RECEIVECONFIRM=1", "A.ALLOCATIONDATE"},
    {TSumKind::TransferOut, "tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "B.QUANTITY", "B.QUANTITY*B.PRICE",
     " AND A.RECKIND=1 AND A.RECEIVECONFIRM=1", "A.ALLOCATIONDATE"},
    {TSumKind::Issued, "tbOutLib", "tbOutLibDetail", "OUTLIBNO",
     "CASE WHEN A.KIND=1 THEN B.QUANTITY WHEN A.KIND=2 THEN -B.QUANTITY ELSE 0 END",
     "CASE WHEN A.KIND=1 THEN 1 WHEN A.KIND=2 THEN -1 ELSE 0 END*B.QUANTITY*B.PRICE", " AND A.KIND IN (1,2)",
     "A.OUTLIBDATE"},
};

// The projects of a read: the list given, or the project with (or without) its subtree.
TProjectScope QueryScope(const TMaterialSumsQuery &query)
{
    // A list given in ProNos wins: ProNo and SubProjects are then ignored.
    return query.ProNos.isEmpty() ? ProjectScope(query.ProNo, query.SubProjects) : ProjectListScope(query.ProNos);
}

// These three kinds read tbBudgetPlan. PurchasePlan has a PLANNO as well, but it numbers another
// document, so the budget plan filter must not reach it.
bool IsBudgetKind(TSumKind kind)
{
    return kind == TSumKind::Budget || kind == TSumKind::BudgetAdded || kind == TSumKind::Tender;
}

// What narrows a kind's documents beyond the project: the budget plan, the supplier (values bound).
QString KindConditions(const TKindSql &k, const TMaterialSumsQuery &query, QVariantList &params)
{
    // The values are appended to params in the order of their question marks, so the caller must
    // add the returned text at the point params has reached, before it binds anything that comes
    // later in the statement.
    QString sql;
    if (IsBudgetKind(k.kind) && !query.BudgetPlanNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.PLANNO=?");
        params << query.BudgetPlanNo.trimmed();
    }
    if (k.kind == TSumKind::Received && !query.SupplierName.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.SUPPLIERSNAME=?");
        params << query.SupplierName.trimmed();
    }
    return sql;
}

// The statement opened as the query asks: through its opener, else on the operation itself.
std::unique_ptr<platform::TDataSet> OpenSums(db::TIntfDbOp *db, const TMaterialSumsQuery &query, const QString &sql,
                                             const QVariantList &params)
{
    std::unique_ptr<platform::TDataSet> ds = query.Open ? query.Open(sql, params) : db->OpenQuery(sql, params);
    // A null dataset becomes an exception carrying the SQL, so the callers use the result without
    // testing it.
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    return ds;
}

// One statement over the kinds asked, for the materials given (all when `materials` is null).
void ReadInto(db::TIntfDbOp *db, const TMaterialSumsQuery &query, const QList<TSumKind> &kinds,
              const QStringList *materials, TMaterialSums &sums)
{
    // Values are bound in text order: the scope's projects, the wanted materials, then for each
    // kind its period bounds followed by its own conditions.
    const TProjectScope scope = QueryScope(query);
    QString sql = scope.With;
    QVariantList params = scope.Params;
    // The period counts only when both dates are valid; a single date is ignored.
    const bool dated = query.Begin.isValid() && query.End.isValid();
    const QVariant begin = platform::TSqlDialect::DateTimeParam(QDateTime(query.Begin, QTime(0, 0)));
    // The upper bound is the start of the following day and is compared with <. For 1 to 31 March
    // a document of 31 March 18:30 still counts, one of 1 April 00:00 does not.
    const QVariant afterEnd = platform::TSqlDialect::DateTimeParam(QDateTime(query.End.addDays(1), QTime(0, 0)));
    if (materials) {
        // the materials bound once, as a second table of the WITH, whatever the number of kinds
        sql = sql.trimmed() + QStringLiteral(", WANTED(RESID) AS (VALUES ");
        // Three materials give (CAST(? AS VARCHAR(50))),(?),(?): the cast on the first row settles
        // the column's type. The list must hold at least one id, or VALUES would be left with no
        // row.
        for (int i = 0; i < materials->size(); ++i)
            sql += i ? QStringLiteral(",(?)") : QStringLiteral("(CAST(? AS VARCHAR(50)))");
        sql += QStringLiteral(") ");
        for (const QString &id : *materials)
            params << id;
    }
    bool first = true;
    for (const TKindSql &k : kKinds) {
        if (!kinds.contains(k.kind))
            continue;
        if (!first)
            sql += QStringLiteral(" UNION ALL ");
        first = false;
        // Without a period each line counts 1, so N is the number of lines behind a row and is
        // above zero.
        QString qty = QLatin1String(k.qty), amount = QLatin1String(k.amount), lines = QStringLiteral("1");
        if (dated) {
            // the lines of the period count; the others only list the material
            const QString inPeriod = QStringLiteral("%1>=? AND %1<?").arg(QLatin1String(k.date));
            // 0.0: a result's column takes its type from the first row read, an integer one would cut fractions
            qty = QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0.0 END").arg(inPeriod, qty);
            amount = QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0.0 END").arg(inPeriod, amount);
            lines = QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(inPeriod);
            // Three pairs, because the condition stands once each in the quantity, the amount and
            // the line count, and all three come before the branch's WHERE.
            params << begin << afterEnd << begin << afterEnd << begin << afterEnd;
        }
        // arg(int) fills %1; the second call then fills %2 to %8 by number, not by place in the
        // text, which is why the line count is passed last though it stands before the FROM.
        sql += QStringLiteral(
                   "SELECT %1 AS K, B.RESID AS RESID, SUM(%2) AS QTY, SUM(%3) AS AMOUNT, SUM(%8) AS N FROM %4 A "
                   "JOIN %5 B ON A.%6=B.%6 WHERE A.PRONO IN (SELECT PRONO FROM SCOPE)%7")
                   .arg(int(k.kind))
                   .arg(qty, amount, QLatin1String(k.header), QLatin1String(k.lines), QLatin1String(k.joinColumn),
                        QLatin1String(k.where), lines);
        sql += KindConditions(k, query, params);
        if (materials)
            sql += QStringLiteral(" AND B.RESID IN (SELECT RESID FROM WANTED)");
        // One row per kind and material, summed over all documents and projects in the scope.
        sql += QStringLiteral(" GROUP BY B.RESID");
    }
    std::unique_ptr<platform::TDataSet> ds = OpenSums(db, query, sql, params);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // N is zero only in a dated read, when all of the material's lines lie outside the period.
        // A contract line of 5 from February, read for March, gives quantity 0 and N 0: the
        // material is noted, so Has finds it, but no figure of that kind is set.
        if (ds->Value(4).toDouble() > 0)
            sums.Add(ds->Value(1).toString(), TSumKind(ds->Value(0).toInt()), ds->Value(2).toDouble(),
                     ds->Value(3).toDouble());
        else
            sums.Note(ds->Value(1).toString());
    }
}

} // namespace

// The average weighted by quantity: 10 at 5 and 30 at 7 give 260 / 40 = 6.5. A net quantity of
// zero gives 0 whatever the amount, which avoids the division.
double TSum::Price() const
{
    return Qty == 0 ? 0 : Amount / Qty;
}

// An unknown material gives an empty sum, not an error. The kind is used as an index without a
// check, so it must be one of the real kinds.
TSum TMaterialSums::Get(const QString &resId, TSumKind kind) const
{
    const auto it = m_sums.constFind(SumKey(resId));
    return it == m_sums.cend() ? TSum{} : (*it)[size_t(kind)];
}

// True also for a material that was only noted and has no figure of any kind.
bool TMaterialSums::Has(const QString &resId) const
{
    return m_sums.contains(SumKey(resId));
}

// Returns the SumKey form of the ids. Any decides, not the quantity, so a material received and
// returned in full is still listed.
QStringList TMaterialSums::Materials(TSumKind kind) const
{
    QStringList ids;
    for (auto it = m_sums.cbegin(); it != m_sums.cend(); ++it)
        if ((*it)[size_t(kind)].Any)
            ids << it.key();
    return ids;
}

// Inserts only when the key is missing; inserting over an existing entry would wipe sums that Add
// had already gathered.
void TMaterialSums::Note(const QString &resId)
{
    const QString key = SumKey(resId);
    if (!key.isEmpty() && !m_sums.contains(key))
        m_sums.insert(key, {});
}

// Accumulates, so feeding the same rows twice doubles the figures. Blank materials and kinds out
// of range are dropped; the range test matters because the kind comes back from the database as a
// plain number and is used as an index.
void TMaterialSums::Add(const QString &resId, TSumKind kind, double qty, double amount)
{
    const QString key = SumKey(resId);
    if (key.isEmpty() || int(kind) < 0 || int(kind) >= kSumKindCount)
        return;
    TSum &sum = m_sums[key][size_t(kind)];
    sum.Qty += qty;
    sum.Amount += amount;
    sum.Any = true;
}

TProjectScope ProjectScope(const QString &proNo, bool subProjects, const QString &name)
{
    TProjectScope scope;
    // The opened project is bound as a value and not looked up, so it is in the scope even if
    // tbProjectInfo has no row for it.
    scope.Params << proNo.trimmed();
    if (!subProjects) {
        // The name goes into the SQL as text and must be a plain identifier; the statements in
        // this file read the table as SCOPE. The trailing blank lets a SELECT follow directly.
        scope.With = QStringLiteral("WITH %1(PRONO) AS (SELECT CAST(? AS VARCHAR(50))) ").arg(name);
        return scope;
    }
    // UNION (not UNION ALL) drops a project met twice, so a parent loop ends the walk instead of running forever.
    // The walk does not enter a disabled sub-project (nor what lies below it); the opened project always counts.
    scope.With = QStringLiteral("WITH RECURSIVE %1(PRONO) AS (SELECT CAST(? AS VARCHAR(50)) UNION SELECT C.PRONO "
                                "FROM tbProjectInfo C JOIN tbProjectInfo P ON C.PARENTID=P.ID JOIN %1 S ON "
                                "P.PRONO=S.PRONO WHERE COALESCE(C.DISABLE,0)<>1) ")
                     .arg(name);
    return scope;
}

TProjectScope ProjectListScope(const QStringList &proNos, const QString &name)
{
    TProjectScope scope;
    QString values;
    // Blank numbers are skipped: P1, a blank and P2 give two rows and two bound values. The first
    // row kept carries the cast, wherever it stood in the list. Repeated numbers stay, which does
    // no harm where the table is read through IN.
    for (const QString &proNo : proNos) {
        if (proNo.trimmed().isEmpty())
            continue;
        values += values.isEmpty() ? QStringLiteral("(CAST(? AS VARCHAR(50)))") : QStringLiteral(",(?)");
        scope.Params << proNo.trimmed();
    }
    // no project: a table that holds no row
    scope.With = values.isEmpty()
                     ? QStringLiteral("WITH %1(PRONO) AS (SELECT CAST(NULL AS VARCHAR(50)) WHERE 1=0) ").arg(name)
                     : QStringLiteral("WITH %1(PRONO) AS (VALUES %2) ").arg(name, values);
    return scope;
}

TMaterialSums ReadMaterialSums(db::TIntfDbOp *db, const TMaterialSumsQuery &query)
{
    TMaterialSums sums;
    // Nothing to ask for returns an empty result before the connection is tested, so this case
    // works without a database.
    if ((query.ProNo.trimmed().isEmpty() && query.ProNos.isEmpty()) || query.Kinds.isEmpty())
        return sums;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    // The flag decides, not the list: with it set and no usable id in ResIds, nothing is read at
    // all.
    if (!query.LimitToMaterials) {
        ReadInto(db, query, query.Kinds, nullptr, sums);
        return sums;
    }
    QStringList ids;
    QSet<QString> seen;
    // Duplicates have to go, because the same material in two chunks would be read twice and its
    // sums added together. They are compared by SumKey, while the trimmed id itself is bound.
    for (const QString &id : query.ResIds) {
        const QString key = SumKey(id);
        if (!key.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            ids << id.trimmed();
        }
    }
    // 1200 materials make three statements of 500, 500 and 200, all adding to the same sums.
    for (int from = 0; from < ids.size(); from += kMaterialsPerStatement) {
        const QStringList chunk = ids.mid(from, kMaterialsPerStatement);
        ReadInto(db, query, query.Kinds, &chunk, sums);
    }
    return sums;
}

// Sums one kind per document number. Only ProNo with SubProjects sets the projects here; the
// query's ProNos, period and material list are not used.
QHash<QString, TMaterialSums> ReadMaterialSumsPerDocument(db::TIntfDbOp *db, const TMaterialSumsQuery &query,
                                                          TSumKind kind)
{
    QHash<QString, TMaterialSums> perDocument;
    const TKindSql *k = nullptr;
    for (const TKindSql &candidate : kKinds)
        if (candidate.kind == kind)
            k = &candidate;
    // A kind without an entry in kKinds gives an empty result, as does a blank project number.
    if (!k || query.ProNo.trimmed().isEmpty())
        return perDocument;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    const TProjectScope scope = ProjectScope(query.ProNo, query.SubProjects);
    // The join column is %6 and so the last argument, though it comes first in the text: arg fills
    // by number.
    QString sql = scope.With +
                  QStringLiteral("SELECT A.%6 AS DOCNO, B.RESID AS RESID, SUM(%1) AS QTY, SUM(%2) AS AMOUNT FROM %3 A "
                                 "JOIN %4 B ON A.%6=B.%6 WHERE A.PRONO IN (SELECT PRONO FROM SCOPE)%5")
                      .arg(QLatin1String(k->qty), QLatin1String(k->amount), QLatin1String(k->header),
                           QLatin1String(k->lines), QLatin1String(k->where), QLatin1String(k->joinColumn));
    QVariantList params = scope.Params;
    sql += KindConditions(*k, query, params);
    sql += QStringLiteral(" GROUP BY A.%1, B.RESID").arg(QLatin1String(k->joinColumn));
    std::unique_ptr<platform::TDataSet> ds = OpenSums(db, query, sql, params);
    // Numbers that differ only in surrounding blanks fall under one key, and Add merges their
    // rows.
    for (ds->First(); !ds->Eof(); ds->Next())
        perDocument[ds->Value(0).toString().trimmed()].Add(ds->Value(1).toString(), kind, ds->Value(2).toDouble(),
                                                           ds->Value(3).toDouble());
    return perDocument;
}

QHash<QString, TMaterialSums> ReadMaterialSumsPerProject(db::TIntfDbOp *db, const TMaterialSumsQuery &query)
{
    QHash<QString, TMaterialSums> perProject;
    if (query.Kinds.isEmpty())
        return perProject;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    // Without any project the statement gets no WITH and covers every project in the database.
    const bool scoped = !query.ProNo.trimmed().isEmpty() || !query.ProNos.isEmpty();
    QString sql;
    QVariantList params;
    if (scoped) {
        const TProjectScope scope = QueryScope(query);
        sql = scope.With;
        params = scope.Params;
    }
    QStringList branches;
    // A skipped kind leaves before anything is bound for it, so the remaining branches keep their
    // values in step with their question marks.
    for (const TKindSql &k : kKinds) {
        // a document table the database does not have yet holds nothing
        if (!query.Kinds.contains(k.kind) || !db->TableExists(QLatin1String(k.header)) ||
            !db->TableExists(QLatin1String(k.lines)))
            continue;
        QString branch = QStringLiteral("SELECT %1 AS K, A.PRONO AS PRONO, B.RESID AS RESID, SUM(%2) AS QTY, SUM(%3) "
                                        "AS AMOUNT FROM %4 A JOIN %5 B ON A.%6=B.%6 WHERE 1=1%7")
                             .arg(int(k.kind))
                             .arg(QLatin1String(k.qty), QLatin1String(k.amount), QLatin1String(k.header),
                                  QLatin1String(k.lines), QLatin1String(k.joinColumn), QLatin1String(k.where));
        if (scoped)
            branch += QStringLiteral(" AND A.PRONO IN (SELECT PRONO FROM SCOPE)");
        // Conditions first, then the day bounds, in text and values alike. The period stands in
        // the WHERE here, so a material with lines only outside it does not appear, whereas
        // ReadInto would note it.
        branch += KindConditions(k, query, params);
        // whole days: from the first day's 00:00 to before the day after the last
        if (query.Begin.isValid() && query.End.isValid())
            AddDayBounds(branch, params, QLatin1String(k.date), query.Begin, query.End);
        branches << branch + QStringLiteral(" GROUP BY A.PRONO, B.RESID");
    }
    // With no branch left there would be only a WITH and no SELECT, so the empty result is
    // returned instead.
    if (branches.isEmpty())
        return perProject;
    sql += branches.join(QStringLiteral(" UNION ALL "));
    std::unique_ptr<platform::TDataSet> ds = OpenSums(db, query, sql, params);
    for (ds->First(); !ds->Eof(); ds->Next())
        perProject[ds->Value(1).toString().trimmed()].Add(ds->Value(2).toString(), TSumKind(ds->Value(0).toInt()),
                                                          ds->Value(3).toDouble(), ds->Value(4).toDouble());
    return perProject;
}

// Looks up the materials behind a set of ids, keyed by SumKey so that the result matches
// TMaterialSums. An id is absent from the result when tbResource lacks it, when its RESNO is empty
// or when it fails the filter.
QHash<QString, TSumMaterial> ReadSumMaterials(db::TIntfDbOp *db, const QStringList &resIds,
                                              const TSumMaterialFilter &filter)
{
    QHash<QString, TSumMaterial> found;
    QStringList ids;
    QSet<QString> seen;
    for (const QString &id : resIds) {
        const QString key = SumKey(id);
        if (!key.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            ids << id.trimmed();
        }
    }
    if (ids.isEmpty())
        return found;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    // the texts asked for, the same in every statement
    QString condition;
    // Kept apart from the ids because each chunk binds its own ids first and then these same
    // values.
    QVariantList conditionParams;
    const platform::TSqlDialect &dialect = db->Dialect();
    for (const auto &[column, text] :
         {std::pair{"RESNO", filter.ResNo}, std::pair{"NAME", filter.Name}, std::pair{"RESTYPE", filter.ResType}}) {
        if (text.trimmed().isEmpty())
            continue;
        // Exact compares the trimmed text with =; any other mode uses the dialect's
        // case-insensitive LIKE with a pattern made from it.
        if (filter.Match == TSumMaterialFilter::TMatch::Exact) {
            condition += QStringLiteral(" AND %1=?").arg(QLatin1String(column));
            conditionParams << text.trimmed();
        } else {
            condition += QStringLiteral(" AND ") + dialect.ILikeExpr(QLatin1String(column));
            conditionParams << platform::TSqlDialect::LikePattern(text.trimmed());
        }
    }
    for (int from = 0; from < ids.size(); from += kMaterialsPerStatement) {
        const QStringList chunk = ids.mid(from, kMaterialsPerStatement);
        // Exactly one mark per id, so the last, shorter chunk gets a shorter list.
        QString marks;
        for (int i = 0; i < chunk.size(); ++i)
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
        const QString sql =
            QStringLiteral("SELECT ID, RESNO, NAME, SPEC, UNT, RESTYPE, RESINDEXID FROM tbResource WHERE ID IN (%1) "
                           "AND RESNO IS NOT NULL AND RESNO<>''%2")
                .arg(marks, condition);
        QVariantList params;
        for (const QString &id : chunk)
            params << id;
        params += conditionParams;
        std::unique_ptr<platform::TDataSet> ds = db->OpenQuery(sql, params);
        if (!ds)
            throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const auto text = [&](int i) { return ds->Value(i).toString().trimmed(); };
            // The fields are filled by position, so the order of the SELECT list and that of
            // TSumMaterial's members must change together.
            TSumMaterial m{text(0), text(1), text(2), text(3), text(4), text(5), text(6)};
            // Tested again after trimming, since a RESNO made only of blanks can pass the
            // condition in the SQL.
            if (!m.ResNo.isEmpty())
                found.insert(SumKey(m.ID), m);
        }
    }
    return found;
}

} // namespace senvara::purchase
