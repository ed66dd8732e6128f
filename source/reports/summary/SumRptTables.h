#pragma once
// The summary-report catalogue: a tree of entries (headings, fixed reports run by a report class, user SQL
// reports) kept in two tables of one layout. tbSysSumRptInfo holds the built-in catalogue as the program ships it;
// tbSumRptInfo is the catalogue the users see and edit, first filled as a copy of the built-in one. The built-in
// entries keep fixed identifiers, so restoring them ("重取系统报表") rewrites them in place and every setting a
// user made on them (who may see an entry) survives.
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"

#include <QList>
#include <QString>
#include <functional>

namespace senvara::rptsum {

// Kinds of a catalogue entry.
enum TSumRptKind : int { srkHeading = 0, srkFixed = 1, srkSql = 2 };

class TSumRptInfo : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, ParentID, ckString, 16)     // the parent entry; "-1" at the top
    SENVARA_COLUMN(int, Seq, ckInteger)                 // order among siblings
    SENVARA_COLUMN(QString, Name, ckString, 100)        // shown in the tree; the template file is named after it
    SENVARA_COLUMN(int, Kind, ckInteger)                // TSumRptKind
    SENVARA_COLUMN(QString, RptClass, ckString, 50)     // a fixed report's class
    SENVARA_COLUMN(QString, MasterSQL, ckMemo)          // a user report's master statement or value list
    SENVARA_COLUMN(QString, DetailSQL, ckMemo)          // a user report's detail statement
    SENVARA_COLUMN(QString, Rights, ckString, 500)      // user names each followed by ";"; empty: everybody
    SENVARA_COLUMN(QString, TemplateName, ckString, 50) // the fixed report an entry was made from
    SENVARA_COLUMN(int, IsSys, ckInteger)               // 1 for the built-in entries and their copies
public:
    Q_INVOKABLE explicit TSumRptInfo(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}
};

class TSysSumRptInfo : public TSumRptInfo {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSysSumRptInfo(db::TIoTable *owner = nullptr) : TSumRptInfo(owner) {}
};

inline const QString kSumRptTable = QStringLiteral("tbSumRptInfo");
inline const QString kSysSumRptTable = QStringLiteral("tbSysSumRptInfo");

class TSumRptInfoTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return kSumRptTable; }
    const QMetaObject *RecordClass() const override { return &TSumRptInfo::staticMetaObject; }
};

class TSysSumRptInfoTable : public TSumRptInfoTable {
public:
    using TSumRptInfoTable::TSumRptInfoTable;
    QString GetTableName() const override { return kSysSumRptTable; }
    const QMetaObject *RecordClass() const override { return &TSysSumRptInfo::staticMetaObject; }
};

// One entry of the built-in catalogue.
struct TBuiltInEntry {
    const char *id;
    const char *parentId;
    int seq;
    const char *name;
    int kind;
    const char *rptClass;
    const char *masterSql;
};
// The 42 built-in entries in the order they are written.
const QList<TBuiltInEntry> &BuiltInCatalogue();

// Whether a user of that name may see an entry with these rights: empty rights are for everybody; otherwise the
// user's name must be one of the names (each followed by ";"), compared whole.
bool RightsAllow(const QString &rights, const QString &userName);

// The right of catalogue maintenance.
inline const QString kCatalogueRight = QStringLiteral("1697");

// The catalogue on one database: seeding, restoring the built-in entries, writing and deleting entries. Every
// change of the catalogue needs kCatalogueRight in the rights text given here (the logged-in user's permission);
// without it the change is refused with the reason and nothing is written.
class TSumRptCatalogue {
public:
    explicit TSumRptCatalogue(db::TIntfDbOp *db, QString permission = QString())
        : m_db(db), m_permission(std::move(permission))
    {}

    // Creates both tables when missing; writes the built-in catalogue when tbSysSumRptInfo is empty and copies it
    // into tbSumRptInfo when that table has no row at all. Each write is all or nothing. False with the reason
    // when a write failed.
    bool Load(QString *error = nullptr);
    // "重取系统报表": the built-in entries written again into both tables by their identifiers; an entry that is
    // there keeps who may see it, one that was deleted comes back. Entries of the users stay.
    bool RestoreBuiltIns(QString *error = nullptr);
    // The identifiers of the entry's children, grandchildren ... (depth first); each once, however the parent
    // links run (a cycle of them ends the walk). Throws db::EDatabaseError ("读取报表目录失败！") when they cannot be
    // read: never a list cut short.
    QStringList Descendants(const QString &id);
    // Deletes the entry and every entry stored below it when it goes, all or nothing, in one transaction.
    bool DeleteWithDescendants(const QString &id, QString *error = nullptr);
    // Writes a new or altered entry (its name, kind, statements, who may see it) through the table it came from;
    // refused with "<name>,名字已存在！" when another entry holds the name by then, and with StatementRefusal's reason
    // (both checked in the write's own transaction, the catalogue's writers taking their turn).
    bool SaveEntry(TSumRptInfoTable &table, TSumRptInfo *record, QString *error = nullptr);
    // Whether the permission given holds kCatalogueRight.
    bool MayMaintain() const;
    // Whether the permission may store statements of its own in an entry: not while it holds a right that hides a
    // price or an amount (organisation::HidesAnyFigure), since the entry runs its statement for whoever opens it and
    // a statement reads past every window (a WHERE on a price finds the price whatever the columns show).
    bool MayWriteStatements() const;
    // Why the entry id of the table may not take these statements: "您的角色隐藏了部分单价或金额，不能修改报表的SQL！"
    // when a permission that may not write statements gives one that is not the entry's stored one (blank
    // statements and the stored ones are always taken); empty when it may. Throws db::EDatabaseError when the stored
    // statements cannot be read.
    QString StatementRefusal(const QString &table, const QString &id, const QString &master, const QString &detail);
    // Whether another entry (not exceptId) has that name, wherever it sits and whoever may see it.
    bool NameTaken(const QString &name, const QString &exceptId);

private:
    bool Refused(QString *error) const;
    enum class TWriteStep { Written, Refused, Failed };
    // Runs work in one transaction that holds the catalogue's write turn: committed when it wrote, ended without
    // a write when it refused (its reason into error), rolled back when it failed.
    bool InWrite(const std::function<TWriteStep(QString &)> &work, QString *error);

    db::TIntfDbOp *m_db;
    QString m_permission;
};

} // namespace senvara::rptsum
