#pragma once

// The cost sheet's row edits on its form: the command bar's "삭제", "복구"
// and "삽입", the per-dish "삭제", "복구" and "추가" beside the usage grid,
// and the dish box with the plan maker it opens. The steps are
// planning/row_edits.h's; this file binds them to the form's widgets and
// hooks and runs what follows each of them on the form (the grid laid out
// again, the current cell kept, the row change).

namespace planning::ui {

class menu12;

// Connects bar buttons 4 to 6, the per-dish buttons and the dish box, sets
// the form's bar and per-dish hooks (the cost grid's keys and pop-up words
// run them) and its focus-return hook (the plan maker's return), and
// empties the per-dish stack. Called once, at the end of the form's
// construction.
void attach_row_edits(menu12& form);

}  // namespace planning::ui
