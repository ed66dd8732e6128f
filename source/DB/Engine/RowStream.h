#pragma once
// A statement's rows handed over in batches as they are read forward, so that a reader that builds its own rows as
// it goes never holds the whole result: the batches come from a read that runs elsewhere (a worker's connection)
// or, where a statement can only be read whole, from its rows read at once.
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QSqlQuery;

namespace senvara::platform {
class TDataSet;
}

namespace senvara::db {

// Rows of a statement, row after row, Columns values each.
struct TRowBatch {
    int Columns = 0;
    QStringList Names; // the statement's column names, Columns of them
    std::vector<QVariant> Values;

    qsizetype Rows() const { return Columns > 0 ? qsizetype(Values.size()) / Columns : 0; }
    const QVariant &Value(qsizetype row, int column) const { return Values[size_t(row * Columns + column)]; }
};

class TRowStream {
public:
    virtual ~TRowStream();
    // Replaces batch with the next rows (at least one); false once every row was handed over. Throws
    // EDatabaseError when the read failed, with the database's words.
    virtual bool Next(TRowBatch &batch) = 0;
};

// Rows already read, handed over as one batch (null rows: none).
std::unique_ptr<TRowStream> RowStreamOf(std::unique_ptr<platform::TDataSet> rows);

// Reads an executed query's rows forward into batches. On a database file the rows after the first are taken
// straight from the file's statement, each value as the driver would give it (a whole number as qint64, a fraction
// as double, NULL as a null text, a text, a blob as bytes: the first row, which the driver gives, shows that they
// agree, or the driver gives every row), without the wide copy of each text the driver makes first; a text that
// came lately in the same column (a material's number on its every line, a day, a supplier) is the same text
// again rather than another copy.
class TBatchReader {
public:
    explicit TBatchReader(QSqlQuery &query);
    ~TBatchReader();
    TBatchReader(const TBatchReader &) = delete;
    TBatchReader &operator=(const TBatchReader &) = delete;

    // Up to maxRows rows into batch (replacing what it held); false when the query had no row left. Throws
    // EDatabaseError when a step fails.
    bool Read(TRowBatch &batch, int maxRows);

private:
    struct TFile;
    QSqlQuery &m_query;
    int m_columns = 0;
    QStringList m_names;
    bool m_done = false;
    std::unique_ptr<TFile> m_file; // the file's statement, once its first row showed the driver's types
};

} // namespace senvara::db
