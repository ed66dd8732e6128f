// The summary-report catalogue on both backends: user statements get their conditions as bound values only,
// catalogue reports only read, the built-in catalogue is written once and restored without losing who may see an
// entry, a heading goes with what lies below it, and who may see an entry is decided by whole user names.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "reports/summary/RptSumBase.h"
#include "reports/summary/SumRptTables.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

using namespace senvara;
using namespace senvara::rptsum;
using testenv::Backend;

class RptSumTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBNOTE (ID INTEGER PRIMARY KEY, NAME VARCHAR(50))"),
                               QVariantList{}));
        for (const auto &[id, name] : {std::pair{1, "a"}, std::pair{2, "b"}, std::pair{3, "O'Brien"}})
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBNOTE (ID, NAME) VALUES (?, ?)"),
                                   {id, QString::fromUtf8(name)}));
    }
    bool catalogue_has(const QString &name)
    {
        return op.QueryValue(QStringLiteral("SELECT 1 FROM tbSumRptInfo WHERE NAME=?"), {name}).isValid();
    }
    int Count(const QString &table = QStringLiteral("TBNOTE"))
    {
        return op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    QStringList Names(const TBoundStatement &bound)
    {
        QStringList names;
        std::unique_ptr<platform::TDataSet> rows = OpenReadOnly(op, bound.Sql, bound.Params);
        for (rows->First(); !rows->Eof(); rows->Next())
            names << rows->Fields(0).AsString().trimmed();
        return names;
    }

    platform::TScriptedPresenterScope messages;
    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
};

// A condition reaches the database as a value: typed SQL finds nothing and changes nothing, a quote is matched as a
// quote, placeholders are found in any letter case and the statement's own text keeps its case.
TEST_P(RptSumTest, PlaceholdersReachTheDatabaseAsBoundValues)
{
    const struct {
        const char *statement;
        const char *resName;
        QStringList expected;
    } cases[] = {
        {"SELECT NAME FROM TBNOTE WHERE NAME = '!RESNAME' ORDER BY ID", "b", {"b"}},
        {"SELECT NAME FROM TBNOTE WHERE NAME = '!resname' ORDER BY ID", "b", {"b"}},
        {"SELECT NAME FROM TBNOTE WHERE NAME = '!RESNAME' ORDER BY ID", "x' OR '1'='1", {}},
        {"SELECT NAME FROM TBNOTE WHERE NAME = '!RESNAME' ORDER BY ID", "x'; DELETE FROM TBNOTE; --", {}},
        {"SELECT NAME FROM TBNOTE WHERE NAME = !RESNAME ORDER BY ID", "a", {"a"}},
        {"SELECT NAME FROM TBNOTE WHERE NAME = !RESNAME ORDER BY ID", "1 OR 1=1", {}},
        {"SELECT NAME FROM TBNOTE WHERE NAME = '!RESNAME' ORDER BY ID", "O'Brien", {"O'Brien"}},
        {"SELECT NAME FROM TBNOTE WHERE NAME LIKE '%!RESNAME%' AND NAME <> 'b' ORDER BY ID", "", {"a", "O'Brien"}},
        // a literal without placeholder stays as written, its case too
        {"SELECT NAME FROM TBNOTE WHERE NAME IN ('a', '!RESNAME') ORDER BY ID", "B", {"a"}},
    };
    for (const auto &c : cases) {
        TRptSearchInfo info;
        info.ResName = QString::fromUtf8(c.resName);
        const TBoundStatement bound = BindPlaceholders(QString::fromUtf8(c.statement), info);
        if (info.ResName.contains(QLatin1Char('\''))) {
            EXPECT_FALSE(bound.Sql.contains(info.ResName)) << bound.Sql.toStdString();
        }
        EXPECT_EQ(Names(bound), c.expected) << c.statement << " / " << c.resName;
    }
    EXPECT_EQ(Count(), 3);
}

