// HTTP GET and FTP against real servers on loopback: a small HTTP server
// that records each query, the same behind TLS with a certificate nobody
// vouches for, and an FTP server with one account and a home folder.

#include "platform/net.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/loopback.h"
#include "test_folders.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform_test::read_bytes;
using platform_test::TempFolder;
using platform_test::write_bytes;

using testsupport::lines_of;
using testsupport::PyServer;
const char* const http_script = testsupport::http_server_script;
const char* const ftp_script = testsupport::ftp_server_script;

// Each test gets its own server, and the folder dir is the channel between the two: the test puts
// files such as answer, status or hang there to steer the replies, and reads the recorded requests
// from queries. dir is declared before server, so the server is destroyed first, while its folder
// still exists.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_bytes(dir.path() / "answer", "Upseq;17;text;");
        server = std::make_unique<PyServer>(http_script, std::vector<std::string>{dir.path()});
        // Port 0 means the server did not start. A skip raised in SetUp also keeps the test body
        // from running.
        if (server->port() == 0) GTEST_SKIP() << "no python3 HTTP server on loopback";
    }
    std::string url(const std::string& query) const { return "http://" + server->host() + query; }
    std::vector<std::string> queries() const { return lines_of(dir.path() / "queries"); }

    TempFolder dir;
    std::unique_ptr<PyServer> server;
};

TEST_F(HttpTest, GetsTheAnswerAndTheServerSeesTheQuery) {
    platform::HttpOptions o;
    // This server speaks plain http, which http_get refuses unless the option is set.
    o.allow_plain = true;
    const auto r = platform::http_get(url("/information/appuplist.aspx?para1=4&para2=0"), o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "Upseq;17;text;");
    // Comparing the whole list shows both that the query arrived unchanged and that it was sent
    // just once.
    EXPECT_EQ(queries(), std::vector<std::string>{"/information/appuplist.aspx?para1=4&para2=0"});
}

TEST_F(HttpTest, StopsAfterTheBytesAskedForAndCountsThatAsSuccess) {
    // The answer is 308 bytes long, so max_bytes cuts it inside the run of x and the tail never
    // reaches the body.
    std::string big(300, 'x');
    big += ";1;tail;";
    write_bytes(dir.path() / "answer", big);
    platform::HttpOptions o;
    o.allow_plain = true;
    o.max_bytes = 256;
    const auto r = platform::http_get(url("/a"), o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, std::string(256, 'x'));
}

TEST_F(HttpTest, AnAnswerOverTheLimitFailsAndKeepsNothing) {
    write_bytes(dir.path() / "answer", std::string(300, 'x'));
    platform::HttpOptions o;
    o.allow_plain = true;
    // Unlike max_bytes, limit_bytes turns a longer answer into an error. The bound is inclusive:
    // 300 bytes fail against 299 and pass against 300.
    o.limit_bytes = 299;
    const auto over = platform::http_get(url("/a"), o);
    EXPECT_FALSE(over.ok());
    // 63 is libcurl's CURLE_FILESIZE_EXCEEDED.
    EXPECT_EQ(over.code, 63);
    EXPECT_TRUE(over.body.empty());
    EXPECT_EQ(over.error, "the answer is larger than 299 bytes");
    o.limit_bytes = 300;
    const auto whole = platform::http_get(url("/a"), o);
    ASSERT_TRUE(whole.ok()) << whole.error;
    EXPECT_EQ(whole.body, std::string(300, 'x'));
}

TEST_F(HttpTest, RefusesPlainAndForeignSchemesAndReportsServerErrors) {
    // Plain http only where allowed: refused before any connection.
    const auto plain = platform::http_get(url("/plain"));
    EXPECT_FALSE(plain.ok());
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://x/"}) {
        platform::HttpOptions o;
        // Plain transfer is allowed here so that a refusal can only come from the scheme.
        o.allow_plain = true;
        EXPECT_FALSE(platform::http_get(address, o).ok()) << address;
    }
    EXPECT_TRUE(queries().empty());

    // The answer file is still in place, so the empty body below shows that the text of an error
    // page is not handed on as data, while the status is kept.
    write_bytes(dir.path() / "status", "500");
    platform::HttpOptions o;
    o.allow_plain = true;
    const auto error_page = platform::http_get(url("/e"), o);
    EXPECT_FALSE(error_page.ok());
    EXPECT_EQ(error_page.status, 500);
    EXPECT_TRUE(error_page.body.empty());
}

