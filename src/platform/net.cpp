/*
 * Runs blocking HTTP GET and FTP transfers through libcurl's easy interface and can put one on a
 * worker thread. A transfer makes its own Easy handle, sets the shared options, performs, and
 * turns the outcome into a NetResult through finish. Received HTTP bytes pass through on_body into
 * a Sink, which can end the transfer early, while FTP reads and writes stdio files directly. The
 * caller's cancel flag is polled by on_progress. NetJob owns such a flag, hands it to its work and
 * posts the result back as an event to the thread the job lives in.
 */
#include "platform/net.h"

#include <curl/curl.h>
#include <unistd.h>

#include <QMetaObject>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Global set-up has to precede the first handle and is not thread-safe in every build of the
// library, so call_once lets one thread run it while the others wait.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns one curl handle and the buffer for its error text. curl keeps the address of errbuf, so the
// object must stay in place until cleanup and cannot be copied. h is null when curl_easy_init
// failed, which callers test before setting options.
struct Easy {
    CURL* h = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    Easy() {
        global_init();
        h = curl_easy_init();
        if (h) curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    }
    ~Easy() {
        if (h) curl_easy_cleanup(h);
    }
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;
};

// curl calls this during a transfer, about once a second while nothing moves, and a non-zero
// return makes it abort. A null pointer means the transfer cannot be cancelled.
int on_progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* flag = static_cast<const std::atomic<bool>*>(cancel);
    return flag && flag->load() ? 1 : 0;
}

