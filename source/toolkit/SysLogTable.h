#pragma once
// The operation-log table TBSYSLOG: one row per significant action (document number, operation type, content,
// user, time, host). The audit entries of the documents and the shell's log manager write it.
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"

#include <QDateTime>

namespace senvara::toolkit {

class TSysLog : public db::TIoObject {
    Q_OBJECT
    Q_PROPERTY(QString DocNO MEMBER DocNO)
    Q_PROPERTY(QString OpType MEMBER OpType)
    Q_PROPERTY(QString OpContent MEMBER OpContent)
    Q_PROPERTY(QString OpUser MEMBER OpUser)
    Q_PROPERTY(QDateTime OPDATE MEMBER OPDATE)
public:
    Q_INVOKABLE explicit TSysLog(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    QString DocNO;
    QString OpType;
    QString OpContent;
    QString OpUser;
    QDateTime OPDATE;
};

inline const QString kSysLogTable = QStringLiteral("TBSYSLOG");
// Column widths; writers cut their texts to them.
inline constexpr int kSysLogDocNoSize = 100;
inline constexpr int kSysLogOpTypeSize = 50;
inline constexpr int kSysLogContentSize = 500;
inline constexpr int kSysLogUserSize = 50;
inline constexpr int kSysLogIpSize = 100;

class TSysLogTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return kSysLogTable; }
    const QMetaObject *RecordClass() const override { return &TSysLog::staticMetaObject; }
    void DefineFields(db::TIoFieldInfoArray &f) const override;
    void DefineIndexes(db::TIoIndexInfoArray &ix) const override;
    // Older tables may have narrower text columns; the server enforces the width only on PostgreSQL.
    void UpgradeSchema() override;
};

} // namespace senvara::toolkit
