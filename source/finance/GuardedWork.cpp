#include "finance/GuardedWork.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::finance {

bool RunGuardedWork(TIntfDbOp &db, const TGuardedWork &how, QString &lastError, const std::function<void()> &work)
{
    try {
        if (how.before)
            how.before();
        db.BeginTrans();
        try {
            work();
        } catch (const TRefusal &r) {
            db.CommitTrans(); // nothing was written: only the locks go
            return how.refuse(r.text);
        }
        if (!db.CommitTrans())
            throw EDatabaseError(how.failure);
    } catch (const EDatabaseError &e) {
        lastError = e.message().isEmpty() ? how.failure : e.message();
        // the rollback tells the user; a transaction that never began is told here
        if (db.InTransaction())
            db.RollbackTrans();
        else
            ErrorBox(lastError);
        return false;
    }
    return true;
}

} // namespace senvara::finance
