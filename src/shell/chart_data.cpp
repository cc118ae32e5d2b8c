/*
 * Turns rows of the current table into three parallel series and their point labels. current_chart
 * picks the builder by the work area's alias, feeds it the label text from the globals and
 * replaces the builder's fixed caption with one in the running language. Both builders start at
 * the top of the table and leave its cursor where reading stopped, so a caller that needs its old
 * row must keep it.
 */
#include "shell/chart_data.h"

#include "core/globals.h"
#include "core/utility.h"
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
    // Running out of labels gives empty texts rather than an error, so a short label text cannot
    // stop a chart from being built.
    std::string next() { return at_ < all_.size() ? all_[at_++] : std::string(); }

private:
    std::vector<std::string> all_;
    std::size_t at_ = 0;
};

// The window's caption in the running language, as UTF-8.
std::string chart_caption(std::string_view keyword, std::string_view english, const char* korean) {
    return xbase::from_cp949(xbase::rtrim(
        core::changedefine("graph", keyword, english, xbase::K(korean), core::g().clanguage)));
}

}  // namespace

std::vector<std::string> split_labels(std::string_view text) {
    std::vector<std::string> out;
    // The loop ends when nothing is left after a ";", so "a;b;" gives two labels, while an empty
    // text between two separators is kept: "a;;b" gives "a", "" and "b".
    while (!text.empty()) {
        const auto end = text.find(';');
        out.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// The limits differ in kind: exactly 5 still gives 100, but exactly 50 gives 1. A recommended
// value of 0, as from a missing row, gives 100.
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
        // Row 1 is passed over; row 2 goes to index 0, row 3 to index 1 and row 4 to index 2, the
        // order of the series above.
        if (row >= 2) {
            for (int r = 1; r <= 9; ++r)
                rows[static_cast<std::size_t>(row - 2)][static_cast<std::size_t>(r - 1)] =
                    xbase::parse_val(t.str("name" + std::to_string(r)));
        }
        ++row;
        t.skip();
    }
    Labels next(labels);
    std::array<std::string, 9> whole;
    std::array<int, 9> factors{};
    for (std::size_t r = 0; r < 9; ++r) {
        // The factor comes from the recommended row alone and is applied to all three series, so
        // their proportions hold. With 1.2 recommended and 0.9 for the day, the factor is 100 and
        // the points are drawn at 120 and 90.
        factors[r] = nutrient_factor(rows[1][r]);
        for (std::size_t s = 0; s < 3; ++s) c.series[s].values.push_back(rows[s][r] * factors[r]);
        whole[r] = next.next();
    }
    c.labels = scaled_labels(whole, factors);
    return c;
}

std::vector<std::string> scaled_labels(const std::array<std::string, 9>& labels,
                                       const std::array<int, 9>& factors) {
    // The text each point shows before its factor: cut when scaled.
    std::array<std::string, 9> shown;
    // In CP949 a Korean syllable takes two bytes, so 4 bytes keep two syllables.
    for (std::size_t r = 0; r < 9; ++r)
        shown[r] = factors[r] != 1 ? xbase::cut_bytes(labels[r], 4) : labels[r];
    std::vector<std::string> out;
    for (std::size_t r = 0; r < 9; ++r) {
        std::string text = shown[r];
        if (factors[r] != 1) {
            // A cut that would read as another nutrient ("비타민B1" and
            // "비타민B2" both "비타") keeps the whole label.
            for (std::size_t o = 0; o < 9; ++o)
                if (o != r && shown[o] == text && labels[o] != labels[r]) text = labels[r];
            text += "*" + std::to_string(factors[r]);
        }
        out.push_back(text);
    }
    return out;
}

ChartData stock_chart(xbase::Table& t, std::string_view labels, std::string_view key) {
    ChartData c;
    c.kind = ChartData::Kind::stock;
    c.caption = "InputOutput " + xbase::from_cp949(xbase::rtrim(key));
    c.series = {ChartSeries{"재고", {}}, ChartSeries{"입고", {}}, ChartSeries{"출고", {}}};
    Labels next(labels);
    // The first label is the number of points, not a text to show: "2;01;02;" asks for two points
    // labelled "01" and "02". A count of zero or less, or a text that reads as 0, gives a chart
    // without points.
    const double wanted = xbase::parse_val(next.next());
    const auto points = wanted > 0 ? static_cast<std::size_t>(wanted) : 0;
    t.go_top();
    while (!t.eof() && c.labels.size() < points) {
        const double input = t.num("input");
        const double output = t.num("output");
        // The drawn stock is the balance after the row's movements: 10 in stock, 5 received and 3
        // issued give 12.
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
    ChartData c;
    // areas.current() is asked for inside the matching branches, so having no fitting table open
    // simply returns the empty chart.
    if (alias == "sfdbf27") {
        c = nutrient_chart(areas.current(), gl.tdir(5));
        c.caption = chart_caption("form-caption", "View of Calories", "영양 그래프");
    } else if (alias == "sfdbf43") {
        c = stock_chart(areas.current(), gl.tdir(5), gl.tdir(4));
        c.caption = chart_caption("form-caption2", "InputOutput", "입출고") + " " +
                    xbase::from_cp949(xbase::rtrim(gl.tdir(4)));
    }
    return c;
}

}  // namespace shell
