#pragma once
// The warning levels of a project's materials: tbProStockWarning, one row per project and material.
#include "DB/Engine/IoTable.h"

#include <QDateTime>

namespace senvara::count {

class TProStockWarning : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, WarnQty, ckFloat)        // lower limit (下限数量)
    SENVARA_COLUMN(double, HQty, ckFloat)           // upper limit (上限数量)
    SENVARA_COLUMN(double, PrepareAddQty, ckFloat)  // to replenish (应补数量) as listed at the last save
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime) // server date of the last save
    SENVARA_COLUMN(QString, Remark, ckString, 200)
public:
    Q_INVOKABLE explicit TProStockWarning(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TProStockWarningTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbProStockWarning"); }
    const QMetaObject *RecordClass() const override { return &TProStockWarning::staticMetaObject; }
    // One level per project and material.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override
    {
        indexes << db::TIoIndexInfo{
            QStringLiteral("IX_TBPROSTOCKWARNING_KEY"), {QStringLiteral("PRONO"), QStringLiteral("RESID")}, true};
    }
};

} // namespace senvara::count
