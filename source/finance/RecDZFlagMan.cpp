/*
 * Writes the reconciliation flag and the invoice kind, in bulk for a period or for a single stock
 * document. The public methods check their input and the user's right first, then hand the SQL as
 * a callback to RunMarking, which owns the transaction. In that callback a negative number means
 * failure and zero means nothing needed changing. Conditions and bound values are built side by
 * side, so the order of the list must follow the question marks in the SQL. User scope is part of
 * the WHERE clause.
 */
#include "finance/RecDZFlagMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/RightsControl.h"
#include "finance/PayRecMan.h"
#include "shell/Reconciliation.h"

namespace senvara::finance {

using db::EDatabaseError;
using db::TIntfDbOp;

namespace {

const QString kDone = QStringLiteral("设置完成！");

// Shared shape of a refusal and of a failed write: ok false and a count of 0, so the caller can
// show the message as it is.
TMarkResult Refused(const QString &message)
{
    return TMarkResult{false, 0, message};
}

const QStringList &InvoiceKinds()
{
    static const QStringList kinds = {QStringLiteral("无"), QStringLiteral("普票"), QStringLiteral("专票")};
    return kinds;
}

} // namespace

const QString TRecDZFlagMan::kMarkRight = QStringLiteral("151-1");

TRecDZFlagMan::TRecDZFlagMan(TPayRecMan &scope, TIntfDbOp &db) : m_scope(scope), m_db(db) {}

bool TRecDZFlagMan::MayMark() const
{
    return organisation::IsRightHeld(m_scope.Rights(), kMarkRight);
}

// Appends its values to params in the order of its question marks, so call it exactly where its
// text enters the SQL, after the values of earlier placeholders. A given project narrows the
// user's scope and does not replace it: a project outside that scope matches no rows.
QString TRecDZFlagMan::ScopeCondition(const QString &proNo, QVariantList &params) const
{
    QString condition = m_scope.ScopeCondition(QStringLiteral("PRONO"), params);
    if (!proNo.trimmed().isEmpty()) {
        condition += QStringLiteral(" AND PRONO=?");
        params << proNo.trimmed();
    }
    return condition;
}

int TRecDZFlagMan::RunMarking(const QStringList &tables, const std::function<int()> &work)
{
    // Starts at -1 so that an exit before work() has answered cannot pass for zero changed rows.
    int changed = -1;
    try {
        m_db.BeginTrans();
        // The missing columns must exist before work() runs, because its SQL already names them.
        // An empty table list adds none.
        const QList<db::TSqlStatement> alters = shell::MissingReconcileColumns(m_db, tables);
        if (!alters.isEmpty() && !m_db.ExecBatchSQL(alters))
            throw EDatabaseError(QStringLiteral("设置失败！"));
        // A count of 0 is a success and is committed. A negative count, a transaction the
        // connection marked as failed or a refused commit all end in the rollback below.
        changed = work();
        if (changed < 0 || m_db.TransactionFailed() || !m_db.CommitTrans())
            throw EDatabaseError(QStringLiteral("设置失败！"));
    } catch (const EDatabaseError &) {
        // The error may come from BeginTrans itself or after the transaction has ended, so the
        // rollback depends on one still being open.
        if (m_db.InTransaction())
            m_db.RollbackTrans();
        return -1;
    }
    return changed;
}

TMarkResult TRecDZFlagMan::SetReconcileFlag(const QString &kindCaption, const QString &proNo, const QDate &from,
                                            const QDate &to, bool reconciled)
{
    const shell::TReconcileKind *kind = shell::FindReconcileKind(kindCaption);
    if (!kind)
        return Refused(QStringLiteral("请选择单据类型!"));
    if (!MayMark())
        return Refused(QStringLiteral("您没有对账设置的权限！"));
    // Equal dates pass and mean one whole day.
    if (!from.isValid() || !to.isValid() || from > to)
        return Refused(QStringLiteral("开始日期不能大于结束日期！"));
    const QString table = QString::fromLatin1(kind->table);
    const QString dateColumn = QString::fromLatin1(kind->dateColumn);
    const int value = reconciled ? 1 : 0;
    // The new flag is the first question mark (SET DZFLAG=?), ahead of those ScopeCondition adds.
    // The same value is bound again at the end for the comparison.
    QVariantList params{value};
    QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET DZFLAG=? WHERE ") +
                  ScopeCondition(proNo, params);
    // Document kinds that share a table are told apart by KIND; a zero kind means the table needs
    // no such filter.
    if (kind->kind) {
        sql += QStringLiteral(" AND KIND=?");
        params << kind->kind;
    }
    // the whole last day; a document whose flag is already the wanted one is not counted
    sql += QStringLiteral(" AND ") + dateColumn + QStringLiteral(">=? AND ") + dateColumn +
           QStringLiteral("<? AND COALESCE(DZFLAG,0)<>?");
    // The upper bound is midnight after the last day: a period from the 1st to the 31st takes a
    // document of the 31st at 23:59 and leaves out one of the next day at 00:00. Marking (1) also
    // reaches rows whose flag is NULL, while clearing (0) skips them.
    params << TIntfDbOp::DateTimeParam(from.startOfDay()) << TIntfDbOp::DateTimeParam(to.addDays(1).startOfDay())
           << value;
    const int changed = RunMarking({table}, [&] { return m_db.ExecSQLRows(sql, params); });
    if (changed < 0)
        return Refused(QStringLiteral("设置失败！"));
    return TMarkResult{true, changed,
                       QStringLiteral("设置成功！\n%1 张单据已%2。")
                           .arg(changed)
                           .arg(reconciled ? QStringLiteral("标记对账") : QStringLiteral("取消对账"))};
}

TMarkResult TRecDZFlagMan::MarkStockDocument(const QString &docNo, bool reconciled)
{
    return SetStockDocumentValue(docNo, QStringLiteral("DZFLAG"), reconciled ? 1 : 0, false);
}

TMarkResult TRecDZFlagMan::SetInvoiceKind(const QString &docNo, const QString &kind)
{
    // A blank number passes this check on purpose, so that SetStockDocumentValue answers with its
    // request to select a document.
    if (!docNo.trimmed().isEmpty() && !InvoiceKinds().contains(kind))
        return Refused(QStringLiteral("发票类型不正确！"));
    // a stock-in a direct in-out document generated carries "_IN" after that document's number
    const bool direct = docNo.toUpper().contains(QLatin1String("_IN")) &&
                        (!m_db.CanDescribeSchema() || m_db.TableExists(QStringLiteral("TBDIRECTINOUT")));
    return SetStockDocumentValue(docNo, QStringLiteral("INVOICEKIND"), kind, direct);
}

TMarkResult TRecDZFlagMan::SetStockDocumentValue(const QString &docNo, const QString &column, const QVariant &value,
                                                 bool direct)
{
    const QString no = docNo.trimmed();
    if (no.isEmpty())
        return Refused(QStringLiteral("请先选中一张单据！"));
    if (!MayMark())
        return Refused(QStringLiteral("您没有对账设置的权限！"));
    const bool flag = column == QLatin1String("DZFLAG");
    // The number comes first because INLIBNO=? precedes the scope condition. The SELECT uses the
    // list as it is; the updates put the new value in front of it.
    QVariantList params{no};
    const QString where = QStringLiteral(" WHERE INLIBNO=? AND ") + ScopeCondition(QString(), params);
    bool found = false;
    bool same = false;
    const int changed = RunMarking(flag ? QStringList{QStringLiteral("TBINLIB")} : QStringList(), [&]() -> int {
        // the stored value, read inside the transaction (NULL is no flag and no kind)
        auto ds = m_db.OpenQuery(QStringLiteral("SELECT ") + column + QStringLiteral(" AS V FROM TBINLIB") + where,
                                 params);
        if (!ds)
            return -1;
        found = ds->RecordCount() > 0;
        const QVariant stored = ds->Value(QStringLiteral("V"));
        same = flag ? stored.toInt() == value.toInt() : stored.toString() == value.toString();
        // Returning 0 commits without an update. The captured found and same let the code after
        // RunMarking tell a missing document from an unchanged one.
        if (!found || same)
            return 0;
        QVariantList update{value};
        update += params;
        const QString set = QStringLiteral(" SET ") + column + QStringLiteral("=?");
        // Both updates share one transaction, so a failure of either undoes both. Rows changed
        // here are not counted; the count comes from TBINLIB alone.
        if (direct && m_db.ExecSQLRows(QStringLiteral("UPDATE TBDIRECTINOUT") + set + where, update) < 0)
            return -1;
        return m_db.ExecSQLRows(QStringLiteral("UPDATE TBINLIB") + set + where, update);
    });
    if (changed < 0)
        return Refused(QStringLiteral("设置失败！"));
    // A document outside the user's scope also ends here, since the scope is part of the lookup.
    if (!found)
        return Refused(QStringLiteral("单据不存在！"));
    // the flag already as wanted is said so; the same invoice kind again changes nothing
    return TMarkResult{true, changed, same && flag ? QStringLiteral("已设置！") : kDone};
}

} // namespace senvara::finance
