#pragma once
// The watched materials of the quantity monitor (tbResMonitor): per project, one row per material with the four
// warning values (the ratio of requisitioned, planned, received and issued to budgeted quantity that calls for
// attention), a countermeasure and a remark. The table is made when missing, like every table of the program.
#include "DB/Engine/IoTable.h"

namespace senvara::purchase {

class TResMonitor : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)      // the project
    SENVARA_COLUMN(QString, ResID, ckString, 16)      // the material (tbResource.ID)
    SENVARA_COLUMN(double, ReqQty, ckFloat)           // warning value of requisitioned / budgeted
    SENVARA_COLUMN(double, PurQty, ckFloat)           // of planned / budgeted
    SENVARA_COLUMN(double, InLibQty, ckFloat)         // of received / budgeted
    SENVARA_COLUMN(double, OutLibQty, ckFloat)        // of issued / budgeted
    SENVARA_COLUMN(QString, Situation, ckString, 200) // countermeasure (应对措施)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
public:
    Q_INVOKABLE explicit TResMonitor(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TResMonitorTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbResMonitor"); }
    const QMetaObject *RecordClass() const override { return &TResMonitor::staticMetaObject; }
    // A project's rows are read by their project.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override
    {
        indexes << db::TIoIndexInfo{QStringLiteral("IX_TBRESMONITOR_PRONO"), {QStringLiteral("PRONO")}, false};
    }
};

} // namespace senvara::purchase
