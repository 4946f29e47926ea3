#pragma once

#include <cstdint>

// The version note of a program: an ELF note named "Orvanta" of type 1 in the section
// ".note.orvanta.version", holding V1..V4 (major, minor, release, build) as four 16-bit
// numbers, then Comments and SubVersionRevision as zero-terminated UTF-8 texts. The build
// puts one into each of the suite's programs (cmake/VersionNote.cmake);
// TWin32CL::GetFileVersion reads it back. Use once per program, at file scope, with
// string literals:
//
//     ORVANTA_VERSION_NOTE(1, 2, 0, 15, "Release build", "r4711")
#define ORVANTA_VERSION_NOTE(V1, V2, V3, V4, COMMENTS, REVISION)                                   \
    namespace {                                                                                    \
    struct TOrvantaVersionNote                                                                     \
    {                                                                                              \
        uint32_t NameSize;                                                                         \
        uint32_t DescSize;                                                                         \
        uint32_t Type;                                                                             \
        char Name[8];                                                                              \
        uint16_t Numbers[4];                                                                       \
        char Texts[(sizeof(COMMENTS) + sizeof(REVISION) + 3) / 4 * 4];                             \
    };                                                                                             \
    [[gnu::used, gnu::section(".note.orvanta.version"), gnu::aligned(4)]]                          \
    const TOrvantaVersionNote orvantaVersionNote = {                                               \
        8, 8 + sizeof(TOrvantaVersionNote::Texts), 1, "Orvanta", {V1, V2, V3, V4},                 \
        COMMENTS "\0" REVISION};                                                                   \
    }
