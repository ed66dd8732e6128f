/*
 * Saves the connected database to a backup file and loads one back, leaving the engine's part to
 * the SQL dialect of the connection. Questions and checks run on the calling thread; only the
 * copying goes to a worker through RunWithProgress, which hands back the outcome and a reason for
 * the closing message. The connection is the shared state: a backup leaves it open, while a
 * restore closes it, replaces the database and connects again from the location read beforehand.
 * BackupOrRestore and BackupOnExit fix the database name and prepare the folder before calling
 * these routines.
 */
#include "shell/BackupRestore.h"

#include "DB/Engine/InstAdoOp.h"
#include "platform/core/MessageBoxes.h"
#include "toolkit/LongRun.h"
#include "util/PathUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;

namespace senvara::shell {

namespace {

// A blank reason adds no empty second line, and trimming removes line breaks around a reason that
// comes from elsewhere.
QString WithReason(const QString &message, const QString &reason)
{
    return reason.trimmed().isEmpty() ? message : message + QLatin1Char('\n') + reason.trimmed();
}

// Inner quotes are doubled, so A'B is shown as 'A''B'.
QString Quoted(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Runs work on a worker thread as a long run (toolkit/LongRun.h): the run's window keeps painting and takes the
// input; it cannot be cancelled part way. work must not touch widgets or the main thread's connection.
bool RunWithProgress(const QString &label, const std::function<bool(QString *)> &work, QString *error)
{
    bool ok = false;
    QString reason;
    toolkit::TLongRun run(QStringLiteral("提示"), label);
    run.SetCancellable(false);
    try {
        // The worker writes ok and reason through references to these locals; they are read only
        // after the call has returned.
        toolkit::RunOffTheWindow(run, [&] { ok = work(&reason); });
    } catch (const std::exception &e) {
        ok = false;
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        // With no exception text to take over, reason keeps whatever work had stored before it
        // threw.
        ok = false;
    }
    if (error)
        *error = reason;
    return ok;
}

// Puts file in place of target in one step (the old target stays until then).
bool ReplaceFile(const QString &file, const QString &target, QString *error)
{
    // A rename cannot cross file systems, which is why callers must put the new file beside the
    // target.
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("：") + QDir::toNativeSeparators(target);
    return false;
}

// Null stands both for an operation of another class and for one that is not connected; the
// callers treat the two alike.
TInstAdoOp *ConnectedOp(TIntfDbOp &op)
{
    auto *ado = dynamic_cast<TInstAdoOp *>(&op);
    return ado && ado->IsConnected() ? ado : nullptr;
}

// The connection string that opens the same database again.
QString ReconnectString(const TDatabaseLocation &loc)
{
    // Works from a location copied while the connection was still open, since RestoreDatabase
    // calls this after Disconnect.
    TConnectionParams params;
    if (loc.backend == TSqlBackend::SQLite) {
        params.provider = TConnectionParams::Provider::SQLite;
        params.dataSource = loc.file;
    } else {
        params.provider = TConnectionParams::Provider::PostgreSQL;
        params.host = loc.host;
        params.port = loc.port;
        params.dataSource = loc.host + QLatin1Char(':') + QString::number(loc.port);
        params.database = loc.database;
        params.userName = loc.user;
        params.password = loc.password;
    }
    return BuildConnectionString(params);
}

} // namespace

// The name carries the day but no time, so a second backup on the same day meets the first one's
// file and leads to the overwrite question.
QString BackupFileName(const QString &dbName, const QString &folder, const QDate &day)
{
    return IncludeTrailingSeparator(folder) + dbName + QLatin1Char('_') + day.toString(QStringLiteral("yyyy-MM-dd")) +
           QLatin1String(kBackupExtension);
}

bool DatabaseExists(const QString &dbName, TIntfDbOp &op)
{
    if (dbName.trimmed().isEmpty())
        return true;
    TInstAdoOp *ado = ConnectedOp(op);
    if (!ado)
        return false;
    // An open server connection is proof enough here; there is no local file to look for.
    if (ado->Dialect().IsPostgreSQL())
        return true;
    const TDatabaseLocation loc = TDatabaseLocation::Of(ado->Database());
    return !loc.file.isEmpty() && QFileInfo(loc.file).isFile();
}

bool BackupDatabase(const QString &dbName, const QString &folder, TIntfDbOp &op)
{
    // Needed before DatabaseExists, which answers true for a blank name without looking at the
    // connection.
    if (dbName.trimmed().isEmpty())
        return false;
    QString file;
    if (!folder.trimmed().isEmpty()) {
        file = BackupFileName(dbName, folder);
    } else {
        // The dialog receives the database name in file, and the same variable is then used as the
        // chosen path.
        file = dbName;
        if (!SelectSaveFile(file, QStringLiteral("*.bak"), QStringLiteral("bak")) || file.isEmpty())
            return false;
    }
    file = QDir::toNativeSeparators(file);
    if (QFileInfo::exists(file) &&
        AskDestructive(QStringLiteral("备份文件:") + file + QStringLiteral(" 已存在，是否覆盖？")) == mrNo)
        return false;
    if (!DatabaseExists(dbName, op)) {
        HintBox(QStringLiteral("没有找到名称为") + Quoted(dbName) + QStringLiteral("的数据库，无法备份！"));
        return false;
    }
    // Cannot be null here: the name is not blank, so DatabaseExists has returned true only after
    // finding a connected operation.
    TInstAdoOp &ado = *ConnectedOp(op);
    const TDatabaseLocation loc = TDatabaseLocation::Of(ado.Database());
    const TSqlDialect &dialect = ado.Dialect();
    // Canonical paths make two spellings of one file compare equal. A backup file that does not
    // exist yet has an empty canonical path and cannot match the existing database file.
    if (!loc.file.isEmpty() && QFileInfo(file).canonicalFilePath() == QFileInfo(loc.file).canonicalFilePath()) {
        // Renaming a copy over the open database file would cut the program off from its own later writes.
        HintBox(WithReason(QStringLiteral("数据备份失败！"), QStringLiteral("备份文件不能是当前的数据库文件。")));
        return false;
    }
    // Written beside the target under a name of its own; it replaces the target only when complete.
    const QString temp = file + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QString reason;
    // The rename runs only after Backup has returned true, so a failed copy leaves an older backup
    // untouched.
    const bool ok = RunWithProgress(
        QStringLiteral("正在备份数据库，请稍候……"),
        [&](QString *error) { return dialect.Backup(loc, temp, error) && ReplaceFile(temp, file, error); }, &reason);
    // Clears away a partial copy, or a complete one that could not be renamed.
    if (!ok)
        QFile::remove(temp);
    HintBox(ok ? QStringLiteral("数据备份成功！\n备份文件：") + file
               : WithReason(QStringLiteral("数据备份失败！"), reason));
    return ok;
}

bool RestoreDatabase(const QString &dbName, const QString &folder, TIntfDbOp &op,
                     const std::function<bool()> &beforeReplace)
{
    Q_UNUSED(dbName);
    QString file;
    const QString start = folder.trimmed().isEmpty() ? MenuBackupFolder() : folder;
    if (!SelectOpenFile(file, QString(), start) || file.trimmed().isEmpty())
        return false;
    if (AskDestructive(QStringLiteral("您真的要执行数据库恢复吗？")) == mrNo)
        return false;
    if (!QFileInfo(file).isFile())
        return false;
    QString reason;
    bool ok = false;
    // Without a connection there is no dialect to check the file with; that case skips the check
    // and is reported further down.
    TInstAdoOp *ado = ConnectedOp(op);
    // A file that is no backup of this engine is refused before anything is closed or replaced.
    if (ado && !ado->Dialect().CheckBackupFile(TDatabaseLocation::Of(ado->Database()), file, &reason)) {
        HintBox(WithReason(QStringLiteral("数据恢复失败！"), reason));
        return false;
    }
    // Runs before the transaction test below, so that test sees the state the callback leaves
    // behind.
    if (beforeReplace && !beforeReplace())
        return false;
    if (!ado) {
        reason = QStringLiteral("数据库没有连接。");
    } else if (ado->InTransaction()) {
        reason = QStringLiteral("还有未完成的数据库事务，请先保存或取消正在编辑的数据。");
    } else {
        // Copied before Disconnect, because both the restore and the reconnection need it.
        const TDatabaseLocation loc = TDatabaseLocation::Of(ado->Database());
        const TSqlDialect &dialect = ado->Dialect();
        // Our own connection is closed while the database is replaced, and opened again to check the result.
        ado->Disconnect();
        ok = RunWithProgress(
            QStringLiteral("正在恢复数据库，请稍候……"),
            [&](QString *error) { return dialect.Restore(loc, file, error); }, &reason);
        // Reconnecting is tried after a failed restore too. If it fails, even a completed restore
        // is reported as failed, with the connection error added below any earlier reason.
        QString connectError;
        if (!ado->ConnectTo(ReconnectString(loc), &connectError)) {
            ok = false;
            reason = WithReason(reason, QStringLiteral("无法重新连接数据库：") + connectError);
        }
    }
    HintBox(ok ? QStringLiteral("数据恢复成功！") : WithReason(QStringLiteral("数据恢复失败！"), reason));
    return ok;
}

QString PrepareBackupFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return {};
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return {};
    // The folder is tested again after mkpath, so a path is returned only for a directory that is
    // really there.
    return QFileInfo(folder).isDir() ? IncludeTrailingSeparator(QDir::toNativeSeparators(folder)) : QString();
}

QString MenuBackupFolder()
{
    return ExpandPath(QStringLiteral("$APPDIR\\BackUp\\"));
}

QString ExitBackupFolder()
{
    return ExpandPath(QStringLiteral("$APPDIR\\澄翊材料管理软件数据备份\\"));
}

bool BackupOrRestore(TIntfDbOp *op, bool restore, const std::function<bool()> &beforeReplace)
{
    if (!op)
        return false;
    const QString folder = PrepareBackupFolder(MenuBackupFolder());
    const QString name = QLatin1String(kMainDatabaseName);
    // An empty folder is acceptable to both: the restore falls back to the menu folder as its
    // starting point, and the backup lets the user choose a file.
    return restore ? RestoreDatabase(name, folder, *op, beforeReplace) : BackupDatabase(name, folder, *op);
}

bool BackupOnExit(TIntfDbOp *op)
{
    if (!op)
        return false;
    return BackupDatabase(QLatin1String(kMainDatabaseName), PrepareBackupFolder(ExitBackupFolder()), *op);
}

} // namespace senvara::shell
