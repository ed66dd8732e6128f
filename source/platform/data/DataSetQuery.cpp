// Loading a dataset from a Qt SQL query.

#include "platform/data/DataSet.h"
#include "platform/data/DataSetValues.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <sqlite3.h>

namespace senvara::platform {

using namespace dsvalues;

namespace {

TFieldType TypeFromMeta(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return TFieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: return TFieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float: return TFieldType::Float;
    case QMetaType::Bool: return TFieldType::Boolean;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: return TFieldType::DateTime;
    case QMetaType::QByteArray: return TFieldType::Blob;
    default: return TFieldType::String;
    }
}

// The type a value of a row would give its column (Unknown for NULL).
TFieldType ValueType(const QVariant &v)
{
    if (v.isNull())
        return TFieldType::Unknown;
    switch (v.metaType().id()) {
    case QMetaType::QString: return TFieldType::String;
    case QMetaType::QByteArray: return TFieldType::Blob;
    default: return TypeFromMeta(v.metaType().id());
    }
}

// The same for a value's type as the engine names it (sqlite3_column_type).
TFieldType SqliteValueType(int engineType)
{
    switch (engineType) {
    case SQLITE_NULL: return TFieldType::Unknown;
    case SQLITE_INTEGER: return TFieldType::LargeInt;
    case SQLITE_FLOAT: return TFieldType::Float;
    case SQLITE_BLOB: return TFieldType::Blob;
    default: return TFieldType::String;
    }
}

// SQLite statement of an active query, or nullptr (other drivers).
sqlite3_stmt *SqliteStatement(const QSqlQuery &q)
{
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::SQLite || !q.result())
        return nullptr;
    const QVariant h = q.result()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(h.constData());
}

// The statement of a SQLite query that the driver has run and stepped onto its first row without handing it out
// (what a forward-only query holds right after exec), or nullptr: the rows can then be read from the statement
// itself, without a value object per cell.
sqlite3_stmt *UnreadSqliteRows(const QSqlQuery &q, size_t columns)
{
    sqlite3_stmt *stmt = SqliteStatement(q);
    if (!stmt || q.isValid() || q.at() != QSql::BeforeFirstRow || !sqlite3_stmt_busy(stmt) ||
        size_t(sqlite3_column_count(stmt)) != columns)
        return nullptr;
    // Floating-point values must come out as doubles, as the driver gives them.
    const QSql::NumericalPrecisionPolicy policy = q.numericalPrecisionPolicy();
    if (policy != QSql::LowPrecisionDouble && policy != QSql::HighPrecision)
        return nullptr;
    return stmt;
}

// Stores one cell of the statement's current row as the driver's value would be stored (SetFromDb), texts
// decoded straight from the engine's UTF-8; false when the value cannot be one of the column's type.
class TSqliteCellReader {
public:
    bool Read(sqlite3_stmt *stmt, int i, TDataColumn &col, size_t rec)
    {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL: return true;
        case SQLITE_INTEGER: return col.SetFromDb(rec, QVariant(qlonglong(sqlite3_column_int64(stmt, i))));
        case SQLITE_FLOAT: return col.SetFromDb(rec, QVariant(sqlite3_column_double(stmt, i)));
        case SQLITE_BLOB:
            return col.SetFromDb(rec, QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                                          sqlite3_column_bytes(stmt, i))));
        default: {
            const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            const qsizetype bytes = sqlite3_column_bytes(stmt, i);
            if (m_buffer.size() < bytes)
                m_buffer.resize(bytes);
            const QChar *end = m_decoder.appendToBuffer(m_buffer.data(), QByteArrayView(utf8, bytes));
            return col.SetFromDbText(rec, QStringView(m_buffer.data(), end - m_buffer.data()));
        }
        }
    }

private:
    // UTF-16 never needs more units than UTF-8 has bytes; a leading byte-order mark is kept as the engine keeps it.
    QStringDecoder m_decoder{QStringDecoder::Utf8,
                             QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    QVarLengthArray<QChar, 256> m_buffer;
};

} // namespace

