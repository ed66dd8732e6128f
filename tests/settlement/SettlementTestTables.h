#pragma once
// The tables a settlement or cost fixture stores its documents in, made empty on the fixture's connection, and
// the project rows those fixtures seed.
#include "DB/Engine/InstAdoOp.h"
#include "support/TestEnv.h"

#include <QVariant>

namespace settlementtest {

// Groups of tables; a fixture makes the groups its reader looks at and no more.
enum TTableGroup : unsigned {
    tgProjects = 1u << 0,     // tbProjectInfo
    tgCategories = 1u << 1,   // tbResIndex
    tgMaterials = 1u << 2,    // tbResource
    tgSuppliers = 1u << 3,    // tbSuppliers
    tgPurchase = 1u << 4,     // budget plans, purchase plans, purchase contracts (heads and lines)
    tgRequisitions = 1u << 5, // purchase requisitions (heads and lines)
    tgStockIn = 1u << 6,      // stock-ins (heads and lines)
    tgStockMoves = 1u << 7,   // issues, transfers, losses, registrations, opening entries, counts, batch stock
    tgStockDocuments = tgStockIn | tgStockMoves,
};

// Makes every table of the groups (an existing one is kept); false where one cannot be made.
bool MakeTables(senvara::db::TInstAdoOp &op, unsigned groups);

// A project row with ID "ID<proNo>", name "工程<proNo>", the parent's ID ("-1" stays "-1" for a top project),
// its disable flag, rights and order.
bool AddProject(senvara::db::TInstAdoOp &op, const char *proNo, const char *parent, const QVariant &disable,
                const char *rights, int seq);

// A fixture on each backend: a fresh database, the connection to it, the tables of its groups made empty; then
// Populate() stores what every test of the fixture starts from.
class TTablesTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    explicit TTablesTest(unsigned groups) : m_groups(groups) {}
    void SetUp() override;
    virtual void Populate() {}

    testenv::TestDatabase database{GetParam()};
    senvara::db::TInstAdoOp op;

private:
    unsigned m_groups;
};

} // namespace settlementtest
