// The output device layer on a machine without a usable sound device.

#include "platform/audio/AUDdevice.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(SoundOutputDevice, NoDeviceIsQuietAndNamesTheCause)
{
    const kootest::ChildResult child = kootest::RunInChild([] {
        // Only the ALSA backend, pointed at a card that does not exist: the
        // libraries would complain on the terminal.
        unsetenv("ALSOFT_LOGLEVEL");
        setenv("ALSOFT_DRIVERS", "alsa", 1);
        setenv("ALSA_CARD", "koo_no_such_card", 1);
        setenv("ALSA_CONFIG_PATH", "/nonexistent/koo-alsa.conf", 1);
        AUD_Device* device = AUD_OpenDevice();
        if (device) std::exit(3);
        // The library lists only its generic ALSA entry: no device at all.
        if (AUD_GetLastFailure() != AUD_OpenFailure::NoDevice) std::exit(4);
        if (std::strcmp(AUD_GetLastError(), "no sound output device on this machine") != 0) std::exit(5);
    });
    EXPECT_EQ(0, child.exitCode) << child.output;
    EXPECT_EQ("", child.output) << "nothing of the audio libraries reaches the terminal";
}
