// Captures what a command prints on one of its streams: a temporary file the
// command writes to, read back whole.
#pragma once

#include <cstdio>
#include <string>

namespace gl::testing {

class Capture {
public:
    Capture() : m_file(std::tmpfile()) {}
    ~Capture() { std::fclose(m_file); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::FILE* file() { return m_file; }
    // Everything written so far; later writes go on after it.
    std::string text() {
        std::fflush(m_file);
        std::rewind(m_file);
        std::string all;
        for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file)) all.push_back(static_cast<char>(c));
        return all;
    }

private:
    std::FILE* m_file;
};

}  // namespace gl::testing
