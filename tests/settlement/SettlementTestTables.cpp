/*
 * Prepares the database that settlement tests run against. A fixture hands its table groups to the
 * base class as a bit mask; before each test SetUp connects, passes the mask to MakeTables and
 * then lets the fixture seed its rows through Populate. MakeTables walks a fixed list pairing a
 * group bit with a function that opens one table type. AddProject works on a connection whose
 * project table has already been made.
 */
#include "settlement/SettlementTestTables.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/CompanyTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "stock/count/CountTables.h"
#include "stock/count/MatRegTables.h"
#include "stock/in/InLibTable.h"
#include "ledger/LedgerTables.h"
#include "stock/out/OutLibTable.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/LossTable.h"

#include <functional>

using namespace senvara;

namespace settlementtest {

namespace {

// Binds the table type now and takes the connection later, so building the list in MakeTables
// touches no database.
template <class T>
std::function<bool(db::TInstAdoOp &)> Table()
{
    // The condition 1=0 matches no row, so opening makes the table available without loading any
    // records from one that already exists.
    return [](db::TInstAdoOp &op) { return db::TIoTable::Create<T>(&op)->Open(QStringLiteral("1=0")); };
}

} // namespace

bool MakeTables(db::TInstAdoOp &op, unsigned groups)
{
    // Several entries may share one bit; a new table needs an entry here under its group, or no
    // fixture gets it.
    const QList<std::pair<unsigned, std::function<bool(db::TInstAdoOp &)>>> tables = {
        {tgProjects, Table<organisation::TProjectInfoTable>()},
        {tgCategories, Table<materials::TResIndexTable>()},
        {tgMaterials, Table<materials::TResourceTable>()},
        {tgSuppliers, Table<organisation::TSuppliersTable>()},
        {tgPurchase, Table<purchase::TBudgetPlanTable>()},
        {tgPurchase, Table<purchase::TBudgetPlanDetailTable>()},
        {tgRequisitions, Table<purchase::TPurchaseRequisitionTable>()},
        {tgRequisitions, Table<purchase::TPurchaseRequisitionDetailTable>()},
        {tgPurchase, Table<purchase::TPurChasePlanTable>()},
        {tgPurchase, Table<purchase::TPurchasePlanDetailTable>()},
        {tgPurchase, Table<purchase::TPurchaseContractTable>()},
        {tgPurchase, Table<purchase::TPurchaseContractDetailTable>()},
        {tgStockIn, Table<stockin::TInLibTable>()},
        {tgStockIn, Table<stockin::TInLibDetailTable>()},
        {tgStockMoves, Table<out::TOutLibTable>()},
        {tgStockMoves, Table<out::TOutLibDetailTable>()},
        {tgStockMoves, Table<transfer::TAllocationTable>()},
        {tgStockMoves, Table<transfer::TAllocationDetailTable>()},
        {tgStockMoves, Table<transfer::TLossTable>()},
        {tgStockMoves, Table<transfer::TLossDetailTable>()},
        {tgStockMoves, Table<count::TMatRegTable>()},
        {tgStockMoves, Table<count::TMatRegDetailTable>()},
        {tgStockMoves, Table<count::TInitStockTable>()},
        {tgStockMoves, Table<count::TInitStockDetailTable>()},
        {tgStockMoves, Table<count::TCheckTable>()},
        {tgStockMoves, Table<count::TCheckDetailTable>()},
        {tgStockMoves, Table<ledger::TBatchStockTable>()},
    };
    // The mask is tested before make runs, so unselected tables are not opened. tgStockDocuments
    // is 64 | 128 = 192 and picks the entries of both stock groups. The first failure ends the
    // loop, leaving the earlier tables in place.
    for (const auto &[group, make] : tables)
        if ((groups & group) && !make(op))
            return false;
    return true;
}

bool AddProject(db::TInstAdoOp &op, const char *proNo, const char *parent, const QVariant &disable, const char *rights,
                int seq)
{
    const QString no = QString::fromUtf8(proNo), up = QString::fromUtf8(parent);
    // The parent is given by project number, not ID: "P1" under "P0" stores ID "IDP1" and PARENTID
    // "IDP0". Without the exception a top project would point to "ID-1".
    return op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,DISABLE,RIGHTS,SEQ) "
                                     "VALUES (?,?,?,?,?,?,?)"),
                      {QString(QStringLiteral("ID") + no), no, QString(QStringLiteral("工程") + no),
                       up == QLatin1String("-1") ? up : QString(QStringLiteral("ID") + up), disable,
                       QString::fromUtf8(rights), seq});
}

void TTablesTest::SetUp()
{
    SENVARA_REQUIRE_DB(database);
    QString error;
    ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
    // A failed assertion leaves SetUp at once, so Populate does not insert into tables that were
    // not made.
    ASSERT_TRUE(MakeTables(op, m_groups));
    Populate();
}

} // namespace settlementtest
