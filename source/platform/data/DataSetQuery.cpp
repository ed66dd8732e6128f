// Loading a dataset from a Qt SQL query.

#include "platform/data/DataSet.h"
#include "platform/data/DataSetValues.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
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
            } else if (f.metaType().id() == QMetaType::Int) {
                type = TFieldType::LargeInt; // expressions: SQLite integers are 64-bit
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
    ReadQueryRows(q, colMap);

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

void TDataSet::ReadQueryRows(QSqlQuery &q, const std::vector<int> &colMap)
{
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
        for (size_t c = 0; c < nf; ++c) {
            if (colMap[c] < 0)
                continue;
            // A value that cannot be one of the column's type (text in a number column of SQLite) stays NULL.
            m_cols[c].SetFromDb(size_t(rec), q.value(colMap[c]));
        }
        m_alive.push_back(1);
        m_order.push_back(rec);
    };
    try {
        if (q.isValid())
            readRow(); // positioned on a row already
        while (q.next())
            readRow();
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
