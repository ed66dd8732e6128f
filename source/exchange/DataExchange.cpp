/*
 * Moves rows between the local database and a remote server in both directions, with one request
 * per basic table and one batch request for the document tables. A download asks for everything or
 * for what follows the table's smallest MARK, then matches the rows to local ones and writes them
 * in a transaction. An upload collects unmarked or later marked rows, sends them, and marks them
 * only once the server has reported success. Usable has to come first for a table, because it adds
 * the MARK column that the later queries read. Results, failures and cancellation gather in a
 * TExchangeReport handed down through the calls.
 */
#include "exchange/DataExchange.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RecNo.h"
#include "ledger/StockRecalc.h"
#include "middleware/Parcel.h"
#include "middleware/TaskCalls.h"
#include "platform/data/DataSet.h"

#include <QSet>

namespace senvara::exchange {

using namespace senvara::platform;
using db::EDatabaseError;
using middleware::TParcel;

namespace {

// The server's ErrorList has to equal this text exactly for an upload to count as accepted; any
// other text leaves the rows unmarked.
const QString kSucceeded = QStringLiteral("成功");
const QString kModule = QStringLiteral("DataExchange");

// Builds the field names of batch items: Numbered("Table", 3) gives "Table3". Items count from 1,
// in requests and answers alike.
QByteArray Numbered(const char *name, int n)
{
    return QByteArray(name) + QByteArray::number(n);
}

// Whatever leaves a piece of work early (a database error or any other exception), the transaction it opened
// here does not stay open: it is rolled back. A transaction that was open before is the caller's.
class TRollbackOnExit {
public:
    // Whether a transaction was already open is noted at construction, so the guard has to be
    // created before BeginTrans; created after it, it would take the new transaction for the
    // caller's and leave it open.
    explicit TRollbackOnExit(db::TIntfDbOp &db) : m_db(db), m_outer(db.InTransaction()) {}
    ~TRollbackOnExit()
    {
        // This runs on normal exit as well, after a commit, not only when an exception passes
        // through.
        if (!m_outer)
            ledger::RollbackQuietly(m_db);
    }
    // A copy would roll back a second time, so copying is ruled out.
    TRollbackOnExit(const TRollbackOnExit &) = delete;
    TRollbackOnExit &operator=(const TRollbackOnExit &) = delete;

private:
    db::TIntfDbOp &m_db;
    bool m_outer;
};

// Reads the first column of every row as text. A query that yields no data set is raised as an
// error, so a caller cannot mistake a failure for an empty list.
QStringList Texts(db::TIntfDbOp &db, const QString &sql)
{
    QStringList out;
    std::unique_ptr<TDataSet> ds = db.OpenQuery(sql);
    if (!ds)
        throw EDatabaseError(QStringLiteral("查询失败。"), sql);
    for (ds->First(); !ds->Eof(); ds->Next())
        out << ds->Value(0).toString();
    return out;
}

// The documents here that a download must not write over: approved (AUDITSTATUS not 0) or named by payment lines.
struct TFrozenDocs {
    // IDs are kept as text and are consulted for header rows only; lines are checked through their
    // document number.
    QSet<QString> ids;   // of the header rows
    // Serves both as the lookup for incoming rows and as the bound values of the NOT IN list in a
    // full download.
    QStringList numbers; // their document numbers
};

} // namespace

// The order here is the order of processing and of the progress steps. With no key field, these
// rows are matched by ID alone.
const QList<TExchangeTable> &BasicDataTables()
{
    static const QList<TExchangeTable> tables = {
        {"TBDEPARTINDEX", nullptr, false}, {"TBLIBINFO", nullptr, false},    {"TBRESINDEX", nullptr, false},
        {"TBRESOURCE", nullptr, false},    {"TBSTAFFINDEX", nullptr, false}, {"TBSUPPLIERSINDEX", nullptr, false},
        {"TBSUPPLIERS", nullptr, false},   {"TBSYSLOG", nullptr, false},
    };
    return tables;
}

// Order matters: a header table stands before its line tables and the first entry is a header,
// because MergeDocuments assigns lines to the last header it passed. tbInLib, for example, is
// followed by both tbInLibDetail and tbInLibFee.
const QList<TExchangeTable> &DocumentTables()
{
    static const QList<TExchangeTable> tables = {
        {"TBBUDGETPLAN", "PLANNO", false},
        {"TBBUDGETPLANDETAIL", "PLANNO", true},
        {"TBPURCHASEPLAN", "PLANNO", false},
        {"TBPURCHASEPLANDETAIL", "PLANNO", true},
        {"TBPURCHASECONTRACT", "CONTRACTNO", false},
        {"TBPURCHASECONTRACTDETAIL", "CONTRACTNO", true},
        {"tbInLib", "InLibNo", false},
        {"tbInLibDetail", "InLibNo", true},
        {"tbInLibFee", "InLibNo", true},
        {"tbOutLib", "OutLibNo", false},
        {"tbOutLibDetail", "OutLibNo", true},
        {"tbAllocation", "AllocationNo", false},
        {"tbAllocationDetail", "AllocationNo", true},
        {"tbDirectInOut", "InOutNo", false},
        {"tbDirectInOutDetail", "InOutNo", true},
        {"tbLoss", "RECNO", false},
        {"tbLossDetail", "RECNO", true},
        {"tbPayRec", "PayRecNo", false},
        {"tbPayRecDetail", "PayRecNo", true},
        {"tbPayAdvances", "RecNo", false},
        {"tbCheck", "CheckNo", false},
        {"tbCheckDetail", "CheckNo", true},
        {"tbProjectInfo", "ProNo", false},
    };
    return tables;
}

// The sections are independent and can appear together, since some tables may succeed while others
// fail or keep documents. The final trim drops the line break left by the last section.
QString TExchangeReport::Text() const
{
    QString text;
    if (cancelled)
        text += QStringLiteral("数据交换已取消。\r\n");
    if (!done.isEmpty())
        text += QStringLiteral("已交换（行数）：\r\n") + done.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    if (!kept.isEmpty())
        text += QStringLiteral("已审核或已付款，本机单据未被覆盖：\r\n") + kept.join(QStringLiteral("\r\n")) +
                QStringLiteral("\r\n");
    if (!failed.isEmpty())
        text += QStringLiteral("未完成：\r\n") + failed.join(QStringLiteral("\r\n"));
    if (text.isEmpty())
        text = QStringLiteral("没有需要交换的数据。");
    return text.trimmed();
}

// Both operations are held by reference and have to outlive this object.
TDataExchange::TDataExchange(db::TIntfDbOp &local, db::TIntfDbOp &remote) : m_local(local), m_remote(remote) {}

// With no callback set, the exchange simply goes on. A refusal is recorded in the report here, so
// callers only have to stop.
bool TDataExchange::Step(int done, int total, const QString &table, TExchangeReport &report)
{
    if (OnProgress && !OnProgress(done, total, table)) {
        report.cancelled = true;
        return false;
    }
    return true;
}

void TDataExchange::PutHeader(TParcel &in) const
{
    in.PutString("ModuleType", QStringLiteral("QRTM"));
    in.PutString("ModuleName", kModule);
}

// More than a test: a table with an ID but no MARK column gets that column here. Call it before
// LocalMark or PendingRows, whose SQL names MARK.
bool TDataExchange::Usable(const QString &table)
{
    if (!m_local.TableExists(table))
        return false;
    const QStringList columns = m_local.TableColumns(table);
    // Without an ID neither the merge nor the marking of sent rows could address a row.
    if (!columns.contains(QStringLiteral("ID"), Qt::CaseInsensitive))
        return false;
    if (!columns.contains(QStringLiteral("MARK"), Qt::CaseInsensitive)) {
        db::TIntfDbOp::TSchemaChange change(m_local);
        m_local.ExecSQL(
            m_local.Dialect().AddColumnSql(table, QStringLiteral("MARK"), m_local.Dialect().ColumnType(ckInteger, 0)),
            true);
    }
    return true;
}

// MIN passes over NULL, so rows waiting for upload do not lower the result: marks 5, 7 and NULL
// give 5. An empty table, or one with no marked rows, gives NULL and thus 0.
int TDataExchange::LocalMark(const QString &table)
{
    return m_local.QueryValue(QStringLiteral("SELECT MIN(MARK) FROM ") + table).toInt();
}

// The mark goes both ways: action 2 sends it as the starting point, and actions 1 and 2 replace it
// with the answer's batch mark. Action 3 leaves both the mark and the data set as they were, which
// UploadBasicData relies on when it marks the sent rows afterwards.
bool TDataExchange::ExchangeTable(const QString &tableName, TDataSet &dataSet, int &mark, int actionType,
                                  QString &error)
{
    if (tableName.trimmed().isEmpty())
        return false;
    TParcel in, out;
    PutHeader(in);
    in.PutString("TableName", tableName);
    in.PutInteger("ActionType", actionType);
    if (actionType == 2)
        in.PutInteger("MARK", mark);
    if (actionType == 3)
        in.PutDataSet("UploadDataSet", dataSet);
    if (!m_remote.CallRemoteModule(kModule, &in, error, &out))
        return false;
    // An upload's answer carries only a verdict, so this branch returns before the data set and
    // mark are read.
    if (actionType == 3) {
        if (out.GetString("ErrorList") == kSucceeded)
            return true;
        error = middleware::NodeText(out.GetString("ErrorList"));
        return false;
    }
    QString tooLarge;
    // An answer without a data set is no failure: the set is closed and the call still succeeds,
    // which is why DownloadBasicData tests Active() before merging. Only a set reported as too
    // large fails, and then the caller's mark stays unchanged.
    if (!out.GetDataSet("DataSet", dataSet, &tooLarge)) {
        dataSet.Close(); // nothing came, or more than the client holds
        if (!tooLarge.isEmpty()) {
            error = tooLarge;
            return false;
        }
    }
    mark = out.GetInteger("Mark");
    return true;
}

// Tries up to three steps per row: update by ID, update by document number, insert. The result
// counts rows updated or inserted, not those skipped.
int TDataExchange::MergeRows(const QString &table, TDataSet &source, int batchMark, const char *keyField,
                             const std::function<bool(TDataSet &row)> &skip)
{
    const QStringList local = m_local.TableColumns(table);
    QStringList columns;
    QList<int> fields;
    for (int i = 0; i < source.FieldCount(); ++i) {
        const QString name = source.FieldDefs()[size_t(i)].Name;
        // Only columns known on both sides are written, so the two schemas may differ. The
        // source's own MARK is left out because batchMark is written instead. The lookup uses
        // upper-case names and so relies on TableColumns returning them that way.
        if (name.compare(QLatin1String("MARK"), Qt::CaseInsensitive) != 0 && local.contains(name.toUpper())) {
            columns << name;
            fields << i;
        }
    }
    const QString key = keyField ? QString::fromLatin1(keyField) : QString();
    // Matching by number needs the key column on both sides; otherwise a row not found by ID is
    // inserted.
    const bool byKey = !key.isEmpty() && local.contains(key.toUpper()) && source.FindField(key) >= 0;
    int merged = 0;
    for (source.First(); !source.Eof(); source.Next()) {
        if (skip && skip(source))
            continue;
        QStringList sets;
        QVariantList values;
        for (int k = 0; k < columns.size(); ++k) {
            const TField f = source.Fields(fields[k]);
            if (f.DataType() == TFieldType::Blob && (f.IsNull() || f.AsBytes().isEmpty()))
                continue; // a picture the server does not have stays as it is here
            sets << columns[k] + QStringLiteral("=?");
            values << f.AsVariant();
        }
        // MARK comes last in the SET list, and its value last before the WHERE value, so that the
        // positional parameters line up.
        sets << QStringLiteral("MARK=?");
        values << batchMark;
        const QVariant id = source.Value(QStringLiteral("ID"));
        // The number of changed rows doubles as the existence test: 0 means that no local row has
        // this ID.
        int changed = m_local.ExecSQLRows(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                                              sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ID=?"),
                                          values + QVariantList{id});
        // A header not found by ID: the same document under another ID, when its number names exactly one.
        if (changed == 0 && byKey) {
            const QVariant number = source.Value(key);
            // The number has to be unique here, since otherwise the update would overwrite several
            // documents. The written columns include ID, so the row takes over the sender's: local
            // ID 7 with number A1 and incoming ID 12 with number A1 becomes ID 12, and the next
            // exchange finds it by ID.
            if (m_local
                    .QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + key +
                                    QStringLiteral("=?"),
                                {number})
                    .toInt() == 1)
                changed = m_local.ExecSQLRows(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                                                  sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") + key +
                                                  QStringLiteral("=?"),
                                              values + QVariantList{number});
        }
        if (changed == 0) {
            QVariantList all;
            // The values are gathered anew because the update list may have dropped empty binary
            // fields, while the INSERT names every shared column.
            for (int k = 0; k < columns.size(); ++k)
                all << source.Fields(fields[k]).AsVariant();
            all << batchMark;
            m_local.ExecSQL(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                                columns.join(QLatin1Char(',')) + QStringLiteral(",MARK) VALUES (") +
                                db::BindMarks(int(columns.size()) + 1) + QLatin1Char(')'),
                            all);
        }
        ++merged;
    }
    return merged;
}

