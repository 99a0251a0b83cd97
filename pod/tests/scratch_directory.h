/*
 * Creates a unique temporary directory with mkdtemp and makes it the current directory while the
 * object lives, then goes back to the earlier directory and deletes the tree.
 */
#pragma once
// Runs a test in a fresh temporary current directory, removed afterwards.
#include <filesystem>
#include <string>

#include <stdlib.h>
#include <unistd.h>

class ScratchDirectory {
public:
    ScratchDirectory() : previous_(std::filesystem::current_path())
    {
        std::string name = (std::filesystem::temp_directory_path() / "quelbpod-test-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, which is why the name is built in a
        // writable string.
        path_ = ::mkdtemp(name.data());
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory()
    {
        // The earlier directory is restored before remove_all, so the process is never left inside
        // the tree being deleted.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
