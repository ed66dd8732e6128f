#include "exchange/DataExchange.h"

#include "DB/Engine/IntfDbOp.h"
#include "middleware/Parcel.h"
#include "platform/data/DataSet.h"

namespace senvara::exchange {

using namespace senvara::platform;
using db::EDatabaseError;
using middleware::TParcel;

namespace {

const QString kSucceeded = QStringLiteral("成功");
const QString kModule = QStringLiteral("DataExchange");

QByteArray Numbered(const char *name, int n)
{
    return QByteArray(name) + QByteArray::number(n);
}

} // namespace

const QList<TExchangeTable> &BasicDataTables()
{
    static const QList<TExchangeTable> tables = {
        {"TBDEPARTINDEX", nullptr, false}, {"TBLIBINFO", nullptr, false},    {"TBRESINDEX", nullptr, false},
        {"TBRESOURCE", nullptr, false},    {"TBSTAFFINDEX", nullptr, false}, {"TBSUPPLIERSINDEX", nullptr, false},
        {"TBSUPPLIERS", nullptr, false},   {"TBSYSLOG", nullptr, false},
    };
    return tables;
}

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

QString TExchangeReport::Text() const
{
    QString text;
    if (cancelled)
        text += QStringLiteral("数据交换已取消。\r\n");
    if (!done.isEmpty())
        text += QStringLiteral("已交换（行数）：\r\n") + done.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    if (!failed.isEmpty())
        text += QStringLiteral("未完成：\r\n") + failed.join(QStringLiteral("\r\n"));
    if (text.isEmpty())
        text = QStringLiteral("没有需要交换的数据。");
    return text.trimmed();
}

TDataExchange::TDataExchange(db::TIntfDbOp &local, db::TIntfDbOp &remote) : m_local(local), m_remote(remote) {}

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

bool TDataExchange::Usable(const QString &table)
{
    if (!m_local.TableExists(table))
        return false;
    const QStringList columns = m_local.TableColumns(table);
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

int TDataExchange::LocalMark(const QString &table)
{
    return m_local.QueryValue(QStringLiteral("SELECT MIN(MARK) FROM ") + table).toInt();
}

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
    if (actionType == 3) {
        if (out.GetString("ErrorList") == kSucceeded)
            return true;
        error = out.GetString("ErrorList");
        return false;
    }
    if (!out.GetDataSet("DataSet", dataSet))
        dataSet.Close(); // nothing came
    mark = out.GetInteger("Mark");
    return true;
}

int TDataExchange::MergeRows(const QString &table, TDataSet &source, int batchMark, const char *keyField)
{
    const QStringList local = m_local.TableColumns(table);
    QStringList columns;
    QList<int> fields;
    for (int i = 0; i < source.FieldCount(); ++i) {
        const QString name = source.FieldDefs()[size_t(i)].Name;
        if (name.compare(QLatin1String("MARK"), Qt::CaseInsensitive) != 0 && local.contains(name.toUpper())) {
            columns << name;
            fields << i;
        }
    }
    const QString key = keyField ? QString::fromLatin1(keyField) : QString();
    const bool byKey = !key.isEmpty() && local.contains(key.toUpper()) && source.FindField(key) >= 0;
    int merged = 0;
    for (source.First(); !source.Eof(); source.Next()) {
        QStringList sets;
        QVariantList values;
        for (int k = 0; k < columns.size(); ++k) {
            const TField f = source.Fields(fields[k]);
            if (f.DataType() == TFieldType::Blob && (f.IsNull() || f.AsBytes().isEmpty()))
                continue; // a picture the server does not have stays as it is here
            sets << columns[k] + QStringLiteral("=?");
            values << f.AsVariant();
        }
        sets << QStringLiteral("MARK=?");
        values << batchMark;
        const QVariant id = source.Value(QStringLiteral("ID"));
        int changed = m_local.ExecSQLRows(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                                              sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ID=?"),
                                          values + QVariantList{id});
        // A header not found by ID: the same document under another ID, when its number names exactly one.
        if (changed == 0 && byKey) {
            const QVariant number = source.Value(key);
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

// What arrived for one table goes in whole or not at all.
void TDataExchange::Merge(const QString &table, TDataSet &rows, int mark, bool all, const char *keyField,
                          TExchangeReport &report)
{
    try {
        m_local.BeginTrans();
        if (all)
            m_local.ExecSQL(QStringLiteral("DELETE FROM ") + table, QVariantList{});
        const int n = MergeRows(table, rows, mark, keyField);
        // every row taken part in an exchange carries the new batch mark; a row written here and never sent
        // (no mark) stays waiting for the next upload
        if (!all)
            m_local.ExecSQL(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET MARK=? WHERE MARK IS NOT NULL"),
                            QVariantList{mark});
        m_local.CommitTrans();
        report.done << table + QStringLiteral(": ") + QString::number(n);
        report.rows += n;
    } catch (const EDatabaseError &e) {
        if (m_local.InTransaction()) {
            m_local.MarkTransactionFailed();
            try {
                m_local.CommitTrans(); // rolls the failed transaction back
            } catch (const EDatabaseError &) {}
        }
        report.failed << table + QStringLiteral(": ") + e.message();
    }
}

bool TDataExchange::PendingRows(const QString &table, int mark, TDataSet &rows)
{
    std::unique_ptr<TDataSet> found = m_local.OpenQuery(
        QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE MARK IS NULL OR MARK > ?"), {mark});
    if (!found || found->IsEmpty())
        return false;
    rows.CopyFrom(*found);
    return true;
}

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
        if (!Step(i, int(tables.size()), table, report))
            break;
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
        int mark = all ? 0 : LocalMark(table);
        QString error;
        if (!ExchangeTable(table, rows, mark, all ? 1 : 2, error))
            report.failed << table + QStringLiteral(": ") + error;
        else if (rows.Active() && !rows.IsEmpty())
            Merge(table, rows, mark, all, nullptr, report);
    });
    return report;
}

TExchangeReport TDataExchange::UploadBasicData()
{
    TExchangeReport report;
    EachBasicTable(report, [&](const QString &table) {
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

int TDataExchange::AnswerItem(const TParcel &out, const QString &table)
{
    const int answered = out.GetInteger("ItemCount");
    for (int n = 1; n <= answered; ++n)
        if (out.GetString(Numbered("Table", n)).compare(table, Qt::CaseInsensitive) == 0)
            return n;
    return 0;
}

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
    if (items == 0 || !Step(0, int(tables.size()), QStringLiteral("全部单据"), report))
        return report;
    if (!SendBatch(in, out, report))
        return report;
    for (int i = 0; i < tables.size(); ++i) {
        const TExchangeTable &t = tables[i];
        const QString table = QString::fromLatin1(t.name);
        const int n = AnswerItem(out, table);
        if (n == 0)
            continue;
        if (!Step(i, int(tables.size()), table, report))
            return report;
        TDataSet rows;
        if (out.GetDataSet(Numbered("DataSet", n), rows) && !rows.IsEmpty())
            Merge(table, rows, out.GetInteger(Numbered("Mark", n)), all, t.lines ? nullptr : t.keyField, report);
    }
    return report;
}

TExchangeReport TDataExchange::UploadDocData()
{
    TExchangeReport report;
    const QList<TExchangeTable> &tables = DocumentTables();
    TParcel in, out;
    int items = StartBatch(in, 30);
    struct TSent {
        QString table;
        int mark;
        std::shared_ptr<TDataSet> rows;
    };
    QList<TSent> sent;
    try {
        for (int i = 0; i < tables.size(); ++i) {
            const QString table = QString::fromLatin1(tables[i].name);
            if (!Step(i, int(tables.size()), table, report))
                return report;
            if (!Usable(table))
                continue;
            const int mark = LocalMark(table);
            auto rows = std::make_shared<TDataSet>();
            if (!PendingRows(table, mark, *rows))
                continue;
            in.PutInteger("ItemCount", ++items);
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
        if (n == 0 || out.GetString(Numbered("ErrorList", n)) != kSucceeded) {
            report.failed << s.table + QStringLiteral(": ") + QStringLiteral("服务器未接收"); // sent again next time
            continue;
        }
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
