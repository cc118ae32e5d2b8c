#pragma once

// Code page conversions at the widget edge: stored text is CP949 bytes,
// widgets hold QString. Widths count CP949 bytes.

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// CP949 bytes -> QString (broken bytes become U+FFFD).
QString to_qstring(std::string_view cp949);
// QString -> CP949 bytes (characters CP949 cannot hold become '?').
std::string from_qstring(const QString& text);
// The text's length in CP949 bytes.
std::size_t cp949_length(const QString& text);
// The longest leading part of the text that fits in `bytes` CP949 bytes
// without splitting a character.
QString cut_to_bytes(const QString& text, std::size_t bytes);
// A stored field for display: trailing blanks cut.
QString field_text(std::string_view cp949);
// The text as a stored field of `width` bytes: cut and blank-padded.
std::string to_field(const QString& text, std::size_t width);

}  // namespace platform
