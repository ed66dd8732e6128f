#include "toolkit/GridStream.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetValues.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/RowStore.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/LongRun.h"
#include "util/SqlErrorLog.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <atomic>

namespace senvara::toolkit {

using platform::TdxRowStore;
using platform::TdxTreeList;

namespace {

// How often a caller that waits for every row looks at the read.
constexpr int kWaitMs = 50;
// The rows of a first screen where the statement has none of its own.
constexpr qsizetype kScreenRows = 100;

// The module's fill of rows of the grid's store, then what the grid does to every row it holds.
void FillRows(TdxTreeList &grid, const TStoreRowFill &fill, const db::TRowBatch &batch, qsizetype from, qsizetype count,
              qsizetype record)
{
    fill(batch, from, count, *grid.rowStore(), record);
    RoundFilledStoreRows(&grid, record, count);
}

// The grid's feed: takes the batches the worker read into the grid's store, on the grid's thread; the statements one
// after the other, all read by one worker on one connection.
class TGridRowFeed : public QObject, public TdxTreeList::TRowFeed {
public:
    TGridRowFeed(TdxTreeList &grid, db::TInstAdoOp &op, std::vector<TStreamedStatement> statements)
        : m_grid(grid), m_store(grid.rowStore()), m_statements(std::move(statements))
    {
        db::TReadPlan plan = m_statements.front().plan;
        for (size_t i = 1; i < m_statements.size(); ++i) {
            plan.Then.emplace_back(m_statements[i].plan.Sql, m_statements[i].plan.Params);
            plan.SortsWhole = plan.SortsWhole || m_statements[i].plan.SortsWhole;
        }
        m_read = std::make_unique<db::TBackgroundRead>(op, std::move(plan), [this] {
            // called on a worker: the batches are taken on the grid's thread, once per turn of its event loop
            if (!m_drainQueued.exchange(true))
                QMetaObject::invokeMethod(
                    this, [this] { Drain(); }, Qt::QueuedConnection);
        });
    }
    ~TGridRowFeed() override { m_read.reset(); } // the workers stopped and waited for before the rest goes

    void stop() override
    {
        m_stopped = true;
        m_read->Stop();
    }

    // Takes what was read; once the read has ended, ends the grid's stream (the error, if any, is kept in Error()).
    // With a screen: takes batches only until the store holds that many rows (the caller shows its first screen
    // then; the rest is taken from the event loop, however far the worker has read meanwhile).
    void Drain(qsizetype screen = -1)
    {
        m_drainQueued = false;
        if (m_ended || m_grid.rowStore() != m_store)
            return; // the grid has moved on: this feed is about to go
        db::TRowBatch batch;
        db::TBackgroundRead::TStatement statement = db::TBackgroundRead::Whole;
        int part = 0;
        bool appended = false, rewritten = false, screenFull = false;
        while (!(screenFull = screen >= 0 && m_store->rowCount() >= screen) && m_read->Take(batch, &statement, &part)) {
            const qsizetype rows = batch.Rows();
            if (rows == 0)
                continue;
            if (part != m_part) {
                // the next statement's rows after those of the one before it
                EndFirstStatement();
                m_part = part;
                m_base = m_store->rowCount();
                m_firstShown = m_wholeSeen = 0;
            }
            const TStoreRowFill &fill = m_statements[size_t(m_part)].fill;
            if (statement == db::TBackgroundRead::FirstScreen) {
                FillRows(m_grid, fill, batch, 0, rows, m_store->appendRows(rows));
                m_firstShown += rows;
                appended = true;
                continue;
            }
            // the whole statement's first rows over the first screen's: the list is the whole statement's
            const qsizetype over = std::clamp<qsizetype>(m_firstShown - m_wholeSeen, 0, rows);
            if (over > 0) {
                FillRows(m_grid, fill, batch, 0, over, m_base + m_wholeSeen);
                rewritten = true;
            }
            if (rows > over) {
                FillRows(m_grid, fill, batch, over, rows - over, m_store->appendRows(rows - over));
                appended = true;
            }
            m_wholeSeen += rows;
        }
        if (appended)
            m_grid.rowsAppended();
        if (rewritten)
            m_grid.rowsRewritten();
        if (screenFull) {
            // what is left is taken once control is back in the event loop
            if (!m_drainQueued.exchange(true))
                QMetaObject::invokeMethod(
                    this, [this] { Drain(); }, Qt::QueuedConnection);
            return;
        }
        if (!m_read->Done())
            return;
        EndFirstStatement();
        m_error = m_read->Error();
        m_ended = true;
        if (!m_error.isEmpty())
            util::LogSqlError(QStringLiteral("OpenQuery"), m_error, m_read->Sql());
        const bool reportLater = !m_waiting;
        const QString error = m_error;
        // stopped or failed: the list says it is not whole; this feed goes once control is back in the event loop
        m_grid.endRows(m_read->Stopped() || m_stopped);
        if (reportLater && !error.isEmpty())
            platform::ErrorBox(QStringLiteral("数据库操作失败：") + error);
    }

