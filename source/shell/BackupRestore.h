#pragma once
// Backup and restore of the program's database, on either engine:
//   SQLite      the backup is a database file (a consistent copy of the committed state); a restore closes
//               the connection, puts a copy of the backup in place of the database file and connects again.
//   PostgreSQL  the backup is a pg_dump archive (custom format) of the connected database; a restore runs
//               pg_restore, which drops what is there and loads the backup in one transaction, and connects
//               again. The client programs of the server's version are used (see PgClientProgram); the
//               password reaches them through the environment only.
// Backups are named folder + database name + "_" + yyyy-MM-dd + ".bak" and are written to a temporary file
// beside the target first, so an existing backup is replaced only by a complete new one. The messages tell
// the real outcome. Long work runs on a worker thread behind a busy progress dialog.
//
// Rights: RestoreDatabase and BackupDatabase check no right themselves; the caller checks it (the main
// window guards its backup and restore commands with the right "160").
#include <QDate>
#include <QString>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::shell {

// The name the main window passes for the program's database.
inline constexpr char kMainDatabaseName[] = "ResourceDB";
inline constexpr char kBackupExtension[] = ".bak";

// folder + dbName + "_" + day as yyyy-MM-dd + ".bak" (a separator is added after a folder without one).
QString BackupFileName(const QString &dbName, const QString &folder, const QDate &day = QDate::currentDate());

// Whether there is a database to back up: true for a blank name (nothing to check); otherwise the operation
// must be connected to its database (the program has one database, the connected one; the name given names
// the backup files). An SQLite database must be a file on disk.
bool DatabaseExists(const QString &dbName, db::TIntfDbOp &op);

// Backs the connected database up. With a blank folder the user picks the file ("*.bak"; cancelling ends the
// routine). An existing file is overwritten only after "备份文件:<file> 已存在，是否覆盖？" is not answered No.
// Messages: "数据备份成功！" (with the file written on a second line), "数据备份失败！" (with the reason), or
// "没有找到名称为'<name>'的数据库，无法备份！". True only when the backup file was written.
bool BackupDatabase(const QString &dbName, const QString &folder, db::TIntfDbOp &op);

// Restores the database from a backup file the user picks in an open-file dialog starting in folder (in
// "$APPDIR\BackUp\" when folder is blank), after "您真的要执行数据库恢复吗？" is not answered No. A cancelled file
// dialog ends the routine without a question. Messages: "数据恢复成功！" or "数据恢复失败！" (with the reason).
// The operation is connected again afterwards, also after a failure. True only when the database now holds
// the backup. dbName is kept for the callers; the connected database is the one restored. beforeReplace runs
// once the file is chosen and confirmed, before anything is replaced (the caller's close path); false from it
// ends the routine with nothing changed.
bool RestoreDatabase(const QString &dbName, const QString &folder, db::TIntfDbOp &op,
                     const std::function<bool()> &beforeReplace = {});

// The folder with a trailing separator, made (with its parents) when missing; empty when it can neither be
// found nor made, so the backup asks for a file instead.
QString PrepareBackupFolder(const QString &folder);
// "$APPDIR\BackUp\": the folder of the main window's backup and restore commands.
QString MenuBackupFolder();
// "$APPDIR\澄翊材料管理软件数据备份\": the folder of the backup made on the way out.
QString ExitBackupFolder();

// The main window's commands: back "ResourceDB" up into (or restore it from) the menu folder, made when
// missing. False without an operation. True only when the backup was written or the backup restored.
bool BackupOrRestore(db::TIntfDbOp *op, bool restore, const std::function<bool()> &beforeReplace = {});
// The backup of the exit question's "备份数据退出": "ResourceDB" into the exit folder, made when missing.
bool BackupOnExit(db::TIntfDbOp *op);

} // namespace senvara::shell