// The dates bound as the first moment of the start day and the last of the end day.
TEST_P(RptSumTest, DatePlaceholdersCoverWholeDays)
{
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBDAY (ID INTEGER PRIMARY KEY, D TIMESTAMP)"), QVariantList{}));
    const QDateTime times[] = {QDateTime(QDate(2026, 2, 28), QTime(23, 0)), QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                               QDateTime(QDate(2026, 3, 31), QTime(23, 59, 30)),
                               QDateTime(QDate(2026, 4, 1), QTime(0, 0))};
    int id = 0;
    for (const QDateTime &t : times)
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBDAY (ID, D) VALUES (?, ?)"),
                               {++id, db::TIntfDbOp::DateTimeParam(t)}));
    TRptSearchInfo info;
    info.SetDates(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_EQ(info.BeginDateSQL, QStringLiteral("'2026-03-01 00:00:00.000'"));
    EXPECT_EQ(info.EndDateSQL, QStringLiteral("'2026-03-31 23:59:59.000'"));
    const TBoundStatement bound = BindPlaceholders(
        QStringLiteral("SELECT ID FROM TBDAY WHERE D >= !BeginDate AND D <= !ENDDATE ORDER BY ID"), info);
    EXPECT_EQ(Names(bound), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
}

// A catalogue report only reads: statements that write, or a second statement behind a query, are refused and change
// nothing; a write that hides in a query fails in the read-only transaction; writing works again afterwards.
TEST_P(RptSumTest, CatalogueStatementsOnlyRead)
{
    for (const char *statement : {"UPDATE TBNOTE SET NAME='z'", "DELETE FROM TBNOTE", "SELECT 1; DELETE FROM TBNOTE",
                                  "select * from TBNOTE;\nDROP TABLE TBNOTE", "INSERT INTO TBNOTE VALUES (9,'x')",
                                  "/* SELECT */ DELETE FROM TBNOTE",
                                  "WITH D AS (DELETE FROM TBNOTE RETURNING ID) "
                                  "SELECT * FROM D"}) {
        EXPECT_THROW(OpenReadOnly(op, QString::fromUtf8(statement)), db::EDatabaseError) << statement;
        EXPECT_EQ(Count(), 3) << statement;
        EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT NAME FROM TBNOTE WHERE ID=1")).toString(), QStringLiteral("a"));
    }
    for (const char *statement : {"SELECT NAME FROM TBNOTE;", " with X as (select 1 as N) select N from X",
                                  "SELECT ';' AS S FROM TBNOTE -- ; DELETE"})
        EXPECT_TRUE(IsRowStatement(QString::fromUtf8(statement))) << statement;
    EXPECT_EQ(OpenReadOnly(op, QStringLiteral("SELECT NAME FROM TBNOTE"))->RecordCount(), 3);
    EXPECT_FALSE(op.InTransaction());
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE TBNOTE SET NAME='c' WHERE ID=1"), QVariantList{}));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT NAME FROM TBNOTE WHERE ID=1")).toString(), QStringLiteral("c"));
}

