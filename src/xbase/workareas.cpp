/*
 * Open tables live in a map keyed by lower-cased alias, with the selected key held beside it, and
 * every lookup folds its alias the same way. Opening a table also selects it, and closing the
 * selected one leaves nothing selected. References handed out stay good only until their alias is
 * closed or reused.
 */
#include "xbase/workareas.h"

#include <algorithm>
#include <exception>

#include "xbase/table_impl.h"

namespace xbase {

namespace {

// Folds only A to Z, whatever the locale: "LConfig" and "lconfig" give one key.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

WorkAreas& WorkAreas::global() {
    static WorkAreas areas;
    return areas;
}

Table& WorkAreas::use(const fs::path& folder, std::string_view name, std::string_view alias,
                      OpenMode mode, std::string_view order) {
    std::string file(name);
    std::string stem = fs::path(file).stem().string();
    // "Food" opens Food.dbf and "Food.dbf" is taken as it is; both default to the key "food".
    if (!fs::path(file).has_extension()) {
        stem = file;
        file += ".dbf";
    }
    std::string key = lower(alias.empty() ? std::string_view(stem) : alias);
    if (key.empty()) throw Error(errc::invalid_argument, "no alias for " + file);
    // Whatever the alias held goes first, so that reopening it exclusively works.
    close(key);
    fs::path path = find_nocase(folder, file);
    // If the open or the order throws, nothing is stored, and the alias's former table is already
    // closed.
    auto t = Table::open(path, mode);
    if (!order.empty()) t->set_order(order);
    Table& ref = *t;
    areas_[key] = std::move(t);
    current_ = key;
    return ref;
}

Table& WorkAreas::get(std::string_view alias) {
    Table* t = find(alias);
    if (!t) throw Error(errc::alias_not_found, "Alias '" + std::string(alias) + "' is not found.");
    return *t;
}

Table* WorkAreas::find(std::string_view alias) {
    auto it = areas_.find(lower(alias));
    return it == areas_.end() ? nullptr : it->second.get();
}

bool WorkAreas::used(std::string_view alias) const { return areas_.count(lower(alias)) != 0; }

void WorkAreas::close(std::string_view alias) {
    std::string key = lower(alias);
    auto it = areas_.find(key);
    if (current_ == key) current_.clear();
    if (it == areas_.end()) return;
    // Out of the map before the flush, so a failed write still leaves the alias free.
    std::unique_ptr<Table> t = std::move(it->second);
    areas_.erase(it);
    t->flush();  // raises; the table still closes as t goes
}

void WorkAreas::close_all() {
    std::exception_ptr first;
    auto areas = std::move(areas_);
    areas_.clear();
    current_.clear();
    for (auto& [key, t] : areas) {
        try {
            t->flush();
        } catch (...) {
            // Later errors are dropped so that the remaining tables still get flushed and closed.
            if (!first) first = std::current_exception();
        }
        t.reset();
    }
    if (first) std::rethrow_exception(first);
}

std::vector<std::string> WorkAreas::aliases() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : areas_) out.push_back(k);
    return out;
}

void WorkAreas::select(std::string_view alias) {
    std::string key = lower(alias);
    if (!areas_.count(key))
        throw Error(errc::alias_not_found, "Alias '" + std::string(alias) + "' is not found.");
    current_ = key;
}

Table& WorkAreas::current() {
    if (current_.empty() || !areas_.count(current_))
        throw Error(errc::alias_not_found, "No table is open in the selected work area.");
    // The check above keeps operator[] from inserting an empty entry.
    return *areas_[current_];
}

std::string WorkAreas::current_alias() const { return current_; }

}  // namespace xbase
