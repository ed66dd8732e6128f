/*
 * Tests TLibMan without its form, on a bare grid: numbering, the browse condition, creating,
 * changing and deleting depots, and searching. Rows are stored by plain SQL that TLibMan does not
 * see, so a test creates the table, stores its depots, logs a user in and only then loads them.
 * Editing, browse lists and deletion act on the grid's focused row, which Focus chooses. Outcomes
 * are checked in the grid, in the database and in the hub's logs, since a refused action must
 * leave all of them unchanged.
 */
#include "basedata/organisation/LibMan.h"
#include "basedata/organisation/OrganisationDialogs.h"
#include "basedata/organisation/OrganisationFixture.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/grid/TreeList.h"
#include "support/LockWait.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;
using namespace senvara::organisation;

using namespace orgtest;
using testenv::Backend;

namespace {

class Depots : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<OrgEnv>(GetParam());
        // Without a ready environment man stays null; ORG_REQUIRE at the head of each test comes
        // before any use of it.
        if (!env->ready())
            return;
        man = std::make_unique<TLibMan>(&env->hub);
        man->SetDbOp(&env->op);
        man->SetDepotGrid(&grid);
    }
    void LogIn(const QString &name)
    {
        user = MakeUser(name);
        env->hub.user = user.get();
    }
    // A depot stored directly (Rights null when rights is a null QString).
    void Store(const QString &libNo, const QString &name, const QString &rights = {})
    {
        // isNull, not isEmpty, makes the choice: Store(no, name) writes NULL while an explicit
        // empty literal writes an empty string. The browse test needs both kinds of row.
        env->Exec(QStringLiteral("INSERT INTO tbLibInfo (ID, LIBNO, NAME, RIGHTS) VALUES (?,?,?,?)"),
                  {NewObjectID(), libNo, name, rights.isNull() ? QVariant() : QVariant(rights)});
    }
    // SetUp does not create the depot table, so this has to run before the first Store.
    void EnsureTable()
    {
        TLibInfoTable t(&env->op);
        t.EnsureSchema();
    }
    // Returns the column in grid order, so comparing with a list checks the order of the rows as
    // well as their content.
    QStringList GridColumn(int column) const
    {
        QStringList out;
        for (int i = 0; i < grid.count(); ++i)
            out << grid.item(i)->text(column);
        return out;
    }
    // A number that is not in the grid leaves the focus where it was, and the next edit or
    // deletion would then act on the earlier row.
    void Focus(const QString &libNo)
    {
        for (int i = 0; i < grid.count(); ++i)
            if (grid.item(i)->text(lcLibNo) == libNo)
                grid.setFocusedNode(grid.item(i));
    }
    // Answers "新建仓库": texts set (a null text keeps the field), then "确定" (the dialog stays open on a refusal).
    std::unique_ptr<TModalHandlerScope> FillDepotDialog(const QString &libNo, const QString &name,
                                                        const QString &address = {})
    {
        // Captures by value because the returned scope outlives this function's parameters. A
        // blank text such as "  " is not null, so it is typed in and reaches the form's checks.
        return AnswerDialogs<TNewDepotForm>([=](TNewDepotForm &d) {
            if (!libNo.isNull())
                d.edtLibNo->setText(libNo);
            if (!name.isNull())
                d.edtName->setText(name);
            if (!address.isNull())
                d.edtAddress->setText(address);
            d.btnWorkers->click();
            d.btnOk->click();
        });
    }
    // Asks the database, not the grid, so it also counts depots that the browse condition hides
    // from the user.
    int StoredCount(const QString &libNo)
    {
        return env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbLibInfo WHERE LIBNO=?"), {libNo}).toInt();
    }

    std::unique_ptr<OrgEnv> env;
    std::unique_ptr<TLibMan> man;
    std::unique_ptr<TSysUser> user;
    TdxTreeList grid;
};

