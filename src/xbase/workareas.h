#pragma once

// The one set of open tables that every screen of the process shares,
// addressed by alias (case-insensitive).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xbase/table.h"

namespace xbase {

class WorkAreas {
public:
    static WorkAreas& global();

    // Opens folder/name (".dbf" added when missing, found without regard to
    // case) under alias (default: the name), closing whatever that alias held,
    // and sets the order when given.
    Table& use(const fs::path& folder, std::string_view name, std::string_view alias = {},
               OpenMode mode = OpenMode::shared, std::string_view order = {});
    Table& get(std::string_view alias);  // alias_not_found when not in use
    Table* find(std::string_view alias);
    bool used(std::string_view alias) const;
    // Both write what the tables hold back first and raise the first error
    // that writing gives; the tables are closed all the same.
    void close(std::string_view alias);
    void close_all();
    std::vector<std::string> aliases() const;

    // The selected work area.
    void select(std::string_view alias);
    Table& current();
    std::string current_alias() const;

private:
    std::map<std::string, std::unique_ptr<Table>> areas_;  // key: alias in lower case
    std::string current_;
};

// Closes those aliases of the shared set on every way out of a scope.
class ClosedOnExit {
public:
    explicit ClosedOnExit(std::vector<std::string_view> aliases) : aliases_(std::move(aliases)) {}
    ~ClosedOnExit() {
        for (auto a : aliases_) WorkAreas::global().close(a);
    }
    ClosedOnExit(const ClosedOnExit&) = delete;
    ClosedOnExit& operator=(const ClosedOnExit&) = delete;

private:
    std::vector<std::string_view> aliases_;
};

// Runs work, then closes alias of the shared set: the close's own error is
// raised when work went through, and given way to work's when work threw.
template <class Work>
void closed_after(std::string_view alias, Work&& work) {
    try {
        work();
    } catch (...) {
        try {
            WorkAreas::global().close(alias);
        } catch (...) {
        }
        throw;
    }
    WorkAreas::global().close(alias);
}

}  // namespace xbase
