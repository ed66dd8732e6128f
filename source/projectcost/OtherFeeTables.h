#pragma once
// tbOtherFee: one row per fee a project pays to somebody once (freight, hired services and the like). The fee
// module writes every column but PAYABLE; finance writes PAYABLE, the amount paid so far, after each payment
// and refers to the fee from its payment lines by RECNO (tbPayRecDetail.RELATIONNO, kind "其他费").
//
// The program makes the table when it is missing and adds or widens its columns (the catalogue below is the
// schema, on SQLite and PostgreSQL alike).
#include "DB/Engine/IoTable.h"

#include <QDateTime>

namespace senvara::projectcost {

// Column names other modules read or write.
inline constexpr const char *kOtherFeeTableName = "tbOtherFee";
inline constexpr const char *kOtherFeeNumberColumn = "RECNO"; // 费用编号
inline constexpr const char *kOtherFeeTotalColumn = "TOTAL";  // 金额
inline constexpr const char *kOtherFeePaidColumn = "PAYABLE"; // 已付金额 (finance writes it)

class TOtherFee : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)    // 费用编号: "QTF-" + project prefix + yyyymmdd + serial
    SENVARA_COLUMN(QString, ProNo, ckString, 50)    // 所属工程
    SENVARA_COLUMN(int, SEQ, ckInteger)             // not used by the fee module (0)
    SENVARA_COLUMN(QString, FeeName, ckString, 50)  // 费用名称
    SENVARA_COLUMN(QString, Kind, ckString, 50)     // 费用类型, free text
    SENVARA_COLUMN(double, Total, ckFloat)          // 金额, two decimals
    SENVARA_COLUMN(double, Payable, ckFloat)        // 已付金额: written by finance only
    SENVARA_COLUMN(QString, Payee, ckString, 50)    // 收款方
    SENVARA_COLUMN(QString, Handled, ckString, 50)  // 经办人 (the employee's name)
    SENVARA_COLUMN(QString, OpUser, ckString, 20)   // not used by the fee module (empty)
    SENVARA_COLUMN(QString, Remark, ckString, 500)  // 备注
    SENVARA_COLUMN(QDateTime, EditDate, ckDateTime) // 编制时间: the day the fee was made (no time of day)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime) // the day the fee was made; never changed afterwards
    SENVARA_COLUMN(int, Audit, ckInteger)           // not used by the fee module (0)
public:
    Q_INVOKABLE explicit TOtherFee(db::TIoTable *owner = nullptr);
    // 未付金额
    double Unpaid() const { return Total - Payable; }
};

class TOtherFeeTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QString::fromLatin1(kOtherFeeTableName); }
    const QMetaObject *RecordClass() const override { return &TOtherFee::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    // A table of an older schema gets the remark's full width.
    void UpgradeSchema() override;
};

} // namespace senvara::projectcost
