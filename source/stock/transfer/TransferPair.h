#pragma once
// The receiver's answer to a transfer pair, on one database operation: the step that two clients may take at
// the same moment, so it claims the pair first (the in-document must still be pending when the answer is
// written; on the server the row stays locked until the answer commits) and tells the caller when another
// client answered first.
#include <QString>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::transfer {

enum class TAnswerResult {
    Done,            // committed
    AlreadyAnswered, // the pair was no longer pending: nothing changed
    Failed           // rolled back; the reason in error
};

// Accept books the in-document's lines at the receiving project under its batch (a new reserved date serial
// when it has none) with "调拨入库"; refuse gives every out-line's quantity back at the sender, where the line
// took it, under the in-document's number, and closes the pair. Both documents take the state. Runs in a
// transaction of its own on db; opUser is the operator of the journal rows.
TAnswerResult AnswerReceipt(db::TIntfDbOp &db, const QString &inId, bool accept, const QString &opUser,
                            QString *error = nullptr);

} // namespace senvara::transfer
