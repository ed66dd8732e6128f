#include "ledger/StockRecalc.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/SqlDialect.h"
#include "ledger/BatchOrigin.h"
#include "ledger/LedgerTables.h"
#include "ledger/MovementKinds.h"
#include "ledger/StockPosting.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSet>
#include <optional>

namespace senvara::ledger {

using namespace senvara::db;
using platform::TSqlDialect;

namespace {

// A bound value in a select list (the server types it only from a cast).
QString ParamExpr(const TSqlDialect &d, const char *type)
{
    return d.IsPostgreSQL() ? QStringLiteral("CAST(? AS %1)").arg(QLatin1String(type)) : QStringLiteral("?");
}

// Row identifiers of a run: the run's random prefix (8 hex digits, bound) and a line number of the staged
// movements in 8 hex digits, so a run writes its rows in the order of their identifiers.
QString RunIdExpr(const TSqlDialect &d, const QString &numberExpr)
{
    if (d.IsPostgreSQL())
        return ParamExpr(d, "VARCHAR(8)") + QStringLiteral("||lpad(upper(to_hex(") + numberExpr +
               QStringLiteral(")),8,'0')");
    return QStringLiteral("?||printf('%08X',") + numberExpr + QLatin1Char(')');
}

QString RunPrefix()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')).toUpper();
}

// Which stock a kind's lines change: bit 1 the project side (batch, project stock, project journal), bit 2 the
// depot side (depot stock, depot journal).
int SideBits(TPostingSides sides)
{
    switch (sides) {
    case TPostingSides::DepotAndProject:
    case TPostingSides::Opening: return 3;
    case TPostingSides::ProjectOnly: return 1;
    case TPostingSides::DepotOnly: return 2;
    }
    return 0;
}

// Stages the lines of a kind that move stock (in replay order, BatchOrigin.h) as the posting rule sees them: project,
// resolved depot, material, batch (the default batch for none), quantity as posted and its signed effect, price, date,
// number, kind text, operator, remark; SEL marks the lines of the project recalculated (all of them for all projects).
void StageKind(TIntfDbOp &db, const QString &stage, const TMovementKind &kind, int order, const QString &proNo,
               bool hasProjects)
{
    const TSqlDialect &d = db.Dialect();
    const QString sign = kind.Direction == TStockDirection::Subtract ? QStringLiteral("-") : QString();
    QString lib = QStringLiteral("NULLIF(TRIM(M.LIBNO),'')");
    if (hasProjects)
        lib = QStringLiteral("COALESCE(") + lib +
              QStringLiteral(",(SELECT P.LIBNO FROM tbProjectInfo P WHERE P.PRONO=M.PRONO "
                             "ORDER BY COALESCE(P.DISABLE,0) LIMIT 1),'')");
    else
        lib = QStringLiteral("COALESCE(") + lib + QStringLiteral(",'')");
    QVariantList params{order, SideBits(kind.Sides), kind.Direction == TStockDirection::Add ? 1 : 0};
    QString selected = QStringLiteral("1");
    if (!proNo.isEmpty()) {
        selected = QStringLiteral("CASE WHEN COALESCE(TRIM(M.PRONO),'')=") + ParamExpr(d, "VARCHAR(50)") +
                   QStringLiteral(" THEN 1 ELSE 0 END");
        params << proNo;
    }
    params << kind.Name;
    db.ExecSQL(QStringLiteral("INSERT INTO ") + stage +
                   QStringLiteral(" (KORD,SIDES,ADDS,SEL,PRO,LIB,RES,BAT,QTY,EFFECT,PRC,ODATE,"
                                  "RNO,RKIND,OUSER,RMK) SELECT ") +
                   ParamExpr(d, "INTEGER") + QLatin1Char(',') + ParamExpr(d, "INTEGER") + QLatin1Char(',') +
                   ParamExpr(d, "INTEGER") + QLatin1Char(',') + selected +
                   QStringLiteral(",COALESCE(TRIM(M.PRONO),''),") + lib +
                   QStringLiteral(",TRIM(M.RESID),COALESCE(NULLIF(TRIM(M.BATCHNO),''),'") +
                   QString::fromLatin1(kDefaultBatchNo) + QStringLiteral("'),COALESCE(M.QUANTITY,0),") + sign +
                   QStringLiteral("COALESCE(M.QUANTITY,0),COALESCE(M.PRICE,0),M.OPDATE,COALESCE(M.RECNO,''),"
                                  "COALESCE(NULLIF(M.RECKIND,''),") +
                   ParamExpr(d, "VARCHAR(50)") +
                   QStringLiteral("),COALESCE(M.OPUSER,''),COALESCE(M.REMARK,'') FROM (") + kind.Reader(d) +
                   QStringLiteral(") M WHERE ") + MovingLine() + QStringLiteral(" ORDER BY ") + ReplayLineOrder(),
               params);
}

QString StageColumns(const TSqlDialect &d)
{
    const QString text = d.ColumnType(platform::ckString, 50);
    const QString number = d.ColumnType(platform::ckFloat, 0);
    return QStringLiteral("KORD INTEGER, SIDES INTEGER, ADDS INTEGER, SEL INTEGER, PRO %1, LIB %1, "
                          "RES %1, BAT %1, QTY %2, EFFECT %2, PRC %2, ODATE %3, RNO %1, RKIND %1, "
                          "OUSER %1, RMK %4")
        .arg(text, number, d.ColumnType(platform::ckDateTime, 0), d.ColumnType(platform::ckString, 500));
}

// The staged lines of a run; N numbers them in replay order. A check keeps its own stage for the session
// (persistent), a recalculation makes one for the run.
QString CreateStageSql(const TSqlDialect &d, const QString &name, bool persistent)
{
    if (d.IsPostgreSQL())
        return QStringLiteral("CREATE TEMP TABLE ") + (persistent ? QStringLiteral("IF NOT EXISTS ") : QString()) +
               name + QStringLiteral(" (N BIGINT GENERATED ALWAYS AS IDENTITY, ") + StageColumns(d) +
               (persistent ? QStringLiteral(")") : QStringLiteral(") ON COMMIT DROP"));
    return QStringLiteral("CREATE TEMP TABLE ") + (persistent ? QStringLiteral("IF NOT EXISTS ") : QString()) + name +
           QStringLiteral(" (N INTEGER PRIMARY KEY, ") + StageColumns(d) + QLatin1Char(')');
}

const char kRunStage[] = "ledger_moves";
const char kCheckStage[] = "ledger_check_moves";

void DropStageTable(TIntfDbOp &db)
{
    db.ExecSQL(db.Dialect().IsPostgreSQL() ? QStringLiteral("DROP TABLE IF EXISTS pg_temp.ledger_moves")
                                           : QStringLiteral("DROP TABLE IF EXISTS temp.ledger_moves"),
               true);
}

void CreateStage(TIntfDbOp &db)
{
    const TSqlDialect &d = db.Dialect();
    DropStageTable(db);
    db.ExecSQL(CreateStageSql(d, QString::fromLatin1(kRunStage), false), true);
}

// Settings of the embedded engine for the time of a rebuild, the previous ones coming back at the end: a larger
// page cache keeps the sorts of the staged lines in memory (128 MB at most), and freed pages are not overwritten
// with zeros one by one ("fast" secure delete: old rows are still wiped where that costs no extra writes; the
// emptied tables take the rebuilt rows at once).
class TBulkRunSettings {
public:
    explicit TBulkRunSettings(TIntfDbOp &db) : m_db(db)
    {
        if (!db.Dialect().IsSQLite())
            return;
        m_cacheSize = db.QueryValue(QStringLiteral("PRAGMA cache_size"));
        m_secureDelete = db.QueryValue(QStringLiteral("PRAGMA secure_delete"));
        db.ExecSQL(QStringLiteral("PRAGMA cache_size=-131072"), true);
        db.ExecSQL(QStringLiteral("PRAGMA secure_delete=FAST"), true);
    }
    ~TBulkRunSettings()
    {
        Restore(QStringLiteral("cache_size"), m_cacheSize);
        Restore(QStringLiteral("secure_delete"), m_secureDelete);
    }
    TBulkRunSettings(const TBulkRunSettings &) = delete;
    TBulkRunSettings &operator=(const TBulkRunSettings &) = delete;

private:
    void Restore(const QString &pragma, const QVariant &value)
    {
        if (!value.isValid())
            return;
        try {
            m_db.ExecSQL(QStringLiteral("PRAGMA ") + pragma + QLatin1Char('=') + QString::number(value.toLongLong()),
                         true);
        } catch (const EDatabaseError &) {}
    }
    TIntfDbOp &m_db;
    QVariant m_cacheSize, m_secureDelete;
};

} // namespace

