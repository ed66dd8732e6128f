#pragma once
// The depot table tbLibInfo. A depot (仓库) holds stock; stock rows and documents name it by its number LIBNO.
#include "DB/Engine/IoTable.h"

#include <QByteArray>

namespace senvara::organisation {

class TLibInfo : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, LibNo, ckString, 50)   // depot number, unique among depots
    SENVARA_COLUMN(QString, Workers, ckString, 20) // keeper (负责人): an employee's name
    SENVARA_COLUMN(QByteArray, Info, ckBlob)       // a byte stream carried with the record (stored only when not empty)
    SENVARA_COLUMN(QString, Name, ckString, 100)
    SENVARA_COLUMN(QString, Tel, ckString, 20)
    SENVARA_COLUMN(QString, Address, ckString, 200) // location (地点)
    SENVARA_COLUMN(QString, Remark, ckString, 1000)
    // browse list: display names each followed by ";"; empty admits every user
    SENVARA_COLUMN(QString, Rights, ckString, 500)
public:
    Q_INVOKABLE explicit TLibInfo(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TLibInfoTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbLibInfo"); }
    const QMetaObject *RecordClass() const override { return &TLibInfo::staticMetaObject; }
    // Depot numbers are unique.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;

    // The number proposed for a new depot: "000" followed by the largest integer number among the loaded
    // depots plus 1 (a number that is not an integer counts 0): "0003" after "0002", "00010" after "0009".
    QString NextLibNo() const;
};

} // namespace senvara::organisation
