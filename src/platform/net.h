#pragma once

// HTTP GET and FTP transfers. Secure by default: https with the peer's
// certificate and host name checked, FTP only over TLS (explicit, AUTH TLS)
// with the same checks. Plain http and plain FTP are taken only where the
// caller allows them (a setting of the installation, or a test on loopback).
//
// The calls block; NetJob runs one on a thread of its own and hands the
// result back on the thread of the event loop, so that no window waits.

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace platform {

// What a transfer came to. `code` is 0 on success, otherwise the transfer
// library's error number (never 0 on failure); `status` is the last HTTP or
// FTP reply code seen; `error` a readable line for a log or a message.
struct NetResult {
    int code = 0;
    long status = 0;
    std::string body;  // http_get: what was received (at most max_bytes)
    std::string error;
    bool ok() const { return code == 0; }
};

struct HttpOptions {
    // Connection and whole-transfer limits.
    std::chrono::milliseconds connect_timeout{5000};
    std::chrono::milliseconds timeout{15000};
    // Receiving stops, successfully, once this many bytes are in; 0: all.
    std::size_t max_bytes = 0;
    // More than this many bytes fail the transfer (the library's error 63,
    // "file too large") and nothing is kept; 0: no limit.
    std::size_t limit_bytes = 0;
    bool allow_plain = false;  // "http://" accepted
    // Set from another thread: the transfer stops with an error soon after.
    const std::atomic<bool>* cancel = nullptr;
};

// GET of `url` ("https://host[:port]/path?query"). A reply of 400 or above is
// a failure. An address of any other scheme is refused without a connection.
NetResult http_get(const std::string& url, const HttpOptions& options = {});

// An FTP account. `host` may carry ":port". The password lives only here,
// in memory, for as long as the caller keeps it.
struct FtpAccount {
    std::string host;
    std::string user;
    std::string password;
    bool allow_plain = false;  // no TLS
    std::chrono::milliseconds connect_timeout{10000};
    std::chrono::milliseconds timeout{120000};
    const std::atomic<bool>* cancel = nullptr;
};

// Sends the local file to `remote` (a path below the account's home folder,
// "/"-separated), creating the remote folders that are missing.
NetResult ftp_put(const FtpAccount& account, const std::filesystem::path& local,
                  const std::string& remote);
// Fetches `remote` into `local`. The file is written under a temporary name
// in the same folder and renamed over `local` only when the transfer has
// completed; a failed or cancelled transfer leaves `local` as it was.
NetResult ftp_get(const FtpAccount& account, const std::string& remote,
                  const std::filesystem::path& local);

// One transfer on a thread of its own. `done` runs on the thread that owns
// the job (the event loop's), after the transfer; it does not run when the
// job is destroyed first. Destroying the job cancels a running transfer and
// waits for its thread (a cancelled transfer ends within a second or so).
class NetJob : public QObject {
    Q_OBJECT
public:
    using Work = std::function<NetResult(const std::atomic<bool>& cancel)>;
    using Done = std::function<void(const NetResult&)>;
    NetJob(Work work, Done done, QObject* parent = nullptr);
    ~NetJob() override;
    NetJob(const NetJob&) = delete;
    NetJob& operator=(const NetJob&) = delete;

    bool finished() const { return finished_; }

private:
    Done done_;
    std::atomic<bool> cancel_{false};
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace platform
