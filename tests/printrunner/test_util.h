#pragma once

// Scratch folders, file bytes and the PDF text of a printed job.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace printrunner_test {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "morva-print-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Output of a command (stdout), with its exit status.
inline std::string capture(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("popen failed");
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    int rc = ::pclose(p);
    if (status) *status = rc;
    return out;
}

inline std::string quoted(const fs::path& p) {
    std::string s = "'";
    for (char c : p.string()) {
        if (c == '\'')
            s += "'\\''";
        else
            s += c;
    }
    return s + "'";
}

// The text of a PDF as pdftotext reads it, page layout kept.
inline std::string pdf_text(const fs::path& pdf) {
    return capture("pdftotext -layout " + quoted(pdf) + " - 2>/dev/null");
}

// Text with every blank and control character removed: what pdftotext makes
// of the gaps between Hangul words varies, so only the characters are compared.
inline std::string words(const std::string& text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ') out += c;
    return out;
}

inline std::string pdf_words(const fs::path& pdf) { return words(pdf_text(pdf)); }

// A word of a PDF page as pdftotext places it, in points from the page's
// top-left corner.
struct PdfWord {
    int page = 0;  // from 1
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string text;
    double height() const { return y1 - y0; }
};

inline std::vector<PdfWord> pdf_word_boxes(const fs::path& pdf) {
    const std::string xml = capture("pdftotext -bbox " + quoted(pdf) + " - 2>/dev/null");
    auto attribute = [](const std::string& tag, const char* name) {
        const std::string key = std::string(" ") + name + "=\"";
        auto at = tag.find(key);
        return at == std::string::npos ? 0.0 : std::atof(tag.c_str() + at + key.size());
    };
    std::vector<PdfWord> words;
    int page = 0;
    for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        const std::size_t end = xml.find('>', at);
        if (end == std::string::npos) break;
        const std::string tag = xml.substr(at, end - at + 1);
        if (tag.starts_with("<page ")) {
            ++page;
        } else if (tag.starts_with("<word ")) {
            const std::size_t close = xml.find("</word>", end);
            if (close == std::string::npos) break;
            words.push_back({page, attribute(tag, "xMin"), attribute(tag, "yMin"),
                             attribute(tag, "xMax"), attribute(tag, "yMax"),
                             xml.substr(end + 1, close - end - 1)});
        }
    }
    return words;
}

inline int pdf_pages(const fs::path& pdf) {
    std::string info = capture("pdfinfo " + quoted(pdf) + " 2>/dev/null");
    auto at = info.find("Pages:");
    if (at == std::string::npos) return -1;
    return std::atoi(info.c_str() + at + 6);
}

}  // namespace printrunner_test
