#pragma once

// Plain access to the `lconfig` records the login works on: the work-path
// tree, the account terms and the settings sought by key prefix. Rows are
// read into a snapshot sorted like the tag `lc` (id1 + device + id2, ties in
// record order), and written back by record number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct ConfigRow {
    std::uint32_t recno = 0;
    std::string id1, device, id2, model, modelid;  // as stored, blank-padded

    std::string key() const { return id1 + device + id2; }
    // The work-path code's digit n (1 to 5) as stored.
    char digit(int n) const { return id2[static_cast<std::size_t>(n - 1)]; }
};

// The localised device names the login seeks and writes (screen "lconfig").
struct LoginDevices {
    std::string workpath, term, basedrive, workdrive, menufile, standard;
    std::string comn_order, comn_dayrep, comn_inout;
};
LoginDevices login_devices();

// lconfig (order lc) and ldefine (order ldefine) of the program folder,
// opened under their own aliases when they are not open yet.
void open_login_tables();

// Every visible row of `lconfig`, in key order.
std::vector<ConfigRow> config_rows();
// Rows whose key begins with `prefix`, in key order.
std::vector<ConfigRow> config_rows(std::string_view prefix);
// The first row in key order whose key begins with `prefix`.
std::optional<ConfigRow> first_config_row(std::string_view prefix);

// The work-path nodes: the family "g" rows of the WorkPath device.
std::vector<ConfigRow> workpath_nodes(const LoginDevices& dev);

// Writes one field of the row with that record number.
void set_config_field(std::uint32_t recno, std::string_view field, std::string_view value);
// Appends a row; returns its record number.
std::uint32_t append_config(std::string_view id1, std::string_view device, std::string_view id2,
                            std::string_view model, std::string_view modelid);
// The row as it now stands.
ConfigRow config_row(std::uint32_t recno);

}  // namespace shell
