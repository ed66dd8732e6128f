// "查询错误": the documents bulk entry generated for a project that no row names any more, listed and deleted. What
// clerks entered is never listed, whatever the operation log holds; a leftover under a number given again is found;
// 删除 takes only the documents the list showed, through their modules, in one transaction.
#include "DB/Engine/IoObject.h"
#include "QuickFixture.h"
#include "exchange/QuickDataTable.h"
#include "exchange/QuickRows.h"
#include "platform/data/DataSet.h"
#include "support/LedgerCheck.h"

using namespace senvara;
using namespace senvara::exchange;
using namespace quicktest;

namespace {

class QuickErrors : public QuickFixture {
protected:
    // The numbers 查询错误 lists for the project, sorted.
    QStringList Listed(const QString &proNo = Seed::ProNo)
    {
        QStringList numbers;
        std::unique_ptr<platform::TDataSet> ds = man().QueryErrors(proNo);
        if (!ds) {
            ADD_FAILURE() << "the query did not run";
            return numbers;
        }
        for (ds->First(); !ds->Eof(); ds->Next())
            numbers << ds->Value(QStringLiteral("RECNO")).toString().trimmed();
        numbers.sort();
        return numbers;
    }
    TQuickRunResult Delete(const QStringList &listed, const QString &proNo = Seed::ProNo, int *notFound = nullptr)
    {
        return man().DeleteErrors(proNo, listed, TQuickRunHooks{}, notFound);
    }
    // A document a clerk entered: its header as the modules store it, for the project.
    void ClerksHeader(const QString &table, const QString &column, const QString &number, int kind = 1,
                      const QString &direct = QString())
    {
        ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (ID, PRONO, ") +
                                           column + QStringLiteral(", KIND, DIRECTINOUTNO) VALUES (?,?,?,?,?)"),
                                       {db::NewObjectID(), Seed::ProNo, number, kind, direct}));
    }
    // The sheet shown deleted (删除单据): its documents stay behind.
    void DeleteShownSheet()
    {
        ASSERT_TRUE(man().CheckCanDeleteSheet().IsDone());
        ASSERT_TRUE(man().DeleteSheet().IsDone());
    }
};

TEST_P(QuickErrors, WhatClerksEnteredIsNeverListedWhateverTheLogHolds)
{
    // documents clerks entered, then the operation log emptied (系统日志 → 清空日志)
    ClerksHeader(QStringLiteral("tbInLib"), QStringLiteral("INLIBNO"), QStringLiteral("YHRK20240101001"));
    ClerksHeader(QStringLiteral("tbOutLib"), QStringLiteral("OUTLIBNO"), QStringLiteral("YHCK20240101001"));
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("INSERT INTO tbDirectInOut (ID, PRONO, INOUTNO) VALUES (?,?,?)"),
                                   {db::NewObjectID(), Seed::ProNo, QStringLiteral("YHZJZC20240101001")}));
    ClerksHeader(QStringLiteral("tbInLib"), QStringLiteral("INLIBNO"), QStringLiteral("YHZJZC20240101001_IN"), 1,
                 QStringLiteral("YHZJZC20240101001"));
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("DELETE FROM TBSYSLOG")));
    EXPECT_EQ(Listed(), QStringList{});

    // a sheet's documents whose sheet is gone are listed (a direct in-out document by its own number)
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                              {"2024-03-05", "P002", Seed::RoundBar, 5, 3900, "Z"},
                          })
                    .IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    EXPECT_EQ(Listed(), QStringList{});
    DeleteShownSheet();
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("YHRK20240305001"), QStringLiteral("YHZJZC20240305001")}));
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("DELETE FROM TBSYSLOG")));
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("YHRK20240305001"), QStringLiteral("YHZJZC20240305001")}));
    // another project's list holds none of them
    EXPECT_EQ(Listed(Seed::OtherProNo), QStringList{});

    // 删除 takes them through their modules: the stock back, the clerks' documents untouched
    const TQuickRunResult r = Delete(Listed());
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Documents, 2);
    EXPECT_EQ(Listed(), QStringList{});
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 2); // the clerks' two
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOut")), 1);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDoc")), 0);
}

