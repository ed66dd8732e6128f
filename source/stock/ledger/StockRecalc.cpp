/*
 * Derives the stock tables and journals again from the lines of the stored documents.
 * RecalculateLedger guards the run and wraps it in a transaction; ReplayLedger empties the tables
 * and goes through the movement kinds. For each kind, KindLines builds a subquery that the Replay
 * functions insert from, so the arithmetic happens inside the database. Project stock comes last
 * because it is summed from the finished batches.
 */
#include "stock/ledger/StockRecalc.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/SqlDialect.h"
#include "stock/ledger/LedgerTables.h"
#include "stock/ledger/MovementKinds.h"
#include "stock/ledger/StockPosting.h"

#include <QDate>

namespace senvara::ledger {

using namespace senvara::db;
using platform::TSqlDialect;

namespace {

// tbStock must stay first: ReplayLedger clears it separately and takes the rest with mid(1).
const QStringList &LedgerTableNames()
{
    static const QStringList names{QStringLiteral("tbStock"), QStringLiteral("tbProStock"),
                                   QStringLiteral("tbBatchStock"), QStringLiteral("tbStockRunAccount"),
                                   QStringLiteral("tbProStockRunAccount")};
    return names;
}

// A new row identifier of 16 characters, made by the database.
QString NewIdExpr(const TSqlDialect &d)
{
    // Both forms give 16 upper-case hex digits: half of a UUID without its hyphens, or eight
    // random bytes.
    if (d.IsPostgreSQL())
        return QStringLiteral("upper(substr(replace(gen_random_uuid()::text,'-',''),1,16))");
    return QStringLiteral("upper(hex(randomblob(8)))");
}

// A bound date-time in a select list (the server types it only from a cast).
QString DateParamExpr(const TSqlDialect &d)
{
    return d.IsPostgreSQL() ? QStringLiteral("CAST(? AS TIMESTAMP)") : QStringLiteral("?");
}

// Tells whether a kind counts for the depot side (true) or the project side (false). Opening, like
// DepotAndProject, counts for both.
bool Replays(const TPostingSides sides, bool depotSide)
{
    switch (sides) {
    case TPostingSides::DepotAndProject:
    case TPostingSides::Opening: return true;
    case TPostingSides::ProjectOnly: return !depotSide;
    case TPostingSides::DepotOnly: return depotSide;
    }
    return false;
}

// The lines of a kind as the posting rule sees them: project, resolved depot, material, batch (the default
// batch for none), quantity as posted and its signed effect, price, date, number, kind text, operator, remark.
struct TKindLines {
    // Used behind FROM in the replay statements, where its columns are read by their short
    // aliases.
    QString sql; // "(SELECT ... ) X"
    // Kept in the order of the placeholders in sql; a statement with a placeholder of its own
    // before the subquery must put its value in front.
    QVariantList params;
};

// The depot is the line's own, else the one of its project, with a project record that is not
// disabled preferred, else empty. An empty proNo takes the lines of every project.
TKindLines KindLines(TIntfDbOp &db, const TMovementKind &kind, const QString &proNo, bool hasProjects)
{
    const TSqlDialect &d = db.Dialect();
    // Only EFFECT carries the sign: a subtracting line of 5 has QTY 5 and EFFECT -5.
    const QString sign = kind.Direction == TStockDirection::Subtract ? QStringLiteral("-") : QString();
    QString lib = QStringLiteral("NULLIF(TRIM(M.LIBNO),'')");
    if (hasProjects)
        lib = QStringLiteral("COALESCE(") + lib +
              QStringLiteral(",(SELECT P.LIBNO FROM tbProjectInfo P WHERE P.PRONO=M.PRONO "
                             "ORDER BY COALESCE(P.DISABLE,0) LIMIT 1),'')");
    else
        lib = QStringLiteral("COALESCE(") + lib + QStringLiteral(",'')");
    TKindLines lines;
    lines.sql = QStringLiteral("(SELECT COALESCE(TRIM(M.PRONO),'') AS PRO,") + lib +
                QStringLiteral(" AS LIB,TRIM(M.RESID) AS RES,COALESCE(NULLIF(TRIM(M.BATCHNO),''),'") +
                QString::fromLatin1(kDefaultBatchNo) + QStringLiteral("') AS BAT,COALESCE(M.QUANTITY,0) AS QTY,") +
                sign +
                QStringLiteral("COALESCE(M.QUANTITY,0) AS EFFECT,COALESCE(M.PRICE,0) AS PRC,M.OPDATE AS ODATE,"
                               "COALESCE(M.RECNO,'') AS RNO,COALESCE(NULLIF(M.RECKIND,''),?) AS RKIND,"
                               "COALESCE(M.OPUSER,'') AS OUSER,COALESCE(M.REMARK,'') AS RMK FROM (") +
                kind.Reader(d) + QStringLiteral(") M");
    // Bound to the placeholder for lines without a kind text, which stands before the project's in
    // the WHERE.
    lines.params << kind.Name;
    if (!proNo.isEmpty()) {
        lines.sql += QStringLiteral(" WHERE M.PRONO=?");
        lines.params << proNo;
    }
    lines.sql += QStringLiteral(") X");
    return lines;
}

// On a conflict only QUANTITY changes, so the original quantity, price and date stay those of the
// kind that first created the batch. A kind adding 10 and a later one subtracting 4 leave QUANTITY
// 6 and ORGQTY 10. The order of the kinds therefore matters.
void ReplayBatches(TIntfDbOp &db, const TKindLines &lines)
{
    // Each batch row takes the sum of its lines; a batch the kind creates is dated and priced by its first line.
    db.ExecSQL(
        QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,RESID,LIBNO,QUANTITY,ORGQTY,PRICE,RECNO,"
                       "RECTYPE,LASTDATE) SELECT ") +
            NewIdExpr(db.Dialect()) +
            QStringLiteral(",PRO,BAT,RES,LIB,SUM(EFFECT),SUM(QTY),MIN(PRC),MIN(RNO),MIN(RKIND),MIN(ODATE) FROM ") +
            lines.sql +
            QStringLiteral(" WHERE 1=1 GROUP BY PRO,BAT,LIB,RES ON CONFLICT (PRONO,BATCHNO,LIBNO,RESID) DO "
                           "UPDATE SET QUANTITY=tbBatchStock.QUANTITY+excluded.QUANTITY"),
        lines.params);
}

// Groups by depot and material without the project, so lines of different projects in one depot
// add up in one row.
void ReplayDepots(TIntfDbOp &db, const TKindLines &lines, const QVariant &today)
{
    QVariantList params = lines.params;
    // The date's placeholder is in the select list, ahead of those in the subquery.
    params.prepend(today);
    db.ExecSQL(QStringLiteral("INSERT INTO tbStock (ID,RESID,QUANTITY,LIBNO,LASTDATE) SELECT ") +
                   NewIdExpr(db.Dialect()) + QStringLiteral(",RES,SUM(EFFECT),LIB,") + DateParamExpr(db.Dialect()) +
                   QStringLiteral(" FROM ") + lines.sql +
                   QStringLiteral(" WHERE 1=1 GROUP BY LIB,RES ON CONFLICT (LIBNO,RESID) DO UPDATE SET "
                                  "QUANTITY=tbStock.QUANTITY+excluded.QUANTITY"),
               params);
}

// Writes one journal row for each document line, with QTY and not the signed EFFECT.
void ReplayJournal(TIntfDbOp &db, const QString &table, const TKindLines &lines, bool projectLinesOnly)
{
    db.ExecSQL(QStringLiteral("INSERT INTO ") + table +
                   QStringLiteral(" (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO,REMARK,OPUSER,OPDATE) SELECT ") +
                   NewIdExpr(db.Dialect()) + QStringLiteral(",RNO,RKIND,RES,QTY,PRC,LIB,PRO,RMK,OUSER,ODATE FROM ") +
                   lines.sql + (projectLinesOnly ? QStringLiteral(" WHERE PRO<>''") : QString()),
               lines.params);
}

bool TablesExist(TIntfDbOp &db, const QStringList &tables)
{
    for (const QString &t : tables)
        if (!db.TableExists(t))
            return false;
    return true;
}

} // namespace

