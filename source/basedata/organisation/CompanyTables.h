#pragma once
// The company registers: suppliers (tbSuppliers, categories tbSuppliersIndex) and buyers (tbBuyer, categories
// tbBuyerIndex). Purchasing, stock-in, finance and reports name a supplier by its ID (stock-in headers in
// TBINLIB.SUPPLIERSID); the sales documents name a buyer.
//
// A company's IndexID holds its own category's ID, then ";" + the ID of every further category it is linked
// to. Membership is always tested on whole IDs of that list, never as a substring of the text.
#include "basedata/organisation/CategoryTree.h"

#include <QStringList>

namespace senvara::organisation {

// The columns suppliers and buyers share.
class TCompanyRecord : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, IndexID, ckString, 200)     // own category ID [";" linked category ID ...]
    SENVARA_COLUMN(QString, CompanyName, ckString, 100) // 单位名称, unique among the register's companies
    SENVARA_COLUMN(QString, ComPanyAddr, ckString, 100)
    SENVARA_COLUMN(QString, LegalPeo, ckString, 500) // legal representative
    SENVARA_COLUMN(QString, Tel, ckString, 50)
    SENVARA_COLUMN(QString, FaxNum, ckString, 50)
    SENVARA_COLUMN(QString, ConTact, ckString, 500)                         // contact person
    SENVARA_COLUMN_DEFAULT(QString, Sex, QStringLiteral("男"), ckString, 4) // the contact's
    SENVARA_COLUMN(int, Age, ckInteger)                                     // the contact's, 0 when not given
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(int, Disable, ckInteger) // 1: disabled (停用)
    SENVARA_COLUMN(QString, TaxNo, ckString, 50)
    SENVARA_COLUMN(QString, BankName, ckString, 50)
    SENVARA_COLUMN(QString, BankNo, ckString, 50)
public:
    Q_INVOKABLE explicit TCompanyRecord(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}

    // The category IDs of IndexID in order (own category first); blank entries dropped.
    QStringList CategoryIDs() const;
    QString OwnCategoryID() const;
    // Whether the company is filed or linked under the category (a whole ID of the list).
    bool InCategory(const QString &categoryId) const;
};

// Split a category text into its IDs.
QStringList SplitCategoryIDs(const QString &indexId);

class TSuppliers : public TCompanyRecord {
    Q_OBJECT
    SENVARA_COLUMN(QString, TaxKind, ckString, 50) // "未核实", "小规模纳税人", "一般纳税人" or empty
    SENVARA_COLUMN(QString, TaxRate, ckString, 50) // overall tax rate in percent, as entered
    SENVARA_COLUMN(QString, ProNo, ckString, 50)   // the project the supplier stands for (trade between projects)
public:
    Q_INVOKABLE explicit TSuppliers(db::TIoTable *owner = nullptr) : TCompanyRecord(owner) {}
};

class TSuppliersTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbSuppliers"); }
    const QMetaObject *RecordClass() const override { return &TSuppliers::staticMetaObject; }
    // NAMEPY: kept for other programs, never read or written here.
    void DefineFields(db::TIoFieldInfoArray &fields) const override;
    // Text columns that older databases hold narrower are widened to the catalogue's widths.
    void UpgradeSchema() override;
};

class TSuppliersIndex : public TCategoryIndex {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSuppliersIndex(db::TIoTable *owner = nullptr) : TCategoryIndex(owner) {}
};

class TSuppliersIndexTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbSuppliersIndex"); }
    const QMetaObject *RecordClass() const override { return &TSuppliersIndex::staticMetaObject; }
};

class TBuyer : public TCompanyRecord {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50) // the project the buyer is linked to (the sales module's key)
public:
    Q_INVOKABLE explicit TBuyer(db::TIoTable *owner = nullptr) : TCompanyRecord(owner) {}
};

class TBuyerTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbBuyer"); }
    const QMetaObject *RecordClass() const override { return &TBuyer::staticMetaObject; }
    // NAMEPY as for suppliers; MARK: the data exchange's replication mark, not touched here.
    void DefineFields(db::TIoFieldInfoArray &fields) const override;
};

class TBuyerIndex : public TCategoryIndex {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBuyerIndex(db::TIoTable *owner = nullptr) : TCategoryIndex(owner) {}
};

class TBuyerIndexTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbBuyerIndex"); }
    const QMetaObject *RecordClass() const override { return &TBuyerIndex::staticMetaObject; }
    void DefineFields(db::TIoFieldInfoArray &fields) const override;
};

} // namespace senvara::organisation
