/*
 * Runs one row-returning SQL statement with writing switched off in the database itself.
 * OpenReadOnly first lets IsRowStatement judge the text, which rests on WalkStatement cutting it
 * into code, literals, quoted names and comments. It then opens its own transaction, switches to
 * read-only, confirms the setting and only then sends the query. A scope guard undoes this on
 * every way out, so the caller must not be inside a transaction.
 */
#include "DB/Engine/ReadOnlyQuery.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"

#include <QRegularExpression>
#include <QScopeGuard>

namespace senvara::db {

// Pieces arrive in text order and leave no gap, so joining every text gives the statement back.
// Only a closed literal is a Literal; an unclosed literal, name or comment runs to the end of the
// text as Other.
void WalkStatement(
    const QString &s,
    const std::function<void(TStatementPiece kind, const QString &text, const QString &content)> &onPiece)
{
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            QString content;
            bool closed = false;
            while (j < n) {
                if (s[j] == QLatin1Char('\'')) {
                    // A doubled quote stays inside the literal: 'it''s' is one piece whose content
                    // is it's.
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) {
                        content += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                content += s[j++];
            }
            const int end = closed ? j + 1 : n;
            onPiece(closed ? TStatementPiece::Literal : TStatementPiece::Other, s.mid(i, end - i), content);
            i = end;
        } else if (c == QLatin1Char('"')) {
            // A doubled quote inside a name needs no case of its own: "a""b" comes out as two
            // Other pieces in a row.
            int j = s.indexOf(QLatin1Char('"'), i + 1);
            const int end = j < 0 ? n : j + 1;
            onPiece(TStatementPiece::Other, s.mid(i, end - i), QString());
            i = end;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            int j = s.indexOf(QLatin1Char('\n'), i);
            const int end = j < 0 ? n : j;
            onPiece(TStatementPiece::Other, s.mid(i, end - i), QString());
            i = end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int j = s.indexOf(QLatin1String("*/"), i + 2);
            const int end = j < 0 ? n : j + 2;
            onPiece(TStatementPiece::Other, s.mid(i, end - i), QString());
            i = end;
        } else {
            // The first character starts none of the other pieces, so this run takes at least one
            // and the outer loop moves on. A lone minus or slash, as in a-b, stays code.
            int j = i;
            while (j < n) {
                const QChar cj = s[j];
                const QChar nj = j + 1 < n ? s[j + 1] : QChar();
                if (cj == QLatin1Char('\'') || cj == QLatin1Char('"') ||
                    (cj == QLatin1Char('-') && nj == QLatin1Char('-')) ||
                    (cj == QLatin1Char('/') && nj == QLatin1Char('*')))
                    break;
                ++j;
            }
            onPiece(TStatementPiece::Code, s.mid(i, j - i), QString());
            i = j;
        }
    }
}

bool IsRowStatement(const QString &statement)
{
    // the code of the statement with its literals and comments blanked
    QString code;
    WalkStatement(statement, [&](TStatementPiece kind, const QString &text, const QString &) {
        code += kind == TStatementPiece::Code ? text : QStringLiteral(" ");
    });
    code = code.trimmed();
    // Closing semicolons are harmless, so "SELECT 1; ;" shrinks to "SELECT 1"; one that remains
    // has more code after it.
    while (code.endsWith(QLatin1Char(';')))
        code = code.left(code.size() - 1).trimmed();
    if (code.contains(QLatin1Char(';')))
        return false; // a second statement
    // The first word alone doesn't prove that nothing is written, as WITH can also head a DELETE;
    // the read-only setting in OpenReadOnly covers that.
    static const QRegularExpression first(QStringLiteral("^\\(*\\s*(SELECT|WITH)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return first.match(code).hasMatch();
}

QString ReadOnlySetUpFailed(const QString &why)
{
    return QStringLiteral("报表查询无法以只读方式执行，已停止：") + why;
}

std::unique_ptr<platform::TDataSet> OpenReadOnly(TIntfDbOp &db, const QString &sql, const QVariantList &params)
{
    if (!IsRowStatement(sql))
        throw EDatabaseError(QStringLiteral("报表只能执行一条返回记录的查询语句（SELECT）！"), sql);
    // The guard below ends whatever transaction is open, which would commit the caller's half-done
    // work.
    if (db.InTransaction())
        throw EDatabaseError(QStringLiteral("报表不能在未完成的事务中执行！"), sql);
    const bool pg = db.Dialect().IsPostgreSQL();
    db.BeginTrans();
    // whatever way this leaves, the transaction ends and the SQLite connection may write again; a failed statement
    // has marked the transaction failed, so the commit rolls it back
    auto done = qScopeGuard([&] {
        try {
            if (!pg)
                db.ExecSQL(QStringLiteral("PRAGMA query_only = OFF"), QVariantList{});
        } catch (...) {}
        try {
            if (db.InTransaction())
                db.CommitTrans();
        } catch (...) {}
    });
    // PostgreSQL: a read-only transaction; SQLite: the connection refuses every write while the query runs. Either
    // is asked back from the database before the statement runs.
    const QString set = pg ? QStringLiteral("SELECT set_config('transaction_read_only', 'on', true)")
                           : QStringLiteral("PRAGMA query_only = ON");
    bool readOnly = false;
    QString why;
    try {
        if (pg) {
            db.QueryValue(set);
            readOnly = db.QueryValue(QStringLiteral("SELECT current_setting('transaction_read_only')")).toString() ==
                       QLatin1String("on");
        } else {
            readOnly =
                db.ExecSQL(set, QVariantList{}) && db.QueryValue(QStringLiteral("PRAGMA query_only")).toInt() == 1;
        }
    } catch (const EDatabaseError &e) {
        why = e.message();
    }
    if (!readOnly) {
        // A setting that merely reads back wrong raises no error, so the transaction is marked
        // here for the guard's commit to roll back.
        db.MarkTransactionFailed();
        throw EDatabaseError(ReadOnlySetUpFailed(why.isEmpty() ? QStringLiteral("数据库未确认只读") : why), set, why);
    }
    return db.OpenQuery(sql, params);
}

} // namespace senvara::db
