#pragma once

// A fresh program folder for one test of the application object, with the
// window table filled by the test: the set-up run and the login form only
// record that they were asked for.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/globals.h"
#include "platform/paths.h"
#include "shell/mainwindow.h"
#include "shell/morva95.h"
#include "shell/windows.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace apptest {

namespace fs = std::filesystem;

inline void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}
inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AppFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() /
                ("morva-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(root_);
        platform::set_program_folder(root_);
        xbase::WorkAreas::global().close_all();
        xbase::set_deleted_hidden(true);
        core::g().reset();
        shell::reset_event_loop();
        shell::remove_shutdown_handler();
        auto& w = shell::windows();
        w = shell::Windows{};
        // Like the real set-up run, it shows the login form when it closes.
        w.run_setup = [this](int mode) {
            setup_modes.push_back(mode);
            if (setup_work) setup_work();
            if (shell::windows().create_login) shell::windows().create_login();
        };
        w.create_login = [this] {
            ++logins;
            // The user leaves through the pre-login Exit.
            if (exit_at_login) {
                shell::end_event_loop();
                core::g().lcontinue = false;
            }
        };
    }
    void TearDown() override {
        shell::windows() = shell::Windows{};
        xbase::WorkAreas::global().close_all();
        core::g().reset();
        shell::reset_event_loop();
        shell::remove_shutdown_handler();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }

    // The tables and folders of a completed set-up: lconfig and ldefine
    // with their tags, an empty olist, tempx.
    void make_configured(bool language_english = false) {
        using xbase::Table;
        Table::create(root_ / "lconfig.dbf", {{"id1", 'C', 2, 0},
                                              {"device", 'C', 20, 0},
                                              {"id2", 'C', 5, 0},
                                              {"model", 'C', 20, 0},
                                              {"modelid", 'C', 20, 0}});
        {
            auto t = Table::open(root_ / "lconfig.dbf", xbase::OpenMode::exclusive);
            if (language_english) {
                t->append_blank();
                t->replace("id1", "z@");
                t->replace("device", "language");
                t->replace("modelid", "english uk");
            }
            t->reindex({{"lc", "id1+device+id2"}});
        }
        Table::create(root_ / "ldefine.dbf", {{"screen", 'C', 20, 0},
                                              {"keyword", 'C', 20, 0},
                                              {"english", 'C', 150, 0},
                                              {"local", 'C', 150, 0}});
        {
            auto t = Table::open(root_ / "ldefine.dbf", xbase::OpenMode::exclusive);
            t->reindex({{"ldefine", "screen+keyword"}});
        }
        make_olist();
        fs::create_directories(root_ / "tempx");
    }
    void make_olist() {
        xbase::Table::create(root_ / "olist.dbf", {{"fname", 'C', 4, 0}, {"ono", 'N', 4, 0}});
    }
    void add_olist_row(const std::string& fname, int ono, bool deleted) {
        auto t = xbase::Table::open(root_ / "olist.dbf");
        t->append_blank();
        t->replace("fname", fname);
        t->replace("ono", static_cast<double>(ono));
        if (deleted) t->remove();
    }
    std::uint32_t olist_rows() {
        auto t = xbase::Table::open(root_ / "olist.dbf");
        return t->record_count();
    }
    void make_help_file() {
        fs::create_directories(root_ / "help");
        write_bytes(root_ / "help" / "morva95.hlp", "help");
    }

    // The login form's appearance answered by closing the main window.
    void windows_close_at_login() {
        shell::windows().create_login = [this] {
            ++logins;
            shell::MainWindow window;
            window.close();
        };
    }

    std::vector<int> setup_modes;
    // What the recorded set-up run does to the folder, if anything.
    std::function<void()> setup_work;
    int logins = 0;
    bool exit_at_login = true;

private:
    fs::path root_;
};

}  // namespace apptest