TEST_P(Depots, NextNumberFollowsTheLargestIntegerNumber)
{
    ORG_REQUIRE(*env);
    EnsureTable();
    struct Case {
        QStringList numbers;
        QString next;
    };
    // The rule is "000" followed by the largest integer number plus one, not padding to a fixed
    // width: 9 gives 00010, and 7 with 0012 gives 13, hence 00013. A1 and X9 are no integers and
    // are passed over; with no integer at all the count starts from 0 and gives 0001.
    const Case cases[] = {
        {{QStringLiteral("0001"), QStringLiteral("0002")}, QStringLiteral("0003")},
        {{QStringLiteral("0009")}, QStringLiteral("00010")},
        {{QStringLiteral("A1")}, QStringLiteral("0001")},
        {{QStringLiteral("7"), QStringLiteral("X9"), QStringLiteral("0012")}, QStringLiteral("00013")},
        {{}, QStringLiteral("0001")},
    };
    for (const Case &c : cases) {
        env->Exec(QStringLiteral("DELETE FROM tbLibInfo"));
        for (const QString &n : c.numbers)
            Store(n, QStringLiteral("库") + n);
        // Opened again for each case, because the rows were replaced by SQL and the next number is
        // worked out from the rows loaded.
        ASSERT_TRUE(man->OpenDepotsTable());
        EXPECT_EQ(man->DepotsTable()->NextLibNo(), c.next) << c.numbers.join(QLatin1Char(',')).toStdString();
    }
}

TEST_P(Depots, BrowseConditionMatchesWholeEntriesOnly)
{
    ORG_REQUIRE(*env);
    EnsureTable();
    Store(QStringLiteral("01"), QStringLiteral("空"), QStringLiteral(""));
    Store(QStringLiteral("02"), QStringLiteral("无"), QString());
    Store(QStringLiteral("03"), QStringLiteral("李张三"), QStringLiteral("李张三;"));
    Store(QStringLiteral("04"), QStringLiteral("张三"), QStringLiteral("张三;"));
    Store(QStringLiteral("05"), QStringLiteral("后"), QStringLiteral("王五;张三;"));
    Store(QStringLiteral("06"), QStringLiteral("他人"), QStringLiteral("王五;"));
    Store(QStringLiteral("07"), QStringLiteral("通配"), QStringLiteral("%;"));

    struct Case {
        QString user;
        QStringList visible;
    };
    // 01 and 02 have no browse list and appear for everyone. 三 gains nothing from 张三 because
    // entries match whole, and 张三 finds 05 although his entry stands second there. % and _ are
    // plain characters: as a wildcard, _ would match the one-character entry of 07, and % would
    // match the other lists too.
    const Case cases[] = {
        {QStringLiteral("张三"), {"01", "02", "04", "05"}},
        {QStringLiteral("三"), {"01", "02"}},
        {QStringLiteral("李张三"), {"01", "02", "03"}},
        {QStringLiteral("%"), {"01", "02", "07"}},
        {QStringLiteral("_"), {"01", "02"}},
    };
    for (const Case &c : cases) {
        LogIn(c.user);
        man->OpenDepotsTable();
        man->LoadDepots();
        EXPECT_EQ(GridColumn(lcLibNo), c.visible) << c.user.toStdString();
    }
    // Nobody logged in, and "every depot": all of them.
    env->hub.user = nullptr;
    man->OpenDepotsTable();
    man->LoadDepots();
    EXPECT_EQ(grid.count(), 7);
    LogIn(QStringLiteral("三"));
    man->LoadAllDepots();
    // The same user sees two depots through LoadDepots, so seven rows show that LoadAllDepots
    // leaves the browse condition out.
    EXPECT_EQ(grid.count(), 7);
    EXPECT_TRUE(man->AllDepotsLoaded());
    // Back in the maintenance list the browse condition holds again.
    man->LoadDepots();
    EXPECT_EQ(GridColumn(lcLibNo), (QStringList{"01", "02"}));
}

