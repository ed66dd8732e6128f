/*
 * Encodes and decodes the name/value items of a project's Info blob, and brings the database
 * schema up to what the code expects. TInfoStream holds the items in memory: a load replaces them,
 * lookups match names loosely, and a save writes a count followed by the named items.
 * TProjectInfo::GetInfoValue decodes its blob through a temporary TInfoStream. Schema work starts
 * at TProjectInfoTable::UpgradeSchema and runs in a fixed order: widen RIGHTS, create missing
 * tables, then add missing columns.
 */
#include "basedata/organisation/ProjectInfoTable.h"

#include "DB/Engine/IntfDbOp.h"
#include "util/StreamCodec.h"

#include <QBuffer>
#include <QFile>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;

namespace senvara::organisation {

// ---- TInfoItem, TInfoStream -----------------------------------------------------------------------------------

void TInfoItem::LoadFromStream(QIODevice &stream)
{
    // The format has no field tags, so name then value is the contract; SaveToStream must write
    // them in the same order.
    Name = StreamReadString(stream);
    Value = StreamReadString(stream);
}

void TInfoItem::SaveToStream(QIODevice &stream) const
{
    StreamWriteString(stream, Name);
    StreamWriteString(stream, Value);
}

namespace {
bool SameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}
} // namespace

// An empty source is accepted before the count is read, so a project with a 0-byte Info simply has
// no items. A failure part way through drops the items already read and passes the exception on,
// so a caller never works with half a list.
void TInfoStream::LoadFromStream(QIODevice &stream)
{
    m_items.clear();
    if (stream.atEnd())
        return;
    try {
        const qint32 count = StreamReadInt32(stream);
        // A count larger than the items that follow ends in a failed read (nothing is reserved from it).
        for (qint32 i = 0; i < count; ++i) {
            TInfoItem item;
            item.LoadFromStream(stream);
            m_items.push_back(std::move(item));
        }
    } catch (...) {
        m_items.clear();
        throw;
    }
}

void TInfoStream::LoadFromStream(const QByteArray &bytes)
{
    // QBuffer needs a non-const array, hence the copy. It is implicitly shared, so no bytes are
    // duplicated, and it is declared before the buffer because it must outlive it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    LoadFromStream(buffer);
}

void TInfoStream::SaveToStream(QIODevice &stream) const
{
    // The count has to equal the number of items written, or the reader would run past the end or
    // leave items unread. With three items of which one has no name, 2 is written, followed by two
    // pairs. The same isEmpty test stands in both loops for this reason; a name made of blanks
    // alone passes it and is saved.
    qint32 named = 0;
    for (const TInfoItem &item : m_items)
        if (!item.Name.isEmpty())
            ++named;
    StreamWriteInt32(stream, named);
    for (const TInfoItem &item : m_items)
        if (!item.Name.isEmpty())
            item.SaveToStream(stream);
}

void TInfoStream::SaveToStream(QByteArray &bytes) const
{
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(buffer);
}

QByteArray TInfoStream::ToBytes() const
{
    QByteArray bytes;
    SaveToStream(bytes);
    return bytes;
}

// The old items are gone even when false is returned. A damaged file does not return false: the
// exception of LoadFromStream reaches the caller.
bool TInfoStream::LoadFromFile(const QString &path)
{
    m_items.clear();
    QFile file(path);
    if (!file.exists() || file.size() == 0 || !file.open(QIODevice::ReadOnly))
        return false;
    LoadFromStream(file);
    return true;
}

void TInfoStream::SetValue(const QString &name, const QString &value)
{
    // Find would match a blank name to a loaded item whose name is blank, so blank names are
    // turned away here and in GetValue.
    if (name.trimmed().isEmpty())
        return;
    // A match changes the value alone and keeps the stored spelling: after "Area", setting " AREA
    // " updates that item instead of adding a second.
    if (TInfoItem *item = Find(name))
        item->Value = value;
    else
        m_items.emplace_back(name, value);
}

QString TInfoStream::GetValue(const QString &name) const
{
    if (name.trimmed().isEmpty())
        return {};
    const TInfoItem *item = Find(name);
    return item ? item->Value : QString();
}

// The const overload does the search, so both share one matching rule. The pointer leads into the
// vector and is no longer valid once items are appended, cleared or loaded.
TInfoItem *TInfoStream::Find(const QString &name)
{
    return const_cast<TInfoItem *>(std::as_const(*this).Find(name));
}

