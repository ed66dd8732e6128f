// The program started as main() starts it: the first start, the seeded project opened from the project list at
// the first activation, and a stock-in entered the way a clerk enters it (main window -> tab -> new -> docked
// browser -> quantity typed -> supplier picked -> save -> approval -> print); the tab forms made when first needed.
#include "DB/Engine/ConnectionDlg.h"
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/MaterialPanes.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "ledger/MovementKinds.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "program/Program.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/MainForm.h"
#include "shell/ShellRegistry.h"
#include "shell/WorkspaceModule.h"
#include "stock/in/MatStorageFrm.h"
#include "support/DatabaseDay.h"
#include "support/ProgramFixture.h"
#include "toolkit/DocRoutines.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace senvara;
using testenv::CommandState;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

// The first start of a site, on its database holding the seed only: the administrator's account is set in the
// first start's dialog (the other program tests start later, on a copy of a database after that start).
class ProgramStart : public ProgramFixture {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.firstStart = true;
        return options;
    }
};

TEST_P(ProgramStart, OpensTheProjectAndEntersAStockInLikeAClerk)
{
    TestProgram &p = app();
    EXPECT_EQ(p.Window().windowTitle(), QStringLiteral("澄翊建设施工材料管理系统[一号楼]"));
    EXPECT_EQ(p.Workspace().CurrentProject()->ProNo, Seed::ProNo);

    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_NE(p.Browser(form), nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料名称")), QStringLiteral("螺纹钢"));
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("12.5")));
    EXPECT_DOUBLE_EQ(lines->item(0)->number(TestProgram::Column(lines, QStringLiteral("数量"))), 12.5);
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(form->btnSupplier);
    EXPECT_EQ(form->edtSupplier->text(), Seed::Supplier);
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const QString number = form->DocNo();
    EXPECT_EQ(number,
              Seed::ProPrefix + QStringLiteral("RK") + testenv::DatabaseDayStamp(&p.Db()) + QStringLiteral("001"));
    EXPECT_TRUE(p.LedgerConsistent());
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbStock WHERE RESID=? AND LIBNO=?"),
                             {p.MaterialId(Seed::Rebar), Seed::Depot})
                         .toDouble(),
                     12.5);

    ASSERT_TRUE(p.Click(form, QStringLiteral("审核")));
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")), CommandState::Disabled);
    EXPECT_TRUE(p.LedgerConsistent());

    const testenv::PrintedPages printed = p.Print(form, QStringLiteral("打印A4"));
    ASSERT_TRUE(printed.printed) << p.DialogsSeen().join('|').toStdString();
    EXPECT_TRUE(printed.text.contains(number)) << printed.text.toStdString();
    EXPECT_TRUE(printed.text.contains(QStringLiteral("HRB400 Φ12"))) << printed.text.toStdString();
    EXPECT_TRUE(printed.text.contains(QStringLiteral("12.5"))) << printed.text.toStdString();
    EXPECT_TRUE(printed.text.contains(Seed::Supplier)) << printed.text.toStdString();
}

// "使用帮助" is there whether or not the manual is installed; without it the user learns where it belongs instead of
// a click that does nothing.
TEST_P(ProgramStart, HelpSaysWhenTheManualIsMissing)
{
    TestProgram &p = app();
    ASSERT_EQ(p.MainCommand(QStringLiteral("使用帮助")), testenv::CommandState::Enabled);
    ASSERT_TRUE(p.RunMain(QStringLiteral("使用帮助")));
    const QStringList texts = p.MessageTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("未找到使用手册："))) << texts.last().toStdString();
    EXPECT_TRUE(texts.last().endsWith(QStringLiteral("材料管理软件操作手册.doc"))) << texts.last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, ProgramStart, testenv::AllBackends(), testenv::BackendName);

// Every right that gives as the rights editor collects it now: the builder's lists, every tab's form made.
QString RightsCollectedNow(TestProgram &p)
{
    QList<organisation::TRightsControlList *> lists;
    p.Builder().CollectRights(lists);
    return organisation::GrantableRightsCodes(lists);
}

