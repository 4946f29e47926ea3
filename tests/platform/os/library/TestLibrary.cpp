// A small library for the loader's tests, built into the test program's folder.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t OrvantaTestAnswer()
{
    return 42;
}
