#pragma once

// Conversions of tables of older layouts: the working table is written
// beside the old one and then put in its place together with its memo file.

#include <filesystem>

#include "datastore/setup_context.h"

namespace datastore {

// The first field is not named foodstuffs (in any case).
bool old_foodstuff_layout(const std::filesystem::path& dbf);
// The seventh field is not named market1.
bool old_order_file_layout(const std::filesystem::path& dbf);
// Fewer than 18 fields.
bool old_daily_log_layout(const std::filesystem::path& dbf);

void sfdo51(SetupContext& ctx);   // sfdbf5
void sfdo5a1(SetupContext& ctx);  // sf<standard>5a
void sfdo5a2(SetupContext& ctx);  // sfdbf5a, then the nutrient columns
void sfdo81(SetupContext& ctx, const std::string& order_file);
void sfdo63(SetupContext& ctx);                                     // the work folder's sfrep3
void do43(SetupContext& ctx, const std::filesystem::path& folder);  // a common sfrep3

// The two nutrient column records (10 vitamin D, 22 fat) put right before a
// daily-log conversion.
void correct_nutrient_columns();

// Rows of the old table copied into the working table: the first `count`
// fields by position, or the old table's first `count` fields by name.
// Deleted rows stay deleted. The old files are replaced only at the end.
void convert_table(const std::filesystem::path& old_dbf, const xbase::Structure& layout, int count,
                   bool by_name);

}  // namespace datastore
