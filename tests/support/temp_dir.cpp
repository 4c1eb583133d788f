/*
 * Gives a test its own working directory and file helpers that resolve names against it. The
 * constructor makes the directory and then enters it, and the destructor goes back before it
 * deletes. The two steps are recorded apart, in path and entered, so that clean-up undoes just
 * what was done.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir(const std::string& prefix) {
    std::error_code error;
    previous = fs::current_path(error).string();
    std::string pattern = (fs::temp_directory_path(error) / (prefix + "_XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer that ends in a
    // zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
        return;
    }
    // Set before entering, so a directory that was made but could not be entered is still removed.
    path = buffer.data();
    fs::current_path(path, error);
    if (error) {
        ADD_FAILURE() << "cannot enter " << path << ": " << error.message();
        return;
    }
    entered = true;
}

TempDir::~TempDir() {
    std::error_code error;
    if (entered) {
        fs::current_path(previous, error);
        if (error) ADD_FAILURE() << "cannot return to " << previous << ": " << error.message();
    }
    // An empty path means that nothing was made, so there is nothing to remove.
    if (!path.empty()) fs::remove_all(path, error);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
    std::ofstream file(fs::path(path) / name, std::ios::binary);
    file << content;
}

std::string TempDir::Read(const std::string& name) const {
    std::ifstream file(fs::path(path) / name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool TempDir::Exists(const std::string& name) const { return fs::exists(fs::path(path) / name); }

void TempDir::MakeDir(const std::string& name) const {
    fs::create_directories(fs::path(path) / name);
}

void TempDir::Remove(const std::string& name) const { fs::remove_all(fs::path(path) / name); }

void TempDir::CopyFrom(const std::string& source, const std::string& name) const {
    fs::copy(source, fs::path(path) / name,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void TempDir::CopyImages() const {
    CopyFrom((fs::path(VIMBRELO_DATA_DIR) / "images").string(), "images");
}

std::error_code TempDir::CopyData() const {
    std::error_code error;
    // Without an overwrite option, a file that is already there makes this an error, unlike
    // CopyFrom.
    fs::copy(VIMBRELO_DATA_DIR, path, fs::copy_options::recursive, error);
    return error;
}

}  // namespace testsupport
