// The journal package wdataa.exe: built from exactly the files a run staged
// in the program's own temp\ into its own compressed\sending\, and on the
// import side read as an archive, never started.

#include <filesystem>

#include "core/globals.h"
#include "platform/dialogs.h"
#include "platform/package.h"
#include "platform/paths.h"
#include "transfer/journal.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/table_replace.h"

namespace transfer {

namespace {

// Carries the staged journal tables from one installation to another as a single package file.
// Export packs the staged names out of temp() into sending() and, when the run targets a drive,
// copies the result to the drive's root. Import goes the other way: it locates a package, unpacks
// it into temp() and reports whether the tables are there to work on. Staging therefore has to be
// complete before an export.
constexpr const char* package_name = "wdataa.exe";

}  // namespace

// Used here on import only; export takes its names from staged_, so a change to what gets staged
// has to be matched in this list.
const std::vector<std::string>& package_members() {
    static const std::vector<std::string> names = {
        "tlconfig.dbf", "tsfdbf1.dbf", "sfdbf5s.dbf",  "tsfdbf9.dbf", "tsfdbf9.fpt",
        "tsfdbf3.dbf",  "tsfdbf3.fpt", "tsfdbf5.dbf",  "tsfdbf5.fpt", "tsfdbf2.dbf",
        "tsfdbf22.dbf", "tsfdbf4.dbf", "tctdfood.dbf", "tctfood.dbf", "huncstmr.dbf",
        "huncstmr.fpt", "cscode4.dbf", "tsfrep2.dbf",  "tsfrep3.dbf", "tsfdbf4a.dbf"};
    return names;
}

fs::path JournalTransfer::sending() const {
    return platform::join_checked(platform::join_checked(platform::program_folder(), "compressed"),
                                  "sending");
}

void JournalTransfer::package_export() {
    const fs::path out = sending() / package_name;
    guarded([&] { fs::create_directories(out.parent_path()); });
    const std::vector<std::string> names(staged_.begin(), staged_.end());
    const platform::PackageResult built =
        platform::build_package(temp(), names, out, package_limit, "wdataa");
    if (!built.ok()) {
        status("자료 File(wdataa.exe)을 만들지 못하였습니다.");
        platform::message_box("자료 File(wdataa.exe)을 만들지 못하였습니다.\n" + built.error,
                              "morva95", platform::Buttons::ok, platform::Icon::stop);
        // Leaves before the progress bar moves or mark_written runs, so a failed build is not
        // recorded as written.
        throw RunStopped{{}, true};
    }
    bar(200);
    if (!on_drive()) {
        mark_written(package_name);
        return;
    }
    // The copy in sending() stays. Marking comes after the copy because on a drive run the drive's
    // file is the one that counts.
    guarded([&] { xbase::copy_file_synced(out, drive_root() / package_name); });
    mark_written(package_name);
}

bool JournalTransfer::package_import() {
    fs::path package;
    if (on_drive()) {
        package = xbase::find_nocase(drive_root(), package_name);
        if (!fs::exists(package)) {
            status(optiongroup2 == 1 ? "A 드라이브에서 자료를 찾지 못하였습니다."
                                     : "B 드라이브에서 자료를 찾지 못하였습니다.");
            return false;
        }
    } else {
        const fs::path program = platform::program_folder();
        // The first hit wins: a package in compressed\recieved is taken even if temp holds one
        // too. The export folder compressed\sending is not searched, so a package just built here
        // is not picked up by itself.
        for (const char* folder : {"compressed\\recieved", "compressed", "temp"}) {
            const fs::path p = xbase::find_nocase(platform::host_path(folder), package_name);
            if (fs::exists(p)) {
                package = p;
                break;
            }
        }
        if (package.empty()) {
            status("자료 File(wdataa.exe)을 지정하여 주십시오.");
            platform::FileQuery q;
            q.prompt = "자료 File(wdataa.exe)을 지정하여 주십시오";
            q.types = "exe";
            q.folder = program.string();
            const std::string chosen = platform::dialogs().open_file(q);
            // A cancelled dialog ends the import before comment or temp() is touched.
            if (chosen.empty()) return false;
            package = chosen;
        }
    }
    comment = package.string();
    fs::create_directories(temp());
    const platform::PackageResult read = platform::read_package(package, package_members(), temp());
    if (!read.ok()) {
        status("자료 File(wdataa.exe)을 읽을 수 없습니다.");
        platform::message_box("자료 File(wdataa.exe)을 읽을 수 없습니다.\n" + read.error, "morva95",
                              platform::Buttons::ok, platform::Icon::exclamation);
        return false;
    }
    // A package can be read without error and still not hold tlconfig.dbf, so its presence is
    // tested separately.
    if (!fs::exists(xbase::find_nocase(temp(), "tlconfig.dbf"))) {
        status("C 드라이브에서 자료를 찾지 못하였습니다.");
        return false;
    }
    return true;
}

}  // namespace transfer
