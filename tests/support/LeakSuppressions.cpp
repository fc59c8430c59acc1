// Compiled into every program that links the test support (an interface
// source): in AddressSanitizer builds, LeakSanitizer ignores the caches that
// fontconfig keeps for the life of the process once a font was looked up.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