// What every transfer shares: no signals (we run on threads of our own),
// no redirects (a redirect could lead from https to plain http), the checks
// of the peer's certificate and name, the time limits and the cancel flag.
void common_options(Easy& e, std::chrono::milliseconds connect_timeout,
                    std::chrono::milliseconds timeout, const std::atomic<bool>* cancel,
                    const char* protocols) {
    curl_easy_setopt(e.h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e.h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e.h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e.h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e.h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
    curl_easy_setopt(e.h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // The progress callback is called only while this option is 0; without it the cancel flag
    // would go unread.
    curl_easy_setopt(e.h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e.h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(e.h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    // A proxy of the environment is never asked for the machine itself.
    std::string no_proxy = "localhost,127.0.0.1,::1";
    // Setting CURLOPT_NOPROXY replaces the environment's own list, so both spellings of the
    // variable are appended here. curl copies the string, so the local may go on return.
    for (const char* name : {"no_proxy", "NO_PROXY"})
        if (const char* v = std::getenv(name); v && *v) no_proxy += std::string(",") + v;
    curl_easy_setopt(e.h, CURLOPT_NOPROXY, no_proxy.c_str());
}

// Has to run while the handle lives, since the status and the error text come from it. The text in
// errbuf is preferred as the more specific; when curl left it empty, the general text for the code
// stands in.
NetResult finish(Easy& e, CURLcode rc, CURLINFO status_info = CURLINFO_RESPONSE_CODE) {
    NetResult r;
    r.code = static_cast<int>(rc);
    curl_easy_getinfo(e.h, status_info, &r.status);
    if (rc != CURLE_OK) r.error = e.errbuf[0] ? std::string(e.errbuf) : curl_easy_strerror(rc);
    return r;
}

NetResult refused(const std::string& why) {
    NetResult r;
    r.code = CURLE_UNSUPPORTED_PROTOCOL;
    r.error = why;
    return r;
}

// Only s is lowered, so prefix must be given in lower case.
bool starts_with_nocase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Where on_body puts its bytes. max is a soft stop that ends in success with full set, limit a
// hard one that fails with over set; 0 turns either off.
struct Sink {
    std::string* body;
    std::size_t max;
    std::size_t limit = 0;
    bool full = false;
    bool over = false;
};

// Returning anything but len makes curl stop with CURLE_WRITE_ERROR, and the flag set in the sink
// tells http_get why. With limit 100 and 90 bytes held, a chunk of 20 exceeds the remaining 10 and
// is refused whole.
std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t len = size * n;
    if (sink->limit != 0 && len > sink->limit - std::min(sink->limit, sink->body->size())) {
        sink->over = true;
        return 0;
    }
    if (sink->max == 0) {
        sink->body->append(data, len);
        return len;
    }
    // With max 10 and 4 bytes held, room is 6: a chunk of 10 is cut to 6 and stops the transfer,
    // while a chunk of exactly 6 is accepted and a later one finds no room. The subtraction cannot
    // wrap, as the body never grows past max.
    const std::size_t room = sink->max - sink->body->size();
    sink->body->append(data, std::min(room, len));
    if (sink->body->size() >= sink->max) {
        // Enough: stopping here makes the library report a write error,
        // which is taken as the success it is.
        sink->full = true;
        return len == room ? len : 0;
    }
    return len;
}

// "service/morvax/3/send/a b.dbf" with each segment percent-encoded.
std::string ftp_url(Easy& e, const std::string& host, const std::string& remote) {
    std::string url = "ftp://" + host + "/";
    // Slashes separate segments and stay as they are: "send/a b.dbf" becomes "send/a%20b.dbf". An
    // empty remote gives one empty segment.
    std::size_t start = 0;
    while (start <= remote.size()) {
        std::size_t end = remote.find('/', start);
        if (end == std::string::npos) end = remote.size();
        const std::string seg = remote.substr(start, end - start);
        char* esc = curl_easy_escape(e.h, seg.c_str(), static_cast<int>(seg.size()));
        url += esc ? esc : "";
        curl_free(esc);
        if (end < remote.size()) url += "/";
        start = end + 1;
    }
    return url;
}

void account_options(Easy& e, const FtpAccount& a) {
    common_options(e, a.connect_timeout, a.timeout, a.cancel, "ftp");
    // CURLUSESSL_ALL demands TLS for both the control and the data connection and fails the
    // transfer where the server does not offer it.
    curl_easy_setopt(e.h, CURLOPT_USE_SSL,
                     static_cast<long>(a.allow_plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(e.h, CURLOPT_USERNAME, a.user.c_str());
    curl_easy_setopt(e.h, CURLOPT_PASSWORD, a.password.c_str());
}

}  // namespace

NetResult http_get(const std::string& url, const HttpOptions& options) {
    const bool https = starts_with_nocase(url, "https://");
    if (!https && !(options.allow_plain && starts_with_nocase(url, "http://")))
        return refused("address refused: " + url);
    Easy e;
    if (!e.h) return refused("no transfer handle");
    common_options(e, options.connect_timeout, options.timeout, options.cancel,
                   options.allow_plain ? "http,https" : "https");
    std::string body;
    Sink sink{&body, options.max_bytes, options.limit_bytes};
    // Lets curl fail early when the server announces a larger size; on_body covers answers whose
    // size is not announced.
    if (options.limit_bytes != 0)
        curl_easy_setopt(e.h, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options.limit_bytes));
    curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e.h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &sink);
    CURLcode rc = curl_easy_perform(e.h);
    // The write error is read through the sink's flags, full first: once max bytes are in, the
    // transfer counts as a success even if a later chunk also broke the limit.
    if (rc == CURLE_WRITE_ERROR && sink.full) rc = CURLE_OK;
    if (rc == CURLE_WRITE_ERROR && sink.over) rc = CURLE_FILESIZE_EXCEEDED;
    NetResult r = finish(e, rc);
    if (rc == CURLE_FILESIZE_EXCEEDED)
        r.error = "the answer is larger than " + std::to_string(options.limit_bytes) + " bytes";
    // curl itself reports success for any completed reply. Redirects are not followed, so a 3xx
    // reply passes as ok with its own status and body.
    if (r.ok() && r.status >= 400) {
        r.code = CURLE_HTTP_RETURNED_ERROR;
        r.error = "HTTP status " + std::to_string(r.status);
    }
    if (r.ok()) r.body = std::move(body);
    return r;
}

NetResult ftp_put(const FtpAccount& account, const fs::path& local, const std::string& remote) {
    std::FILE* in = std::fopen(local.c_str(), "rb");
    if (!in) {
        NetResult r;
        r.code = CURLE_READ_ERROR;
        r.error = "cannot read " + local.string();
        return r;
    }
    std::error_code ec;
    const auto size = fs::file_size(local, ec);
    Easy e;
    if (!e.h) {
        std::fclose(in);
        return refused("no transfer handle");
    }
    account_options(e, account);
    const std::string url = ftp_url(e, account.host, remote);
    curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e.h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e.h, CURLOPT_READDATA, in);
    // When the size could not be read it is left unset, and curl reads until the end of the file.
    if (!ec) curl_easy_setopt(e.h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    // If entering a folder fails, curl creates it and tries to enter again, even if the creation
    // failed because another connection was quicker.
    curl_easy_setopt(e.h, CURLOPT_FTP_CREATE_MISSING_DIRS,
                     static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
    const CURLcode rc = curl_easy_perform(e.h);
    std::fclose(in);
    return finish(e, rc);
}

NetResult ftp_get(const FtpAccount& account, const std::string& remote, const fs::path& local) {
    std::random_device rd;
    // Staying in the target's folder keeps the later rename within one file system. For "x.dbf"
    // the name is like ".x.dbf.part4711".
    const fs::path part = local.parent_path() / ("." + local.filename().string() + ".part" +
                                                 std::to_string(rd() % 1000000));
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) {
        NetResult r;
        r.code = CURLE_WRITE_ERROR;
        r.error = "cannot write " + part.string();
        return r;
    }
    Easy e;
    if (!e.h) {
        std::fclose(out);
        std::error_code ec;
        fs::remove(part, ec);
        return refused("no transfer handle");
    }
    account_options(e, account);
    const std::string url = ftp_url(e, account.host, remote);
    curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e.h, CURLOPT_WRITEDATA, out);  // the default writer: fwrite
    NetResult r = finish(e, curl_easy_perform(e.h));
    // The file counts as received only once it is whole on the disk.
    bool written = std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
    // fclose stands first so that it runs even when the flush or sync failed.
    written = std::fclose(out) == 0 && written;
    std::error_code ec;
    if (r.ok() && !written) {
        r.code = CURLE_WRITE_ERROR;
        r.error = "cannot write " + part.string();
    }
    if (r.ok()) {
        fs::rename(part, local, ec);
        if (ec) {
            r.code = CURLE_WRITE_ERROR;
            r.error = ec.message();
        }
    }
    // Also covers a failed rename; after a successful one the temporary name no longer exists.
    if (!r.ok()) fs::remove(part, ec);
    return r;
}

// The thread starts in the body, once cancel_ and the other members it uses are constructed.
NetJob::NetJob(Work work, Done done, QObject* parent) : QObject(parent), done_(std::move(done)) {
    thread_ = std::thread([this, work = std::move(work)] {
        NetResult r = work(cancel_);
        // Queued to this object: dropped by Qt when the object goes first.
        QMetaObject::invokeMethod(
            this,
            [this, r = std::move(r)] {
                finished_ = true;
                // The callback may destroy the job, so a local copy keeps the callable alive while
                // it runs, and no member is touched after it.
                const Done done = done_;
                if (done) done(r);
            },
            Qt::QueuedConnection);
    });
}

// The join must finish before the members go, because the thread uses cancel_ and this until it
// has posted its result.
NetJob::~NetJob() {
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}

}  // namespace platform
