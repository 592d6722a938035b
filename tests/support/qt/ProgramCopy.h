// A copy of a built program run as a child process, for tests of what happens between copies of
// the program and at its end: the test's own event loop keeps running while it waits for the copy.
#pragma once

#include <QElapsedTimer>
#include <QtTest>

#include <csignal>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A copy of the built program, started in `folder` with `arguments` byte for byte and `environment`
// added to this process's.
class ProgramCopy {
public:
    ProgramCopy(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}) {
        std::vector<std::string> strings = {program};
        strings.insert(strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) == 0)
                execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
    }
    ~ProgramCopy() {
        if (Running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Running() {
        if (status_)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            return false;
        }
        return true;
    }
    // Lets this process's event loop run (the first copy must answer) until the copy has ended.
    std::optional<int> WaitForEnd(int milliseconds) {
        QElapsedTimer clock;
        clock.start();
        while (Running() && clock.elapsed() < milliseconds)
            QTest::qWait(20);
        return status_;
    }
    void Terminate() {
        if (Running())
            kill(pid_, SIGTERM);
        WaitForEnd(20000);
    }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};
