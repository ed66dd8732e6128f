#pragma once
// The operation-log table TBSYSLOG: one row per significant action (document number, operation type, content,
// user, time, host). The audit entries of the documents and the shell's log manager write it.
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"

#include <QDateTime>

namespace senvara::toolkit {

class TSysLog : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, DocNO, ckString, 100)
    SENVARA_COLUMN(QString, OpContent, ckString, 500)
    SENVARA_COLUMN(QString, OpUser, ckString, 50)
    SENVARA_COLUMN(QString, OpType, ckString, 50)
    SENVARA_COLUMN(QDateTime, OPDATE, ckDateTime)
public:
    Q_INVOKABLE explicit TSysLog(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

inline const QString kSysLogTable = QStringLiteral("TBSYSLOG");
// Width of the IP column (host name and address of the writer), which the record does not carry.
inline constexpr int kSysLogIpSize = 100;
// Width of a text column of TBSYSLOG as the catalogue declares it (writers cut their texts to it); -1 for a
// name that is no column.
int SysLogColumnSize(const QString &column);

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
