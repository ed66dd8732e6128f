/*
 * Turns the differences of a stock count into batch movements and keeps a share row for each one,
 * so that they can be taken back later. PostCountSave compares the lines with the stored count,
 * reverses what no longer applies, loads the batches and posts only the change of each line.
 * PostCountDeletion reverses all the shares. Both work through TCountPoster, which holds the
 * place, the batches and the running share number, and LoadBatches must run before PostChange.
 * Failures are thrown as EDatabaseError, which ends the posting at that point. The registered
 * kinds give the ledger its readers for stored counts and opening stock.
 */
#include "stock/count/CountPosting.h"

#include "DB/Engine/IntfDbOp.h"
#include "document/DocModules.h"
#include "document/DocPosting.h"
#include "platform/data/DataSet.h"
#include "stock/count/CountTables.h"
#include "ledger/BatchSplit.h"
#include "ledger/MovementKinds.h"
#include "ledger/StockPosting.h"

#include <QSet>

using namespace senvara::db;
using namespace senvara::shell;

namespace senvara::count {

// The filter 1=0 opens the share table without rows, since it serves only to add new ones.
// Numbering goes on from the highest stored SEQ: after 4 the next share gets 5, and a count
// without shares starts at 1 because an empty MAX converts to 0.
TCountPoster::TCountPoster(TIntfDbOp &db, const QString &checkNo, const QString &opUser, const QDateTime &date)
    : m_db(db), m_checkNo(checkNo), m_opUser(opUser), m_date(date),
      m_shares(TIoTable::Create<TCheckShareTable>(&db, QStringLiteral("1=0")))
{
    m_shares->Open();
    m_seq = m_db.QueryValue(QStringLiteral("SELECT MAX(SEQ) FROM tbCheckShare WHERE CHECKNO=?"), {checkNo}).toInt();
}

TCountPoster::~TCountPoster() = default;

// Takes back what a line booked, or the whole count when detailId is empty. Shares are netted by
// line, place, material and batch: +5 and -2 on one batch give 3, so a single movement of -3 is
// posted. Project and depot come from the share rows, so this works before LoadBatches and also
// for a count that has since moved elsewhere.
void TCountPoster::ReverseShares(const QString &detailId, const QString &remark)
{
    QString where = QStringLiteral("CHECKNO=?");
    QVariantList params{m_checkNo};
    if (!detailId.isEmpty()) {
        where += QStringLiteral(" AND DETAILID=?");
        params << detailId;
    }
    // ORDER BY 8 refers to the eighth selected column, MIN(SEQ), so reversals follow the order of
    // the first bookings. Inserting a column before it would change the sort.
    auto rows = m_db.OpenQuery(QStringLiteral("SELECT DETAILID,PRONO,LIBNO,RESID,BATCHNO,SUM(QUANTITY) AS QUANTITY,"
                                              "MAX(PRICE) AS PRICE,MIN(SEQ) AS SEQ FROM tbCheckShare WHERE ") +
                                   where + QStringLiteral(" GROUP BY DETAILID,PRONO,LIBNO,RESID,BATCHNO ORDER BY 8"),
                               params);
    if (!rows)
        throw EDatabaseError(QStringLiteral("读取盘点分摊失败！"));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const double qty = rows->Value(QStringLiteral("QUANTITY")).toDouble();
        // Shares that cancel each other out need no movement, but their rows are still removed by
        // the DELETE below.
        if (IsZeroQuantity(qty))
            continue;
        // The negated quantity is posted with store set to false; otherwise the reversal would add
        // share rows of its own.
        Post(rows->Value(QStringLiteral("DETAILID")).toString(), rows->Value(QStringLiteral("PRONO")).toString(),
             rows->Value(QStringLiteral("LIBNO")).toString(), rows->Value(QStringLiteral("RESID")).toString(),
             rows->Value(QStringLiteral("BATCHNO")).toString(), -qty, rows->Value(QStringLiteral("PRICE")).toDouble(),
             remark, false);
    }
    if (!m_db.ExecSQL(QStringLiteral("DELETE FROM tbCheckShare WHERE ") + where, params))
        throw EDatabaseError(QStringLiteral("删除盘点分摊失败！"));
}

