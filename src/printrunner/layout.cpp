/*
 * Finds a report's JSON layout file and turns it into a Layout of bands, groups and items.
 * load_layout reads the bytes that parse_layout walks: each band goes through parse_band, its
 * items through parse_item, and their values and conditions through parse_source. There is no
 * shared state; a description of the current place is handed down as `what`, and the first error
 * found ends the parse with an exception that carries it. Many missing or wrongly typed values
 * fall back to defaults instead, as Qt's JSON conversions do.
 */
#include "printrunner/layout.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "platform/paths.h"
#include "xbase/error.h"
#include "xbase/table.h"

namespace printrunner {

namespace {

// Being noreturn, it lets callers treat the code after a failed check as unreachable. With the
// places added by parse_layout a message reads like "list.json detail: line needs [x1, y1, x2,
// y2]".
[[noreturn]] void bad(const std::string& what, const std::string& why) {
    throw xbase::Error(xbase::errc::invalid_argument, what + ": " + why);
}

// A missing key or a value that is not a string gives an empty string, which callers use as "not
// given".
std::string utf8(const QJsonValue& v) { return v.toString().toStdString(); }

// An empty family and a size of 0 mean "not given". Bold and italic are assigned only when their
// key exists, so otherwise the defaults of FontSpec stand.
FontSpec parse_font(const QJsonValue& v) {
    FontSpec f;
    if (!v.isObject()) return f;
    QJsonObject o = v.toObject();
    f.family = utf8(o.value("family"));
    f.size = o.value("size").toDouble(0);
    if (o.contains("bold")) f.bold = o.value("bold").toBool();
    if (o.contains("italic")) f.italic = o.value("italic").toBool();
    return f;
}

// The keys are tried in a fixed order and the first one present wins: an object with both "text"
// and "field" is a text. With none of them the Source comes back untouched, and the callers reject
// it by testing for SourceKind::none.
Source parse_source(const QJsonObject& o, const std::string& what) {
    Source s;
    if (o.contains("text")) {
        s.kind = SourceKind::text;
        s.text = utf8(o.value("text"));
    } else if (o.contains("field")) {
        s.kind = SourceKind::field;
        s.text = utf8(o.value("field"));
    } else if (o.contains("pdata")) {
        QJsonArray a = o.value("pdata").toArray();
        if (a.size() != 2) bad(what, "pdata needs [row, column]");
        s.kind = SourceKind::pdata;
        // toInt gives 0 for anything but a whole number, so [2.5, 1] or ["2", 1] fails the range
        // check below.
        s.row = a.at(0).toInt();
        s.col = a.at(1).toInt();
        if (s.row < 1 || s.row > 11 || s.col < 1 || s.col > 15)
            bad(what, "pdata cell out of range");
    } else if (o.contains("ldata")) {
        // The presence of the key is enough here, as for "rows" below; its value is not read.
        s.kind = SourceKind::ldata;
    } else if (o.contains("page")) {
        QString p = o.value("page").toString();
        if (p == "number")
            s.kind = SourceKind::page_number;
        else if (p == "count")
            s.kind = SourceKind::page_count;
        else
            bad(what, "page must be \"number\" or \"count\"");
    } else if (o.contains("sum")) {
        s.kind = SourceKind::sum;
        s.text = utf8(o.value("sum"));
    } else if (o.contains("rows")) {
        s.kind = SourceKind::rows;
    }
    return s;
}

// A missing condition gives a default Source, while null, or an object without a known key, is an
// error. A misspelt key therefore cannot pass as "no condition".
Source parse_condition(const QJsonValue& v, const std::string& what) {
    if (v.isUndefined()) return {};
    if (!v.isObject()) bad(what, "when/unless must be an object");
    Source s = parse_source(v.toObject(), what);
    if (s.kind == SourceKind::none) bad(what, "when/unless names no value");
    return s;
}

// An element that is not a number counts as 0. Callers check the array's size first, because at()
// needs a valid index.
double num(const QJsonArray& a, int i) { return a.at(i).toDouble(); }

// The kind follows from the keys: "line" is looked for first, then "box", and anything else must
// be a text cell. Lines and boxes return early, so keys such as "font" or "align" have no effect
// on them.
Item parse_item(const QJsonValue& v, const std::string& what) {
    if (!v.isObject()) bad(what, "an item must be an object");
    QJsonObject o = v.toObject();
    Item it;
    it.pen = o.value("width").toDouble(0.2);
    if (o.contains("line")) {
        QJsonArray a = o.value("line").toArray();
        if (a.size() != 4) bad(what, "line needs [x1, y1, x2, y2]");
        it.kind = Item::Kind::line;
        // For a line, w and h hold the end point and not an extent: [10, 5, 200, 5] runs from (10,
        // 5) to (200, 5). For a box they are its width and height.
        it.x = num(a, 0), it.y = num(a, 1), it.w = num(a, 2), it.h = num(a, 3);
        it.when = parse_condition(o.value("when"), what);
        it.unless = parse_condition(o.value("unless"), what);
        return it;
    }
    if (o.contains("box")) {
        QJsonArray a = o.value("box").toArray();
        if (a.size() != 4) bad(what, "box needs [x, y, w, h]");
        it.kind = Item::Kind::box;
        it.x = num(a, 0), it.y = num(a, 1), it.w = num(a, 2), it.h = num(a, 3);
        it.fill = utf8(o.value("fill"));
        it.when = parse_condition(o.value("when"), what);
        it.unless = parse_condition(o.value("unless"), what);
        return it;
    }
    it.kind = Item::Kind::text;
    // The value's key sits in the item object itself, beside x, y and the rest, so the whole
    // object is passed.
    it.source = parse_source(o, what);
    if (it.source.kind == SourceKind::none) bad(what, "a text cell names no value");
    it.x = o.value("x").toDouble();
    it.y = o.value("y").toDouble();
    it.w = o.value("w").toDouble();
    it.h = o.value("h").toDouble();
    // A missing x or y is taken as 0, but a missing w or h also reads as 0 and is refused here.
    if (it.w <= 0 || it.h <= 0) bad(what, "a text cell needs w and h");
    QString align = o.value("align").toString("left");
    if (align == "left")
        it.align = HAlign::left;
    else if (align == "center")
        it.align = HAlign::center;
    else if (align == "right")
        it.align = HAlign::right;
    else
        bad(what, "align must be left, center or right");
    QString valign = o.value("valign").toString("middle");
    if (valign == "top")
        it.valign = VAlign::top;
    else if (valign == "middle")
        it.valign = VAlign::middle;
    else if (valign == "bottom")
        it.valign = VAlign::bottom;
    else
        bad(what, "valign must be top, middle or bottom");
    it.font = parse_font(o.value("font"));
    it.clip = o.value("clip").toBool(true);
    it.wrap = o.value("wrap").toBool(false);
    it.grow = o.value("grow").toBool(false);
    // The height of a growing cell is measured from its text wrapped to the cell's width, so
    // growing has no meaning without wrapping.
    if (it.grow && !it.wrap) bad(what, "a cell that grows must wrap");
    it.prefix = utf8(o.value("prefix"));
    it.suffix = utf8(o.value("suffix"));
    // The key's presence counts: an empty object still sets a format, with decimals at -1 and both
    // switches off.
    if (o.contains("format")) {
        QJsonObject f = o.value("format").toObject();
        NumberFormat nf;
        nf.decimals = f.value("decimals").toInt(-1);
        nf.thousands = f.value("thousands").toBool(false);
        nf.blank_zero = f.value("blank_zero").toBool(false);
        it.format = nf;
    }
    it.when = parse_condition(o.value("when"), what);
    it.unless = parse_condition(o.value("unless"), what);
    return it;
}

Band parse_band(const QJsonValue& v, const std::string& what) {
    Band b;
    // A missing or null band keeps the defaults of Band, whereas an empty object yields a present
    // band of height 0 without items.
    if (v.isUndefined() || v.isNull()) return b;
    if (!v.isObject()) bad(what, "a band must be an object");
    QJsonObject o = v.toObject();
    b.present = true;
    b.height = o.value("height").toDouble();
    if (b.height < 0) bad(what, "a band height cannot be negative");
    b.page_break = o.value("page_break").toBool(false);
    const QJsonArray items = o.value("items").toArray();
    for (const auto& item : items) b.items.push_back(parse_item(item, what));
    return b;
}

}  // namespace

Layout parse_layout(const std::string& json_utf8, const std::string& what) {
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(json_utf8.data(), static_cast<qsizetype>(json_utf8.size())), &err);
    if (err.error != QJsonParseError::NoError)
        bad(what, "not valid JSON at offset " + std::to_string(err.offset) + ": " +
                      err.errorString().toStdString());
    if (!doc.isObject()) bad(what, "the layout must be a JSON object");
    QJsonObject o = doc.object();
    Layout l;
    if (o.contains("page")) {
        QJsonObject p = o.value("page").toObject();
        // The size name is not checked here; paper_size in compose.h throws for an unknown one.
        l.page_size = p.value("size").toString("A4").toStdString();
        QString orient = p.value("orientation").toString("portrait");
        if (orient != "portrait" && orient != "landscape")
            bad(what, "orientation must be portrait or landscape");
        l.landscape = orient == "landscape";
        if (p.contains("margins")) {
            QJsonArray m = p.value("margins").toArray();
            // Margins are given all together or not at all; without the key the defaults of Layout
            // stay.
            if (m.size() != 4) bad(what, "margins need [left, top, right, bottom]");
            l.margin_left = num(m, 0), l.margin_top = num(m, 1);
            l.margin_right = num(m, 2), l.margin_bottom = num(m, 3);
        }
    }
    if (o.contains("font")) {
        FontSpec f = parse_font(o.value("font"));
        // The layout's font is merged over the default one part at a time: {"size": 9} changes the
        // size and keeps the family.
        if (!f.family.empty()) l.font.family = f.family;
        if (f.size > 0) l.font.size = f.size;
        if (f.bold) l.font.bold = f.bold;
        if (f.italic) l.font.italic = f.italic;
    }
    l.page_header = parse_band(o.value("page_header"), what + " page_header");
    l.page_footer = parse_band(o.value("page_footer"), what + " page_footer");
    l.detail = parse_band(o.value("detail"), what + " detail");
    l.summary = parse_band(o.value("summary"), what + " summary");
    const QJsonArray groups = o.value("groups").toArray();
    for (const auto& g : groups) {
        QJsonObject go = g.toObject();
        Group grp;
        grp.on = utf8(go.value("on"));
        // This also catches a group that is not an object, since its "on" reads as empty. Groups
        // keep the order of the array.
        if (grp.on.empty()) bad(what, "a group needs \"on\"");
        grp.header = parse_band(go.value("header"), what + " group header");
        grp.footer = parse_band(go.value("footer"), what + " group footer");
        l.groups.push_back(std::move(grp));
    }
    return l;
}

Layout load_layout(const std::filesystem::path& file) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        throw xbase::Error(xbase::errc::file_missing, "cannot read " + file.filename().string());
    QByteArray data = f.readAll();
    return parse_layout(data.toStdString(), file.filename().string());
}

// The name becomes part of a path, so it is checked before a folder is searched. A dot is refused
// as well: the caller gives "list", not "list.json". The folders are tried in the order given and
// the first match wins.
std::filesystem::path find_layout(const std::string& report,
                                  const std::vector<std::filesystem::path>& folders) {
    if (report.empty() || !platform::is_safe_name(report) || report.find('.') != std::string::npos)
        throw xbase::Error(xbase::errc::invalid_argument,
                           "report name \"" + report + "\" is not a layout name");
    const std::string file = report + ".json";
    for (const auto& folder : folders) {
        std::filesystem::path p = xbase::find_nocase(folder, file);
        std::error_code ec;
        // With an error code the test returns false instead of throwing, so a missing file or a
        // directory of that name just moves the search on to the next folder.
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    throw xbase::Error(xbase::errc::file_missing, "report layout " + report + " not found");
}

}  // namespace printrunner
