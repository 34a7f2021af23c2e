// A fresh folder per test, removed afterwards, with helpers to fill it.
#pragma once

#include <filesystem>
#include <string>

namespace quarvex::testing {

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // Writes text to the file (folders created as needed); returns its path.
    std::string write(const std::string& name, const std::string& text) const;
    // Copies a file in under a new name; returns its path.
    std::string copy(const std::string& from, const std::string& name) const;

private:
    std::filesystem::path path_;
};

std::string readFile(const std::string& path);

}  // namespace quarvex::testing
