#pragma once
// The stock ledger's five tables: depot stock, project stock, batch stock and the two movement journals.
//
// Every stock table has a unique index on its logical key, so a posting is one atomic upsert on that key and
// two clients posting the same material at once add up instead of overwriting each other. Quantities may go
// negative. The journals keep every movement with the quantity as the caller handed it.
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace senvara::ledger {

// The batch that takes quantities no real batch can take (a one followed by ten zeros).
inline constexpr char kDefaultBatchNo[] = "10000000000";
inline QString DefaultBatchNo()
{
    return QString::fromLatin1(kDefaultBatchNo);
}

// One depot and material (tbStock).
class TStock : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime) // date of the last posting
public:
    Q_INVOKABLE explicit TStock(db::TIoTable *owner = nullptr);
    // Adds the record's quantity to the row of its depot and material (made when there is none) and dates it.
    void GetSaveSQL(QString &sql, QVariantList &params) const override;
};

// One project, depot and material (tbProStock).
class TProStock : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(double, WarnQty, ckFloat)       // kept at 0 (warning levels have a table of their own)
    SENVARA_COLUMN(double, LimitQty, ckFloat)      // kept at 0
    SENVARA_COLUMN(double, PrepareAddQty, ckFloat) // kept at 0
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)
public:
    Q_INVOKABLE explicit TProStock(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    // Adds the record's quantity to the row of its project, depot and material (made when there is none).
    void GetSaveSQL(QString &sql, QVariantList &params) const override;
};

// One project, batch, depot and material (tbBatchStock). PRICE, LASTDATE, ORGQTY, RECNO and RECTYPE describe
// the movement that created the batch and never change afterwards; LASTDATE and PRICE give the batch order.
class TBatchStock : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(double, OrgQty, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, RecType, ckString, 50)
public:
    Q_INVOKABLE explicit TBatchStock(db::TIoTable *owner = nullptr);
    // Adds the record's quantity to the batch row of its key; a new row takes every value of the record, an
    // existing one changes its quantity only.
    void GetSaveSQL(QString &sql, QVariantList &params) const override;
};

// One movement of a journal (both journals have these columns).
class TRunAccountBase : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, RecKind, ckString, 20)
    SENVARA_COLUMN(QString, ResID, ckString, 20)
    SENVARA_COLUMN(double, Quantity, ckFloat) // as handed to the posting, with the caller's sign
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(QDateTime, OpDate, ckDateTime)
public:
    Q_INVOKABLE explicit TRunAccountBase(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TStockRunAccount : public TRunAccountBase {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TStockRunAccount(db::TIoTable *owner = nullptr) : TRunAccountBase(owner) {}
};

class TProStockRunAccount : public TRunAccountBase {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TProStockRunAccount(db::TIoTable *owner = nullptr) : TRunAccountBase(owner) {}
};

// A stock table whose logical key is unique. Before its unique index is made on an existing table, rows that
// share a key are merged into one (quantities added), so older databases upgrade without losing stock.
class TKeyedStockTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    virtual QStringList KeyColumns() const = 0;
    QString KeyIndexName() const { return QStringLiteral("UQ_") + GetTableName() + QStringLiteral("_KEY"); }
    void UpgradeSchema() override;
};

class TStockTable : public TKeyedStockTable {
public:
    using TKeyedStockTable::TKeyedStockTable;
    QString GetTableName() const override { return QStringLiteral("tbStock"); }
    const QMetaObject *RecordClass() const override { return &TStock::staticMetaObject; }
    QStringList KeyColumns() const override { return {QStringLiteral("LIBNO"), QStringLiteral("RESID")}; }
};

class TProStockTable : public TKeyedStockTable {
public:
    using TKeyedStockTable::TKeyedStockTable;
    QString GetTableName() const override { return QStringLiteral("tbProStock"); }
    const QMetaObject *RecordClass() const override { return &TProStock::staticMetaObject; }
    QStringList KeyColumns() const override
    {
        return {QStringLiteral("LIBNO"), QStringLiteral("RESID"), QStringLiteral("PRONO")};
    }
};

class TBatchStockTable : public TKeyedStockTable {
public:
    using TKeyedStockTable::TKeyedStockTable;
    QString GetTableName() const override { return QStringLiteral("tbBatchStock"); }
    const QMetaObject *RecordClass() const override { return &TBatchStock::staticMetaObject; }
    QStringList KeyColumns() const override
    {
        return {QStringLiteral("PRONO"), QStringLiteral("BATCHNO"), QStringLiteral("LIBNO"), QStringLiteral("RESID")};
    }
    // The batch order reads (project, material) with the date and price.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TStockRunAccountTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbStockRunAccount"); }
    const QMetaObject *RecordClass() const override { return &TStockRunAccount::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TProStockRunAccountTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbProStockRunAccount"); }
    const QMetaObject *RecordClass() const override { return &TProStockRunAccount::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

// Every index of the five tables (their unique keys included), with its table.
struct TLedgerIndex {
    QString Table;
    db::TIoIndexInfo Index;
};
QList<TLedgerIndex> LedgerIndexes();

// Makes the five tables, their columns and indexes on this database (once per run of the operation).
void EnsureLedgerSchema(db::TIntfDbOp &db);

} // namespace senvara::ledger
