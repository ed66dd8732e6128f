#pragma once
// The opening stock registration tables: tbMatReg (one row per registration, "CLCQDJ" numbers) and
// tbMatRegDetail (its lines; every line of a registration carries the registration's one batch).
#include "DB/Engine/IoTable.h"

#include <QDateTime>

namespace senvara::count {

class TMatReg : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50) // "CLCQDJ" + yyyymmdd + serial
    SENVARA_COLUMN(QString, LibNo, ckString, 50) // the default depot of the lines
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QDateTime, RegDate, ckDateTime)    // registration date (登记日期)
    SENVARA_COLUMN(QDateTime, OperatDate, ckDateTime) // when it was first saved
    SENVARA_COLUMN(QString, OpUser, ckString, 20)     // who saved it last
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, Handled, ckString, 20)  // handler (经办人)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime) // when it was saved last
public:
    Q_INVOKABLE explicit TMatReg(db::TIoTable *owner = nullptr);
};

class TMatRegDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat) // may be negative, never 0 when saved from the form
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50) // the registration's batch (yyyymmdd + serial)
    SENVARA_COLUMN(QString, Brand, ckString, 50)
public:
    Q_INVOKABLE explicit TMatRegDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TMatRegTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbMatReg"); }
    const QMetaObject *RecordClass() const override { return &TMatReg::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TMatRegDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbMatRegDetail"); }
    const QMetaObject *RecordClass() const override { return &TMatRegDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

// The opening stock entry ("期初库存") keeps its documents in tables of the same columns: rows posted straight to
// the default batch, stored so that a second save posts only what changed and the ledger can be recalculated.
class TInitStockTable : public TMatRegTable {
public:
    using TMatRegTable::TMatRegTable;
    QString GetTableName() const override { return QStringLiteral("tbInitStock"); }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TInitStockDetailTable : public TMatRegDetailTable {
public:
    using TMatRegDetailTable::TMatRegDetailTable;
    QString GetTableName() const override { return QStringLiteral("tbInitStockDetail"); }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::count