void TDataSet::LoadFromQuery(QSqlQuery &q, const QHash<QString, TFieldType> &typeHints)
{
    if (!q.isActive() || !q.isSelect())
        throw EDataSetError(QStringLiteral("查询未执行，不能打开数据集：%1").arg(q.lastError().text()));
    QHash<QString, TFieldType> hints;
    for (auto it = typeHints.cbegin(); it != typeHints.cend(); ++it)
        hints.insert(it.key().toUpper(), it.value());

    const QSqlRecord rec = q.record();
    sqlite3_stmt *stmt = SqliteStatement(q);
    const QString oldFilter = m_filterText;
    const QString oldIndex = m_indexFieldNames;
    Close();
    m_defs.clear();
    m_cols.clear();
    m_nameIndex.clear();
    m_sortFields.clear();
    m_filterRoot.reset();
    std::vector<uint8_t> typedByValue(size_t(rec.count()), kDeclared);
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        QString name = f.name();
        if (name.isEmpty())
            name = QStringLiteral("COLUMN%1").arg(i + 1);
        while (FindField(name) >= 0)
            name += QLatin1Char('_'); // duplicate column names of a join
        int size = f.length() > 0 ? f.length() : 0;
        TFieldType type = TFieldType::Unknown;
        if (auto h = hints.constFind(name.toUpper()); h != hints.cend())
            type = h.value();
        if (type == TFieldType::Unknown && stmt) {
            // SQLite: the declared column type (Qt reports TIMESTAMP, BIGINT, VARCHAR(n) … all as text).
            const char *decl = sqlite3_column_decltype(stmt, i);
            if (decl) {
                int declSize = 0;
                type = TypeFromDeclared(QString::fromUtf8(decl), &declSize);
                if (declSize > 0)
                    size = declSize;
            } else {
                // An expression has no declared type: the driver names the type of its first value, which says
                // nothing of the rows after it (0 first, 1.5 later). The rows widen the column as they come.
                typedByValue[size_t(i)] = f.metaType().id() == QMetaType::UnknownType ? kNoValueYet : kFirstValue;
                if (f.metaType().id() == QMetaType::Int)
                    type = TFieldType::LargeInt; // SQLite integers are 64-bit
            }
        }
        if (type == TFieldType::Unknown) {
            type = TypeFromMeta(f.metaType().id());
            if (type == TFieldType::String && !stmt && size <= 0)
                type = TFieldType::Memo; // text without length
            if (type == TFieldType::String && stmt && size <= 0)
                type = TFieldType::String;
        }
        AddField(name, type, type == TFieldType::String ? size : 0);
    }
    m_state = TDataSetState::dsBrowse;
    std::vector<int> colMap(m_defs.size());
    for (size_t i = 0; i < colMap.size(); ++i)
        colMap[i] = int(i);
    ReadQueryRows(q, colMap, &typedByValue);

    // Sort and filter settings stay when their fields still exist.
    try {
        m_sortFields = ParseSortFields(oldIndex);
        m_indexFieldNames = oldIndex;
    } catch (const EDataSetError &) {
        m_sortFields.clear();
        m_indexFieldNames.clear();
    }
    try {
        m_filterRoot = ParseFilter(oldFilter);
        m_filterText = oldFilter;
    } catch (const EDataSetError &) {
        // A filter on fields the query no longer has is an error, not a silent "show everything".
        m_filterText.clear();
        m_filterRoot.reset();
        const bool wasFiltered = m_filtered;
        m_filtered = false;
        RebuildKeepingCurrent(true);
        m_filtered = wasFiltered;
        throw;
    }
    RebuildKeepingCurrent(true);
    if (OnAfterOpen)
        OnAfterOpen(*this);
}

void TDataSet::AppendFromQuery(QSqlQuery &q)
{
    if (!q.isActive() || !q.isSelect())
        throw EDataSetError(QStringLiteral("查询未执行，不能读取数据：%1").arg(q.lastError().text()));
    CheckBrowse();
    const QSqlRecord rec = q.record();
    std::vector<int> colMap(m_defs.size(), -1);
    for (size_t c = 0; c < m_defs.size(); ++c)
        colMap[c] = rec.indexOf(m_defs[c].Name);
    for (size_t c = 0; c < m_defs.size(); ++c)
        if (colMap[c] < 0)
            for (int i = 0; i < rec.count(); ++i)
                if (rec.fieldName(i).compare(m_defs[c].Name, Qt::CaseInsensitive) == 0)
                    colMap[c] = i;
    ReadQueryRows(q, colMap);
    RebuildKeepingCurrent(true);
}

