// A program for the toolbar's launch tests: writes how many arguments it was
// given and each of them, ended by a zero byte, into the file named as
// itself with ".out" added; the file appears whole (written beside, then
// renamed).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    const std::string target = std::string(self, static_cast<std::size_t>(n)) + ".out";
    const std::string temp = target + ".part";
    {
        std::ofstream out(temp, std::ios::binary);
        out << (argc - 1);
        out.put('\0');
        for (int i = 1; i < argc; ++i) {
            out << argv[i];
            out.put('\0');
        }
        if (!out) return 1;
    }
    return std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : 1;
}
