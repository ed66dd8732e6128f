#pragma once
// The stored settlements: tbMatBalance (one row per snapshot: what was settled, for which period and by which
// criteria) and tbMatBalanceDetail (one row per material of the snapshot, quantities only). Nothing updates or
// deletes a stored snapshot; only the settlement manager writes them (MonthlyMan.h).
//
// A line keeps the material's texts of the day it was saved, cut to the width of their columns (a longer text is
// stored shortened rather than refused, so a settlement can always be kept). Its closing quantity is PRIORSTOCK +
// CURSTOCK. SEQ is a number, so the lines come back 1, 2, ..., 10, 11 in the order they were shown.
#include "DB/Engine/IoTable.h"

#include <QDateTime>

namespace senvara::settlement {

// The kinds of snapshot.
enum TSettlementKind : int {
    skDepot = 1,  // 库存结算: one depot over every project
    skProject = 2 // 工程结算: a project with its sub-projects, one depot or all
};

class TMatBalance : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, LibNo, ckString, 50) // the settled depot; for a project settlement the depot that
                                                 // restricted it (empty: every depot)
    SENVARA_COLUMN(QString, LibName, ckString, 50)
    SENVARA_COLUMN(QString, ProNo, ckString, 50) // the settled project (the root of its tree); empty for a depot
    SENVARA_COLUMN(QString, ProName, ckString, 50)
    SENVARA_COLUMN(QDateTime, BeginDate, ckDateTime) // the first and last day of the run's period
    SENVARA_COLUMN(QDateTime, EndDate, ckDateTime)
    SENVARA_COLUMN(QDateTime, OpDate, ckDateTime)   // the day it was saved (no time of day)
    SENVARA_COLUMN(int, Kind, ckInteger)            // TSettlementKind
    SENVARA_COLUMN(QString, ResType, ckString, 50)  // the run's category text (empty: every category)
    SENVARA_COLUMN(QDateTime, SaveTime, ckDateTime) // the moment it was saved: orders the snapshots of one day
public:
    Q_INVOKABLE explicit TMatBalance(db::TIoTable *owner = nullptr);
};

class TMatBalanceDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, MasterID, ckString, 16) // the snapshot's ID
    SENVARA_COLUMN(int, Seq, ckInteger)             // 序号 as shown when it was saved
    SENVARA_COLUMN(QString, ResNo, ckString, 20)
    SENVARA_COLUMN(QString, ResName, ckString, 50)
    SENVARA_COLUMN(QString, Spec, ckString, 20)
    SENVARA_COLUMN(QString, Unt, ckString, 20)
    SENVARA_COLUMN(QString, ResType, ckString, 20)
    SENVARA_COLUMN(double, InLibQty, ckFloat)         // 入库数量 of the period
    SENVARA_COLUMN(double, OutLibQty, ckFloat)        // 出库数量
    SENVARA_COLUMN(double, MatsReturnQty, ckFloat)    // 退货数量
    SENVARA_COLUMN(double, ReturnMatQty, ckFloat)     // 返料数量
    SENVARA_COLUMN(double, AllocationInQty, ckFloat)  // 调入数量
    SENVARA_COLUMN(double, AllocationOutQty, ckFloat) // 调出数量
    SENVARA_COLUMN(double, LossQty, ckFloat)          // 损耗数量
    SENVARA_COLUMN(double, OverageQty, ckFloat)       // 盘盈数量
    SENVARA_COLUMN(double, ShortageQty, ckFloat)      // 盘亏数量
    SENVARA_COLUMN(double, CurStock, ckFloat)         // 本期结存: the net movement of the period
    SENVARA_COLUMN(double, PriorStock, ckFloat)       // 上期结存: everything before the period
    SENVARA_COLUMN(double, Stock, ckFloat)            // 现有库存: the batch stock when it was computed
public:
    Q_INVOKABLE explicit TMatBalanceDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TMatBalanceTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbMatBalance"); }
    const QMetaObject *RecordClass() const override { return &TMatBalance::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TMatBalanceDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbMatBalanceDetail"); }
    const QMetaObject *RecordClass() const override { return &TMatBalanceDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

// The text as its string column of the record class holds it: cut to the column's width (unchanged for a column
// that is no string).
QString FitToColumn(const QMetaObject &record, const QString &column, const QString &text);

} // namespace senvara::settlement