QSet<QString> ExistingTables(TIntfDbOp &db, const QStringList &tables)
{
    QVariantList names;
    QStringList marks;
    for (const QString &t : tables) {
        const QVariant name(t.toLower());
        if (names.contains(name))
            continue;
        names << name;
        marks << QStringLiteral("?");
    }
    QSet<QString> found;
    if (names.isEmpty())
        return found;
    const QString sql =
        db.Dialect().IsPostgreSQL()
            ? QStringLiteral("SELECT lower(table_name) FROM information_schema.tables WHERE "
                             "table_schema=current_schema() AND table_name IN (")
            : QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type='table' AND lower(name) IN (");
    auto ds = db.OpenQuery(sql + marks.join(QLatin1Char(',')) + QLatin1Char(')'), names);
    if (!ds)
        throw EDatabaseError(QStringLiteral("cannot read the tables of the database"));
    for (ds->First(); !ds->Eof(); ds->Next())
        found.insert(ds->Value(0).toString());
    return found;
}

bool TablesExist(const QSet<QString> &existing, const QStringList &tables)
{
    for (const QString &t : tables)
        if (!existing.contains(t.toLower()))
            return false;
    return true;
}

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

namespace {

// The replay into targets; ledger is true when they are the ledger's own tables (then they are locked, emptied
// and, for every project on the embedded engine, reindexed), false for scratch tables (emptied only).
void Replay(TIntfDbOp &db, const TLedgerTargets &targets, bool ledger, const QString &projectNo,
            const TProgressCallback &progress)
{
    const auto show = [&progress](const QString &text, bool visible = true) {
        if (progress)
            progress(text, visible);
    };
    const TSqlDialect &d = db.Dialect();
    const QString proNo = projectNo.trimmed();
    if (ledger && d.IsPostgreSQL())
        db.ExecSQL(QStringLiteral("LOCK TABLE tbStock,tbProStock,tbBatchStock,tbStockRunAccount,"
                                  "tbProStockRunAccount IN EXCLUSIVE MODE"),
                   true); // not a statement the server prepares
    std::optional<TBulkRunSettings> settings;
    if (ledger)
        settings.emplace(db);
    // Depot stock spans projects: it is derived again for every depot.
    db.ExecSQL(QStringLiteral("DELETE FROM ") + targets.Stock);
    for (const QString &t :
         {targets.ProStock, targets.BatchStock, targets.StockRunAccount, targets.ProStockRunAccount}) {
        if (proNo.isEmpty() || !ledger)
            db.ExecSQL(QStringLiteral("DELETE FROM ") + t);
        else
            db.ExecSQL(QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE PRONO=?"), {proNo});
    }
    show(QStringLiteral("清空库存。。。"));

    // Every kind's lines are staged once, in replay order.
    const QString stage = QString::fromLatin1(ledger ? kRunStage : kCheckStage);
    if (ledger)
        CreateStage(db);
    else
        db.ExecSQL(QStringLiteral("DELETE FROM ") + stage);
    const QList<TMovementKind> kinds = MovementKinds();
    QStringList needed{QStringLiteral("tbProjectInfo")};
    for (const TMovementKind &kind : kinds)
        needed << kind.Tables;
    const QSet<QString> existing = ExistingTables(db, needed);
    const bool hasProjects = existing.contains(QStringLiteral("tbprojectinfo"));
    int order = 0;
    for (const TMovementKind &kind : kinds) {
        ++order;
        if (!TablesExist(existing, kind.Tables))
            continue;
        show(QStringLiteral("计算") + kind.Name + QStringLiteral("。。。"));
        StageKind(db, stage, kind, order, proNo, hasProjects);
    }

    // Rebuilding every project fills empty tables: their indexes are made once after the rows are in, which on
    // the embedded engine is several times faster than keeping them up to date row by row. (The server keeps
    // them, so that its readers are not shut out for the time of the run.)
    const bool rebuildIndexes = ledger && proNo.isEmpty() && d.IsSQLite();
    const QList<TLedgerIndex> indexes = rebuildIndexes ? LedgerIndexes() : QList<TLedgerIndex>();
    for (const TLedgerIndex &ix : indexes)
        db.ExecSQL(QStringLiteral("DROP INDEX IF EXISTS ") + ix.Index.Name, true);

    show(QStringLiteral("计算批次库存。。。"));
    const QString prefix = RunPrefix();
    const QVariant today =
        TIntfDbOp::DateTimeParam(QDate::fromString(db.GetServerDateText(), Qt::ISODate).startOfDay());
    // A batch takes the sum of its lines; its price, date, starting quantity, document and kind are those of
    // its first line in replay order, the movement that created it. Rows go in in the order of their
    // identifiers, so the identifier index grows at its end instead of taking every row at a random place. The
    // embedded engine takes the first line's columns in the grouping itself (with MIN() the other columns of a
    // group come from the row holding the minimum); the server joins the first lines.
    const QString firstLines =
        d.IsSQLite()
            ? QString(QStringLiteral("(SELECT MIN(N) AS N,PRO,BAT,LIB,RES,SUM(EFFECT) AS Q,QTY,PRC,RNO,RKIND,ODATE "
                                     "FROM ") +
                      stage + QStringLiteral(" WHERE SEL=1 AND SIDES IN (1,3) GROUP BY PRO,BAT,LIB,RES) G"))
            : QStringLiteral("(SELECT G.*,F.QTY,F.PRC,F.RNO,F.RKIND,F.ODATE FROM (SELECT MIN(N) AS N,PRO,BAT,LIB,"
                             "RES,SUM(EFFECT) AS Q FROM ") +
                  stage + QStringLiteral(" WHERE SEL=1 AND SIDES IN (1,3) GROUP BY PRO,BAT,LIB,RES) G JOIN ") + stage +
                  QStringLiteral(" F ON F.N=G.N) G");
    db.ExecSQL(QStringLiteral("INSERT INTO ") + targets.BatchStock +
                   QStringLiteral(" (ID,PRONO,BATCHNO,LIBNO,RESID,QUANTITY,ORGQTY,PRICE,RECNO,RECTYPE,LASTDATE) "
                                  "SELECT ") +
                   RunIdExpr(d, QStringLiteral("G.N")) +
                   QStringLiteral(",G.PRO,G.BAT,G.LIB,G.RES,G.Q,G.QTY,G.PRC,G.RNO,G.RKIND,G.ODATE FROM ") + firstLines +
                   QStringLiteral(" ORDER BY G.N"),
               {prefix});
    // Project stock is the sum of the project's batches (opening stock without project has batches only).
    db.ExecSQL(QStringLiteral("INSERT INTO ") + targets.ProStock +
                   QStringLiteral(" (ID,PRONO,LIBNO,RESID,QUANTITY,WARNQTY,LIMITQTY,PREPAREADDQTY,"
                                  "LASTDATE) SELECT ") +
                   RunIdExpr(d, QStringLiteral("MIN(N)")) + QStringLiteral(",PRO,LIB,RES,SUM(EFFECT),0,0,0,") +
                   ParamExpr(d, "TIMESTAMP") + QStringLiteral(" FROM ") + stage +
                   QStringLiteral(" WHERE SEL=1 AND SIDES IN (1,3) AND PRO<>'' GROUP BY PRO,LIB,RES ORDER BY MIN(N)"),
               {prefix, today});
    show(QStringLiteral("计算仓库库存。。。"));
    db.ExecSQL(QStringLiteral("INSERT INTO ") + targets.Stock +
                   QStringLiteral(" (ID,LIBNO,RESID,QUANTITY,LASTDATE) SELECT ") +
                   RunIdExpr(d, QStringLiteral("MIN(N)")) + QStringLiteral(",LIB,RES,SUM(EFFECT),") +
                   ParamExpr(d, "TIMESTAMP") + QStringLiteral(" FROM ") + stage +
                   QStringLiteral(" WHERE SIDES IN (2,3) GROUP BY LIB,RES ORDER BY MIN(N)"),
               {prefix, today});
    show(QStringLiteral("计算流水账。。。"));
    const auto journal = [&](const QString &table, const QString &where) {
        db.ExecSQL(QStringLiteral("INSERT INTO ") + table +
                       QStringLiteral(" (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO,REMARK,OPUSER,OPDATE) "
                                      "SELECT ") +
                       RunIdExpr(d, QStringLiteral("N")) +
                       QStringLiteral(",RNO,RKIND,RES,QTY,PRC,LIB,PRO,RMK,OUSER,ODATE FROM ") + stage +
                       QStringLiteral(" WHERE SEL=1 AND ") + where + QStringLiteral(" ORDER BY N"),
                   {prefix});
    };
    journal(targets.ProStockRunAccount, QStringLiteral("SIDES IN (1,3) AND PRO<>''"));
    journal(targets.StockRunAccount, QStringLiteral("SIDES IN (2,3)"));
    if (ledger)
        DropStageTable(db);
    for (const TLedgerIndex &ix : indexes)
        db.ExecSQL(d.CreateIndexSql(ix.Index.Name, ix.Table, ix.Index.Columns, ix.Index.Unique), true);
    show(QStringLiteral("计算完成。。。"), false);
}

} // namespace

void ReplayLedger(TIntfDbOp &db, const QString &proNo, const TProgressCallback &progress)
{
    Replay(db, TLedgerTargets(), true, proNo, progress);
}

void ReplayLedgerInto(TIntfDbOp &db, const TLedgerTargets &targets, const QString &proNo)
{
    Replay(db, targets, false, proNo, {});
}

TLedgerTargets EnsureScratchLedger(TIntfDbOp &db)
{
    const TSqlDialect &d = db.Dialect();
    const TLedgerTargets ledger;
    const QStringList from{ledger.Stock, ledger.ProStock, ledger.BatchStock, ledger.StockRunAccount,
                           ledger.ProStockRunAccount};
    QStringList names;
    for (const QString &t : from)
        names << QStringLiteral("ledger_check_") + t;
    const TLedgerTargets scratch{names[0], names[1], names[2], names[3], names[4]};
    // Made once per session: a statement that changes the schema would cost every prepared statement.
    QVariantList lowered;
    for (const QString &n : std::as_const(names) + QStringList{QString::fromLatin1(kCheckStage)})
        lowered << n.toLower();
    const QString exists =
        d.IsPostgreSQL()
            ? QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE relnamespace=pg_my_temp_schema() AND relname IN "
                             "(?,?,?,?,?,?)")
            : QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type='table' AND lower(name) IN "
                             "(?,?,?,?,?,?)");
    if (db.QueryValue(exists, lowered).toInt() == lowered.size()) {
        // The server keeps the rows of a rolled-back replay as dead rows that nothing vacuums in a temporary
        // table: emptied outside the transaction, the tables start from fresh files instead of growing.
        if (d.IsPostgreSQL())
            db.QueryValue(QStringLiteral("SELECT pg_temp.ledger_check_reset()"));
        return scratch;
    }
    for (int i = 0; i < from.size(); ++i)
        db.ExecSQL(d.IsPostgreSQL() ? QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + names[i] +
                                          QStringLiteral(" (LIKE ") + from[i] + QStringLiteral(")")
                                    : QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + names[i] +
                                          QStringLiteral(" AS SELECT * FROM ") + from[i] + QStringLiteral(" WHERE 0=1"),
                   true);
    db.ExecSQL(CreateStageSql(d, QString::fromLatin1(kCheckStage), true), true);
    if (d.IsPostgreSQL()) // a statement the server prepares, unlike TRUNCATE itself
        db.ExecSQL(QStringLiteral("CREATE OR REPLACE FUNCTION pg_temp.ledger_check_reset() RETURNS void "
                                  "LANGUAGE plpgsql AS 'BEGIN TRUNCATE ") +
                       names.join(QLatin1Char(',')) + QLatin1Char(',') + QString::fromLatin1(kCheckStage) +
                       QStringLiteral("; END'"),
                   true);
    return scratch;
}

