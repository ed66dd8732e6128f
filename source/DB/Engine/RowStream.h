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

// A value of a batch read as plain cells (TRowBatch::Cells): a whole number, a fraction, a text (its characters in
// the batch's Chars), NULL, or any other value (in the batch's Others).
struct TRowCell {
    enum TKind : quint8 { Null, Integer, Fraction, Text, Other };
    union {
        qint64 integer;
        double fraction;
        quint32 at; // a text's first character in Chars; another value's place in Others
    };
    quint32 size; // a text's characters
    TKind kind;
};

// Rows of a statement, row after row, Columns values each: as variants (Values), or as plain cells (Cells, with the
// texts' characters in Chars), which cost no object per value and are handed from thread to thread without a count
// kept per text. A reader that takes either form reads through ValueAt, IsNull, IsText, Text, Number and Integer.
struct TRowBatch {
    int Columns = 0;
    QStringList Names; // the statement's column names, Columns of them
    std::vector<QVariant> Values;
    std::vector<TRowCell> Cells;
    std::vector<char16_t> Chars;
    std::vector<QVariant> Others;

    bool Plain() const { return !Cells.empty(); }
    qsizetype Rows() const { return Columns > 0 ? qsizetype(Plain() ? Cells.size() : Values.size()) / Columns : 0; }
    // The values go; the room they took stays for the next rows.
    void Clear()
    {
        Values.clear();
        Cells.clear();
        Chars.clear();
        Others.clear();
    }
    // A batch of variants only.
    const QVariant &Value(qsizetype row, int column) const { return Values[size_t(row * Columns + column)]; }

    // Either form. The value as the driver gives it (a plain NULL as a null text).
    QVariant ValueAt(qsizetype row, int column) const;
    bool IsNull(qsizetype row, int column) const;
    bool IsText(qsizetype row, int column) const;
    // A text as it is (a view of the batch's own), another value as its variant's text, kept in scratch.
    QStringView Text(qsizetype row, int column, QString &scratch) const;
    double Number(qsizetype row, int column) const;
    qint64 Integer(qsizetype row, int column) const;

private:
    const TRowCell &Cell(qsizetype row, int column) const { return Cells[size_t(row * Columns + column)]; }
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
    // plainCells: the batches as plain cells (TRowBatch::Cells), not as variants.
    explicit TBatchReader(QSqlQuery &query, bool plainCells = false);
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
    bool m_plain = false;
    bool m_done = false;
    std::unique_ptr<TFile> m_file; // the file's statement, once its first row showed the driver's types
};

} // namespace senvara::db
