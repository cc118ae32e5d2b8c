#include "planning/ledger.h"

#include <gtest/gtest.h>

#include <string>

#include "core/scratch_folder.h"
#include "datastore/catalogue.h"
#include "xbase/codepage.h"
#include "xbase/table.h"

namespace {

struct KindCase {
    const char* smemo;  // UTF-8
    planning::RowKind kind;
    // figures before and after normalising: input, output, stock
    double in, out, stock;
    double in_after, out_after, stock_after;
};

class Normalise : public testfolder::ProgramFolder,
                  public ::testing::WithParamInterface<KindCase> {};

// Each kind keeps only the figures that count for it, and the zeros are
// stored in the row.
TEST_P(Normalise, KeepsOnlyTheFiguresOfItsKind) {
    const KindCase& c = GetParam();
    const auto path = root() / "ledger.dbf";
    xbase::Table::create(path, datastore::stock_layout());
    {
        auto t = xbase::Table::open(path);
        t->append_blank();
        t->replace("smemo", xbase::to_cp949(c.smemo));
        t->replace("input", c.in);
        t->replace("output", c.out);
        t->replace("stock", c.stock);
        EXPECT_EQ(planning::normalise(*t), c.kind);
    }
    auto t = xbase::Table::open(path);
    t->go_top();
    EXPECT_EQ(t->num("input"), c.in_after);
    EXPECT_EQ(t->num("output"), c.out_after);
    EXPECT_EQ(t->num("stock"), c.stock_after);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Normalise,
    ::testing::Values(KindCase{"급식", planning::RowKind::meal_use, 1, 2, 3, 0, 2, 0},
                      KindCase{"이월", planning::RowKind::carried, 1, 2, 3, 0, 0, 3},
                      KindCase{"조정", planning::RowKind::adjustment, 1, 2, 3, 1, 2, 0},
                      // a supplier's code: a receipt, a stray output dropped
                      KindCase{"SCH0001", planning::RowKind::receipt, 1, 2, 3, 1, 0, 0},
                      // no kind at all counts as a receipt
                      KindCase{"", planning::RowKind::receipt, 1, -2, 0, 1, 0, 0}));

}  // namespace
