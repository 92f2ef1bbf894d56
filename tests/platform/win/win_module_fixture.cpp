// A shared module for the tests of LoadLibraryW and GetProcAddressW
// (built as winfixture.so).

extern "C" __attribute__((visibility("default"))) int WinFixtureAnswer() { return 42; }
