/*
 * Books stock movements as journal inserts and as upserts on the depot, project and batch rows. A
 * posting first passes Ready, then has its keys checked, and only then writes, so a refused key
 * leaves nothing of that posting behind. QtyChange turns the direction into the value for a new
 * row and the SQL expression for a stored one. Failed checks mark the transaction as failed, and a
 * process-wide set of blocked operations lets a recalculation keep postings out.
 */
#include "ledger/StockPosting.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "platform/data/SqlDialect.h"
#include "ledger/BatchOrigin.h"
#include "ledger/LedgerTables.h"

#include <QSet>
#include <QTime>
#include <optional>

namespace senvara::ledger {

using namespace senvara::db;
using platform::TSqlDialect;

namespace {

// Holds addresses of database operations, shared by the whole process. An entry lasts as long as
// the TPostingBlock that made it.
QSet<const TIntfDbOp *> &BlockedOps()
{
    static QSet<const TIntfDbOp *> ops;
    return ops;
}

[[noreturn]] void Refuse(TIntfDbOp &db, const QString &message)
{
    // Marked before the throw, so the mark stands even if a caller catches the exception and
    // carries on.
    db.MarkTransactionFailed();
    throw EDatabaseError(message);
}

// Checks that a posting may run on db; false (the transaction marked failed) when it is not connected.
bool Ready(TIntfDbOp &db)
{
    // A running recalculation raises an error with a message for the user, while a missing
    // connection is reported as a plain false. Callers have to deal with both.
    if (TPostingBlock::Blocked(db))
        Refuse(db, QStringLiteral("正在重算库存，请稍后再保存。"));
    if (!db.IsConnected()) {
        db.MarkTransactionFailed();
        return false;
    }
    return true;
}

// A key text as stored: trimmed, and the empty text rather than NULL (a unique key treats NULLs as distinct).
QString KeyText(const QString &text)
{
    const QString t = text.trimmed();
    return t.isNull() ? QStringLiteral("") : t;
}

// Falls back to the client's own date when the server's text is not a valid ISO date.
QDate ServerDate(TIntfDbOp &db)
{
    const QDate d = QDate::fromString(db.GetServerDateText(), Qt::ISODate);
    return d.isValid() ? d : QDate::currentDate();
}

// The value a new row starts with and the expression that changes a stored one, by direction.
struct TQtyChange {
    // Carries the sign: taking 4 from a material without a row creates one holding -4.
    double insertValue = 0;
    QString updateExpr; // over "<table>.QUANTITY" and "excluded.QUANTITY"
};

// In the upsert, "excluded" is the row that was to be inserted, so its QUANTITY is insertValue.
// With 10 stored, Add 4 gives 10+4 = 14, Subtract 4 gives 10+(-4) = 6 and Set 4 gives 4. The
// database does the sum itself, which is why no stored quantity is read first.
TQtyChange QtyChange(const QString &table, double quantity, TStockDirection dir)
{
    // The table name is needed, since a bare QUANTITY in the update could mean the stored row or
    // the excluded one.
    const QString stored = table + QStringLiteral(".QUANTITY");
    switch (dir) {
    case TStockDirection::Add: return {quantity, stored + QStringLiteral("+excluded.QUANTITY")};
    case TStockDirection::Subtract: return {-quantity, stored + QStringLiteral("+excluded.QUANTITY")};
    case TStockDirection::Set: return {quantity, QStringLiteral("excluded.QUANTITY")};
    // The journal-only direction ends up here: a new row starts at 0 and a stored one is assigned
    // its own value. The statement still runs, so the row exists afterwards.
    default: return {0, stored};
    }
}

// Writes the quantity as passed, without the sign of the direction; SignedQuantity gives the
// signed change. The table name is put into the SQL as text, so it must be a journal with exactly
// these columns.
void WriteJournal(TIntfDbOp &db, const QString &table, const TResRunAccountInfo &info, const QString &libNo,
                  const QString &proNo, const QString &resId, double quantity)
{
    db.ExecSQL(QStringLiteral("INSERT INTO ") + table +
                   QStringLiteral(" (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO,REMARK,OPUSER,OPDATE) "
                                  "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
               {NewObjectID(), info.RecNo, info.RecKind, resId, quantity, info.Price, libNo, proNo, info.Remark,
                info.OpUser, TIntfDbOp::DateTimeParam(MovementDate(db, info.OpDate))});
}

QString CheckedResId(TIntfDbOp &db, const QString &resId)
{
    const QString id = resId.trimmed();
    if (id.isEmpty())
        Refuse(db, QStringLiteral("库存记账失败：材料编号为空。"));
    return id;
}

// The four key parts go through KeyText or are already trimmed, because the conflict clause finds
// the stored batch only when they match exactly. QUANTITY starts with the signed change, while
// ORGQTY takes info.Quantity, not the quantity argument.
void UpsertBatch(TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &proNo,
                 const QString &resId, double quantity, TStockDirection dir)
{
    const QString batchNo = info.BatchNo.trimmed().isEmpty() ? DefaultBatchNo() : KeyText(info.BatchNo);
    const TQtyChange change = QtyChange(QStringLiteral("tbBatchStock"), quantity, dir);
    // A new batch takes the price, date, starting quantity and document of the movement; a stored one changes its
    // quantity only.
    db.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,RESID,LIBNO,QUANTITY,ORGQTY,PRICE,RECNO,"
                              "RECTYPE,LASTDATE) VALUES (?,?,?,?,?,?,?,?,?,?,?) "
                              "ON CONFLICT (PRONO,BATCHNO,LIBNO,RESID) DO UPDATE SET QUANTITY=") +
                   change.updateExpr,
               {NewObjectID(), KeyText(proNo), batchNo, resId, KeyText(libNo), change.insertValue, info.Quantity,
                info.Price, info.RecNo, info.RecKind, TIntfDbOp::DateTimeParam(MovementDate(db, info.OpDate))});
    // Which line created the batch is settled from the stored documents when the transaction commits.
    SettleBatchAtCommit(db, TBatchKey{KeyText(proNo), batchNo, KeyText(libNo), resId});
}

// The batches of a document are settled when its transaction commits; false (the transaction marked failed)
// when they cannot be read.
bool SettleDocumentBatches(TIntfDbOp &db, const QString &recNo)
{
    // Turns the exception into a return value, so SetRunAccountDate can report failure as false.
    // The mark keeps the failure from being lost with the exception.
    try {
        SettleDocumentBatchesAtCommit(db, recNo);
        return true;
    } catch (const EDatabaseError &) {
        db.MarkTransactionFailed();
        return false;
    }
}

} // namespace

