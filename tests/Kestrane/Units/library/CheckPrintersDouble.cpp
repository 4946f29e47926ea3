// The printer-check library's double: each call of its export appends a line to the file named
// by ORVANTA_CHECK_PRINTERS_LOG (the library is unloaded between calls, so it keeps no count).
#include <cstdio>
#include <cstdlib>

#ifdef DOUBLE_WITHOUT_EXPORT
extern "C" __attribute__((visibility("default"))) void CheckPrintersNot() {}
#else
extern "C" __attribute__((visibility("default"))) int CheckPrinters()
{
    const char *log = std::getenv("ORVANTA_CHECK_PRINTERS_LOG");
    if (log == nullptr)
        return 0;
    if (std::FILE *file = std::fopen(log, "a")) {
        std::fputs("called\n", file);
        std::fclose(file);
    }
    return 1;
}
#endif
