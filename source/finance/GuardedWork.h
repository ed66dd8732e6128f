#pragma once
// Work of a finance manager that runs in one transaction. A refusal of a rule is raised inside it before anything
// is written: the empty transaction is committed (only its locks go) and the refusal is told. A database error
// rolls everything back, and the rollback tells the user. Every refusal and failure is told once, here or by the
// rollback: a caller tells nothing more on false.
#include <QString>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::finance {

// A refusal of a rule raised inside guarded work (nothing written yet).
struct TRefusal {
    QString text;
};

struct TGuardedWork {
    QString failure;                             // what a database error without a message of its own says
    std::function<bool(const QString &)> refuse; // tells a refusal (and keeps it as the last error)
    std::function<void()> before = {};           // runs before the transaction begins (a table made when missing)
};

// Runs work in one transaction of db; lastError takes what a database error says. True when committed.
bool RunGuardedWork(db::TIntfDbOp &db, const TGuardedWork &how, QString &lastError, const std::function<void()> &work);

} // namespace senvara::finance