// For 5 this gives 5 on Add and -5 on Subtract. Set gives 0 because its real change depends on the
// stored quantity, which is not known here.
double SignedQuantity(double quantity, TStockDirection dir)
{
    switch (dir) {
    case TStockDirection::Add: return quantity;
    case TStockDirection::Subtract: return -quantity;
    default: return 0;
    }
}

QDateTime MovementDate(TIntfDbOp &db, const QDateTime &opDate)
{
    // The zero date of the old storage (30 December 1899, any time of day) stands for "now" as well.
    if (opDate.isValid() && opDate.date() != QDate(1899, 12, 30))
        return opDate;
    return QDateTime(ServerDate(db), QTime::currentTime());
}

// Unlike the project postings, this one does not look up a default depot; a blank depot is
// refused. PostOpeningStock therefore resolves it beforehand.
bool PostDepotStock(TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &resId,
                    double quantity, TStockDirection dir)
{
    if (!Ready(db))
        return false;
    const QString res = CheckedResId(db, resId);
    const QString lib = libNo.trimmed();
    if (lib.isEmpty())
        Refuse(db, QStringLiteral("库存记账失败：仓库为空。"));
    // The project is recorded in the journal only. The depot stock row is shared by all projects
    // that use the depot.
    WriteJournal(db, QStringLiteral("tbStockRunAccount"), info, lib, KeyText(info.ProNo), res, quantity);
    const TQtyChange change = QtyChange(QStringLiteral("tbStock"), quantity, dir);
    // LASTDATE is the server's day of posting, at midnight, not the date of the movement. A
    // movement backdated by two days has the earlier date in the journal and today's on the stock
    // row.
    db.ExecSQL(QStringLiteral("INSERT INTO tbStock (ID,RESID,QUANTITY,LIBNO,LASTDATE) VALUES (?,?,?,?,?) "
                              "ON CONFLICT (LIBNO,RESID) DO UPDATE SET QUANTITY=") +
                   change.updateExpr + QStringLiteral(",LASTDATE=excluded.LASTDATE"),
               {NewObjectID(), res, change.insertValue, lib, TIntfDbOp::DateTimeParam(ServerDate(db).startOfDay())});
    return true;
}

QString ProjectDefaultDepot(TIntfDbOp &db, const QString &proNo)
{
    if (proNo.trimmed().isEmpty() || !db.IsConnected() || !db.TableExists(QStringLiteral("tbProjectInfo")))
        return {};
    // Several rows may share a project number. Those whose DISABLE is 0 or NULL sort first, so an
    // active project's depot is preferred.
    return db
        .QueryValue(QStringLiteral("SELECT LIBNO FROM tbProjectInfo WHERE PRONO=? ORDER BY COALESCE(DISABLE,0)"),
                    {proNo})
        .toString()
        .trimmed();
}

namespace {

// The depot of a project movement: the one given, else the project's default depot.
QString ProjectDepot(TIntfDbOp &db, const QString &libNo, const QString &proNo)
{
    QString lib = libNo.trimmed();
    if (lib.isEmpty())
        lib = ProjectDefaultDepot(db, proNo);
    if (lib.isEmpty())
        Refuse(db, QStringLiteral("库存记账失败：仓库为空，项目也没有默认仓库。"));
    return lib;
}

} // namespace

// Writes no journal row. The project may be blank, as for opening stock, but then the depot must
// be given, because there is no project to take a default from.
bool PostBatchStock(TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &proNo,
                    const QString &resId, double quantity, TStockDirection dir)
{
    if (!Ready(db))
        return false;
    const QString res = CheckedResId(db, resId);
    UpsertBatch(db, info, ProjectDepot(db, libNo, proNo), KeyText(proNo), res, quantity, dir);
    return true;
}

