// Several clerks on one database: what another clerk's program adds to the master data while this program runs
// is found here without "刷新".
#include "AnotherClerkMaterial.h"
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/CompanyTables.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/out/OutLibForm.h"
#include "support/LockWait.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"

#include <QLineEdit>
#include <QThread>
#include <QToolButton>
#include <future>
#include <thread>

using namespace senvara;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;
using programtest::AnotherClerkAddsSteel;

namespace {

class SharedMasterData : public ProgramFixture {};

QStringList ListedNumbers(materials::TResInfoForm *browser)
{
    QStringList numbers;
    for (int i = 0; browser && i < browser->tlResInfo->count(); ++i)
        numbers << browser->tlResInfo->item(i)->text(0);
    return numbers;
}

// This program has read its material cache, the material library and the supplier list; then another clerk adds
// the material "工字钢" (number GJ-009) and the supplier "新华建材". Here the browser lists the new material among
// the others in the order of their numbers in each form that takes it, the number typed into a stock-in line fills
// the line without asking to add the material again, the supplier picker lists the new supplier, and the document
// is saved with both.
TEST_P(SharedMasterData, WhatAnotherClerkAddedIsFoundWithoutRefresh)
{
    TestProgram &p = app();
    // the library and the supplier list read before the other clerk's additions; the user closes each
    p.CancelNext(QStringLiteral("TMatManForm"));
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_TRUE(p.RunMain(QStringLiteral("供应商")));
    p.Builder().BasicDataMan()->Form(shell::TBasicFormId::SuppliersManForm)->close();

    db::TInstAdoOp other;
    const QString steelId = AnotherClerkAddsSteel(p, other);
    ASSERT_FALSE(steelId.isEmpty());
    {
        auto suppliers = db::TIoTable::Create<organisation::TSuppliersTable>(&other, QStringLiteral("1=0"));
        suppliers->Open();
        auto *s = suppliers->NewRecordAs<organisation::TSuppliers>(db::NewObjectID());
        s->CompanyName = QStringLiteral("新华建材");
        s->IndexID =
            p.Value(QStringLiteral("SELECT INDEXID FROM tbSuppliers WHERE COMPANYNAME=?"), {Seed::Supplier}).toString();
        ASSERT_TRUE(s->Save());
    }

    // the browser lists what is there now, in the order of the numbers, in whichever form takes it
    const auto listed = [&](QWidget *in) { return ListedNumbers(p.Browser(in)); };
    const QStringList now = {Seed::Rebar, Seed::RoundBar, QStringLiteral("GJ-009"), Seed::Cement};
    auto *issue = p.OpenTab<out::TOutLibForm>(QStringLiteral("领料出库"));
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(listed(issue), now);
    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(listed(form), now);

    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 1) << "a new document starts with an empty line";
    p.Messages().Clear();
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("材料编号"), QStringLiteral("GJ-009")));
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("不存在，是否补充"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料名称")), QStringLiteral("工字钢"));
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("2"), Qt::Key_Tab));

    p.AnswerPicker(QStringLiteral("新华建材"));
    TestProgram::Press(form->btnSupplier);
    EXPECT_EQ(form->edtSupplier->text(), QStringLiteral("新华建材"));
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();

    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT COUNT(*) FROM tbResource WHERE RESNO=?"), {QStringLiteral("GJ-009")}).toInt(), 1)
        << "the material is not added a second time";
    EXPECT_EQ(p.Value(QStringLiteral("SELECT RESID FROM tbInLibDetail WHERE INLIBNO=?"), {form->DocNo()}).toString(),
              steelId);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT SUPPLIERSNAME FROM tbInLib WHERE INLIBNO=?"), {form->DocNo()}).toString(),
              QStringLiteral("新华建材"));
}

// The stock-in's docked browser is open and listed before another clerk adds GJ-009: its 刷新 lists the new
// material among the others in the order of their numbers, and a double-click takes it into a line of the open form.
TEST_P(SharedMasterData, AnOpenBrowserFindsWhatAnotherClerkAddedAfterItOpened)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    materials::TResInfoForm *browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(ListedNumbers(browser), (QStringList{Seed::Rebar, Seed::RoundBar, Seed::Cement}));

    db::TInstAdoOp other;
    const QString steelId = AnotherClerkAddsSteel(p, other);
    ASSERT_FALSE(steelId.isEmpty());

    p.Messages().Clear();
    ASSERT_TRUE(p.Click(browser, QStringLiteral("刷新")));
    // the library is read again in the background (its progress under the list); the list follows once it is read
    browser->Cache().WaitForLoad(20000);
    TestProgram::ProcessEventsUntil([&] { return ListedNumbers(browser).size() >= 4; });
    EXPECT_EQ(ListedNumbers(browser),
              (QStringList{Seed::Rebar, Seed::RoundBar, QStringLiteral("GJ-009"), Seed::Cement}));
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(form, QStringLiteral("GJ-009")));
    platform::TdxTreeList *lines = form->LineGrid();
    bool taken = false;
    for (int r = 0; r < lines->count(); ++r)
        taken = taken || (TestProgram::Cell(lines, r, QStringLiteral("材料编号")) == QStringLiteral("GJ-009") &&
                          TestProgram::Cell(lines, r, QStringLiteral("材料名称")) == QStringLiteral("工字钢"));
    EXPECT_TRUE(taken) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(p.Messages().OfKind(platform::TMessageKind::Error).isEmpty())
        << p.MessageTexts().join('|').toStdString();
}

