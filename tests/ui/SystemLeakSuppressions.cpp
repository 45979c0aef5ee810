// Leak-checker suppressions for the widget tests: fontconfig keeps a few caches for the life of the
// process, which the leak checker of sanitizer builds reports at exit. Ignored by other builds.

// The sanitizer runtime looks this hook up by its reserved name.
extern "C" const char* __lsan_default_suppressions();  // NOLINT(bugprone-reserved-identifier)

extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
    return "leak:libfontconfig.so\n";
}
