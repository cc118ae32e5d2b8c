/*
 * Turns catalogue entries into the values handed to the core look-ups. device_name chooses a
 * record's name by its kind, config_value joins that name with the defaults for the language and
 * calls changeconfig, and localised does the same for an ldefine row through changedefine. Names
 * and defaults are UTF-8 in the catalogue and become CP949 before core sees them.
 */
#include "datastore/config_records.h"
#include "core/utility.h"
#include "xbase/codepage.h"

namespace datastore {

namespace {

std::string_view pick(std::string_view ko, std::string_view en, std::string_view language) {
    return language.starts_with("english") ? en : ko;
}

}  // namespace

std::string device_name(const DeviceName& name, std::string_view language) {
    switch (name.kind) {
        case NameKind::localised:
            return core::changedefine(xbase::to_cp949(name.screen), xbase::to_cp949(name.keyword),
                                       xbase::to_cp949(name.english), xbase::to_cp949(name.korean),
                                       language);
        case NameKind::item:
            return xbase::to_cp949(pick(name.korean, name.english, language));
        case NameKind::fixed:
        case NameKind::word:
            return xbase::to_cp949(name.korean);
    }
    return {};
}

std::string config_value(const ConfigRecordDef& rec, std::string_view language,
                         std::optional<std::string_view> id2) {
    // A given id2 wins even when it is an empty string; only nullopt selects the record's own id2.
    return core::changeconfig(rec.id1, device_name(rec.device, language),
                               id2 ? *id2 : std::string_view(rec.id2), default_model(rec, language),
                               default_modelid(rec, language));
}

std::string localised(const LdefineRow& row, std::string_view language) {
    return core::changedefine(xbase::to_cp949(row.screen), xbase::to_cp949(row.keyword),
                               xbase::to_cp949(row.english), xbase::to_cp949(row.local), language);
}

}  // namespace datastore
