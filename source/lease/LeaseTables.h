#pragma once
// The lease tables: eleven tables that hold the documents of the lease family, each a header and a line table.
//   tbLease / tbLeaseDetail                  lease documents of four kinds (RECKIND: TLeaseKind) and their lines
//   tbLeaseFeeDetail                         the other fees of a lease-in or lease-in return (freight, tolls ...)
//   tbLeaseStop / tbLeaseStopDetail          lease stops
//   tbLeaseOtherFee / tbLeaseOtherFeeDetail  other lease fees
//   tbDepreciation / tbDepreciationDetail    depreciations of stock
//   tbMatBorrow / tbMatBorrowDetail          tool borrows (KIND 1) and tool returns (KIND 2)
// Lines and fees belong to their header by the document number (RECNO), unique over every kind of its table.
// The program makes every table when it is missing (the catalogues below are the schema, on SQLite and PostgreSQL
// alike); each gets the reconciliation column DZFLAG of the data layer. A new record's dates are today.
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QString>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::lease {

// The kinds of tbLease.RECKIND.
enum TLeaseKind : int { lkLeaseIn = 1, lkLeaseOut = 2, lkLeaseInReturn = 3, lkLeaseOutReturn = 4 };

// The header columns of the lease documents and the other lease fees.
class TLeaseHeader : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)    // document number
    SENVARA_COLUMN(QString, OrgRecNo, ckString, 50) // number of the paper document
    SENVARA_COLUMN(QString, RecName, ckString, 50)
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(int, RecKind, ckInteger) // TLeaseKind
    SENVARA_COLUMN(int, Status, ckInteger)  // not written by the lease documents
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(QString, SuppliersID, ckString, 16)   // the lessor or lessee (a supplier of the register)
    SENVARA_COLUMN(QString, SuppliersName, ckString, 50) // its name as typed or picked
    SENVARA_COLUMN(QDateTime, LeaseDate, ckDateTime)     // lease (start) date: the date of a lease's stock movements
    SENVARA_COLUMN(QDateTime, BackDate, ckDateTime)      // return date: the date of a return's stock movements
    SENVARA_COLUMN(QDateTime, OperatDate, ckDateTime)    // made
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)      // last saved; the list order
    SENVARA_COLUMN(double, PaidMoney, ckFloat)           // the deposit of a lease-in or lease-out
    SENVARA_COLUMN(double, ArrearsMoney, ckFloat)        // not written by the lease documents
    SENVARA_COLUMN(double, TotalMoney, ckFloat)
    SENVARA_COLUMN(int, AuditStatus, ckInteger) // 0 待审, 1 审中, 2 已审, 3 回退
    SENVARA_COLUMN(QString, Remark, ckString, 50)
    SENVARA_COLUMN(QString, Handled, ckString, 50)
public:
    Q_INVOKABLE explicit TLeaseHeader(db::TIoTable *owner = nullptr);
};

// One lease document.
class TLease : public TLeaseHeader {
    Q_OBJECT
    SENVARA_COLUMN(int, CalcKind, ckInteger)       // how days are counted (LeaseRent.h)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50) // a lease-in's batch, which its lines take
public:
    Q_INVOKABLE explicit TLease(db::TIoTable *owner = nullptr) : TLeaseHeader(owner) {}
};

// One line of a lease document. A return line names the lease document it comes from (SOURCENO) and the quantity
// it gives back (QUANTITY) beside what is repaired and what is paid for instead of returned (COMPENSATIONQTY).
class TLeaseDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(int, RecKind, ckInteger)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(QString, Tenant, ckString, 20)
    SENVARA_COLUMN(QDateTime, BeginDate, ckDateTime)
    SENVARA_COLUMN(QDateTime, EndDate, ckDateTime)
    SENVARA_COLUMN(int, CalcRule, ckInteger)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(QString, LeaseKind, ckString, 50) // "1" rent by the day, "2" by the month
    SENVARA_COLUMN(double, MonthlyRent, ckFloat)
    SENVARA_COLUMN(double, DailyRent, ckFloat)
    SENVARA_COLUMN(QString, DefRecNo, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(QString, Brand, ckString, 50)
    SENVARA_COLUMN(double, Days, ckFloat) // days charged (whole months on a line rented by the month)
    SENVARA_COLUMN(double, Repair, ckFloat)
    SENVARA_COLUMN(double, Compensation, ckFloat) // the unit value of the material; the stock is valued at it
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)
    SENVARA_COLUMN(double, RepairQty, ckFloat)
    SENVARA_COLUMN(double, CompensationQty, ckFloat)
    SENVARA_COLUMN(QString, SourceNo, ckString, 50)
