// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/core_dumps.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(CoreDumps, TheProgramCrashesWithoutACoreAndCannotBeReadByTheUsersOtherProcesses)
{
    // A child: the test itself stays as it was.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &unlimited);
        ombra::keepMemoryOutOfCoreDumps();
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        const bool guarded =
            core.rlim_cur == 0 && core.rlim_max == 0 && prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
        if (!guarded)
            _exit(1);
        // The default action, not a sanitizer's own handler, decides whether a core is written.
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_FALSE(WCOREDUMP(status));
}
