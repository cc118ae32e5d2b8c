/*
 * Converts between widget text and CP949 bytes by way of UTF-8 strings, and measures, cuts and
 * pads by CP949 width rather than by QString length.
 */
#include "platform/qtext.h"

#include "xbase/codepage.h"

namespace platform {

QString to_qstring(std::string_view cp949) {
    return QString::fromStdString(xbase::from_cp949(cp949));
}

std::string from_qstring(const QString& text) { return xbase::to_cp949(text.toStdString()); }

std::size_t cp949_length(const QString& text) { return from_qstring(text).size(); }

// Walks the text itself rather than cutting converted bytes, so that
// characters CP949 cannot hold survive the cut.
QString cut_to_bytes(const QString& text, std::size_t bytes) {
    std::size_t used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is one character and is taken whole, so a cut never leaves half of it.
        const qsizetype width = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(end, width);
        const std::size_t size = one.at(0).unicode() < 0x80 ? 1 : from_qstring(one).size();
        // With a limit of 3, "a가나" uses 1 + 2 bytes and stops before the third character, giving
        // "a가".
        if (used + size > bytes) break;
        used += size;
        end += width;
    }
    return text.left(end);
}

QString field_text(std::string_view cp949) { return to_qstring(xbase::rtrim(cp949)); }

std::string to_field(const QString& text, std::size_t width) {
    return xbase::pad_bytes(from_qstring(text), width);
}

}  // namespace platform
