#pragma once

// The packages the program fetches from the maker's web site: the help
// files and the base data (recipes, nutrition data, postal codes) for the
// base-data exchange. A package is an archive fetched over HTTPS and
// unpacked by the program itself, keeping only the files it waits for;
// nothing downloaded is ever run.
//
// Settings (environment of the run):
//   MORVA_HELP_PACKAGE      the help package's address; when unset,
//                           https://<MORVA_WEB_HOST>/ftp/manual/morva95/help.exe
//   MORVA_BASEDATA_PACKAGE  the base-data package's address; when unset,
//                           https://<MORVA_WEB_HOST>/ftp/basedata/morva95/datap359.exe
//   MORVA_PLAIN_TRANSFERS=1 plain http accepted (tests on loopback)
// Without an address (and without a web host) nothing is fetched.

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/net.h"

namespace shell {

std::string help_package_address();
std::string basedata_package_address();

// The three kinds of the base-data downloads.
enum class BaseDataKind { recipe, nutrition, postal };

struct BaseDataDownload {
    const char* menu_code;             // handed to the base-data exchange
    std::vector<std::string> staging;  // the files of temp\ the package brings
    const char* awaited;               // the one whose arrival the exchange waits for
};
const BaseDataDownload& base_data_download(BaseDataKind kind);

// The program folder's temp\ (created when missing).
std::filesystem::path staging_folder();
// The kind's staging files of temp\ deleted (those present).
void delete_staging(BaseDataKind kind);
// The kind's staging files unpacked from the package into temp\; the others
// of the package, and every member with a path, stay out.
platform::UnpackResult unpack_base_data(BaseDataKind kind, std::string_view package);
// The help file unpacked from the help package into help\ (created when missing).
platform::UnpackResult unpack_help(std::string_view package);

// The most a package's download may bring; what its members may unpack to
// is bounded by platform::UnpackLimits. A package over either is refused
// and nothing of it is written.
inline constexpr std::size_t package_limit_bytes = std::size_t{256} << 20;

// Fetches a package on a thread of its own; the download stops with an
// error once it passes package_limit_bytes; `done` runs on the event loop
// with the whole answer. The job is a child of `owner`; destroying it
// cancels the transfer.
platform::NetJob* fetch_package(const std::string& address, QObject* owner,
                                std::function<void(const platform::NetResult&)> done);

}  // namespace shell