// Sets the place that PostChange posts to and reads the batches of the given materials there.
// Blank and repeated identifiers are dropped. With no identifiers left, or without the batch
// table, the map stays empty and FirstBatch falls back to kDefaultBatchNo.
void TCountPoster::LoadBatches(const QString &proNo, const QString &libNo, const QStringList &resIds)
{
    m_proNo = proNo;
    m_libNo = libNo;
    m_batches.clear();
    QStringList ids;
    for (const QString &id : resIds)
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    if (ids.isEmpty() || !m_db.TableExists(QStringLiteral("tbBatchStock")))
        return;
    QStringList marks;
    QVariantList params{proNo, libNo};
    // Builds one placeholder per material, in step with the parameters after project and depot:
    // two materials give IN (?,?) and four parameters.
    for (const QString &id : ids) {
        marks << QStringLiteral("?");
        params << id;
    }
    auto rows = m_db.OpenQuery(QStringLiteral("SELECT ID,RESID,BATCHNO,QUANTITY,ORGQTY,PRICE,LASTDATE FROM "
                                              "tbBatchStock WHERE PRONO=? AND LIBNO=? AND RESID IN (") +
                                   marks.join(QLatin1Char(',')) + QStringLiteral(")"),
                               params);
    if (!rows)
        throw EDatabaseError(QStringLiteral("读取批次库存失败！"));
    QList<ledger::TBatchRow> batches;
    QHash<QString, double> created; // row identifier -> quantity the batch was created with
    for (rows->First(); !rows->Eof(); rows->Next()) {
        ledger::TBatchRow b;
        b.ID = rows->Value(QStringLiteral("ID")).toString();
        b.ResID = rows->Value(QStringLiteral("RESID")).toString();
        b.LibNo = libNo;
        b.BatchNo = rows->Value(QStringLiteral("BATCHNO")).toString();
        b.Quantity = rows->Value(QStringLiteral("QUANTITY")).toDouble();
        b.Price = rows->Value(QStringLiteral("PRICE")).toDouble();
        b.LastDate = rows->Value(QStringLiteral("LASTDATE")).toDateTime();
        created.insert(b.ID, rows->Value(QStringLiteral("ORGQTY")).toDouble());
        batches << b;
    }
    // the ledger's one batch order: oldest date, then the lower price, then the row
    ledger::SortBatches(batches);
    // Appending in sorted order keeps each material's batches in the ledger's order, which
    // FirstBatch relies on when it takes the first entry.
    for (const ledger::TBatchRow &b : std::as_const(batches))
        m_batches[b.ResID] << TCountBatch{b.BatchNo, b.Quantity, created.value(b.ID), b.Price};
}

QString TCountPoster::FirstBatch(const QString &resId) const
{
    const QVector<TCountBatch> batches = m_batches.value(resId);
    return batches.isEmpty() ? kDefaultBatchNo : batches.first().BatchNo;
}

// Spreads one line's change over the loaded batches and posts each share with its own quantity and
// price. Returns the batch of the first share, or an empty string when nothing was spread; the
// caller then uses FirstBatch.
QString TCountPoster::PostChange(const QString &detailId, const QString &resId, double change, double price)
{
    const QVector<TBatchShare> shares = SpreadCountDifference(m_batches[resId], change, price);
    for (const TBatchShare &s : shares)
        Post(detailId, m_proNo, m_libNo, resId, s.BatchNo, s.Quantity, s.Price, QStringLiteral("盘点分摊"), true);
    return shares.isEmpty() ? QString() : shares.first().BatchNo;
}

