/*
 * Derives the paid amount stored on business documents from the payment lines in TBPAYRECDETAIL
 * and writes it back. Callers collect the touched document keys per group in TPaidTargets;
 * PaidAmountStatements turns them, or with no targets the whole tables, into UPDATE statements
 * driven by one table of target specs, and the write-back functions run these. Amounts are
 * recomputed from the lines, not adjusted by a difference, so a repeated run gives the same
 * result. The last functions work from the document side: they find payments naming given numbers
 * and drop those lines unless a payment is in approval or approved. No transaction is opened here.
 */
#include "shell/PaidAmounts.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "platform/data/DataSet.h"
#include "toolkit/DocRoutines.h"

#include <QDateTime>
#include <algorithm>

using namespace senvara::db;

namespace senvara::shell {

namespace {

// Numbers per statement: far below the bound-value limits of both engines.
constexpr int kKeysPerStatement = 400;

// Describes where one group keeps its paid amount and how a payment line points to it. Plain SQL
// fragments, so a new group mostly needs a row in kTargets plus its kind text in the two mapping
// functions.
struct TTargetSpec {
    TPaidGroup group;
    const char *table;
    const char *keyColumn;  // the target's column the line names
    const char *lineColumn; // the line's column that names it
    const char *paidColumn;
    const char *kindCondition; // the target rows of the group (empty: all)
    const char *valueOf;       // the paid amount from the sum %1 ("%1", "-%1", "COALESCE(TOTALAMOUNT,0)+%1")
    const char *stampColumn;   // set to now when the amount changes (empty: none)
};

// Stock-ins and returns share TBINLIB and are told apart by KIND alone. Return lines are negated:
// lines summing to -80 store 80. An advance starts from its own TOTALAMOUNT: 1000 with lines
// summing to -300 stores 700. SpecOf falls back to the last row, so the voucher row must stay last
// to agree with KindTextOfGroup.
const TTargetSpec kTargets[] = {
    {TPaidGroup::StockIn, "TBINLIB", "INLIBNO", "RELATIONNO", "PAIDMONEY", "KIND=1", "%1", ""},
    {TPaidGroup::Return, "TBINLIB", "INLIBNO", "RELATIONNO", "PAIDMONEY", "KIND=2", "-(%1)", ""},
    {TPaidGroup::OtherFee, "TBOTHERFEE", "RECNO", "RELATIONNO", "PAYABLE", "", "%1", ""},
    {TPaidGroup::Advance, "TBPAYREC", "PAYRECNO", "RELATIONNO", "PAYAMOUNT", "KIND=3", "COALESCE(TOTALAMOUNT,0)+%1",
     ""},
    {TPaidGroup::Opening, "TBSUPPLIERBOOKSREG", "RECNO", "RELATIONNO", "PAYABLE", "", "%1", "LASTDATE"},
    {TPaidGroup::Labour, "TBLABORCOSTS", "ID", "LABORCOSTSID", "PAYTOTAL", "", "%1", ""},
    {TPaidGroup::Voucher, "TBPROOFREC", "RECNO", "RELATIONNO", "PAIDAMOUNT", "", "%1", "PAYDATE"},
};

const QString kLines = QStringLiteral("TBPAYRECDETAIL");
const QString kHeaders = QStringLiteral("TBPAYREC");

// A group without a row gets the voucher spec, the same fallback that KindTextOfGroup uses.
const TTargetSpec &SpecOf(TPaidGroup group)
{
    for (const TTargetSpec &t : kTargets)
        if (t.group == group)
            return t;
    return kTargets[std::size(kTargets) - 1];
}

// An empty sql means that the target is skipped, which callers treat as normal and not as an
// error.
struct TStatementPlan {
    QString table;
    QString sql; // with the key list placeholder "%KEYS%" (or none)
};

// The statement of one target, or an empty plan when this database lacks what it needs.
TStatementPlan PlanTarget(TIntfDbOp &db, const TTargetSpec &t)
{
    const QString table = QString::fromLatin1(t.table);
    // Both sides of the sum must exist: the line table with the column this group is named by, and
    // the payment headers, because PaidSumExpr counts a line only when its header exists.
    if (!TableHasColumns(db, kLines,
                         {QStringLiteral("PAYRECNO"), QString::fromLatin1(t.lineColumn), QStringLiteral("PAIDRECV")}) ||
        !TableHasColumns(db, kHeaders, {QStringLiteral("PAYRECNO")}))
        return {};
    QStringList needed{QString::fromLatin1(t.keyColumn), QString::fromLatin1(t.paidColumn)};
    QString kind = QString::fromLatin1(t.kindCondition);
    if (!kind.isEmpty() && !TableHasColumns(db, table, {QStringLiteral("KIND")})) {
        // an old stock-in table without kinds holds stock-ins only
        if (t.group != TPaidGroup::StockIn)
            return {};
        // Without a KIND column the condition is dropped, so each row of the table is treated as a
        // stock-in. The other groups with a kind condition get no plan at this point.
        kind.clear();
    }
    // Only the advance's value expression reads TOTALAMOUNT; asking for it elsewhere would skip
    // tables that do not need it.
    if (t.group == TPaidGroup::Advance)
        needed << QStringLiteral("TOTALAMOUNT");
    const QString stamp = QString::fromLatin1(t.stampColumn);
    if (!TableHasColumns(db, table, needed))
        return {};
    // The stamp is optional: when the column is absent the amount is still written, just without
    // the time.
    const bool withStamp = !stamp.isEmpty() && TableHasColumns(db, table, {stamp});
    // The key is qualified with its table because the expression sits inside a subquery over
    // TBPAYRECDETAIL. For an advance a bare PAYRECNO would bind to the line's own column there and
    // not to the updated row.
    const QString value = PaidValueExpr(db, t.group, table + QLatin1Char('.') + QString::fromLatin1(t.keyColumn));
    const QString paid = QString::fromLatin1(t.paidColumn);
    // The value appears twice, as the new amount and in the comparison. The parentheses around it
    // in the comparison matter for returns: without them the minus sign would meet the leading
    // minus of -(...), and two dashes start an SQL comment. The WHERE is always present, so later
    // conditions can simply be appended with AND.
    QString sql = QStringLiteral("UPDATE %1 SET %2=%3").arg(table, paid, value);
    if (withStamp)
        sql += QStringLiteral(",%1=?").arg(stamp);
    // only rows whose amount changes (a NULL amount with nothing paid stays as it is)
    sql += QStringLiteral(" WHERE ABS(COALESCE(%1,0)-(%2))>0.000001").arg(paid, value);
    if (!kind.isEmpty())
        sql += QStringLiteral(" AND ") + kind;
    return {table, sql};
}

} // namespace

// Maps the kind text of a payment line to its group, ignoring surrounding blanks; a text it does
// not know gives no group. Two texts lead to Advance, but KindTextOfGroup gives back only the
// paid_kind one.
std::optional<TPaidGroup> PaidGroupOfKind(const QString &kindText)
{
    const QString k = kindText.trimmed();
    if (k == paid_kind::StockIn)
        return TPaidGroup::StockIn;
    if (k == paid_kind::Return)
        return TPaidGroup::Return;
    if (k == paid_kind::OtherFee)
        return TPaidGroup::OtherFee;
    if (k == paid_kind::Advance || k == QStringLiteral("预付款单"))
        return TPaidGroup::Advance;
    if (k == paid_kind::Opening)
        return TPaidGroup::Opening;
    if (k == paid_kind::Labour)
        return TPaidGroup::Labour;
    if (k == paid_kind::Voucher)
        return TPaidGroup::Voucher;
    return std::nullopt;
}

QString KindTextOfGroup(TPaidGroup group)
{
    switch (group) {
    case TPaidGroup::StockIn: return paid_kind::StockIn;
    case TPaidGroup::Return: return paid_kind::Return;
    case TPaidGroup::OtherFee: return paid_kind::OtherFee;
    case TPaidGroup::Advance: return paid_kind::Advance;
    case TPaidGroup::Opening: return paid_kind::Opening;
    case TPaidGroup::Labour: return paid_kind::Labour;
    case TPaidGroup::Voucher: break;
    }
    return paid_kind::Voucher;
}

// Blank keys are dropped here, so that no statement is ever built for an empty number; the set
// removes duplicates.
void TPaidTargets::Add(TPaidGroup group, const QString &key)
{
    const QString k = key.trimmed();
    if (!k.isEmpty())
        m_keys[int(group)].insert(k);
}

// Labour lines are identified by LABORCOSTSID, all other groups by RELATIONNO. A line of an
// unknown kind is silently ignored, since it has no target to write back to.
void TPaidTargets::Add(const QString &kindText, const QString &relationNo, const QString &laborCostsId)
{
    const auto group = PaidGroupOfKind(kindText);
    if (group)
        Add(*group, *group == TPaidGroup::Labour ? laborCostsId : relationNo);
}

// Reads the lines as they are stored at the moment of the call. To cover documents whose lines are
// about to be changed or deleted, it must run before that change; afterwards those keys can no
// longer be found.
void TPaidTargets::AddLinesOf(TIntfDbOp &db, const QString &payRecNo)
{
    if (payRecNo.trimmed().isEmpty())
        return;
    auto rows = db.OpenQuery(
        QStringLiteral("SELECT RELATIONNO,RELATIONRECKIND,LABORCOSTSID FROM TBPAYRECDETAIL WHERE PAYRECNO=?"),
        {payRecNo});
    if (!rows)
        throw EDatabaseError(QStringLiteral("读取付款明细失败！"));
    for (rows->First(); !rows->Eof(); rows->Next())
        Add(rows->Value(QStringLiteral("RELATIONRECKIND")).toString(),
            rows->Value(QStringLiteral("RELATIONNO")).toString(),
            rows->Value(QStringLiteral("LABORCOSTSID")).toString());
}

void TPaidTargets::Merge(const TPaidTargets &other)
{
    for (auto it = other.m_keys.cbegin(); it != other.m_keys.cend(); ++it)
        m_keys[it.key()].unite(it.value());
}

// A group may be present with an empty set, so the sets are checked and not the map's size.
bool TPaidTargets::IsEmpty() const
{
    return std::all_of(m_keys.cbegin(), m_keys.cend(), [](const QSet<QString> &s) { return s.isEmpty(); });
}

// Sorted because a QSet has no stable order; the same targets thus give the same chunks and
// statements on each run.
QStringList TPaidTargets::Keys(TPaidGroup group) const
{
    QStringList keys(m_keys.value(int(group)).cbegin(), m_keys.value(int(group)).cend());
    keys.sort();
    return keys;
}

// A null targets pointer means all rows of each target table, while an empty TPaidTargets yields
// no statement at all. Targets that PlanTarget cannot serve on this database are left out.
QList<TPaidStatement> PaidAmountStatements(TIntfDbOp &db, const TPaidTargets *targets)
{
    QList<TPaidStatement> statements;
    // Read once, so that all stamped rows of one write-back carry the same time.
    const QVariant now = TIntfDbOp::DateTimeParam(toolkit::GetServerDateTime(&db, true));
    for (const TTargetSpec &t : kTargets) {
        QStringList keys;
        if (targets) {
            keys = targets->Keys(t.group);
            if (keys.isEmpty())
                continue;
        }
        const TStatementPlan plan = PlanTarget(db, t);
        if (plan.sql.isEmpty())
            continue;
        // The plan's only possible placeholder is the stamp: the value expression is built from
        // column names, without bound values. Adding another one to the plan would break this test
        // and the parameter order.
        const bool withStamp = plan.sql.contains(QLatin1Char('?'));
        if (!targets) {
            statements << TPaidStatement{plan.table, plan.sql, withStamp ? QVariantList{now} : QVariantList{}};
            continue;
        }
        // 1000 keys become three statements with 400, 400 and 200 keys. The stamp is bound first
        // because SET stands before the key list in the text.
        for (int from = 0; from < keys.size(); from += kKeysPerStatement) {
            const QStringList chunk = keys.mid(from, kKeysPerStatement);
            QVariantList params;
            if (withStamp)
                params << now;
            for (const QString &k : chunk)
                params << k;
            statements << TPaidStatement{
                plan.table,
                plan.sql +
                    QStringLiteral(" AND %1 IN (%2)").arg(QString::fromLatin1(t.keyColumn), BindMarks(chunk.size())),
                params};
        }
    }
    return statements;
}

namespace {
// A negative row count means failure and throws; statements already run are not undone here, so
// the caller's transaction has to cover the whole list. The result counts changed rows only, as
// unchanged amounts are filtered out by the statements.
int Execute(TIntfDbOp &db, const QList<TPaidStatement> &statements)
{
    int rows = 0;
    for (const TPaidStatement &s : statements) {
        const int n = db.ExecSQLRows(s.Sql, s.Params);
        if (n < 0)
            throw EDatabaseError(QStringLiteral("回写已付金额失败！"), s.Sql);
        rows += n;
    }
    return rows;
}
} // namespace

// The early return also saves the server time query when nothing was collected.
int WriteBackPaidAmounts(TIntfDbOp &db, const TPaidTargets &targets)
{
    if (targets.IsEmpty())
        return 0;
    return Execute(db, PaidAmountStatements(db, &targets));
}

int WriteBackAllPaidAmounts(TIntfDbOp &db)
{
    return Execute(db, PaidAmountStatements(db, nullptr));
}

// Builds a scalar subquery that yields 0, not NULL, when no line matches. A discount counts as
// paid where the column exists: PAIDRECV 95 with DISCOUNT 5 gives 100. Lines whose header is gone
// are left out. keyExpr comes before lineCondition in the text, so their bound values must be
// passed in that order; the condition refers to the lines by the alias D.
QString PaidSumExpr(TIntfDbOp &db, TPaidGroup group, const QString &keyExpr, const QString &lineCondition)
{
    const QString discount = TableHasColumns(db, kLines, {QStringLiteral("DISCOUNT")})
                                 ? QStringLiteral("+COALESCE(D.DISCOUNT,0)")
                                 : QString();
    return QStringLiteral("(SELECT COALESCE(SUM(COALESCE(D.PAIDRECV,0)%1),0) FROM TBPAYRECDETAIL D WHERE D.%2=%3 "
                          "AND EXISTS (SELECT 1 FROM TBPAYREC P WHERE P.PAYRECNO=D.PAYRECNO)%4)")
        .arg(discount, QString::fromLatin1(SpecOf(group).lineColumn), keyExpr,
             lineCondition.isEmpty() ? QString() : QStringLiteral(" AND ") + lineCondition);
}

QString PaidValueExpr(TIntfDbOp &db, TPaidGroup group, const QString &keyExpr)
{
    return QString::fromLatin1(SpecOf(group).valueOf).arg(PaidSumExpr(db, group, keyExpr));
}

// Gives the plain sum of the lines, without the group's valueOf: for a return it keeps the sign of
// the lines, and for an advance it does not include TOTALAMOUNT. excludePayRecNo leaves out one
// payment, so the amount paid by the others can be had.
double PaidByLines(TIntfDbOp &db, TPaidGroup group, const QString &key, const QString &excludePayRecNo)
{
    QVariantList params{key.trimmed()};
    QString condition;
    if (!excludePayRecNo.trimmed().isEmpty()) {
        condition = QStringLiteral("D.PAYRECNO<>?");
        params << excludePayRecNo.trimmed();
    }
    const QString sql = QStringLiteral("SELECT ") + PaidSumExpr(db, group, QStringLiteral("?"), condition);
    const QVariant v = db.QueryValue(sql, params);
    if (!v.isValid())
        throw EDatabaseError(QStringLiteral("读取已付金额失败！"), sql);
    return v.toDouble();
}

// Looks at the number alone, whatever the kind of the line, so a line of another kind carrying the
// same number counts too. Without the line table or its column the answer is false; a failed query
// throws.
bool PaymentLinesName(TIntfDbOp &db, const QString &number)
{
    if (number.trimmed().isEmpty() || !TableHasColumns(db, kLines, {QStringLiteral("RELATIONNO")}))
        return false;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM TBPAYRECDETAIL WHERE RELATIONNO=?");
    const QVariant v = db.QueryValue(sql, {number.trimmed()});
    if (!v.isValid())
        throw EDatabaseError(QStringLiteral("付款信息查询失败！"), sql);
    return v.toInt() > 0;
}

namespace {

// The payment documents whose lines of the kinds given name the numbers: the condition on their lines (with its
// values) and the documents (locked until the transaction ends when asked). False while finance's tables do not
// exist or nothing is named.
bool OpenPaymentsNaming(TIntfDbOp &db, const QStringList &numbers, const QStringList &kinds, bool lock, QString &named,
                        QVariantList &params, std::unique_ptr<platform::TDataSet> &payments)
{
    // Numbers are trimmed and made unique before binding; the kinds are bound exactly as given.
    QStringList keys;
    for (const QString &n : numbers)
        if (!n.trimmed().isEmpty())
            keys << n.trimmed();
    keys.removeDuplicates();
    if (keys.isEmpty() || kinds.isEmpty() ||
        !TableHasColumns(
            db, kLines,
            {QStringLiteral("PAYRECNO"), QStringLiteral("RELATIONNO"), QStringLiteral("RELATIONRECKIND")}) ||
        !TableHasColumns(db, kHeaders, {QStringLiteral("PAYRECNO"), QStringLiteral("AUDIT"), QStringLiteral("KIND")}))
        return false;
    // Values go in as numbers first, then kinds, matching the placeholders in named. The caller
    // can reuse both together for its own statement on the same lines.
    for (const QString &k : keys)
        params << k;
    // the lines of the kinds that pay the documents: another kind's number names something else
    named = QStringLiteral("RELATIONNO IN (") + BindMarks(int(keys.size())) +
            QStringLiteral(") AND RELATIONRECKIND IN (") + BindMarks(int(kinds.size())) + QLatin1Char(')');
    for (const QString &k : kinds)
        params << k;
    const bool stamped = TableHasColumns(db, kHeaders, {QStringLiteral("LASTDATE")});
    const QString sql = QStringLiteral("SELECT ID,PAYRECNO,KIND,COALESCE(AUDIT,0) AS A") +
                        (stamped ? QStringLiteral(",LASTDATE") : QString()) +
                        QStringLiteral(" FROM TBPAYREC WHERE PAYRECNO IN (SELECT PAYRECNO FROM TBPAYRECDETAIL "
                                       "WHERE ") +
                        named + QStringLiteral(") ORDER BY PAYRECNO") +
                        (lock ? RowLockClause(db, TRowLock::Exclusive) : QString());
    payments = db.OpenQuery(sql, params);
    if (!payments)
        throw EDatabaseError(QStringLiteral("付款信息查询失败！"), sql);
    // True says only that the query ran; the set of payments may still be empty.
    return true;
}

// The first of the payments that is in approval or approved (AUDIT 1 or 2); "" when none.
QString FirstApprovedPayment(platform::TDataSet &payments)
{
    for (payments.First(); !payments.Eof(); payments.Next()) {
        const int audit = payments.Value(QStringLiteral("A")).toInt();
        if (audit == 1 || audit == 2)
            return payments.Value(QStringLiteral("PAYRECNO")).toString().trimmed();
    }
    return {};
}

} // namespace

// Reads without locking and changes nothing, so the answer can be outdated by the time the caller
// acts on it. DropPaymentLinesNaming repeats the check under its lock.
QString ApprovedPaymentNaming(TIntfDbOp &db, const QStringList &numbers, const QStringList &kinds)
{
    QString named;
    QVariantList params;
    std::unique_ptr<platform::TDataSet> payments;
    return OpenPaymentsNaming(db, numbers, kinds, false, named, params, payments) ? FirstApprovedPayment(*payments)
                                                                                  : QString();
}

// Returns the number of the payment that blocks the deletion, in which case nothing was deleted;
// an empty result means the lines are gone or there were none. One blocking payment stops the
// whole call. The row locks hold only within a transaction, which the caller must have open.
QString DropPaymentLinesNaming(TIntfDbOp &db, const QStringList &numbers, const QStringList &kinds)
{
    QString named;
    QVariantList params;
    std::unique_ptr<platform::TDataSet> payments;
    // the payment documents that lose lines, held until the deletion ends (a save of one waits, then sees it)
    if (!OpenPaymentsNaming(db, numbers, kinds, true, named, params, payments))
        return {};
    if (const QString kept = FirstApprovedPayment(*payments); !kept.isEmpty())
        return kept;
    const bool stamped = TableHasColumns(db, kHeaders, {QStringLiteral("LASTDATE")});
    const QString drop = QStringLiteral("DELETE FROM TBPAYRECDETAIL WHERE ") + named;
    if (db.ExecSQLRows(drop, params) < 0)
        throw EDatabaseError(QStringLiteral("删除付款明细失败！"), drop);
    // payments and receipts carry the sums of their lines (an advance has none); every one that lost lines is
    // changed, so a copy of it read before is refused
    const QString sums = QStringLiteral(
        "TOTALAMOUNT=(SELECT COALESCE(SUM(D.PAYTOTAL),0) FROM TBPAYRECDETAIL D WHERE D.PAYRECNO=TBPAYREC.PAYRECNO),"
        "PAYAMOUNT=(SELECT COALESCE(SUM(D.PAIDRECV),0) FROM TBPAYRECDETAIL D WHERE D.PAYRECNO=TBPAYREC.PAYRECNO),"
        "DISCOUNTTOTAL=(SELECT COALESCE(SUM(D.DISCOUNT),0) FROM TBPAYRECDETAIL D WHERE "
        "D.PAYRECNO=TBPAYREC.PAYRECNO)");
    for (payments->First(); !payments->Eof(); payments->Next()) {
        const int kind = payments->Value(QStringLiteral("KIND")).toInt();
        QStringList set;
        QVariantList values;
        // The sums are computed after the deletion and therefore cover the remaining lines. Other
        // kinds keep their amounts and get only a new LASTDATE.
        if (kind == 1 || kind == 2)
            set << sums;
        if (stamped) {
            set << QStringLiteral("LASTDATE=?");
            values << TIntfDbOp::DateTimeParam(
                toolkit::NextChangeStamp(&db, payments->Value(QStringLiteral("LASTDATE"))));
        }
        // Neither sums nor stamp to write: an UPDATE with an empty SET list would be invalid SQL.
        if (set.isEmpty())
            continue;
        values << payments->Value(QStringLiteral("ID"));
        const QString sql =
            QStringLiteral("UPDATE TBPAYREC SET ") + set.join(QLatin1Char(',')) + QStringLiteral(" WHERE ID=?");
        if (db.ExecSQLRows(sql, values) < 0)
            throw EDatabaseError(QStringLiteral("保存付款单失败！"), sql);
    }
    return {};
}

} // namespace senvara::shell
