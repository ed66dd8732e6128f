/*
 * Every seeded movement is written twice: as a row of tbInfoTestLine and as a posting to the depot
 * and project stock. ModulesScope registers movement kinds that read those rows back, so a
 * recalculation from documents can be checked against the stock that was posted. SetUp starts the
 * program and opens the master data tables, then leaves the site empty; a test calls SeedSite
 * afterwards, which needs the tables and the ledger services SetUp provides. Column and FindRow
 * read the grids of the forms under test.
 */
#pragma once
// A started program (administrator logged in) with the stock ledger and the stock information module, and a
// small seeded site: depots with browse lists, a project tree, materials in two categories and stock posted
// through the ledger's posting services.
#include "DB/Engine/Transaction.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/grid/TreeList.h"
#include "shell/ShellTestSupport.h"
#include "stock/info/StockInfoModule.h"
#include "stock/info/StockMatInfoMan.h"
#include "ledger/LedgerModule.h"
#include "ledger/MovementKinds.h"
#include "support/LedgerCheck.h"

#include <QDate>
#include <gtest/gtest.h>
#include <memory>

namespace stockinfotest {

// The texts of a column, row by row (top-level rows).
inline QStringList Column(const senvara::platform::TdxTreeList &grid, int column)
{
    QStringList texts;
    for (int i = 0; i < grid.count(); ++i)
        texts << grid.item(i)->text(column);
    return texts;
}

// The first row, depth first, whose cell holds the text.
inline senvara::platform::TdxTreeListNode *FindRow(senvara::platform::TdxTreeList &grid, int column,
                                                   const QString &text)
{
    senvara::platform::TdxTreeListNode *found = nullptr;
    // The lambda returns nothing that could end the walk, so the test of found keeps a later match
    // from replacing the first.
    grid.forEachNode([&](senvara::platform::TdxTreeListNode *n) {
        if (!found && n->text(column) == text)
            found = n;
    });
    // Null when no cell matches, so a caller that dereferences the result relies on the row being
    // there.
    return found;
}

// The movement kinds of the seeded site: lines of a test document table tbInfoTestLine, one kind per text,
// each adding its (signed) quantity on both sides of the ledger, so the recalculation derives the seeded stock.
inline const QStringList &SeedKinds()
{
    // Built once on first use. The constructor and destructor of ModulesScope both walk this list,
    // so a kind added here is registered and unregistered without further changes, and its
    // position becomes its Order.
    static const QStringList kinds = {QStringLiteral("材料期初登记"), QStringLiteral("入库"),
                                      QStringLiteral("调拨入库"), QStringLiteral("领料")};
    return kinds;
}

inline void CreateSeedTable(senvara::db::TIntfDbOp &db)
{
    // The number and date types come from the dialect because the suites run on several backends.
    // Post inserts without naming columns, so the eleven columns must stay in the order of its
    // values.
    const QString number = db.Dialect().ColumnType(senvara::platform::ckFloat, 0);
    db.ExecSQL(
        QStringLiteral("CREATE TABLE tbInfoTestLine (ID VARCHAR(16), RECNO VARCHAR(50), RECKIND VARCHAR(20), "
                       "PRONO VARCHAR(50), LIBNO VARCHAR(50), RESID VARCHAR(16), BATCHNO VARCHAR(50), QUANTITY ") +
        number + QStringLiteral(", PRICE ") + number + QStringLiteral(", OPDATE ") +
        db.Dialect().ColumnType(senvara::platform::ckDateTime, 0) + QStringLiteral(", OPUSER VARCHAR(20))"));
}

// Ties the registrations to the life of one fixture, so the seed kinds do not remain registered
// for the tests that follow.
struct ModulesScope {
    ModulesScope()
    {
        senvara::ledger::RegisterModule();
        senvara::stockinfo::RegisterModule();
        int order = 0;
        for (const QString &name : SeedKinds()) {
            senvara::ledger::TMovementKind kind;
            kind.Name = name;
            // Counts from 1, so 材料期初登记 gets 1 and 领料 gets 4.
            kind.Order = ++order;
            // All the kinds share this table; only the RECKIND condition of the reader keeps one
            // kind's lines out of another's.
            kind.Tables = {QStringLiteral("tbInfoTestLine")};
            // The name is captured by value, so the reader holds its own copy after the loop. For
            // 领料 the query ends in RECKIND='领料'. The name goes between quotes unescaped, so a seed
            // kind must not contain one. REMARK is a constant because the table has no such
            // column.
            kind.Reader = [name](const senvara::platform::TSqlDialect &) -> QString {
                return QStringLiteral("SELECT PRONO, LIBNO, RESID, BATCHNO, QUANTITY, PRICE, OPDATE, RECNO, RECKIND, "
                                      "OPUSER, '' AS REMARK FROM tbInfoTestLine WHERE RECKIND='") +
                       name + QLatin1Char('\'');
            };
            senvara::ledger::RegisterMovementKind(kind);
        }
    }
    ~ModulesScope()
    {
        for (const QString &name : SeedKinds())
            senvara::ledger::UnregisterMovementKind(name);
        senvara::stockinfo::UnregisterModule();
    }
};

class StockInfoFixture : public ::testing::TestWithParam<testenv::Backend> {
protected:
    // A fatal failure or a skip in here returns from this method only. A derived SetUp must test
    // HasFatalFailure and IsSkipped before going on, as ws, man and the tables may still be null.
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(shelltest::StartAsAdministrator(builder, db));
        ws = builder.Workspace();
        ASSERT_NE(ws, nullptr);
        man =
            qobject_cast<senvara::stockinfo::TStockMatInfoMan *>(ws->Manager(senvara::shell::TManagerId::StockMatInfo));
        ASSERT_NE(man, nullptr);
        builder.User()->SysUserName = QStringLiteral("张三");
        // Starts without any right, so each test states the ones it needs before it opens a form.
        builder.User()->Permission = QString();
        depots = std::make_unique<senvara::organisation::TLibInfoTable>(Db());
        depots->Open();
        projects = std::make_unique<senvara::organisation::TProjectInfoTable>(Db());
        projects->Open();
        materials = std::make_unique<senvara::materials::TResourceTable>(Db());
        materials->Open();
        CreateSeedTable(*Db());
    }

