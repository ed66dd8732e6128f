#pragma once
// The project table tbProjectInfo, the name/value items kept in each project (TInfoStream), and the schema
// work that runs with the project table.
#include "DB/Engine/IoTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

class QIODevice;

namespace senvara::organisation {

// One information item: a name and a value.
class TInfoItem {
public:
    TInfoItem() = default;
    TInfoItem(const QString &name, const QString &value) : Name(name), Value(value) {}
    QString Name;
    QString Value;
    // Both as codec strings (4-byte little-endian byte length, then the GBK bytes).
    void LoadFromStream(QIODevice &stream);
    void SaveToStream(QIODevice &stream) const;
};

// The information items of a project and of the template file "$APPDIR\Conf\ItemInfo.info": a 4-byte
// little-endian count, then name and value of each item. An empty stream (0 bytes) holds no items. Names
// compare trimmed and without regard to letter case.
class TInfoStream {
public:
    // Replaces the items by those of the stream (from its current position); a stream at its end holds none.
    // A damaged stream raises EStreamError and leaves no items.
    void LoadFromStream(QIODevice &stream);
    void LoadFromStream(const QByteArray &bytes);
    // Writes the count and the named items (an item without a name is never written). The byte array is
    // replaced; a device is written at its position.
    void SaveToStream(QByteArray &bytes) const;
    void SaveToStream(QIODevice &stream) const;
    QByteArray ToBytes() const;
    // Nothing (and no items) when the file is missing or empty; true when items were read.
    bool LoadFromFile(const QString &path);

    // Replaces the value of the item with that name, or appends a new item with the name as given; a blank
    // name is ignored.
    void SetValue(const QString &name, const QString &value);
    // The value of the item with that name; empty when absent or the name is blank.
    QString GetValue(const QString &name) const;
    void GetValue(const QString &name, QString &value) const { value = GetValue(name); }
    TInfoItem *Find(const QString &name);
    const TInfoItem *Find(const QString &name) const;
    int Count() const { return int(m_items.size()); }
    // The item at index, none outside 0..Count()-1.
    TInfoItem *Item(int index);
    const TInfoItem *Item(int index) const;
    void Clear() { m_items.clear(); }

private:
    std::vector<TInfoItem> m_items;
};

// One project (a node of the project tree).
class TProjectInfo : public db::TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, Name, ckString, 200)
    SENVARA_COLUMN(QString, ParentID, ckString, 20)  // ID of the parent project; "-1" for a top-level project
    SENVARA_COLUMN(QString, ProNo, ckString, 50)     // project number: every document refers to the project by it
    SENVARA_COLUMN(QString, RecNo, ckString, 50)     // the project's document-number prefix
    SENVARA_COLUMN(QString, ResSpec, ckString, 20)   // material library kind: "", "建筑", "装饰" or "安装"
    SENVARA_COLUMN(QString, LibNo, ckString, 50)     // default depot number
    SENVARA_COLUMN(QDateTime, BeginDate, ckDateTime) // start date (invalid: none)
    SENVARA_COLUMN(QDateTime, EndDate, ckDateTime)   // completion date (invalid: none)
    SENVARA_COLUMN(QByteArray, Info, ckBlob)         // information items (TInfoStream format)
    SENVARA_COLUMN(int, Disable, ckInteger)          // 1 = deleted (kept until the purge)
    SENVARA_COLUMN(int, Mark, ckInteger)
    // browse list: display names each followed by ";"; empty admits every user
    SENVARA_COLUMN(QString, Rights, ckString, 500)
    SENVARA_COLUMN(QString, Location, ckString, 50) // construction locations, each followed by ";"
    SENVARA_COLUMN(int, SEQ, ckInteger)             // order among the children of one parent
public:
    Q_INVOKABLE explicit TProjectInfo(db::TIoTable *owner = nullptr) : db::TIoObject(owner) {}

    // Empties identifier, parent, name, numbers, library kind, depot, dates, information items and sets
    // Disable and SEQ to 0; Mark, Rights and Location keep their values.
    void Clear();
    // The value of an information item (empty when absent or when the items cannot be read).
    QString GetInfoValue(const QString &name) const;
    void GetInfoValue(const QString &name, QString &value) const { value = GetInfoValue(name); }
    bool IsDeleted() const { return Disable == 1; }
};

class TProjectInfoTable : public db::TAdoDataTable {
public:
    using db::TAdoDataTable::TAdoDataTable;
    QString GetTableName() const override { return QStringLiteral("tbProjectInfo"); }
    const QMetaObject *RecordClass() const override { return &TProjectInfo::staticMetaObject; }
    // The project table brings several tables of other modules up to date (see UpgradeProjectSchema).
    void UpgradeSchema() override;
};

// The schema work run with the project table, on the database the operation is connected to:
// - the browse list RIGHTS of tbProjectInfo is widened to VARCHAR(500) when it was declared with another length;
// - the tables tbSupplyQuotes and TBSUPPLIERBOOKSREG are created when missing;
// - columns other modules' tables need (TBRESOURCE.BSKKIND; tbMatSupplyDetail PRONO, PLACE, BRAND;
//   tbBudgetPlan.ADDFLAG; INVOICEKIND of TBSUPPLIERBOOKSREG, tbInLib, tbPayRec, tbDirectInOut; tbPayInvoice
//   KIND, TAX, TAXRATE, PRONO; the later columns of tbSupplyQuotes) are added to those tables that exist.
// Everything is decided by introspection; running it again changes nothing. Returns the number of statements
// run (0 when nothing was missing). A statement the database refuses (another client added the column a
// moment earlier) is left at that; the rest still runs.
int UpgradeProjectSchema(db::TIntfDbOp &db);
// Only the widening of tbProjectInfo.RIGHTS (run before every open of the project list's table); true when a
// statement ran.
bool WidenProjectRights(db::TIntfDbOp &db);

} // namespace senvara::organisation
