#pragma once

// What the chart window draws, read from the table that is current when it
// is shown: the cost sheet's nutrients of the day against the recommended
// intake (`sfdbf27`), or the order sheet editor's stock, receipts and issues
// of one foodstuff over its days (`sfdbf43`). Point labels come from
// tdir(5), texts each ended by ";".

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {
class Table;
}

namespace shell {

struct ChartSeries {
    std::string name;  // UTF-8
    std::vector<double> values;
};

struct ChartData {
    enum class Kind { none, nutrients, stock };
    Kind kind = Kind::none;
    std::string caption;              // UTF-8; empty for no chart
    std::vector<std::string> labels;  // one per point, CP949
    std::array<ChartSeries, 3> series;
};

// The labels of a text "a;b;c;": each taken from the front up to its ";"; a
// last text without ";" counts too.
std::vector<std::string> split_labels(std::string_view text);

// How much a nutrient is enlarged so that small amounts show beside large
// ones, from its recommended value: 100 up to 5, 10 below 50, else 1.
int nutrient_factor(double recommended);

// The labels of the nine nutrient points (CP949): a scaled point's label
// is cut to 4 bytes and followed by "*" and its factor, except where the cut
// would show the same text as another nutrient's point: that label stays
// whole, so that no two nutrients read alike.
std::vector<std::string> scaled_labels(const std::array<std::string, 9>& labels,
                                       const std::array<int, 9>& factors);

// The nutrient chart of `sfdbf27` (rows 2, 3 and 4 from the top, fields
// name1 to name9 read as numbers), its labels from scaled_labels.
ChartData nutrient_chart(xbase::Table& sfdbf27, std::string_view labels);
// The stock chart of `sfdbf43` (its rows from the top in its order): as
// many points as the first label says, never more than the table has rows.
ChartData stock_chart(xbase::Table& sfdbf43, std::string_view labels, std::string_view key);
// The chart of the current work area by its alias, from tdir(5) and
// tdir(4), captioned in the running language (ldefine screen "graph");
// Kind::none for any other table or none.
ChartData current_chart();

}  // namespace shell
