/*
 * Wraps the caller's work between begin and commit, so that its writes stand or fall together.
 */
#include "DB/Engine/Transaction.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"

namespace senvara::db {

bool RunInTransaction(TIntfDbOp &db, const std::function<bool()> &work)
{
    db.BeginTrans();
    bool done = false;
    try {
        done = work && work();
    } catch (const EDatabaseError &) {
        done = false;
    } catch (...) {
        // The work may have ended the transaction itself, so a rollback is asked for just when one
        // is still open.
        if (db.InTransaction())
            db.RollbackTrans();
        throw;
    }
    if (!done) {
        if (db.InTransaction())
            db.RollbackTrans();
        return false;
    }
    try {
        return db.CommitTrans();
    } catch (const EDatabaseError &e) {
        platform::ErrorBox(e.message());
        return false;
    }
}

} // namespace senvara::db
