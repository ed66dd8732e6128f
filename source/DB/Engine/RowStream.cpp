#include "DB/Engine/RowStream.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"

#include <QHashFunctions>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace senvara::db {

TRowStream::~TRowStream() = default;

namespace {

class TDataSetStream : public TRowStream {
public:
    explicit TDataSetStream(std::unique_ptr<platform::TDataSet> rows) : m_rows(std::move(rows)) {}

    bool Next(TRowBatch &batch) override
    {
        batch.Values.clear();
        if (!m_rows || m_done)
            return false;
        m_done = true;
        batch.Columns = m_rows->FieldCount();
        batch.Names = m_rows->FieldNames();
        batch.Values.reserve(size_t(m_rows->RecordCount()) * size_t(batch.Columns));
        for (m_rows->First(); !m_rows->Eof(); m_rows->Next())
            for (int c = 0; c < batch.Columns; ++c)
                batch.Values.push_back(m_rows->Value(c));
        m_rows.reset();
        return !batch.Values.empty();
    }

private:
    std::unique_ptr<platform::TDataSet> m_rows;
    bool m_done = false;
};

} // namespace

std::unique_ptr<TRowStream> RowStreamOf(std::unique_ptr<platform::TDataSet> rows)
{
    return std::make_unique<TDataSetStream>(std::move(rows));
}

namespace {

// The file's statement behind a query of the file's driver, when the values it gives are the plain ones (a query
// told to give fractions as whole numbers is left to the driver); nullptr otherwise.
sqlite3_stmt *FileStatementOf(const QSqlQuery &query)
{
    if (!query.result() || (query.numericalPrecisionPolicy() != QSql::HighPrecision &&
                            query.numericalPrecisionPolicy() != QSql::LowPrecisionDouble))
        return nullptr;
    const QVariant h = query.result()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(h.constData());
}

// Whether the driver's value is the one the file's value of that type gives.
bool DriverGivesFileValue(const QVariant &value, int fileType)
{
    switch (fileType) {
    case SQLITE_INTEGER: return value.typeId() == QMetaType::LongLong;
    case SQLITE_FLOAT: return value.typeId() == QMetaType::Double;
    case SQLITE_NULL: return value.typeId() == QMetaType::QString && value.isNull();
    case SQLITE_BLOB: return value.typeId() == QMetaType::QByteArray;
    default: return value.typeId() == QMetaType::QString && !value.isNull();
    }
}

} // namespace

struct TBatchReader::TFile {
    // A column's texts met lately, by a hash of their bytes: a text met again is handed over once more.
    static constexpr size_t kSlots = 256;
    struct TSlot {
        std::string bytes;
        QString text;
    };

    explicit TFile(sqlite3_stmt *s, int columns) : stmt(s), texts(size_t(columns)) {}

    const QString &Text(int column, const char *p, int n)
    {
        if (n <= 0)
            return empty;
        const std::string_view bytes(p, size_t(n));
        std::vector<TSlot> &met = texts[size_t(column)];
        if (met.empty())
            met.resize(kSlots);
        TSlot &slot = met[qHash(QByteArrayView(p, n)) & (kSlots - 1)];
        if (slot.bytes != bytes) {
            slot.bytes.assign(bytes);
            slot.text = QString::fromUtf8(p, n);
        }
        return slot.text;
    }

    sqlite3_stmt *stmt;
    std::vector<std::vector<TSlot>> texts;
    // an empty text as the driver gives it (not a null one)
    const QString empty{reinterpret_cast<const QChar *>(u""), 0};
};

TBatchReader::TBatchReader(QSqlQuery &query) : m_query(query)
{
    const QSqlRecord record = query.record();
    m_columns = record.count();
    for (int c = 0; c < m_columns; ++c)
        m_names << record.fieldName(c);
}

TBatchReader::~TBatchReader() = default;

bool TBatchReader::Read(TRowBatch &batch, int maxRows)
{
    batch.Values.clear();
    batch.Columns = m_columns;
    batch.Names = m_names;
    if (m_columns <= 0)
        return false;
    batch.Values.reserve(size_t(maxRows) * size_t(m_columns));
    for (int n = 0; n < maxRows && !m_done; ++n) {
        if (m_file) {
            sqlite3_stmt *stmt = m_file->stmt;
            const int step = sqlite3_step(stmt);
            if (step == SQLITE_DONE) {
                // not stepped again (it would start over); let go of the file as the driver does
                m_done = true;
                sqlite3_reset(stmt);
                break;
            }
            if (step != SQLITE_ROW) {
                // in the words the driver would use (the reset gives the failure's own words)
                m_done = true;
                sqlite3_reset(stmt);
                const QString text = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))) +
                                     QStringLiteral(" Unable to fetch row");
                throw EDatabaseError(text, m_query.lastQuery(), text);
            }
            for (int c = 0; c < m_columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: batch.Values.emplace_back(qint64(sqlite3_column_int64(stmt, c))); break;
                case SQLITE_FLOAT: batch.Values.emplace_back(sqlite3_column_double(stmt, c)); break;
                case SQLITE_NULL: batch.Values.emplace_back(QMetaType::fromType<QString>()); break;
                case SQLITE_BLOB: {
                    const char *p = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                    batch.Values.emplace_back(QByteArray(p, sqlite3_column_bytes(stmt, c)));
                    break;
                }
                default: {
                    const char *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                    batch.Values.emplace_back(m_file->Text(c, p, sqlite3_column_bytes(stmt, c)));
                    break;
                }
                }
            }
            continue;
        }
        if (!m_query.next()) {
            m_done = true;
            // the end of the rows, or a step that failed
            if (m_query.lastError().isValid())
                throw EDatabaseError(m_query.lastError().text(), m_query.lastQuery(), m_query.lastError().text());
            break;
        }
        for (int c = 0; c < m_columns; ++c)
            batch.Values.push_back(m_query.value(c));
        // the first row: the file's statement stands on it; the next rows are its own when it gives what the driver
        // gave
        if (m_query.at() == 0) {
            if (sqlite3_stmt *stmt = FileStatementOf(m_query)) {
                const size_t first = batch.Values.size() - size_t(m_columns);
                bool same = sqlite3_column_count(stmt) == m_columns;
                for (int c = 0; same && c < m_columns; ++c)
                    same = DriverGivesFileValue(batch.Values[first + size_t(c)], sqlite3_column_type(stmt, c));
                if (same)
                    m_file = std::make_unique<TFile>(stmt, m_columns);
            }
        }
    }
    return !batch.Values.empty();
}

} // namespace senvara::db
