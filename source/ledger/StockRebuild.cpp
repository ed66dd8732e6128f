/*
 * Recomputes depot and project stock as sums over the batch rows, and converts stock-in lines
 * without a batch into real batches. A rebuild deletes the selected stock rows and inserts them
 * again inside RunInMaintenance, leaving batches and journals alone. The conversion goes further:
 * it numbers the stock-in lines, moves the matching issues and returns onto those batches and then
 * replays the ledger from the documents. Its order matters, as each step reads what the one before
 * has written. ConvertInLibToBatchStock wraps it with the rights check, the question to the user
 * and the log entry.
 */
#include "ledger/StockRebuild.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "ledger/LedgerTables.h"
#include "ledger/MovementKinds.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "shell/DocumentMan.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QUuid>
#include <algorithm>

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::ledger {

namespace {

// Gives an SQL expression, not a value, so that each row of an INSERT ... SELECT gets its own id.
// Both forms yield 16 upper-case hexadecimal digits; randomblob(8) is 8 bytes at two digits each.
QString NewId(const TSqlDialect &d)
{
    if (d.IsPostgreSQL())
        return QStringLiteral("upper(substr(replace(gen_random_uuid()::text,'-',''),1,16))");
    return QStringLiteral("upper(hex(randomblob(8)))");
}

// A bound date-time in a select list (the server types it only from a cast).
QString DateParam(const TSqlDialect &d)
{
    return d.IsPostgreSQL() ? QStringLiteral("CAST(? AS TIMESTAMP)") : QStringLiteral("?");
}

QVariant ServerDay(TIntfDbOp &db)
{
    return TIntfDbOp::DateTimeParam(QDate::fromString(db.GetServerDateText(), Qt::ISODate).startOfDay());
}

void Show(const TProgressCallback &progress, const QString &text, bool visible = true)
{
    if (progress)
        progress(text, visible);
}

// Depot stock rows of the depots the condition selects, from every batch in them.
void DeriveDepotStock(TIntfDbOp &db, const QString &where, const QVariantList &params)
{
    // The condition is appended to an existing WHERE, so it must be empty or start with " AND". It
    // is used on tbStock and on tbBatchStock and may name only columns that both have.
    db.ExecSQL(QStringLiteral("DELETE FROM tbStock WHERE 1=1") + where, params);
    // The day comes first because its placeholder stands in the select list, ahead of those in the
    // condition.
    QVariantList insertParams{ServerDay(db)};
    insertParams += params;
    // Batches of 10, -3 and 5 of one material in one depot become a single row of 12, whichever
    // projects they belong to. A material without a batch in the depot has no stock row
    // afterwards. Batches with an empty depot are left out.
    db.ExecSQL(QStringLiteral("INSERT INTO tbStock (ID,RESID,QUANTITY,LIBNO,LASTDATE) SELECT ") + NewId(db.Dialect()) +
                   QStringLiteral(",RESID,SUM(QUANTITY),LIBNO,") + DateParam(db.Dialect()) +
                   QStringLiteral(" FROM tbBatchStock WHERE LIBNO<>''") + where +
                   QStringLiteral(" GROUP BY LIBNO,RESID"),
               insertParams);
}

// Project stock rows of the projects the condition selects, from their batches.
void DeriveProjectStock(TIntfDbOp &db, const QString &where, const QVariantList &params)
{
    // The condition follows the same rules as in DeriveDepotStock: empty or starting with " AND",
    // with columns found in both tables.
    db.ExecSQL(QStringLiteral("DELETE FROM tbProStock WHERE 1=1") + where, params);
    QVariantList insertParams{ServerDay(db)};
    insertParams += params;
    // Groups by project, depot and material, the same three columns on which PostProjectStock
    // resolves its conflicts, so later postings find these rows. The warning, limit and prepared
    // quantities start at 0 in the new rows.
    db.ExecSQL(QStringLiteral("INSERT INTO tbProStock (ID,RESID,QUANTITY,LIBNO,PRONO,WARNQTY,LIMITQTY,PREPAREADDQTY,"
                              "LASTDATE) SELECT ") +
                   NewId(db.Dialect()) + QStringLiteral(",RESID,SUM(QUANTITY),LIBNO,PRONO,0,0,0,") +
                   DateParam(db.Dialect()) + QStringLiteral(" FROM tbBatchStock WHERE PRONO<>''") + where +
                   QStringLiteral(" GROUP BY PRONO,LIBNO,RESID"),
               insertParams);
}

const char kDepotFailure[] = "重算库存失败：";
const char kProjectFailure[] = "重算工程库存失败：";

} // namespace

// The empty condition selects all depots. Only the sums are made anew, so a wrong batch quantity
// is carried into the result.
bool RebuildDepotStock(TIntfDbOp &db, const TProgressCallback &progress, QString *error)
{
    Show(progress, QStringLiteral("开始重算库存，请停止操作电脑。。。"));
    return RunInMaintenance(db, QString::fromUtf8(kDepotFailure), error, [&] { DeriveDepotStock(db, QString(), {}); });
}

// The unnamed text parameter is ignored: the stock of all projects is rebuilt.
// RebuildProjectStockForProject limits the work to one.
bool RebuildProjectStock(TIntfDbOp &db, const QString &, const TProgressCallback &progress, QString *error)
{
    Show(progress, QStringLiteral("开始重算工程库存，请停止操作电脑。。。"));
    return RunInMaintenance(db, QString::fromUtf8(kProjectFailure), error,
                            [&] { DeriveProjectStock(db, QString(), {}); });
}

// Ignores its second text as well. A depot stock row covers all projects together, so it can only
// be summed over the whole depot.
bool RebuildDepotStockForProject(TIntfDbOp &db, const QString &libNo, const QString &,
                                 const TProgressCallback &progress, QString *error)
{
    Show(progress, QStringLiteral("开始重算库存，请停止操作电脑。。。"));
    return RunInMaintenance(db, QString::fromUtf8(kDepotFailure), error,
                            [&] { DeriveDepotStock(db, QStringLiteral(" AND LIBNO=?"), {libNo.trimmed()}); });
}

// A blank project number inserts nothing, because the derivation takes only batches whose project
// is not empty.
bool RebuildProjectStockForProject(TIntfDbOp &db, const QString &proNo, const TProgressCallback &progress,
                                   QString *error)
{
    Show(progress, QStringLiteral("开始重算工程库存，请停止操作电脑。。。"));
    return RunInMaintenance(db, QString::fromUtf8(kProjectFailure), error,
                            [&] { DeriveProjectStock(db, QStringLiteral(" AND PRONO=?"), {proNo.trimmed()}); });
}

// ---- conversion of stock-in lines into batches ----------------------------------------------------------------

namespace {

// Lines that carry no batch of their own.
QString Unbatched(const QString &column)
{
    // Contains one placeholder, to which the caller must bind DefaultBatchNo(). The outer brackets
    // are needed because callers join it with AND, which binds tighter than OR.
    return QStringLiteral("(") + column + QStringLiteral(" IS NULL OR TRIM(") + column + QStringLiteral(")='' OR ") +
           column + QStringLiteral("=?)");
}

// Whether the recalculation replays stock-in documents (a registered kind reads tbInLib).
bool StockInsReplayed()
{
    for (const TMovementKind &kind : MovementKinds())
        for (const QString &table : kind.Tables)
            if (table.compare(QStringLiteral("tbInLib"), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// The stock-in documents with lines to convert.
QStringList UnbatchedStockIns(TIntfDbOp &db)
{
    // Stays empty when a table is missing or the query gives no data set, which callers read as
    // nothing to convert. A document appears once however many such lines it has.
    QStringList docs;
    if (!db.TableExists(QStringLiteral("tbInLib")) || !db.TableExists(QStringLiteral("tbInLibDetail")))
        return docs;
    auto ds = db.OpenQuery(QStringLiteral("SELECT DISTINCT H.INLIBNO FROM tbInLib H, tbInLibDetail D WHERE H.KIND=1 "
                                          "AND D.INLIBNO=H.INLIBNO AND ") +
                               Unbatched(QStringLiteral("D.BATCHNO")) + QStringLiteral(" ORDER BY H.INLIBNO"),
                           {DefaultBatchNo()});
    if (ds)
        for (ds->First(); !ds->Eof(); ds->Next())
            docs << ds->Value(QStringLiteral("INLIBNO")).toString();
    return docs;
}

void Exec(TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    // Turns a false result into an exception, so a failed write ends the conversion instead of
    // leaving quantities half moved.
    if (!db.ExecSQL(sql, params))
        throw EDatabaseError(QStringLiteral("写入批次失败！"), sql);
}

// The issues and the returns to store booked on the default batch of a material and depot whose stock-ins were
// given batches (docs) follow them there, in the order of the documents' dates: an issue takes from the oldest of
// those batches that still holds stock (a line larger than what is left is split, the rest a copy of the line that
// the next batches take), a return goes back into the batch the last issue took from. What the batches cannot
// cover stays on the default batch.
void MoveUnbatchedIssues(TIntfDbOp &db, const QStringList &docs)
{
    // Besides saving work, the empty test is needed for the query below, whose IN list would
    // otherwise have no entry.
    if (docs.isEmpty() || !db.TableExists(QStringLiteral("tbOutLib")) ||
        !db.TableExists(QStringLiteral("tbOutLibDetail")))
        return;
    // Quantities are doubles, so a remainder may miss 0 by a hair: 0.3 less 0.1 less 0.2 gives
    // about -2.8e-17. Amounts up to this limit count as used up.
    constexpr double kNothing = 1e-9;
    struct TBatch {
        QString no;
        double left = 0;
    };
    // Builds a text such as "P1|K1|M5". Both queries below must therefore return PRONO, LIBNO and
    // RESID under these names, or stock-ins and issues would not meet.
    const auto key = [](TDataSet &ds) -> QString {
        return ds.Value(QStringLiteral("PRONO")).toString().trimmed() + QLatin1Char('|') +
               ds.Value(QStringLiteral("LIBNO")).toString().trimmed() + QLatin1Char('|') +
               ds.Value(QStringLiteral("RESID")).toString().trimmed();
    };
    // by project, depot and material, the oldest stock-in first
    QHash<QString, QList<TBatch>> batches;
    QVariantList params;
    QStringList marks;
    for (const QString &doc : docs) {
        params << doc;
        marks << QStringLiteral("?");
    }
    // Takes every line of the converted documents, including those that already had a batch of
    // their own. It relies on the new batch numbers being stored already.
    auto in =
        db.OpenQuery(QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.BATCHNO, H.INLIBNO, SUM(D.QUANTITY) AS Q "
                                    "FROM tbInLib H, tbInLibDetail D WHERE D.INLIBNO=H.INLIBNO AND H.INLIBNO IN (") +
                         marks.join(QLatin1Char(',')) +
                         QStringLiteral(") GROUP BY H.PRONO, D.LIBNO, D.RESID, D.BATCHNO, H.INLIBNO "
                                        "ORDER BY H.INLIBNO"),
                     params);
    if (!in)
        throw EDatabaseError(QStringLiteral("读取入库批次失败！"));
    for (in->First(); !in->Eof(); in->Next())
        batches[key(*in)].append(
            {in->Value(QStringLiteral("BATCHNO")).toString(), in->Value(QStringLiteral("Q")).toDouble()});
    in.reset();
    // the rest of a split line: a copy of it with its own id, quantity and batch
    QStringList columns, copied;
    {
        // Matches no row and is opened for its field list only. Taking the columns from the table
        // lets a copied line keep fields that this code does not know.
        auto shape = db.OpenQuery(QStringLiteral("SELECT * FROM tbOutLibDetail WHERE 1=0"));
        if (!shape)
            throw EDatabaseError(QStringLiteral("读取领料明细失败！"));
        for (const TFieldDef &f : shape->FieldDefs()) {
            // Upper case, because the databases may report names in different case and the
            // comparisons below are exact.
            const QString c = f.Name.toUpper();
            columns << c;
            copied << (c == QLatin1String("ID") || c == QLatin1String("QUANTITY") || c == QLatin1String("BATCHNO")
                           ? QStringLiteral("?")
                           : c);
        }
    }
    // Line number and id settle the order within a document, so equal data is always shared out in
    // the same way.
    auto lines = db.OpenQuery(QStringLiteral("SELECT D.ID, H.PRONO, H.KIND, D.LIBNO, D.RESID, D.QUANTITY FROM "
                                             "tbOutLib H, tbOutLibDetail D WHERE D.OUTLIBNO=H.OUTLIBNO AND ") +
                                  Unbatched(QStringLiteral("D.BATCHNO")) +
                                  QStringLiteral(" ORDER BY H.OUTLIBDATE, H.OUTLIBNO, D.SEQ, D.ID"),
                              {DefaultBatchNo()});
    if (!lines)
        throw EDatabaseError(QStringLiteral("读取领料明细失败！"));
    const QString copy = QStringLiteral("INSERT INTO tbOutLibDetail (") + columns.join(QLatin1Char(',')) +
                         QStringLiteral(") SELECT ") + copied.join(QLatin1Char(',')) +
                         QStringLiteral(" FROM tbOutLibDetail WHERE ID=?");
    // Binds its values in the order of the columns, matching the placeholders in the select list,
    // with the source id last for the WHERE. The copy starts on the default batch, so it is
    // already right if no further batch can take it.
    const auto copyOf = [&](const QString &from, const QString &id, double qty) {
        QVariantList p;
        for (const QString &c : columns)
            if (c == QLatin1String("ID"))
                p << id;
            else if (c == QLatin1String("QUANTITY"))
                p << qty;
            else if (c == QLatin1String("BATCHNO"))
                p << DefaultBatchNo();
        Exec(db, copy, p << from);
    };
    const QString setBatch = QStringLiteral("UPDATE tbOutLibDetail SET BATCHNO=?, QUANTITY=? WHERE ID=?");
    // read whole before any line is written
    struct TOutLine {
        QString key, id;
        double qty = 0;
        bool isReturn = false;
    };
    QList<TOutLine> outLines;
    for (lines->First(); !lines->Eof(); lines->Next())
        outLines.append({key(*lines), lines->Value(QStringLiteral("ID")).toString(),
                         lines->Value(QStringLiteral("QUANTITY")).toDouble(),
                         lines->Value(QStringLiteral("KIND")).toInt() == 2});
    lines.reset();
    // For each key, the batch from which the latest issue took stock, which is where a following
    // return goes.
    QHash<QString, QString> lastTaken;
    for (const TOutLine &line : outLines) {
        const QString &k = line.key;
        auto found = batches.find(k);
        if (found == batches.end())
            continue;
        QString id = line.id;
        double qty = line.qty;
        // A return is never split. Without an earlier issue in this run it stays on the default
        // batch; otherwise its quantity is added to what is left there, so later issues can take
        // it again.
        if (line.isReturn) {
            const QString batch = lastTaken.value(k);
            if (batch.isEmpty())
                continue;
            for (TBatch &b : found.value())
                if (b.no == batch)
                    b.left += qty;
            Exec(db, setBatch, {batch, qty, id});
            continue;
        }
        // With 4 left in batch A and 10 in B, an issue of 6 becomes a line of 4 on A and a copied
        // line of 2 on B, leaving 0 and 8. The reference matters: what is left must carry over to
        // the next line. An issue of 0 or less is not touched.
        for (TBatch &b : found.value()) {
            if (qty <= kNothing)
                break;
            if (b.left <= kNothing)
                continue;
            const double part = std::min(qty, b.left);
            if (part < qty - kNothing) {
                const QString rest = QUuid::createUuid().toString(QUuid::Id128).left(16).toUpper();
                copyOf(id, rest, qty - part);
                Exec(db, setBatch, {b.no, part, id});
                // From here on the loop works on the copy, so the next batch is written to the
                // rest and not to the part already placed.
                id = rest;
            } else {
                // Writes the full quantity rather than part, so a difference within the tolerance
                // is not cut off the line.
                Exec(db, setBatch, {b.no, qty, id});
            }
            b.left -= part;
            qty -= part;
            lastTaken[k] = b.no;
        }
    }
}

} // namespace

// Returns the number of documents converted, 0 when there is nothing to do and -1 on failure. The
// error text is optional, hence the null checks.
int ConvertUnbatchedStockIns(TIntfDbOp &db, const TProgressCallback &progress, QString *error)
{
    if (!db.IsConnected()) {
        if (error)
            *error = QStringLiteral("数据库未连接。");
        return -1;
    }
    // Checked before maintenance starts, so an ordinary call with nothing to convert does not
    // disturb other work.
    if (UnbatchedStockIns(db).isEmpty())
        return 0;
    // The conversion ends with a replay of the documents. If no registered kind reads the
    // stock-ins, that replay would not bring them back, so the run is refused before anything is
    // written.
    if (!StockInsReplayed()) {
        if (error)
            *error = QStringLiteral("入库单模块未加载，不能转化入库批次。");
        return -1;
    }
    int converted = 0;
    const bool ok = RunInMaintenance(db, QStringLiteral("入库转化到批次库存失败："), error, [&] {
        // Read again under the lock: another client may have given a document its batch meanwhile.
        const QStringList docs = UnbatchedStockIns(db);
        const QString stem =
            QDate::fromString(db.GetServerDateText(), Qt::ISODate).toString(QStringLiteral("yyyyMMdd"));
        for (const QString &doc : docs) {
            Show(progress, QStringLiteral("转化入库单 ") + doc + QStringLiteral("。。。"));
            // One number per document: its unbatched lines share it, while lines with a batch of
            // their own keep theirs.
            const QString batchNo = ReserveNextRecNo(db, stem);
            db.ExecSQL(QStringLiteral("UPDATE tbInLibDetail SET BATCHNO=? WHERE INLIBNO=? AND ") +
                           Unbatched(QStringLiteral("BATCHNO")),
                       {batchNo, doc, DefaultBatchNo()});
            ++converted;
        }
        // Has to follow the loop, since it reads the new batch numbers from the stock-in lines,
        // and precede the replay, which must see the issues on their final batches.
        MoveUnbatchedIssues(db, docs);
        // Every batch, journal and stock row follows the documents again.
        ReplayLedger(db, QString(), progress);
    });
    // The counter is dropped after a failure, because it may have been raised before the run broke
    // off.
    return ok ? converted : -1;
}

// Returns true only after a completed conversion. A missing right, nothing to convert and a
// declined question all give false, as an error does, so the caller cannot tell them apart by the
// result.
bool ConvertInLibToBatchStock(shell::TDocumentMan &workspace, const TProgressCallback &progress)
{
    TIntfDbOp *db = workspace.DbOp();
    const organisation::TSysUser *user = workspace.LoggedInUser();
    if (!db || !user)
        return false;
    if (!organisation::IsRightHeld(user->Permission, ConvertInLibRight())) {
        HintBox(QStringLiteral("您没有入库转化到批次库存的权限！"));
        return false;
    }
    // Counted for the question only. The conversion reads the documents again, so the number
    // reported at the end may differ.
    const int docs = UnbatchedStockIns(*db).size();
    if (docs == 0) {
        HintBox(QStringLiteral("没有需要转化的入库明细！"));
        return false;
    }
    if (AskDestructive(QStringLiteral("将为%1张入库单中没有批次的明细生成新的批次号，并按单据重算全部库存。\n"
                                      "是否继续？")
                           .arg(docs)) != mrYes)
        return false;
    QString error;
    const int converted = ConvertUnbatchedStockIns(*db, progress, &error);
    // Hides the progress display before either message box opens, after success and failure alike.
    Show(progress, QString(), false);
    if (converted < 0) {
        ErrorBox(error);
        return false;
    }
    workspace.WriteLog(QStringLiteral("入库转化到批次库存"), QStringLiteral("入库转化到批次库存"),
                       QStringLiteral("转化入库单%1张").arg(converted));
    HintBox(QStringLiteral("成功!"));
    return true;
}

} // namespace senvara::ledger
