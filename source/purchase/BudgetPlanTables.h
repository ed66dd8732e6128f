#pragma once
// The budget plan tables tbBudgetPlan and tbBudgetPlanDetail. A budget plan (材料预算计划) states, for one
// project, which materials it is expected to use, in what quantity and at what price, beside what the tender
// said for the same material. Header and lines are joined by the plan number (PLANNO); a line knows its project
// only through its header. Amounts are never stored: quantity × price (and tender quantity × tender price).
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QString>

namespace senvara::purchase {

class TBudgetPlan : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, PlanNo, ckString, 50)       // 预算单号, key of the lines
    SENVARA_COLUMN(QString, OrgRecNo, ckString, 50)     // 原始单号
    SENVARA_COLUMN(QString, PlanName, ckString, 20)     // 预算单名称
    SENVARA_COLUMN(QDateTime, OperatorDate, ckDateTime) // 编制日期
    SENVARA_COLUMN(QString, Opuser, ckString, 20)       // 编制人: who saved it last
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)     // the last save; lists show the newest first
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, Handled, ckString, 20) // 经办人
    SENVARA_COLUMN(int, Mark, ckInteger)           // kept and copied, never set here
    SENVARA_COLUMN(int, AuditStatus, ckInteger)    // 0 待审, 1 审中, 2 已审, 3 回退
    SENVARA_COLUMN(int, AddFlag, ckInteger)        // 1: a supplementary budget (追加预算)
public:
    Q_INVOKABLE explicit TBudgetPlan(db::TIoTable *owner = nullptr)
        : db::TIoObject(owner), OperatorDate(QDateTime::currentDateTime()), LastDate(OperatorDate)
    {}
    // True exactly when the stored value is 1 (NULL and any other value read as an ordinary budget).
    bool GetAddFlag() const { return AddFlag == 1; }
    void SetAddFlag(bool supplementary) { AddFlag = supplementary ? 1 : 0; }
};

class TBudgetPlanDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, PlanNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat) // 数量 (a supplementary budget may lower it: negative)
    SENVARA_COLUMN(double, Price, ckFloat)    // 单价
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, Brand, ckString, 50)
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(double, TenderQty, ckFloat)   // 标书数量
    SENVARA_COLUMN(double, TenderPrice, ckFloat) // 标书单价
public:
    Q_INVOKABLE explicit TBudgetPlanDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TBudgetPlanTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbBudgetPlan"); }
    const QMetaObject *RecordClass() const override { return &TBudgetPlan::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TBudgetPlanDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbBudgetPlanDetail"); }
    const QMetaObject *RecordClass() const override { return &TBudgetPlanDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::purchase