// EveryRight() of a start on a copy of the seeded database is the text its maker collected once, without making a
// form; it must be what the program collects now (a form whose rights differ from the kept ones fails here), for
// the administrator and for a clerk of fewer rights.
void ExpectKeptRightsAreCollectedNow(TestProgram &p)
{
    const QString kept = p.EveryRight();
    EXPECT_EQ(p.Workspace().MadeForm(shell::TFormId::PurchaseContractForm), nullptr) << "the kept text made a form";
    const QString now = RightsCollectedNow(p);
    EXPECT_NE(p.Workspace().MadeForm(shell::TFormId::PurchaseContractForm), nullptr);
    const QStringList keptCodes = kept.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList nowCodes = now.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList onlyKept, onlyNow;
    for (const QString &code : keptCodes)
        if (!nowCodes.contains(code))
            onlyKept << code;
    for (const QString &code : nowCodes)
        if (!keptCodes.contains(code))
            onlyNow << code;
    EXPECT_TRUE(keptCodes.contains(QStringLiteral("241"))) << "the purchase contract's rights are kept";
    EXPECT_EQ(kept.toStdString(), now.toStdString())
        << "kept only: " << onlyKept.join(QLatin1Char(';')).toStdString()
        << "; collected only: " << onlyNow.join(QLatin1Char(';')).toStdString();
}

class KeptRights : public ProgramFixture {};

TEST_P(KeptRights, AreTheRightsTheProgramCollects)
{
    ExpectKeptRightsAreCollectedNow(app());
}

INSTANTIATE_TEST_SUITE_P(Backends, KeptRights, testenv::AllBackends(), testenv::BackendName);

class KeptRightsOfAClerk : public ProgramFixture {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.rights = [](const QString &every) { return testenv::RightsBut(every, {QStringLiteral("241")}); };
        return options;
    }
};

TEST_P(KeptRightsOfAClerk, AreTheRightsTheProgramCollects)
{
    ASSERT_EQ(app().Builder().User()->SysUserID.compare(QStringLiteral("clerk"), Qt::CaseInsensitive), 0);
    ExpectKeptRightsAreCollectedNow(app());
}

INSTANTIATE_TEST_SUITE_P(Backends, KeptRightsOfAClerk, testenv::AllBackends(), testenv::BackendName);

// A tab's form is made when the tab first opens. Forms made while a document's tab shows (the rights editor makes
// every form, for their rights) leave the docked material browser with that document: a pick still fills its line.
class TabForms : public ProgramFixture {};

TEST_P(TabForms, FormsMadeBehindTheShownDocumentLeaveItsBrowserWithIt)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(p.Workspace().MadeForm(shell::TFormId::PurchaseContractForm), nullptr);
    const QStringList every = RightsCollectedNow(p).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    EXPECT_NE(p.Workspace().MadeForm(shell::TFormId::PurchaseContractForm), nullptr);
    EXPECT_TRUE(every.contains(QStringLiteral("241"))) << "the purchase contract's rights are listed";

    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料编号")), Seed::Rebar);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料名称")), QStringLiteral("螺纹钢"));
}

INSTANTIATE_TEST_SUITE_P(Backends, TabForms, testenv::AllBackends(), testenv::BackendName);

// A site whose stored database is not there (the data file moved away, the server's database not made yet): the
// start says so in the connection dialog, with what to do, and ends with "连接数据库失败!" when the dialog is
// cancelled; no empty database is made in its place.
class MissingDatabase : public ::testing::TestWithParam<testenv::Backend> {};

