#pragma once
// Change counters of the master data, kept in the database (TBCHANGECOUNT: one row per kind, its count in N) so
// that every client of one database sees them. A statement that writes a table of a kind bumps the kind's counter:
// inside a transaction once, just before the transaction commits (the counter moves exactly when the change can be
// seen), outside one right after the statement. A window, picker or browser that holds rows of a kind reads the
// counter when it is shown or activated and reads its rows again when the counter moved since it read them.
#include "DB/Engine/IoTable.h"

#include <QString>
#include <optional>

namespace senvara::db {

class TIntfDbOp;

// The kinds of master data whose rows clients hold.
enum class TMasterData {
    Materials, // tbResource and its category tree tbResIndex
    Units,     // the conversion units of the materials, tbResConvertUnits
    Suppliers, // tbSuppliers and its category tree tbSuppliersIndex
    Buyers,    // tbBuyer and its category tree tbBuyerIndex
    Employees, // tbStaffIndex and the departments tbDepartIndex
};

class TChangeCount : public TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, N, ckInteger)
public:
    Q_INVOKABLE explicit TChangeCount(TIoTable *owner = nullptr) : TIoObject(owner) {}
};

class TChangeCountTable : public TAdoDataTable {
public:
    using TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("TBCHANGECOUNT"); }
    const QMetaObject *RecordClass() const override { return &TChangeCount::staticMetaObject; }
    // A row for every kind, so that a bump is one update.
    void UpgradeSchema() override;
};

// The kind whose table the statement writes (INSERT INTO, UPDATE, DELETE FROM); none for any other statement.
std::optional<TMasterData> MasterDataWrittenBy(const QString &sql);
// The statement wrote rows of the kind: its counter moves (see above).
void NoteMasterDataChange(TIntfDbOp &db, TMasterData kind);
// The counter of the kind now; -1 when it cannot be read (no connection).
qint64 MasterDataCount(TIntfDbOp &db, TMasterData kind);

// What a holder of rows of some kinds remembers: the counters as they were when it read its rows.
class TMasterDataWatch {
public:
    explicit TMasterDataWatch(std::initializer_list<TMasterData> kinds = {}) : m_kinds(kinds) {}
    // Before the rows are read: the counters as they are now (a change committed meanwhile moves them again).
    void Mark(TIntfDbOp *db);
    // Whether a counter moved since the last Mark (true when never marked); the counters read are remembered.
    // False when they cannot be read (the rows' own read then says why).
    bool Moved(TIntfDbOp *db);

private:
    QList<qint64> Counts(TIntfDbOp &db) const;
    QList<TMasterData> m_kinds;
    QList<qint64> m_seen;
};

} // namespace senvara::db
