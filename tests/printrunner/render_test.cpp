// The text layer of the PDFs the runner writes: what a reader copies out of
// a print, or finds by searching it, is the text that was printed.

#include "printrunner/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "test_util.h"

namespace {

using namespace printrunner_test;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\f') line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

TEST(PdfText, EveryPrintedCharacterBlanksIncludedIsInTheTextLayer) {
    const std::vector<std::string> texts = {
        "Line1 a b c",
        "김치 찌개 1,234.50",
        "kg당 0.1병 당 (100g)",
    };
    for (const char* family : {"NanumGothic", "NanumMyeongjo"}) {
        SCOPED_TRACE(family);
        printrunner::Document doc;
        doc.pages.emplace_back();
        double y = 20;
        for (const std::string& t : texts) {
            printrunner::DrawOp op;
            op.kind = printrunner::DrawOp::Kind::text;
            op.x = 20;
            op.y = y;
            op.w = 150;
            op.h = 8;
            op.text = t;
            op.font.family = family;
            op.font.size = 10;
            doc.pages[0].ops.push_back(op);
            // The same text right-aligned, and wrapped in a narrow cell.
            op.y = y + 150;
            op.align = printrunner::HAlign::right;
            doc.pages[0].ops.push_back(op);
            y += 12;
        }
        printrunner::DrawOp wrapped;
        wrapped.kind = printrunner::DrawOp::Kind::text;
        wrapped.x = 20;
        wrapped.y = 80;
        wrapped.w = 40;
        wrapped.h = 40;
        wrapped.wrap = true;
        wrapped.valign = printrunner::VAlign::top;
        wrapped.text = "배추 김치 무 깍두기 열무 물김치";
        wrapped.font.family = family;
        wrapped.font.size = 10;
        doc.pages[0].ops.push_back(wrapped);
        TempFolder dir;
        const fs::path pdf = dir.path() / "t.pdf";
        printrunner::write_pdf(doc, pdf);
        const std::string raw = capture("pdftotext -raw " + quoted(pdf) + " - 2>/dev/null");
        EXPECT_EQ(raw.find('\x01'), std::string::npos) << "no control characters";
        // Each text as printed, in the order drawn; the wrapped cell's lines
        // put together again are its text.
        std::vector<std::string> want;
        for (const std::string& t : texts) want.insert(want.end(), {t, t});
        std::vector<std::string> got = lines_of(raw);
        ASSERT_GT(got.size(), want.size() + 1) << "the wrapped cell takes two lines or more";
        std::string joined;
        for (std::size_t i = want.size(); i < got.size(); ++i)
            joined += (joined.empty() ? "" : " ") + got[i];
        got.resize(want.size());
        EXPECT_EQ(got, want);
        EXPECT_EQ(joined, wrapped.text);
        // The words stand where the whole text puts them: a left-aligned
        // line starts at its cell's left edge, a right-aligned one ends at
        // its right edge, and no word runs into the next.
        const double left = 20 * 72 / 25.4, right = 170 * 72 / 25.4;
        const auto boxes = pdf_word_boxes(pdf);
        auto in_wrapped = [](const PdfWord& w) {
            return w.y0 > 75 * 72 / 25.4 && w.y0 < 125 * 72 / 25.4;
        };
        for (const std::string& first : {std::string("Line1"), std::string("김치")}) {
            std::vector<PdfWord> line;
            for (const PdfWord& w : boxes)
                if (w.text == first && !in_wrapped(w)) line.push_back(w);
            ASSERT_EQ(line.size(), 2u) << first;
            EXPECT_NEAR(line[0].x0, left, 1.5) << first;
            EXPECT_GT(line[1].x0, left + 100) << first;
        }
        for (const PdfWord& w : boxes)
            if (w.text == "1,234.50" && w.x0 > left + 100) EXPECT_NEAR(w.x1, right, 1.5);
        for (std::size_t i = 1; i < boxes.size(); ++i)
            if (std::abs(boxes[i].y0 - boxes[i - 1].y0) < 1)
                EXPECT_GT(boxes[i].x0, boxes[i - 1].x1) << boxes[i].text;
    }
}

}  // namespace
