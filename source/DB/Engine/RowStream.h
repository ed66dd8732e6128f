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

// Reads up to maxRows rows forward from an executed query into batch (replacing what it held); false when the query
// had no row left. Throws EDatabaseError when a step fails.
bool ReadBatch(QSqlQuery &query, TRowBatch &batch, int maxRows);

} // namespace senvara::db
