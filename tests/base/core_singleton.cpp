/*
 * Checks what a singleton answers once it has been destroyed at process exit: a report on the
 * output and a null pointer. The whole sequence runs in a child process, since it needs a real
 * exit.
 */
#include "base/core/Singleton.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
struct AskedAfterExit
{
    // The name the singleton puts into its error report.
    static constexpr const char* kClassName = "ixo::Clock";
};
}  // namespace

TEST(Singleton, AskingAfterDestructionReportsAndAnswersNull)
{
    kootest::ChildResult r = kootest::RunInChild([] {
        ::setenv("KOO_HEADLESS", "1", 1);
        // Registered before the singleton exists, so it runs after its destruction.
        std::atexit([] {
            AskedAfterExit* p = ixo::Singleton<AskedAfterExit>::GetInstance();
            std::printf("after exit: %s\n", p ? "instance" : "null");
            std::fflush(stdout);
        });
        ixo::Singleton<AskedAfterExit>::GetInstance();
        // Exits explicitly so that exit handlers and static destructors run, in reverse order of
        // registration.
        std::exit(0);
    });
    // The report alone does not end the process with an error.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("[FATAL SINGLETON ERROR] The program is trying to get the singleton instance for class "
                            "ixo::Clock but the instance is NULL. Probably that you are trying to access it after it "
                            "has been deinitialized!!!\nThe program will crash shortly!"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("after exit: null"), std::string::npos) << r.output;
}
