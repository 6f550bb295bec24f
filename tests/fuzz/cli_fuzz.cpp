// libFuzzer target: arbitrary bytes as the command line (arguments separated
// by zero bytes or line ends). Each command runs inside a folder of its own
// under /dev/shm (or the temporary folder), with any '/' in an argument made
// '_', so no command reaches a file outside it, and emptied after each; the
// fuzzer's own working folder is restored after each (its corpus paths may
// be relative). Every command line ends with exit status 0, 1 or 2.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cli_tool.h"

namespace {

std::FILE* g_null = nullptr;
std::filesystem::path g_sandbox;
std::filesystem::path g_home;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                           : std::filesystem::temp_directory_path();
    base /= "cli-fuzz-" + std::to_string(::getpid());
    std::filesystem::create_directories(base);
    g_sandbox = base;
    g_home = std::filesystem::current_path();
    ::setenv("GL_SETTINGS_DIR", base.c_str(), 1);
    ::setenv("GL_WORK_DIR", base.c_str(), 1);
    g_null = std::fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024) return 0;
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size && args.size() <= 12; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\0' || c == '\n') {
            args.emplace_back();
        } else {
            args.back().push_back(c == '/' ? '_' : c);
        }
    }
    std::filesystem::current_path(g_sandbox);
    const int status = gl::app::runCommandLine(args, {g_null, g_null, false});
    std::filesystem::current_path(g_home);
    // Every command line starts in an empty folder: one input does the same
    // whatever ran before it, and a folder of thousands of files made by
    // earlier inputs does not slow the commands down.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(g_sandbox, ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
    if (status != gl::app::kExitDone && status != gl::app::kExitFailed && status != gl::app::kExitUsage) {
        std::fprintf(stderr, "exit status %d\n", status);
        std::abort();
    }
    return 0;
}
