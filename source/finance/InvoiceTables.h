#pragma once
// Purchase invoices: tbPayInvoice, one row per invoice registered with its code, number, issuing unit, amount, tax
// and kind ("普票" ordinary, "专票" special VAT invoice). Payment documents refer to an invoice only by its number
// (INVOICENO of tbPayRec), so deleting an invoice leaves the documents that carry its number as they are.
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QString>

namespace senvara::finance {

namespace invoice_kind {
inline const QString Ordinary = QStringLiteral("普票");
inline const QString Special = QStringLiteral("专票");
} // namespace invoice_kind

class TPayInvoice : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, Code, ckString, 50)        // 发票代码
    SENVARA_COLUMN(QString, Num, ckString, 50)         // 发票号码: the number payment documents carry
    SENVARA_COLUMN(QString, Unt, ckString, 50)         // 开票单位 (free text)
    SENVARA_COLUMN(double, Amount, ckFloat)            // 发票金额
    SENVARA_COLUMN(QDateTime, InvoiceDate, ckDateTime) // 开票日期
    SENVARA_COLUMN(QString, Handled, ckString, 20)     // 开票人
    SENVARA_COLUMN(QString, Payer, ckString, 20)       // 收款人
    SENVARA_COLUMN(QString, SupplierID, ckString, 20)
    SENVARA_COLUMN(QString, SupplierName, ckString, 100) // 供应商
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(QString, Remark, ckString, 200) // 说明
    SENVARA_COLUMN(QString, Kind, ckString, 50)    // 发票类型: invoice_kind
    SENVARA_COLUMN(double, Tax, ckFloat)           // 税额
    SENVARA_COLUMN(double, TaxRate, ckFloat)       // 综合税率, a percentage
    SENVARA_COLUMN(QString, ProNo, ckString, 50)   // 所属项目
public:
    // A new invoice is dated today (local clock).
    Q_INVOKABLE explicit TPayInvoice(db::TIoTable *owner = nullptr);
};

class TPayInvoiceTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbPayInvoice"); }
    const QMetaObject *RecordClass() const override { return &TPayInvoice::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

// Creates the table when missing and adds missing columns (once per database operation).
void EnsureInvoiceTable(db::TIntfDbOp &db);

} // namespace senvara::finance
