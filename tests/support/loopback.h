#pragma once

// Real peers on loopback for the transfer tests: a python3 server (from
// /usr/bin/python3, where Debian's modules load) started for one test, which
// prints its port on its first line, and the scripts of the two servers the
// tests use.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class PyServer {
public:
    PyServer(const char* script, std::vector<std::string> args);
    ~PyServer();
    PyServer(const PyServer&) = delete;
    PyServer& operator=(const PyServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Answers every GET with the bytes of <dir>/answer (status from <dir>/status,
// 200 when absent) and appends the path and query to <dir>/queries; while
// <dir>/hang exists it holds the answer back. argv: dir [certificate key]
// (with both, HTTPS).
extern const char* const http_server_script;

// http_server_script serving from a folder of its own (made when missing):
// what it answers, whether it holds the answer back, what it was asked.
class FolderHttpServer {
public:
    explicit FolderHttpServer(const std::filesystem::path& dir);
    ~FolderHttpServer();  // lets a held request go first
    FolderHttpServer(const FolderHttpServer&) = delete;
    FolderHttpServer& operator=(const FolderHttpServer&) = delete;

    bool running() const { return server_->running(); }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string address(const std::string& path) const {
        return "http://" + server_->host() + path;
    }
    // The bytes and status of every answer from now on.
    void serve(const std::string& bytes, int status = 200) const;
    void hang(bool on) const;
    // The path and query of each request, in order.
    std::vector<std::string> queries() const;

private:
    std::filesystem::path dir_;
    std::unique_ptr<PyServer> server_;
};

// One FTP account, plain FTP. argv: home user password.
extern const char* const ftp_server_script;

// A package as the servers answer it, made by the archive library's own
// writer: `format` "zip" or "tar.gz". A member is a name as it stands
// ("../x" and "/x" included) with its bytes, or a symbolic link to
// `link_to` when that is set.
struct ArchiveMember {
    std::string name;
    std::string bytes;
    std::string link_to = {};
};
std::string make_archive(const std::string& format, const std::vector<ArchiveMember>& members);

// The lines of a text file, without their line ends; none when it is missing.
std::vector<std::string> lines_of(const std::filesystem::path& file);

}  // namespace testsupport