// Linear search; when a loaded stream repeats a name, the first item wins.
const TInfoItem *TInfoStream::Find(const QString &name) const
{
    for (const TInfoItem &item : m_items)
        if (SameName(item.Name, name))
            return &item;
    return nullptr;
}

TInfoItem *TInfoStream::Item(int index)
{
    return (index >= 0 && index < Count()) ? &m_items[size_t(index)] : nullptr;
}

const TInfoItem *TInfoStream::Item(int index) const
{
    return (index >= 0 && index < Count()) ? &m_items[size_t(index)] : nullptr;
}

// ---- TProjectInfo ---------------------------------------------------------------------------------------------

void TProjectInfo::Clear()
{
    ID.clear();
    ParentID.clear();
    Name.clear();
    ProNo.clear();
    RecNo.clear();
    ResSpec.clear();
    LibNo.clear();
    BeginDate = QDateTime();
    EndDate = QDateTime();
    Info.clear();
    Disable = 0;
    SEQ = 0;
}

QString TProjectInfo::GetInfoValue(const QString &name) const
{
    // The whole blob is decoded on each call, so code that needs several values does better to
    // load one TInfoStream and ask that. Only EStreamError is turned into an empty result.
    TInfoStream items;
    try {
        items.LoadFromStream(Info);
    } catch (const EStreamError &) {
        return {};
    }
    return items.GetValue(name);
}

// ---- TProjectInfoTable ----------------------------------------------------------------------------------------

void TProjectInfoTable::UpgradeSchema()
{
    if (TIntfDbOp *db = GetDbOp())
        UpgradeProjectSchema(*db);
}

// ---- schema work ----------------------------------------------------------------------------------------------

namespace {

// One column of a schema table. In a table to be created the first entry becomes the primary key,
// so it must stay first.
struct TColumnDef {
    const char *name;
    int kind;
    int size;
    bool notNull;
};

// Tables other modules own that the project table creates when they are missing.
const TColumnDef kSupplyQuotes[] = {
    {"ID", ckString, 16, true},       {"DetailID", ckString, 16, true},   {"ResID", ckString, 50, false},
    {"SupplyID", ckString, 16, true}, {"Seq", ckInteger, 0, false},       {"QuoteTime", ckDateTime, 0, false},
    {"Brand", ckString, 50, false},   {"QuotedPrice", ckFloat, 0, false}, {"ResImage", ckString, 50, false},
    {"Remark", ckString, 50, false},  {"Factory", ckString, 50, false},   {"Place", ckString, 50, false},
    {"TaxPrice", ckFloat, 0, false},  {"DebtPrice", ckFloat, 0, false},   {"Settlement", ckString, 50, false},
};
const TColumnDef kSupplierBooksReg[] = {
    {"ID", ckString, 16, true},          {"SEQ", ckInteger, 0, false},           {"RecNo", ckString, 50, false},
    {"SupplierID", ckString, 50, false}, {"SupplierName", ckString, 500, false}, {"PRONO", ckString, 50, false},
    {"Total", ckFloat, 0, false},        {"PAYABLE", ckFloat, 0, false},         {"HANDLED", ckString, 50, false},
    {"REMARK", ckString, 50, false},     {"OPUSER", ckString, 50, false},        {"EDITDATE", ckDateTime, 0, false},
    {"LASTDATE", ckDateTime, 0, false},  {"INVOICEKIND", ckString, 50, false},
};

struct TCreatedTable {
    const char *name;
    const TColumnDef *columns;
    int count;
};
const TCreatedTable kCreatedTables[] = {
    {"tbSupplyQuotes", kSupplyQuotes, int(std::size(kSupplyQuotes))},
    {"TBSUPPLIERBOOKSREG", kSupplierBooksReg, int(std::size(kSupplierBooksReg))},
};

// Columns added to tables that exist (the tables' own catalogues carry them too once their modules exist).
struct TAddedColumn {
    const char *table;
    TColumnDef column;
};
// Entries of one table stand together, because the upgrade looks a table up again whenever the
// name changes from one entry to the next.
const TAddedColumn kAddedColumns[] = {
    {"TBRESOURCE", {"BSKKIND", ckInteger, 0, false}},
    {"tbMatSupplyDetail", {"PRONO", ckString, 50, false}},
    {"tbMatSupplyDetail", {"PLACE", ckString, 200, false}},
    {"tbMatSupplyDetail", {"BRAND", ckString, 500, false}},
    {"tbBudgetPlan", {"ADDFLAG", ckInteger, 0, false}},
    {"tbSupplyQuotes", {"TaxPrice", ckFloat, 0, false}},
    {"tbSupplyQuotes", {"DebtPrice", ckFloat, 0, false}},
    {"tbSupplyQuotes", {"Settlement", ckString, 50, false}},
    {"TBSUPPLIERBOOKSREG", {"INVOICEKIND", ckString, 50, false}},
    {"tbInLib", {"INVOICEKIND", ckString, 50, false}},
    {"tbPayRec", {"INVOICEKIND", ckString, 50, false}},
    {"tbDirectInOut", {"INVOICEKIND", ckString, 50, false}},
    {"tbPayInvoice", {"KIND", ckString, 50, false}},
    {"tbPayInvoice", {"TAX", ckFloat, 0, false}},
    {"tbPayInvoice", {"TAXRATE", ckFloat, 0, false}},
    {"tbPayInvoice", {"PRONO", ckString, 50, false}},
};

// Runs one schema statement; a refusal is left at that (the schema is checked again at the next run).
bool RunSchemaStatement(TIntfDbOp &db, const QString &sql)
{
    try {
        return db.ExecSQL(sql, true);
    } catch (const EDatabaseError &) {
        return false;
    }
}

} // namespace

