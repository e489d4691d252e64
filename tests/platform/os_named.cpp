/*
 * Checks named mutexes and events that are shared between processes through a runtime folder. A
 * forked child takes a mutex or sets an event, signals through a pipe that it is done, and then
 * stays alive until the test kills it. The parent can therefore look at the object while the child
 * holds it and again after its death, without guessing at delays.
 */
#include "platform/os/OSerror.h"
#include "platform/os/OSnamed.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Every test uses its own runtime folder so parallel runs never share names.
class NamedObjects : public ::testing::Test
{
protected:
    // The folder must be set before the first named object is used. The test framework builds a
    // new fixture for each test, so each one gets a new folder.
    void SetUp() override { ::setenv("KOO_RUNTIME_DIR", m_Dir.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("KOO_RUNTIME_DIR"); }
    kootest::TempDir m_Dir;
};

// Forks a child that runs body, reports readiness through a pipe and then
// waits to be killed.
pid_t SpawnHolder(void (*body)(const char*), const char* name)
{
    // The pipe orders the two processes: the parent blocks on it until the child has run its body.
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0)
    {
        // The byte is sent only after body returns, so when SpawnHolder returns, the mutex is
        // taken or the event is set.
        body(name);
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        // The child must neither exit, which would give up what it holds, nor return into the test
        // framework copied by the fork.
        for (;;) ::pause();
    }
    char c;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    // The caller has to end the child with KillHard, or it would stay paused.
    return pid;
}

void HoldMutex(const char* name)
{
    // Static, so the mutex object is still there after this function returns and the child pauses.
    static OS_tdst_NamedMutex mutex;
    // _Exit leaves at once, without running the exit handlers inherited from the parent.
    if (OS_NamedMutexCreate(name, &mutex) != OS_ERROR_SUCCESS) std::_Exit(3);
}

// SIGKILL cannot be caught, so the child gets no chance to release anything itself. Waiting for it
// also makes sure it is really gone before the next check.
void KillHard(pid_t pid)
{
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
}
}  // namespace

TEST_F(NamedObjects, MutexHeldByAnotherProcessIsSeenAndFreedWhenItDies)
{
    EXPECT_FALSE(OS_NamedMutexExists("KOO_Launcher"));
    pid_t child = SpawnHolder(&HoldMutex, "KOO_Launcher");
    EXPECT_TRUE(OS_NamedMutexExists("KOO_Launcher"));
    OS_tdst_NamedMutex mine;
    EXPECT_EQ(OS_NamedMutexCreate("KOO_Launcher", &mine), OS_ERROR_ALREADY_EXISTS);

    KillHard(child);
    EXPECT_FALSE(OS_NamedMutexExists("KOO_Launcher"));
    ASSERT_EQ(OS_NamedMutexCreate("KOO_Launcher", &mine), OS_ERROR_SUCCESS);
    EXPECT_TRUE(OS_NamedMutexExists("KOO_Launcher"));
    OS_tdst_NamedMutex second;
    // The name is refused within the owning process too, not just between processes.
    EXPECT_EQ(OS_NamedMutexCreate("KOO_Launcher", &second), OS_ERROR_ALREADY_EXISTS);
    OS_NamedMutexClose(&mine);
    EXPECT_FALSE(OS_NamedMutexExists("KOO_Launcher"));
}

TEST_F(NamedObjects, NamesCannotLeaveTheRuntimeFolder)
{
    OS_tdst_NamedMutex mutex;
    ASSERT_EQ(OS_NamedMutexCreate("../../escape", &mutex), OS_ERROR_SUCCESS);
    EXPECT_TRUE(OS_NamedMutexExists("../../escape"));
    // Each of the six characters of "../../" becomes an underscore, so the lock file stays inside
    // the runtime folder.
    EXPECT_EQ(::access((m_Dir.Path() + "/______escape.lock").c_str(), F_OK), 0);
    OS_NamedMutexClose(&mutex);
}

TEST_F(NamedObjects, EventSetInOneProcessIsSeenInAnother)
{
    OS_tdst_NamedEvent event;
    bool created = false;
    // Manual reset and initially clear; the two flags come in that order.
    ASSERT_EQ(OS_NamedEventCreate("KOO_Watchdog_PAUSE", true, false, &event, &created), OS_ERROR_SUCCESS);
    EXPECT_TRUE(created);
    EXPECT_FALSE(OS_NamedEventIsSet(&event));
    EXPECT_FALSE(OS_NamedEventWait(&event, 10));

    pid_t child = SpawnHolder(
        [](const char* name) {
            OS_tdst_NamedEvent theirs;
            if (OS_NamedEventOpen(name, &theirs) != OS_ERROR_SUCCESS) std::_Exit(3);
            OS_NamedEventSet(&theirs);
        },
        "KOO_Watchdog_PAUSE");
    // The child set the event before SpawnHolder returned, so this wait has nothing left to wait
    // for.
    EXPECT_TRUE(OS_NamedEventWait(&event, 0xFFFFFFFFu));
    EXPECT_TRUE(OS_NamedEventIsSet(&event));  // manual reset stays set
    KillHard(child);

    OS_NamedEventReset(&event);
    OS_tdst_NamedEvent again;
    // Starts as true so that the check shows the call really wrote false.
    bool createdAgain = true;
    // Asks for an initially set event, but the name exists and was just reset, so the request must
    // have no effect.
    ASSERT_EQ(OS_NamedEventCreate("KOO_Watchdog_PAUSE", true, true, &again, &createdAgain), OS_ERROR_SUCCESS);
    EXPECT_FALSE(createdAgain);
    EXPECT_FALSE(OS_NamedEventIsSet(&again));  // an existing event keeps its state
    OS_NamedEventClose(&again);
    OS_NamedEventClose(&event);

    OS_tdst_NamedEvent none;
    EXPECT_NE(OS_NamedEventOpen("NoSuchEvent", &none), OS_ERROR_SUCCESS);
}

TEST_F(NamedObjects, AutoResetEventReleasesOneWait)
{
    OS_tdst_NamedEvent event;
    // Automatic reset and initially set. The first wait uses up the set state, so the second finds
    // nothing even with a timeout of 0.
    ASSERT_EQ(OS_NamedEventCreate("Auto", false, true, &event, nullptr), OS_ERROR_SUCCESS);
    EXPECT_TRUE(OS_NamedEventWait(&event, 0));
    EXPECT_FALSE(OS_NamedEventIsSet(&event));
    EXPECT_FALSE(OS_NamedEventWait(&event, 0));
    OS_NamedEventClose(&event);
}
