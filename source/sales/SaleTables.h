#pragma once
// The sale document tables: headers tbSale (KIND 1 a sale of project stock to a buyer, KIND 2 a sales return in
// which the buyer brings sold material back), lines tbSaleDetail and the fee lines of sales tbSaleFee. Lines and
// fees belong to their header by the document number (RECNO), which is unique over both kinds. Finance reads the
// headers and lines and writes PAIDMONEY and DZFLAG of the header; the reports and the sales ledger read them too.
#include "DB/Engine/IoTable.h"
#include "document/DocHeaderTable.h"

#include <QDateTime>
#include <QString>

namespace senvara::sales {

// Document kinds of tbSale.KIND.
enum TSaleKind : int { skSale = 1, skReturn = 2 };

// One document header.
class TSale : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, RecNo, ckString, 50)      // document number, unique; key of lines and fees
    SENVARA_COLUMN(QString, RecName, ckString, 255)   // document name (单据名称)
    SENVARA_COLUMN(QString, OrgRecNo, ckString, 50)   // number on the paper document (原始单号)
    SENVARA_COLUMN(QDateTime, SaleDate, ckDateTime)   // date of the sale or return: the date of its stock movements
    SENVARA_COLUMN(QDateTime, OperatDate, ckDateTime) // first saved
    SENVARA_COLUMN(QString, BuyerID, ckString, 20)    // tbBuyer
    SENVARA_COLUMN(QString, BuyerName, ckString, 100) // the buyer's name as it stood when the document was saved
    SENVARA_COLUMN(double, TotalMoney, ckFloat)       // line amounts, for a sale plus the fees
    SENVARA_COLUMN(double, PaidMoney, ckFloat)        // received (sale) or refunded (return): finance's only
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime) // last saved; the list order
    SENVARA_COLUMN(QString, LibNo, ckString, 50)    // default depot of new lines
    SENVARA_COLUMN(QString, Remark, ckString, 1000)
    SENVARA_COLUMN(int, Kind, ckInteger) // TSaleKind
    SENVARA_COLUMN(QString, Handled, ckString, 50)
    SENVARA_COLUMN(int, AuditStatus, ckInteger)       // 0 待审, 1 审中, 2 已审, 3 回退
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)    // a header batch; the sale documents leave it blank
    SENVARA_COLUMN(QString, FileList, ckString, 5000) // the document's attachments
    SENVARA_COLUMN(QString, Saler, ckString, 50)      // salesperson (not written by the sale documents)
    SENVARA_COLUMN(QString, GLINLIBNO, ckString, 50)  // a linked stock-in (not written by the sale documents)
    SENVARA_COLUMN(QString, RealSuppID, ckString, 20) // the real supplier of the goods (tbSuppliers)
    SENVARA_COLUMN(QString, RealSuppName, ckString, 100)
public:
    Q_INVOKABLE explicit TSale(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

// One material line. Its amount is not stored: a sale line's is quantity x price, a return line's
// quantity x price x discount.
class TSaleDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN_DEFAULT(double, Discount, 1, ckFloat) // factor of a return line's amount (1 = none)
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, Brand, ckString, 50)
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, LIBNO, ckString, 50)   // depot the line is taken from or returned to
    SENVARA_COLUMN(QString, BatchNo, ckString, 50) // batch the line is taken from or returned to
    SENVARA_COLUMN(double, OrgPrice, ckFloat)      // base price a sale line is priced from (原单价)
    SENVARA_COLUMN(double, Ratio, ckFloat)         // a sale line's price in percent of the base price
public:
    Q_INVOKABLE explicit TSaleDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

// One fee line of a sale (freight "运费" or "其他费用").
class TSaleFee : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, FeeName, ckString, 50)
    SENVARA_COLUMN(QString, Kind, ckString, 50)
    SENVARA_COLUMN(QString, UNT, ckString, 50)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(double, Total, ckFloat)
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, ResID, ckString, 20) // material the fee belongs to
    SENVARA_COLUMN(int, Mark, ckInteger)         // replication mark: 0 here
public:
    Q_INVOKABLE explicit TSaleFee(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TSaleTable : public document::TDocHeaderTable {
public:
    using document::TDocHeaderTable::TDocHeaderTable;
    QString GetTableName() const override { return QStringLiteral("tbSale"); }
    const QMetaObject *RecordClass() const override { return &TSale::staticMetaObject; }
    // Numbers are unique over both kinds; lists are read per project and kind.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    // Widens REMARK (1000), HANDLED, SALER and FILELIST of an older server table (the missing columns
    // GLINLIBNO, REALSUPPID and REALSUPPNAME are added by the open itself).
    void UpgradeSchema() override;

protected:
    // PAIDMONEY and DZFLAG are finance's: a document save never changes them.
    QStringList FinanceColumns() const override { return {QStringLiteral("PAIDMONEY")}; }
};

class TSaleDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbSaleDetail"); }
    const QMetaObject *RecordClass() const override { return &TSaleDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    // Widens REMARK (500), BRAND, LIBNO and BATCHNO (50) of an older server table, and stores the purchase price
    // older return lines lack (StoreMissingPurchasePrices), once per database: the index
    // kPurchasePricesStoredIndex, made when the repair went through, marks it done.
    void UpgradeSchema() override;
};

inline const QString kPurchasePricesStoredIndex = QStringLiteral("IX_TBSALEDETAIL_RESBATCH");

// Return lines stored without a purchase price (ORGPRICE 0 or NULL: returns written before a return kept its
// batch's price on the line) get the price of the batch they name in their project's stock (the batch row in the
// line's depot first), so what the goods cost is read from the line alone from then on. A sale line keeps what its
// save stored (0 for goods taken from a batch valued 0), and so does a line whose batch the project does not hold.
// False when the update failed.
bool StoreMissingPurchasePrices(db::TIntfDbOp &db);

class TSaleFeeTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbSaleFee"); }
    const QMetaObject *RecordClass() const override { return &TSaleFee::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
    // Widens REMARK (500) of an older server table.
    void UpgradeSchema() override;
};

// Creates or brings up to date the three tables on this database (once per database operation).
void EnsureSaleTables(db::TIntfDbOp &db);

} // namespace senvara::sales
