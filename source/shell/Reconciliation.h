#pragma once
// The reconciliation flag (DZFLAG, 1 = reconciled) of the document headers: the kinds of documents that finance
// marks by project and period, the statements that give an older table its flag column, and the reconciliation
// day kept in NodeInfo.ini.
#include "DB/Engine/IntfDbOp.h"

#include <QList>
#include <QString>

namespace senvara::shell {

// One kind of document of "对账设置": its caption, its header table, its KIND value (0: every row of the table) and
// the column of the document's date.
struct TReconcileKind {
    const char *caption;
    const char *table;
    int kind;
    const char *dateColumn;
};

// The twelve kinds, in the order the dialog offers them.
const QList<TReconcileKind> &ReconcileKinds();
// The kind of that caption; nullptr when there is none.
const TReconcileKind *FindReconcileKind(const QString &caption);

// The statements that add the flag column to those of the tables that exist and lack it (nothing for a table that
// is not part of this database).
QList<db::TSqlStatement> MissingReconcileColumns(db::TIntfDbOp &db, const QStringList &tables);

// The reconciliation day as "NodeInfo.ini" keeps it ("DZ" of [NodeInfo], "20" when not set); exists is false when
// the file is not there.
QString ReadReconcileDayText(bool *exists = nullptr);
// A text that is a day of the month (1 to 31).
bool IsValidReconcileDay(const QString &text);
// Writes the day into the file; false (nothing written) when the file is not there or cannot be written.
bool WriteReconcileDayText(const QString &text);

} // namespace senvara::shell
