// Small process helpers for the end-to-end tests: run a command line and collect its
// output, or start a long-running program and stop it with a signal.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
    int exitCode = -1;
    std::string out;
};

// Runs argv (argv[0] looked up on PATH) with standard output captured; standard error
// goes to the test's own.
RunResult Run(const std::vector<std::string>& argv);

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv with extra environment variables; stdout/stderr go to the given file
    // (appending) unless it is empty.
    bool Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& outputFile = std::string());
    // Sends the signal and waits up to timeoutMs; the exit status (as from waitpid), or -1
    // when the child had to be killed.
    int Stop(int signal, int timeoutMs);
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A fresh folder `work` (what was there is removed) with the demo agent laid out in
// work/demo by examples/demo/layout.sh from source over the programs in bin.
RunResult LayOutDemo(const std::string& source, const std::string& bin, const std::string& work);

// The contents of a file, or empty.
std::string ReadFile(const std::string& path);
// Finds a program on PATH; empty when missing.
std::string FindOnPath(const std::string& name);

}  // namespace e2e
