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

// The walker script, written once per test process and removed with the
// error file when the process ends.
struct ScriptFile {
    std::filesystem::path path;
    ScriptFile()
        : path(std::filesystem::temp_directory_path() /
               ("cdx_oracle_" + std::to_string(::getpid()) + ".pl")) {
        std::ofstream(path) << kScript;
    }
    ~ScriptFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::filesystem::remove(path.string() + ".err", ec);
    }
};

const std::filesystem::path& script_path() {
    static const ScriptFile file;
    return file.path;
}

std::vector<std::string> run(const std::string& args) {
    std::string err = script_path().string() + ".err";
    std::string cmd = "perl " + quote(script_path().string()) + " " + args + " 2>" + quote(err);
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) throw std::runtime_error("cannot start perl");
    std::vector<std::string> lines;
    std::string line;
    char buf[4096];
    std::size_t n;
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
    int status = ::pclose(f);
    if (status != 0) {
        std::ifstream in(err);
        std::string why((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        throw std::runtime_error("XBase::Index failed: " + cmd + ": " + why);
    }
    return lines;
}

std::string unhex(const std::string& h) {
    std::string out;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
        out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    }
    return out;
}

}  // namespace

bool perl_xbase_available() {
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
        out.emplace_back(unhex(line.substr(tab + 1)),
                         static_cast<std::uint32_t>(std::stoul(line.substr(0, tab))));
    }
    return out;
}

}  // namespace testsupport
