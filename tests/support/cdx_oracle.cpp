/*
 * Runs a small Perl script over an index file and turns the lines it prints into tag names or
 * (key, record number) pairs. Both public readers go through run(), which writes the script to a
 * temporary file, starts perl through the shell, gathers its output and throws if it fails. Keys
 * travel as hex, so that blanks, tabs and newlines inside them survive the splitting into lines.
 */
#include "support/cdx_oracle.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

namespace {

// Prints the tags, or every (recno, key as hex) of one tag.
const char* const kScript = R"PERL(
use strict; use warnings; use XBase::Index;
my ($file, $tag) = @ARGV;
if (!defined $tag) {
    my $i = XBase::Index->new($file, type => 'C') or die XBase::Index->errstr;
    print "$_\n" for $i->tags;
    exit 0;
}
my $idx = XBase::Index->new($file, tag => $tag, type => 'C') or die XBase::Index->errstr;
$idx->prepare_select;
while (my ($key, $recno) = $idx->fetch) { print $recno, "\t", unpack("H*", $key), "\n"; }
)PERL";

// Makes one shell word of s. A quote inside ends the quoted part, adds an escaped quote and opens
// a new one: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The walker script and its error output, in files of their own for one
// run of the oracle and removed after it (a forked test process that ends
// without destructors leaves nothing either).
struct ScriptFiles {
    std::filesystem::path script;
    std::filesystem::path err;
    ScriptFiles() {
        // The process id keeps forked test processes apart, the counter the runs within one
        // process.
        static int runs = 0;
        const std::string stem = "cdx_oracle_" + std::to_string(::getpid()) + "_" +
                                 std::to_string(++runs);
        script = std::filesystem::temp_directory_path() / (stem + ".pl");
        err = std::filesystem::temp_directory_path() / (stem + ".err");
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before perl opens it.
        std::ofstream(script) << kScript;
    }
    ~ScriptFiles() {
        // With an error code remove() reports failure instead of throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove(script, ec);
        std::filesystem::remove(err, ec);
    }
};

// args goes into the command as it stands, so callers must quote each part.
std::vector<std::string> run(const std::string& args) {
    const ScriptFiles files;
    const std::string err = files.err.string();
    std::string cmd = "perl " + quote(files.script.string()) + " " + args + " 2>" + quote(err);
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) throw std::runtime_error("cannot start perl");
    std::vector<std::string> lines;
    std::string line;
    char buf[4096];
    std::size_t n;
    // A block may end in the middle of a line; line carries the beginning over to the next block.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            if (buf[i] == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += buf[i];
            }
        }
    }
    // Waits for the child to end, so its error output is complete when read below.
    int status = ::pclose(f);
    if (status != 0) {
        std::ifstream in(err);
        std::string why((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        throw std::runtime_error("XBase::Index failed: " + cmd + ": " + why);
    }
    return lines;
}

// Two digits make one byte: "4142" gives "AB".
std::string unhex(const std::string& h) {
    std::string out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    }
    return out;
}

}  // namespace

bool perl_xbase_available() {
    // The result is kept, so perl is tried only once per process.
    static const bool ok = std::system("perl -MXBase::Index -e 1 >/dev/null 2>&1") == 0;
    return ok;
}

std::vector<std::string> perl_cdx_tags(const std::filesystem::path& cdx) {
    return run(quote(cdx.string()));
}

std::vector<std::pair<std::string, std::uint32_t>> perl_cdx_walk(const std::filesystem::path& cdx,
                                                                 const std::string& tag) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (const auto& line : run(quote(cdx.string()) + " " + quote(tag))) {
        auto tab = line.find('\t');
        if (tab == std::string::npos)
            throw std::runtime_error("bad line from XBase::Index: " + line);
        // The line "7", tab, "4142" becomes the pair ("AB", 7).
        out.emplace_back(unhex(line.substr(tab + 1)),
                         static_cast<std::uint32_t>(std::stoul(line.substr(0, tab))));
    }
    return out;
}

}  // namespace testsupport
