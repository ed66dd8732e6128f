#pragma once
// The issue tables: tbOutLib (one row per issue or return-to-store document) and tbOutLibDetail (its lines).
// KIND tells an issue (1, 领料) from a return to store (2, 返料); PARTYAMAT an owner-supplied (甲供) document
// from a bought one. Other modules read them by query: the direct in-out pairs, reports, settlement and the
// stock recalculation.
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QString>

namespace senvara::out {

// Document kinds of tbOutLib.KIND.
enum TOutLibKind : int { okIssue = 1, okReturn = 2 };

// One document header.
class TOutLib : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, LibNo, ckString, 50)         // the document's depot (issues; returns leave it blank)
    SENVARA_COLUMN(QString, ProNo, ckString, 50)         // project of the document
    SENVARA_COLUMN(QString, OutLibNo, ckString, 50)      // document number, unique; key of the lines
    SENVARA_COLUMN(QString, OrgOutLibNo, ckString, 50)   // number of the paper document (原始单号)
    SENVARA_COLUMN(QString, RecName, ckString, 50)       // document name
    SENVARA_COLUMN(QString, MatStaff, ckString, 20)      // receiver (issue) or returner (return)
    SENVARA_COLUMN(QString, Department, ckString, 20)    // the receiver's department
    SENVARA_COLUMN(QString, HouseNum, ckString, 20)      // building number (searchable, not edited)
    SENVARA_COLUMN(QString, Site, ckString, 100)         // construction part (施工部位)
    SENVARA_COLUMN(QDateTime, OutLibDate, ckDateTime)    // document date: the date of its stock movements
    SENVARA_COLUMN(QDateTime, OperatDate, ckDateTime)    // first saved
    SENVARA_COLUMN(QString, OpUser, ckString, 20)        // display name of the user who last saved it (制单员)
    SENVARA_COLUMN(QDateTime, LastDate, ckDateTime)      // last saved
    SENVARA_COLUMN(int, Kind, ckInteger)                 // TOutLibKind
    SENVARA_COLUMN(QString, Remark, ckString, 500)       // remark
    SENVARA_COLUMN(QString, DirectInOutNo, ckString, 50) // the direct in-out document that generated it, or blank
    SENVARA_COLUMN(int, PartyAMat, ckInteger)            // 1 owner-supplied; 0 or NULL bought
    SENVARA_COLUMN(QString, Handled, ckString, 20)       // handler (经办人)
    SENVARA_COLUMN(int, Mark, ckInteger)                 // replication mark of the data exchange: 0 here
    SENVARA_COLUMN(int, AuditStatus, ckInteger)          // 0 待审, 1 审中, 2 已审, 3 回退
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)       // a header batch; these documents leave it blank
public:
    Q_INVOKABLE explicit TOutLib(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    // Owner-supplied only for the stored value 1; setting writes 1 or 0.
    bool IsPartyAMat() const { return PartyAMat == 1; }
    void SetPartyAMat(bool value) { PartyAMat = value ? 1 : 0; }
};

// One document line.
class TOutLibDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, OutLibNo, ckString, 50) // number of the document
    SENVARA_COLUMN(QString, ResID, ckString, 16)    // material identifier
    SENVARA_COLUMN(double, Quantity, ckFloat)       // quantity issued (or returned)
    // On a return line: what could still be returned of the material when it was picked; 0 on an issue line.
    SENVARA_COLUMN(double, GetQuantity, ckFloat)
    SENVARA_COLUMN(QString, AccountUnit, ckString, 10)
    SENVARA_COLUMN(QString, ConverUnit, ckString, 10)
    SENVARA_COLUMN(double, Coeff, ckFloat)
    SENVARA_COLUMN(double, Price, ckFloat)           // unit price
    SENVARA_COLUMN(QString, Remark, ckString, 50)    // line remark
    SENVARA_COLUMN(QString, Brand, ckString, 50)     // brand
    SENVARA_COLUMN(int, SEQ, ckInteger)              // line number; lines are read ordered by it
    SENVARA_COLUMN(int, PartyAMat, ckInteger)        // 1 on the lines of owner-supplied documents
    SENVARA_COLUMN(QString, LibNo, ckString, 50)     // depot the quantity leaves (or enters)
    SENVARA_COLUMN(QString, Location, ckString, 100) // place of use (使用部位)
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)   // batch taken from (issue) or returned into (return)
public:
    Q_INVOKABLE explicit TOutLibDetail(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    bool IsPartyAMat() const { return PartyAMat == 1; }
    void SetPartyAMat(bool value) { PartyAMat = value ? 1 : 0; }
};

class TOutLibTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbOutLib"); }
    const QMetaObject *RecordClass() const override { return &TOutLib::staticMetaObject; }
    // Document numbers are unique; lists are read per project.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

class TOutLibDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbOutLibDetail"); }
    const QMetaObject *RecordClass() const override { return &TOutLibDetail::staticMetaObject; }
    // Lines are read per document.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

} // namespace senvara::out
