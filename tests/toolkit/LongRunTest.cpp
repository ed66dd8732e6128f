// The long run's window and its rule: the bar shows only while work is under way; while a run goes, input reaches
// only its window (a click on another window, sent as the window system sends it, goes nowhere), no guarded entry
// point starts from the events its steps handle, 取消 stops it at its next step, and inside a transaction of the
// window's thread a step handles no event at all.
#include "toolkit/LongRun.h"

#include "DB/Engine/InstAdoOp.h"
#include "platform/core/UiGuard.h"
#include "support/TestEnv.h"
#include "toolkit/ProcessDialog.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <gtest/gtest.h>

using namespace senvara;
using toolkit::TLongRun;
using toolkit::TProcessDialog;

namespace {

// A left click as the window system delivers it: to the widget's window, where Qt's modality decides who takes it.
void SystemClick(QWidget *w)
{
    QWidget *top = w->window();
    ASSERT_NE(top->windowHandle(), nullptr);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

// A window of the program beside the run: a button that counts its clicks.
struct OtherWindow {
    QWidget window;
    QPushButton *button = new QPushButton(QStringLiteral("保存单据"), &window);
    int clicked = 0;
    OtherWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicked; });
        window.resize(300, 100);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST(ProcessDialog, TheBarShowsOnlyWhileWorkIsUnderWay)
{
    TProcessDialog d;
    d.show();
    d.SetMax(5);
    for (const auto &[position, shown] : QList<QPair<int, bool>>{{0, false}, {1, true}, {4, true}, {5, false}}) {
        d.SetPosition(position);
        EXPECT_EQ(d.ProgressBar->isVisible(), shown) << position;
    }
    // a maximum below the position hides it
    d.SetPosition(3);
    EXPECT_TRUE(d.ProgressBar->isVisible());
    d.SetMax(2);
    EXPECT_FALSE(d.ProgressBar->isVisible());
    EXPECT_EQ(d.Position(), 3);
    // a run that counts no steps runs busy until it is given steps
    d.SetBusy();
    EXPECT_TRUE(d.ProgressBar->isVisible());
    d.SetMax(4);
    EXPECT_TRUE(d.ProgressBar->isVisible()); // 0 < 3 < 4
}

// While the run goes the user can do nothing but watch and cancel it: a click on another window and a guarded
// entry point (a timer's) come to nothing, a click on the run's 取消 stops it at its next step; afterwards the
// other window works again.
TEST(LongRun, OnlyItsWindowTakesInputAndNothingElseStarts)
{
    OtherWindow other;
    int guardedRuns = 0;
    QTimer guarded;
    guarded.setSingleShot(true);
    QObject::connect(&guarded, &QTimer::timeout, platform::Guarded([&] { ++guardedRuns; }));

    TLongRun run(QStringLiteral("生成业务单据"), QStringLiteral("正在生成，请稍后......"), 3);
    ASSERT_NE(run.Window(), nullptr);
    EXPECT_EQ(TLongRun::Current(), &run);
    EXPECT_EQ(run.Window()->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), run.Window());

    // what the user tries while the run handles its events: the other window's button, then the run's 取消
    int tried = 0;
    QTimer user;
    user.setSingleShot(true);
    QObject::connect(&user, &QTimer::timeout, [&] {
        ++tried;
        SystemClick(other.button);
        SystemClick(run.Window()->btnCancel);
    });
    user.start(0);
    guarded.start(0);
    QElapsedTimer clock;
    clock.start();
    for (int step = 0; tried == 0 && clock.elapsed() < 5000; ++step)
        run.Step(step);
    EXPECT_EQ(tried, 1);
    EXPECT_EQ(other.clicked, 0) << "a window behind the run took a click";
    EXPECT_EQ(guardedRuns, 0) << "a command started while the run handled its events";
    EXPECT_TRUE(run.Cancelled());
    EXPECT_FALSE(run.Step(2));
    EXPECT_FALSE(run.Window()->btnCancel->isEnabled());
}

