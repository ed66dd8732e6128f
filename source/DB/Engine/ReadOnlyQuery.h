#pragma once
// Statements written by users (report templates, the external reports of "外挂.ini") only read. A text must be one
// statement that returns rows (SELECT, or WITH ... SELECT); it runs where nothing can be written: a transaction
// made read-only on PostgreSQL (which also refuses a write hidden in a query, "WITH X AS (DELETE ...) SELECT"), the
// connection switched to query_only on SQLite. When the database does not confirm that it can no longer write, the
// statement is not run: the read stops with an error, never runs writable.
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::db {

class TIntfDbOp;

// A piece of a statement: code, a literal (quoted text; content is its text unescaped), or another piece (a quoted
// identifier, a comment, an unclosed quote).
enum class TStatementPiece { Code, Literal, Other };
void WalkStatement(
    const QString &statement,
    const std::function<void(TStatementPiece kind, const QString &text, const QString &content)> &onPiece);

// Whether the text is one statement that returns rows: SELECT or WITH first, no second statement after a ";".
bool IsRowStatement(const QString &statement);

// The words of a read that could not be made read-only.
QString ReadOnlySetUpFailed(const QString &why);

// Runs a statement that returns rows as described above. A text that is not one row statement is refused with
// EDatabaseError ("报表只能执行..."); a statement the database refuses raises its error. Refused inside an open
// transaction (it would make the outer transaction read-only); the connection is writable again on every way out.
std::unique_ptr<platform::TDataSet> OpenReadOnly(TIntfDbOp &db, const QString &sql, const QVariantList &params = {});

} // namespace senvara::db