// Writes the journal, the batch and the project stock row with the same quantity and direction.
// For Add and Subtract this keeps the project stock in step with the sum of its batches, from
// which a rebuild derives it.
bool PostProjectStock(TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &proNo,
                      const QString &resId, double quantity, TStockDirection dir)
{
    if (!Ready(db))
        return false;
    const QString res = CheckedResId(db, resId);
    const QString pro = proNo.trimmed();
    if (pro.isEmpty())
        Refuse(db, QStringLiteral("库存记账失败：项目为空。"));
    // Resolved once and passed on, so that the three rows name the same depot.
    const QString lib = ProjectDepot(db, libNo, pro);
    WriteJournal(db, QStringLiteral("tbProStockRunAccount"), info, lib, pro, res, quantity);
    UpsertBatch(db, info, lib, pro, res, quantity, dir);
    const TQtyChange change = QtyChange(QStringLiteral("tbProStock"), quantity, dir);
    db.ExecSQL(
        QStringLiteral("INSERT INTO tbProStock (ID,RESID,QUANTITY,LIBNO,PRONO,WARNQTY,LIMITQTY,PREPAREADDQTY,"
                       "LASTDATE) VALUES (?,?,?,?,?,0,0,0,?) "
                       "ON CONFLICT (LIBNO,RESID,PRONO) DO UPDATE SET QUANTITY=") +
            change.updateExpr + QStringLiteral(",LASTDATE=excluded.LASTDATE"),
        {NewObjectID(), res, change.insertValue, lib, pro, TIntfDbOp::DateTimeParam(ServerDate(db).startOfDay())});
    return true;
}

// The project side runs first, and the depot side is posted only if it succeeded. Both must share
// the caller's transaction, since a failure in the second leaves the first already written.
bool PostOpeningStock(TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &proNo,
                      const QString &resId, double quantity, TStockDirection dir)
{
    // The choice is made on info.ProNo, whereas the posting itself books on the proNo argument.
    // Without a project the batch is stored under the empty project key.
    const bool project = info.ProNo.trimmed().isEmpty()
                             ? PostBatchStock(db, info, libNo, QString(), resId, quantity, dir)
                             : PostProjectStock(db, info, libNo, proNo, resId, quantity, dir);
    if (!project)
        return false;
    QString lib = libNo.trimmed();
    // Repeats the lookup made on the project side, so both sides book on the same depot. A blank
    // depot without a project never gets here, as PostBatchStock has refused it.
    if (lib.isEmpty() && !info.ProNo.trimmed().isEmpty())
        lib = ProjectDefaultDepot(db, proNo);
    return PostDepotStock(db, info, lib, resId, quantity, dir);
}

// Replaces the journal time with midnight of the given day. The batches are settled only after
// both updates succeed, because && stops at the first failure.
bool SetRunAccountDate(TIntfDbOp &db, const QString &recNo, const QDate &date)
{
    if (!db.IsConnected() || recNo.trimmed().isEmpty() || !date.isValid())
        return false;
    const QVariant day = TIntfDbOp::DateTimeParam(date.startOfDay());
    return db.ExecBatchSQL(QList<TSqlStatement>{
               {QStringLiteral("UPDATE tbProStockRunAccount SET OPDATE=? WHERE RECNO=?"), {day, recNo}},
               {QStringLiteral("UPDATE tbStockRunAccount SET OPDATE=? WHERE RECNO=?"), {day, recNo}}}) &&
           SettleDocumentBatches(db, recNo);
}

QHash<QString, double> ProjectStockMap(TIntfDbOp &db, const QString &proNo)
{
    QHash<QString, double> map;
    if (proNo.trimmed().isEmpty() || !db.IsConnected())
        return map;
    auto ds = db.OpenQuery(QStringLiteral("SELECT RESID,SUM(QUANTITY) AS QTY FROM tbProStock WHERE PRONO=? "
                                          "GROUP BY RESID"),
                           {proNo}, {{QStringLiteral("QTY"), platform::TFieldType::Float}});
    if (!ds)
        return map;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const double qty = ds->Value(1).toDouble();
        // Tests the sum, not the single rows: 5 in one depot and -5 in another cancel out and
        // leave no entry. A reader should take a missing material as 0, which is what QHash::value
        // returns for it.
        if (qty != 0)
            map.insert(ds->Value(0).toString(), qty);
    }
    return map;
}

// The set does not count its entries, so blocks on one operation must not be nested: the end of
// the inner one would lift the outer one as well.
TPostingBlock::TPostingBlock(TIntfDbOp &db) : m_db(db)
{
    BlockedOps().insert(&db);
}

TPostingBlock::~TPostingBlock()
{
    BlockedOps().remove(&m_db);
}

bool TPostingBlock::Blocked(const TIntfDbOp &db)
{
    // Compares addresses, so postings on another operation object go on as usual.
    return BlockedOps().contains(&db);
}

} // namespace senvara::ledger
