#include "shell/chart_data.h"

#include "core/globals.h"
#include "xbase/codepage.h"
#include "xbase/numeric.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace shell {

namespace {

// Takes labels from the front, one per point; missing ones are empty.
class Labels {
public:
    explicit Labels(std::string_view text) : all_(split_labels(text)) {}
    std::string next() { return at_ < all_.size() ? all_[at_++] : std::string(); }

private:
    std::vector<std::string> all_;
    std::size_t at_ = 0;
};

}  // namespace

std::vector<std::string> split_labels(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        const auto end = text.find(';');
        out.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

int nutrient_factor(double recommended) {
    if (recommended <= 5) return 100;
    if (recommended < 50) return 10;
    return 1;
}

ChartData nutrient_chart(xbase::Table& t, std::string_view labels) {
    ChartData c;
    c.kind = ChartData::Kind::nutrients;
    c.caption = "View of Calories";
    c.series = {ChartSeries{"전체", {}}, ChartSeries{"권장", {}}, ChartSeries{"식품", {}}};
    // Rows 2, 3 and 4 of the table: the day, the recommended intake, the
    // current foodstuff. A short table leaves its missing rows at 0.
    std::array<std::array<double, 9>, 3> rows{};
    t.go_top();
    int row = 1;
    while (!t.eof() && row <= 4) {
        if (row >= 2) {
            for (int r = 1; r <= 9; ++r)
                rows[static_cast<std::size_t>(row - 2)][static_cast<std::size_t>(r - 1)] =
                    xbase::parse_val(t.str("name" + std::to_string(r)));
        }
        ++row;
        t.skip();
    }
    Labels next(labels);
    for (std::size_t r = 0; r < 9; ++r) {
        const int factor = nutrient_factor(rows[1][r]);
        for (std::size_t s = 0; s < 3; ++s) c.series[s].values.push_back(rows[s][r] * factor);
        std::string label = next.next();
        if (factor != 1) label = xbase::cut_bytes(label, 4) + "*" + std::to_string(factor);
        c.labels.push_back(label);
    }
    return c;
}

ChartData stock_chart(xbase::Table& t, std::string_view labels, std::string_view key) {
    ChartData c;
    c.kind = ChartData::Kind::stock;
    c.caption = "InputOutput " + xbase::from_cp949(xbase::rtrim(key));
    c.series = {ChartSeries{"재고", {}}, ChartSeries{"입고", {}}, ChartSeries{"출고", {}}};
    Labels next(labels);
    const double wanted = xbase::parse_val(next.next());
    const auto points = wanted > 0 ? static_cast<std::size_t>(wanted) : 0;
    t.go_top();
    while (!t.eof() && c.labels.size() < points) {
        const double input = t.num("input");
        const double output = t.num("output");
        c.series[0].values.push_back(t.num("stock") + input - output);
        c.series[1].values.push_back(input);
        c.series[2].values.push_back(output);
        c.labels.push_back(next.next());
        t.skip();
    }
    return c;
}

ChartData current_chart() {
    auto& areas = xbase::WorkAreas::global();
    const std::string alias = xbase::ascii_lower(areas.current_alias());
    const auto& gl = core::g();
    if (alias == "sfdbf27") return nutrient_chart(areas.current(), gl.tdir(5));
    if (alias == "sfdbf43") return stock_chart(areas.current(), gl.tdir(5), gl.tdir(4));
    return {};
}

}  // namespace shell
