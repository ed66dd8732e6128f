#pragma once
// The material library's tables: the materials tbResource, the category tree tbResIndex and the further units
// tbResConvertUnits; the supplier list each material keeps in a blob; and the material stream, the byte
// image of a whole material table (the material cache file is one).
#include "DB/Engine/IoTable.h"
#include "basedata/materials/MaterialTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class QIODevice;

namespace senvara::materials {

// ---- the supplier list of a material (blob SUPPLIERSTREAM) -------------------------------------------------
// Entries are only loaded and saved back; nothing in the program gives their values a meaning.
struct TSupplierItem {
    int Reserved = 0; // written as stored, read back as 0
    QString Text1;
    QString Text2;
    QDateTime Date;
    double Value = 0;
};

// Byte layout: int32 count, then per entry int32, two strings, date-time (8 bytes), double (8 bytes).
class TSuppliersStream {
public:
    std::vector<TSupplierItem> Items;

    // Replaces the bytes by the list (an empty list writes the count 0).
    void SaveTo(QByteArray &bytes) const;
    // Replaces the list by the bytes; empty bytes give an empty list. A damaged list raises EStreamError and
    // leaves the list empty.
    void LoadFrom(const QByteArray &bytes);
};

// ---- materials --------------------------------------------------------------------------------------------
class TResource : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN_DEFAULT(QString, PID, QStringLiteral("-1"), ckString, 16) // parent material; "-1" at the top
    SENVARA_COLUMN(QString, ResIndexID, ckString, 16)                        // category (tbResIndex.ID)
    SENVARA_COLUMN(QString, Name, ckString, 50)
    SENVARA_COLUMN(QString, Unt, ckString, 20) // unit
    SENVARA_COLUMN(QString, Spec, ckString, 50)
    SENVARA_COLUMN(QString, ResNo, ckString, 50) // material number shown to users
    SENVARA_COLUMN(int, Seq, ckInteger)
    SENVARA_COLUMN(double, Price, ckFloat) // reference price
    SENVARA_COLUMN(int, Kind, ckInteger)
    SENVARA_COLUMN(QString, ResType, ckString, 50) // category name copied onto the material
    SENVARA_COLUMN(int, Disable, ckInteger)        // 1 disabled, 0 in use
    SENVARA_COLUMN_DEFAULT(int, Mark, 1, ckInteger)
    SENVARA_COLUMN(QString, Remark, ckString, 200)
    // Picture file names, one per line. Wider than one name: a material may have several pictures.
    SENVARA_COLUMN(QString, Picture, ckString, 500)
    SENVARA_COLUMN(QByteArray, ResUsage, ckBlob) // usage data: carried, never read
    SENVARA_COLUMN(QByteArray, SupplierStream, ckBlob)
    // Bits of the purchase-chain checks the material skips: 1 budget, 2 requisition, 4 plan, 8 contract.
    SENVARA_COLUMN(int, BSKKind, ckInteger)
public:
    Q_INVOKABLE explicit TResource(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}

    // The version written into the material stream.
    static constexpr int kStreamVersion = 3;
    int StreamVersion = kStreamVersion;
    TSuppliersStream Suppliers;

    std::unique_ptr<platform::TDataSet> ToClientDataSet() const override;
    bool AppendToDataSet(platform::TDataSet &dataSet) const override;

    // One record of the material stream at the device's position. Reading raises EStreamError when the
    // device ends early; a record read back keeps Mark and BSKKind as they were (the stream has neither).
    void WriteToStream(QIODevice &stream);
    bool ReadFromStream(QIODevice &stream);

    // SupplierStream from the supplier list, and back (a list that cannot be read stays empty, and the bytes
    // are then kept as they were instead of being rewritten).
    void SaveSuppliers();
    void LoadSuppliers();

private:
    bool m_suppliersReadable = true;
};

class TResourceTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbResource"); }
    const QMetaObject *RecordClass() const override { return &TResource::staticMetaObject; }
    // Material numbers are looked up (typed numbers, free numbers for new materials): an index, not unique, as
    // older libraries may hold a number twice.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override
    {
        indexes << db::TIoIndexInfo{
            GetTableName().toUpper() + QStringLiteral("_RESNO"), {QStringLiteral("RESNO")}, false};
    }
    bool ReadFields(platform::TDataSet &dataSet, db::TIoObject *record, bool isEdit) override;
    bool WriteFields(platform::TDataSet &dataSet, db::TIoObject *record, bool isEdit) override;

    // The header value of the material stream (always written as 0).
    int HeaderValue = 0;

    // The open dataset's rows, in its order, as a material stream; false without an open dataset.
    bool SaveToStream(QIODevice &stream) override;
    // Records (new, in the table's record cache) from a material stream; false when the stream does not begin
    // with the header text. A stream that ends early raises EStreamError; the records read so far stay.
    bool LoadFromStream(QIODevice &stream) override;
    // The materials of the categories under a parent, in the dataset's order: the rows are chosen by their cells
    // (saving a record writes its row; an empty cell is the record's default) and only the chosen ones are looked
    // up as records, which must agree.
    QList<TResource *> CategoryMaterials(const QSet<QString> &indexIds, const QString &pid);

protected:
    // A save writes what it changed only: the picture viewer writes PICTURE by itself, and another clerk's
    // library read earlier holds columns this one never touched.
    bool UpdatesChangedColumnsOnly() const override { return true; }
};

// The fields of material rows in a dataset, in this order: ID, PID, RESINDEXID, SEQ, RESNO, NAME, SPEC, UNT, PRICE,
// KIND, RESTYPE, RESUSAGE, SUPPLIERSTREAM, DISABLE, MARK, REMARK, PICTURE and (withBskKind) BSKKIND.
void DefineResourceFields(platform::TDataSet &ds, bool withBskKind = true);

// Copies identifier, category, order, number, name, specification, unit, price, kind, category name,
// disabled flag, mark, remark and picture of a material; the record's other fields stay as they are.
void ResourceToResRec(const TResource &material, TResRec &rec);

// ---- categories -------------------------------------------------------------------------------------------
class TResIndex : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN_DEFAULT(QString, ParentID, QStringLiteral("-1"), ckString, 16) // "-1" for a top category
    SENVARA_COLUMN(int, Seq, ckInteger)
    SENVARA_COLUMN(QString, NodeID, ckString, 12)    // category number shown to users
    SENVARA_COLUMN(QString, NodeName, ckString, 100) // category name
public:
    Q_INVOKABLE explicit TResIndex(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    std::unique_ptr<platform::TDataSet> ToClientDataSet() const override;
};

class TResIndexTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbResIndex"); }
    const QMetaObject *RecordClass() const override { return &TResIndex::staticMetaObject; }
};

// ---- further units ----------------------------------------------------------------------------------------
class TResConvertUnits : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ResID, ckString, 16) // the material
    SENVARA_COLUMN(QString, UntName, ckString, 50)
    SENVARA_COLUMN(QString, Remark, ckString, 100)
    SENVARA_COLUMN(double, Coeff, ckFloat) // factor between the material's unit and this one
public:
    Q_INVOKABLE explicit TResConvertUnits(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    std::unique_ptr<platform::TDataSet> ToClientDataSet() const override;
};

class TResConvertUnitsTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbResConvertUnits"); }
    const QMetaObject *RecordClass() const override { return &TResConvertUnits::staticMetaObject; }
};

} // namespace senvara::materials
