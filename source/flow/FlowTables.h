#pragma once
// The notification tables of the approval flow: tbMessageHint (one row per notification of a next approver,
// written and read by plain SQL; the record class only declares the columns), tbMessageRule (the steps of the
// notification-flow settings) and tbSMSMsgContent (the outbox of short messages, sent by a program outside
// this system).
#include "DB/Engine/IoTable.h"

#include <functional>

namespace senvara::flow {

class TMessageHint : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)
    SENVARA_COLUMN(QString, StepNo, ckString, 20)       // always empty
    SENVARA_COLUMN(QString, RecID, ckString, 50)        // the document record's identifier
    SENVARA_COLUMN(QString, RecNo, ckString, 50)        // document number
    SENVARA_COLUMN(QString, RecType, ckString, 50)      // document kind as text
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)     // server time of insertion
    SENVARA_COLUMN(int, MsgKind, ckInteger)             // 1: approval
    SENVARA_COLUMN(QString, NextApprover, ckString, 50) // user ID of the user to act
    SENVARA_COLUMN(QString, OpUser, ckString, 50)       // display name of the sender
public:
    Q_INVOKABLE explicit TMessageHint(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TMessageHintTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbMessageHint"); }
    const QMetaObject *RecordClass() const override { return &TMessageHint::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TMessageRule : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, SEQ, ckInteger)                // row number in the window
    SENVARA_COLUMN(QString, ModID, ckString, 20)       // module id looked up from the step name
    SENVARA_COLUMN(QString, StepNo, ckString, 20)      // step number as typed
    SENVARA_COLUMN(QString, StepName, ckString, 50)    // module name chosen from the list
    SENVARA_COLUMN(QString, PriorStepNo, ckString, 20) // previous step number as typed
    SENVARA_COLUMN(QString, NextStepNo, ckString, 20)  // next step number as typed
    SENVARA_COLUMN(QString, RoleInfo, ckMemo)          // role ids, each followed by ";"
    SENVARA_COLUMN(QString, UserInfo, ckMemo)          // user ids, each followed by ";"
public:
    Q_INVOKABLE explicit TMessageRule(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TMessageRuleTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbMessageRule"); }
    const QMetaObject *RecordClass() const override { return &TMessageRule::staticMetaObject; }
};

class TSMSMsgContent : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, Sender, ckString, 50)    // sender's display name
    SENVARA_COLUMN(QString, Recipient, ckString, 50) // recipient's name
    SENVARA_COLUMN(QString, ReceiveNo, ckString, 20) // recipient's telephone number
    SENVARA_COLUMN(QString, Conent, ckString, 500)   // message text (the window takes at most 500 characters)
    SENVARA_COLUMN(QDateTime, ReqDate, ckDateTime)   // date the message was requested
    SENVARA_COLUMN(QDateTime, SendDate, ckDateTime)  // date it is to be sent
    SENVARA_COLUMN(int, Success, ckInteger)          // 0 waiting, 1 sent (only the outside sender sets it)
    SENVARA_COLUMN(int, SendCount, ckInteger)        // number of sendings
    SENVARA_COLUMN(QString, MsgKind, ckString, 20)   // message kind
    SENVARA_COLUMN(QString, RecKind, ckString, 20)   // document kind
    SENVARA_COLUMN(QString, RecNo, ckString, 50)     // document number
    SENVARA_COLUMN(QString, ContentKind, ckString, 50)
    SENVARA_COLUMN(int, Priority, ckInteger)
    SENVARA_COLUMN(QString, SerialNo, ckString, 50)
public:
    // A new message: today's date (no time) as request and send date.
    Q_INVOKABLE explicit TSMSMsgContent(db::TIoTable *owner = nullptr);
};

class TSMSMsgContentTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbSMSMsgContent"); }
    const QMetaObject *RecordClass() const override { return &TSMSMsgContent::staticMetaObject; }
};

// Runs write in one transaction of the database operation: true when it reported success and the commit went
// through. A false result, an exception or the silent abort roll everything back; failed (when given) tells
// whether the database failed (an exception other than the silent abort, or a commit that did not go through)
// rather than write refusing. A transaction that could not begin shows its error.
bool WriteInTransaction(db::TIntfDbOp &db, const std::function<bool()> &write, bool *failed = nullptr);

// Creates the approval and notification tables (and their missing columns) on the database operation, once per
// operation: tbReceiptAuditInfo, tbReceiptAuditRule, tbMessageHint, tbMessageRule, tbSMSMsgContent.
void EnsureFlowSchema(db::TIntfDbOp &db);

} // namespace senvara::flow
