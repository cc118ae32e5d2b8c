/*
 * Keeps one process-wide map from screen code to opener. Registration fills it, the lookups read
 * it, and opening a screen copies the opener out and runs it with the caller's arguments. Openers
 * can then read those arguments by position through the two helpers at the end, which check count
 * and type for them.
 */
#include "core/screens.h"

#include <map>
#include <stdexcept>

namespace core {

namespace {

std::map<std::string, Opener, std::less<>>& openers() {
    // Built on the first call, so a registration made during static initialisation already finds
    // it constructed. The transparent std::less<> lets find and contains take a string_view
    // directly.
    static std::map<std::string, Opener, std::less<>> table;
    return table;
}

}  // namespace

void register_screen(std::string_view code, Opener opener) {
    if (code.empty()) throw std::invalid_argument("register_screen: empty screen code");
    if (!opener) throw std::invalid_argument("register_screen: no opener for " + std::string(code));
    openers().insert_or_assign(std::string(code), std::move(opener));
}

void unregister_screen(std::string_view code) {
    auto& table = openers();
    if (auto it = table.find(code); it != table.end()) table.erase(it);
}

bool screen_registered(std::string_view code) { return openers().contains(code); }

Opener screen_opener(std::string_view code) {
    const auto& table = openers();
    const auto it = table.find(code);
    return it == table.end() ? Opener{} : it->second;
}

bool open_screen(std::string_view code, const ScreenArgs& with) {
    // A copy: the opener may register or forget screens while it runs.
    const Opener opener = screen_opener(code);
    if (!opener) return false;
    opener(with);
    return true;
}

std::string text_arg(const ScreenArgs& with, std::size_t i) {
    return i < with.size() ? text_of(with[i]) : std::string();
}

double number_arg(const ScreenArgs& with, std::size_t i) {
    // Nothing is converted: a text argument "1" gives 0, not 1.
    if (i >= with.size() || !std::holds_alternative<double>(with[i])) return 0;
    return std::get<double>(with[i]);
}

}  // namespace core