bool RunInMaintenance(TIntfDbOp &db, const QString &failText, QString *error, const std::function<void()> &work)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!db.IsConnected())
        return fail(QStringLiteral("数据库未连接。"));
    if (db.InTransaction())
        return fail(QStringLiteral("有未完成的保存，不能重算库存。"));
    TPostingBlock block(db);
    try {
        EnsureLedgerSchema(db);
        db.BeginTrans();
        if (db.Dialect().IsPostgreSQL())
            db.ExecSQL(QStringLiteral("LOCK TABLE tbStock,tbProStock,tbBatchStock,tbStockRunAccount,"
                                      "tbProStockRunAccount IN EXCLUSIVE MODE"),
                       true); // not a statement the server prepares
        work();
        if (!db.CommitTrans())
            return fail(failText + QStringLiteral("提交事务失败。"));
    } catch (const EDatabaseError &e) {
        RollbackQuietly(db);
        return fail(failText + e.message());
    } catch (...) {
        RollbackQuietly(db);
        throw;
    }
    return true;
}

bool RecalculateLedger(TIntfDbOp &db, const QString &proNo, const TProgressCallback &progress, QString *error)
{
    QString reason;
    if (RunInMaintenance(db, QStringLiteral("重算库存失败："), &reason, [&] { ReplayLedger(db, proNo, progress); }))
        return true;
    if (error)
        *error = reason;
    if (progress)
        progress(reason, true);
    return false;
}

} // namespace senvara::ledger
