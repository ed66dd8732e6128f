#pragma once
// Master data the stock tests' documents name: a document's save refuses a line whose material is not in the
// material library or whose depot is no depot, so the fixtures store what their lines name.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace senvara::db {
class TIntfDbOp;
}

namespace testenv {

// Materials with exactly these identifiers (number "<id>-NO", name "材料<id>"); identifiers already stored
// are left as they are.
void StoreMaterials(senvara::db::TIntfDbOp &db, const QStringList &ids);
// Depots with these numbers (name "仓库<number>"); numbers already stored are left as they are.
void StoreDepots(senvara::db::TIntfDbOp &db, const QStringList &libNos);

// One row of a table stored as the columns say (every value bound); false when the database refused it.
bool InsertRow(senvara::db::TIntfDbOp &db, const QString &table, const QList<std::pair<QString, QVariant>> &values);

} // namespace testenv