// The user report: master from a query (its own "ID" numbering), from a value list with placeholders, detail rows.
TEST_P(RptSumTest, UserReportFillsMasterAndDetail)
{
    TRptSumSQL report({});
    report.DbOp = &op;
    TRptSearchInfo info;
    info.ProNo = QStringLiteral("XM-01");
    info.ResName = QStringLiteral("b");
    report.SearchInfo = &info;
    ASSERT_TRUE(report.FillData(QStringLiteral("工程=!PRONO\\材料=!resname"),
                                QStringLiteral("SELECT ID, NAME FROM TBNOTE WHERE NAME <> '!RESNAME' ORDER BY ID")));
    EXPECT_EQ(report.MasterTable->RecordCount(), 1);
    EXPECT_EQ(report.MasterTable->Value(QStringLiteral("工程")).toString(), QStringLiteral("XM-01"));
    EXPECT_EQ(report.MasterTable->Value(QStringLiteral("材料")).toString(), QStringLiteral("b"));
    EXPECT_EQ(report.DetailTable->RecordCount(), 2);
    EXPECT_EQ(report.DetailTable->FieldNames(), (QStringList{QStringLiteral("ID"), QStringLiteral("NAME")}));
    report.DetailTable->First();
    report.DetailTable->Next();
    EXPECT_EQ(report.DetailTable->Value(QStringLiteral("NAME")).toString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(report.CondTable->Value(QStringLiteral("工程编号")).toString(), QStringLiteral("XM-01"));
    // an empty master gives no master table
    ASSERT_TRUE(report.FillData(QString(), QStringLiteral("SELECT NAME FROM TBNOTE")));
    EXPECT_EQ(report.MasterTable->FieldCount(), 0);
}

// The built-in catalogue is written once; restoring it brings back what was deleted, keeps who may see an entry
// and the users' own entries (also those under a built-in heading).
TEST_P(RptSumTest, BuiltInCatalogueIsSeededOnceAndRestoredKeepingRights)
{
    TSumRptCatalogue catalogue(&op, QStringLiteral("1696;1697;"));
    QString error;
    ASSERT_TRUE(catalogue.Load(&error)) << error.toStdString();
    EXPECT_EQ(BuiltInCatalogue().size(), 42);
    EXPECT_EQ(Count(kSysSumRptTable), 42);
    EXPECT_EQ(Count(kSumRptTable), 42);
    ASSERT_TRUE(catalogue.Load());
    EXPECT_EQ(Count(kSumRptTable), 42);
    const auto value = [&](const char *sql, const QString &id) { return op.QueryValue(QString::fromUtf8(sql), {id}); };
    EXPECT_EQ(value("SELECT NAME FROM tbSumRptInfo WHERE ID=?", QStringLiteral("00")).toString().trimmed(),
              QStringLiteral("系统报表"));

    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbSumRptInfo SET RIGHTS=? WHERE ID=?"),
                           {QStringLiteral("u1;u2;"), QStringLiteral("SYSRPT002")}));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbSumRptInfo (ID,PARENTID,SEQ,NAME,KIND,MASTERSQL,ISSYS) "
                                          "VALUES (?,?,?,?,?,?,?)"),
                           {QStringLiteral("MINE1"), QStringLiteral("000"), 0, QStringLiteral("我的报表"), 2,
                            QStringLiteral("SELECT 1"), 0}));
    ASSERT_TRUE(catalogue.DeleteWithDescendants(QStringLiteral("SYSRPT019")));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbSumRptInfo SET NAME=? WHERE ID=?"),
                           {QStringLiteral("改名"), QStringLiteral("SYSRPT003")}));

    ASSERT_TRUE(catalogue.RestoreBuiltIns());
    EXPECT_EQ(Count(kSysSumRptTable), 42);
    EXPECT_EQ(Count(kSumRptTable), 43);
    EXPECT_EQ(value("SELECT RIGHTS FROM tbSumRptInfo WHERE ID=?", QStringLiteral("SYSRPT002")).toString(),
              QStringLiteral("u1;u2;"));
    EXPECT_EQ(value("SELECT NAME FROM tbSumRptInfo WHERE ID=?", QStringLiteral("SYSRPT019")).toString().trimmed(),
              QStringLiteral("材料库报表"));
    EXPECT_EQ(value("SELECT NAME FROM tbSumRptInfo WHERE ID=?", QStringLiteral("SYSRPT003")).toString().trimmed(),
              QStringLiteral("收发存表(简表)"));
    EXPECT_EQ(value("SELECT PARENTID FROM tbSumRptInfo WHERE ID=?", QStringLiteral("MINE1")).toString().trimmed(),
              QStringLiteral("000"));
}

// A heading goes together with every entry below it; the other entries stay. Names are unique in the whole table.
TEST_P(RptSumTest, DeletingAHeadingTakesItsSubtree)
{
    TSumRptCatalogue catalogue(&op, QStringLiteral("1697;"));
    ASSERT_TRUE(catalogue.Load());
    const QStringList below = catalogue.Descendants(QStringLiteral("001"));
    EXPECT_EQ(below.size(), 16);
    EXPECT_TRUE(catalogue.Descendants(QStringLiteral("SYSRPT020")).isEmpty());
    ASSERT_TRUE(catalogue.DeleteWithDescendants(QStringLiteral("001")));
    EXPECT_EQ(Count(kSumRptTable), 42 - 17);
    EXPECT_FALSE(op.QueryValue(QStringLiteral("SELECT 1 FROM tbSumRptInfo WHERE ID=?"), {QStringLiteral("SYSRPT035")})
                     .isValid());
    EXPECT_TRUE(
        op.QueryValue(QStringLiteral("SELECT 1 FROM tbSumRptInfo WHERE ID=?"), {QStringLiteral("002")}).isValid());
    EXPECT_TRUE(catalogue.NameTaken(QStringLiteral("收发存表"), QString()));
    EXPECT_FALSE(catalogue.NameTaken(QStringLiteral("收发存表"), QStringLiteral("SYSRPT002")));
    EXPECT_FALSE(catalogue.NameTaken(QStringLiteral("供应商往来帐(一)"), QString()));
}

