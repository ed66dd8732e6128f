/*
 * Holds the category list logic of a company record and the table details that go beyond the
 * declared columns. A category text is cut into IDs in one place, SplitCategoryIDs, and the
 * record's other category methods build on it.
 */
#include "basedata/organisation/CompanyTables.h"

#include "DB/Engine/SchemaWiden.h"

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::organisation {

QStringList SplitCategoryIDs(const QString &indexId)
{
    QStringList ids;
    // For example "12; 7;;" gives "12" and "7": blanks around an ID and empty parts are dropped,
    // the order is kept.
    for (const QString &part : indexId.split(QLatin1Char(';'))) {
        const QString id = part.trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

QStringList TCompanyRecord::CategoryIDs() const
{
    return SplitCategoryIDs(IndexID);
}

QString TCompanyRecord::OwnCategoryID() const
{
    const QStringList ids = CategoryIDs();
    return ids.isEmpty() ? QString() : ids.first();
}

bool TCompanyRecord::InCategory(const QString &categoryId) const
{
    const QString id = categoryId.trimmed();
    // Compares whole list entries, ignoring case: "12" is found in "5;12" but not in "112;5". A
    // blank ID matches no company.
    return !id.isEmpty() && CategoryIDs().contains(id, Qt::CaseInsensitive);
}

void TSuppliersTable::DefineFields(TIoFieldInfoArray &fields) const
{
    // The base call comes first and the column without a record property is appended after it.
    TAdoDataTable::DefineFields(fields);
    AddField(fields, QStringLiteral("NAMEPY"), ckString, 50);
}

void TSuppliersTable::UpgradeSchema()
{
    if (TIntfDbOp *db = GetDbOp())
        WidenTextColumns(*db, GetTableName(),
                         {{QStringLiteral("COMPANYNAME"), 100},
                          {QStringLiteral("COMPANYADDR"), 100},
                          {QStringLiteral("TEL"), 50},
                          {QStringLiteral("FAXNUM"), 50},
                          {QStringLiteral("INDEXID"), 200}});
}

void TBuyerTable::DefineFields(TIoFieldInfoArray &fields) const
{
    TAdoDataTable::DefineFields(fields);
    AddField(fields, QStringLiteral("NAMEPY"), ckString, 50);
    AddField(fields, QStringLiteral("MARK"), ckInteger);
}

void TBuyerIndexTable::DefineFields(TIoFieldInfoArray &fields) const
{
    TAdoDataTable::DefineFields(fields);
    AddField(fields, QStringLiteral("MARK"), ckInteger);
}

} // namespace senvara::organisation
