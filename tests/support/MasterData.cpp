/*
 * Fills the database with the materials, depots and single rows that test documents refer to.
 * StoreMaterials and StoreDepots save through the program's own table classes and skip what a
 * query already finds, so fixtures may call them repeatedly; InsertRow goes past those classes
 * with a plain INSERT.
 */
#include "support/MasterData.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/LibInfoTable.h"

#include <gtest/gtest.h>

using namespace senvara;

namespace testenv {

void StoreMaterials(db::TIntfDbOp &db, const QStringList &ids)
{
    auto table = db::TIoTable::Create<materials::TResourceTable>(&db);
    // The condition matches no row: the table is opened only to create new records.
    ASSERT_TRUE(table->Open(QStringLiteral("1=0")));
    for (const QString &id : ids) {
        if (db.QueryValue(QStringLiteral("SELECT 1 FROM tbResource WHERE ID=?"), {id}).isValid())
            continue;
        auto *m = table->NewRecordAs<materials::TResource>(id);
        m->ResNo = id + QStringLiteral("-NO");
        m->Name = QStringLiteral("材料") + id;
        // A failed ASSERT leaves just this function; the calling test goes on unless it checks for
        // the failure.
        ASSERT_TRUE(m->Save()) << id.toStdString();
    }
}

void StoreDepots(db::TIntfDbOp &db, const QStringList &libNos)
{
    auto table = db::TIoTable::Create<organisation::TLibInfoTable>(&db);
    ASSERT_TRUE(table->Open(QStringLiteral("1=0")));
    for (const QString &libNo : libNos) {
        if (db.QueryValue(QStringLiteral("SELECT 1 FROM tbLibInfo WHERE LIBNO=?"), {libNo}).isValid())
            continue;
        auto *d = table->NewRecordAs<organisation::TLibInfo>();
        d->LibNo = libNo;
        d->Name = QStringLiteral("仓库") + libNo;
        ASSERT_TRUE(d->Save()) << libNo.toStdString();
    }
}

bool InsertRow(senvara::db::TIntfDbOp &db, const QString &table, const QList<std::pair<QString, QVariant>> &values)
{
    QStringList names, marks;
    QVariantList params;
    for (const auto &[name, value] : values) {
        names << name;
        marks << QStringLiteral("?");
        params << value;
    }
    // Table and column names go into the statement text as given; only the values are bound.
    return db.ExecSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                      params);
}

} // namespace testenv
