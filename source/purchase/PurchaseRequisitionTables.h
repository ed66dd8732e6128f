#pragma once
// The purchase requisition tables tbPurchaseRequisition and tbPurchaseRequisitionDetail. A requisition (申请采购单)
// is a project's written request for materials: a header with its number, name and handler, and one line per
// requested material with its quantity, brand, place of use and date of use. Header and lines are joined by the
// requisition number (RECNO); a line knows its project only through its header, and its material only by RESID.
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QString>

namespace senvara::purchase {

class TPurchaseRequisition : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, RecNo, ckString, 50)    // 申请单号, key of the lines
    SENVARA_COLUMN(QString, RecName, ckString, 50)  // 单据名称
    SENVARA_COLUMN(QString, OrgRecNo, ckString, 50) // 原始单号
    SENVARA_COLUMN(QDateTime, EditDate, ckDateTime) // 编制时间: the first save
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime) // the last save; lists show the newest first
    SENVARA_COLUMN(QString, Handled, ckString, 20)  // 经办人 (the list's 申请人)
    SENVARA_COLUMN(QString, OpUser, ckString, 20)   // who saved it last
    SENVARA_COLUMN(int, Mark, ckInteger)            // kept, never set here
    SENVARA_COLUMN(int, AuditStatus, ckInteger)     // 0 待审, 1 审中, 2 已审, 3 回退
public:
    Q_INVOKABLE explicit TPurchaseRequisition(db::TIoTable *owner = nullptr)
        : db::TIoObject(owner), EditDate(QDateTime::currentDateTime()), LastDate(EditDate)
    {}
};

class TPurchaseRequisitionDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat)       // 数量, rounded to the quantity column's places
    SENVARA_COLUMN(QString, Location, ckString, 50) // 使用部位
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(QDateTime, UseDate, ckDateTime) // 使用时间
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(int, MARK, ckInteger) // kept, never set here
    SENVARA_COLUMN(QString, Brand, ckString, 50)
public:
    Q_INVOKABLE explicit TPurchaseRequisitionDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TPurchaseRequisitionTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbPurchaseRequisition"); }
    const QMetaObject *RecordClass() const override { return &TPurchaseRequisition::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TPurchaseRequisitionDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbPurchaseRequisitionDetail"); }
    const QMetaObject *RecordClass() const override { return &TPurchaseRequisitionDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::purchase
