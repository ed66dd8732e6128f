#pragma once
// The depot table tbLibInfo. A depot (仓库) holds stock; stock rows and documents name it by its number LIBNO.
#include "DB/Engine/IoTable.h"

#include <QByteArray>

namespace senvara::organisation {

class TLibInfo : public db::TIoObject {
    Q_OBJECT
    Q_PROPERTY(QString LibNo MEMBER LibNo)
    Q_PROPERTY(QString Workers MEMBER Workers)
    Q_PROPERTY(QByteArray Info MEMBER Info)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Tel MEMBER Tel)
    Q_PROPERTY(QString Address MEMBER Address)
    Q_PROPERTY(QString Remark MEMBER Remark)
    Q_PROPERTY(QString Rights MEMBER Rights)
public:
    Q_INVOKABLE explicit TLibInfo(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
    QString LibNo;   // depot number, unique among depots
    QString Workers; // keeper (负责人): an employee's name
    QByteArray Info; // a byte stream carried with the record (stored only when not empty)
    QString Name;
    QString Tel;
    QString Address; // location (地点)
    QString Remark;
    QString Rights; // browse list: display names each followed by ";"; empty admits every user
};

class TLibInfoTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbLibInfo"); }
    const QMetaObject *RecordClass() const override { return &TLibInfo::staticMetaObject; }
    void DefineFields(db::TIoFieldInfoArray &fields) const override;
    // Depot numbers are unique.
    void DefineIndexes(db::TIoIndexInfoArray &indexes) const override;

    // The number proposed for a new depot: "000" followed by the largest integer number among the loaded
    // depots plus 1 (a number that is not an integer counts 0): "0003" after "0002", "00010" after "0009".
    QString NextLibNo() const;
};

} // namespace senvara::organisation
