/*
 * Looks up, starts and ends real processes: the running test program serves as the one sure to be
 * found, and short shell commands serve as children whose output, exit code and lifetime are
 * known.
 */
#include "platform/core/Processes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

TEST(Processes, FindsTheRunningProgramByName)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // For a program called "abc" this gives "  ABC.exe ", so the lookup has to ignore case, outer
    // spaces and the suffix, yet report the real name.
    const QString upper = QStringLiteral("  ") + self.toUpper() + QStringLiteral(".exe ");
    const TProcessEntry e = FindProcess(upper);
    ASSERT_TRUE(e.found());
    EXPECT_EQ(e.exeName, self);
    EXPECT_GE(e.threads, 1);
    EXPECT_GE(CountProcesses(self), 1);
    EXPECT_EQ(FindProcessPath(self), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

    for (const QString &blank : {QString(), QStringLiteral("   ")}) {
        const TProcessEntry none = FindProcess(blank);
        EXPECT_FALSE(none.found());
        EXPECT_TRUE(none.exeName.isEmpty());
        EXPECT_EQ(CountProcesses(blank), 0);
    }
    EXPECT_FALSE(FindProcess(QStringLiteral("no-such-program-here")).found());
}

TEST(Processes, StartsWaitsAndTerminates)
{
    QString out;
    EXPECT_EQ(RunHidden(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo 你好; exit 3")}, -1, &out),
              3);
    EXPECT_EQ(out.trimmed(), QStringLiteral("你好"));
    // -1 stands both for a program that could not start and for one stopped at its limit.
    EXPECT_EQ(RunHidden(QStringLiteral("/no/such/program"), {}), -1);
    EXPECT_EQ(RunHidden(QStringLiteral("sleep"), {QStringLiteral("30")}, 200), -1); // killed at the limit

    qint64 pid = 0;
    // Thirty seconds keeps the child alive until TerminateProcess() ends it.
    ASSERT_TRUE(StartDetached(QStringLiteral("sleep"), {QStringLiteral("30")}, {}, &pid));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(TerminateProcess(pid));
    EXPECT_FALSE(StartDetached(QStringLiteral("/no/such/program")));
}

} // namespace
