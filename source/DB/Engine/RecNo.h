#pragma once
// The document-number registry TBRECNO: every document and batch number in use has one row. RECNO carries a
// unique index, so a reservation is an insert that either wins the number or finds it taken, also between two
// clients at the same moment.
//
// A number given to a new document before it is typed is pending: its row names the session that reserved it
// (OWNER). The save of the document confirms it in the save's transaction (the row then names no session, like
// every other reservation). A pending number whose session has ended without a save (the program crashed or
// was killed, the machine went down) is given again; one whose session lives, or that a save confirmed, never.
#include "DB/Engine/IoTable.h"

#include <functional>

namespace senvara::db {

class TRecNo : public TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, RecNo, ckString, 50)
    SENVARA_COLUMN(int, State, ckInteger)
    SENVARA_COLUMN(QString, Owner, ckString, 100) // the session of a pending reservation; empty once confirmed
public:
    Q_INVOKABLE explicit TRecNo(TIoTable *owner = nullptr) : TIoObject(owner) {}

    std::unique_ptr<platform::TDataSet> ToClientDataSet() const override;
};

class TRecNoTable : public TAdoDataTable {
public:
    using TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("TBRECNO"); }
    const QMetaObject *RecordClass() const override { return &TRecNo::staticMetaObject; }
    void DefineIndexes(TIoIndexInfoArray &indexes) const override;
};

// Highest serial a number stem can take.
inline constexpr int kMaxRecNoSerial = 999;

// Reserves one number: true when this call inserted it, false when it is already reserved (nothing inserted).
// Never fails the caller's transaction for a taken number. Errors of the database raise EDatabaseError.
bool ReserveRecNo(TIntfDbOp &db, const QString &recNo);
// Reserves the lowest free serial of stem: stem + the serial padded to digits ("P1RK20240506" -> "...001").
// Serials taken by another client in the meantime are skipped. Raises EDatabaseError
// "编号已用完：<stem>（序号最多999）" when every serial up to maxSerial is taken.
QString ReserveNextRecNo(TIntfDbOp &db, const QString &stem, int digits = 3, int maxSerial = kMaxRecNoSerial);
// The same with the serial written as serialText gives it (for numbers whose serial grows past three digits in a
// form of their own), from 1 up to maxSerial.
QString ReserveNextRecNo(TIntfDbOp &db, const QString &stem, const std::function<QString(int)> &serialText,
                         int maxSerial);
// The same for a new document's number: pending until ConfirmRecNo, given again when the session that reserved
// it ends first. A pending number of an ended session is taken over (one client wins it); so is its serial by
// ReserveNextRecNo.
QString ReservePendingRecNo(TIntfDbOp &db, const QString &stem, int digits = 3, int maxSerial = kMaxRecNoSerial);
// In the transaction that saves the document of the number: the reservation becomes the document's for good.
// True when the number was this session's, is reserved for good already, or was free (it is reserved now);
// false when another live session holds it pending (the document needs another number).
bool ConfirmRecNo(TIntfDbOp &db, const QString &recNo);
// True when another session that still lives holds the number pending.
bool IsRecNoHeldElsewhere(TIntfDbOp &db, const QString &recNo);
// True when at least one row carries the number.
bool IsRecNoReserved(TIntfDbOp &db, const QString &recNo);
// Frees a number: every row carrying it is removed (a number that is not reserved is not an error).
bool FreeRecNo(TIntfDbOp &db, const QString &recNo);
// Clears the whole registry (maintenance command).
bool ClearRecNos(TIntfDbOp &db);
// Makes sure TBRECNO and its indexes exist on this database operation.
void EnsureRecNoTable(TIntfDbOp &db);

} // namespace senvara::db
