#pragma once
// Helpers of the tests that compare quick extended computations with the library's.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace evaltest {

// How many arguments each kind gets: its own number, or VELMORA_TRIG_COUNT for a longer run.
inline long argumentCount(long byDefault) {
    const char* env = std::getenv("VELMORA_TRIG_COUNT");
    return env ? std::atol(env) : byDefault;
}

// An extended value in decimal and, exactly, in hexadecimal.
inline std::string show(long double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.21Lg (%La)", x, x);
    return buf;
}

} // namespace evaltest