    senvara::db::TIntfDbOp *Db() const { return builder.DbOp(); }

    void AddDepot(const QString &libNo, const QString &name, const QString &rights = {})
    {
        auto *d = depots->NewRecordAs<senvara::organisation::TLibInfo>();
        d->LibNo = libNo;
        d->Name = name;
        d->Rights = rights;
        ASSERT_TRUE(d->Save());
    }
    senvara::organisation::TProjectInfo *AddProject(const QString &proNo, const QString &name,
                                                    senvara::organisation::TProjectInfo *parent = nullptr,
                                                    const QString &rights = {}, int seq = 0)
    {
        auto *p = projects->NewRecordAs<senvara::organisation::TProjectInfo>();
        p->ProNo = proNo;
        p->Name = name;
        p->ParentID = parent ? parent->ID : QStringLiteral("-1");
        p->Rights = rights;
        p->SEQ = seq;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(p->Save());
        return p;
    }
    // The material's identifier.
    QString AddMaterial(const QString &resNo, const QString &name, const QString &category, const QString &categoryName)
    {
        auto *m = materials->NewRecordAs<senvara::materials::TResource>();
        m->ResNo = resNo;
        m->Name = name;
        m->Spec = QStringLiteral("Φ12");
        m->Unt = QStringLiteral("吨");
        m->ResIndexID = category;
        m->ResType = categoryName;
        EXPECT_TRUE(m->Save());
        // Stock lines refer to this ID, not to the ResNo shown in the grids.
        return m->ID;
    }

    // One movement of a document line on both sides of the ledger, in one transaction (a reduction is a
    // negative quantity).
    void Post(const QString &proNo, const QString &libNo, const QString &resId, double quantity, double price,
              const QString &kind, const QString &batchNo, const QDate &date, const QString &recNo)
    {
        senvara::shell::TResRunAccountInfo info;
        info.ProNo = proNo;
        info.BatchNo = batchNo;
        info.RecNo = recNo;
        info.RecKind = kind;
        info.Price = price;
        // The sign carries the direction: both postings below use Add, so the issue LL001 passes
        // -4 and lowers the stock.
        info.Quantity = quantity;
        info.OpDate = date.startOfDay();
        // The steps are chained with &&, so the first one to fail skips the rest and makes the
        // lambda return false.
        const bool ok = senvara::db::RunInTransaction(*Db(), [&] {
            // Static, so the numbering runs on across the tests of one process; a test should not
            // expect its first line to be L1.
            static int line = 0;
            return Db()->ExecSQL(QStringLiteral("INSERT INTO tbInfoTestLine VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                                 {QStringLiteral("L%1").arg(++line), recNo, kind, proNo, libNo, resId, batchNo,
                                  quantity, price, senvara::db::TIntfDbOp::DateTimeParam(info.OpDate),
                                  QStringLiteral("张三")}) &&
                   ws->UpdateDepotStock(*Db(), info, libNo, resId, senvara::shell::TStockDirection::Add) &&
                   ws->UpdateProjectStock(*Db(), info, libNo, proNo, resId, senvara::shell::TStockDirection::Add);
        });
        ASSERT_TRUE(ok) << kind.toStdString() << " " << recNo.toStdString();
    }

