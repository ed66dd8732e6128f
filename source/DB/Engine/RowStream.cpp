#include "DB/Engine/RowStream.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"

#include <QHashFunctions>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringDecoder>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace senvara::db {

TRowStream::~TRowStream() = default;

namespace {
// an empty text as the driver gives it (not a null one)
const char16_t kNoChars[] = u"";
} // namespace

QVariant TRowBatch::ValueAt(qsizetype row, int column) const
{
    if (!Plain())
        return Value(row, column);
    const TRowCell &cell = Cell(row, column);
    switch (cell.kind) {
    case TRowCell::Null: return QVariant(QMetaType::fromType<QString>());
    case TRowCell::Integer: return QVariant(qlonglong(cell.integer));
    case TRowCell::Fraction: return QVariant(cell.fraction);
    case TRowCell::Text:
        return QString(reinterpret_cast<const QChar *>(cell.size ? Chars.data() + cell.at : kNoChars),
                       qsizetype(cell.size));
    case TRowCell::Other: break;
    }
    return Others[cell.at];
}

bool TRowBatch::IsNull(qsizetype row, int column) const
{
    if (!Plain())
        return Value(row, column).isNull();
    const TRowCell &cell = Cell(row, column);
    return cell.kind == TRowCell::Null || (cell.kind == TRowCell::Other && Others[cell.at].isNull());
}

bool TRowBatch::IsText(qsizetype row, int column) const
{
    if (!Plain())
        return Value(row, column).typeId() == QMetaType::QString;
    const TRowCell &cell = Cell(row, column);
    return cell.kind == TRowCell::Text || cell.kind == TRowCell::Null ||
           (cell.kind == TRowCell::Other && Others[cell.at].typeId() == QMetaType::QString);
}

QStringView TRowBatch::Text(qsizetype row, int column, QString &scratch) const
{
    if (!Plain()) {
        const QVariant &value = Value(row, column);
        if (value.typeId() == QMetaType::QString)
            return *static_cast<const QString *>(value.constData());
        scratch = value.toString();
        return scratch;
    }
    const TRowCell &cell = Cell(row, column);
    if (cell.kind == TRowCell::Text)
        return QStringView(cell.size ? Chars.data() + cell.at : kNoChars, qsizetype(cell.size));
    if (cell.kind == TRowCell::Null)
        return {};
    scratch = ValueAt(row, column).toString();
    return scratch;
}

double TRowBatch::Number(qsizetype row, int column) const
{
    if (Plain()) {
        const TRowCell &cell = Cell(row, column);
        if (cell.kind == TRowCell::Fraction)
            return cell.fraction;
        if (cell.kind == TRowCell::Integer)
            return double(cell.integer);
        if (cell.kind == TRowCell::Null)
            return 0;
        return ValueAt(row, column).toDouble();
    }
    return Value(row, column).toDouble();
}

qint64 TRowBatch::Integer(qsizetype row, int column) const
{
    if (Plain()) {
        const TRowCell &cell = Cell(row, column);
        if (cell.kind == TRowCell::Integer)
            return cell.integer;
        if (cell.kind == TRowCell::Null)
            return 0;
        return ValueAt(row, column).toLongLong();
    }
    return Value(row, column).toLongLong();
}

namespace {

class TDataSetStream : public TRowStream {
public:
    explicit TDataSetStream(std::unique_ptr<platform::TDataSet> rows) : m_rows(std::move(rows)) {}