// The stock-in's docked browser is open and lists the rebar as "螺纹钢" when another clerk renames it "螺纹钢筋" in
// the library: its 刷新 shows the new name, and the rebar double-clicked afterwards comes into the line by it.
TEST_P(SharedMasterData, AnOpenBrowserShowsWhatAnotherClerkRenamedAfterRefresh)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    materials::TResInfoForm *browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    const int nameColumn = TestProgram::Column(browser->tlResInfo, QStringLiteral("名称"));
    ASSERT_GE(nameColumn, 0);
    const auto shownName = [&]() {
        for (int i = 0; i < browser->tlResInfo->count(); ++i)
            if (browser->tlResInfo->item(i)->text(0) == Seed::Rebar)
                return browser->tlResInfo->item(i)->text(nameColumn);
        return QString();
    };
    ASSERT_EQ(shownName(), QStringLiteral("螺纹钢"));

    db::TInstAdoOp other;
    ASSERT_TRUE(other.ConnectTo(p.Database().connectionString()));
    ASSERT_EQ(other.ExecSQLRows(QStringLiteral("UPDATE tbResource SET NAME=? WHERE RESNO=?"),
                                {QStringLiteral("螺纹钢筋"), Seed::Rebar}),
              1);

    ASSERT_TRUE(p.Click(browser, QStringLiteral("刷新")));
    browser->Cache().WaitForLoad(20000);
    TestProgram::ProcessEventsUntil([&] { return shownName() == QStringLiteral("螺纹钢筋"); });
    EXPECT_EQ(shownName(), QStringLiteral("螺纹钢筋"));
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    QStringList names;
    for (int r = 0; r < lines->count(); ++r)
        if (TestProgram::Cell(lines, r, QStringLiteral("材料编号")) == Seed::Rebar)
            names << TestProgram::Cell(lines, r, QStringLiteral("材料名称"));
    EXPECT_EQ(names, QStringList{QStringLiteral("螺纹钢筋")});
}

// Another clerk deletes the material or the depot of a stock-in's line and commits while this program's 保存单据
// is under way (on PostgreSQL, where the two run at once). The save holds the rows its lines name from its check
// to its commit, so it waits for the deletion, finds the row gone and stores nothing; the edit stays open.
TEST_P(SharedMasterData, ASaveDoesNotWriteLinesOnWhatAnotherClerkIsDeleting)
{
    if (GetParam() != testenv::Backend::PostgreSQL)
        GTEST_SKIP() << "SQLite lets one writer at a time";
    TestProgram &p = app();
    const struct {
        const char *name;
        QString resNo, table, column, value, message;
    } cases[] = {
        {"material", Seed::Rebar, QStringLiteral("TBRESOURCE"), QStringLiteral("ID"), p.MaterialId(Seed::Rebar),
         QStringLiteral("选中的材料，材料库不存在，请删除重新选择！")},
        {"depot", Seed::Cement, QStringLiteral("TBLIBINFO"), QStringLiteral("LIBNO"), Seed::Depot,
         QStringLiteral("选中的材料，仓库编号不存在，请重新选择仓库！")},
    };
    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        platform::TdxTreeList *lines = form->LineGrid();
        ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("材料编号"), c.resNo));
        ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("2"), Qt::Key_Tab));
        p.AnswerPicker(Seed::Supplier);
        TestProgram::Press(form->btnSupplier);
        const QString number = form->DocNo();
        ASSERT_FALSE(number.isEmpty());

        // the other clerk's deletion, committed once the save waits for it
        testenv::OtherClerk other;
        ASSERT_TRUE(other.Start(p.Database().connectionString(), [&c](db::TIntfDbOp &op) {
            return op.ExecSQL(QStringLiteral("DELETE FROM ") + c.table + QStringLiteral(" WHERE ") + c.column +
                                  QStringLiteral("=?"),
                              {c.value});
        })) << "the other clerk's deletion did not start";
        p.Messages().Clear();
        p.Click(form, QStringLiteral("保存单据"));
        other.Join();
        EXPECT_TRUE(other.Waited()) << "the save never waited for the deletion";
        EXPECT_TRUE(p.Messages().HasText(c.message)) << p.MessageTexts().join('|').toStdString();
        EXPECT_NE(form->EditStatus(), shell::esNone);
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail WHERE INLIBNO=?"), {number}).toInt(), 0);
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO=?"), {number}).toInt(), 0);
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SharedMasterData, testenv::AllBackends(), testenv::BackendName);

} // namespace
