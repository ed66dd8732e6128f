// The automatic reconciliation after the login: the cut-off day and the documents it locks.
#include "basedata/organisation/OrganisationTables.h"
#include "platform/core/IniFile.h"
#include "shell/BasicDataMan.h"
#include "shell/ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::shell;

using namespace shelltest;
using testenv::Backend;

namespace {

// The cut-off is the latest occurrence of the configured day that is not after today, and today
// itself counts. The day is clamped to each month's length separately. With day 31, 28 February
// 2024 goes back to 31 January, because February's clamped day, the 29th, is still ahead. From 5
// March 2024 the same setting gives 29 February.
TEST(Reconcile, CutOffIsTheDayOfThisOrTheLastMonth)
{
    const struct {
        QDate today;
        int day;
        QDate cutOff;
    } cases[] = {
        {QDate(2024, 5, 5), 20, QDate(2024, 4, 20)},  {QDate(2024, 5, 20), 20, QDate(2024, 5, 20)},
        {QDate(2024, 5, 31), 20, QDate(2024, 5, 20)}, {QDate(2024, 1, 3), 20, QDate(2023, 12, 20)}, // across the year
        {QDate(2024, 2, 29), 31, QDate(2024, 2, 29)}, // 31 does not exist in February: its last day
        {QDate(2024, 2, 28), 31, QDate(2024, 1, 31)}, {QDate(2024, 3, 5), 31, QDate(2024, 2, 29)},
        {QDate(2023, 3, 5), 30, QDate(2023, 2, 28)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TBasicDataMan::ReconciliationCutOff(c.today, c.day), c.cutOff)
            << c.today.toString(Qt::ISODate).toStdString();
}

class ReconcileDb : public ::testing::TestWithParam<Backend> {};

TEST_P(ReconcileDb, HoldersOfCw04LockDocumentsUpToTheCutOff)
{
    testenv::TestDatabase db(GetParam());
    SENVARA_REQUIRE_DB(db);
    testenv::TempAppDir dir;
    AppDirScope appDir(dir.path());
    TAppBuilder builder;
    ASSERT_TRUE(StartAsAdministrator(builder, db));
    // The day of the month comes from this ini file below the scoped program folder, so it must be
    // written before AutoReconcile runs. Day 20 seen from 5 May gives the cut-off 20 April 2024.
    TIniFile(dir.file(QStringLiteral("Conf/NodeInfo.ini")))
        .WriteString(QStringLiteral("NodeInfo"), QStringLiteral("DZ"), QStringLiteral("20"));
    TScriptedPresenterScope presenter;
    TIntfDbOp &op = *builder.DbOp();
    const QString ts = op.Dialect().ColumnType(7, 0);
    // A stock-in table of an older database, still without the flag column.
    ASSERT_TRUE(
        op.ExecSQL(QStringLiteral("CREATE TABLE TBINLIB (ID VARCHAR(16), KIND INTEGER, OPERATDATE %1)").arg(ts)));
    // Kind and time are varied separately: a, b and g have kind 1 or 2 and lie at or before
    // midnight of 20 April. One second past that midnight, as in e, is already too late.
    const struct {
        const char *id;
        int kind;
        QDateTime date;
    } rows[] = {
        {"a", 1, QDateTime(QDate(2024, 4, 20), QTime(0, 0))}, // the cut-off day's midnight: locked
        {"b", 2, QDateTime(QDate(2024, 4, 1), QTime(8, 0))},
        {"c", 1, QDateTime(QDate(2024, 4, 21), QTime(0, 0))},    // after it: open
        {"d", 3, QDateTime(QDate(2024, 4, 1), QTime(8, 0))},     // another kind: untouched
        {"e", 1, QDateTime(QDate(2024, 4, 20), QTime(0, 0, 1))}, // entered during the cut-off day: open
        {"f", 2, QDateTime(QDate(2024, 4, 20), QTime(17, 30))},
        {"g", 1, QDateTime(QDate(2024, 4, 19), QTime(23, 59, 59, 999))}, // the day before, at its last moment
    };
    for (const auto &r : rows)
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBINLIB (ID, KIND, OPERATDATE) VALUES (?, ?, ?)"),
                               {QString::fromLatin1(r.id), r.kind, TIntfDbOp::DateTimeParam(r.date)}));
    TBasicDataMan &hub = *builder.BasicDataMan();

    // The right has to match a whole entry between semicolons. Without it the result is -1, which
    // stays distinct from a run that locks 0 documents.
    builder.User()->Permission = QStringLiteral("118;CW-04x;"); // another right that merely begins alike
    EXPECT_EQ(hub.AutoReconcile(QDate(2024, 5, 5)), -1);
    builder.User()->Permission = QStringLiteral("118;CW-04;");
    EXPECT_EQ(hub.AutoReconcile(QDate(2024, 5, 5)), 3);
    QStringList locked;
    // The table was created without DZFLAG, so this query can only open if AutoReconcile added the
    // column itself.
    std::unique_ptr<TDataSet> ds = op.OpenQuery(QStringLiteral("SELECT ID FROM TBINLIB WHERE DZFLAG=1 ORDER BY ID"));
    ASSERT_NE(ds, nullptr);
    for (ds->First(); !ds->Eof(); ds->Next())
        locked << ds->Value(QStringLiteral("ID")).toString();
    EXPECT_EQ(locked, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("g")}));
    // The run reports through its return value alone and shows the user no message, even when it
    // locks documents.
    EXPECT_TRUE(presenter->Messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, ReconcileDb, testenv::AllBackends(), testenv::BackendName);

} // namespace
