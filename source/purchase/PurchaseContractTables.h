#pragma once
// The purchase contract tables tbPurchaseContract and tbPurchaseContractDetail. A purchase contract is the last
// purchasing document of a project before the materials arrive: the supplier, the contract's dates and text, and
// the contracted materials with quantity, unit price and brand. Header and lines are joined by the contract
// number (CONTRACTNO); a line knows its project only through its header. Amounts are never stored: quantity ×
// price. Stock-in headers name a contract by its number; other modules read both tables by SQL.
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QString>

namespace senvara::purchase {

class TPurchaseContract : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, ContractNo, ckString, 50)    // 合同单号, key of the lines
    SENVARA_COLUMN(QString, ContractOrgNo, ckString, 50) // 原始单号: the number on paper
    SENVARA_COLUMN(QString, ContractName, ckString, 50)
    SENVARA_COLUMN(QDateTime, ContractDate, ckDateTime) // 合同日期, also the expected arrival
    SENVARA_COLUMN(int, ArrivalRemind, ckInteger)       // 1: takes part in the arrival reminder
    SENVARA_COLUMN(int, ConfirmArrival, ckInteger)      // 1: arrival confirmed
    SENVARA_COLUMN(QString, SupplierName, ckString, 100)
    SENVARA_COLUMN(QString, SupplierID, ckString, 50)
    SENVARA_COLUMN(QDateTime, EditDate, ckDateTime) // 编制日期
    SENVARA_COLUMN(QString, Handled, ckString, 50)  // 经办人
    SENVARA_COLUMN(QString, OpUser, ckString, 20)   // 制单人: who saved it last
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)   // the last save; the list shows the newest first
    SENVARA_COLUMN(QString, Content, ckMemo)          // 合同内容
    SENVARA_COLUMN(int, Mark, ckInteger)              // kept and copied, never set here
    SENVARA_COLUMN(int, AuditStatus, ckInteger)       // 0 待审, 1 审中, 2 已审, 3 回退
    SENVARA_COLUMN(QString, FileList, ckString, 5000) // attachments: stored paths, one a line (CR LF)
public:
    Q_INVOKABLE explicit TPurchaseContract(db::TIoTable *owner = nullptr)
        : db::TIoObject(owner), ContractDate(QDate::currentDate().startOfDay()), EditDate(ContractDate),
          LastDate(ContractDate)
    {}
    // True exactly when the stored value is 1; a stored value the property was never assigned is written back.
    bool GetArrivalRemind() const { return ArrivalRemind == 1; }
    void SetArrivalRemind(bool remind) { ArrivalRemind = remind ? 1 : 0; }
    bool GetConfirmArrival() const { return ConfirmArrival == 1; }
    void SetConfirmArrival(bool confirmed) { ConfirmArrival = confirmed ? 1 : 0; }
};

class TPurchaseContractDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ContractNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, Brand, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, LibNo, ckString, 50) // left empty: a contract names no depot
public:
    Q_INVOKABLE explicit TPurchaseContractDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TPurchaseContractTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbPurchaseContract"); }
    const QMetaObject *RecordClass() const override { return &TPurchaseContract::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    // An older table's FILELIST is widened to 5000 characters (a missing one is added by the catalogue).
    void UpgradeSchema() override;
};

class TPurchaseContractDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbPurchaseContractDetail"); }
    const QMetaObject *RecordClass() const override { return &TPurchaseContractDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::purchase