// Posts one movement under the count's number and, when store is set, records it as a share. The
// share is written only after the movement has succeeded, because ReverseShares later treats each
// share row as stock that was really moved.
void TCountPoster::Post(const QString &detailId, const QString &proNo, const QString &libNo, const QString &resId,
                        const QString &batchNo, double quantity, double price, const QString &remark, bool store)
{
    const std::optional<ledger::TMovementKind> kind = ledger::FindMovementKind(kCountRecKind);
    if (!kind)
        throw EDatabaseError(QStringLiteral("库存过账失败！"));
    ledger::TMovement m;
    m.ProNo = proNo;
    m.LibNo = libNo;
    m.ResID = resId;
    m.BatchNo = batchNo;
    m.Quantity = quantity;
    m.Price = price;
    m.RecNo = m_checkNo;
    m.OpUser = m_opUser;
    m.OpDate = m_date;
    m.Remark = remark;
    if (!ledger::PostMovement(m_db, *kind, m) || m_db.TransactionFailed())
        throw EDatabaseError(QStringLiteral("库存过账失败！"));
    if (!store)
        return;
    auto *share = m_shares->NewRecordAs<TCheckShare>();
    share->CheckNo = m_checkNo;
    share->DetailID = detailId;
    share->ResID = resId;
    share->ProNo = proNo;
    share->LibNo = libNo;
    share->BatchNo = batchNo;
    share->Quantity = quantity;
    share->Price = price;
    share->Seq = ++m_seq;
    share->OpUser = m_opUser;
    if (!share->Save())
        throw EDatabaseError(QStringLiteral("保存盘点分摊失败！"));
}

// Must run while tbCheck and tbCheckDetail still hold the previous save, because the change is
// measured against those rows. A count not yet stored finds no header row, so its lines are posted
// with their full differences.
void PostCountSave(TIntfDbOp &db, const TCheck &header, const QList<TCheckDetail *> &lines, const QString &opUser)
{
    struct TStored {
        QString ResID;
        double Difference = 0;
    };
    QHash<QString, TStored> stored;
    bool moved = false; // project or depot changed since the last save
    auto old = db.OpenQuery(QStringLiteral("SELECT PRONO,LIBNO FROM tbCheck WHERE ID=?"), {header.ID});
    if (!old)
        throw EDatabaseError(QStringLiteral("读取盘点单失败！"));
    if (!old->IsEmpty()) {
        moved = old->Value(QStringLiteral("PRONO")).toString() != header.ProNo ||
                old->Value(QStringLiteral("LIBNO")).toString() != header.LibNo;
        auto rows = db.OpenQuery(
            QStringLiteral("SELECT ID,RESID,INVENTORYNUM-STOCKNUM AS DIFF FROM tbCheckDetail WHERE CHECKNO=?"),
            {header.CheckNo});
        if (!rows)
            throw EDatabaseError(QStringLiteral("读取盘点明细失败！"));
        for (rows->First(); !rows->Eof(); rows->Next())
            stored.insert(rows->Value(QStringLiteral("ID")).toString(),
                          TStored{rows->Value(QStringLiteral("RESID")).toString(),
                                  rows->Value(QStringLiteral("DIFF")).toDouble()});
    }
    TCountPoster poster(db, header.CheckNo, opUser, header.BeginDate);
    QSet<QString> kept;
    for (const TCheckDetail *line : lines)
        kept.insert(line->ID);
    // After a move to another project or depot everything is taken back at the old place. Clearing
    // the stored differences then makes each line post its full difference at the new one.
    if (moved) {
        poster.ReverseShares(QString());
        stored.clear();
    }
    for (auto it = stored.begin(); it != stored.end();) {
        const TCheckDetail *line = nullptr;
        for (const TCheckDetail *l : lines)
            if (l->ID == it.key())
                line = l;
        // A removed line, or a line that now counts another material, takes back what it booked.
        if (!line || line->ResID != it->ResID) {
            poster.ReverseShares(it.key());
            // Erasing the entry makes the stored difference read as 0 below, so a line with a
            // changed material posts its full difference for the new one.
            it = stored.erase(it);
        } else {
            ++it;
        }
    }
    QStringList resIds;
    for (const TCheckDetail *line : lines)
        resIds << line->ResID;
    // The batches are read after the reversals, so that the spread starts from stock without the
    // shares just taken back.
    poster.LoadBatches(header.ProNo, header.LibNo, resIds);
    for (TCheckDetail *line : lines) {
        // Only the change since the last save is posted. With a book of 10, a count of 8 was
        // stored as -2; counting 7 now gives -3, so the change is -1. An unchanged line gives 0.
        const double change = line->Difference() - stored.value(line->ID).Difference;
        const QString first = poster.PostChange(line->ID, line->ResID, change, line->AvgPrice);
        // A batch number the line already has is kept. An empty one takes the first batch posted
        // to, or the material's first batch when nothing was posted.
        if (line->BatchNo.isEmpty())
            line->BatchNo = first.isEmpty() ? poster.FirstBatch(line->ResID) : first;
    }
    // Runs on each save, even when no difference changed, so that an edited count date is passed
    // on as well.
    if (!ledger::SetRunAccountDate(db, header.CheckNo, header.BeginDate.date()))
        throw EDatabaseError(QStringLiteral("库存过账失败！"));
}

