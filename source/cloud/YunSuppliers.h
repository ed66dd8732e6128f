#pragma once
// The cloud supplier catalogue's records: a supplier of the cloud's tbSuppliers (the columns every company
// register has, and what the catalogue keeps besides), filed under the cloud's supplier categories
// (tbSuppliersIndex, the supplier register's category records).
#include "basedata/organisation/CompanyTables.h"

#include <QDate>

namespace senvara::cloud {

class TYunSuppliers : public organisation::TCompanyRecord {
    Q_OBJECT
    SENVARA_COLUMN(QString, ComPanyKind, ckString, 50) // supplier number ("供应商编号")
    SENVARA_COLUMN(QString, ComPanyType, ckString, 50) // enterprise type
    SENVARA_COLUMN(QString, Email, ckString, 50)
    SENVARA_COLUMN(QString, FactoryAddr, ckString, 100) // carried only
    SENVARA_COLUMN(QString, LegalTel, ckString, 20)     // the legal representative's telephone
    SENVARA_COLUMN_DEFAULT(QDate, FoundedDate, QDate::currentDate(), ckDate)
    SENVARA_COLUMN(double, RegCapital, ckFloat)         // registered capital
    SENVARA_COLUMN(QString, ConTactTel, ckString, 20)   // carried only
    SENVARA_COLUMN(QString, ConTactMTel, ckString, 20)  // the contact's mobile number
    SENVARA_COLUMN(QString, ConTactEmail, ckString, 50) // carried only
    SENVARA_COLUMN(QString, Grade, ckString, 50)        // qualification grade "高", "中", "低"
    SENVARA_COLUMN(QString, QQ, ckString, 50)
    SENVARA_COLUMN(QString, MainProducts, ckString, 50)
    SENVARA_COLUMN(QString, WebSite, ckString, 50)  // carried only
    SENVARA_COLUMN(QString, UserName, ckString, 50) // the supplier's account
    // The supplier's account password, as a salted hash (PasswordHash.h); never shown.
    SENVARA_COLUMN(QString, UserPwd, ckString, 50)
    SENVARA_COLUMN(QString, BizLicImg, ckString, 50)     // carried only
    SENVARA_COLUMN(QString, TaxRegImg, ckString, 50)     // carried only
    SENVARA_COLUMN(QString, DeliveryArea, ckString, 200) // carried only
    SENVARA_COLUMN(QString, Province, ckString, 20)
    SENVARA_COLUMN(QString, City, ckString, 20)
    SENVARA_COLUMN(QString, BusinessScope, ckString, 500)
    SENVARA_COLUMN(QString, Brand, ckString, 500)
    SENVARA_COLUMN(QString, Post, ckString, 20)   // carried only
    SENVARA_COLUMN(QString, Depart, ckString, 20) // carried only
    // 0 passed ("通过"), 1 not passed or not yet audited ("未审"); a new supplier is not audited.
    SENVARA_COLUMN_DEFAULT(int, Audit, 1, ckInteger)
public:
    Q_INVOKABLE explicit TYunSuppliers(db::TIoTable *owner = nullptr) : organisation::TCompanyRecord(owner) {}
};

// The cloud's tbSuppliers is kept like the local one (its older narrow columns widened alike).
class TYunSuppliersTable : public organisation::TSuppliersTable {
public:
    using organisation::TSuppliersTable::TSuppliersTable;
    const QMetaObject *RecordClass() const override { return &TYunSuppliers::staticMetaObject; }
};

} // namespace senvara::cloud