TEST_P(Depots, NewDepotIsCheckedSavedShownAndLogged)
{
    ORG_REQUIRE(*env);
    EnsureTable();
    Store(QStringLiteral("0001"), QStringLiteral("主仓"));
    // This row serves twice: its number must be refused although the grid does not show it, and it
    // must not raise the proposed number.
    Store(QStringLiteral("0007"), QStringLiteral("他人仓"), QStringLiteral("王五;")); // hidden from the user
    LogIn(QStringLiteral("张三"));
    env->hub.employee = QStringLiteral("赵六");
    man->LoadDepots();

    // Blank number, blank name, and the number of a depot the user cannot see: the dialog stays open.
    {
        // Each answer lives in its own block, so its handler is gone before the next one is
        // installed.
        auto answer = FillDepotDialog(QStringLiteral("  "), QStringLiteral("新仓"));
        EXPECT_EQ(man->NewDepot(true), nullptr);
        EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("请输入仓库编号！"));
    }
    {
        auto answer = FillDepotDialog(QStringLiteral("0009"), QStringLiteral(" "));
        EXPECT_EQ(man->NewDepot(true), nullptr);
        EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("请输入仓库名称！"));
    }
    {
        auto answer = FillDepotDialog(QStringLiteral("0007"), QStringLiteral("新仓"));
        EXPECT_EQ(man->NewDepot(true), nullptr);
        EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("仓库编号已存在！"));
    }
    // The refused attempt neither added a second 0007 nor replaced the first, and none of the
    // three refusals was logged.
    EXPECT_EQ(StoredCount(QStringLiteral("0007")), 1);
    EXPECT_TRUE(env->hub.logs.isEmpty());

    // Without an employee register the keeper button, which could do nothing, is not offered.
    env->hub.employeePicker = false;
    {
        auto answer = AnswerDialogs<TNewDepotForm>([](TNewDepotForm &d) {
            EXPECT_TRUE(d.btnWorkers->isHidden());
            d.btnCancel->click();
        });
        EXPECT_EQ(man->NewDepot(true), nullptr);
    }
    env->hub.employeePicker = true;

    // The proposed number counts the loaded depots only ("0002"); the keeper comes from the employee picker.
    QString proposed;
    // Only 0001 is loaded for this user, which gives 0002; counting the stored 0007 as well would
    // give 0008.
    auto answer = AnswerDialogs<TNewDepotForm>([&](TNewDepotForm &d) {
        EXPECT_FALSE(d.btnWorkers->isHidden());
        proposed = d.edtLibNo->text();
        // The spaces around the name are typed on purpose: the depot must come back with the name
        // trimmed.
        d.edtName->setText(QStringLiteral(" 二号仓 "));
        d.edtAddress->setText(QStringLiteral("东区"));
        d.btnWorkers->click();
        d.btnOk->click();
    });
    TLibInfo *depot = man->NewDepot(true);
    ASSERT_NE(depot, nullptr);
    EXPECT_EQ(proposed, QStringLiteral("0002"));
    EXPECT_EQ(depot->Name, QStringLiteral("二号仓"));
    EXPECT_EQ(depot->Workers, QStringLiteral("赵六"));
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT ADDRESS FROM tbLibInfo WHERE LIBNO='0002'")).toString(),
              QStringLiteral("东区"));
    ASSERT_NE(grid.focusedNode(), nullptr);
    // Compares pointers: NewDepot returns the very object the focused row carries, not a copy of
    // it.
    EXPECT_EQ(grid.focusedNode()->recordAs<TLibInfo>(), depot);
    // Equality with a one-entry list also proves that the refusals and the cancelled dialog before
    // it logged nothing.
    EXPECT_EQ(env->hub.logs, QStringList{QStringLiteral("增加仓库|张三")});
    EXPECT_EQ(env->hub.docLogs, QStringList{QStringLiteral("0002|增加仓库")});

    // The database refuses a second depot with a stored number even when a check is bypassed.
    EXPECT_THROW(Store(QStringLiteral("0002"), QStringLiteral("重复")), EDatabaseError);
}

