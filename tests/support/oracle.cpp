/*
 * Runs outside DBF readers as child processes and turns their standard output into lines a test
 * can compare. The functions build on each other: run_program spawns and collects, run_checked
 * turns a nonzero status into an exception, run_python puts the interpreter in front, and the dump
 * functions supply the script or command line. The dbfread and Perl scripts bring values to the
 * common form before printing, while pgdbf's output is only cut down to its COPY rows.
 */
#include "support/oracle.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/scratch.h"

extern char** environ;

namespace testsupport {

namespace {

// Unlike a split that waits for the newline, getline also keeps a last line without one: "a\nb"
// gives two lines, and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The shared form of a value (see oracle.h), written in each script's language.
const char* kPythonHelpers = R"PY(
import sys
def cell(v, ftype='C'):
    if v is None:
        return 'None'
    if isinstance(v, bool):
        return '=' + ('T' if v else 'F')
    if isinstance(v, (bytes, bytearray)):
        b = bytes(v)
    elif isinstance(v, str):
        b = (v.rstrip(' ') if ftype == 'C' else v).encode('cp949')
    else:
        b = str(v).encode('ascii')
    if all(32 <= c < 127 for c in b):
        return '=' + b.decode('ascii')
    return 'x' + b.hex()
)PY";

}  // namespace

std::string hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    // unsigned char keeps bytes above 127 from becoming negative indexes: 0xB0 gives d[11] and
    // d[0], so "b0".
    for (unsigned char c : bytes) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

// Output goes to files rather than pipes, so a child that writes a lot to both streams cannot
// block on a full pipe while the parent sits in waitpid. The files are read before `dir` goes out
// of scope and removes them.
RunResult run_program(const std::vector<std::string>& argv) {
    RunResult r;
    ScratchDir dir;
    auto out_path = dir / "stdout", err_path = dir / "stderr";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // A program that reads its standard input gets end of file at once instead of waiting on the
    // terminal.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawnp returns the error number itself. The status keeps its initial -1 here, so
    // run_checked throws for a program that did not start too.
    if (rc != 0) {
        r.err = "cannot start " + argv[0];
        return r;
    }
    int status = 0;
    // waitpid also returns -1 when a signal interrupts it, hence the retry.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // Death by signal is mapped as shells do it: SIGKILL, number 9, gives 137, so it never looks
    // like success.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

std::string run_checked(const std::vector<std::string>& argv) {
    RunResult r = run_program(argv);
    if (r.status != 0)
        throw std::runtime_error(argv[0] + " failed (" + std::to_string(r.status) + "): " + r.err);
    return r.out;
}

std::string system_python() {
    const char* p = std::getenv("MORVA_PYTHON");
    // An empty MORVA_PYTHON counts as unset.
    return p && *p ? p : "/usr/bin/python3";
}

// A name with a slash is tested as a path and PATH is not consulted. Empty PATH entries, which a
// shell takes as the current folder, are skipped.
bool have_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream in(path ? path : "");
    std::string dir;
    while (std::getline(in, dir, ':'))
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// With -c, Python puts "-c" in sys.argv[0], so the first of `args` is sys.argv[1].
std::string run_python(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {system_python(), "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_checked(argv);
}

// The script reads the row count, header length and row length from the raw header to find each
// row's flag byte. With a header of 97 bytes and rows of 15, the flag of row 2 is at 97 + 2 * 15 =
// 127. Flags " ", "*", " " then draw from the live, the deleted and again the live list, which
// restores file order.
std::vector<std::string> dbfread_dump(const std::filesystem::path& dbf) {
    std::string script = std::string(kPythonHelpers) + R"PY(
import dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp949', load=True)
print('cp=%02x' % t.header.language_driver)
# dbfread lists live and deleted rows apart; put them back in file order.
import struct
with open(sys.argv[1], 'rb') as f:
    data = f.read()
hl, rl = struct.unpack('<HH', data[8:12])
n = struct.unpack('<I', data[4:8])[0]
live = iter(t.records); dead = iter(t.deleted)
for i in range(n):
    flag = data[hl + i * rl:hl + i * rl + 1]
    if flag == b'*':
        r = next(dead); mark = '*'
    else:
        r = next(live); mark = ' '
    print(mark + ''.join('\t' + cell(r[f.name], f.type) for f in t.fields))
)PY";
    return lines_of(run_python(script, {dbf.string()}));
}

// A record that cannot be read makes the script die, which gives a nonzero exit and so an
// exception here rather than a shortened dump.
std::vector<std::string> perl_xbase_dump(const std::filesystem::path& dbf) {
    const std::string script = R"PL(
use strict; use warnings; use XBase;
my $t = XBase->new(name => $ARGV[0]) or die XBase->errstr;
my @types = $t->field_types;
for my $i (0 .. $t->last_record) {
    my ($del, @v) = $t->get_record($i);
    die $t->errstr unless defined $del;
    my $line = $del ? '*' : ' ';
    for my $k (0 .. $#v) {
        my $v = $v[$k];
        if (!defined $v) { $line .= "\tNone"; next; }
        $v =~ s/ +$// if $types[$k] eq 'C';
        if ($v =~ /^[\x20-\x7e]*$/) { $line .= "\t=$v"; } else { $line .= "\tx" . unpack('H*', $v); }
    }
    print "$line\n";
}
)PL";
    return lines_of(run_checked({"perl", "-e", script, dbf.string()}));
}

std::vector<std::string> pgdbf_rows(const std::filesystem::path& dbf,
                                    const std::filesystem::path& fpt) {
    std::vector<std::string> argv = {"pgdbf", "-P", "-s", "CP949"};
    if (!fpt.empty()) {
        argv.push_back("-m");
        argv.push_back(fpt.string());
    }
    argv.push_back(dbf.string());
    std::vector<std::string> out;
    bool in_copy = false;
    for (const auto& line : lines_of(run_checked(argv))) {
        // Everything up to and including the COPY ... FROM STDIN line is skipped, and the line
        // "\." ends the data. Output without a COPY line gives no rows.
        if (!in_copy) {
            if (line.find("COPY ") != std::string::npos &&
                line.find("FROM STDIN") != std::string::npos)
                in_copy = true;
            continue;
        }
        if (line == "\\.") break;
        out.push_back(line);
    }
    return out;
}

}  // namespace testsupport
