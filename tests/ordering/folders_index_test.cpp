// The order folder and the stock folder of the order period, from the
// common-path records of the configuration.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/common_folders.h"
#include "ordering/order_fixture.h"
#include "ordering/period.h"
#include "platform/paths.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using orderfixture::key;

// Checks which folders the common-path records give for a period's orders and stock. The case
// table stores its records through dayfixture::config, calls ordering::period_folders and compares
// both folders and the common-order flag. Two further tests go on to the tables: one loads a
// period from a common folder, the other has a folder name refused and looks for tables left open.
// The records must be stored before the folders are resolved.
struct Record {
    const char *id1, *device, *modelid, *id2;
};

struct FolderCase {
    const char* what;
    std::vector<Record> records;
    std::string order, stock;
    bool common_order;
};

// gtest prints a parameter through this operator, so a failing case is named by its description
// instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const FolderCase& c) { return os << c.what; }

class FolderCases : public orderfixture::OrderFolder,
                    public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderCases, ResolvesTheOrderAndStockFolders) {
    const FolderCase& c = GetParam();
    for (const Record& r : c.records) dayfixture::config(r.id1, r.device, r.modelid, r.id2);
    const auto f = ordering::period_folders(dayfixture::path_code, "workdata\\");
    EXPECT_EQ(f.order, c.order);
    EXPECT_EQ(f.stock, c.stock);
    EXPECT_EQ(f.common_order, c.common_order);
}

// The second case tells the two drive searches apart. For the path code "1111 ", the record
// "11112" agrees in four bytes and gives the order folder x:, but its fifth byte differs, so the
// stock folder takes e: from the record without a path.
const FolderCase kFolderCases[] = {
    {"a path's common order record: drive, workdata, folder and term folder",
     {{"p ", "공통경로발주", "comn", "1111 "},
      {"c ", "작업 Drive", "d:\\", "1111"},
      {"e@", "회계기간", "y2003", nullptr}},
     "d:\\workdata\\comn\\y2003\\",
     "workdata\\",
     true},
    {"the stock folder seeks its drive with the whole code, the order folder with four bytes",
     {{"p@", "공통경로발주", "comn", nullptr},
      {"p@", "공통경로입출", "stock", nullptr},
      {"c ", "작업 Drive", "x:\\", "11112"},
      {"c@", "작업 Drive", "e:\\", nullptr}},
     "x:\\workdata\\comn\\",
     "e:\\workdata\\stock\\",
     true},
    {"no record leaves the work folder", {}, "workdata\\", "workdata\\", false},
    {"a blank folder leaves the work folder but sets the common-order flag",
     {{"p@", "공통경로발주", "", nullptr}, {"p@", "공통경로입출", "", nullptr}},
     "workdata\\",
     "workdata\\",
     true},
    {"another path's record is not this path's",
     {{"p ", "공통경로발주", "other", "2111 "}},
     "workdata\\",
     "workdata\\",
     false},
};

INSTANTIATE_TEST_SUITE_P(Folders, FolderCases, ::testing::ValuesIn(kFolderCases));

class Folders : public orderfixture::OrderFolder {};

TEST_F(Folders, ACommonOrderFolderHoldsTheBuiltOrders) {
    dayfixture::config("p ", "공통경로발주", "comn", dayfixture::path_code);
    const fs::path comn = platform::host_path("workdata\\comn\\");
    order_tables_in(comn);
    cost("20030506", key("두부"), 1, 1, 1);  // the work folder's: not read
    // The alias c22 keeps this table apart from the work folder's sfdbf22, which cost() has just
    // opened under its own name.
    auto& c22 = areas().use(comn, "sfdbf22", "c22", xbase::OpenMode::shared, "sfdbf22");
    c22.append_blank();
    put_date(c22, "20030505");
    put_key(c22, key("쌀"));
    c22.replace("mass", 2.0);
    c22.flush();
    auto p = load(1, "5월2주", "20030504", "20030510");
    EXPECT_EQ(p.workdata, "workdata\\comn\\");
    EXPECT_TRUE(p.common_order);
    EXPECT_EQ(t("ctdfood").path().parent_path(), comn);
    EXPECT_EQ(order_rows(), (std::vector<std::string>{"200305 20030505 쌀  2.000 0.00 []"}));
}

TEST_F(Folders, ARefusedFolderOpensNothing) {
    dayfixture::config("p ", "공통경로발주", "..\\x", dayfixture::path_code);
    // Closed beforehand, so that a null find at the end shows the refused opening left neither
    // table open.
    areas().close("ctdfood");
    areas().close("sfdbf22");
    ordering::OrderPeriod p = ordering::screen_values(
        {std::string("cap"), 1.0, std::string("w"), std::string("20030504"),
         std::string("20030510"), std::string()});
    ordering::open_screen_tables(p);
    EXPECT_THROW(ordering::open_period_tables(p), datastore::RefusedName);
    EXPECT_EQ(areas().find("ctdfood"), nullptr);
    EXPECT_EQ(areas().find("sfdbf22"), nullptr);
    EXPECT_EQ(areas().find("huncstmr1"), nullptr);
}

}  // namespace
