/*
 * Checks that programs start with their arguments intact and that only web and mail addresses
 * reach the desktop browser. Programs are real processes, observed through the file they write,
 * while the browser is replaced by a recorder registered as Qt's URL handler. The handlers are
 * global to the process and have to be taken out again before the recorder goes.
 */
#include "platform/programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <thread>

#include "test_folders.h"
#include "xbase/error.h"

namespace {

namespace fs = std::filesystem;
using platform_test::read_bytes;
using platform_test::TempFolder;
using platform_test::write_bytes;

// Turns the exception into its code so that a case fits on one line. 0 means that the program was
// started.
int start_error(const fs::path& program) {
    try {
        platform::start_program(program, {"x"});
    } catch (const xbase::Error& e) {
        return e.code();
    }
    return 0;
}

TEST(StartProgramTest, ProgramThatCannotStartRaises1405) {
    TempFolder folder;
    const fs::path plain = folder.path() / "plain.exe";
    write_bytes(plain, "#!/bin/sh\necho not runnable\n");
    ::chmod(plain.c_str(), 0644);
    EXPECT_EQ(start_error(folder.path() / "missing.exe"), xbase::errc::program_not_started);
    // The file has a proper script line but mode 0644, so only the missing execute permission
    // stands in the way.
    EXPECT_EQ(start_error(plain), xbase::errc::program_not_started);
    EXPECT_EQ(start_error(folder.path()), xbase::errc::program_not_started);
    EXPECT_EQ(start_error(""), xbase::errc::program_not_started);
}

TEST(StartProgramTest, ArgumentsReachTheProgramUnchanged) {
    TempFolder folder;
    // The helper program is looked up beside the running test binary, so the test does not depend
    // on the current folder.
    const fs::path echo = fs::read_symlink("/proc/self/exe").parent_path() / "platform_argv_echo";
    ASSERT_TRUE(fs::exists(echo)) << echo;
    const fs::path out = folder.path() / "args.out";
    const std::vector<std::string> args = {
        "two words",     "say \"hi\" 'there'",     "a;b", "$(touch made)",
        "`touch made`",  "c:\\my files\\book.xls", "",    "*",
        "급식 *.dbf > x"};
    // The helper's first argument is the file it writes to. The arguments under test follow.
    std::vector<std::string> all = {out.string()};
    all.insert(all.end(), args.begin(), args.end());

    // The scratch folder is the working folder, so a shell that carried out "touch made" would
    // leave the file exactly where the last check looks.
    platform::start_program(echo, all, folder.path());

    // The call does not wait for the program to end, so the test polls for the output for up to 10
    // seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(out)) << "the program did not run";
    std::string expected;
    // A NUL ends each argument, so the empty one still shows as a NUL of its own and blanks cannot
    // blur where an argument ends.
    for (const auto& a : args) expected += a + '\0';
    EXPECT_EQ(read_bytes(out), expected);
    EXPECT_FALSE(fs::exists(folder.path() / "made"));
}

// Takes the place of the desktop browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    // Qt calls this slot by the name given to setUrlHandler, so renaming it means changing that
    // text too.
    void open(const QUrl& url) { opened << url.toString(); }
};

TEST(OpenUrlTest, HandsWebAndMailAddressesToTheBrowserOnly) {
    platform_test::application();
    UrlRecorder recorder;
    // The schemes to be refused get the recorder as well. One that slipped through would be
    // recorded and fail the comparison instead of opening something on the desktop. "c" is there
    // because "c:\windows" reads as a URL with that scheme.
    for (const char* scheme : {"http", "https", "ftp", "mailto", "file", "javascript", "c"}) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    EXPECT_TRUE(platform::open_url("www.morva.example/information/appuplist.aspx?para1=4"));
    EXPECT_TRUE(platform::open_url(" https://morva.example/a?b=c "));
    EXPECT_TRUE(platform::open_url("mailto:order@supplier.example"));
    EXPECT_TRUE(platform::open_url("ftp://morva.example/ftp/manual/morva95/help.exe"));
    for (const char* refused : {"", "file:///bin/sh", "javascript:alert(1)",
                                "c:\\windows\\notepad.exe", "/bin/sh", "http://", "http:///x"}) {
        EXPECT_FALSE(platform::open_url(refused)) << refused;
    }
    EXPECT_EQ(recorder.opened,
              (QStringList{"http://www.morva.example/information/appuplist.aspx?para1=4",
                           "https://morva.example/a?b=c", "mailto:order@supplier.example",
                           "ftp://morva.example/ftp/manual/morva95/help.exe"}));
    // The recorder is a local object, so the handlers must not outlive this function.
    for (const char* scheme : {"http", "https", "ftp", "mailto", "file", "javascript", "c"}) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
}

}  // namespace

#include "programs_test.moc"
