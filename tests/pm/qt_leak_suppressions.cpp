// The leak suppressions of in-process Qt programs that are not the product (widget tests,
// the dialog fuzz target): LeakSanitizer reads them at start. They name allocations that
// the font and platform libraries under Qt make once and keep for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libglib\n"
           "leak:libdbus\n";
}
