#pragma once

// What the foodstuff screen's survey adder needs of the market price survey
// window: its tables as the window holds them, and two things done to its
// line grid. The survey window implements it and announces itself while it
// is open; the adder reaches the survey only through it.

#include "xbase/table.h"

namespace basedata {

class PriceSurveyPort {
public:
    virtual ~PriceSurveyPort() = default;

    // `asort`, standing on the category chosen in the window's tree
    // (`sort1` main item, `sort2` sub-item).
    virtual xbase::Table& categories() = 0;
    // `prclista`, the survey items, in the order `fssu` (foodstuff key).
    virtual xbase::Table& items() = 0;
    // `prclist`, the survey lines, in the order `fssu`, filtered as the
    // window last set it.
    virtual xbase::Table& lines() = 0;
    // `prclistl`, standing on the document shown.
    virtual xbase::Table& documents() = 0;

    // The view selector stands on its first entry, the document view.
    virtual bool document_view() const = 0;
    // The line grid shows the tables again / takes the focus.
    virtual void refresh_lines() = 0;
    virtual void focus_lines() = 0;
};

// The open survey window, or nullptr when none is open.
PriceSurveyPort* price_survey();
// Set by the survey window when it opens, cleared (nullptr) when it closes.
void set_price_survey(PriceSurveyPort* survey);

}  // namespace basedata
