#pragma once

// The maintenance steps of the set-up run: every permanent table of the base
// and work folders opened exclusively, rows with a blank key deleted, packed,
// and every tag built anew; on the way the tables this step makes, the
// company defaults, the flattened postal look-up and most scratch templates.

#include <filesystem>

#include "datastore/setup_context.h"

namespace datastore {

void sfdo1(SetupContext& ctx);
void sfdo2(SetupContext& ctx);
void sfdo3(SetupContext& ctx);
void sfdo4(SetupContext& ctx);
void sfdo5(SetupContext& ctx);
void sfdo6(SetupContext& ctx);
void sfdo7(SetupContext& ctx);
void sfdo8(SetupContext& ctx);
void sfdo9(SetupContext& ctx);
void sfdo10(SetupContext& ctx);
void sfdo11(SetupContext& ctx);

// Sub-steps.
void sfdbf22(SetupContext& ctx, const std::filesystem::path& folder, bool delete_blank = true);
void sfdbf23(SetupContext& ctx);
// The ledger copies sfdbf42..44 of tempx, from the ledger's structure.
void sfdo42(SetupContext& ctx, const xbase::Structure& ledger);
// The work folder's daily meal counts sfdbf4a.
void sfdo4a(SetupContext& ctx, const xbase::Structure& ledger);
// The tags of the stock-list templates sfdbf4c and sfdbf4c1.
void sfdo4c(SetupContext& ctx);

// Every row of a stock-per-item table whose class is neither "1" nor "5" gets "5".
void stock_class_rule(xbase::Table& table);

// The stock ledgers of one folder: sfdbf4, sfdbf41, sfdbf4b1, sfdbf4b.
struct StockScope {
    bool delete_blank = true;     // rows with a blank foodstuffs removed
    bool base_price_list = true;  // the base folder's sfdbf4b1 as well
    bool work_steps = true;       // sfdo41, sfdo42, sfdo4a, sfdo4c after them
};
void stock_tables(SetupContext& ctx, const std::filesystem::path& folder, const StockScope& scope,
                  int bar_from, int bar_to);

// The order and price-survey tables of one folder: ctdfood (with the
// template ctdfood1 when asked), prclistl, prclist.
void order_tables(SetupContext& ctx, const std::filesystem::path& folder, bool delete_blank,
                  bool make_ctdfood1);

// The order file's name: the "f " record of the fixed device for the work
// path, else the first "f@"; "ctfood" without either. A name that would
// leave its folder is refused. The record of the work path `code` is sought
// (ldata(7) when none is given).
std::string order_file_name(std::string_view code = {});

// The set-up run's steps 1 to 11 with the bar after each.
void maintenance_steps(SetupContext& ctx);

}  // namespace datastore
