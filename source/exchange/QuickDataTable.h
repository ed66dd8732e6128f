#pragma once
// The quick-entry tables: tbQuickData, one row per worksheet ("sheet"), and tbQuickDataDetail, one row per past
// movement of a sheet with its kind flags and the numbers of the documents generated from it.
//
// The flags are integers: True is stored as 1 and read back only from 1 (a 2 or a NULL reads False). The detail
// table also carries the two return flags FLD and THD, which no record property reads or writes: the worksheet
// keeps them in its grid while a sheet is open, and a return is a row with a negative quantity.
#include "DB/Engine/IoTable.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <memory>

namespace senvara::exchange {

class TQuickData : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ProNo, ckString, 50)    // the project the sheet belongs to
    SENVARA_COLUMN(QDateTime, RecDate, ckDateTime)  // 录入时间
    SENVARA_COLUMN(QString, RecName, ckString, 100) // 单据名称: what the sheet holds
    SENVARA_COLUMN(QString, Handled, ckString, 50)  // 录入人
    SENVARA_COLUMN(int, SCDJ, ckInteger)            // no command sets it: new sheets store 0
public:
    // A new sheet is dated today.
    Q_INVOKABLE explicit TQuickData(db::TIoTable *owner = nullptr);
    bool IsSCDJ() const { return SCDJ == 1; }
};

class TQuickDataDetail : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(int, Seq, ckInteger)                // row number within the sheet, from 1
    SENVARA_COLUMN(QString, MasterID, ckString, 50)    // the sheet's ID
    SENVARA_COLUMN(QString, ProNo, ckString, 50)       // copied from the sheet at every save
    SENVARA_COLUMN(int, SCDJ, ckInteger)               // the row's documents were generated
    SENVARA_COLUMN(int, RKD, ckInteger)                // generate a stock-in (a return with a negative quantity)
    SENVARA_COLUMN(int, CKD, ckInteger)                // generate an issue (a return to store when negative)
    SENVARA_COLUMN(int, ZJZCD, ckInteger)              // generate a direct in-out document
    SENVARA_COLUMN(QDateTime, InDate, ckDateTime)      // the date of the movement
    SENVARA_COLUMN(QString, OrgRecNo, ckString, 50)    // number of the paper document
    SENVARA_COLUMN(QString, RecName, ckString, 100)    // document name
    SENVARA_COLUMN(QString, Handled, ckString, 50)     // 经办人
    SENVARA_COLUMN(QString, Supplier, ckString, 200)   // the supplier's company name as typed or picked
    SENVARA_COLUMN(QString, SupplierID, ckString, 50)  // the supplier's ID in tbSuppliers
    SENVARA_COLUMN(QString, InLibRemark, ckString, 50) // remark of the document (备注)
    SENVARA_COLUMN(QString, LLR, ckString, 50)         // recipient of issued material (领料人)
    SENVARA_COLUMN(QString, Depart, ckString, 50)      // department (所属部门)
    SENVARA_COLUMN(QString, LibNo, ckString, 50)       // depot number
    SENVARA_COLUMN(QString, Site, ckString, 100)       // place of use (使用部位)
    SENVARA_COLUMN(QString, ResID, ckString, 16)       // the material's ID in TBRESOURCE
    SENVARA_COLUMN(QString, Brand, ckString, 50)
    SENVARA_COLUMN(double, Price, ckFloat)
    SENVARA_COLUMN(double, Quantity, ckFloat)
    SENVARA_COLUMN(QString, InRecNo, ckString, 50)    // the stock-in (or return) generated from the row
    SENVARA_COLUMN(QString, OutRecNo, ckString, 50)   // the issue (or return to store) generated from the row
    SENVARA_COLUMN(QString, BatchNo, ckString, 50)    // the batch of the row's stock-in line
    SENVARA_COLUMN(QString, ResRemark, ckString, 100) // remark of the document line (明细备注)
    SENVARA_COLUMN(QString, InOutRecNo, ckString, 50) // the direct in-out document generated from the row
    SENVARA_COLUMN(QString, EditUser, ckString, 50)   // who drew up the paper document (编制人)
