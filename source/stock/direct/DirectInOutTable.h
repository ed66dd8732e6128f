#pragma once
// The direct in-out tables tbDirectInOut and tbDirectInOutDetail. A direct in-out document (直进直出单) stands for
// material bought for the project and handed straight on: one stock-in and one issue of the same lines. Its
// save writes a paired stock-in "<number>_IN" and a paired issue "<number>_OUT", both naming it in
// DIRECTINOUTNO.
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QString>

namespace senvara::direct {

class TDirectInOut : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, InOutNo, ckString, 50) // 单据编号, key of the lines
    SENVARA_COLUMN(QString, OrgRecNo, ckString, 50)
    SENVARA_COLUMN(QString, RecName, ckString, 255)
    SENVARA_COLUMN(QDateTime, EditDate, ckDateTime)   // server date of the last save
    SENVARA_COLUMN(QDateTime, InLibDate, ckDateTime)  // date of the paired stock-in
    SENVARA_COLUMN(QString, InLibNo, ckString, 50)    // INOUTNO + "_IN"
    SENVARA_COLUMN(QDateTime, OutLibDate, ckDateTime) // date of the paired issue
    SENVARA_COLUMN(QString, OutLibNo, ckString, 50)   // INOUTNO + "_OUT"
    SENVARA_COLUMN(QString, Department, ckString, 50) // 领料部门
    SENVARA_COLUMN(QString, MatStaff, ckString, 50)   // 领料人
    SENVARA_COLUMN(QString, HouseNum, ckString, 20)
    SENVARA_COLUMN(QString, Site, ckString, 100) // 施工部位
    SENVARA_COLUMN(QString, SupplierID, ckString, 20)
    SENVARA_COLUMN(QString, SupplierName, ckString, 100)
    SENVARA_COLUMN(QString, ChequeNo, ckString, 20)
    SENVARA_COLUMN(QString, InvoiceNo, ckString, 12)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)
    SENVARA_COLUMN(QString, Handled, ckString, 20)
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, OpUser, ckString, 50)
    SENVARA_COLUMN(int, Mark, ckInteger)
    SENVARA_COLUMN(int, AuditStatus, ckInteger)
    SENVARA_COLUMN(QString, InvoiceKind, ckString, 50) // "无", "普票" or "专票"
public:
    Q_INVOKABLE explicit TDirectInOut(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TDirectInOutDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, InOutNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(QString, Brand, ckString, 50)
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(QString, Location, ckString, 50) // 使用部位, carried to the paired issue line
    SENVARA_COLUMN(QString, Remark, ckString, 500)
public:
    Q_INVOKABLE explicit TDirectInOutDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TDirectInOutTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbDirectInOut"); }
    const QMetaObject *RecordClass() const override { return &TDirectInOut::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TDirectInOutDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbDirectInOutDetail"); }
    const QMetaObject *RecordClass() const override { return &TDirectInOutDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::direct
