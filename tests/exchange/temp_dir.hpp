/*
 * Makes a directory under the system's temporary path, named after the running gtest case plus two
 * random numbers, and ties its life to the object. Copying is deleted because a second owner would
 * delete the same tree.
 */
#pragma once
// A fresh directory per test, removed afterwards; unique across parallel test processes.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

class TempDir {
public:
    TempDir() {
        std::random_device random;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("exchange-" + std::string(info ? info->name() : "test") + "-" + std::to_string(random()) + "-" +
                 std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor ends the process.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