    // The site: depots 0001 (every user), 0002 (listing "李张三" only), 0003 (listing "张三"); projects P1 with
    // the sub-project P1-1, P2 (listing "李四"), P3 (listing "李四") with the open sub-project P3-1; steel M1 and
    // cement M2 in two categories, M3 with quantities next to zero.
    void SeedSite()
    {
        AddDepot(QStringLiteral("0001"), QStringLiteral("一号库"));
        // 李张三 contains the user's name 张三 without being it, so a plain substring search would
        // wrongly match this depot.
        AddDepot(QStringLiteral("0002"), QStringLiteral("二号库"), QStringLiteral("李张三;"));
        AddDepot(QStringLiteral("0003"), QStringLiteral("三号库"), QStringLiteral("王五;张三;"));
        p1 = AddProject(QStringLiteral("P1"), QStringLiteral("一号楼"), nullptr, {}, 0);
        p11 = AddProject(QStringLiteral("P1-1"), QStringLiteral("一号楼地下室"), p1, QStringLiteral("张三;"), 0);
        p2 = AddProject(QStringLiteral("P2"), QStringLiteral("二号楼"), nullptr, QStringLiteral("李四;"), 1);
        p3 = AddProject(QStringLiteral("P3"), QStringLiteral("三号楼"), nullptr, QStringLiteral("李四;"), 2);
        p31 = AddProject(QStringLiteral("P3-1"), QStringLiteral("三号楼裙房"), p3, QString(), 0);
        m1 = AddMaterial(QStringLiteral("GJ-01"), QStringLiteral("螺纹钢"), QStringLiteral("C1"),
                         QStringLiteral("钢材"));
        m2 = AddMaterial(QStringLiteral("SN-02"), QStringLiteral("水泥"), QStringLiteral("C2"), QStringLiteral("地材"));
        m3 = AddMaterial(QStringLiteral("ZX-03"), QStringLiteral("扎丝"), QStringLiteral("C1"), QStringLiteral("钢材"));
        const QDate d = QDate(2026, 3, 1);
        // GJ-01 in depot 0001 comes to 10 + 10 - 4 = 16. The issue draws on the first batch,
        // leaving 6 there and 10 in the second. With the 2 in depot 0003 the total is 18, and the
        // form tests expect both figures.
        Post("P1", "0001", m1, 10, 5, "入库", "20260301001", d, "RK001");
        Post("P1", "0001", m1, 10, 7, "入库", "20260305001", d.addDays(4), "RK002");
        Post("P1", "0001", m1, -4, 5, "领料", "20260301001", d.addDays(9), "LL001");
        // Puts stock of P1-1 into a depot P1 also uses, which makes P1's depots shared; P2 is
        // alone in 0002.
        Post("P1-1", "0001", m2, 6, 3, "入库", "20260306001", d.addDays(5), "RK003");
        Post("P1", "0003", m1, 2, 6, "调拨入库", "20260307001", d.addDays(6), "DB001");
        Post("P2", "0002", m2, 5, 4, "入库", "20260308001", d.addDays(7), "RK004");
        // Too small to show at three decimals. The form test expects two rows for depot 0001
        // although three materials are posted there, yet all three over every depot, where ZX-03
        // adds up to 0.000014.
        Post("P1", "0001", m3, 0.000004, 1, "入库", "20260309001", d.addDays(8), "RK005");
        Post("P1", "0003", m3, 0.00001, 1, "入库", "20260309002", d.addDays(8), "RK006");
    }

    // Lets SeedSite pass plain literals. They are read as UTF-8 because the kinds are Chinese, and
    // the converted QString arguments select the other overload, so this does not call itself.
    void Post(const char *proNo, const char *libNo, const QString &resId, double quantity, double price,
              const char *kind, const char *batchNo, const QDate &date, const char *recNo)
    {
        Post(QString::fromUtf8(proNo), QString::fromUtf8(libNo), resId, quantity, price, QString::fromUtf8(kind),
             QString::fromUtf8(batchNo), date, QString::fromUtf8(recNo));
    }

    // Members are built in this order and destroyed in reverse. The modules must be registered
    // before the builder starts the program, dir must exist before appDir takes its path, and the
    // tables, which use the builder's connection, must go before the builder.
    senvara::platform::TScriptedPresenterScope anyMessage;
    testenv::TestDatabase db{GetParam()};
    testenv::TempAppDir dir;
    shelltest::AppDirScope appDir{dir.path()};
    ModulesScope modules;
    senvara::shell::TAppBuilder builder;
    senvara::shell::TDocumentMan *ws = nullptr;
    senvara::stockinfo::TStockMatInfoMan *man = nullptr;
    std::unique_ptr<senvara::organisation::TLibInfoTable> depots;
    std::unique_ptr<senvara::organisation::TProjectInfoTable> projects;
    std::unique_ptr<senvara::materials::TResourceTable> materials;
    senvara::organisation::TProjectInfo *p1 = nullptr, *p11 = nullptr, *p2 = nullptr, *p3 = nullptr, *p31 = nullptr;
    QString m1, m2, m3;
};

} // namespace stockinfotest
