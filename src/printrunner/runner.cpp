/*
 * Carries one print job from the hand-off files to a printer, a PDF file or the preview. run takes
 * the report name and mode from the Title, lets the family's parser fill the print values and
 * calls ldoprint, which composes the rows of doprint and passes the document to output. Errors
 * raised once the report name is known come back to run as exceptions; it shows them through
 * errhand and then goes on to remove both files. The folders, the PDF file and the dialog choice
 * all travel in the RunOptions that setpath fills, so that has to be built before run.
 */
#include "printrunner/runner.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <cstdlib>

#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "printrunner/handoff.h"
#include "printrunner/layout.h"
#include "printrunner/render.h"
#include "xbase/codepage.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workareas.h"

namespace printrunner {

namespace {

constexpr const char* caption = "Print_Morva95";

// Tells the two encodings apart by a round trip: bytes that are not valid UTF-8 become replacement
// characters in the QString, so they come back different and the text is converted from CP949
// instead. Plain ASCII passes unchanged.
std::string as_utf8(const std::string& text) {
    QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QByteArray back = q.toUtf8();
    // The sizes are compared first because std::equal reads as many bytes from back as text has.
    if (back.size() == static_cast<qsizetype>(text.size()) &&
        std::equal(text.begin(), text.end(), back.begin()))
        return text;
    return xbase::from_cp949(text);
}

// Takes the name by value so that the system's default can stand in for an empty one. A missing,
// unknown or unusable printer is thrown as printer_unreachable, which errhand turns into the
// notice that nothing was printed.
void print_to(const Document& doc, std::string name) {
    if (name.empty()) name = QPrinterInfo::defaultPrinterName().toStdString();
    if (name.empty()) throw xbase::Error(printer_unreachable, "사용할 수 있는 프린터가 없습니다.");
    QString qname = QString::fromStdString(name);
    // QPrinter ignores a name it does not know and keeps the printer it had, so without this check
    // the job could come out on another printer.
    if (!QPrinterInfo::availablePrinterNames().contains(qname))
        throw xbase::Error(printer_unreachable, "프린터: " + name);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(qname);
    printer.setDocName(QStringLiteral("morva95"));
    setup_printer(doc, printer);
    if (!printer.isValid() || !paint_document(doc, printer))
        throw xbase::Error(printer_unreachable, "프린터: " + name);
}

void output(const Document& doc, OutputKind kind, const std::string& report,
            const std::string& printer, const RunOptions& options) {
    switch (kind) {
        case OutputKind::preview: {
            if (!options.pdf_file.empty()) {
                write_pdf(doc, options.pdf_file);
                return;
            }
            QPrinter target(QPrinter::HighResolution);
            if (!printer.empty()) target.setPrinterName(QString::fromStdString(printer));
            show_preview(doc, target, std::string(caption) + " - " + report);
            return;
        }
        case OutputKind::prompt: {
            std::string chosen = printer;
            // Without a PDF file the dialog opens in any case. With one it opens when ask_printer
            // is set, and its answer then decides just between cancelling and going on, because
            // the PDF is written whichever printer was chosen.
            if (options.pdf_file.empty() || options.ask_printer) {
                platform::PrinterQuery q;
                q.title = caption;
                q.current = as_utf8(printer);
                chosen = platform::dialogs().choose_printer(q);
                if (chosen.empty()) return;  // the dialog was cancelled: nothing printed
            }
            if (!options.pdf_file.empty())
                write_pdf(doc, options.pdf_file);
            else
                print_to(doc, chosen);
            return;
        }
        case OutputKind::direct:
            if (!options.pdf_file.empty())
                write_pdf(doc, options.pdf_file);
            else
                print_to(doc, printer);
            return;
    }
}

void remove_file(const fs::path& p, const std::string& printer) {
    std::error_code ec;
    // fs::remove also returns false for a file that is already gone, but leaves ec clear, so that
    // case stays silent. A real failure is shown rather than thrown, so run can still try the
    // other file.
    if (!fs::remove(p, ec) && ec)
        errhand(xbase::errc::file_io, "cannot delete " + p.filename().string(), printer);
}

}  // namespace

// The preview is tested first so that a daily log can reach it too. The modes are matched by their
// beginning, and an empty or unknown one means direct output, or the dialog for a daily log.
OutputKind output_for(const Dispatch& family, std::string_view mode) {
    if (mode.starts_with("preview")) return OutputKind::preview;
    // The daily log knows only the preview and the printer dialog.
    if (family.output == Output::daily_log || mode.starts_with("prompt")) return OutputKind::prompt;
    return OutputKind::direct;
}

std::string configured_printer(const fs::path& program_folder) {
    fs::path ini = xbase::find_nocase(program_folder, "morva.ini");
    std::string v = platform::GetPrivStr("PrivatePrinter", "Printer", "", 50, ini);
    // Read into a blank-filled buffer: the text ends at the first zero byte.
    if (auto z = v.find('\0'); z != std::string::npos) v.resize(z);
    return std::string(xbase::trim(v));
}

void errhand(int code, const std::string& message, const std::string& printer) {
    std::string text;
    platform::Icon icon = platform::Icon::stop;
    if (code == printer_unreachable) {
        // The job is removed after this, so the user must hear that it was not printed.
        text = "프린터에 연결할 수 없어 인쇄하지 못했습니다.";
        // The message wins over the printer argument because print_to already names the printer in
        // it; printing both would repeat the name.
        if (!message.empty())
            text += "\n" + as_utf8(message);
        else if (!printer.empty())
            text += "\n프린터: " + as_utf8(printer);
        text += "\n프린터를 확인한 뒤 다시 인쇄하여 주십시오.";
        icon = platform::Icon::exclamation;
    } else {
        text = "오류 번호: " + std::to_string(code) + "\n" + as_utf8(message);
    }
    platform::message_box(text, caption, platform::Buttons::ok, icon);
}

void ldoprint(const std::string& report, OutputKind kind, const Dispatch& family,
              const PrintValues& values, const std::string& printer, const RunOptions& options) {
    // Loaded before the table is opened, so a layout that fails to load ends the job without
    // touching doprint.
    Layout layout = load_layout(find_layout(report, options.layout_folders));
    auto& areas = xbase::WorkAreas::global();
    xbase::Table& t = areas.use(options.program_folder, "doprint", "doprint");
    // Closes the work area on every way out, exceptions included, so that the table is no longer
    // open when run deletes its file. It stays open until output returns, which for a preview
    // means until the window is closed.
    struct Close {
        xbase::WorkAreas& a;
        ~Close() { a.close("doprint"); }
    } close{areas};
    areas.select("doprint");
    t.go_top();
    if (family.output == Output::daily_log) {
        // The first row carries the units of the nutrient columns, which reach
        // the layout through the header instead.
        if (!t.eof()) t.remove();
        // Goes to the top again after the removal: deleted rows are hidden since the start of run,
        // so reading begins at the second row.
        t.go_top();
    }
    RowSet rows = read_rows(t);
    Document doc = compose(layout, rows, values, text_measure());
    output(doc, kind, report, printer, options);
}

RunResult run(const RunOptions& options) {
    xbase::set_deleted_hidden(true);
    const std::string printer = configured_printer(options.program_folder);
    const fs::path txt = handoff_txt(options.program_folder);
    const fs::path dbf = handoff_dbf(options.program_folder);
    std::error_code ec;
    // The error_code overloads give false on failure, so a file that cannot be examined counts as
    // missing.
    if (!fs::exists(txt, ec) || !fs::exists(dbf, ec)) return RunResult::nothing_to_do;
    const std::string title = read_header_value(txt, "Title");
    if (title.empty()) return RunResult::no_title;

    const std::string report = field_of(title, 1);
    const std::string mode = field_of(title, 2);
    try {
        const Dispatch& family = dispatch_for(report);
        PrintValues values;
        // A family may have no parser; the values then stay as constructed.
        if (family.parser) family.parser(FileHeader(txt), values);
        ldoprint(report, output_for(family, mode), family, values, printer, options);
    } catch (const xbase::Error& e) {
        // This handler stands first to keep the error's own number; the general one below has none
        // to give and passes 0.
        errhand(e.code(), e.what(), printer);
    } catch (const std::exception& e) {
        errhand(0, e.what(), printer);
    }
    // An unprintable job is dropped as well: left behind, it would hold every
    // later print of the main program.
    remove_file(txt, printer);
    remove_file(dbf, printer);
    return RunResult::done;
}

RunOptions setpath() {
    RunOptions o;
    const fs::path exe = executable_folder();
    const char* home = std::getenv("MORVA_HOME");
    // An empty MORVA_HOME counts as unset. A relative one is made absolute here, before the
    // current folder changes beneath it.
    o.program_folder = home && *home ? fs::absolute(home) : exe;
    std::error_code ec;
    fs::current_path(o.program_folder, ec);
    platform::set_program_folder(o.program_folder);
    o.layout_folders = {o.program_folder / "reports"};
    // Without MORVA_HOME both folders are the same and the list keeps a single entry.
    if (exe / "reports" != o.layout_folders.front()) o.layout_folders.push_back(exe / "reports");
    if (const char* pdf = std::getenv("MORVA_PRINT_PDF"); pdf && *pdf) {
        // Resolved after the change of folder, so a relative "out.pdf" lands in the program folder
        // once that change has succeeded.
        o.pdf_file = fs::absolute(pdf);
        o.ask_printer = false;
    }
    return o;
}

}  // namespace printrunner
