#pragma once
// The small check harness of the cross-built test programs: each failed check prints where it
// failed, and the program ends with the plain line "N passed, N failed".

#include <cstdio>

namespace tirramund::windows_tests {

class Checks {
public:
    bool expect(bool condition, const char* text, const char* file, int line) {
        if (condition) {
            ++passed_;
        } else {
            ++failed_;
            std::printf("FAILED %s:%d: %s\n", file, line, text);
        }
        return condition;
    }

    // Prints the summary line; the program's exit code says whether everything passed.
    int finish() const {
        std::printf("%d passed, %d failed\n", passed_, failed_);
        std::fflush(stdout);
        return failed_ == 0 ? 0 : 1;
    }

private:
    int passed_ = 0;
    int failed_ = 0;
};

}  // namespace tirramund::windows_tests

#define TIRRAMUND_CHECK(checks, condition) (checks).expect((condition), #condition, __FILE__, __LINE__)
