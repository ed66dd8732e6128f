#pragma once
// The one-time upgrade script "Conf/UpdateDb.Sql": its statements run in one transaction, then the file is
// renamed to "_UPDATEDB.SQL" so that it never runs again.
#include <QString>
#include <QStringList>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::shell {

// The script in the folder (the name matched without regard to case); empty when there is none.
QString FindUpgradeScript(const QString &confDir);
// Statements of a script: split at ";" and at lines holding only "GO", outside quotes and comments.
QStringList SplitSqlScript(const QString &text);
// Runs every statement in one transaction; on success the file is renamed. False (nothing changed, the file
// kept) when a statement failed or the file could not be read or renamed.
bool RunUpgradeScriptFile(db::TIntfDbOp &dbOp, const QString &path, QString *error = nullptr);

} // namespace senvara::shell
