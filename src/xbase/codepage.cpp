#include "xbase/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace xbase {

namespace {

// One converter of each direction per thread, opened on first use: opening
// one costs far more than most of the short texts it converts.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

bool ascii_only(std::string_view in) {
    for (char c : in)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Converts with iconv, replacing what cannot be converted: a byte that does
// not start a valid sequence is skipped and `bad` is written in its place.
// Plain ASCII is the same in both code pages and is given back as it is.
std::string convert(const Converter& converter, bool from_utf8, std::string_view in,
                    std::string_view bad) {
    if (ascii_only(in)) return std::string(in);
    if (!converter.ok()) throw std::runtime_error("iconv: no converter");
    iconv_t cd = converter.get();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh start, whatever came before
    std::string out;
    out.reserve(in.size() * 2);
    char buf[1024];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (truncated sequence): skip one input unit.
            size_t skip = 1;
            if (from_utf8) {
                unsigned char c = static_cast<unsigned char>(*src);
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (skip > left) skip = left;
            }
            src += skip;
            left -= skip;
            out.append(bad);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace

std::string to_cp949(std::string_view utf8) {
    thread_local const Converter to("CP949", "UTF-8");
    return convert(to, true, utf8, "?");
}

std::string from_cp949(std::string_view cp949) {
    thread_local const Converter from("UTF-8", "CP949");
    return convert(from, false, cp949, "\xEF\xBF\xBD");
}

const std::string& K(const char* utf8_literal) {
    // Kept by text, so that the same pointer holding another text later (a
    // buffer, a temporary's c_str()) never gets the first text's bytes; the
    // pointer only makes the usual call, a literal, quick to find.
    struct Seen {
        std::string utf8;
        const std::string* stored;
    };
    static std::mutex mu;
    static std::unordered_map<std::string, std::string> by_text;
    static std::unordered_map<const char*, Seen> by_pointer;
    std::lock_guard<std::mutex> lock(mu);
    auto seen = by_pointer.find(utf8_literal);
    if (seen != by_pointer.end() && seen->second.utf8 == utf8_literal) return *seen->second.stored;
    std::string text(utf8_literal);
    auto it = by_text.find(text);
    if (it == by_text.end()) it = by_text.emplace(text, to_cp949(text)).first;
    by_pointer[utf8_literal] = Seen{std::move(text), &it->second};
    return it->second;
}

// Walks characters from the start: a lead byte with a byte after it is one
// two-byte character. A cut never keeps a lead byte without its trail.
std::size_t safe_cut_length(std::string_view s, std::size_t n) {
    if (n >= s.size()) return s.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t len = (is_lead_byte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
        if (i + len > n) break;
        i += len;
    }
    return i;
}

std::string cut_bytes(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, safe_cut_length(s, n)));
}

std::string pad_bytes(std::string_view s, std::size_t n) {
    std::string out = cut_bytes(s, n);
    out.resize(n, ' ');
    return out;
}

namespace {
constexpr char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = fold(c);
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

std::string_view rtrim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

std::string_view ltrim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) { return ltrim(rtrim(s)); }

}  // namespace xbase
