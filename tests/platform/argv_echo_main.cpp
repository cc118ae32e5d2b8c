// Writes each argument after the first, ended by a zero byte, into the file
// named by the first; the file appears whole (written beside, then renamed).
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string target = argv[1];
    const std::string temp = target + ".part";
    {
        std::ofstream out(temp, std::ios::binary);
        for (int i = 2; i < argc; ++i) {
            out << argv[i];
            out.put('\0');
        }
        if (!out) return 1;
    }
    return std::rename(temp.c_str(), target.c_str()) == 0 ? 0 : 1;
}
