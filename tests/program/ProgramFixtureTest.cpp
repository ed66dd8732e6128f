// The program fixture lets a test do only what a user can do: a window a modal dialog blocks takes no command, click
// or key; a dialog no answer takes and an answer no dialog takes fail the test; a command on no toolbar, menu or
// button is refused; a pick finds what the browser lists now, not what a refresh would list.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/MainForm.h"
#include "stock/in/MatStorageFrm.h"
#include "support/ProgramFixtureExtras.h"

#include <QAction>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest-spi.h>

using namespace senvara;
using testenv::CommandState;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class StrictFixture : public testenv::ProgramFixture {
protected:
    stockin::TMatStorageForm *StockIn() { return app().OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库")); }
};

// While "材料管理" is up (modal, as the main window opens it), the stock-in behind it takes no command, no click and
// no key, and the main window runs no command; the library itself takes them. Closed, it gives the input back.
TEST_P(StrictFixture, AWindowAModalDialogBlocksTakesNoInput)
{
    TestProgram &p = app();
    stockin::TMatStorageForm *in = StockIn();
    ASSERT_NE(in, nullptr);
    QWidget *lines = p.ViewOf(in->LineGrid())->treeView()->viewport();
    bool shown = false;
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &library) {
        shown = true;
        EXPECT_NONFATAL_FAILURE(p.Click(in, QStringLiteral("新增单据")), "the user cannot reach it");
        EXPECT_NONFATAL_FAILURE(QTest::mouseClick(lines, Qt::LeftButton), "the user cannot reach it");
        EXPECT_NONFATAL_FAILURE(QTest::keyClick(lines, Qt::Key_F2), "the user cannot reach it");
        EXPECT_NONFATAL_FAILURE(p.RunMain(QStringLiteral("打开仓库")), "the user cannot reach it");
        EXPECT_TRUE(testenv::ClickRow(p, library.tlResource, 0));
        library.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(p.Click(in, QStringLiteral("新增单据")));
    EXPECT_EQ(p.FormCommand(in, QStringLiteral("保存单据")), CommandState::Enabled);
}

// A dialog that comes without an answer fails the test, unless the test says the user closes it; an answer no
// dialog or message box took fails it at its end.
TEST_P(StrictFixture, UnexpectedDialogsAndUnusedAnswersFailTheTest)
{
    TestProgram &p = app();
    EXPECT_NONFATAL_FAILURE(p.RunMain(QStringLiteral("材料库")), "an unexpected dialog TMatManForm");
    p.CancelNext(QStringLiteral("TMatManForm"));
    EXPECT_TRUE(p.RunMain(QStringLiteral("材料库")));
    EXPECT_EQ(p.PendingDialogAnswers(), 0);

    p.CancelNext(QStringLiteral("TMatManForm"));
    EXPECT_NONFATAL_FAILURE(p.ExpectAnswersUsed(), "answers queued for dialogs that never came: TMatManForm");
    p.ForgetAnswers(QStringLiteral("TMatManForm"));
    p.Messages().QueueButton(platform::mrYes);
    EXPECT_NONFATAL_FAILURE(p.ExpectAnswersUsed(), "answer(s) queued for message boxes");
    p.Messages().Clear();
    p.WhileShowing(QStringLiteral("确定删除"), [] {});
    EXPECT_NONFATAL_FAILURE(p.ExpectAnswersUsed(), "waiting for message boxes that never came: 确定删除");
    p.Messages().QueueButton(platform::mrOk);
    platform::HintBox(QStringLiteral("确定删除吗？"));
    p.ExpectAnswersUsed();
}

// A command counts where the user meets it: on no toolbar, menu or button it is hidden and refused, in a toolbar
// that is hidden too; a shortcut of the shown form is there to press.
TEST_P(StrictFixture, ACommandOnNothingTheUserSeesIsRefused)
{
    TestProgram &p = app();
    stockin::TMatStorageForm *in = StockIn();
    ASSERT_NE(in, nullptr);
    int triggered = 0;
    const auto command = [&](const QString &text) {
        auto *a = new QAction(text, in);
        QObject::connect(a, &QAction::triggered, in, [&triggered] { ++triggered; });
        return a;
    };
    command(QStringLiteral("无处可点"));
    auto *bar = new QToolBar(in);
    bar->addAction(command(QStringLiteral("藏起的工具栏")));
    bar->hide();
    QAction *key = command(QStringLiteral("快捷键"));
    key->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    in->addAction(key);
    const struct {
        const char *text;
        CommandState state;
    } cases[] = {{"无处可点", CommandState::Hidden},
                 {"藏起的工具栏", CommandState::Hidden},
                 {"快捷键", CommandState::Enabled},
                 {"新增单据", CommandState::Enabled}};
    for (const auto &c : cases)
        EXPECT_EQ(p.FormCommand(in, QString::fromUtf8(c.text)), c.state) << c.text;
    EXPECT_NONFATAL_FAILURE(p.Click(in, QStringLiteral("无处可点")), "is hidden");
    EXPECT_NONFATAL_FAILURE(p.Click(in, QStringLiteral("藏起的工具栏")), "is hidden");
    EXPECT_EQ(triggered, 0);
    EXPECT_TRUE(p.Click(in, QStringLiteral("快捷键")));
    EXPECT_EQ(triggered, 1);
}

// A material another client stored is not in the list the browser shows until its "刷新": a pick before fails, the
// refresh the user presses lists it and the pick makes it a line.
TEST_P(StrictFixture, APickFindsWhatTheBrowserListsNow)
{
    TestProgram &p = app();
    stockin::TMatStorageForm *in = StockIn();
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
    auto materials = db::TIoTable::Create<materials::TResourceTable>(&p.Db(), QStringLiteral("1=0"));
    materials->Open();
    auto *m = materials->NewRecordAs<materials::TResource>(db::NewObjectID());
    m->ResNo = QStringLiteral("GJ-003");
    m->Name = QStringLiteral("盘螺");
    m->Spec = QStringLiteral("HRB400 Φ8");
    m->Unt = QStringLiteral("吨");
    m->Price = 4100;
    m->ResIndexID =
        p.Value(QStringLiteral("SELECT ID FROM tbResIndex WHERE NODEID=?"), {QStringLiteral("0001")}).toString();
    m->ResType = QStringLiteral("钢材");
    m->Seq = 9;
    ASSERT_TRUE(m->Save());

    const auto line = [&] {
        return testenv::RowWithText(in->LineGrid(), QStringLiteral("材料名称"), QStringLiteral("盘螺"));
    };
    EXPECT_NONFATAL_FAILURE(p.Pick(in, QStringLiteral("GJ-003")), "the browser lists no material GJ-003");
    EXPECT_LT(line(), 0);
    ASSERT_TRUE(p.RefreshBrowser(in));
    ASSERT_TRUE(p.Pick(in, QStringLiteral("GJ-003")));
    EXPECT_GE(line(), 0);
    ASSERT_TRUE(p.Click(in, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(Backends, StrictFixture, testenv::AllBackends(), testenv::BackendName);

} // namespace
