#pragma once
// The roles table tbUserType and the system-user table tbSysUser.
#include "DB/Engine/IoTable.h"

namespace senvara::organisation {

// One role: a named rights text.
class TUserType : public db::TIoObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Competence MEMBER Competence)
    Q_PROPERTY(int Seq MEMBER Seq)
    Q_PROPERTY(int Mark MEMBER Mark)
public:
    Q_INVOKABLE explicit TUserType(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    QString Name;
    QString Competence; // the role's rights text
    int Seq = 0;        // position in the role list, from 1
    int Mark = 0;
};

class TUserTypeTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbUserType"); }
    const QMetaObject *RecordClass() const override { return &TUserType::staticMetaObject; }
    void DefineFields(db::TIoFieldInfoArray &fields) const override;
};

// One system user. SysPassWord holds the password hash (see PasswordHash.h), never the password.
class TSysUser : public db::TIoObject {
    Q_OBJECT
    Q_PROPERTY(QString SysUserID MEMBER SysUserID)
    Q_PROPERTY(QString SysPassWord MEMBER SysPassWord)
    Q_PROPERTY(QString SysUserName MEMBER SysUserName)
    Q_PROPERTY(QString Permission MEMBER Permission)
    Q_PROPERTY(QString SysUserTypeID MEMBER SysUserTypeID)
    Q_PROPERTY(int SysIsUse MEMBER SysIsUse)
    Q_PROPERTY(int UseIng MEMBER UseIng)
    Q_PROPERTY(int IsMobile MEMBER IsMobile)
public:
    Q_INVOKABLE explicit TSysUser(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    QString SysUserID;     // login account
    QString SysPassWord;   // password hash
    QString SysUserName;   // display name ("使用人"), the operator name in documents and logs
    QString Permission;    // the user's rights text
    QString SysUserTypeID; // ID of the user's role
    int SysIsUse = 1;
    int UseIng = 0;
    int IsMobile = 0;
};

class TSysUserTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbSysUser"); }
    const QMetaObject *RecordClass() const override { return &TSysUser::staticMetaObject; }
    void DefineFields(db::TIoFieldInfoArray &fields) const override;
    // Accounts are unique.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::organisation