// A heading whose entries below cannot be read is not deleted alone: the deletion fails, says why, and leaves the
// heading with everything below it.
TEST_P(RptSumTest, AHeadingWhoseEntriesCannotBeReadStays)
{
    TSumRptCatalogue catalogue(&op, QStringLiteral("1697;"));
    ASSERT_TRUE(catalogue.Load());
    // the entries below are read in their order (SEQ): without the column the read fails, the deletion by ID would not
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("ALTER TABLE tbSumRptInfo RENAME COLUMN SEQ TO SEQAWAY")));
    QString error;
    EXPECT_FALSE(catalogue.DeleteWithDescendants(QStringLiteral("001"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(op.InTransaction());
    EXPECT_EQ(Count(kSumRptTable), 42);
    EXPECT_TRUE(
        op.QueryValue(QStringLiteral("SELECT 1 FROM tbSumRptInfo WHERE ID=?"), {QStringLiteral("001")}).isValid());
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("ALTER TABLE tbSumRptInfo RENAME COLUMN SEQAWAY TO SEQ")));
}

// The project list: the chosen project's subtree without disabled projects, the chosen one last.
TEST_P(RptSumTest, ProjectListIsTheEnabledSubtree)
{
    ASSERT_TRUE(db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->Open(QStringLiteral("1=0")));
    const struct {
        const char *id, *proNo, *parent;
        int disable;
    } projects[] = {{"P1", "XM-1", "-1", 0},
                    {"P11", "XM-1-1", "P1", 0},
                    {"P12", "XM-1-2", "P1", 1},
                    {"P121", "XM-1-2-1", "P12", 0},
                    {"P2", "XM-2", "-1", 0}};
    for (const auto &p : projects)
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID, PRONO, PARENTID, DISABLE) VALUES (?,?,?,?)"),
                       {QString::fromUtf8(p.id), QString::fromUtf8(p.proNo), QString::fromUtf8(p.parent), p.disable}));
    EXPECT_EQ(ProjectSubtree(op, QStringLiteral("P1"), QStringLiteral("XM-1")),
              (QStringList{QStringLiteral("XM-1-1"), QStringLiteral("XM-1")}));
    EXPECT_EQ(ProjectSubtree(op, QString(), QString()),
              (QStringList{QStringLiteral("XM-1"), QStringLiteral("XM-1-1"), QStringLiteral("XM-1-2-1"),
                           QStringLiteral("XM-2")}));
}

// Changing the catalogue needs 1697 in the manager itself, whoever calls it: without it (or with a right that only
// begins with the same digits) restoring, deleting and writing an entry are refused and nothing changes.
TEST_P(RptSumTest, CatalogueChangesNeedTheMaintenanceRight)
{
    ASSERT_TRUE(TSumRptCatalogue(&op).Load());
    std::unique_ptr<TSumRptInfoTable> table = db::TIoTable::Create<TSumRptInfoTable>(&op);
    ASSERT_TRUE(table->Open(QString()));
    for (const char *permission : {"", "16970;", "1698;", "11697;"}) {
        TSumRptCatalogue catalogue(&op, QString::fromUtf8(permission));
        QString error;
        EXPECT_FALSE(catalogue.MayMaintain()) << permission;
        EXPECT_FALSE(catalogue.DeleteWithDescendants(QStringLiteral("001"), &error)) << permission;
        EXPECT_EQ(error, QStringLiteral("没有维护汇总报表的权限！"));
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM tbSumRptInfo WHERE ID=?"), {QStringLiteral("SYSRPT019")}));
        EXPECT_FALSE(catalogue.RestoreBuiltIns(&error)) << permission;
        EXPECT_FALSE(
            op.QueryValue(QStringLiteral("SELECT 1 FROM tbSumRptInfo WHERE ID=?"), {QStringLiteral("SYSRPT019")})
                .isValid());
        auto *record = table->NewRecordAs<TSumRptInfo>();
        record->ParentID = QStringLiteral("-1");
        record->Name = QStringLiteral("无权新增");
        EXPECT_FALSE(catalogue.SaveEntry(*table, record, &error)) << permission;
        table->Reopen();
    }
    EXPECT_EQ(Count(kSumRptTable), 41);
    EXPECT_FALSE(catalogue_has(QStringLiteral("无权新增")));

    TSumRptCatalogue maintainer(&op, QStringLiteral("1697;"));
    ASSERT_TRUE(maintainer.RestoreBuiltIns());
    auto *record = table->NewRecordAs<TSumRptInfo>();
    record->ParentID = QStringLiteral("-1");
    record->Name = QStringLiteral("有权新增");
    ASSERT_TRUE(maintainer.SaveEntry(*table, record));
    EXPECT_TRUE(catalogue_has(QStringLiteral("有权新增")));
    ASSERT_TRUE(maintainer.DeleteWithDescendants(QStringLiteral("002")));
    EXPECT_EQ(Count(kSumRptTable), 43 - 4);
}