public:
    Q_INVOKABLE explicit TLeaseDetail(db::TIoTable *owner = nullptr);
};

// One other fee of a lease document.
class TLeaseFeeDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, Seq, ckInteger)
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, FeeName, ckString, 100)
    SENVARA_COLUMN(QString, Kind, ckString, 50)
    SENVARA_COLUMN(double, Total, ckFloat)
    SENVARA_COLUMN(QString, LeaseNo, ckString, 50)
public:
    Q_INVOKABLE explicit TLeaseFeeDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

// The header columns of the lease stops, depreciations and tool borrows and returns.
class TLeaseGroupHeader : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, OrgRecNo, ckString, 50)
    SENVARA_COLUMN(QString, RecName, ckString, 50)
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(QDateTime, OperatDate, ckDateTime)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)
    SENVARA_COLUMN(QString, Remark, ckString, 50)
    SENVARA_COLUMN(QString, Handled, ckString, 50)
    SENVARA_COLUMN(int, AuditStatus, ckInteger)
public:
    Q_INVOKABLE explicit TLeaseGroupHeader(db::TIoTable *owner = nullptr);
};

class TLeaseStop : public TLeaseGroupHeader {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TLeaseStop(db::TIoTable *owner = nullptr) : TLeaseGroupHeader(owner) {}
};

class TLeaseStopDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(QDateTime, BeginDate, ckDateTime)
    SENVARA_COLUMN(QDateTime, EndDate, ckDateTime)
    SENVARA_COLUMN(double, Days, ckFloat)
    SENVARA_COLUMN(int, StopState, ckInteger) // 1 stopped, 0 not
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(QString, LeaseNo, ckString, 50)
public:
    Q_INVOKABLE explicit TLeaseStopDetail(db::TIoTable *owner = nullptr);
    bool Stopped() const { return StopState == 1; }
    void SetStopped(bool on) { StopState = on ? 1 : 0; }
};

class TLeaseOtherFee : public TLeaseHeader {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TLeaseOtherFee(db::TIoTable *owner = nullptr) : TLeaseHeader(owner) {}
};

class TLeaseOtherFeeDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, Seq, ckInteger)
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, OrgRecNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(QString, Kind, ckString, 50)
    SENVARA_COLUMN(double, Repair, ckFloat)
    SENVARA_COLUMN(double, Compensation, ckFloat)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(QString, LeaseNo, ckString, 50)
public:
    Q_INVOKABLE explicit TLeaseOtherFeeDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TDepreciation : public TLeaseGroupHeader {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDepreciation(db::TIoTable *owner = nullptr) : TLeaseGroupHeader(owner) {}
};

class TDepreciationDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(double, Coeff, ckFloat) // depreciation coefficient
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)
    SENVARA_COLUMN(QString, OrgBatchNo, ckString, 50) // the batch the material came from
public:
    Q_INVOKABLE explicit TDepreciationDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

// A tool borrow (KIND 1, "工具借用单") or tool return (KIND 2, "工具归还单").
class TMatBorrow : public TLeaseGroupHeader {
    Q_OBJECT
    SENVARA_COLUMN(int, Kind, ckInteger)
public:
    Q_INVOKABLE explicit TMatBorrow(db::TIoTable *owner = nullptr) : TLeaseGroupHeader(owner) {}
};

class TMatBorrowDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(QString, Handled, ckString, 50) // the borrower
    SENVARA_COLUMN(QDateTime, EditDate, ckDateTime)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)
    SENVARA_COLUMN(double, Price, ckFloat) // tools move at no value: always 0
public:
    Q_INVOKABLE explicit TMatBorrowDetail(db::TIoTable *owner = nullptr);
};

// How a table's rows are found: a header's number is unique and its rows are listed per project; a line table's
// rows are read per document.
void HeaderIndexes(const QString &table, db::TIoIndexInfoArray &indexes);
void LineIndexes(const QString &table, db::TIoIndexInfoArray &indexes);

