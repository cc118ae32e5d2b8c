#include "support/loopback.h"

#include <archive.h>
#include <archive_entry.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/scratch.h"

extern char** environ;

namespace testsupport {

// A failed pipe, a failed spawn or a child that ends before printing leaves port_ at 0, so callers
// must check running() before using the port.
PyServer::PyServer(const char* script, std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> all{"python3", "-c", script};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers borrow the buffers of `all`, so it must be complete before this loop and
    // outlive the spawn.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, "/usr/bin/python3", &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    // With the parent's write end closed, a child that dies early gives end of file and ends the
    // loop at once. A silent one is given up after 10 seconds without a byte.
    pollfd p{out[0], POLLIN, 0};
    char c;
    while (pid_ > 0 && ::poll(&p, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    port_ = std::atoi(line.c_str());
}

PyServer::~PyServer() {
    // The guard matters: kill with a pid of -1 would signal every process the user may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// The port is bound before it is printed, so a client may connect as soon as the constructor
// returns. A request is logged before the wait on hang, so a held one already shows in queries,
// and the body is read after the wait, so serve() can still change it.
const char* const http_server_script = R"PY(
import sys, os, time, ssl, http.server
d = sys.argv[1]
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(d, 'queries'), 'a') as f:
            f.write(self.path + '\n')
        while os.path.exists(os.path.join(d, 'hang')):
            time.sleep(0.05)
        body = open(os.path.join(d, 'answer'), 'rb').read()
        sp = os.path.join(d, 'status')
        self.send_response(int(open(sp).read()) if os.path.exists(sp) else 200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a):
        pass
http.server.ThreadingHTTPServer.daemon_threads = True
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
if len(sys.argv) > 3:
    c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    c.load_cert_chain(sys.argv[2], sys.argv[3])
    s.socket = c.wrap_socket(s.socket, server_side=True)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";

// The short auth_failed_timeout keeps a refused login from delaying the test.
const char* const ftp_server_script = R"PY(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
a = DummyAuthorizer()
a.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm='elradfmwMT')
FTPHandler.authorizer = a
FTPHandler.auth_failed_timeout = 0.01
s = FTPServer(('127.0.0.1', 0), FTPHandler)
print(s.address[1], flush=True)
s.serve_forever()
)PY";

std::string make_archive(const std::string& format, const std::vector<ArchiveMember>& members) {
    archive* a = archive_write_new();
    if (format == "zip") {
        archive_write_set_format_zip(a);
    } else {
        archive_write_set_format_pax_restricted(a);
        archive_write_add_filter_gzip(a);
    }
    // The writer fills this fixed buffer of 4194304 bytes (1 << 22), so the finished archive has
    // to fit in it.
    std::string out(std::size_t{1} << 22, '\0');
    std::size_t used = 0;
    if (archive_write_open_memory(a, out.data(), out.size(), &used) != ARCHIVE_OK) {
        archive_write_free(a);
        throw std::runtime_error("archive_write_open_memory failed");
    }
    for (const auto& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_perm(e, 0644);
        archive_entry_set_mtime(e, 1052265600, 0);
        if (m.link_to.empty()) {
            archive_entry_set_filetype(e, AE_IFREG);
            // The size has to be known before the header is written, because the header carries it
            // ahead of the data.
            archive_entry_set_size(e, static_cast<la_int64_t>(m.bytes.size()));
        } else {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, m.link_to.c_str());
            archive_entry_set_size(e, 0);
        }
        archive_write_header(a, e);
        if (m.link_to.empty() && !m.bytes.empty())
            archive_write_data(a, m.bytes.data(), m.bytes.size());
        archive_entry_free(e);
    }
    // Closing writes out the archive's end and whatever the gzip filter still holds, so `used` is
    // final only from here on.
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    return out;
}

FolderHttpServer::FolderHttpServer(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::create_directories(dir);
    // The script opens the answer file on every GET, so one must exist before the server starts.
    serve("");
    server_ =
        std::make_unique<PyServer>(http_server_script, std::vector<std::string>{dir.string()});
}

FolderHttpServer::~FolderHttpServer() { hang(false); }

void FolderHttpServer::serve(const std::string& bytes, int status) const {
    write_file(dir_ / "answer", bytes);
    write_file(dir_ / "status", std::to_string(status));
}

void FolderHttpServer::hang(bool on) const {
    if (on) {
        write_file(dir_ / "hang", "");
    } else {
        // The error_code form does not throw, which the destructor relies on when it calls
        // hang(false).
        std::error_code ec;
        std::filesystem::remove(dir_ / "hang", ec);
    }
}

std::vector<std::string> FolderHttpServer::queries() const { return lines_of(dir_ / "queries"); }

// Only text ended by a newline counts as a line: "a\nb" gives just "a", so a request line still
// being written is left out.
std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> out;
    std::string line;
    for (char c : all) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return out;
}

}  // namespace testsupport
