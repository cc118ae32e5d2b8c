#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/programs.h"

namespace {

// The installed opener sees exactly the addresses open_url accepts, in their
// encoded form, and says whether each was taken; removing it restores the
// desktop's.
TEST(UrlOpenerTest, ARecordingOpenerSeesTheAcceptedAddresses) {
    std::vector<std::string> seen;
    const auto before = platform::set_url_opener([&](const std::string& address) {
        seen.push_back(address);
        return address.find("busy") == std::string::npos;
    });
    EXPECT_FALSE(before);
    EXPECT_TRUE(platform::open_url("www.supplier.example/a b"));
    EXPECT_TRUE(platform::open_url("mailto:order%40x@supplier.example"));
    EXPECT_FALSE(platform::open_url("http://busy.example"));
    EXPECT_FALSE(platform::open_url("file:///etc/passwd"));
    EXPECT_EQ(seen, (std::vector<std::string>{"http://www.supplier.example/a%20b",
                                              "mailto:order%40x@supplier.example",
                                              "http://busy.example"}));
    EXPECT_TRUE(platform::set_url_opener({}));
}

}  // namespace
