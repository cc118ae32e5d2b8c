#pragma once

// The cost sheet's command bar on its form: "내역카드", "조리카드",
// "급식일지", "어제", "입고출고", "내일", "최근물가", "Graph" and "From"
// connected to their commands (planning/costsheet_commands.h). A button
// that opens a screen is enabled only while that screen is registered in
// this run; "From" is not shown on a combined path.

namespace planning::ui {

class menu12;

// Connects and enables the buttons; called once, as the form is built.
void attach_commands(menu12& form);

}  // namespace planning::ui
