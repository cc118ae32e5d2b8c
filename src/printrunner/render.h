#pragma once

// The report writer's drawing side: paints composed pages with QPainter on a
// printer, a PDF file or the preview.

#include <filesystem>
#include <string>

#include "printrunner/compose.h"

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace printrunner {

// Makes sure the Korean fonts are known to Qt: a family that the font
// database lacks is registered from the fonts-nanum files. Needs a
// QGuiApplication. Returns false when NanumGothic is not available at all.
bool ensure_fonts();

// The measure of wrapped text that painting agrees with: a text's height in
// millimetres when drawn in a font and wrapped to a width, as paint_document
// draws a cell that wraps. Needs a QGuiApplication.
TextMeasure text_measure();

// Paints every page; the device's page layout is set from the document first.
// Returns false when painting could not begin (the device is not usable).
bool paint_document(const Document& doc, QPagedPaintDevice& device);

// Writes the document as a PDF file; throws xbase::Error 102 when the file
// cannot be written.
void write_pdf(const Document& doc, const std::filesystem::path& file);

// Sets a printer's page layout (paper, orientation, no margins: the layout
// places everything from the paper's edge).
void setup_printer(const Document& doc, QPrinter& printer);

// Shows the preview window and returns when the user has closed it.
void show_preview(const Document& doc, QPrinter& printer, const std::string& title);

}  // namespace printrunner
