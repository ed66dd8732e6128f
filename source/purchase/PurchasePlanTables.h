#pragma once
// The purchase plan tables tbPurChasePlan and tbPurchasePlanDetail. A purchase plan (材料采购计划) lists, for one
// project, the materials to buy with planned quantities, unit prices and main suppliers, before a contract is
// signed. Header and lines are joined by the plan number (PLANNO); a line knows its project only through its
// header. Lines taken from budgets or requisitions are copies: a line refers to no other document.
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QString>

namespace senvara::purchase {

class TPurChasePlan : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, PlanNo, ckString, 50)       // 采购单号, key of the lines
    SENVARA_COLUMN(QString, SuppliersID, ckString, 20)  // kept, never set here
    SENVARA_COLUMN(QString, OriginalNo, ckString, 50)   // 原始单号
    SENVARA_COLUMN(QDateTime, OperatorDate, ckDateTime) // 编制日期
    SENVARA_COLUMN(QString, OperatorID, ckString, 20)   // kept, never set here
    SENVARA_COLUMN(QDateTime, ArrivalDate, ckDateTime)  // 预计到货日期
    SENVARA_COLUMN(int, ArrivalRemind, ckInteger)       // 1: remind on the arrival date
    SENVARA_COLUMN(int, ConfirmArrival, ckInteger)      // 1: the arrival is confirmed
    SENVARA_COLUMN(QString, PlanName, ckString, 50)     // 单据名称
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)     // the last save; lists show the newest first
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(double, Amount, ckFloat)           // the lines' amounts at the last save
    SENVARA_COLUMN(QString, Handled, ckString, 20)    // 经办人
    SENVARA_COLUMN(QString, OpUser, ckString, 20)     // who saved it last
    SENVARA_COLUMN(int, Mark, ckInteger)              // kept, never set here
    SENVARA_COLUMN(int, AuditStatus, ckInteger)       // 0 待审, 1 审中, 2 已审, 3 回退
    SENVARA_COLUMN(QString, UseUnit, ckString, 50)    // 使用单位
    SENVARA_COLUMN(QString, FileList, ckString, 5000) // stored attachment paths, one a line (CR LF)
    SENVARA_COLUMN(QString, ContractNo, ckString, 50) // kept, never set here
public:
    Q_INVOKABLE explicit TPurChasePlan(db::TIoTable *owner = nullptr)
        : db::TIoObject(owner), OperatorDate(QDateTime::currentDateTime()), ArrivalDate(OperatorDate),
          LastDate(OperatorDate)
    {}
    // True exactly when the stored value is 1 (NULL and any other value read as false).
    bool GetArrivalRemind() const { return ArrivalRemind == 1; }
    void SetArrivalRemind(bool remind) { ArrivalRemind = remind ? 1 : 0; }
    bool GetConfirmArrival() const { return ConfirmArrival == 1; }
};

class TPurchasePlanDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, PlanNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat) // 计划数量
    SENVARA_COLUMN(double, Price, ckFloat)    // 计划单价
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(QString, Supplier, ckString, 200)  // 主要供应商 (the supplier's name)
    SENVARA_COLUMN(QString, SupplierID, ckString, 50) // kept, never set here
    SENVARA_COLUMN(double, Amount, ckFloat)           // quantity × price at the last save
    SENVARA_COLUMN(QString, Brand, ckString, 50)
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, LibNo, ckString, 50) // kept, never set here
public:
    Q_INVOKABLE explicit TPurchasePlanDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TPurChasePlanTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbPurChasePlan"); }
    const QMetaObject *RecordClass() const override { return &TPurChasePlan::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    // An older table's attachment list (500 characters) is widened to 5000.
    void UpgradeSchema() override;
};

class TPurchasePlanDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbPurchasePlanDetail"); }
    const QMetaObject *RecordClass() const override { return &TPurchasePlanDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    // An older table's supplier name (narrower than 200 characters) is widened.
    void UpgradeSchema() override;
};

} // namespace senvara::purchase
