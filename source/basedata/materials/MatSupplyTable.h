#pragma once
// Supply records: a supplier supplied, or can supply, a material at a price on a date. Records entered by hand
// have no document line; records written by documents name their stock-in line (RecDetailID) and are kept one
// per line and material.
#include "DB/Engine/IoTable.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>

namespace senvara::materials {

class TMatSupplyDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RESID, ckString, 16)       // the material
    SENVARA_COLUMN(QString, SUPPLYID, ckString, 16)    // the supplier (tbSuppliers.ID)
    SENVARA_COLUMN(QString, RecDetailID, ckString, 16) // the stock-in line; empty for a record entered by hand
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN_DEFAULT(QDateTime, LASTDATE, QDate::currentDate().startOfDay(), ckDateTime) // supply date
    SENVARA_COLUMN(QString, LEVELINFO, ckString, 10) // overall rating (综合评分)
    SENVARA_COLUMN(QString, REMARK, ckString, 200)   // rating remark (评分备注)
    SENVARA_COLUMN(QString, Brand, ckString, 500)
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, Place, ckString, 200) // place of origin (产地)
public:
    Q_INVOKABLE explicit TMatSupplyDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}

    // One statement that stores the record by its material and document line: a new row, or, when a row of
    // this material names the same non-empty line, that row's supplier, price, quantity, date, rating, remark
    // and brand (its project and place stay). A record without a line is always a new row.
    void GetSaveSQL(QString &sql, QVariantList &params) const override;
};

class TMatSupplyDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbMatSupplyDetail"); }
    const QMetaObject *RecordClass() const override { return &TMatSupplyDetail::staticMetaObject; }
    // The unique key of the upsert: one row per material and (non-empty) document line.
    void UpgradeSchema() override;
};

} // namespace senvara::materials
