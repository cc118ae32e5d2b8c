#pragma once

// A serial line without hardware: socat joins two pseudo-terminals, the
// program under test writes to one end as to a modem and the test reads what
// arrived at the other. Each pair lives in a folder of its own, with names
// of its own (the serial layer keeps lock files named after the device).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace platform_test {

// Sets MORVA_COM<n> for one test.
class PortMap {
public:
    PortMap(int port, const std::string& device) : name_("MORVA_COM" + std::to_string(port)) {
        ::setenv(name_.c_str(), device.c_str(), 1);
    }
    ~PortMap() { ::unsetenv(name_.c_str()); }
    PortMap(const PortMap&) = delete;
    PortMap& operator=(const PortMap&) = delete;

private:
    std::string name_;
};

class PtyPair {
public:
    PtyPair() {
        std::random_device rd;
        const std::string tag = std::to_string(rd()) + std::to_string(::getpid());
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morva-pty-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        modem_end_ = folder_ / ("modem" + tag);
        test_end_ = folder_ / ("line" + tag);
        const std::string a = "pty,raw,echo=0,ignoreeof,link=" + modem_end_.string();
        const std::string b = "pty,raw,echo=0,ignoreeof,link=" + test_end_.string();
        std::vector<std::string> args = {"socat", a, b};
        std::vector<char*> argv;
        for (auto& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "socat", nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!(std::filesystem::exists(modem_end_) && std::filesystem::exists(test_end_)) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (std::filesystem::exists(test_end_)) {
            fd_ = ::open(test_end_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        }
    }
    ~PtyPair() {
        if (fd_ >= 0) ::close(fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Whether socat runs and both ends exist (socat is a test dependency).
    bool ready() const { return fd_ >= 0; }
    // The end the program opens as its modem.
    std::string modem_end() const { return modem_end_.string(); }

    // What arrived, read until `expected` bytes came or nothing more arrives
    // for `quiet`.
    std::string read(std::size_t expected = 4096,
                     std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
        std::string got;
        while (got.size() < expected) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
            char buf[256];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    std::filesystem::path folder_, modem_end_, test_end_;
    pid_t pid_ = 0;
    int fd_ = -1;
};

}  // namespace platform_test
