// What the fuzz targets share: a failed property names itself on stderr before aborting, so the
// crash report of libFuzzer says which one broke, not only where.
#pragma once
#include <cstdio>
#include <cstdlib>

#define JC_FUZZ_CHECK(cond)                                                          \
    do {                                                                              \
        if (!(cond)) {                                                                \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                             \
        }                                                                             \
    } while (0)
