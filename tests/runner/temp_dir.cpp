/*
 * Gives a test a folder of its own under the system's temporary directory, fills it with written
 * or copied files, and removes it with its contents on destruction.
 */
#include "temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quarvex::testing {

namespace fs = std::filesystem;

TTempDir::TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "quarvex-run-XXXXXX").string();
    // mkdtemp replaces the X's inside the string, which then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TTempDir::~TTempDir() {
    // The overload with an error code does not throw for a failed removal, as a destructor must
    // not.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TTempDir::write(const std::string& name, const std::string& text) const {
    const fs::path file = path_ / name;
    fs::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
}

std::string TTempDir::copy(const std::string& from, const std::string& name) const {
    const fs::path file = path_ / name;
    fs::create_directories(file.parent_path());
    fs::copy_file(from, file, fs::copy_options::overwrite_existing);
    return file.string();
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace quarvex::testing
