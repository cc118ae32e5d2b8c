#include "printrunner/listprint.h"

#include "xbase/codepage.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace printrunner {

bool print_list(ListKind kind, std::string_view login_marker, const fs::path& program_folder,
                WaitObserver& observer, const fs::path& runner_folder) {
    if (xbase::trim(login_marker).empty()) return false;
    const char* name = kind == ListKind::config ? "lconfig" : "ldefine";
    const char* order = kind == ListKind::config ? "lc" : "ldefine";
    auto& areas = xbase::WorkAreas::global();
    xbase::Table* open = areas.find(name);
    if (!open) open = &areas.use(program_folder, name, name, xbase::OpenMode::shared, order);

    JobHeader header;
    header.report = kind == ListKind::config ? "prnlc" : "prnld";
    header.mode = "preview";
    const fs::path source = open->path();
    return hand_over(
        header,
        [&](const fs::path& dbf) {
            // A cursor of our own: the screens' alias keeps its position, and
            // a filter left on it does not thin out the list.
            auto t = xbase::Table::open(source, xbase::OpenMode::shared);
            t->set_order(order);
            t->set_filter([](const xbase::Table& row) { return !row.deleted(); });
            t->copy_to(dbf);
        },
        program_folder, observer, runner_folder);
}

}  // namespace printrunner