// An entry runs its statement for whoever opens it: a maintainer whose role hides a price or an amount stores no
// statement of his own, whoever calls the manager (a new entry's or a changed one refused, nothing written), while
// he still renames an entry that keeps the site's statement or takes a statement away; a maintainer without such a
// right changes the statement.
TEST_P(RptSumTest, ARoleThatWithholdsFiguresStoresNoStatementOfItsOwn)
{
    ASSERT_TRUE(TSumRptCatalogue(&op).Load());
    std::unique_ptr<TSumRptInfoTable> table = db::TIoTable::Create<TSumRptInfoTable>(&op);
    ASSERT_TRUE(table->Open(QString()));
    const QString site = QStringLiteral("SELECT * FROM TBRESOURCE ORDER BY RESTYPE");
    const QString typed = QStringLiteral("SELECT RESNO FROM TBRESOURCE WHERE PRICE BETWEEN 7391 AND 7392");
    const auto stored = [this] {
        return op
            .QueryValue(QStringLiteral("SELECT MASTERSQL FROM tbSumRptInfo WHERE ID=?"), {QStringLiteral("SYSRPT019")})
            .toString()
            .trimmed();
    };
    const QString refusal = QStringLiteral("您的角色隐藏了部分单价或金额，不能修改报表的SQL！");
    TSumRptCatalogue clerk(&op, QStringLiteral("1697;2591;"));
    EXPECT_FALSE(clerk.MayWriteStatements());
    QString error;
    auto *entry = qobject_cast<TSumRptInfo *>(table->FindByID(QStringLiteral("SYSRPT019")));
    ASSERT_NE(entry, nullptr);
    entry->MasterSQL = typed;
    EXPECT_FALSE(clerk.SaveEntry(*table, entry, &error));
    EXPECT_EQ(error, refusal);
    EXPECT_EQ(stored(), site);
    entry->DetailSQL = typed;
    entry->MasterSQL = site;
    EXPECT_FALSE(clerk.SaveEntry(*table, entry, &error));
    EXPECT_TRUE(
        op.QueryValue(QStringLiteral("SELECT DETAILSQL FROM tbSumRptInfo WHERE ID=?"), {QStringLiteral("SYSRPT019")})
            .toString()
            .trimmed()
            .isEmpty());
    auto *fresh = table->NewRecordAs<TSumRptInfo>();
    fresh->ParentID = QStringLiteral("-1");
    fresh->Name = QStringLiteral("自写报表");
    fresh->Kind = srkSql;
    fresh->MasterSQL = typed;
    EXPECT_FALSE(clerk.SaveEntry(*table, fresh, &error));
    EXPECT_EQ(error, refusal);
    EXPECT_FALSE(catalogue_has(QStringLiteral("自写报表")));
    table->Reopen();

    // the site's statement kept (spaces aside), another name: stored
    entry = qobject_cast<TSumRptInfo *>(table->FindByID(QStringLiteral("SYSRPT019")));
    ASSERT_NE(entry, nullptr);
    entry->Name = QStringLiteral("材料库报表（改名）");
    entry->MasterSQL = QStringLiteral("  ") + site + QStringLiteral("\n");
    entry->DetailSQL.clear();
    ASSERT_TRUE(clerk.SaveEntry(*table, entry, &error)) << error.toStdString();
    EXPECT_TRUE(catalogue_has(QStringLiteral("材料库报表（改名）")));
    EXPECT_EQ(stored(), site);

    TSumRptCatalogue maintainer(&op, QStringLiteral("1697;"));
    EXPECT_TRUE(maintainer.MayWriteStatements());
    entry->MasterSQL = typed;
    ASSERT_TRUE(maintainer.SaveEntry(*table, entry, &error)) << error.toStdString();
    EXPECT_EQ(stored(), typed);
}