void TDataSet::WidenToValue(size_t col, TFieldType value, std::vector<uint8_t> &typedByValue)
{
    if (value == TFieldType::Unknown)
        return; // NULL
    const TFieldType have = m_cols[col].Type();
    TFieldType to = have;
    if (typedByValue[col] == kNoValueYet) {
        to = value == TFieldType::Integer ? TFieldType::LargeInt : value;
        typedByValue[col] = kFirstValue;
    } else if ((have == TFieldType::Integer || have == TFieldType::LargeInt) && value == TFieldType::Float) {
        to = TFieldType::Float;
    } else if ((have == TFieldType::Integer || have == TFieldType::LargeInt || have == TFieldType::Float) &&
               value == TFieldType::String) {
        to = TFieldType::String;
    }
    if (to == have)
        return;
    m_cols[col].Retype(to);
    m_defs[col].DataType = to;
    m_defs[col].Size = 0;
}

void TDataSet::ReadQueryRows(QSqlQuery &q, const std::vector<int> &colMap, std::vector<uint8_t> *typedByValue)
{
    // the columns whose type the rows decide (none: every column keeps its type)
    std::vector<size_t> widening;
    if (typedByValue)
        for (size_t c = 0; c < typedByValue->size() && c < m_defs.size(); ++c)
            if ((*typedByValue)[c] != kDeclared && colMap[c] >= 0)
                widening.push_back(c);
    const size_t nf = m_defs.size();
    if (q.size() > 0) {
        const size_t rows = m_alive.size() + size_t(q.size());
        for (auto &c : m_cols)
            c.Reserve(rows);
        m_alive.reserve(rows);
        m_order.reserve(rows);
    }
    // Rows are added to the columns in blocks (one call per column per block, not per row); the unused tail of
    // the last block is cut off at the end.
    constexpr size_t kBlock = 1024;
    const size_t start = m_alive.size();
    size_t used = start, allocated = used;
    auto readRow = [&] {
        if (used == allocated) {
            for (auto &c : m_cols)
                c.AddRows(kBlock);
            allocated += kBlock;
        }
        const int rec = int(used++);
        for (size_t c : widening)
            WidenToValue(c, ValueType(q.value(colMap[c])), *typedByValue);
        for (size_t c = 0; c < nf; ++c) {
            if (colMap[c] < 0)
                continue;
            // A value that cannot be one of the column's type (text in a number column of SQLite) stays NULL.
            m_cols[c].SetFromDb(size_t(rec), q.value(colMap[c]));
        }
        m_alive.push_back(1);
        m_order.push_back(rec);
    };
    sqlite3_stmt *stmt = UnreadSqliteRows(q, size_t(q.record().count()));
    try {
        if (stmt) {
            // Read from the statement: the first row stands there already, the others are stepped to here.
            TSqliteCellReader cells;
            // the engine's type of each widening column's last value: a row of the same type changes nothing
            std::vector<int> lastType(widening.size(), SQLITE_NULL);
            int step = SQLITE_ROW;
            for (; step == SQLITE_ROW; step = sqlite3_step(stmt)) {
                if (used == allocated) {
                    for (auto &c : m_cols)
                        c.AddRows(kBlock);
                    allocated += kBlock;
                }
                const size_t rec = used++;
                for (size_t w = 0; w < widening.size(); ++w) {
                    const int type = sqlite3_column_type(stmt, colMap[widening[w]]);
                    if (type != SQLITE_NULL && type != lastType[w]) {
                        lastType[w] = type;
                        WidenToValue(widening[w], SqliteValueType(type), *typedByValue);
                    }
                }
                for (size_t c = 0; c < nf; ++c)
                    if (colMap[c] >= 0)
                        cells.Read(stmt, colMap[c], m_cols[c], rec);
                m_alive.push_back(1);
                m_order.push_back(int(rec));
            }
            if (step != SQLITE_DONE)
                throw EDataSetError(QStringLiteral("读取查询结果失败：") +
                                    QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))));
            q.finish(); // the driver still holds the first row: the query ends here, as after its last row
        } else {
            if (q.isValid())
                readRow(); // positioned on a row already
            while (q.next())
                readRow();
        }
    } catch (...) {
        for (auto &c : m_cols)
            c.Truncate(m_alive.size());
        m_liveCount += int(m_alive.size() - start);
        throw;
    }
    for (auto &c : m_cols)
        c.Truncate(used);
    m_liveCount += int(used - start);
    DropHashIndexes();
    m_viewPosValid = false;
}

} // namespace senvara::platform