TEST_P(Depots, ChangeDeleteAndBrowseListOfTheFocusedDepot)
{
    ORG_REQUIRE(*env);
    EnsureTable();
    Store(QStringLiteral("0001"), QStringLiteral("主仓"));
    Store(QStringLiteral("0002"), QStringLiteral("辅仓"));
    LogIn(QStringLiteral("张三"));
    man->LoadDepots();
    Focus(QStringLiteral("0002"));

    // Cancelled: nothing saved, nothing logged.
    {
        auto cancel = AnswerDialogs<TNewDepotForm>([](TNewDepotForm &d) {
            d.edtName->setText(QStringLiteral("不要"));
            d.btnCancel->click();
        });
        man->EditDepot();
    }
    // Reads the stored name, because the cancelled dialog had already changed its own edit field.
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT NAME FROM tbLibInfo WHERE LIBNO='0002'")).toString(),
              QStringLiteral("辅仓"));
    EXPECT_TRUE(env->hub.logs.isEmpty());

    // Changed: the number stays, the row and the database take the new name.
    {
        auto answer = AnswerDialogs<TNewDepotForm>([](TNewDepotForm &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("修改仓库")) << "a stored depot is changed, not made";
            // The number is locked when a depot is changed: projects, stock rows and documents
            // refer to a depot by LIBNO, not by ID.
            EXPECT_FALSE(d.edtLibNo->isEnabled());
            EXPECT_EQ(d.edtName->text(), QStringLiteral("辅仓"));
            d.edtName->setText(QStringLiteral("材料仓"));
            d.btnOk->click();
        });
        man->EditDepot();
    }
    EXPECT_EQ(grid.focusedNode()->text(lcName), QStringLiteral("材料仓"));
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT NAME FROM tbLibInfo WHERE LIBNO='0002'")).toString(),
              QStringLiteral("材料仓"));
    EXPECT_EQ(env->hub.logs, QStringList{QStringLiteral("修改仓库|张三")});

    // Browse list from the user picker.
    StoreUserWithRole(env->op, QStringLiteral("ww"), QStringLiteral("王五"), QStringLiteral("仓管"));
    {
        auto answer = AnswerDialogs<TSysUserListForm>([](TSysUserListForm &d) {
            // ASSERT_EQ leaves only this lambda when it fails, not the test. The one row is 王五:
            // the logged-in 张三 was made in memory and never stored as a user.
            ASSERT_EQ(d.tlUserList->count(), 1);
            // Column 2 of the user list holds the tick that puts a user on the browse list.
            d.tlUserList->item(0)->setValue(2, true);
            d.btnOk->click();
        });
        man->EditDepotRights();
    }
    // Names are stored with a closing semicolon, the form in which the browse condition looks for
    // whole entries.
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT RIGHTS FROM tbLibInfo WHERE LIBNO='0002'")).toString(),
              QStringLiteral("王五;"));
    EXPECT_EQ(grid.focusedNode()->text(lcRights), QStringLiteral("王五;"));
    EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("修改成功！"));

    // Deleted: row, stored row and log.
    man->DeleteDepot();
    // The depot now lists only 王五, yet its row stayed in the grid because nothing was loaded
    // again, so 张三 could still delete the focused depot.
    EXPECT_EQ(StoredCount(QStringLiteral("0002")), 0);
    EXPECT_EQ(GridColumn(lcLibNo), QStringList{QStringLiteral("0001")});
    EXPECT_EQ(env->hub.docLogs.last(), QStringLiteral("0002|删除仓库"));
}

