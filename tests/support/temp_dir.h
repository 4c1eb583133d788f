// A fresh directory that a test works in: entered on construction, left and removed with all it
// holds on destruction.
#pragma once

#include <string>
#include <system_error>

namespace testsupport {

class TempDir {
public:
    // The directory is made under the system's temporary folder as <prefix>_XXXXXX.
    explicit TempDir(const std::string& prefix = "vimbrelo_test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // False when the directory could not be made or entered (the test has failed already).
    bool Entered() const { return entered; }
    const std::string& Path() const { return path; }

    // Names are relative to the directory.
    void Write(const std::string& name, const std::string& content) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    void MakeDir(const std::string& name) const;
    void Remove(const std::string& name) const;
    void CopyFrom(const std::string& source, const std::string& name) const;
    // The build's rendered images, as images/.
    void CopyImages() const;
    // All of the build's staged data, as the programs find it beside them.
    std::error_code CopyData() const;

private:
    std::string path;
    std::string previous;
    bool entered = false;
};

}  // namespace testsupport
