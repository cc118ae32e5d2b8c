#pragma once

// Recording openers for the screen registry: while one of these lives, the
// codes it was given open nothing but are written down, with the arguments
// and the whole global state as the screen would have found it, so that a
// test asserts what a caller handed over. The openers it replaced come back
// when it goes. Header-only: a test executable that uses it links core.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/screens.h"

namespace testsupport {

class RecordingScreens {
public:
    struct Opening {
        std::string code;
        core::ScreenArgs with;
        core::Globals state;  // g() at the moment of the opening
    };

    RecordingScreens() = default;
    explicit RecordingScreens(std::initializer_list<std::string_view> codes) {
        for (auto code : codes) add(code);
    }
    template <class Codes>
    explicit RecordingScreens(const Codes& codes) {
        for (const auto& code : codes) add(code);
    }
    RecordingScreens(const RecordingScreens&) = delete;
    RecordingScreens& operator=(const RecordingScreens&) = delete;
    ~RecordingScreens() {
        for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it) {
            if (it->second)
                core::register_screen(it->first, it->second);
            else
                core::unregister_screen(it->first);
        }
    }

    // Records the code from now on (once is enough; a second add keeps the
    // first replaced opener).
    void add(std::string_view code) {
        const std::string key(code);
        bool seen = false;
        for (const auto& r : replaced_) seen = seen || r.first == key;
        if (!seen) replaced_.emplace_back(key, core::screen_opener(key));
        core::register_screen(key, [this, key](const core::ScreenArgs& with) {
            openings_.push_back({key, with, core::g()});
        });
    }

    const std::vector<Opening>& openings() const { return openings_; }
    // The codes opened, in order.
    std::vector<std::string> codes() const {
        std::vector<std::string> out;
        for (const auto& o : openings_) out.push_back(o.code);
        return out;
    }
    void clear() { openings_.clear(); }

private:
    std::vector<std::pair<std::string, core::Opener>> replaced_;
    std::vector<Opening> openings_;
};

}  // namespace testsupport