// A depot named by a project, a stock row or a document stays: deleting it would leave them pointing at
// nothing. The stock and document tables belong to modules that may not be part of the database yet: only
// the tables that exist are asked.
TEST_P(Depots, ADepotInUseIsNotDeleted)
{
    ORG_REQUIRE(*env);
    EnsureTable();
    // Only the project table is created at first. The stock and transfer tables follow after the
    // check that a missing table counts as no use.
    TProjectInfoTable(&env->op).EnsureSchema();
    for (const char *no : {"0001", "0002", "0003", "0004"})
        Store(QString::fromLatin1(no), QStringLiteral("仓") + QString::fromLatin1(no));
    env->Exec(QStringLiteral("INSERT INTO tbProjectInfo (ID, NAME, PRONO, LIBNO) VALUES (?,?,?,?)"),
              {NewObjectID(), QStringLiteral("一号楼"), QStringLiteral("XM1"), QStringLiteral("0001")});
    ASSERT_FALSE(env->op.TableExists(QStringLiteral("tbStock")));
    EXPECT_TRUE(DepotUsage(env->op, QStringLiteral("0002")).isEmpty()); // absent tables are not asked
    env->Exec(QStringLiteral("CREATE TABLE tbStock (ID VARCHAR(16), LIBNO VARCHAR(50), QUANTITY DOUBLE PRECISION)"));
    env->Exec(QStringLiteral("CREATE TABLE tbAllocation (ID VARCHAR(16), OUTLIBNO VARCHAR(50), INLIBNO VARCHAR(50))"));
    for (int i = 0; i < 2; ++i)
        env->Exec(QStringLiteral("INSERT INTO tbStock (ID, LIBNO, QUANTITY) VALUES (?,?,?)"),
                  {NewObjectID(), QStringLiteral("0002"), 5.0});
    // One transfer names two depots, 0001 as the giving side and 0003 as the receiving side, so it
    // must block the deletion of both.
    env->Exec(QStringLiteral("INSERT INTO tbAllocation (ID, OUTLIBNO, INLIBNO) VALUES (?,?,?)"),
              {NewObjectID(), QStringLiteral("0001"), QStringLiteral("0003")});
    LogIn(QStringLiteral("张三"));
    man->LoadDepots();

    // The expected texts follow from the rows above: 0001 has one project and one transfer, joined
    // in one message; 0002 has two stock rows; 0003 has the transfer's other side; 0004 is named
    // nowhere.
    const struct {
        const char *libNo;
        const char *says; // nullptr: deleted
    } cases[] = {
        {"0001", "工程 1 个、单据记录 1 条"},
        {"0002", "库存记录 2 条"},
        {"0003", "单据记录 1 条"}, // the receiving depot of a transfer
        {"0004", nullptr},
    };
    for (const auto &c : cases) {
        const QString libNo = QString::fromLatin1(c.libNo);
        // Cleared for each case so that Last() cannot return the refusal of the depot before.
        env->messages->Clear();
        Focus(libNo);
        man->DeleteDepot();
        if (c.says) {
            EXPECT_EQ(StoredCount(libNo), 1) << c.libNo;
            EXPECT_TRUE(GridColumn(lcLibNo).contains(libNo)) << c.libNo;
            EXPECT_EQ(env->messages->Last().request.text,
                      QStringLiteral("仓库“%1”已被使用（%2），不能删除！").arg(libNo, QString::fromUtf8(c.says)));
        } else {
            EXPECT_EQ(StoredCount(libNo), 0);
            EXPECT_FALSE(GridColumn(lcLibNo).contains(libNo));
        }
    }
    // A single entry for four attempts: the three refused deletions wrote no document log.
    EXPECT_EQ(env->hub.docLogs, QStringList{QStringLiteral("0004|删除仓库")});
}

