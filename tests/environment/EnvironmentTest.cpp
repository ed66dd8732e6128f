// The test environment itself: both backends answer, store UTF-8 and keep databases apart.
#include "support/TestEnv.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace testenv;

// Each test below runs once for every backend that AllBackends() yields.
class EnvironmentTest : public ::testing::TestWithParam<Backend> {};

TEST_P(EnvironmentTest, FreshDatabaseStoresUtf8Text)
{
    TestDatabase db(GetParam());
    SENVARA_REQUIRE_DB(db);
    QSqlDatabase c = QSqlDatabase::database(db.openRawConnection());
    ASSERT_TRUE(c.isOpen());
    QSqlQuery q(c);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (name VARCHAR(40))")));
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO t (name) VALUES (?)")));
    // The text mixes Chinese with a Greek letter, so a connection using a narrower encoding would
    // not return it unchanged.
    q.addBindValue(QStringLiteral("螺纹钢 Φ12"));
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT name FROM t")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("螺纹钢 Φ12"));
}

TEST_P(EnvironmentTest, TwoDatabasesAreApart)
{
    TestDatabase a(GetParam()), b(GetParam());
    SENVARA_REQUIRE_DB(a);
    SENVARA_REQUIRE_DB(b);
    // Different connection strings alone prove little, so a table made in one database must also
    // be missing from the other's list.
    EXPECT_NE(a.connectionString(), b.connectionString());
    QSqlQuery qa(QSqlDatabase::database(a.openRawConnection()));
    ASSERT_TRUE(qa.exec(QStringLiteral("CREATE TABLE only_in_a (x INTEGER)")));
    QSqlDatabase cb = QSqlDatabase::database(b.openRawConnection());
    // The name is all lower case because PostgreSQL folds unquoted names to that, and contains()
    // compares with regard to case.
    EXPECT_FALSE(cb.tables().contains(QStringLiteral("only_in_a")));
}

INSTANTIATE_TEST_SUITE_P(Backends, EnvironmentTest, AllBackends(), BackendName);
