#include "shell/packages.h"

#include <cstdlib>
#include <system_error>

#include "platform/paths.h"
#include "shell/morva95.h"
#include "shell/update_notice.h"
#include "xbase/table.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

std::string setting_or_site(const char* name, const char* path) {
    // A variable set to an empty string counts as unset. A set value is the whole address; path is
    // joined only to the site's host.
    if (const char* v = std::getenv(name); v && *v) return v;
    const std::string host = maker_web_host();
    return host.empty() ? std::string() : "https://" + host + path;
}

}  // namespace

std::string help_package_address() {
    return setting_or_site("MORVA_HELP_PACKAGE", "/ftp/manual/morva95/help.exe");
}

std::string basedata_package_address() {
    // One package for all three kinds.
    return setting_or_site("MORVA_BASEDATA_PACKAGE", "/ftp/basedata/morva95/datap359.exe");
}

const BaseDataDownload& base_data_download(BaseDataKind kind) {
    static const BaseDataDownload recipe{
        "menu732", {"tsfdbf3.dbf", "tsfdbf3.fpt", "tsfdbf9.dbf", "tsfdbf9.fpt"}, "tsfdbf9.fpt"};
    static const BaseDataDownload nutrition{
        "menu733", {"tsfdbf5.dbf", "tsfdbf5.fpt"}, "tsfdbf5.fpt"};
    static const BaseDataDownload postal{
        "menu734", {"posddds.dbf", "adposddd.dbf"}, "adposddd.dbf"};
    switch (kind) {
        case BaseDataKind::recipe:
            return recipe;
        case BaseDataKind::nutrition:
            return nutrition;
        case BaseDataKind::postal:
            // Postal shares the return below the switch, so that each path of the function returns
            // a value.
            break;
    }
    return postal;
}

fs::path staging_folder() {
    const fs::path temp = platform::join_checked(platform::program_folder(), "temp");
    fs::create_directories(temp);
    return temp;
}

void delete_staging(BaseDataKind kind) {
    const fs::path temp = staging_folder();
    for (const auto& name : base_data_download(kind).staging) {
        // A fresh error code per file: one that is absent or cannot be removed does not stop the
        // others.
        std::error_code ec;
        fs::remove(xbase::find_nocase(temp, name), ec);
    }
}

platform::UnpackResult unpack_base_data(BaseDataKind kind, std::string_view package) {
    return platform::unpack_awaited(package, staging_folder(), base_data_download(kind).staging);
}

platform::UnpackResult unpack_help(std::string_view package) {
    const fs::path help = platform::join_checked(platform::program_folder(), "help");
    fs::create_directories(help);
    return platform::unpack_awaited(package, help, {"morva95.hlp"});
}

platform::NetJob* fetch_package(const std::string& address, QObject* owner,
                                std::function<void(const platform::NetResult&)> done) {
    // Asked before the job starts and captured by value, so that the transfer's own thread does
    // not read the setting.
    const bool plain = plain_transfers_allowed();
    auto work = [address, plain](const std::atomic<bool>& cancel) {
        platform::HttpOptions o;
        o.allow_plain = plain;
        o.cancel = &cancel;
        o.limit_bytes = package_limit_bytes;
        o.connect_timeout = std::chrono::seconds(15);
        // A package of some megabytes on a slow line.
        o.timeout = std::chrono::minutes(30);
        return platform::http_get(address, o);
    };
    return new platform::NetJob(work, std::move(done), owner);
}

}  // namespace shell
