#pragma once
// The transfer tables tbAllocation and tbAllocationDetail. A transfer is a pair of documents in one header
// table: the transfer-out document the sender writes (RECKIND 1) and the transfer-in document generated for
// the receiving project (RECKIND 2), each naming the other in RELATIONNO.
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QString>

namespace senvara::transfer {

// Direction of a transfer document (RECKIND).
enum class TTransferDirection : int { Out = 1, In = 2 };

// Kind of a transfer (KIND): between depots of one project, or between projects.
enum class TTransferKind : int { DepotToDepot = 1, ProjectToProject = 2 };

// The receipt state of a pair (RECEIVECONFIRM), written on both documents together. A refusal is final: the
// out-lines' quantities went back to the sender, and the pair accepts no further confirmation or refusal.
enum class TReceiptState : int { Pending = 0, Received = 1, Refused = 2 };

class TAllocation : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)          // the project the document belongs to
    SENVARA_COLUMN(QString, AllocationNo, ckString, 50)   // document number
    SENVARA_COLUMN(QString, OrgRecNo, ckString, 50)       // source number (原始单号)
    SENVARA_COLUMN(QString, RecName, ckString, 50)        // document name
    SENVARA_COLUMN(int, Kind, ckInteger)                  // TTransferKind
    SENVARA_COLUMN(QString, InLibNo, ckString, 50)        // receiving depot
    SENVARA_COLUMN(QString, OutLibNo, ckString, 50)       // sending depot
    SENVARA_COLUMN(QString, InProjectNo, ckString, 50)    // receiving project (between projects)
    SENVARA_COLUMN(QString, OutProjectNo, ckString, 50)   // sending project (between projects)
    SENVARA_COLUMN(QDateTime, AllocationDate, ckDateTime) // transfer date: the date of every journal row
    SENVARA_COLUMN(QDateTime, OperatDate, ckDateTime)     // first save
    SENVARA_COLUMN(QString, OpUser, ckString, 20)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime) // last save or confirmation; lists newest first
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, Handled, ckString, 20)    // 经办人
    SENVARA_COLUMN(int, RecKind, ckInteger)           // TTransferDirection
    SENVARA_COLUMN(QString, RelationNo, ckString, 50) // number of the paired document
    SENVARA_COLUMN(int, ReceiveConfirm, ckInteger)    // TReceiptState
    SENVARA_COLUMN(int, Mark, ckInteger)              // replication mark; 0 here
    SENVARA_COLUMN(int, AuditStatus, ckInteger)       // 0 待审, 1 审中, 2 已审, 3 回退
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)    // batch of an in-document, given when it is received
public:
    Q_INVOKABLE explicit TAllocation(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}

    bool IsOut() const { return RecKind != int(TTransferDirection::In); }
    bool IsIn() const { return RecKind == int(TTransferDirection::In); }
    bool IsBetweenProjects() const { return Kind == int(TTransferKind::ProjectToProject); }
    // The confirmation as the forms show it: true only for a stored 1.
    bool Received() const { return ReceiveConfirm == int(TReceiptState::Received); }
    bool Refused() const { return ReceiveConfirm == int(TReceiptState::Refused); }
    void SetReceiptState(TReceiptState state) { ReceiveConfirm = int(state); }
};

class TAllocationDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, AllocationNo, ckString, 50)
    SENVARA_COLUMN(QString, ResID, ckString, 16)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(QString, AccountUnit, ckString, 10)
    SENVARA_COLUMN(QString, ConverUnit, ckString, 10)
    SENVARA_COLUMN(double, Coeff, ckFloat)
    SENVARA_COLUMN(QString, Remark, ckString, 500)
    SENVARA_COLUMN(QString, Brand, ckString, 50)
    SENVARA_COLUMN(int, SEQ, ckInteger)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)   // sending depot on an out-line, receiving depot on an in-line
    SENVARA_COLUMN(QString, BatchNo, ckString, 50) // the sender's batch (out) or the receiver's new batch (in)
public:
    Q_INVOKABLE explicit TAllocationDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TAllocationTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbAllocation"); }
    const QMetaObject *RecordClass() const override { return &TAllocation::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TAllocationDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbAllocationDetail"); }
    const QMetaObject *RecordClass() const override { return &TAllocationDetail::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::transfer
