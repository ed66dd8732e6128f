#include "DB/Engine/RowStream.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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

bool ReadBatch(QSqlQuery &query, TRowBatch &batch, int maxRows)
{
    batch.Values.clear();
    const QSqlRecord record = query.record();
    batch.Columns = record.count();
    if (batch.Columns <= 0)
        return false;
    batch.Names.clear();
    for (int c = 0; c < batch.Columns; ++c)
        batch.Names << record.fieldName(c);
    batch.Values.reserve(size_t(maxRows) * size_t(batch.Columns));
    for (int n = 0; n < maxRows; ++n) {
        if (!query.next()) {
            // the end of the rows, or a step that failed
            if (query.lastError().isValid())
                throw EDatabaseError(query.lastError().text(), query.lastQuery(), query.lastError().text());
            break;
        }
        for (int c = 0; c < batch.Columns; ++c)
            batch.Values.push_back(query.value(c));
    }
    return !batch.Values.empty();
}

} // namespace senvara::db
