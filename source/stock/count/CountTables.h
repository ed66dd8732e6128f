#pragma once
// The stock count tables: tbCheck (one row per count, "PD" numbers), tbCheckDetail (one row per counted
// material) and tbCheckShare (what a count line's difference put on each batch, so that a change or a deletion
// takes back exactly what was posted and the recalculation replays the same movements).
#include "DB/Engine/IoTable.h"
#include "ledger/LedgerTables.h"

#include <QDateTime>

namespace senvara::count {

// The ledger's default batch: takes what no dated batch can take.
inline const QString kDefaultBatchNo = ledger::DefaultBatchNo();

class TCheck : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, LibNo, ckString, 50)     // depot counted (目标仓库)
    SENVARA_COLUMN(QString, ProNo, ckString, 50)     // project counted (目标项目)
    SENVARA_COLUMN(QString, CheckNo, ckString, 50)   // "PD" + yyyymmdd + serial
    SENVARA_COLUMN(QString, Workers, ckString, 20)   // who counted (盘点人)
    SENVARA_COLUMN(QDateTime, BeginDate, ckDateTime) // count date (盘点日期)
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)  // never written; kept for readers of the table
    SENVARA_COLUMN(int, AuditStatus, ckInteger)     // 0 not sent, 1 in approval, 2 approved, 3 returned
    SENVARA_COLUMN(QString, OpUser, ckString, 20)   // who saved it last
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime) // when it was saved last
public:
    Q_INVOKABLE explicit TCheck(db::TIoTable *owner = nullptr);
};

class TCheckDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, CheckNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, StockNum, ckFloat)      // book quantity (库存数量)
    SENVARA_COLUMN(double, InventoryNum, ckFloat)  // counted quantity (实际数量)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50) // the first batch the difference went to
    SENVARA_COLUMN(double, AvgPrice, ckFloat)      // average price in the project and depot (平均价)
    SENVARA_COLUMN(int, SEQ, ckInteger)            // line number as shown
    // What the line books, as every stock document line states it: the difference at the count's depot, at
    // the average price.
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
public:
    Q_INVOKABLE explicit TCheckDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    double Difference() const { return InventoryNum - StockNum; }
};

// One posted share of a count line: QUANTITY went to BATCHNO (signed; a loss is negative).
class TCheckShare : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, CheckNo, ckString, 50)
    SENVARA_COLUMN(QString, DetailID, ckString, 16) // ID of the tbCheckDetail row
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(int, Seq, ckInteger)           // posting order within the count
    SENVARA_COLUMN(QString, OpUser, ckString, 20) // who posted it
public:
    Q_INVOKABLE explicit TCheckShare(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TCheckTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbCheck"); }
    const QMetaObject *RecordClass() const override { return &TCheck::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TCheckDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbCheckDetail"); }
    const QMetaObject *RecordClass() const override { return &TCheckDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TCheckShareTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbCheckShare"); }
    const QMetaObject *RecordClass() const override { return &TCheckShare::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::count
