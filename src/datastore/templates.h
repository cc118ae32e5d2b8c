#pragma once

// The templates of tempx made in one go, for a set-up run that empties tempx
// but does not reach its steps (mode 0 left with Exit): the screens copy
// the templates after every run, whether its steps ran or not.

#include "datastore/setup_context.h"

namespace datastore {

// Every template of the catalogue's tempx, each with the layout its step
// gives it: a copy of its stored table's structure as that table stands now
// (the ledger and the orders of a common folder where the work path has
// one), or the catalogue's field list for the rest and for a stored table
// that cannot be read; the catalogue's tags. Reads stored tables shared and
// changes none. Needs `lconfig` open.
void make_every_template(SetupContext& ctx);

}  // namespace datastore
