/*
 * Finds an SQL upgrade script, cuts it into statements, runs them as one batch and renames the
 * file. The rename comes last and only after the batch succeeded, so a script that failed is still
 * there under its own name for the next attempt. SplitSqlScript does no database work and can be
 * used on its own.
 */
#include "shell/UpgradeScript.h"

#include "DB/Engine/IntfDbOp.h"
#include "util/PathUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace senvara::db;

namespace senvara::shell {

QString FindUpgradeScript(const QString &confDir)
{
    return util::FindFileIgnoringCase(confDir, QStringLiteral("UpdateDb.Sql"));
}

// Scans character by character with two states, inside a quote and inside a block comment, which
// carry over from line to line. Comments are dropped and quoted text is copied unchanged. "A;",
// "GO", "B" on three lines gives A and B: the flush at GO finds only white space and adds nothing.
QStringList SplitSqlScript(const QString &text)
{
    QStringList statements;
    QString current;
    auto flush = [&] {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            statements << s;
        current.clear();
    };
    const QStringList lines =
        QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    bool inQuote = false;
    bool inBlockComment = false;
    for (const QString &line : lines) {
        // Inside a multi-line string or comment a line reading GO is ordinary text. Something like
        // "GO 5" does not match and stays part of the statement.
        if (!inQuote && !inBlockComment && line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            flush();
            continue;
        }
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            // A null character at the end of the line, so a two-character mark is never matched
            // across a line break.
            const QChar next = i + 1 < line.size() ? line.at(i + 1) : QChar();
            if (inBlockComment) {
                if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                    inBlockComment = false;
                    ++i;
                }
                continue;
            }
            if (inQuote) {
                current += c;
                if (c == QLatin1Char('\'')) {
                    // A doubled quote is an escaped one: in 'it''s; ok' both are copied and
                    // skipped together, the string stays open and the semicolon does not split.
                    if (next == QLatin1Char('\'')) {
                        current += next;
                        ++i;
                    } else {
                        inQuote = false;
                    }
                }
                continue;
            }
            if (c == QLatin1Char('-') && next == QLatin1Char('-'))
                break; // the rest of the line is a comment
            if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                inBlockComment = true;
                ++i;
                continue;
            }
            if (c == QLatin1Char('\'')) {
                inQuote = true;
                current += c;
                continue;
            }
            if (c == QLatin1Char(';')) {
                flush();
                continue;
            }
            current += c;
        }
        // Added even when a comment ended the loop early; otherwise "SELECT a--x" followed by
        // "FROM t" would join into "SELECT aFROM t".
        current += QLatin1Char('\n');
    }
    flush();
    return statements;
}

bool RunUpgradeScriptFile(TIntfDbOp &dbOp, const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QStringList statements = SplitSqlScript(QString::fromUtf8(file.readAll()));
    file.close();
    try {
        // Without a transaction of ours the batch opens its own: all statements or none.
        if (!dbOp.ExecBatchSQL(statements)) {
            if (error)
                *error = QStringLiteral("batch failed");
            return false;
        }
    } catch (const EDatabaseError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    const QFileInfo info(path);
    const QString target = info.dir().filePath(QStringLiteral("_UPDATEDB.SQL"));
    // QFile::rename does not overwrite, so the file left by an earlier upgrade has to go first.
    if (QFileInfo::exists(target))
        QFile::remove(target);
    if (!QFile::rename(path, target)) {
        if (error)
            *error = QStringLiteral("cannot rename");
        return false;
    }
    return true;
}

} // namespace senvara::shell