// Marks the transaction as failed before ending it, since CommitTrans would otherwise be an
// ordinary commit. The loop goes on until no level is open. Database errors are swallowed so that
// the caller can report the one that brought it here.
void RollbackQuietly(TIntfDbOp &db)
{
    if (!db.InTransaction())
        return;
    db.MarkTransactionFailed();
    while (db.InTransaction()) {
        try {
            db.CommitTrans();
        } catch (const EDatabaseError &) {}
    }
}

// Needs an open transaction, as the tables are emptied first and a failure halfway would otherwise
// leave them partly filled. A project number limits the journals, batches and project stock to
// that project, but not the depot stock.
void ReplayLedger(TIntfDbOp &db, const QString &projectNo, const TProgressCallback &progress)
{
    const auto show = [&progress](const QString &text, bool visible = true) {
        if (progress)
            progress(text, visible);
    };
    const QString proNo = projectNo.trimmed();
    // PostgreSQL accepts LOCK TABLE only inside a transaction. This mode holds off other writers
    // until the transaction ends, while plain reads go on.
    if (db.Dialect().IsPostgreSQL())
        db.ExecSQL(QStringLiteral("LOCK TABLE tbStock,tbProStock,tbBatchStock,tbStockRunAccount,"
                                  "tbProStockRunAccount IN EXCLUSIVE MODE"),
                   true); // not a statement the server prepares
    // Depot stock spans projects: it is derived again for every depot.
    db.ExecSQL(QStringLiteral("DELETE FROM tbStock"));
    for (const QString &t : LedgerTableNames().mid(1)) {
        if (proNo.isEmpty())
            db.ExecSQL(QStringLiteral("DELETE FROM ") + t);
        else
            db.ExecSQL(QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE PRONO=?"), {proNo});
    }
    show(QStringLiteral("清空库存。。。"));

    const bool hasProjects = db.TableExists(QStringLiteral("tbProjectInfo"));
    const QVariant today =
        TIntfDbOp::DateTimeParam(QDate::fromString(db.GetServerDateText(), Qt::ISODate).startOfDay());
    for (const TMovementKind &kind : MovementKinds()) {
        // A kind whose tables are not all there contributes nothing.
        if (!TablesExist(db, kind.Tables))
            continue;
        show(QStringLiteral("计算") + kind.Name + QStringLiteral("。。。"));
        const TKindLines lines = KindLines(db, kind, proNo, hasProjects);
        if (Replays(kind.Sides, false)) {
            ReplayJournal(db, QStringLiteral("tbProStockRunAccount"), lines, true);
            ReplayBatches(db, lines);
        }
        if (Replays(kind.Sides, true)) {
            ReplayJournal(db, QStringLiteral("tbStockRunAccount"), lines, false);
            // tbStock was emptied for all projects, so its lines are read without the project
            // filter. With 5 from project A and 7 from B in one depot, recalculating A must still
            // give 12.
            ReplayDepots(db, proNo.isEmpty() ? lines : KindLines(db, kind, QString(), hasProjects), today);
        }
    }
    // Project stock is the sum of the project's batches.
    QVariantList params{today};
    // Batches without a project have no project stock.
    QString where = QStringLiteral(" WHERE PRONO<>''");
    if (!proNo.isEmpty()) {
        where += QStringLiteral(" AND PRONO=?");
        params << proNo;
    }
    // A plain insert is enough: the old rows are deleted above and the grouping gives each key
    // once. The limit and warning quantities start at 0.
    db.ExecSQL(QStringLiteral("INSERT INTO tbProStock (ID,RESID,QUANTITY,LIBNO,PRONO,WARNQTY,LIMITQTY,PREPAREADDQTY,"
                              "LASTDATE) SELECT ") +
                   NewIdExpr(db.Dialect()) + QStringLiteral(",RESID,SUM(QUANTITY),LIBNO,PRONO,0,0,0,") +
                   DateParamExpr(db.Dialect()) + QStringLiteral(" FROM tbBatchStock") + where +
                   QStringLiteral(" GROUP BY PRONO,LIBNO,RESID"),
               params);
    show(QStringLiteral("计算完成。。。"), false);
}

// Refuses to run inside an open transaction, because rolling back a failed run would also undo the
// work already in it. Failures go to both error and progress.
bool RecalculateLedger(TIntfDbOp &db, const QString &proNo, const TProgressCallback &progress, QString *error)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        if (progress)
            progress(text, true);
        return false;
    };
    if (!db.IsConnected())
        return fail(QStringLiteral("数据库未连接。"));
    if (db.InTransaction())
        return fail(QStringLiteral("有未完成的保存，不能重算库存。"));
    // Lives until the function returns, so it spans the commit and the rollback as well.
    TPostingBlock block(db);
    try {
        // Runs before BeginTrans but inside the try. If it raises, RollbackQuietly finds no
        // transaction and the error is still reported.
        EnsureLedgerSchema(db);
        db.BeginTrans();
        ReplayLedger(db, proNo, progress);
        if (!db.CommitTrans())
            return fail(QStringLiteral("重算库存失败：提交事务失败。"));
    } catch (const EDatabaseError &e) {
        RollbackQuietly(db);
        return fail(QStringLiteral("重算库存失败：") + e.message());
    } catch (...) {
        // Other exceptions are passed on, but not with the transaction left open.
        RollbackQuietly(db);
        throw;
    }
    return true;
}

} // namespace senvara::ledger
