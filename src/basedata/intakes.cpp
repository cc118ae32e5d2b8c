#include "basedata/intakes.h"

#include <algorithm>

#include "basedata/nutrition_standard.h"
#include "platform/paths.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/workareas.h"

namespace basedata {

using xbase::Table;

double vitamin_d_default(std::string_view name) {
    return name.find(xbase::K("직원")) != std::string_view::npos ? 66.66 : 133.33;
}

std::size_t apply_vitamin_d_default(Table& t) {
    const int vd = t.field_index("vd");
    if (vd < 0) return 0;
    const int name = t.field_index("foodstuffs");
    const bool at_end = t.eof();
    const std::uint32_t at = t.recno();
    // Record by record: writing into the order being walked would move the walk.
    std::size_t written = 0;
    const std::uint32_t n = t.record_count();
    for (std::uint32_t r = 1; r <= n; ++r) {
        t.go(r);
        if (t.num(vd) != 0) continue;
        t.replace(vd, vitamin_d_default(name >= 0 ? t.str(name) : std::string()));
        ++written;
    }
    t.go(at_end ? t.record_count() + 1 : at);
    return written;
}

std::filesystem::path intake_path(std::string_view base_folder, std::string_view standard) {
    return platform::join_checked(platform::host_path(base_folder),
                                  intake_table(standard) + ".dbf");
}

Table& open_intakes(std::string_view base_folder, std::string_view standard,
                    std::string_view alias) {
    auto& areas = xbase::WorkAreas::global();
    const std::string selected = areas.current_alias();
    const auto path = intake_path(base_folder, standard);
    Table& t = areas.use(path.parent_path(), path.filename().string(), alias,
                         xbase::OpenMode::shared, intake_tag);
    t.go_top();
    if (!selected.empty() && areas.used(selected)) areas.select(selected);
    return t;
}

std::vector<GridColumn> intake_columns(const std::vector<Nutrient>& list, const Table& shown) {
    std::vector<GridColumn> columns = column_mapping(list, shown);
    if (columns.size() > static_cast<std::size_t>(intake_field_count)) {
        columns.resize(static_cast<std::size_t>(intake_field_count));
        // A longer table's list row 40 would land on column 44: it shows its
        // own field there, as a 44-field table does.
        const int last = intake_field_count - 1;
        columns.back() = {last, xbase::ascii_lower(shown.field(last).name)};
    }
    return columns;
}

bool replacedata(Table& target, const Table& source) {
    if (target.eof() || source.eof()) return false;
    const int last = std::min<int>(intake_field_count, static_cast<int>(target.fields().size()));
    struct Pair {
        int to, from;
    };
    // The fields are taken in order up to the first the source lacks: those
    // before it are copied, then the missing one is reported.
    std::vector<Pair> pairs;
    std::string missing;
    for (int i = first_nutrient_field - 1; i < last; ++i) {
        const std::string& name = target.field(i).name;
        const int j = source.field_index(name);
        if (j < 0) {
            missing = xbase::ascii_lower(name);
            break;
        }
        pairs.push_back({i, j});
    }
    const std::uint32_t row = target.recno();
    std::vector<std::string> before;
    before.reserve(pairs.size());
    for (const Pair& p : pairs) before.push_back(target.str(p.to));
    try {
        for (const Pair& p : pairs) {
            target.go(row);
            target.replace(p.to, source.str(p.from));
        }
    } catch (...) {
        // Half a row of one category and half of another would be worse than
        // either: the row goes back to what it held.
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            target.go(row);
            target.replace(pairs[k].to, before[k]);
        }
        target.go(row);
        throw;
    }
    target.go(row);
    if (!missing.empty())
        throw xbase::Error(xbase::errc::field_not_found,
                           "Variable '" + missing + "' is not found in " +
                               source.path().filename().string() + ".");
    return true;
}

}  // namespace basedata