// Generated, removed (the number freed and its removal logged under it), generated again under the same number,
// then the row deleted: the document left behind is listed and taken away.
TEST_P(QuickErrors, ALeftoverUnderANumberGivenAgainIsFound)
{
    ASSERT_TRUE(SaveSheet({
                              {"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"},
                              {"2024-03-06", "P002", Seed::Cement, 20, 450, "R"},
                          })
                    .IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    ASSERT_TRUE(Remove().Failures.isEmpty());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO='YHRK20240305001'")), 1);
    EXPECT_EQ(Listed(), QStringList{});

    // 修改单据, the first row deleted, saved
    man().SetEditState(qsAlter);
    rows().setFocusedNode(rows().item(0));
    man().DeleteSelectedRows();
    ASSERT_TRUE(sheet().Save().IsDone());
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 1);
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("YHRK20240305001")});

    const TQuickRunResult r = Delete(Listed());
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Documents, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO='YHRK20240305001'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO='YHRK20240305001'")), 0);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 0);
    EXPECT_DOUBLE_EQ(Stock(Seed::Cement), 20); // the row still there keeps its document
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

// 删除 takes the documents the list showed and only those: not one left behind since the list was made, not the
// list of another project, not a document a row names again by now.
TEST_P(QuickErrors, DeleteTakesOnlyWhatTheListShowed)
{
    const auto leftover = [&](const QString &proNo, const QString &proName, const QString &orgNo) {
        sheet().StartSheet({{"2024-03-05", orgNo, Seed::Rebar, 10, 4000, "R"}});
        man().Header.ProNo = proNo;
        man().Header.ProName = proName;
        ASSERT_TRUE(sheet().Save().IsDone());
        ASSERT_TRUE(Generate().Failures.isEmpty());
        DeleteShownSheet();
    };
    leftover(Seed::ProNo, Seed::ProName, QStringLiteral("P001"));
    const QStringList shown = Listed();
    ASSERT_EQ(shown, QStringList{QStringLiteral("YHRK20240305001")});
    // left behind after the list was made, in the same project and in another one
    leftover(Seed::ProNo, Seed::ProName, QStringLiteral("P002"));
    leftover(Seed::OtherProNo, Seed::OtherProName, QStringLiteral("P003"));
    ASSERT_EQ(Listed().size(), 2);

    // the list shown for the first project, 删除 for the second: nothing of the second's is taken
    int notFound = 0;
    TQuickRunResult r = Delete(shown, Seed::OtherProNo, &notFound);
    EXPECT_EQ(r.Documents, 0);
    EXPECT_EQ(notFound, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 3);
    // without a list nothing is deleted
    r = Delete({});
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 3);

    r = Delete(shown);
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Documents, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO='YHRK20240305001'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO='YHRK20240305002'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO='EHRK20240305001'")), 1);
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

// The leftovers of a project disabled since they were generated are listed, and 删除 takes them as listed.
TEST_P(QuickErrors, TheLeftoversOfADisabledProjectAreDeletedAsListed)
{
    sheet().StartSheet({{"2024-03-05", "P001", Seed::Rebar, 10, 4000, "R"}});
    man().Header.ProNo = Seed::OtherProNo;
    man().Header.ProName = Seed::OtherProName;
    ASSERT_TRUE(sheet().Save().IsDone());
    ASSERT_TRUE(Generate().Failures.isEmpty());
    DeleteShownSheet();
    ASSERT_TRUE(
        app().Db().ExecSQL(QStringLiteral("UPDATE TBPROJECTINFO SET DISABLE=1 WHERE PRONO=?"), {Seed::OtherProNo}));
    const QStringList shown = Listed(Seed::OtherProNo);
    ASSERT_EQ(shown, QStringList{QStringLiteral("EHRK20240305001")});
    const TQuickRunResult r = Delete(shown, Seed::OtherProNo);
    EXPECT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    EXPECT_TRUE(r.Failures.isEmpty()) << (r.Failures.isEmpty() ? "" : r.Failures.first().Message.toStdString());
    EXPECT_EQ(r.Documents, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM tbBatchStock WHERE PRONO=? AND QUANTITY<>0"), {Seed::OtherProNo}),
        0);
    EXPECT_TRUE(Listed(Seed::OtherProNo).isEmpty());
    EXPECT_LEDGER_CONSISTENT(app().Db());
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickErrors, testenv::AllBackends(), testenv::BackendName);

} // namespace