bool WidenProjectRights(TIntfDbOp &db)
{
    // SQLite keeps any length in a VARCHAR column: only a server column has a length to widen.
    if (!db.IsConnected() || !db.Dialect().IsPostgreSQL())
        return false;
    // The names are given in lower case because PostgreSQL folds unquoted identifiers to lower
    // case in its catalogue.
    const QVariant length =
        db.QueryValue(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                     "WHERE table_schema=current_schema() AND table_name=? AND column_name=?"),
                      {QStringLiteral("tbprojectinfo"), QStringLiteral("rights")});
    // No row means the table or column is absent, and null means a type without a length limit,
    // such as text; neither is altered. A length of 500 is already right, so a repeated call does
    // nothing.
    if (!length.isValid() || length.isNull() || length.toInt() == 500)
        return false;
    RunSchemaStatement(db, QStringLiteral("ALTER TABLE tbProjectInfo ALTER COLUMN RIGHTS TYPE VARCHAR(500)"));
    // True says that the statement was sent, even if the database refused it.
    return true;
}

int UpgradeProjectSchema(TIntfDbOp &db)
{
    if (!db.IsConnected() || !db.CanDescribeSchema())
        return 0;
    TIntfDbOp::TSchemaChange change(db);
    const TSqlDialect &d = db.Dialect();
    int statements = WidenProjectRights(db) ? 1 : 0;
    // Creation comes before the added columns: a new tbSupplyQuotes already has TaxPrice,
    // DebtPrice and Settlement, so the second loop finds them present and adds nothing.
    for (const TCreatedTable &t : kCreatedTables) {
        const QString table = QString::fromLatin1(t.name);
        if (db.TableExists(table))
            continue;
        QStringList columns;
        for (int i = 0; i < t.count; ++i) {
            const TColumnDef &c = t.columns[i];
            // Builds for example "ID", the dialect's type for a string of 16, " NOT NULL" and "
            // PRIMARY KEY".
            QString def = QString::fromLatin1(c.name) + QLatin1Char(' ') + d.ColumnType(c.kind, c.size);
            if (c.notNull)
                def += QStringLiteral(" NOT NULL");
            if (i == 0)
                def += QStringLiteral(" PRIMARY KEY");
            columns << def;
        }
        RunSchemaStatement(db, QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (") +
                                   columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
        ++statements;
    }
    QString lastTable;
    QStringList existing;
    bool tableExists = false;
    for (const TAddedColumn &a : kAddedColumns) {
        const QString table = QString::fromLatin1(a.table);
        // The table is inspected once per run of equal names, so the four tbPayInvoice entries
        // cost one lookup. A missing table leaves tableExists false and its entries are skipped.
        if (table != lastTable) {
            lastTable = table;
            tableExists = db.TableExists(table);
            existing = tableExists ? db.TableColumns(table) : QStringList();
        }
        const QString column = QString::fromLatin1(a.column.name);
        if (!tableExists || existing.contains(column, Qt::CaseInsensitive))
            continue;
        RunSchemaStatement(db, d.AddColumnSql(table, column, d.ColumnType(a.column.kind, a.column.size)));
        // Keeps the cached list in step with the statement just sent, so a second entry for the
        // same column would not be sent again. Refused statements are counted too.
        existing << column.toUpper();
        ++statements;
    }
    return statements;
}

} // namespace senvara::organisation