// No batches are loaded here, since the share rows already name the place, batch and quantity to
// take back.
void PostCountDeletion(TIntfDbOp &db, const QString &checkNo, const QString &opUser)
{
    TCountPoster poster(db, checkNo, opUser);
    poster.ReverseShares(QString());
}

void RegisterCountKinds()
{
    using ledger::TMovementKind;
    using ledger::TPostingSides;
    TMovementKind count;
    count.Name = kCountRecKind;
    count.Order = ledger::kind_order::Count;
    count.Tables = {QStringLiteral("tbCheck"), QStringLiteral("tbCheckShare")};
    count.Direction = TStockDirection::Add;
    count.Sides = TPostingSides::DepotAndProject;
    // Reads stored counts back as movements, one per share, dated with the count's BEGINDATE. The
    // join on CHECKNO leaves out shares that have no count header.
    count.Reader = [](const platform::TSqlDialect &) {
        return QStringLiteral("SELECT S.PRONO,S.LIBNO,S.RESID,S.BATCHNO,S.QUANTITY,S.PRICE,C.BEGINDATE AS OPDATE,"
                              "S.CHECKNO AS RECNO,'' AS RECKIND,S.OPUSER,'' AS REMARK FROM tbCheckShare S,tbCheck C "
                              "WHERE S.CHECKNO=C.CHECKNO");
    };
    ledger::RegisterMovementKind(count);

    // Opening stock: the registration's lines in their batch, the entry's rows on the default batch, read back
    // from the stored lines of their document module.
    for (const document::TDocModule module :
         {document::TDocModule::OpeningRegistration, document::TDocModule::OpeningEntry}) {
        const document::TDocModuleRow &row = document::DocModuleRow(module);
        TMovementKind kind;
        kind.Name = row.MovementText();
        kind.Order = ledger::kind_order::Opening;
        kind.Tables = {row.HeaderTable(), row.LineTable()};
        kind.Direction = row.direction;
        kind.Sides = TPostingSides::Opening;
        // The reader keeps a reference to the module's row, so that row has to outlive the
        // registration.
        kind.Reader = [&row](const platform::TSqlDialect &) { return document::StoredLinesReader(row); };
        ledger::RegisterMovementKind(kind);
    }
}

// The opening kinds are removed by the same MovementText they were registered under, so both
// functions must go through the same modules.
void UnregisterCountKinds()
{
    ledger::UnregisterMovementKind(kCountRecKind);
    for (const document::TDocModule module :
         {document::TDocModule::OpeningRegistration, document::TDocModule::OpeningEntry})
        ledger::UnregisterMovementKind(document::DocModuleRow(module).MovementText());
}

} // namespace senvara::count