// Another clerk's save is writing stock of a depot while the depot is deleted here (on PostgreSQL; a save holds
// the rows of the depots its lines name until it commits, as the document core does). The deletion waits for the
// save and its check sees what the save wrote: the depot stays and the user is told why.
TEST_P(Depots, ADeletionWaitsForASaveThatNamesTheDepot)
{
    ORG_REQUIRE(*env);
    // The test needs two open write transactions at once, which SQLite does not offer.
    if (GetParam() != Backend::PostgreSQL)
        GTEST_SKIP() << "SQLite lets one writer at a time";
    EnsureTable();
    Store(QStringLiteral("0002"), QStringLiteral("仓0002"));
    env->Exec(QStringLiteral("CREATE TABLE tbStock (ID VARCHAR(16), LIBNO VARCHAR(50), QUANTITY DOUBLE PRECISION)"));
    LogIn(QStringLiteral("张三"));
    man->LoadDepots();

    testenv::OtherClerk save;
    // The save uses a connection of its own. FOR KEY SHARE holds the depot's row and, in
    // PostgreSQL, conflicts with deleting it. The stock row stays invisible to this connection
    // until the save commits, so a usage check made before the wait would count nothing and let
    // the depot go. The lambda returns true only if the row was found and the insert succeeded.
    ASSERT_TRUE(save.Start(env->db.connectionString(), [](TIntfDbOp &other) {
        return other.QueryValue(QStringLiteral("SELECT LIBNO FROM tbLibInfo WHERE LIBNO=? FOR KEY SHARE"),
                                {QStringLiteral("0002")})
                       .toString() == QStringLiteral("0002") &&
               other.ExecSQL(QStringLiteral("INSERT INTO tbStock (ID, LIBNO, QUANTITY) VALUES (?,?,?)"),
                             {NewObjectID(), QStringLiteral("0002"), 5.0});
    })) << "the other clerk's save did not start";
    env->messages->Clear();
    Focus(QStringLiteral("0002"));
    man->DeleteDepot();
    // The other clerk has to finish before the test reads whether a wait took place.
    save.Join();
    // Without this check the test could pass by timing alone, if the save had committed before the
    // deletion began.
    EXPECT_TRUE(save.Waited()) << "the deletion never waited for the other clerk's save";
    EXPECT_EQ(StoredCount(QStringLiteral("0002")), 1);
    EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("仓库“0002”已被使用（库存记录 1 条），不能删除！"));
    EXPECT_TRUE(GridColumn(lcLibNo).contains(QStringLiteral("0002")));
}

TEST_P(Depots, SearchBindsTheTypedTextAndKeepsTheBrowseCondition)
{
    ORG_REQUIRE(*env);
    EnsureTable();
    Store(QStringLiteral("0001"), QStringLiteral("东区100%仓"));
    Store(QStringLiteral("0002"), QStringLiteral("东区1000仓"));
    Store(QStringLiteral("0003"), QStringLiteral("东区100%备用"), QStringLiteral("王五;"));
    LogIn(QStringLiteral("张三"));
    const QList<TSearchField> fields{{QStringLiteral("名称"), QStringLiteral("NAME"), true}};
    // The % is part of the typed text. As a wildcard it would make "100%" match 东区1000仓 too; bound
    // as text it leaves 0001 and 0003, and the browse list of 0003 then hides that one from 张三.
    const TSqlFilter where =
        ConditionsToSql(fields, {{0, TSearchOp::Contains, QStringLiteral("100%")}}, env->op.Dialect());
    man->LoadDepotsWhere(where);
    EXPECT_EQ(GridColumn(lcLibNo), QStringList{QStringLiteral("0001")});
    // An empty filter lifts only the search: 0002 returns while 0003 stays hidden, so the browse
    // condition is added separately from the search.
    man->LoadDepotsWhere(TSqlFilter{});
    EXPECT_EQ(GridColumn(lcLibNo), (QStringList{QStringLiteral("0001"), QStringLiteral("0002")}));
}

INSTANTIATE_TEST_SUITE_P(Backends, Depots, testenv::AllBackends(), testenv::BackendName);

} // namespace
