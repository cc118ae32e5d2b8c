#pragma once

// The stored code page is CP949 (Korean). Stored text stays as CP949 bytes
// everywhere in the domain code; these helpers convert at the edges and keep
// byte widths honest.

#include <cstddef>
#include <string>
#include <string_view>

namespace xbase {

// A byte that starts a two-byte CP949 character.
constexpr bool is_lead_byte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// UTF-8 -> CP949. Characters CP949 cannot hold become '?'.
std::string to_cp949(std::string_view utf8);
// CP949 -> UTF-8. A broken byte sequence becomes U+FFFD.
std::string from_cp949(std::string_view cp949);

// The CP949 bytes of a UTF-8 literal, converted once and cached for the
// life of the process: K("급식") is the stored form of that word. The cache
// goes by the text, so a buffer whose text changes is converted anew.
const std::string& K(const char* utf8_literal);

// Length in bytes a cut may keep so that no double-byte character is split:
// the largest n' <= n such that bytes [0, n') end on a character boundary.
std::size_t safe_cut_length(std::string_view s, std::size_t n);
// Cut to at most n bytes without splitting a double-byte character.
std::string cut_bytes(std::string_view s, std::size_t n);
// Cut as above, then pad with blanks to exactly n bytes (a half character
// that does not fit is replaced by a blank).
std::string pad_bytes(std::string_view s, std::size_t n);
// ASCII letters folded to lower case, every other byte kept as it is: for
// names of fields, tables, tags and keys. Folding CP949 bytes would change
// trail bytes that look like letters.
std::string ascii_lower(std::string_view s);
bool ascii_iequals(std::string_view a, std::string_view b);

// Blanks (and NUL bytes) removed from the right / left / both ends.
std::string_view rtrim(std::string_view s);
std::string_view ltrim(std::string_view s);
std::string_view trim(std::string_view s);

}  // namespace xbase
