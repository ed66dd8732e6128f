// The master data's change counters: which statements write master data, and a bump made once per transaction
// when it commits.
#include "DB/Engine/ChangeCounts.h"

#include <gtest/gtest.h>

using namespace senvara::db;

namespace {

// Statements as the table layer and the managers write them: the kind whose rows they write, or none.
TEST(ChangeCountsTest, TheStatementsThatWriteMasterDataAreKnownByTheirTable)
{
    const struct {
        const char *sql;
        std::optional<TMasterData> kind;
    } cases[] = {
        {"INSERT INTO tbResource (ID, RESNO) VALUES (?, ?)", TMasterData::Materials},
        {"  update TBRESINDEX set NODENAME=? where ID=?", TMasterData::Materials},
        {"DELETE FROM tbResConvertUnits WHERE RESID=?", TMasterData::Units},
        {"INSERT INTO \"tbSuppliers\" (ID) VALUES (?) ON CONFLICT (ID) DO NOTHING", TMasterData::Suppliers},
        {"UPDATE tbSuppliersIndex SET SEQ=? WHERE ID=?", TMasterData::Suppliers},
        {"DELETE FROM tbBuyerIndex WHERE ID=?", TMasterData::Buyers},
        {"UPDATE tbStaffIndex SET DISABLE=1 WHERE ID=?", TMasterData::Employees},
        {"INSERT INTO tbDepartIndex (ID) VALUES (?)", TMasterData::Employees},
        // not master data, or no write
        {"SELECT * FROM tbResource", std::nullopt},
        {"UPDATE tbResourcePrice SET PRICE=?", std::nullopt},
        {"INSERT INTO tbInLib (ID) SELECT ID FROM tbResource", std::nullopt},
        {"DELETE FROM TBCHANGECOUNT", std::nullopt},
        {"CREATE TABLE tbResource (ID VARCHAR(16))", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MasterDataWrittenBy(QString::fromUtf8(c.sql)), c.kind) << c.sql;
}

} // namespace