    // The caller waits (without the event loop) for the first screen, or for every row.
    void Wait(bool everyRow)
    {
        m_waiting = true;
        // the first screen: the first statement's own when it has one, else as many rows from the statements in turn
        const int firstPlan = m_statements.front().plan.FirstRows;
        const qsizetype screen = firstPlan > 0 ? firstPlan : kScreenRows;
        for (bool first = true; !everyRow && !m_ended && m_grid.rowStore() == m_store && m_grid.rowsRead() < screen;
             first = false) {
            if (first)
                m_read->WaitForFirstScreen();
            else
                m_read->WaitForBatch(kWaitMs);
            // a read that failed before its first screen: the other statement is stopped and the call fails
            if (!m_read->Error().isEmpty()) {
                m_read->Stop();
                everyRow = true;
            }
            Drain(everyRow ? -1 : screen);
        }
        while (everyRow && !m_ended && m_grid.rowStore() == m_store) {
            m_read->WaitForBatch(kWaitMs);
            Drain();
        }
        m_waiting = false;
    }
    QString Error() const { return m_error; }
    QString Sql() const { return m_read->Sql(); }

private:
    // The first statement read whole: rows of its first screen that the whole statement no longer has (another
    // clerk's change between the reads) go.
    void EndFirstStatement()
    {
        if (m_part != 0 || m_firstDone)
            return;
        m_firstDone = true;
        if (!m_read->Stopped() && !m_read->FirstWasAll() && m_read->Error().isEmpty())
            for (int row = m_grid.count() - 1; row >= 0 && m_grid.rowRecord(row) >= m_base + m_wholeSeen; --row)
                m_grid.deleteNode(m_grid.item(row));
    }

    TdxTreeList &m_grid;
    TdxRowStore *m_store;
    std::vector<TStreamedStatement> m_statements;
    int m_part = 0; // the statement whose rows are being taken
    bool m_firstDone = false;
    std::atomic<bool> m_drainQueued{false};
    qsizetype m_base = 0;                        // the store's rows before the statement being taken
    qsizetype m_firstShown = 0, m_wholeSeen = 0; // rows of its first screen, rows of its whole statement taken
    bool m_ended = false;
    bool m_waiting = false;
    bool m_stopped = false;
    QString m_error;
    std::unique_ptr<db::TBackgroundRead> m_read;
};

} // namespace

TStoreRowWriter::TStoreRowWriter(TdxTreeList &list) : m_list(list), m_nodes(std::make_unique<TdxTreeList>())
{
    // the list's columns as a fill may read them back (names, display formats)
    for (int c = 0; c < list.columnCount(); ++c) {
        const platform::TdxTreeListColumn *from = list.column(c);
        platform::TdxTreeListColumn *to = m_nodes->addColumn(from->caption(), from->kind(), from->name());
        to->setDisplayFormat(from->displayFormat());
        to->setDecimalPlaces(from->decimalPlaces());
        to->dateFormat = from->dateFormat;
        to->setTag(from->tag());
    }
    m_nodes->beginUpdate();
}

TStoreRowWriter::~TStoreRowWriter() = default;

void TStoreRowWriter::Append(const std::function<void(platform::TdxTreeListNode *)> &fill)
{
    TdxRowStore *store = m_list.rowStore();
    if (!store) {
        fill(m_list.add()); // a list of nodes: the row is a node of its own
        return;
    }
    Write(store->appendRow(), fill);
}

void TStoreRowWriter::Write(qsizetype record, const std::function<void(platform::TdxTreeListNode *)> &fill)
{
    // the written nodes go a few hundred at a time: one allocation per row, none kept
    constexpr int kNodesKept = 256;
    if (m_nodes->count() >= kNodesKept)
        m_nodes->clearNodes();
    TdxRowStore *store = m_list.rowStore();
    platform::TdxTreeListNode *node = m_nodes->add();
    fill(node);
    const int columns = std::min(m_nodes->columnCount(), m_list.columnCount());
    for (int c = 0; c < columns; ++c) {
        const QVariant v = node->value(c);
        if (v.isValid())
            store->setValue(record, c, v);
    }
    if (node->isFlagged())
        m_list.setRecordFlagged(record, true);
    if (node->data().isValid())
        m_list.setRecordData(record, node->data());
}

QString CellText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: return platform::dsvalues::ToDisplayString(platform::TFieldType::Float, value);
    case QMetaType::Bool: return platform::dsvalues::ToDisplayString(platform::TFieldType::Boolean, value);
    case QMetaType::QDateTime:
    case QMetaType::QDate: return platform::dsvalues::ToDisplayString(platform::TFieldType::DateTime, value);
    case QMetaType::QByteArray: return platform::dsvalues::ToDisplayString(platform::TFieldType::Blob, value);
    default: return value.isNull() ? QString() : value.toString();
    }
}

