// Fontconfig keeps a cache for the life of the process that it never frees;
// the leak checker of sanitizer builds is told so. Unused in other builds.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
