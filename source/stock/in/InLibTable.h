#pragma once
// The stock-in document tables: headers tbInLib, lines tbInLibDetail and fee lines tbInLibFee. Stock-in (KIND 1)
// and return-to-supplier documents (KIND 2), bought and owner-supplied (PARTYAMAT 1), share them.
#include "DB/Engine/IoTable.h"
#include "document/DocHeaderTable.h"

#include <QDateTime>

namespace senvara::stockin {

class TInLib : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, InLibNo, ckString, 50) // document number, unique; key of lines and fees
    SENVARA_COLUMN(QString, InLibName, ckString, 255)
    SENVARA_COLUMN(QString, OriginalNo, ckString, 50)
    SENVARA_COLUMN(QDateTime, InLibDate, ckDateTime) // the date of the document's stock movements
    SENVARA_COLUMN(QDateTime, OperatDate, ckDateTime)
    SENVARA_COLUMN(QString, PayMode, ckString, 10)
    SENVARA_COLUMN(QString, SuppliersID, ckString, 20)
    SENVARA_COLUMN(QString, SuppliersName, ckString, 100)
    SENVARA_COLUMN(double, TotalMoney, ckFloat)
    SENVARA_COLUMN(double, PaidMoney, ckFloat)    // written by finance's write-back only (shell/PaidAmounts.h)
    SENVARA_COLUMN(double, ArrearsMoney, ckFloat) // written by finance only
    SENVARA_COLUMN(QString, CheckNo, ckString, 20)
    SENVARA_COLUMN(QString, InvoiceNo, ckString, 12)
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 1000)
    SENVARA_COLUMN(int, Kind, ckInteger) // 1 stock-in, 2 return to supplier
    SENVARA_COLUMN(QString, DirectInOutNo, ckString, 50)
    SENVARA_COLUMN(int, PartyAMat, ckInteger) // 1 owner-supplied
    SENVARA_COLUMN(QString, Handled, ckString, 20)
    SENVARA_COLUMN(int, Mark, ckInteger)
    SENVARA_COLUMN(int, AuditStatus, ckInteger) // 0 待审, 1 审中, 2 已审, 3 回退
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)
    SENVARA_COLUMN(QString, ContractNo, ckString, 50)
    SENVARA_COLUMN(QString, PlanNo, ckString, 50)
    SENVARA_COLUMN(int, ZGCL, ckInteger) // self-purchased material
    SENVARA_COLUMN(QString, FileList, ckString, 5000)
    SENVARA_COLUMN(QString, InvoiceKind, ckString, 50)
public:
    Q_INVOKABLE explicit TInLib(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    // Boolean views of the integer columns: true only for the stored value 1.
    bool IsPartyAMat() const { return PartyAMat == 1; }
    void SetPartyAMat(bool on) { PartyAMat = on ? 1 : 0; }
    bool IsZGCL() const { return ZGCL == 1; }
    void SetZGCL(bool on) { ZGCL = on ? 1 : 0; }
};

class TInLibDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, InLibNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(QString, AccountUnit, ckString, 10)
    SENVARA_COLUMN(QString, ConverUnit, ckString, 10)
    SENVARA_COLUMN(double, Coeff, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN_DEFAULT(double, Discount, 1, ckFloat) // price factor of a return line
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, Brand, ckString, 50)
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(int, PartyAMat, ckInteger)
    SENVARA_COLUMN(QString, LIBNO, ckString, 50)
    SENVARA_COLUMN(QString, LevelInfo, ckString, 50)
    SENVARA_COLUMN(QString, LevelRemark, ckString, 50)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)
public:
    Q_INVOKABLE explicit TInLibDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    bool IsPartyAMat() const { return PartyAMat == 1; }
    void SetPartyAMat(bool on) { PartyAMat = on ? 1 : 0; }
};

class TInLibFee : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, InLibNo, ckString, 50)
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, FeeName, ckString, 50)
    SENVARA_COLUMN(QString, Kind, ckString, 50)
    SENVARA_COLUMN(QString, UNT, ckString, 50)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(double, Total, ckFloat)
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, ResID, ckString, 20)
public:
    Q_INVOKABLE explicit TInLibFee(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TInLibTable : public document::TDocHeaderTable {
public:
    using document::TDocHeaderTable::TDocHeaderTable;
    QString GetTableName() const override { return QStringLiteral("tbInLib"); }
    const QMetaObject *RecordClass() const override { return &TInLib::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    // Widens REMARK (1000) and FILELIST (5000) of an older server table.
    void UpgradeSchema() override;

protected:
    // PAIDMONEY, ARREARSMONEY and DZFLAG are finance's: a document save never changes them (finance's write-back
    // does, shell/PaidAmounts.h).
    QStringList FinanceColumns() const override
    {
        return {QStringLiteral("PAIDMONEY"), QStringLiteral("ARREARSMONEY")};
    }
};

class TInLibDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbInLibDetail"); }
    const QMetaObject *RecordClass() const override { return &TInLibDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TInLibFeeTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbInLibFee"); }
    const QMetaObject *RecordClass() const override { return &TInLibFee::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::stockin
