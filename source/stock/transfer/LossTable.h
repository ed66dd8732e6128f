#pragma once
// The loss tables tbLoss and tbLossDetail. A loss document (损耗单) writes material of the open project off:
// each line takes a quantity of one material out of one depot and one batch.
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QString>

namespace senvara::transfer {

class TLoss : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50) // 损耗单号, key of the lines
    SENVARA_COLUMN(QString, RecName, ckString, 255)
    SENVARA_COLUMN(QString, OrgRecNo, ckString, 50) // 原始单号
    SENVARA_COLUMN(QString, LibNo, ckString, 50)    // the depot new lines take
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QDateTime, LossDate, ckDateTime) // 损耗日期: the date of the document's movements
    SENVARA_COLUMN(QDateTime, OperatDate, ckDateTime)
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, Handled, ckString, 20)
    SENVARA_COLUMN(int, Mark, ckInteger)
    SENVARA_COLUMN(int, AuditStatus, ckInteger)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50) // kept; the loss module leaves it blank
public:
    // Dates start at the local date and time; the manager stamps server time at save.
    Q_INVOKABLE explicit TLoss(db::TIoTable *owner = nullptr)
        : db::TIoObject(owner), LossDate(QDateTime::currentDateTime()), OperatDate(LossDate), LastDate(LossDate)
    {}
};

class TLossDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat) // what the saves have taken out of stock for the line
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(QString, Brand, ckString, 50)
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)
public:
    Q_INVOKABLE explicit TLossDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TLossTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbLoss"); }
    const QMetaObject *RecordClass() const override { return &TLoss::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TLossDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbLossDetail"); }
    const QMetaObject *RecordClass() const override { return &TLossDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::transfer