// The table classes: the record class, the name and the indexes.
#define SENVARA_LEASE_TABLE(Table, Record, Name, Indexes)                                                              \
    class Table : public db::TAdoDataTable {                                                                           \
    public:                                                                                                            \
        using db::TAdoDataTable::TAdoDataTable;                                                                        \
        QString GetTableName() const override { return QStringLiteral(Name); }                                         \
        const QMetaObject *RecordClass() const override { return &Record::staticMetaObject; }                          \
        void DefineIndexes(db::TIoIndexInfoArray &indexes) const override { Indexes(GetTableName(), indexes); }        \
    };
// a project's lease documents of one kind; the returns of a lease document
void LeaseIndexes(const QString &table, db::TIoIndexInfoArray &indexes);
void LeaseLineIndexes(const QString &table, db::TIoIndexInfoArray &indexes);
SENVARA_LEASE_TABLE(TLeaseTable, TLease, "tbLease", LeaseIndexes)
SENVARA_LEASE_TABLE(TLeaseDetailTable, TLeaseDetail, "tbLeaseDetail", LeaseLineIndexes)
SENVARA_LEASE_TABLE(TLeaseFeeDetailTable, TLeaseFeeDetail, "tbLeaseFeeDetail", LineIndexes)
SENVARA_LEASE_TABLE(TLeaseStopTable, TLeaseStop, "tbLeaseStop", HeaderIndexes)
SENVARA_LEASE_TABLE(TLeaseStopDetailTable, TLeaseStopDetail, "tbLeaseStopDetail", LineIndexes)
SENVARA_LEASE_TABLE(TLeaseOtherFeeTable, TLeaseOtherFee, "tbLeaseOtherFee", HeaderIndexes)
SENVARA_LEASE_TABLE(TLeaseOtherFeeDetailTable, TLeaseOtherFeeDetail, "tbLeaseOtherFeeDetail", LineIndexes)
SENVARA_LEASE_TABLE(TDepreciationTable, TDepreciation, "tbDepreciation", HeaderIndexes)
SENVARA_LEASE_TABLE(TDepreciationDetailTable, TDepreciationDetail, "tbDepreciationDetail", LineIndexes)
SENVARA_LEASE_TABLE(TMatBorrowTable, TMatBorrow, "tbMatBorrow", HeaderIndexes)
SENVARA_LEASE_TABLE(TMatBorrowDetailTable, TMatBorrowDetail, "tbMatBorrowDetail", LineIndexes)
#undef SENVARA_LEASE_TABLE

// Makes the eleven tables (or adds their missing columns) on this database.
void EnsureLeaseTables(db::TIntfDbOp &db);

// How a lessor known without an identifier is matched: by its name alone (every document of the name, as a rent
// bill without one is filled), or as the unidentified lessor of its name (the documents of the name carrying no
// identifier: none of an identified lessor of that name).
enum class TUnidentifiedLessor { ByName, WithoutIdentifier };

// The lease documents (or rent bills) of a lessor, as a condition on their identifier and name columns, its values
// appended to params: a lessor is its identifier, so those carrying it under whatever name, and those of its name
// carrying none; a lessor known without an identifier: as `unidentified` says.
QString LessorCondition(const QString &idColumn, const QString &nameColumn, const QString &lessorId,
                        const QString &lessorName, QVariantList &params,
                        TUnidentifiedLessor unidentified = TUnidentifiedLessor::ByName);
// LessorCondition for the lessor another row of the query carries (its identifier and name columns, e.g. of a
// correlated outer row) in place of bound values (TUnidentifiedLessor::ByName).
QString SameLessorCondition(const QString &idColumn, const QString &nameColumn, const QString &lessorIdColumn,
                            const QString &lessorNameColumn);

// The fee lines of the lease documents, as a table for a FROM clause: LEASENO the lease document's number, TOTAL the
// amount, FEEDATE the day the fee is dated on (null: its lease document's own date). A lease document's fees are its
// own fee lines (tbLeaseFeeDetail by its number) and the fee lines of the other lease fees documents of its project
// that name it in "租赁单号"; a fee line of those that names no lease document of its project belongs to none.
QString LeaseDocumentFees();

} // namespace senvara::lease