TEST_F(HttpTest, AJobAnswersOnTheEventLoopAndACancelledOneNeverAnswers) {
    // The application object must exist first: the answer is delivered by its event loop, and the
    // callback asks it for its thread.
    platform_test::application();
    platform::HttpOptions o;
    o.allow_plain = true;
    const std::string address = url("/job");
    bool same_thread = false;
    std::string body;
    // The first function does the transfer and gets the cancel flag, which it must pass on to
    // http_get, or a running transfer could not be stopped. The second receives the result.
    auto job = std::make_unique<platform::NetJob>(
        [&](const std::atomic<bool>& cancel) {
            platform::HttpOptions mine = o;
            mine.cancel = &cancel;
            return platform::http_get(address, mine);
        },
        [&](const platform::NetResult& r) {
            same_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
            body = r.body;
        });
    QElapsedTimer t;
    // The loop has to process events itself, since no exec() runs here. The limit of ten seconds
    // turns a lost answer into a failure instead of an endless wait.
    t.start();
    while (!job->finished() && t.elapsed() < 10000) QCoreApplication::processEvents();
    EXPECT_TRUE(job->finished());
    EXPECT_TRUE(same_thread);
    EXPECT_EQ(body, "Upseq;17;text;");

    // A server that never answers: the job goes at once, its callback never runs.
    write_bytes(dir.path() / "hang", "");
    bool called = false;
    auto hung = std::make_unique<platform::NetJob>(
        [&](const std::atomic<bool>& cancel) {
            platform::HttpOptions mine = o;
            mine.cancel = &cancel;
            return platform::http_get(url("/hang"), mine);
        },
        [&](const platform::NetResult&) { called = true; });
    // The first job left one recorded query, so a second one means that the hung request has
    // reached the server. Destroying the job earlier might only test a transfer that had not
    // begun.
    t.restart();
    while (queries().size() < 2 && t.elapsed() < 5000) QThread::msleep(20);
    t.restart();
    // Destroying the job cancels it. The server will not answer, so a reset that waited for the
    // transfer would break the time bound below.
    hung.reset();
    EXPECT_LT(t.elapsed(), 3000);
    // Gives an answer that was already queued its chance to run, otherwise the check below would
    // pass without proving anything.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(HttpsTest, ACertificateNobodyVouchesForIsRefused) {
    TempFolder dir;
    write_bytes(dir.path() / "answer", "Upseq;17;text;");
    const fs::path cert = dir.path() / "c.pem", key = dir.path() / "k.pem";
    // The certificate is self-signed, so no authority stands behind it. With -nodes the key is
    // stored without a passphrase and can be loaded unattended.
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
        " -keyout '" +
        key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl could not make a certificate";
    PyServer server(http_script, {dir.path(), cert, key});
    if (server.port() == 0) GTEST_SKIP() << "no python3 HTTPS server on loopback";
    const auto r = platform::http_get("https://" + server.host() + "/x");
    EXPECT_EQ(r.code, CURLE_PEER_FAILED_VERIFICATION) << r.error;
    EXPECT_TRUE(r.body.empty());
    // The handshake fails before a request is sent, so the server has recorded no query.
    EXPECT_FALSE(fs::exists(dir.path() / "queries"));
}

