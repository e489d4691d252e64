/*
 * Checks what a message box answers when nobody can click it. The default answer follows from the
 * box's buttons and its default-button flag; a script in an environment variable can supply
 * answers first, one per box in order. An entry that does not fit its box, or a script that has
 * run out, falls back to that default.
 */
#include "platform/os/OSmessagebox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(OSMessageBox, DefaultAnswersFollowTheDefaultButton)
{
    const struct
    {
        uint32_t kind;
        uint32_t expected;
    } cases[] = {
        {OS_MB_OK, OS_ID_OK},
        {OS_MB_OKCANCEL | OS_MB_DEFAULT2, OS_ID_CANCEL},
        {OS_MB_YESNO | OS_MB_ICONSTOP | OS_MB_DEFAULT2, OS_ID_NO},
        {OS_MB_YESNO | OS_MB_DEFAULT1, OS_ID_YES},
        {OS_MB_ABORTRETRYIGNORE | OS_MB_ICONEXCLAMATION | OS_MB_DEFAULT3, OS_ID_IGNORE},
        {OS_MB_RETRYCANCEL, OS_ID_RETRY},
        {OS_MB_YESNOCANCEL | OS_MB_DEFAULT3, OS_ID_CANCEL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OS_MessageBoxDefaultAnswer(c.kind), c.expected) << std::hex << "kind 0x" << c.kind;
}

TEST(OSMessageBox, HeadlessBoxesTakeScriptedAnswersInOrderThenDefaults)
{
    // A child process keeps the environment variable and the used-up script away from the other
    // tests.
    kootest::ChildResult r = kootest::RunInChild([] {
        ::setenv("KOO_MSGBOX_ANSWERS", "no,retry,ok,7", 1);
        uint32_t a1 = OS_MessageBox(OS_MB_YESNO, "Q", "first");
        uint32_t a2 = OS_MessageBox(OS_MB_ABORTRETRYIGNORE, "Q", "second");
        uint32_t a3 = OS_MessageBox(OS_MB_YESNO | OS_MB_DEFAULT2, "Q", "ok is no answer of a Yes/No box");
        uint32_t a4 = OS_MessageBox(OS_MB_OK, "Q", "unknown number");
        uint32_t a5 = OS_MessageBox(OS_MB_YESNO, "Q", "script used up");
        std::printf("answers %u %u %u %u %u\n", a1, a2, a3, a4, a5);
    });
    EXPECT_EQ(r.exitCode, 0);
    // No is 64 and retry is 8. "ok" does not fit a Yes/No box, so its second button gives No, 64.
    // The entry 7 falls back to OK, 16, and the fifth box finds no entry and takes Yes, 32.
    EXPECT_NE(r.output.find("answers 64 8 64 16 32"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[Q] first"), std::string::npos) << r.output;
}
