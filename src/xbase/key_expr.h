#pragma once

// Key expressions of index tags. The system's tags are all ascending
// concatenations of character fields ("id1+device+id2"); their keys are the
// raw field bytes, compared as bytes in the code page's order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"

namespace xbase {

constexpr int max_key_length = 240;

class KeyExpr {
public:
    struct Part {
        std::string name;  // as stored in the field list
        int offset = 0;    // inside the record
        int width = 0;
    };

    // Parses `text` against a table's fields. Raises Error(index_expression)
    // for an empty text, an unknown or non-character field, anything that is
    // not a field name, or a key longer than 240 bytes.
    static KeyExpr parse(std::string_view text, const std::vector<FieldInfo>& fields);
    // The same without raising: nullopt where parse() would fail.
    static std::optional<KeyExpr> try_parse(std::string_view text,
                                            const std::vector<FieldInfo>& fields);

    const std::string& text() const { return text_; }
    int length() const { return length_; }
    const std::vector<Part>& parts() const { return parts_; }

    // The key of a record of the table the expression was parsed against
    // (deletion flag at offset 0). Bytes a short record lacks read as blanks.
    std::string evaluate(std::string_view record) const;
    // The key built from the fields of the same names in another table's
    // record; a field the other table lacks gives blanks of its width, and a
    // wider or narrower field is cut or padded to the width.
    std::string evaluate_by_name(const std::vector<FieldInfo>& other_fields,
                                 std::string_view other_record) const;

private:
    std::string text_;
    std::vector<Part> parts_;
    int length_ = 0;
};

}  // namespace xbase
