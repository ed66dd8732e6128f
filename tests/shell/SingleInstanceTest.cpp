// One running copy per user and installation folder.
#include "shell/SingleInstance.h"

#include "platform/core/MessagePresenter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::shell;

// Two objects in one process stand for two copies started on the same folder. The lock comes first
// and the window mark later, so between the two steps a refused copy can tell a program still at
// its login from one ready for use. The refused copy reads the mark without ever holding the lock.
TEST(SingleInstance, SecondCopyIsRefusedAndFindsTheMarkOnlyOnceTheWindowExists)
{
    testenv::TempAppDir dir;
    TSingleInstance first(dir.path());
    ASSERT_TRUE(first.TryAcquire());

    TSingleInstance second(dir.path());
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_FALSE(second.RunningCopyHasWindow()); // the first copy is still at its login
    ASSERT_TRUE(first.MarkMainWindow());
    EXPECT_TRUE(second.RunningCopyHasWindow());

    // Another installation folder is another program.
    testenv::TempAppDir other;
    TSingleInstance elsewhere(other.path());
    EXPECT_TRUE(elsewhere.TryAcquire());
}

TEST(SingleInstance, CheckSaysTheProgramRunsOnlyWhenTheRunningCopyShowsItsWindow)
{
    testenv::TempAppDir dir;
    TSingleInstance running(dir.path());
    ASSERT_TRUE(running.TryAcquire());
    {
        // Each stage gets its own presenter, so the count of exactly one message further down
        // cannot include anything from this silent stage.
        TScriptedPresenterScope presenter;
        EXPECT_FALSE(CheckSingleInstance(dir.path()));
        EXPECT_TRUE(presenter->Messages().isEmpty());
    }
    ASSERT_TRUE(running.MarkMainWindow());
    {
        TScriptedPresenterScope presenter;
        EXPECT_FALSE(CheckSingleInstance(dir.path()));
        ASSERT_EQ(presenter->Messages().size(), 1);
        EXPECT_EQ(presenter->Messages()[0].text(), QStringLiteral("软件已在运行中!"));
    }
}

TEST(SingleInstance, TheLockIsFreeAgainWhenTheCopyEnds)
{
    testenv::TempAppDir dir;
    {
        // Only the end of this block gives the lock back: the destructor is the release, as no
        // other call here does it.
        TSingleInstance first(dir.path());
        ASSERT_TRUE(first.TryAcquire());
        first.MarkMainWindow();
    }
    TSingleInstance next(dir.path());
    EXPECT_TRUE(next.TryAcquire());
    EXPECT_TRUE(next.MarkMainWindow());
}
