#pragma once
// Data exchange between this installation's database and the site's server, table by table, through the
// server's module "DataExchange" (reached by CallRemoteModule of the operation over the middleware node).
// Every exchanged table carries the integer column MARK: the server stamps each batch it sends with a batch
// mark; a later exchange takes the rows marked after the table's smallest mark.
//
// Eight basic-data tables go one request per table; twenty-three document tables go in one batch request.
// Each basic-data table is merged in a transaction of its own: a table either takes the whole of what arrived or
// stays as it was. A download of basic data never deletes here: rows documents name, rows never sent and the
// log stay (a full download takes every row the server has, by ID). The documents arrive in one transaction with
// the full recalculation of the stock ledger and the registration of their numbers: all of it or nothing. A
// document here that is approved or that payment lines name is never written over (the report names it). A row is found
// by its ID; a document header not found by ID is found by its document number (the same document saved on another
// machine); a document line only by its ID, since all lines of a document share the number. Rows written here but never
// sent carry no mark and go up with the next upload.
#include <QString>
#include <QStringList>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TDataSet;
}
namespace senvara::middleware {
class TParcel;
}

namespace senvara::exchange {

struct TExchangeTable {
    const char *name;
    const char *keyField; // the document number the lines share; nullptr for basic data
    bool lines;           // a table of document lines (found by ID only)
};
const QList<TExchangeTable> &BasicDataTables();
const QList<TExchangeTable> &DocumentTables();

// What an exchange did: rows per table, and the tables that failed (with why).
struct TExchangeReport {
    QStringList done;   // "TABLE: n"
    QStringList failed; // "TABLE: reason"
    QStringList kept;   // "TABLE: number": documents here left as they are (approved or paid)
    int rows = 0;
    bool cancelled = false;
    QString Text() const;
};

class TDataExchange {
public:
    // local: this installation's database; remote: the operation whose CallRemoteModule reaches the server.
    TDataExchange(db::TIntfDbOp &local, db::TIntfDbOp &remote);

    // Called before each table with (tables done, tables in all, the table); false stops before it.
    std::function<bool(int done, int total, const QString &table)> OnProgress;

    TExchangeReport DownloadBasicData(bool all);
    TExchangeReport UploadBasicData();
    TExchangeReport DownloadDocData(bool all);
    TExchangeReport UploadDocData();

    // One table's request ("ActionType" 1 all, 2 since mark, 3 upload); dataSet and mark are the answer's.
    bool ExchangeTable(const QString &tableName, platform::TDataSet &dataSet, int &mark, int actionType,
                       QString &error);
    // Source's rows into the local table (in the caller's transaction): by ID, else by keyField when given; MARK
    // takes batchMark; a binary field only when the source has a value.
    // skip (may be empty) is asked for each source row; a row it refuses is left out.
    int MergeRows(const QString &table, platform::TDataSet &source, int batchMark, const char *keyField = nullptr,
                  const std::function<bool(platform::TDataSet &row)> &skip = {});
    // The table's smallest mark (0 for none) and whether the table can take part (it exists with an ID).
    int LocalMark(const QString &table);
    bool Usable(const QString &table);

private:
    bool Step(int done, int total, const QString &table, TExchangeReport &report);
    // work for each basic-data table that can take part, in order, after its progress step; a table whose work
    // fails is reported and the others go on.
    void EachBasicTable(TExchangeReport &report, const std::function<void(const QString &)> &work);
    void PutHeader(middleware::TParcel &in) const;
    // A batch request of the action: the module's header and no items yet (the count of items, 0).
    int StartBatch(middleware::TParcel &in, int actionType) const;
    // The batch to the server's module; false (why in the report) when it did not answer.
    bool SendBatch(middleware::TParcel &in, middleware::TParcel &out, TExchangeReport &report);
    // The number of the answer's item for the table; 0 when the answer has none.
    static int AnswerItem(const middleware::TParcel &out, const QString &table);
    // The rows of the table not sent since its smallest mark: unmarked or marked later.
    bool PendingRows(const QString &table, int mark, platform::TDataSet &rows);
    void MarkSent(const QString &table, platform::TDataSet &rows, int mark);
    void Merge(const QString &table, platform::TDataSet &rows, int mark, TExchangeReport &report);
    // Inside the documents' transaction: the answer's rows of every document table, then the ledger derived again.
    void MergeDocuments(const middleware::TParcel &out, bool all, TExchangeReport &report);

    db::TIntfDbOp &m_local;
    db::TIntfDbOp &m_remote;
};

} // namespace senvara::exchange