TEST(LongRun, TheProgramIsTheUsersAgainOnceTheRunEnds)
{
    OtherWindow other;
    {
        TLongRun run(QStringLiteral("删除对应业务单据"));
        QTimer::singleShot(0, [&] { SystemClick(other.button); });
        for (int i = 0; i < 20; ++i)
            run.Step(i);
        EXPECT_EQ(other.clicked, 0);
    }
    EXPECT_EQ(TLongRun::Current(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    SystemClick(other.button);
    EXPECT_EQ(other.clicked, 1);
    int guardedRuns = 0;
    EXPECT_TRUE(platform::GuardUi([&] { ++guardedRuns; }));
    EXPECT_EQ(guardedRuns, 1);
}

// A run shown after a while handles no event before its window is up: a short run is never seen, nor entered.
TEST(LongRun, ARunNotYetShownHandlesNoEvent)
{
    OtherWindow other;
    TLongRun run(QStringLiteral("导出Excel"), QString(), 10, 60000);
    int fired = 0;
    QTimer::singleShot(0, [&] { ++fired; });
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(run.Step(i));
    EXPECT_EQ(run.Window(), nullptr);
    EXPECT_EQ(fired, 0);
}

class LongRunInTransaction : public ::testing::TestWithParam<testenv::Backend> {};

// No event is handled while a transaction of the window's thread is open: a step inside it only repaints, and what
// waited (a timer, the user's 取消) comes at the first step after the commit.
TEST_P(LongRunInTransaction, AStepInsideATransactionHandlesNoEvent)
{
    testenv::TestDatabase database(GetParam());
    SENVARA_REQUIRE_DB(database);
    db::TInstAdoOp op;
    ASSERT_TRUE(op.ConnectTo(database.connectionString()));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE RUNROWS (N INTEGER)")));

    TLongRun run(QStringLiteral("删除查询出的单据"), QString(), 100);
    bool inside = false;
    int handledInside = 0, awake = 0;
    // every time events are handled the dispatcher wakes: counted while the transaction is open
    const QMetaObject::Connection watch =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] {
            ++awake;
            if (inside)
                ++handledInside;
        });
    int fired = 0;
    QTimer::singleShot(0, [&] { ++fired; });
    QTimer::singleShot(0, [&] { SystemClick(run.Window()->btnCancel); });

    ASSERT_EQ(op.BeginTrans(), 1);
    inside = true;
    EXPECT_TRUE(db::TIntfDbOp::TransactionOpenHere());
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO RUNROWS VALUES (?)"), QVariantList{i}));
        EXPECT_TRUE(run.Step(i)) << i;
    }
    inside = false;
    ASSERT_TRUE(op.CommitTrans());
    EXPECT_FALSE(db::TIntfDbOp::TransactionOpenHere());
    EXPECT_EQ(handledInside, 0);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(run.Cancelled());

    // after the commit the waiting events come, 取消 among them
    EXPECT_FALSE(run.Step(100));
    EXPECT_EQ(fired, 1);
    EXPECT_GT(awake, 0);
    EXPECT_TRUE(run.Cancelled());
    QObject::disconnect(watch);
}

// Work off the window's thread is waited for with the window answering; what the work raises reaches the caller.
TEST(LongRun, WorkOffTheWindowIsWaitedForAndItsFailureComesBack)
{
    TLongRun run(QStringLiteral("备份数据库"));
    run.SetCancellable(false);
    EXPECT_FALSE(run.Window()->btnCancel->isVisible());
    std::atomic<bool> ran{false};
    int answered = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++answered; });
    tick.start(1);
    toolkit::RunOffTheWindow(run, [&] {
        QThread::msleep(150);
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_GT(answered, 0) << "the window did not answer while the work ran";
    EXPECT_THROW(toolkit::RunOffTheWindow(run, [] { throw platform::EAppError(QStringLiteral("磁盘已满")); }),
                 platform::EAppError);
}

INSTANTIATE_TEST_SUITE_P(Backends, LongRunInTransaction, testenv::AllBackends(), testenv::BackendName);

} // namespace
