#pragma once
// The labour costs of a project: items of work (tbLaborCosts: a named task with its planned quantity and unit, a
// planned start and end, and the unit prices of the bill of quantities, the plan and the actual work) and the
// daily work records of each item (tbLaborCostsDetail: on a day a work team completed a quantity of the item).
//
// PLANTOTAL and ACTUALTOTAL are QUANTITY x PLANPRICE and QUANTITY x ACTUALPRICE; the labour manager writes them
// on every save of an item, so a payment always reads the current amount. PAYTOTAL is what payment lines paid on
// the item (tbPayRecDetail lines naming it by LABORCOSTSID): the payments' write-back (shell/PaidAmounts.h) alone
// writes it; a save of an item never does. What was paid is read by the one rule of PaymentLinks.h (PaidOf).
//
// A work record counts as progress (completed quantity, one work day) only with a QUANTITY above 0.
#include "DB/Engine/IoTable.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::projectcost {

// One item of work of a project (施工条目).
class TLaborCosts : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)     // the project
    SENVARA_COLUMN(int, Seq, ckInteger)              // position in the project's list (written by 保存 of the list)
    SENVARA_COLUMN(QString, ItemName, ckString, 50)  // 条目名称 / 施工名称
    SENVARA_COLUMN(double, Quantity, ckFloat)        // 工程量, the planned quantity of work
    SENVARA_COLUMN(QString, Unt, ckString, 50)       // 单位
    SENVARA_COLUMN(QDateTime, BeginDate, ckDateTime) // 开始时间
    SENVARA_COLUMN(QDateTime, EndDate, ckDateTime)   // 预计结束时间
    SENVARA_COLUMN(double, BillPrice, ckFloat)       // 清单单价
    SENVARA_COLUMN(double, BillTotal, ckFloat)       // 清单合价, typed, not computed
    SENVARA_COLUMN(double, PlanPrice, ckFloat)       // 计划单价
    SENVARA_COLUMN(double, PlanTotal, ckFloat)       // QUANTITY x PLANPRICE
    SENVARA_COLUMN(double, ActualPrice, ckFloat)     // 实际单价
    SENVARA_COLUMN(double, ActualTotal, ckFloat)     // QUANTITY x ACTUALPRICE: what a payment pays
    SENVARA_COLUMN(double, PayTotal, ckFloat)        // 已付金额, from the payment lines
    SENVARA_COLUMN(QString, Remark, ckString, 50)
public:
    // A new item: empty texts, every number 0, starting and ending today (no time of day).
    Q_INVOKABLE explicit TLaborCosts(db::TIoTable *owner = nullptr);

    // The computed totals of the item's quantity and prices.
    double ComputedPlanTotal() const { return Quantity * PlanPrice; }
    double ComputedActualTotal() const { return Quantity * ActualPrice; }
};

// One work record of an item (施工时间, 完成工程量, 施工班组).
class TLaborCostsDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, MasterID, ckString, 16)         // the item's ID
    SENVARA_COLUMN(QDateTime, CompleteDate, ckDateTime)     // 施工时间, the day of the work
    SENVARA_COLUMN(double, Quantity, ckFloat)               // 完成工程量 that day
    SENVARA_COLUMN(QString, ConstructionTeam, ckString, 50) // 施工班组
    SENVARA_COLUMN(QString, Remark, ckString, 50)
public:
    // A new record: empty texts, quantity 0, today.
    Q_INVOKABLE explicit TLaborCostsDetail(db::TIoTable *owner = nullptr);
};

class TLaborCostsTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbLaborCosts"); }
    const QMetaObject *RecordClass() const override { return &TLaborCosts::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TLaborCostsDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbLaborCostsDetail"); }
    const QMetaObject *RecordClass() const override { return &TLaborCostsDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

// Both tables made or widened on the database (once per database operation).
void EnsureLaborCostsTables(db::TIntfDbOp *db);

// The progress of an item from its work records: the completed quantity and the work days, both over the
// records with a quantity above 0 (two records of one day are two work days).
struct TLaborProgress {
    double CompletedQty = 0;
    int WorkDays = 0;
};
// False (progress 0) for a blank ID or when the records cannot be read.
bool ReadLaborProgress(db::TIntfDbOp *db, const QString &itemId, TLaborProgress &progress);

// The days of an item as its lists show them. Whole days between two dates: the difference in calendar days,
// whichever comes first.
int WholeDaysBetween(const QDate &a, const QDate &b);
// 预计天数: whole days between start and end, plus one.
int ExpectedDays(const TLaborCosts &item);
// 实际消耗天数 on the day `today`: whole days from the start plus one, and 0 before the start.
int ElapsedDays(const TLaborCosts &item, const QDate &today);
// 工程量完成比: completed ÷ quantity × 100 as "0.00%", empty when the quantity is not above 0.
QString CompletionRatioText(double completedQty, double quantity);
// 时间消耗比: elapsed ÷ expected days × 100 as "0.00%".
QString TimeRatioText(int elapsedDays, int expectedDays);

} // namespace senvara::projectcost
