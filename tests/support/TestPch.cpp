// Holds the precompiled header the test executables of a Debug build share.
