#pragma once
// The departments tbDepartIndex and the employees tbStaffIndex. Documents store an employee's ID (who received
// the material, who handled the document) and a department's ID.
#include "basedata/organisation/CategoryTree.h"

namespace senvara::organisation {

// One department of the organisation tree.
class TDepartIndex : public TCategoryIndex {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDepartIndex(db::TIoTable *owner = nullptr) : TCategoryIndex(owner) {}
};

class TDepartIndexTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbDepartIndex"); }
    const QMetaObject *RecordClass() const override { return &TDepartIndex::staticMetaObject; }
};

// One employee.
class TStaffIndex : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, StaffIndexID, ckString, 16) // ID of the employee's department
    SENVARA_COLUMN(QString, Name, ckString, 20)
    SENVARA_COLUMN(QString, Sex, ckString, 2) // "男" or "女"
    SENVARA_COLUMN(int, Age, ckInteger)
    SENVARA_COLUMN(QString, CardID, ckString, 18) // identity card number
    SENVARA_COLUMN(QString, Tel, ckString, 20)
    SENVARA_COLUMN(QString, Post, ckString, 20)
    SENVARA_COLUMN(QString, BirthPlace, ckString, 50)
    SENVARA_COLUMN(QString, EmergContact, ckString, 50)
    SENVARA_COLUMN(QString, EmergTel, ckString, 20)
    SENVARA_COLUMN(QString, Remark, ckString, 50)
    SENVARA_COLUMN(int, Disable, ckInteger)          // 1: disabled (kept, hidden from the pickers)
    SENVARA_COLUMN(QString, ZWInfo, ckMemo)          // fingerprint template as text (see FingerprintMan.h)
    Q_PROPERTY(QString DepartName MEMBER DepartName) // no column
public:
    Q_INVOKABLE explicit TStaffIndex(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}

    // The name of the employee's department, filled by the pickers for their callers (published, no column).
    QString DepartName;
};

class TStaffIndexTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbStaffIndex"); }
    const QMetaObject *RecordClass() const override { return &TStaffIndex::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::organisation