// Parent links that run in a circle (two rows parented on each other, a row parented on itself) end the walk:
// each entry is listed once and deleting one of them takes the circle and stops.
TEST_P(RptSumTest, DescendantsStopAtACycleOfParents)
{
    TSumRptCatalogue catalogue(&op, QStringLiteral("1697;"));
    ASSERT_TRUE(catalogue.Load());
    const struct {
        const char *id, *parent;
    } rows[] = {{"CYC-A", "CYC-B"}, {"CYC-B", "CYC-A"}, {"CYC-C", "CYC-B"}, {"SELF", "SELF"}};
    int seq = 0;
    for (const auto &r : rows)
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO tbSumRptInfo (ID,PARENTID,SEQ,NAME,KIND,ISSYS) "
                                      "VALUES (?,?,?,?,?,?)"),
                       {QString::fromUtf8(r.id), QString::fromUtf8(r.parent), seq++, QString::fromUtf8(r.id), 0, 0}));
    EXPECT_EQ(catalogue.Descendants(QStringLiteral("CYC-A")),
              (QStringList{QStringLiteral("CYC-B"), QStringLiteral("CYC-C")}));
    EXPECT_EQ(catalogue.Descendants(QStringLiteral("CYC-B")),
              (QStringList{QStringLiteral("CYC-A"), QStringLiteral("CYC-C")}));
    EXPECT_TRUE(catalogue.Descendants(QStringLiteral("SELF")).isEmpty());
    ASSERT_TRUE(catalogue.DeleteWithDescendants(QStringLiteral("CYC-A")));
    ASSERT_TRUE(catalogue.DeleteWithDescendants(QStringLiteral("SELF")));
    EXPECT_EQ(Count(kSumRptTable), 42);
}

// A run reads only and leaves the connection as it found it: writable again after a refused write and after a
// failed statement, and never inside a transaction someone else has open (that transaction would turn read-only).
TEST_P(RptSumTest, ReadOnlyRunsRestoreTheConnectionAndRefuseAnOpenTransaction)
{
    const QStringList refused = {QStringLiteral("SELECT * FROM NO_SUCH_TABLE"),
                                 QStringLiteral("WITH X AS (DELETE FROM TBNOTE RETURNING ID) SELECT * FROM X"),
                                 QStringLiteral("SELECT 1; DELETE FROM TBNOTE")};
    for (const QString &sql : refused) {
        EXPECT_THROW(OpenReadOnly(op, sql), db::EDatabaseError) << sql.toStdString();
        EXPECT_FALSE(op.InTransaction()) << sql.toStdString();
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBNOTE (ID, NAME) VALUES (?, ?)"),
                               QVariantList{10, QStringLiteral("w")}))
            << sql.toStdString();
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM TBNOTE WHERE ID=?"), QVariantList{10}));
    }
    EXPECT_EQ(Count(), 3);

    op.BeginTrans();
    EXPECT_THROW(OpenReadOnly(op, QStringLiteral("SELECT NAME FROM TBNOTE")), db::EDatabaseError);
    EXPECT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBNOTE (ID, NAME) VALUES (?, ?)"),
                           QVariantList{11, QStringLiteral("t")}));
    EXPECT_TRUE(op.CommitTrans());
    EXPECT_EQ(Count(), 4);
    std::unique_ptr<platform::TDataSet> rows = OpenReadOnly(op, QStringLiteral("SELECT NAME FROM TBNOTE"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->RecordCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, RptSumTest, testenv::AllBackends(), testenv::BackendName);

// The template file of an entry is its name with nothing that could leave the report folder.
TEST(TemplateFileName, KeepsTheFileInTheReportFolder)
{
    const struct {
        const char *name, *file;
    } cases[] = {
        {"收发存表", "收发存表.xml"},
        {"../../etc/passwd", "_.._etc_passwd.xml"},
        {"A/B", "A_B.xml"},
        {"..\\x", "_x.xml"},
        {"C:\\r", "C__r.xml"},
        {" 月报 ", "月报.xml"},
        {"...", ""},
        {"", ""},
        {"a*b?c", "a_b_c.xml"},
    };
    for (const auto &c : cases) {
        const QString file = TemplateFileName(QString::fromUtf8(c.name));
        EXPECT_EQ(file, QString::fromUtf8(c.file)) << c.name;
        EXPECT_FALSE(file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\'))) << c.name;
    }
}

// Who may see an entry: whole user names of the list, any letter case of the list's separators aside.
TEST(RightsAllow, MatchesWholeNames)
{
    const struct {
        const char *rights, *user;
        bool allowed;
    } cases[] = {
        {"", "li", true},         {"   ", "li", true},   {"li;", "li", true},   {"wangli;", "li", false},
        {"wang;li;", "li", true}, {"li_;", "li", false}, {"%;", "li", false},   {"zhang;", "zhang;", false},
        {"li;", "", false},       {"u1;u2", "u2", true}, {" li ;", "li", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RightsAllow(QString::fromUtf8(c.rights), QString::fromUtf8(c.user)), c.allowed)
            << c.rights << " / " << c.user;
}

} // namespace
