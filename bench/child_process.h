// Runs that the benchmarks time as whole processes: a function in a forked
// child, or a program with its arguments (no shell). Each reports its wall
// time, its exit status and its own peak resident size.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace gl::bench {

struct ProcessRun {
    double seconds = 0;
    double peakMb = 0;
    int status = -1;
};

inline ProcessRun measureChild(const std::function<pid_t()>& start) {
    ProcessRun run;
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = start();
    if (child <= 0) return run;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs `work` in a child process; its result is the exit status.
inline ProcessRun runInChild(const std::function<int()>& work) {
    return measureChild([&work] {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(work());
        return child;
    });
}

// Runs a program with its arguments (no shell), standard input from `input`,
// standard output to `output`.
inline ProcessRun runProgram(const std::vector<std::string>& args, const std::string& input = "/dev/null",
                             const std::string& output = "/dev/null") {
    return measureChild([&] {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        const int error = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? child : pid_t{-1};
    });
}

// The program beside the benchmarks' folder in the build tree.
inline std::string grooveledgerProgram() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "grooveledger").string();
}

inline bool haveProgram(const char* name) {
    const ProcessRun run = runProgram({"sh", "-c", std::string("command -v ") + name});
    return run.status == 0;
}

}  // namespace gl::bench
