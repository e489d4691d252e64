// Holds the precompiled header the test executables share.
