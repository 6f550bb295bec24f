// The program's version text, shown by --version and in the about window.
#pragma once

namespace gl::app {

inline constexpr const char* kVersion = "0.1.0";

}  // namespace gl::app
