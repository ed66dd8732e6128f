#pragma once
// One transaction around a piece of work that saves several records or runs several statements.
#include <functional>

namespace senvara::db {

class TIntfDbOp;

// Runs work inside one transaction of db. True when work returned true and the commit succeeded. When work
// returns false or raises a database error, or the commit fails, everything is rolled back, the user is told
// (the database operation's "保存数据失败！" or the error's text) and false is returned. Any other exception
// (the silent abort among them) rolls back and travels on.
bool RunInTransaction(TIntfDbOp &db, const std::function<bool()> &work);

} // namespace senvara::db
