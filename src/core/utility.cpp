/*
 * Looks up localised texts and configuration records in two tables, adding a row with the caller's
 * defaults when a key is missing, so the tables fill up as screens ask. Both look-ups work on the
 * global work areas and leave their table selected and standing on the row found or added. The
 * button captions are built on the text look-up.
 */
#include "core/utility.h"

#include "core/globals.h"
#include "platform/dialogs.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace core {

using xbase::pad_bytes;
using xbase::rtrim;

std::string lconfig_key(std::string_view id1, std::string_view device, std::string_view id2) {
    // id2 stays unpadded so that it can be a partial key. With id1 "A", the key is "A" and one
    // blank, then 20 bytes of device, so id2 starts after byte 22.
    return pad_bytes(id1, 2) + pad_bytes(device, 20) + std::string(id2);
}

std::string changedefine(std::string_view screen, std::string_view keyword,
                         std::string_view english, std::string_view local,
                         std::optional<std::string_view> language) {
    auto& areas = xbase::WorkAreas::global();
    xbase::Table* t = areas.find("ldefine");
    if (!t) {
        // Nothing stored to read: what a new row of the two defaults would
        // give, so that a start before ldefine is open speaks as every
        // later one.
        if (language) {
            if (!language->starts_with("english") && !rtrim(local).empty())
                return std::string(rtrim(local));
            if (!rtrim(english).empty()) return std::string(rtrim(english));
        }
        // Reached without a language, or when the defaults that could serve are blank; this one
        // keeps its trailing blanks.
        return std::string(english);
    }
    areas.select("ldefine");
    if (t->order() != "ldefine") t->set_order("ldefine");
    // The whole keyword: a longer keyword that begins with it is another text.
    if (!t->seek(pad_bytes(screen, 20) + pad_bytes(keyword, 20))) {
        t->append_blank();
        t->replace("screen", screen);
        t->replace("keyword", keyword);
        t->replace("english", english);
        t->replace("local", local);
    }
    // Reads the row back even when it was just appended, so a stored text wins over the caller's
    // default. A blank local text falls back to the stored English one.
    if (language) {
        std::string stored_local(rtrim(t->str("local")));
        std::string stored_english(rtrim(t->str("english")));
        if (!language->starts_with("english") && !stored_local.empty()) return stored_local;
        if (!stored_english.empty()) return stored_english;
    }
    return std::string(english);
}

std::string changeconfig(std::string_view id1, std::string_view device, std::string_view id2,
                         std::string_view model, std::string_view modelid) {
    auto& areas = xbase::WorkAreas::global();
    xbase::Table* t = areas.find("lconfig");
    if (!t) return std::string(model) + std::string(modelid);
    areas.select("lconfig");
    if (t->order() != "lc") t->set_order("lc");
    if (!t->seek(lconfig_key(id1, device, id2))) {
        t->append_blank();
        t->replace("id1", id1);
        t->replace("device", device);
        t->replace("id2", id2);
        t->replace("model", model);
        t->replace("modelid", modelid);
    }
    // Both fields come back at full width, so modelid starts at a fixed offset; the closed-table
    // return above joins "ab" and "c" as plain "abc".
    return t->str("model") + t->str("modelid");
}

void use_language_captions() {
    const std::string& lang = g().clanguage;
    auto captions = lang == "english" ? platform::english_button_captions()
                                      : platform::korean_button_captions();
    // The look-up works in CP949, so its result is trimmed of field padding before it is converted
    // for the dialogs.
    captions.ok =
        xbase::from_cp949(rtrim(changedefine("common", "ok", "OK", xbase::K("확인"), lang)));
    captions.cancel = xbase::from_cp949(
        rtrim(changedefine("common", "cancel", "Cancel", xbase::K("취소"), lang)));
    platform::set_button_captions(captions);
}

}  // namespace core