// home() is the folder the server serves and local() stands for the client's side; both lie in the
// same temporary folder, so tests can inspect either end directly.
class FtpTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home());
        server = std::make_unique<PyServer>(ftp_script,
                                            std::vector<std::string>{home(), "support", "s3cret"});
        if (server->port() == 0) GTEST_SKIP() << "no pyftpdlib FTP server on loopback";
        // User and password must be the same as those given to the server above, or each login
        // fails.
        account.host = server->host();
        account.user = "support";
        account.password = "s3cret";
        account.allow_plain = true;
    }
    fs::path home() const { return dir.path() / "home"; }
    fs::path local() const { return dir.path() / "local"; }
    // local() must exist by now, because directory_iterator throws on a missing folder.
    std::vector<fs::path> local_files() const {
        std::vector<fs::path> v;
        for (const auto& e : fs::directory_iterator(local())) v.push_back(e.path().filename());
        return v;
    }

    TempFolder dir;
    std::unique_ptr<PyServer> server;
    platform::FtpAccount account;
};

TEST_F(FtpTest, PutCreatesTheRemoteFoldersAndGetReplacesTheFileWhole) {
    std::string content;
    // 7 has no factor in common with 256, so the content runs through every byte value, CR, LF and
    // zero among them. A transfer in text mode, or one that stops at a zero byte, would change it.
    for (int i = 0; i < 200000; ++i) content += static_cast<char>(i * 7);
    write_bytes(local() / "sfdbf5.dbf", content);
    const auto put =
        platform::ftp_put(account, local() / "sfdbf5.dbf", "service/morvax/3/send/sfdbf5.dbf");
    ASSERT_TRUE(put.ok()) << put.error;
    // Compared inside EXPECT_TRUE so that a failure does not print 200000 bytes.
    EXPECT_TRUE(read_bytes(home() / "service/morvax/3/send/sfdbf5.dbf") == content);

    // The blank in the name checks that the remote path is encoded properly for the URL.
    write_bytes(home() / "service/morvax/3/reci/a b.dbf", "fetched");
    write_bytes(local() / "a b.dbf", "old");
    const auto get =
        platform::ftp_get(account, "service/morvax/3/reci/a b.dbf", local() / "a b.dbf");
    ASSERT_TRUE(get.ok()) << get.error;
    EXPECT_EQ(read_bytes(local() / "a b.dbf"), "fetched");
    // No temporary left beside it.
    EXPECT_EQ(local_files().size(), 2u);
}

TEST_F(FtpTest, AFailedFetchLeavesTheLocalFileAndNoTemporary) {
    write_bytes(local() / "keep.dbf", "mine");
    const auto missing =
        platform::ftp_get(account, "service/morvax/1/reci/keep.dbf", local() / "keep.dbf");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(read_bytes(local() / "keep.dbf"), "mine");
    EXPECT_EQ(local_files(), std::vector<fs::path>{"keep.dbf"});

    // The remote file exists now, so only the wrong password can make the next fetch fail, and its
    // different content would show if anything reached the local file.
    write_bytes(home() / "service/morvax/1/reci/keep.dbf", "theirs");
    platform::FtpAccount wrong = account;
    wrong.password = "nope";
    const auto refused =
        platform::ftp_get(wrong, "service/morvax/1/reci/keep.dbf", local() / "keep.dbf");
    EXPECT_EQ(refused.code, CURLE_LOGIN_DENIED) << refused.error;
    EXPECT_EQ(read_bytes(local() / "keep.dbf"), "mine");
    EXPECT_EQ(local_files(), std::vector<fs::path>{"keep.dbf"});
}

TEST_F(FtpTest, WithoutTheSettingFtpMustRunOverTls) {
    write_bytes(local() / "x.dbf", "x");
    platform::FtpAccount secure = account;
    // The test server offers no TLS, so the transfer must stop instead of falling back to plain
    // FTP. The missing remote folder below shows that nothing was created before the refusal.
    secure.allow_plain = false;
    const auto r = platform::ftp_put(secure, local() / "x.dbf", "service/morvax/1/send/x.dbf");
    EXPECT_EQ(r.code, CURLE_USE_SSL_FAILED) << r.error;
    EXPECT_FALSE(fs::exists(home() / "service"));
}

}  // namespace
