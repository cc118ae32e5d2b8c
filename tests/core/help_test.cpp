// The one help opener: the file at a topic, the download offer without it,
// and F1 on a form that names its topic.

#include "core/help.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <fstream>
#include <utility>
#include <vector>

#include "core/scratch_folder.h"
#include "core/windows.h"

namespace {

namespace fs = std::filesystem;

class HelpOpener : public testfolder::ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        saved_ = core::windows();
        core::windows() = {};
        before_ = core::set_help_viewer([this](const fs::path& file, int topic) {
            shown.emplace_back(file, topic);
            return true;
        });
    }
    void TearDown() override {
        core::set_help_viewer(std::move(before_));
        core::windows() = saved_;
        ProgramFolder::TearDown();
    }
    void make_help_file() {
        fs::create_directories(root() / "help");
        std::ofstream(root() / "help" / "morva95.hlp") << "pages";
    }

    std::vector<std::pair<fs::path, int>> shown;
    int offers = 0;

private:
    core::Windows saved_;
    core::HelpViewer before_;
};

TEST_F(HelpOpener, WithoutTheFileTheOfferComesFirstAndADownloadOpensTheTopic) {
    // No offer wired: nothing shown, nothing asked.
    EXPECT_FALSE(core::open_help(2110));
    // Declined.
    core::windows().offer_help_download = [this] {
        ++offers;
        return false;
    };
    EXPECT_FALSE(core::open_help(2110));
    EXPECT_EQ(offers, 1);
    EXPECT_TRUE(shown.empty());
    // Accepted and downloaded: the topic asked for opens.
    core::windows().offer_help_download = [this] {
        ++offers;
        make_help_file();
        return true;
    };
    EXPECT_TRUE(core::open_help(2110));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, root() / "help" / "morva95.hlp");
    EXPECT_EQ(shown[0].second, 2110);
    // Present now: never offered again.
    EXPECT_TRUE(core::open_help(0));
    EXPECT_EQ(offers, 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].second, 0);
}

TEST_F(HelpOpener, F1OpensTheTopicOfTheFormWithTheFocusAndPassesElsewhere) {
    make_help_file();
    core::install_help_key();
    QWidget form;
    form.setProperty("help_topic", 2700);
    auto* box = new QLineEdit(&form);
    (new QVBoxLayout(&form))->addWidget(box);
    QWidget other;
    auto* plain = new QLineEdit(&other);
    form.show();
    other.show();

    box->setFocus();
    QTest::keyClick(box, Qt::Key_F1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, 2700);
    // Shift+F1 and F1 on a form without a topic are the widget's own.
    QTest::keyClick(box, Qt::Key_F1, Qt::ShiftModifier);
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_F1);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(core::help_topic_of(plain), -1);
    EXPECT_EQ(core::help_topic_of(box), 2700);
}

}  // namespace
