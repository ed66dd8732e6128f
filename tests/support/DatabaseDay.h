#pragma once
#include <QString>

namespace senvara::db {
class TIntfDbOp;
}

namespace testenv {

// Today as the database reads it (its own CURRENT_DATE, or the file engine's local date), written yyyyMMdd: the day
// part of a document number proposed today.
QString DatabaseDayStamp(senvara::db::TIntfDbOp *db);

} // namespace testenv
