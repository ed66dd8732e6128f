#include "ledger/BatchOrigin.h"

#include "DB/Engine/IntfDbOp.h"
#include "ledger/LedgerTables.h"
#include "ledger/MovementKinds.h"
#include "ledger/StockPosting.h"
#include "ledger/StockRecalc.h"
#include "platform/data/SqlDialect.h"

#include <QSet>
#include <memory>

namespace senvara::ledger {

using namespace senvara::db;

size_t qHash(const TBatchKey &key, size_t seed)
{
    return ::qHash(key.ProNo, seed) ^ ::qHash(key.BatchNo, seed) ^ ::qHash(key.LibNo, seed) ^ ::qHash(key.ResID, seed);
}

QString MovingLine()
{
    return QStringLiteral("COALESCE(M.QUANTITY,0)<>0");
}

QString ReplayLineOrder()
{
    return QStringLiteral("CASE WHEN M.OPDATE IS NULL THEN 0 ELSE 1 END,M.OPDATE,COALESCE(M.RECNO,''),"
                          "COALESCE(M.QUANTITY,0),COALESCE(M.PRICE,0)");
}

namespace {

// The stored lines of every kind that posts batch stock whose tables exist, as one UNION ALL over the kinds'
// readers narrowed by where (over the alias M), in replay order: KORD (the kind's place), then DATED, ODATE, RNO,
// QTY, PRC as ReplayLineOrder orders them. Columns: KORD, PRO, LIB (blank: the project's default depot), RES, BAT (the
// default batch for none), QTY, PRC, ODATE, RNO, RKIND, DATED. Empty when no kind can be read.
QString BatchLinesSql(TIntfDbOp &db, const QString &where, const QVariantList &whereParams, QVariantList &params)
{
    const platform::TSqlDialect &d = db.Dialect();
    const QList<TMovementKind> kinds = MovementKinds();
    QStringList needed;
    for (const TMovementKind &k : kinds)
        needed << k.Tables;
    const QSet<QString> existing = ExistingTables(db, needed);
    QStringList branches;
    for (int i = 0; i < kinds.size(); ++i) {
        const TMovementKind &k = kinds[i];
        if (k.Sides == TPostingSides::DepotOnly || !TablesExist(existing, k.Tables))
            continue;
        branches << QStringLiteral("SELECT %1 AS KORD,COALESCE(TRIM(M.PRONO),'') AS PRO,COALESCE(TRIM(M.LIBNO),'') "
                                   "AS LIB,TRIM(M.RESID) AS RES,COALESCE(NULLIF(TRIM(M.BATCHNO),''),'%2') AS BAT,"
                                   "COALESCE(M.QUANTITY,0) AS QTY,COALESCE(M.PRICE,0) AS PRC,M.OPDATE AS ODATE,"
                                   "COALESCE(M.RECNO,'') AS RNO,COALESCE(NULLIF(M.RECKIND,''),%3) AS RKIND,"
                                   "CASE WHEN M.OPDATE IS NULL THEN 0 ELSE 1 END AS DATED FROM (")
                            .arg(QString::number(i), QString::fromLatin1(kDefaultBatchNo),
                                 d.IsPostgreSQL() ? QStringLiteral("CAST(? AS VARCHAR(50))") : QStringLiteral("?")) +
                        k.Reader(d) + QStringLiteral(") M WHERE ") + MovingLine() + QStringLiteral(" AND ") + where;
        params << k.Name << whereParams;
    }
    if (branches.isEmpty())
        return {};
    return branches.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY KORD,DATED,ODATE,RNO,QTY,PRC");
}

// The keys of the lines a query of BatchLinesSql gives, each line's blank depot resolved as a posting resolves it.
class TLineKeys {
public:
    explicit TLineKeys(TIntfDbOp &db) : m_db(db) {}
    TBatchKey KeyOf(const platform::TDataSet &row)
    {
        TBatchKey key{row.Value(QStringLiteral("PRO")).toString(), row.Value(QStringLiteral("BAT")).toString(),
                      row.Value(QStringLiteral("LIB")).toString(), row.Value(QStringLiteral("RES")).toString()};
        if (key.LibNo.isEmpty()) {
            const auto it = m_depots.constFind(key.ProNo);
            key.LibNo = it != m_depots.constEnd() ? *it : m_depots.insert(key.ProNo, Depot(key.ProNo)).value();
        }
        return key;
    }

private:
    QString Depot(const QString &proNo)
    {
        const QString lib = ProjectDefaultDepot(m_db, proNo);
        return lib.isNull() ? QStringLiteral("") : lib;
    }
    TIntfDbOp &m_db;
    QHash<QString, QString> m_depots;
};

// The batches whose settling waits for the commit of a transaction.
struct TPending {
    QList<TBatchKey> keys;
    QSet<TBatchKey> queued;
};

// The waiting batches of each database operation's open transaction (expired once the transaction ended).
QHash<const TIntfDbOp *, std::weak_ptr<TPending>> &PendingByDb()
{
    static QHash<const TIntfDbOp *, std::weak_ptr<TPending>> pending;
    return pending;
}

} // namespace

void SettleBatchOrigins(TIntfDbOp &db, const QList<TBatchKey> &keys)
{
    if (keys.isEmpty())
        return;
    QSet<QString> resIds, proNos, batchNos;
    QSet<TBatchKey> wanted;
    for (const TBatchKey &k : keys) {
        resIds.insert(k.ResID);
        proNos.insert(k.ProNo);
        batchNos.insert(k.BatchNo);
        wanted.insert(k);
    }
    // Each list bound as one value (one statement text, prepared once, whatever the document's size), and the lines
    // of the batches asked for only: a material's other batches (its whole history in a busy project) are not read
    // and sorted for nothing.
    const platform::TSqlDialect &d = db.Dialect();
    const QString list = QStringLiteral(" IN (") + d.TextListTable() + QLatin1Char(')');
    QVariantList params;
    const QString sql = BatchLinesSql(
        db,
        QStringLiteral("M.RESID") + list + QStringLiteral(" AND COALESCE(TRIM(M.PRONO),'')") + list +
            QStringLiteral(" AND COALESCE(NULLIF(TRIM(M.BATCHNO),''),'%1')").arg(QString::fromLatin1(kDefaultBatchNo)) +
            list,
        {platform::TSqlDialect::TextListParam(resIds.values()), platform::TSqlDialect::TextListParam(proNos.values()),
         platform::TSqlDialect::TextListParam(batchNos.values())},
        params);
    if (sql.isEmpty())
        return;
    auto rows = db.OpenQuery(sql, params,
                             {{QStringLiteral("QTY"), platform::TFieldType::Float},
                              {QStringLiteral("PRC"), platform::TFieldType::Float},
                              {QStringLiteral("ODATE"), platform::TFieldType::DateTime}});
    if (!rows)
        throw EDatabaseError(QStringLiteral("读取批次来源失败！"));
    TLineKeys lineKeys(db);
    QSet<TBatchKey> settled;
    for (rows->First(); !rows->Eof() && settled.size() < wanted.size(); rows->Next()) {
        const TBatchKey key = lineKeys.KeyOf(*rows);
        if (!wanted.contains(key) || settled.contains(key))
            continue;
        settled.insert(key);
        const QDateTime date = rows->Value(QStringLiteral("ODATE")).toDateTime();
        db.ExecSQL(QStringLiteral("UPDATE tbBatchStock SET ORGQTY=?,PRICE=?,RECNO=?,RECTYPE=?,LASTDATE=? WHERE "
                                  "PRONO=? AND BATCHNO=? AND LIBNO=? AND RESID=?"),
                   {rows->Value(QStringLiteral("QTY")).toDouble(), rows->Value(QStringLiteral("PRC")).toDouble(),
                    rows->Value(QStringLiteral("RNO")).toString(), rows->Value(QStringLiteral("RKIND")).toString(),
                    date.isValid() ? TIntfDbOp::DateTimeParam(date) : QVariant(), key.ProNo, key.BatchNo, key.LibNo,
                    key.ResID});
    }
}

void SettleBatchAtCommit(TIntfDbOp &db, const TBatchKey &key)
{
    if (!db.InTransaction()) {
        SettleBatchOrigins(db, {key});
        return;
    }
    std::shared_ptr<TPending> pending = PendingByDb().value(&db).lock();
    if (!pending) {
        pending = std::make_shared<TPending>();
        PendingByDb().insert(&db, pending);
        // The work holds the list: a transaction that ends without committing forgets both.
        db.BeforeCommit([&db, pending] { SettleBatchOrigins(db, pending->keys); });
    }
    if (pending->queued.contains(key))
        return;
    pending->queued.insert(key);
    pending->keys << key;
}

void SettleDocumentBatchesAtCommit(TIntfDbOp &db, const QString &recNo)
{
    if (recNo.trimmed().isEmpty() || !db.TableExists(QStringLiteral("tbBatchStock")))
        return;
    auto created =
        db.OpenQuery(QStringLiteral("SELECT PRONO,BATCHNO,LIBNO,RESID FROM tbBatchStock WHERE RECNO=?"), {recNo});
    if (!created)
        throw EDatabaseError(QStringLiteral("读取批次来源失败！"));
    for (created->First(); !created->Eof(); created->Next())
        SettleBatchAtCommit(db, TBatchKey{created->Value(0).toString(), created->Value(1).toString(),
                                          created->Value(2).toString(), created->Value(3).toString()});
    QVariantList params;
    const QString sql = BatchLinesSql(db, QStringLiteral("M.RECNO=?"), {recNo}, params);
    if (sql.isEmpty())
        return;
    auto lines = db.OpenQuery(sql, params);
    if (!lines)
        throw EDatabaseError(QStringLiteral("读取批次来源失败！"));
    TLineKeys lineKeys(db);
    for (lines->First(); !lines->Eof(); lines->Next())
        SettleBatchAtCommit(db, lineKeys.KeyOf(*lines));
}

} // namespace senvara::ledger
