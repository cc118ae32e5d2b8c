#pragma once

// A fresh program folder for one test, removed afterwards; the global state,
// the open tables and the program folder are reset around it.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "core/globals.h"
#include "platform/paths.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace testfolder {

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() /
                ("morva-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(root_);
        platform::set_program_folder(root_);
        xbase::WorkAreas::global().close_all();
        xbase::set_deleted_hidden(true);
        core::g().reset();
    }
    void TearDown() override {
        xbase::WorkAreas::global().close_all();
        xbase::set_deleted_hidden(true);
        core::g().reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace testfolder