    bool Next(TRowBatch &batch) override
    {
        batch.Clear();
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
    // A column's text of the row before, in plain cells: the same text again is the same characters of the batch.
    struct TLastText {
        std::string bytes;
        quint32 at = 0, size = 0;
        const TRowBatch *batch = nullptr; // the batch its characters are in (none once that batch was cleared)
    };

    explicit TFile(sqlite3_stmt *s, int columns) : stmt(s), texts(size_t(columns)), last(size_t(columns)) {}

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

    // The text as a plain cell of batch, its characters after the batch's others (or those of the row before).
    TRowCell PlainText(TRowBatch &batch, int column, const char *p, int n)
    {
        TRowCell cell{};
        cell.kind = TRowCell::Text;
        if (n <= 0)
            return cell;
        const std::string_view bytes(p, size_t(n));
        TLastText &before = last[size_t(column)];
        if (before.batch == &batch && before.bytes == bytes) {
            cell.at = before.at;
            cell.size = before.size;
            return cell;
        }
        std::vector<char16_t> &chars = batch.Chars;
        const size_t from = chars.size();
        chars.resize(from + size_t(n)); // a character of UTF-16 per byte at most
        char16_t *out = chars.data() + from;
        int i = 0;
        for (; i < n && uchar(p[i]) < 0x80; ++i)
            out[i] = char16_t(uchar(p[i]));
        if (i < n) {
            const QChar *end = utf8.appendToBuffer(reinterpret_cast<QChar *>(out + i), QByteArrayView(p + i, n - i));
            chars.resize(size_t(reinterpret_cast<const char16_t *>(end) - chars.data()));
        }
        cell.at = quint32(from);
        cell.size = quint32(chars.size() - from);
        before.bytes.assign(bytes);
        before.at = cell.at;
        before.size = cell.size;
        before.batch = &batch;
        return cell;
    }
    // A new batch: no text of the row before is in it.
    void NewBatch()
    {
        for (TLastText &l : last)
            l.batch = nullptr;
    }

    sqlite3_stmt *stmt;
    std::vector<std::vector<TSlot>> texts;
    std::vector<TLastText> last;
    // as QString::fromUtf8 reads the bytes: each on its own, a byte-order mark kept
    QStringDecoder utf8{QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom};
    // an empty text as the driver gives it (not a null one)
    const QString empty{reinterpret_cast<const QChar *>(u""), 0};
};

namespace {

// The driver's value as a plain cell of batch: a whole number, a fraction, a text or a NULL text as such, any other
// value (a NULL of another type too) as it is.
void PutPlainValue(TRowBatch &batch, const QVariant &value)
{
    TRowCell cell{};
    // a NULL of another type (a server's NULL number) stays what it is
    switch (value.isNull() && value.typeId() != QMetaType::QString ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::LongLong:
        cell.kind = TRowCell::Integer;
        cell.integer = value.toLongLong();
        break;
    case QMetaType::Double:
        cell.kind = TRowCell::Fraction;
        cell.fraction = value.toDouble();
        break;
    case QMetaType::QString: {
        if (value.isNull()) {
            cell.kind = TRowCell::Null;
            break;
        }
        const QString &text = *static_cast<const QString *>(value.constData());
        cell.kind = TRowCell::Text;
        cell.at = quint32(batch.Chars.size());
        cell.size = quint32(text.size());
        batch.Chars.insert(batch.Chars.end(), text.utf16(), text.utf16() + text.size());
        break;
    }
    default:
        cell.kind = TRowCell::Other;
        cell.at = quint32(batch.Others.size());
        batch.Others.push_back(value);
    }
    batch.Cells.push_back(cell);
}

} // namespace

TBatchReader::TBatchReader(QSqlQuery &query, bool plainCells) : m_query(query), m_plain(plainCells)
{
    const QSqlRecord record = query.record();
    m_columns = record.count();
    for (int c = 0; c < m_columns; ++c)
        m_names << record.fieldName(c);
}

TBatchReader::~TBatchReader() = default;

bool TBatchReader::Read(TRowBatch &batch, int maxRows)
{
    batch.Clear();
    batch.Columns = m_columns;
    batch.Names = m_names;
    if (m_columns <= 0)
        return false;
    if (m_plain)
        batch.Cells.reserve(size_t(maxRows) * size_t(m_columns));
    else
        batch.Values.reserve(size_t(maxRows) * size_t(m_columns));
    if (m_file)
        m_file->NewBatch();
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
            if (m_plain) {
                for (int c = 0; c < m_columns; ++c) {
                    TRowCell cell{};
                    switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER:
                        cell.kind = TRowCell::Integer;
                        cell.integer = sqlite3_column_int64(stmt, c);
                        break;
                    case SQLITE_FLOAT:
                        cell.kind = TRowCell::Fraction;
                        cell.fraction = sqlite3_column_double(stmt, c);
                        break;
                    case SQLITE_NULL: cell.kind = TRowCell::Null; break;
                    case SQLITE_BLOB: {
                        const char *p = static_cast<const char *>(sqlite3_column_blob(stmt, c));
                        cell.kind = TRowCell::Other;
                        cell.at = quint32(batch.Others.size());
                        batch.Others.emplace_back(QByteArray(p, sqlite3_column_bytes(stmt, c)));
                        break;
                    }
                    default: {
                        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                        cell = m_file->PlainText(batch, c, p, sqlite3_column_bytes(stmt, c));
                        break;
                    }
                    }
                    batch.Cells.push_back(cell);
                }
                continue;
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
        const size_t first = m_plain ? batch.Cells.size() : batch.Values.size();
        for (int c = 0; c < m_columns; ++c) {
            if (m_plain)
                PutPlainValue(batch, m_query.value(c));
            else
                batch.Values.push_back(m_query.value(c));
        }
        // the first row: the file's statement stands on it; the next rows are its own when it gives what the driver
        // gave
        if (m_query.at() == 0) {
            if (sqlite3_stmt *stmt = FileStatementOf(m_query)) {
                bool same = sqlite3_column_count(stmt) == m_columns;
                for (int c = 0; same && c < m_columns; ++c)
                    same = DriverGivesFileValue(m_plain ? batch.ValueAt(qsizetype(first / size_t(m_columns)), c)
                                                        : batch.Values[first + size_t(c)],
                                                sqlite3_column_type(stmt, c));
                if (same)
                    m_file = std::make_unique<TFile>(stmt, m_columns);
            }
        }
    }
    return batch.Rows() > 0;
}

} // namespace senvara::db