QString DateCellText(const QVariant &value, bool withTime)
{
    const QDateTime date = platform::TSqlDialect::DateTimeFromValue(value);
    if (!date.isValid())
        return QString();
    QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (withTime && date.time() != QTime(0, 0))
        text += date.toString(QStringLiteral(" H:mm:ss"));
    return text;
}

TBatchFill::TBatchFill(TdxTreeList &grid, const db::TRowBatch &batch, qsizetype from, qsizetype count,
                       TdxRowStore &store, qsizetype record, qsizetype firstNumber)
    : m_grid(grid), m_batch(batch), m_from(from), m_count(count), m_store(store), m_record(record),
      m_firstNumber(firstNumber < 0 ? record : firstNumber)
{}

int TBatchFill::ColumnOf(const QString &name) const
{
    for (int c = 0; c < m_batch.Columns && c < m_batch.Names.size(); ++c)
        if (m_batch.Names[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

const QVariant &TBatchFill::Value(qsizetype row, int column) const
{
    static const QVariant none;
    return column < 0 || column >= m_batch.Columns ? none : m_batch.Value(m_from + row, column);
}

double TBatchFill::Number(qsizetype row, int column) const
{
    const QVariant &v = Value(row, column);
    return v.isNull() ? 0.0 : v.toDouble();
}

QString TBatchFill::Text(qsizetype row, int column) const
{
    return CellText(Value(row, column)).trimmed();
}

void TBatchFill::Texts(int column, int gridColumn)
{
    for (qsizetype i = 0; i < m_count; ++i) {
        const QVariant &v = Value(i, column);
        if (v.typeId() == QMetaType::QString)
            m_store.setText(m_record + i, gridColumn,
                            QStringView(*static_cast<const QString *>(v.constData())).trimmed());
        else
            m_store.setText(m_record + i, gridColumn, CellText(v).trimmed());
    }
}

void TBatchFill::Numbers(int column, int gridColumn, bool nullAsZero)
{
    for (qsizetype i = 0; i < m_count; ++i) {
        const QVariant &v = Value(i, column);
        if (!v.isNull())
            m_store.setNumber(m_record + i, gridColumn, v.toDouble());
        else if (nullAsZero)
            m_store.setNumber(m_record + i, gridColumn, 0.0);
    }
}

void TBatchFill::DateTexts(int column, int gridColumn, bool withTime)
{
    // rows in date order repeat their value: its text is made once
    QVariant last;
    QString lastText;
    bool any = false;
    for (qsizetype i = 0; i < m_count; ++i) {
        const QVariant &v = Value(i, column);
        if (!any || v != last || v.typeId() != last.typeId()) {
            last = v;
            lastText = DateCellText(v, withTime);
            any = true;
        }
        m_store.setText(m_record + i, gridColumn, lastText);
    }
}

void TBatchFill::SameText(int gridColumn, const QString &text)
{
    for (qsizetype i = 0; i < m_count; ++i)
        m_store.setText(m_record + i, gridColumn, text);
}

void TBatchFill::RowNumbers(int gridColumn)
{
    for (qsizetype i = 0; i < m_count; ++i)
        m_store.setText(m_record + i, gridColumn, QString::number(m_firstNumber + i + 1));
}

void TBatchFill::SetText(qsizetype row, int gridColumn, QStringView text)
{
    m_store.setText(m_record + row, gridColumn, text);
}

void TBatchFill::SetNumber(qsizetype row, int gridColumn, double value)
{
    m_store.setNumber(m_record + row, gridColumn, value);
}

void TBatchFill::SetLink(qsizetype row, const QVariant &data)
{
    m_grid.setRecordData(m_record + row, data);
}

TStoreRowFill StoreFillOf(TdxTreeList &grid, TBatchRowsFill fill)
{
    return [&grid, fill = std::move(fill)](const db::TRowBatch &batch, qsizetype from, qsizetype count,
                                           TdxRowStore &store, qsizetype record) {
        TBatchFill rows(grid, batch, from, count, store, record);
        fill(rows);
    };
}

void FillNodeFromRow(const platform::TDataSet &row, platform::TdxTreeListNode *node, int rowNumber,
                     const TBatchRowsFill &fill)
{
    // the row as a batch of one, written into a store of one row of a grid like the node's, then into the node
    db::TRowBatch batch;
    batch.Columns = row.FieldCount();
    for (int c = 0; c < batch.Columns; ++c) {
        batch.Names << row.Fields(c).FieldName();
        batch.Values.push_back(row.Fields(c).AsVariant());
    }
    const TdxTreeList *like = node->grid();
    TdxTreeList scratch;
    for (int c = 0; c < like->columnCount(); ++c)
        scratch.addColumn(like->column(c)->caption(), like->column(c)->kind(), like->column(c)->name());
    TdxRowStore *store = scratch.beginRows();
    store->appendRows(1);
    TBatchFill rows(scratch, batch, 0, 1, *store, 0, rowNumber - 1);
    fill(rows);
    scratch.rowsAppended();
    for (int c = 0; c < like->columnCount(); ++c)
        if (store->hasValue(0, c))
            node->setValue(c, store->value(0, c));
    if (const QVariant data = scratch.rowData(0); data.isValid())
        node->setData(data);
}

bool WaitForWholeRows(TdxTreeList *grid, const QString &what)
{
    QPointer<TdxTreeList> g(grid);
    if (g && g->isStreaming()) {
        // the rest of the rows come in as a long run (LongRun.h): the user watches, or stops the list as its 停止 does
        TLongRun run(QStringLiteral("读取列表"), QStringLiteral("列表还在读取，请稍候……"));
        run.OnCancel = [g] {
            if (g)
                g->stopRows();
        };
        run.WaitUntil([&g] { return !g || !g->isStreaming(); }, 1);
    }
    if (!g)
        return false;
    if (!grid->rowsStopped())
        return true;
    const QString rows = QLocale::c().toString(grid->rowsRead());
    return platform::AskBox(QStringLiteral("列表没有读完（已停止），只有已读取的 %1 行，合计也只是这些行的。\n"
                                           "仍要%2这 %1 行吗？")
                                .arg(rows, what)) == platform::mrYes;
}

void StreamRowsIntoGrid(TdxTreeList &grid, db::TIntfDbOp &db, const db::TReadPlan &plan, const TStoreRowFill &fill)
{
    StreamRowsIntoGrid(grid, db, std::vector<TStreamedStatement>{{plan, fill}});
}

void StreamRowsIntoGrid(TdxTreeList &grid, db::TIntfDbOp &db, std::vector<TStreamedStatement> statements)
{
    TdxRowStore *store = grid.beginRows();
    if (statements.empty()) {
        grid.rowsAppended();
        return;
    }
    db::TInstAdoOp *op = db::SecondConnectionOf(db);
    if (!op) {
        // no second connection: the rows here, at once
        for (const TStreamedStatement &s : statements) {
            std::unique_ptr<db::TRowStream> rows = db::RowStreamOf(db.OpenQuery(s.plan.Sql, s.plan.Params));
            db::TRowBatch batch;
            while (rows->Next(batch))
                if (batch.Rows() > 0)
                    FillRows(grid, s.fill, batch, 0, batch.Rows(), store->appendRows(batch.Rows()));
        }
        grid.rowsAppended();
        store->squeeze();
        return;
    }
    auto feed = std::make_unique<TGridRowFeed>(grid, *op, std::move(statements));
    TGridRowFeed *f = feed.get();
    grid.streamRows(std::move(feed));
    f->Wait(grid.view() == nullptr);
    // a read that failed before the rows the caller waits for fails the call, as a read here would
    if (grid.rowStore() == store && !grid.isStreaming() && !f->Error().isEmpty())
        throw db::EDatabaseError(QStringLiteral("数据库操作失败：") + f->Error(), f->Sql(), f->Error());
}

} // namespace senvara::toolkit
