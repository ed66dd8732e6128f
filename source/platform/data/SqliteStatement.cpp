/*
 * Runs one writing statement straight on the SQLite handle inside a prepared QSqlQuery, passing by
 * the query's own binding. The handle is fetched and every value checked first, so a NotTaken
 * answer leaves the statement untouched for the caller to run through QSqlQuery. After that the
 * order is reset, bind, step, read the result, then reset and clear.
 */
#include "platform/data/SqliteStatement.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>

namespace senvara::platform {

namespace {

// The statement of a prepared SQLite query that is not running, or nullptr.
sqlite3_stmt *IdleSqliteStatement(const QSqlQuery &q)
{
    // A query still active is refused, since resetting its statement here would end a run its
    // owner is reading.
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::SQLite || !q.result() || q.isActive())
        return nullptr;
    const QVariant h = q.result()->handle();
    // The type name is compared before the cast below, because the variant's data is read as a raw
    // pointer.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(h.constData());
}

// Whether a value is of a kind bound here (a date, a time or a value the driver turns into text is left to it).
bool BoundHere(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::LongLong: return true;
    default: return false;
    }
}

// Binds one value as the driver does (a value BoundHere takes).
void Bind(sqlite3_stmt *stmt, int at, const QVariant &value, int &result)
{
    if (!value.isValid() || value.isNull()) {
        result = sqlite3_bind_null(stmt, at);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        const auto *text = static_cast<const QString *>(value.constData());
        // A variant can be non-null yet hold a null QString, so the text is tested again: null
        // becomes NULL, empty stays empty text. The length is in bytes, so 3 UTF-16 units give 6.
        result = text->isNull()
                     ? sqlite3_bind_null(stmt, at)
                     : sqlite3_bind_text16(stmt, at, text->utf16(), int(text->size() * sizeof(QChar)), SQLITE_STATIC);
        return;
    }
    case QMetaType::QByteArray: {
        const auto *bytes = static_cast<const QByteArray *>(value.constData());
        result = bytes->isNull() ? sqlite3_bind_null(stmt, at)
                                 : sqlite3_bind_blob(stmt, at, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
        return;
    }
    case QMetaType::Int:
    case QMetaType::Bool: result = sqlite3_bind_int(stmt, at, value.toInt()); return;
    case QMetaType::Double: result = sqlite3_bind_double(stmt, at, value.toDouble()); return;
    // UInt comes here with LongLong: 4294967295 does not fit a 32-bit int.
    default: result = sqlite3_bind_int64(stmt, at, value.toLongLong()); return;
    }
}

} // namespace

TDirectRun RunSqliteWrite(QSqlQuery &q, const QVariantList &values, int &rowsAffected, QString &error)
{
    sqlite3_stmt *stmt = IdleSqliteStatement(q);
    // The column count also turns away writes that give rows, such as INSERT ... RETURNING.
    if (!stmt || sqlite3_stmt_readonly(stmt) || sqlite3_column_count(stmt) != 0 ||
        sqlite3_bind_parameter_count(stmt) != values.size())
        return TDirectRun::NotTaken;
    for (const QVariant &v : values)
        if (!BoundHere(v))
            return TDirectRun::NotTaken;
    sqlite3_reset(stmt);
    int result = SQLITE_OK;
    // SQLite numbers parameters from 1, so values.at(0) goes to parameter 1; the first failed
    // binding ends the loop.
    for (int i = 0; i < values.size() && result == SQLITE_OK; ++i)
        Bind(stmt, i + 1, values.at(i), result);
    const bool bound = result == SQLITE_OK;
    if (bound)
        result = sqlite3_step(stmt);
    const bool done = result == SQLITE_DONE;
    if (done) {
        rowsAffected = sqlite3_changes(sqlite3_db_handle(stmt));
    } else {
        // the driver's text: the engine's message, then what the driver was doing
        const QString said = QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(sqlite3_db_handle(stmt))));
        const QString doing = bound ? QCoreApplication::translate("QSQLiteResult", "Unable to fetch row")
                                    : QCoreApplication::translate("QSQLiteResult", "Unable to bind parameters");
        error = said.isEmpty() ? doing : said + QLatin1Char(' ') + doing;
    }
    // SQLITE_STATIC made SQLite keep pointers into values, so the bindings must go before the
    // caller's list does.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return done ? TDirectRun::Done : TDirectRun::Failed;
}

} // namespace senvara::platform
