#pragma once
// The substitution library's tables: tender materials (tbTHResource) as tender documents and bills of quantities
// name them, each filed in a category tree of its own (tbTHResIndex) and mapped onto one standard material of
// the material library (BZRESID) with the factor from its unit to the standard material's unit (COEFF).
//
// The purchasing subsystem's import of non-standard budget lines joins its rows to tbTHResource on equal NAME,
// SPEC and UNT, and BZRESID to tbResource.ID: standard quantity = tender quantity × COEFF, where an empty,
// NULL or zero COEFF counts as 1; an empty BZRESID means the tender material has no standard material.
#include "basedata/materials/ResourceTable.h"

namespace senvara::materials {

class TTHResource : public TResource {
    Q_OBJECT
    SENVARA_COLUMN(QString, BZResID, ckString, 16) // the standard material (tbResource.ID); empty: none
    SENVARA_COLUMN(double, Coeff, ckFloat)         // tender unit -> standard unit
public:
    Q_INVOKABLE explicit TTHResource(db::TIoTable *owner = nullptr) : TResource(owner) {}
    // COEFF as the budget import reads it: 0 counts as 1.
    double EffectiveCoeff() const { return Coeff == 0 ? 1.0 : Coeff; }
};

class TTHResourceTable : public TResourceTable {
public:
    using TResourceTable::TResourceTable;
    QString GetTableName() const override { return QStringLiteral("tbTHResource"); }
    const QMetaObject *RecordClass() const override { return &TTHResource::staticMetaObject; }
    // Tender texts are longer than the library's (name and specification 255); two pinyin columns that
    // nothing reads or writes are kept for databases that have them.
    void DefineFields(db::TIoFieldInfoArray &fields) const override;
    // The usage and supplier blobs are carried as they were read: never rebuilt here.
    bool WriteFields(platform::TDataSet &dataSet, db::TIoObject *record, bool isEdit) override;
};

class TTHResIndexTable : public TResIndexTable {
public:
    using TResIndexTable::TResIndexTable;
    QString GetTableName() const override { return QStringLiteral("tbTHResIndex"); }
    void DefineFields(db::TIoFieldInfoArray &fields) const override;
};

} // namespace senvara::materials