// What arrived for one table goes in whole or not at all. Nothing here is deleted: a row the server no longer
// has may be named by documents here, a row never sent still has to go up, and the log only grows.
void TDataExchange::Merge(const QString &table, TDataSet &rows, int mark, TExchangeReport &report)
{
    TRollbackOnExit guard(m_local);
    try {
        m_local.BeginTrans();
        const int n = MergeRows(table, rows, mark);
        // every row taken part in an exchange carries the new batch mark; a row written here and never sent
        // (no mark) stays waiting for the next upload
        m_local.ExecSQL(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET MARK=? WHERE MARK IS NOT NULL"),
                        QVariantList{mark});
        m_local.CommitTrans();
        // Reported only after the commit, so a table that was rolled back never appears as done.
        report.done << table + QStringLiteral(": ") + QString::number(n);
        report.rows += n;
    } catch (const EDatabaseError &e) {
        ledger::RollbackQuietly(m_local);
        report.failed << table + QStringLiteral(": ") + e.message();
    }
}

// With smallest mark 5, rows marked 5 stay behind while rows marked 7 or unmarked are taken. When
// there are none, the result is false and the caller's set is left untouched.
bool TDataExchange::PendingRows(const QString &table, int mark, TDataSet &rows)
{
    std::unique_ptr<TDataSet> found = m_local.OpenQuery(
        QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE MARK IS NULL OR MARK > ?"), {mark});
    if (!found || found->IsEmpty())
        return false;
    // The query's own data set ends with this function, so the rows are copied out.
    rows.CopyFrom(*found);
    return true;
}

// Sent rows get the table's smallest mark, not a new one. That takes them out of the MARK > ? test
// without moving the starting point of the next download: marks 5, 7 and NULL all become 5. Call
// it only after the server has accepted the rows.
void TDataExchange::MarkSent(const QString &table, TDataSet &rows, int mark)
{
    QList<db::TSqlStatement> marks;
    for (rows.First(); !rows.Eof(); rows.Next())
        marks.append({QStringLiteral("UPDATE ") + table + QStringLiteral(" SET MARK=? WHERE ID=?"),
                      {mark, rows.Value(QStringLiteral("ID"))}});
    m_local.ExecBatchSQL(marks);
}

void TDataExchange::EachBasicTable(TExchangeReport &report, const std::function<void(const QString &)> &work)
{
    const QList<TExchangeTable> &tables = BasicDataTables();
    for (int i = 0; i < tables.size(); ++i) {
        const QString table = QString::fromLatin1(tables[i].name);
        // Cancelling ends the loop but keeps what earlier tables already committed.
        if (!Step(i, int(tables.size()), table, report))
            break;
        // One guard per table, so a transaction left open by one table's work cannot run on into
        // the next.
        TRollbackOnExit guard(m_local);
        try {
            if (Usable(table))
                work(table);
        } catch (const EDatabaseError &e) {
            report.failed << table + QStringLiteral(": ") + e.message();
        }
    }
}

TExchangeReport TDataExchange::DownloadBasicData(bool all)
{
    TExchangeReport report;
    EachBasicTable(report, [&](const QString &table) {
        TDataSet rows;
        // The 0 for a full download is only a starting value: action 1 does not send it, and the
        // answer replaces it.
        int mark = all ? 0 : LocalMark(table);
        QString error;
        // When nothing arrives there is no merge and local marks stay put, so the next download
        // asks from the same mark.
        if (!ExchangeTable(table, rows, mark, all ? 1 : 2, error))
            report.failed << table + QStringLiteral(": ") + error;
        else if (rows.Active() && !rows.IsEmpty())
            Merge(table, rows, mark, report);
    });
    return report;
}

TExchangeReport TDataExchange::UploadBasicData()
{
    TExchangeReport report;
    EachBasicTable(report, [&](const QString &table) {
        // This mark both selects the pending rows and is written back to them, so it is read once
        // and kept for the whole pass.
        int mark = LocalMark(table);
        TDataSet rows;
        if (!PendingRows(table, mark, rows))
            return;
        QString error;
        if (!ExchangeTable(table, rows, mark, 3, error)) {
            report.failed << table + QStringLiteral(": ") + error; // sent again next time
            return;
        }
        MarkSent(table, rows, mark);
        report.done << table + QStringLiteral(": ") + QString::number(rows.RecordCount());
        report.rows += rows.RecordCount();
    });
    return report;
}

// Returns the starting item count. Callers raise it before using it, which makes the first item
// number 1, and put ItemCount again with each item.
int TDataExchange::StartBatch(TParcel &in, int actionType) const
{
    PutHeader(in);
    in.PutInteger("ItemCount", 0);
    in.PutInteger("ActionType", actionType);
    return 0;
}

bool TDataExchange::SendBatch(TParcel &in, TParcel &out, TExchangeReport &report)
{
    QString error;
    if (m_remote.CallRemoteModule(kModule, &in, error, &out))
        return true;
    report.failed << error;
    return false;
}

// Items are looked up by table name, so an answer may leave tables out or order them differently
// from the request.
int TDataExchange::AnswerItem(const TParcel &out, const QString &table)
{
    const int answered = out.GetInteger("ItemCount");
    for (int n = 1; n <= answered; ++n)
        if (out.GetString(Numbered("Table", n)).compare(table, Qt::CaseInsensitive) == 0)
            return n;
    return 0;
}

// Asks for all usable document tables in one request, then merges the whole answer in one
// transaction. The request is built and answered before that transaction begins.
TExchangeReport TDataExchange::DownloadDocData(bool all)
{
    TExchangeReport report;
    const QList<TExchangeTable> &tables = DocumentTables();
    TParcel in, out;
    int items = StartBatch(in, all ? 10 : 20);
    try {
        for (const TExchangeTable &t : tables) {
            const QString table = QString::fromLatin1(t.name);
            if (!Usable(table))
                continue;
            in.PutInteger("ItemCount", ++items);
            in.PutString(Numbered("Table", items), table);
            if (!all)
                in.PutInteger(Numbered("Mark", items), LocalMark(table));
        }
    } catch (const EDatabaseError &e) {
        report.failed << e.message();
        return report;
    }
    // A single progress step covers the request, as the server answers for all tables at once; the
    // steps per table follow during the merge.
    if (items == 0 || !Step(0, int(tables.size()), QStringLiteral("全部单据"), report))
        return report;
    if (!SendBatch(in, out, report))
        return report;
    QString error;
    try {
        // Prepared ahead of the merge, which reserves a number for each document that arrives.
        db::EnsureRecNoTable(m_local);
    } catch (const EDatabaseError &e) {
        report.failed << e.message();
        return report;
    }
    // The merge fills a report of its own. Its counts reach the caller's report only after the
    // commit, so rows that were rolled back are not claimed as exchanged.
    TExchangeReport merged;
    const bool committed = ledger::RunInMaintenance(m_local, QStringLiteral("下载业务数据失败："), &error,
                                                    [&] { MergeDocuments(out, all, merged); });
    // Tested before the commit result, because a cancelled merge also ends in an exception and
    // would otherwise be reported as a failure.
    if (merged.cancelled) {
        report.cancelled = true;
        return report; // nothing of it was kept
    }
    if (!committed) {
        report.failed << error;
        return report;
    }
    report.done << merged.done;
    report.kept << merged.kept;
    report.rows += merged.rows;
    return report;
}

// Works through the tables in list order: note which local documents are frozen, clear replaced
// rows in a full download, merge, then reserve the numbers. An exception from any step leaves
// through the caller's transaction.
void TDataExchange::MergeDocuments(const TParcel &out, bool all, TExchangeReport &report)
{
    const QList<TExchangeTable> &tables = DocumentTables();
    // what makes a document here untouchable is read before anything arrives (the payment lines come too)
    QSet<QString> paid;
    // These numbers are compared with the documents of every header table, whatever kind of
    // document the payment line refers to.
    if (m_local.TableExists(QStringLiteral("TBPAYRECDETAIL")) &&
        m_local.TableColumns(QStringLiteral("TBPAYRECDETAIL")).contains(QStringLiteral("RELATIONNO")))
        for (const QString &no :
             Texts(m_local,
                   QStringLiteral("SELECT DISTINCT RELATIONNO FROM TBPAYRECDETAIL WHERE RELATIONNO IS NOT NULL")))
            paid.insert(no);
    QHash<QString, TFrozenDocs> frozen; // by header table
    const TExchangeTable *header = nullptr;
    for (int i = 0; i < tables.size(); ++i) {
        const TExchangeTable &t = tables[i];
        // The header stays current for the line tables that follow it, so they share its frozen
        // documents.
        if (!t.lines)
            header = &t;
        const QString table = QString::fromLatin1(t.name);
        const QString headerTable = QString::fromLatin1(header->name);
        const QString key = QString::fromLatin1(t.keyField);
        // Done even when the answer has no item for the header, because its line tables may still
        // have one and need the frozen numbers.
        if (!t.lines && m_local.TableExists(table)) {
            const QStringList columns = m_local.TableColumns(table);
            TFrozenDocs &f = frozen[headerTable];
            if (columns.contains(key.toUpper())) {
                // A header table without AUDITSTATUS selects a constant 0 in its place, so only
                // payment lines can freeze its documents.
                const bool audited = columns.contains(QStringLiteral("AUDITSTATUS"));
                std::unique_ptr<TDataSet> ds = m_local.OpenQuery(
                    QStringLiteral("SELECT ID, ") + key +
                    (audited ? QStringLiteral(", COALESCE(AUDITSTATUS,0) FROM ") : QStringLiteral(", 0 FROM ")) +
                    table);
                if (!ds)
                    throw EDatabaseError(QStringLiteral("查询失败。"), table);
                for (ds->First(); !ds->Eof(); ds->Next()) {
                    const QString number = ds->Value(1).toString();
                    if (ds->Value(2).toInt() != 0 || paid.contains(number)) {
                        f.ids.insert(ds->Value(0).toString());
                        f.numbers << number;
                    }
                }
            }
        }
        const int n = AnswerItem(out, table);
        if (n == 0)
            continue;
        // Returning here would let the tables merged so far be committed; the exception undoes
        // them. Step has already set the cancelled flag that DownloadDocData looks at.
        if (!Step(i, int(tables.size()), table, report))
            throw EDatabaseError(QStringLiteral("数据交换已取消。"));
        TDataSet rows;
        QString tooLarge;
        // An absent or empty set moves on before the DELETE below, so a full download does not
        // clear a table for which no rows came. A set that is too large stops the whole merge
        // instead.
        if (!out.GetDataSet(Numbered("DataSet", n), rows, &tooLarge) || rows.IsEmpty()) {
            if (!tooLarge.isEmpty())
                throw EDatabaseError(table + QStringLiteral(": ") + tooLarge, table);
            continue;
        }
        const TFrozenDocs &f = frozen[headerTable];
        const bool byNumber = m_local.TableColumns(table).contains(key.toUpper()) && rows.FindField(key) >= 0;
        const int mark = out.GetInteger(Numbered("Mark", n));
        if (all) {
            // a full download replaces the documents here that were exchanged before; one written here and never
            // sent, and one that must not be written over, stay
            QString sql = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE MARK IS NOT NULL");
            QVariantList values;
            if (byNumber && !f.numbers.isEmpty()) {
                // NULL NOT IN (...) is not true in SQL, so without the IS NULL test exchanged rows
                // with no number would survive the DELETE.
                sql += QStringLiteral(" AND (") + key + QStringLiteral(" IS NULL OR ") + key +
                       QStringLiteral(" NOT IN (") + db::BindMarks(int(f.numbers.size())) + QStringLiteral("))");
                for (const QString &no : f.numbers)
                    values << no;
            }
            m_local.ExecSQL(sql, values);
        }
        QStringList keptHere;
        // Refuses a row in three cases: its number is frozen, a header's ID belongs to a frozen
        // local header, or a line's ID belongs to a local line of a frozen document. If approved
        // header ID 7 is stored as A1 and arrives as B2, the number does not match but the ID
        // does, and the row is left out.
        const auto skip = [&](TDataSet &row) {
            if (f.numbers.isEmpty())
                return false;
            const QVariant id = row.Value(QStringLiteral("ID"));
            QString number = byNumber ? row.Value(key).toString() : QString();
            bool frozenRow = f.numbers.contains(number);
            if (!frozenRow && !t.lines) {
                frozenRow = f.ids.contains(id.toString()); // the same header here under its stored number
            } else if (!frozenRow && byNumber) {
                // a line here of the same ID belongs to such a document
                number = m_local
                             .QueryValue(QStringLiteral("SELECT ") + key + QStringLiteral(" FROM ") + table +
                                             QStringLiteral(" WHERE ID=?"),
                                         {id})
                             .toString();
                frozenRow = !number.isEmpty() && f.numbers.contains(number);
            }
            // Each number is noted once per table, however many of its lines were refused.
            if (frozenRow && !keptHere.contains(number))
                keptHere << number;
            return frozenRow;
        };
        const int merged = MergeRows(table, rows, mark, t.lines ? nullptr : t.keyField, skip);
        // Moves the other exchanged rows up as well, so that the smallest mark advances: with
        // marks 5 and 5 and batch 9, all become 9 and the next download asks from 9. Unmarked rows
        // keep waiting for upload.
        if (!all)
            m_local.ExecSQL(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET MARK=? WHERE MARK IS NOT NULL"),
                            QVariantList{mark});
        // every document number that came is taken here: a new document of this machine never gets it again
        if (!t.lines && byNumber)
            for (rows.First(); !rows.Eof(); rows.Next()) {
                // The whole set is walked again, so numbers of refused rows are reserved too;
                // blank numbers are passed over.
                const QString number = rows.Value(key).toString().trimmed();
                if (!number.isEmpty())
                    db::ReserveRecNo(m_local, number);
            }
        for (const QString &number : std::as_const(keptHere))
            report.kept << table + QStringLiteral(": ") + number;
        report.done << table + QStringLiteral(": ") + QString::number(merged);
        report.rows += merged;
    }
    // Runs once, after all tables, so the ledger sees headers and lines together, and inside the
    // same transaction, so a failure here undoes the merged rows too.
    if (report.rows > 0)
        ledger::ReplayLedger(m_local, QString(), {});
}

// Collects the pending rows of all document tables, sends them as one batch, then marks each table
// according to its own verdict in the answer.
TExchangeReport TDataExchange::UploadDocData()
{
    TExchangeReport report;
    const QList<TExchangeTable> &tables = DocumentTables();
    TParcel in, out;
    int items = StartBatch(in, 30);
    // Keeps what was sent until the answer arrives, so exactly those rows are marked, with the
    // mark they were selected by. The shared pointer lets list entries be copied without copying
    // the rows.
    struct TSent {
        QString table;
        int mark;
        std::shared_ptr<TDataSet> rows;
    };
    QList<TSent> sent;
    try {
        for (int i = 0; i < tables.size(); ++i) {
            const QString table = QString::fromLatin1(tables[i].name);
            // Cancelling while collecting leaves nothing sent and no mark changed.
            if (!Step(i, int(tables.size()), table, report))
                return report;
            if (!Usable(table))
                continue;
            const int mark = LocalMark(table);
            auto rows = std::make_shared<TDataSet>();
            if (!PendingRows(table, mark, *rows))
                continue;
            // Only tables with pending rows take a number, so items run without gaps: if just
            // tbInLib and tbInLibDetail have rows, they are items 1 and 2 despite standing seventh
            // and eighth in the list.
            in.PutInteger("ItemCount", ++items);
            // RecNo carries the name of the key column, not a document number.
            in.PutString(Numbered("RecNo", items), QString::fromLatin1(tables[i].keyField));
            in.PutString(Numbered("Table", items), table);
            in.PutDataSet(Numbered("DataSet", items), *rows);
            sent.append({table, mark, rows});
        }
    } catch (const EDatabaseError &e) {
        report.failed << e.message();
        return report;
    }
    if (sent.isEmpty())
        return report;
    if (!SendBatch(in, out, report))
        return report;
    for (const TSent &s : sent) {
        const int n = AnswerItem(out, s.table);
        // A table missing from the answer counts as refused, just like one with an error text; its
        // marks stay, so its rows remain pending.
        if (n == 0 || out.GetString(Numbered("ErrorList", n)) != kSucceeded) {
            report.failed << s.table + QStringLiteral(": ") + QStringLiteral("服务器未接收"); // sent again next time
            continue;
        }
        // Caught per table, so a failure to mark one does not keep the others from being marked;
        // the rows left unmarked go up again.
        try {
            MarkSent(s.table, *s.rows, s.mark);
            report.done << s.table + QStringLiteral(": ") + QString::number(s.rows->RecordCount());
            report.rows += s.rows->RecordCount();
        } catch (const EDatabaseError &e) {
            report.failed << s.table + QStringLiteral(": ") + e.message();
        }
    }
    return report;
}

} // namespace senvara::exchange
