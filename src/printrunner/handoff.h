#pragma once

// The print hand-off between the main program and the print runner: two files
// in the program folder. doprint.dbf holds the rows to print and is the lock
// (its absence means the hand-off is free); doprint.txt is the job header in
// INI form, section [PrintData], key Title and the optional keys Line1..Line12.

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printrunner {

namespace fs = std::filesystem;

inline constexpr const char* handoff_section = "PrintData";
inline constexpr const char* handoff_dbf_name = "doprint.dbf";
inline constexpr const char* handoff_txt_name = "doprint.txt";
// A value is read through a 200-byte buffer: at most 199 bytes are seen.
inline constexpr std::size_t header_value_size = 200;

fs::path handoff_dbf(const fs::path& program_folder);
fs::path handoff_txt(const fs::path& program_folder);

// One job header. Texts are CP949 bytes, written as the screen holds them.
struct JobHeader {
    std::string report;              // Title field 1: the layout name
    std::string mode;                // Title field 2
    std::vector<std::string> title;  // Title fields 3 onward
    std::array<std::optional<std::vector<std::string>>, 12> lines;  // Line1..Line12

    // Line n (1..12), creating it when absent.
    std::vector<std::string>& line(int n);
};

// A header value from its fields, every field ended by ";". A ";" or "\" inside
// a field is written with a "\" before it so that the reader gets the field back
// whole; line breaks become blanks (they would start a forged key).
std::string join_fields(const std::vector<std::string>& fields);
// Field k (from 1) of a value as the runner sees it: the text between the
// (k-1)-th and the k-th unescaped ";". A field without its closing ";" (cut by
// the 199-byte limit, or beyond the end) reads as empty.
std::string field_of(std::string_view value, int k);
std::vector<std::string> split_fields(std::string_view value);

// Writes doprint.txt anew (CR LF lines): "[PrintData]", Title, then the Line
// keys present, in ascending order.
void doform(const JobHeader& header, const fs::path& program_folder);

// Reads one key of section PrintData of doprint.txt as the runner does:
// blanks around the value removed, at most 199 bytes.
std::string read_header_value(const fs::path& txt, std::string_view key);

// What a writer shows while it waits for a free hand-off. `waiting` is called
// once before the first pause (only when there is something to wait for);
// `cancelled` is asked after every pause; `done` when the wait ends either way.
class WaitObserver {
public:
    virtual ~WaitObserver() = default;
    virtual void waiting() = 0;
    virtual bool cancelled() = 0;
    virtual void done() = 0;
};

// The small window with a Cancel button and Esc (needs a QApplication).
std::unique_ptr<WaitObserver> make_wait_window();

// Waits while doprint.dbf exists, testing every `interval` (a second in use)
// and keeping the user interface alive meanwhile. False when the user left
// the wait: the caller drops its job.
bool wait_for_free_handoff(const fs::path& program_folder, WaitObserver& observer,
                           std::chrono::milliseconds interval = std::chrono::seconds(1));

// The folder of the running executable.
fs::path executable_folder();

// Starts morva95p from `runner_folder` (default: beside the running program)
// without arguments and without waiting. Throws xbase::Error 1405 when it
// cannot be started.
void start_runner(const fs::path& runner_folder = {});

// A whole print job: wait for the hand-off, write doprint.dbf through
// `write_rows` (which creates the table at the path it is given), write the
// header, start the runner. False when the wait was left and nothing was
// written.
bool hand_over(const JobHeader& header, const std::function<void(const fs::path&)>& write_rows,
               const fs::path& program_folder, WaitObserver& observer,
               const fs::path& runner_folder = {});

}  // namespace printrunner
