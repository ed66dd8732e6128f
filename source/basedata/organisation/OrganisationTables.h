#pragma once
// The roles table tbUserType and the system-user table tbSysUser.
#include "DB/Engine/IoTable.h"

namespace senvara::organisation {

// One role: a named rights text.
class TUserType : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, Name, ckString, 50)
    SENVARA_COLUMN(QString, Competence, ckMemo) // the role's rights text
    SENVARA_COLUMN(int, Seq, ckInteger)         // position in the role list, from 1
    SENVARA_COLUMN(int, Mark, ckInteger)
public:
    Q_INVOKABLE explicit TUserType(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TUserTypeTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbUserType"); }
    const QMetaObject *RecordClass() const override { return &TUserType::staticMetaObject; }
};

// One system user. SysPassWord holds the password hash (see PasswordHash.h), never the password.
class TSysUser : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, SysUserID, ckString, 50)   // login account
    SENVARA_COLUMN(QString, SysPassWord, ckString, 50) // password hash
    // display name ("使用人"), the operator name in documents and logs
    SENVARA_COLUMN(QString, SysUserName, ckString, 20)
    SENVARA_COLUMN(QString, Permission, ckMemo)          // the user's rights text
    SENVARA_COLUMN(QString, SysUserTypeID, ckString, 20) // ID of the user's role
    SENVARA_COLUMN_DEFAULT(int, SysIsUse, 1, ckInteger)
    SENVARA_COLUMN(int, UseIng, ckInteger)
    SENVARA_COLUMN(int, IsMobile, ckInteger)
public:
    Q_INVOKABLE explicit TSysUser(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TSysUserTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbSysUser"); }
    const QMetaObject *RecordClass() const override { return &TSysUser::staticMetaObject; }
    // Accounts are unique.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::organisation
