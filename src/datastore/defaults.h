#pragma once

// Default contents written by the set-up run: the meal-count template, the
// standard nutrient columns, the dish rows of an empty dish master, and the
// first rows of the company, contact and category tables.

#include <filesystem>
#include <string>
#include <vector>

#include "datastore/setup_context.h"

namespace datastore {

// The 38 rows of the meal-count template (UTF-8): foodstuffs, std1, std2, ssort.
struct MealCountRow {
    const char* foodstuffs;
    const char* std1;
    const char* std2;
    const char* ssort;
};
const std::vector<MealCountRow>& meal_count_rows();

// Steps 1 and 2 of sfdo41: the base folder's template sfdbf4a and the
// standard's copy sf<standard>4a, made when missing.
void ensure_category_template(SetupContext& ctx, const xbase::Structure& ledger);
// sfdo41: the template, the standard's copy and the work folder's sfdbf4a1
// (copied when missing, then packed and tagged).
void sfdo41(SetupContext& ctx, const xbase::Structure& ledger);

// The NutritionItems device name in the current language (CP949).
std::string nutrition_items_name();
// sfdo52: the 40 nutrient column records rewritten on the open lconfig.
void sfdo52(SetupContext& ctx);
// sfdo39: one dish row per dish name of the ingredient lines that has none.
void sfdo39(SetupContext& ctx);

// Default rows of the company tables, written into tables just made.
void write_default_company(xbase::Table& huncstmr);
void write_default_contacts(std::string_view table, xbase::Table& t);  // cttel, ctmail, ctweb
void write_default_categories(xbase::Table& cscode4);
// The flattened postal look-up adposddd built from posddds (made here).
void build_adposddd(SetupContext& ctx);

}  // namespace datastore