TEST_P(MissingDatabase, TheStartSaysTheDatabaseIsNotThereAndMakesNoEmptyOne)
{
    const bool sqlite = GetParam() == testenv::Backend::SQLite;
    QString missing, failure;
    testenv::ProgramOptions options;
    options.firstStart = true; // no copy of the seeded database: the stored one is not there
    options.storedConnection = [&](const QString &test) {
        std::optional<db::TConnectionParams> params = db::ParseConnectionString(test);
        if (!params)
            return test;
        if (sqlite) {
            missing = QFileInfo(params->dataSource).dir().filePath(QStringLiteral("ResourceDB.db"));
            params->dataSource = missing;
        } else {
            missing = params->database + QStringLiteral("_gone");
            params->database = missing;
        }
        return db::BuildConnectionString(*params);
    };
    options.beforeStart = [&failure, sqlite](TestProgram &p) {
        p.AnswerNext<db::TConnectionDlg>([&failure, sqlite](db::TConnectionDlg &dlg) {
            if (auto *label = dlg.findChild<QLabel *>(QStringLiteral("lblFailure")); label && label->isVisibleTo(&dlg))
                failure = label->text();
            if (sqlite) // "测试连接" on the missing file says so, and makes no file either
                TestProgram::Press(dlg.findChild<QPushButton *>(QStringLiteral("btnTest")));
            dlg.reject();
        });
    };
    TestProgram p(GetParam(), options);
    if (!p.Database().ok()) {
        if (!sqlite && qEnvironmentVariable("SENVARA_TEST_NO_PG") == QLatin1String("1"))
            GTEST_SKIP() << "SENVARA_TEST_NO_PG=1: no PostgreSQL server";
        FAIL() << p.Database().error().toStdString();
    }
    EXPECT_FALSE(p.ready());
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("连接数据库失败!"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.PendingDialogAnswers(), 0) << "the connection dialog was offered again";
    if (sqlite) {
        EXPECT_TRUE(failure.contains(QStringLiteral("数据库文件不存在：") + QDir::toNativeSeparators(missing)))
            << failure.toStdString();
        EXPECT_TRUE(failure.contains(QStringLiteral("选择已有的数据文件"))) << failure.toStdString();
        EXPECT_TRUE(p.Messages().HasText(QStringLiteral("测试连接失败：数据库文件不存在：") +
                                         QDir::toNativeSeparators(missing) +
                                         QStringLiteral("。请在连接设置中选择已有的数据文件")))
            << p.MessageTexts().join('|').toStdString();
        EXPECT_FALSE(p.Messages().HasText(QStringLiteral("测试连接成功！")));
        EXPECT_FALSE(QFileInfo::exists(missing)) << "an empty database was made in its place";
    } else {
        EXPECT_TRUE(failure.contains(QStringLiteral("上还没有数据库“%1”").arg(missing))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QStringLiteral("createdb"))) << failure.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MissingDatabase, testenv::AllBackends(), testenv::BackendName);

// The program's registration is whole and taken back whole: a program that ended leaves no manager, window,
// component or movement kind behind for the next one in the process.
TEST(ProgramRegistration, EveryRegistrationIsTakenBack)
{
    using namespace senvara::shell;
    program::RegisterAllModules();
    program::RegisterAllModules(); // a second registration replaces the first
    EXPECT_FALSE(ledger::MovementKinds().isEmpty());
    EXPECT_TRUE(RegisteredBuilderComponent(TBuilderComponent::ReportData));
    program::UnregisterAllModules();
    for (const TManagerSlot &slot : WorkspaceManagerSlots())
        EXPECT_FALSE(RegisteredWorkspaceManager(slot.slot)) << slot.className;
    for (const TFormSlot &form : WorkspaceFormSlots())
        EXPECT_FALSE(RegisteredModuleForm(QString::fromLatin1(form.className))) << form.className;
    for (const TBasicManagerRow &row : BasicManagerRows())
        EXPECT_FALSE(RegisteredBasicManager(row.id)) << row.className;
    for (const TBasicFormRow &row : BasicFormRows())
        EXPECT_FALSE(RegisteredBasicForm(row.id)) << row.className;
    for (int c = int(TBuilderComponent::CloudMan); c <= int(TBuilderComponent::ReportData); ++c)
        EXPECT_FALSE(RegisteredBuilderComponent(TBuilderComponent(c))) << c;
    EXPECT_FALSE(RegisteredShellCommand(QStringLiteral("PrintMaterialLedger")).run);
    EXPECT_TRUE(ledger::MovementKinds().isEmpty());
    for (materials::TResPaneKind kind : {materials::TResPaneKind::InLibPrice, materials::TResPaneKind::OutLibPrice,
                                         materials::TResPaneKind::BatchStock})
        EXPECT_FALSE(materials::RegisteredResPane(kind));
}

} // namespace
