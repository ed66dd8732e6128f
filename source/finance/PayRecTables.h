#pragma once
// Payment documents: the header table tbPayRec (payments to suppliers, receipts from them and advance payments)
// and the line table tbPayRecDetail (one line per paid document: what this document pays of it).
//
// The lines are the truth about what was paid: what a paid document has received in all is the sum of
// PAIDRECV + DISCOUNT over every line of a stored header whose RELATIONNO is its number (PaidAmounts.h writes it
// back into the paid documents). Amounts of lines that pay a return or use up an advance are negative.
//
// Invariants kept by the manager's save (PayRecMan.h):
//  - line: PAYUNPAID = PAYTOTAL - (paid before by other documents) - PAIDRECV - DISCOUNT;
//  - payment and receipt header: TOTALAMOUNT = sum of PAYTOTAL, PAYAMOUNT = sum of PAIDRECV, DISCOUNTTOTAL = sum
//    of DISCOUNT over its lines;
//  - advance header: PAYAMOUNT = TOTALAMOUNT + sum of (PAIDRECV + DISCOUNT) over the lines that use it (the part
//    not used yet).
#include "DB/Engine/IoTable.h"
#include "shell/PaidAmounts.h"

#include <QDateTime>
#include <QString>

namespace senvara::finance {

// KIND of tbPayRec.
enum TPayRecKind : int {
    prkPayment = 1, // 付款单
    prkReceipt = 2, // 收款单
    prkAdvance = 3  // 预付款单
};

// AUDIT of tbPayRec.
enum TPayRecAudit : int { praNone = 0, praInApproval = 1, praApproved = 2, praReturned = 3 };

// The kind texts of a line's paid document (RELATIONRECKIND) and their groups: shell/PaidAmounts.h.
namespace kind_text = shell::paid_kind;
using shell::KindTextOfGroup;
using shell::PaidGroupOfKind;
using shell::TPaidGroup;

// Whether the amounts of lines of that kind are stored negative (returns, advances).
bool IsNegativeKind(const QString &kindText);
// The caption of a document kind: "付款单", "收款单", "预付款单"; empty for any other.
QString PayRecKindName(int kind);

class TPayRec : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, PayRecNo, ckString, 50)    // number: kind prefix + server date + serial
    SENVARA_COLUMN(QString, OrgPayRecNo, ckString, 50) // 原始单号
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(int, Kind, ckInteger)              // TPayRecKind
    SENVARA_COLUMN(QDateTime, PayDate, ckDateTime)    // 发生日期
    SENVARA_COLUMN(QDateTime, OperatDate, ckDateTime) // created
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)   // last saved (server time)
    SENVARA_COLUMN(QString, SupplierID, ckString, 20)
    SENVARA_COLUMN(QString, SupplierName, ckString, 100)
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(QString, Handled, ckString, 20) // 经办人
    SENVARA_COLUMN(QString, InvoiceNo, ckString, 20)
    SENVARA_COLUMN(QString, PayRecType, ckString, 20) // "", "现金", "支票", "汇款"
    SENVARA_COLUMN(int, Audit, ckInteger)             // TPayRecAudit
    SENVARA_COLUMN(double, TotalAmount, ckFloat)
    SENVARA_COLUMN(double, PayAmount, ckFloat)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(int, PayAdvances, ckInteger)
    SENVARA_COLUMN(QString, AdvanceRecNo, ckString, 50)
    SENVARA_COLUMN(double, AdvanceAmount, ckFloat)
    SENVARA_COLUMN(QString, PayType, ckString, 20) // 结算方式: "现付", "拨付"
    SENVARA_COLUMN(QString, RecType, ckString, 50) // "材料付款", "其他付款"
    SENVARA_COLUMN(double, DiscountTotal, ckFloat)
    SENVARA_COLUMN(QString, ChequeNo, ckString, 50)
    SENVARA_COLUMN(QString, FileList, ckString, 5000) // attachment paths, one a line
    SENVARA_COLUMN(QString, InvoiceKind, ckString, 50)
public:
    // Dates start at the local clock's now.
    Q_INVOKABLE explicit TPayRec(db::TIoTable *owner = nullptr);
    std::unique_ptr<platform::TDataSet> ToClientDataSet() const override;
};

class TPayRecDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, PayRecNo, ckString, 50)
    SENVARA_COLUMN(QString, RelationNo, ckString, 50) // the paid document's number (a labour item: its name)
    SENVARA_COLUMN(QDateTime, OperatDate, ckDateTime) // first saved (server time)
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(double, PaidRecv, ckFloat) // this document's amount
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)
    SENVARA_COLUMN(double, PayUnpaid, ckFloat) // left unpaid of the paid document after this line
    SENVARA_COLUMN(double, PayTotal, ckFloat)  // the paid document's total, signed
    SENVARA_COLUMN(QString, PayKind, ckString, 20)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(QString, RelationRecKind, ckString, 50) // kind_text
    SENVARA_COLUMN(QString, LaborCostsID, ckString, 50)
    SENVARA_COLUMN(double, Discount, ckFloat)
public:
    Q_INVOKABLE explicit TPayRecDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    std::unique_ptr<platform::TDataSet> ToClientDataSet() const override;
    bool AppendToDataSet(platform::TDataSet &dataSet) const override;
    // What other documents paid of the paid document before this line: PAYTOTAL - PAYUNPAID - PAIDRECV - DISCOUNT.
    double PaidBefore() const { return PayTotal - PayUnpaid - PaidRecv - Discount; }
};

class TPayRecTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbPayRec"); }
    const QMetaObject *RecordClass() const override { return &TPayRec::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    // Widens the text columns an older schema made narrower (FILELIST to 5000, RECTYPE to 50 ...).
    void UpgradeSchema() override;
};

class TPayRecDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbPayRecDetail"); }
    const QMetaObject *RecordClass() const override { return &TPayRecDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    void UpgradeSchema() override;
};

// Creates both tables when missing, adds missing columns and indexes and widens narrow text columns (once per
// database operation).
void EnsurePayRecTables(db::TIntfDbOp &db);

} // namespace senvara::finance