public:
    // A new row is dated today, its flags cleared.
    Q_INVOKABLE explicit TQuickDataDetail(db::TIoTable *owner = nullptr);

    bool IsSCDJ() const { return SCDJ == 1; }
    bool IsRKD() const { return RKD == 1; }
    bool IsCKD() const { return CKD == 1; }
    bool IsZJZCD() const { return ZJZCD == 1; }
    void SetSCDJ(bool on) { SCDJ = on ? 1 : 0; }
    void SetRKD(bool on) { RKD = on ? 1 : 0; }
    void SetCKD(bool on) { CKD = on ? 1 : 0; }
    void SetZJZCD(bool on) { ZJZCD = on ? 1 : 0; }
};

class TQuickDataTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbQuickData"); }
    const QMetaObject *RecordClass() const override { return &TQuickData::staticMetaObject; }
};

class TQuickDataDetailTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbQuickDataDetail"); }
    const QMetaObject *RecordClass() const override { return &TQuickDataDetail::staticMetaObject; }
    // The record's columns, then the two return flags FLD and THD (integers without a property).
    void DefineFields(db::TIoFieldInfoArray &fields) const override;
    // A sheet's rows are read by sheet; a document's rows by its number.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

// A document that bulk entry generated (tbQuickDataDoc): written in the group's transaction with the document,
// deleted with it when bulk entry removes it. "查询错误" lists only documents marked here that no row names any
// more: what clerks entered is never its business, whatever the operation log holds.
class TQuickDataDoc : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, DocID, ckString, 16)    // the header's ID (a number given again to another document
                                                    // is not this one)
    SENVARA_COLUMN(QString, DocNo, ckString, 50)    // its number
    SENVARA_COLUMN(QString, DocKind, ckString, 30)  // its module's key ("stock-in", "direct-in-out", ...)
    SENVARA_COLUMN(QString, ProNo, ckString, 50)    // its project
    SENVARA_COLUMN(QString, MasterID, ckString, 50) // the sheet it was generated from
public:
    Q_INVOKABLE explicit TQuickDataDoc(db::TIoTable *owner = nullptr) : TIoObject(owner) {}
};

class TQuickDataDocTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbQuickDataDoc"); }
    const QMetaObject *RecordClass() const override { return &TQuickDataDoc::staticMetaObject; }
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;
};

// The quick-entry tables and their indexes on this database (made when missing, missing columns added).
void EnsureQuickTables(db::TIntfDbOp &db);

// The stored copies of a sheet's rows, read inside the caller's transaction and held against other writers until
// it ends: what a save or a run compares its own copies with before it writes. Rows of the IDs given, or every row
// of the sheet when none (or very many) are given, in the order the worksheet shows them.
class TQuickStoredRows {
public:
    TQuickStoredRows(db::TIntfDbOp &db, const QString &sheetId, const QStringList &ids = {});
    ~TQuickStoredRows();
    // nullptr when no row of that ID is stored
    const TQuickDataDetail *Find(const QString &id) const;
    QList<const TQuickDataDetail *> Rows() const { return m_rows; }

private:
    std::unique_ptr<TQuickDataDetailTable> m_table;
    QHash<QString, const TQuickDataDetail *> m_byId;
    QList<const TQuickDataDetail *> m_rows;
};

// Whether the stored row still holds every value the copy was read with (the row's number aside, which the
// worksheet gives by the row's place).
bool SameQuickRow(const TQuickDataDetail &stored, const TQuickDataDetail &copy);
// Whether the row has documents: generated, or naming a document.
bool QuickRowGenerated(const TQuickDataDetail &row);

} // namespace senvara::exchange
