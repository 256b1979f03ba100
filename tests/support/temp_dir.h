#pragma once

#include <string>

namespace stakeboard::test {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes `content` to `path`, replacing it; fails the calling test on error.
void WriteTextFile(const std::string& path, const std::string& content);

// The content of `path`, or "" when it cannot be read.
std::string ReadTextFile(const std::string& path);

}  // namespace stakeboard::test
