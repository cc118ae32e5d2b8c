#pragma once

// The shared procedures every screen calls: localised texts, configuration
// records, and one row of a table layout under construction.

#include <optional>
#include <string>
#include <string_view>

#include "xbase/table.h"

namespace core {

// Sets row n (from 1) of a field array the caller has sized to the number of
// fields. A row outside the array is refused.
void mkdbf(xbase::Structure& fields, int n, std::string_view name, char type, int width,
           int decimals = 0);

// The localised text of screen + keyword (the whole keyword, up to its 20
// bytes) from the open `ldefine`; the row is appended with both defaults the
// first time it is asked for. Without a language the English default comes
// back; with `ldefine` closed, the default of the language (trailing blanks
// cut), and nothing is stored. All texts are CP949 bytes.
std::string changedefine(std::string_view screen, std::string_view keyword,
                         std::string_view english, std::string_view local,
                         std::optional<std::string_view> language = std::nullopt);

// model + modelid (20 bytes each) of the first `lconfig` row whose key begins
// with id1 (2 bytes) + device (20 bytes) + id2 (as given); the row is
// appended with the defaults when missing. With `lconfig` closed the two
// defaults come back joined, unpadded. `lconfig` stays selected on the row.
std::string changeconfig(std::string_view id1, std::string_view device, std::string_view id2,
                         std::string_view model, std::string_view modelid);

// Puts the message-box buttons into the running language (clanguage): OK and
// Cancel from ldefine, the others built in. Called whenever the language is
// chosen, once ldefine is open.
void use_language_captions();

// The 27-byte key prefix of an `lconfig` look-up: id1 and device cut or
// padded to 2 and 20 bytes, then id2 as given.
std::string lconfig_key(std::string_view id1, std::string_view device, std::string_view id2 = {});

}  // namespace core
