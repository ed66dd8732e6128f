#pragma once
// Master data the stock tests' documents name: a document's save refuses a line whose material is not in the
// material library or whose depot is no depot, so the fixtures store what their lines name.
#include <QStringList>

namespace senvara::db {
class TIntfDbOp;
}

namespace testenv {

// Materials with exactly these identifiers (number "<id>-NO", name "材料<id>"); identifiers already stored
// are left as they are.
void StoreMaterials(senvara::db::TIntfDbOp &db, const QStringList &ids);
// Depots with these numbers (name "仓库<number>"); numbers already stored are left as they are.
void StoreDepots(senvara::db::TIntfDbOp &db, const QStringList &libNos);

} // namespace testenv
