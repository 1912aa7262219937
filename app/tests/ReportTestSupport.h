#pragma once
// The class the report tests print: seven questions over two sheets per
// student, three groups (overall, Algebra 1-3, Geometry 4-7), a penalty on
// question 2, four students of whom one is still missing its second sheet
// and one was typed in; plus outside readers of the files written
// (qpdf, pdftotext, pdftoppm) and a recording printer list.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorkReports.h"
#include "app/fmAReport.h"
#include "app/tests/WorkTestSupport.h"
#include "platform/core/DateTime.h"
#include "platform/core/FileUtils.h"
#include "report/RenderPDF.h"
#include "platform/core/UiQueue.h"
#include "platform/gui/Forms.h"
#include "platform/print/PrintDevice.h"
#include "report/PrinterDevice.h"

// A program found on the PATH.
inline bool HaveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its standard output and error, and its exit code.
struct TToolResult {
    int Exit = -1;
    std::string Output;
};
inline TToolResult RunTool(const std::string& command) {
    TToolResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.Output.append(buffer, got);
    const int status = ::pclose(pipe);
    result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The non-empty lines of a text without their blanks. pdftotext puts the
// words of a line apart by the gaps it sees, so blanks are no evidence
// either way; the words, their order and the lines are.
inline std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string words;
        for (char c : line)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\f') words += c;
        if (!words.empty()) lines.push_back(words);
    }
    return lines;
}

// Whether one line of the text reads `expected` (blanks ignored).
inline bool HasLine(const std::string& text, const std::string& expected) {
    const std::vector<std::string> lines = TextLines(text);
    const std::vector<std::string> wanted = TextLines(expected);
    return wanted.size() == 1 && std::find(lines.begin(), lines.end(), wanted[0]) != lines.end();
}

// ------------------------------------------------ texts and cell lines
// What an outside reader sees on the pages of a PDF file: each word's box
// as pdftotext -bbox reports it, and each stroked straight line as the
// page content draws it (read from qpdf's uncompressed QDF form, with the
// transformation matrix followed), both in points from the page's top left.

struct TPdfWord {
    int Page = 0;
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    std::string Text;
};

struct TPdfRule {
    int Page = 0;
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool Vertical() const { return std::abs(X0 - X1) < 0.01; }
};

inline std::string XmlUnescape(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, std::strlen(from), to);
    return text;
}

// Words of every page and the pages' heights.
inline std::vector<TPdfWord> PdfWords(const std::string& fileName, std::vector<double>* heights = nullptr) {
    std::vector<TPdfWord> words;
    const TToolResult out = RunTool("pdftotext -bbox '" + fileName + "' -");
    EXPECT_EQ(out.Exit, 0) << out.Output;
    std::istringstream in(out.Output);
    std::string line;
    int page = 0;
    auto attribute = [](const std::string& l, const std::string& name) {
        const std::size_t at = l.find(name + "=\"");
        return at == std::string::npos ? 0.0 : std::strtod(l.c_str() + at + name.size() + 2, nullptr);
    };
    while (std::getline(in, line)) {
        if (line.find("<page ") != std::string::npos) {
            ++page;
            if (heights) heights->push_back(attribute(line, "height"));
            continue;
        }
        const std::size_t open = line.find("<word ");
        if (open == std::string::npos) continue;
        const std::size_t textStart = line.find('>', open) + 1;
        const std::size_t textEnd = line.find("</word>", textStart);
        TPdfWord w;
        w.Page = page;
        w.X0 = attribute(line, "xMin");
        w.Y0 = attribute(line, "yMin");
        w.X1 = attribute(line, "xMax");
        w.Y1 = attribute(line, "yMax");
        w.Text = XmlUnescape(line.substr(textStart, textEnd - textStart));
        words.push_back(w);
    }
    return words;
}

// Stroked straight lines ("m"/"l" and rectangles, painted with S, s, B or
// b) of every page.
inline std::vector<TPdfRule> PdfRules(const std::string& fileName, const std::string& scratch) {
    std::vector<double> heights;
    PdfWords(fileName, &heights);
    const TToolResult q = RunTool("qpdf --qdf --object-streams=disable '" + fileName + "' '" + scratch + "'");
    EXPECT_EQ(q.Exit, 0) << q.Output;
    const std::string qdf = ReadWholeFile(scratch);
    std::vector<TPdfRule> rules;
    const std::string marker = "%% Contents for page ";
    for (std::size_t at = qdf.find(marker); at != std::string::npos; at = qdf.find(marker, at + 1)) {
        const int page = std::atoi(qdf.c_str() + at + marker.size());
        const std::size_t begin = qdf.find("stream\n", at);
        const std::size_t end = qdf.find("endstream", begin);
        if (begin == std::string::npos || end == std::string::npos || page < 1) continue;
        const std::string content = qdf.substr(begin + 7, end - begin - 7);
        const double height = std::size_t(page) <= heights.size() ? heights[std::size_t(page - 1)] : 0;
        // The graphics state: the transformation matrix and its saved copies.
        std::array<double, 6> ctm{1, 0, 0, 1, 0, 0};
        std::vector<std::array<double, 6>> saved;
        std::vector<double> operands;
        std::vector<TPdfRule> path;
        double curX = 0, curY = 0;
        auto device = [&](double x, double y) {
            return std::pair<double, double>(ctm[0] * x + ctm[2] * y + ctm[4], ctm[1] * x + ctm[3] * y + ctm[5]);
        };
        auto segment = [&](double x0, double y0, double x1, double y1) {
            const auto [a, b] = device(x0, y0);
            const auto [c, d] = device(x1, y1);
            path.push_back({page, a, height - b, c, height - d});
        };
        std::size_t i = 0;
        while (i < content.size()) {
            const char c = content[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '(') {  // a string, with nested brackets and escapes
                int depth = 0;
                for (; i < content.size(); ++i) {
                    if (content[i] == '\\') {
                        ++i;
                    } else if (content[i] == '(') {
                        ++depth;
                    } else if (content[i] == ')' && --depth == 0) {
                        ++i;
                        break;
                    }
                }
                operands.clear();
            } else if (c == '<' || c == '[' || c == ']' || c == '>' || c == '/') {
                // Hex strings, arrays and names take no part in paths.
                ++i;
                while (i < content.size() && c == '/' && !std::isspace(static_cast<unsigned char>(content[i])) &&
                       !std::strchr("/[]()<>", content[i]))
                    ++i;
                if (c == '<') {
                    while (i < content.size() && content[i] != '>') ++i;
                    ++i;
                }
            } else {
                std::size_t j = i;
                while (j < content.size() && !std::isspace(static_cast<unsigned char>(content[j])) &&
                       !std::strchr("/[]()<>", content[j]))
                    ++j;
                const std::string token = content.substr(i, j - i);
                i = j;
                char* stop = nullptr;
                const double value = std::strtod(token.c_str(), &stop);
                if (!token.empty() && stop == token.c_str() + token.size()) {
                    operands.push_back(value);
                    continue;
                }
                const std::size_t n = operands.size();
                if (token == "q") {
                    saved.push_back(ctm);
                } else if (token == "Q") {
                    if (!saved.empty()) {
                        ctm = saved.back();
                        saved.pop_back();
                    }
                } else if (token == "cm" && n >= 6) {
                    const double* m = &operands[n - 6];
                    const std::array<double, 6> old = ctm;
                    ctm = {m[0] * old[0] + m[1] * old[2], m[0] * old[1] + m[1] * old[3],
                           m[2] * old[0] + m[3] * old[2], m[2] * old[1] + m[3] * old[3],
                           m[4] * old[0] + m[5] * old[2] + old[4], m[4] * old[1] + m[5] * old[3] + old[5]};
                } else if (token == "m" && n >= 2) {
                    curX = operands[n - 2];
                    curY = operands[n - 1];
                } else if (token == "l" && n >= 2) {
                    segment(curX, curY, operands[n - 2], operands[n - 1]);
                    curX = operands[n - 2];
                    curY = operands[n - 1];
                } else if (token == "re" && n >= 4) {
                    const double x = operands[n - 4], y = operands[n - 3], w = operands[n - 2], h = operands[n - 1];
                    segment(x, y, x + w, y);
                    segment(x + w, y, x + w, y + h);
                    segment(x + w, y + h, x, y + h);
                    segment(x, y + h, x, y);
                } else if (token == "S" || token == "s" || token == "B" || token == "b" || token == "B*" ||
                           token == "b*") {
                    rules.insert(rules.end(), path.begin(), path.end());
                    path.clear();
                } else if (token == "f" || token == "F" || token == "f*" || token == "n") {
                    path.clear();
                }
                operands.clear();
            }
        }
    }
    return rules;
}

// The words that a vertical cell line cuts, or that stand in a row of
// cells without a line on each side of them, as "page 2: 1037 cut at
// x = 306.0" texts. Words on rows without any vertical line are no cell's.
inline std::vector<std::string> WordsOutsideTheirCells(const std::vector<TPdfWord>& words,
                                                       const std::vector<TPdfRule>& rules) {
    std::vector<std::string> faults;
    constexpr double kSlack = 0.01;  // points
    for (const TPdfWord& w : words) {
        const double middle = (w.Y0 + w.Y1) / 2;
        bool inRow = false, left = false, right = false;
        for (const TPdfRule& r : rules) {
            if (r.Page != w.Page || !r.Vertical() || middle < std::min(r.Y0, r.Y1) || middle > std::max(r.Y0, r.Y1))
                continue;
            inRow = true;
            if (r.X0 > w.X0 + kSlack && r.X0 < w.X1 - kSlack) {
                faults.push_back("page " + std::to_string(w.Page) + ": " + w.Text + " cut at x = " +
                                 std::to_string(r.X0));
            }
            left = left || r.X0 <= w.X0 + kSlack;
            right = right || r.X0 >= w.X1 - kSlack;
        }
        if (inRow && !(left && right))
            faults.push_back("page " + std::to_string(w.Page) + ": " + w.Text + " outside every cell");
    }
    return faults;
}

class ReportClassFixture : public WorkFixture {
protected:
    void SetUp() override {
        UiQueue::Reset();
        Application->Initialize();
        // The report library measures with the printer when there is one:
        // a recording printer list keeps the pages the same everywhere.
        SetPrinterListForTesting(true, {"Lab Printer", "Office"}, "Lab Printer");
        SetPrinterDriverFactoryForTesting([](const std::string& name) -> std::unique_ptr<TPrinterDriver> {
            return std::make_unique<TRecordingPrinterDriver>(name, TRecordingPrinterSpec{});
        });
        ResetPrinterDeviceForTesting();
        RecordedPrintJobs().clear();

        Configure(7, 5, 3);
        work->TestName = "Algebra";
        work->TestID = "7";
        AddGroup(2, "Algebra");
        AddGroup(3, "Geometry");
        for (int q = 1; q <= 7; ++q) SetQuestionGroups(q, q <= 3 ? "(1,2)" : "(1,3)");
        SetKey("ABCDEFA", {"1", "2", "1", "1", "1", "2", "1"}, {"", "0.5"});
        work->cbNames = true;
        AddName("123", "Ann");
        AddName("321", "Cy");
        AddName("456", "Bob");
        reports = std::make_unique<TWorkReports>(work.get());
        reports->TestDate = EncodeDate(2026, 3, 14);
        reports->FormNo = "0503";
    }
    void TearDown() override {
        reports.reset();
        ResetPrinterDeviceForTesting();
        SetPrinterDriverFactoryForTesting(nullptr);
        SetPrinterListForTesting(false);
        RecordedPrintJobs().clear();
        Application->ResetForTesting();
        WorkFixture::TearDown();
    }

    // Scans the class: 123 and 456 on two sheets each, 789 only its first
    // sheet; 321 typed in. The Output page then sorts them by ID.
    void ScanClass() {
        work->ScanTestsShow();
        work->ReceiveBytes(SheetFrame("123", "ABCDE"));
        work->ReceiveBytes(SheetFrame("456", "AC-?E"));
        work->ReceiveBytes(SheetFrame("123", "FB"));
        work->ReceiveBytes(SheetFrame("456", "FA"));
        work->ReceiveBytes(SheetFrame("789", "ABCDE"));
        AddStudent(321, "ABCDEFB");
        work->OutputShow();
    }

    // Runs a report system straight into a PDF file.
    void RunToPdf(TVzSystem* system, const std::string& fileName) {
        RunToPdf(system, reports->VPRenderPDF1, fileName);
    }
    void RunToPdf(TVzSystem* system, TVPRender* renderer, const std::string& fileName) {
        system->SystemSetups &= ~(1u << ssAllowSetup);
        system->SystemOptions &= ~(1u << soShowStatus);
        system->DefaultDest = rdFile;
        system->PrinterFileOutput = false;
        system->SetFileRenderer(renderer);
        system->OutputFileName = fileName;
        system->RunReport();
    }

    // The PDF checked by qpdf and its text as pdftotext lays it out; skips
    // the test when a reader is missing.
    std::string CheckedPdfText(const std::string& fileName) {
        if (!HaveTool("qpdf") || !HaveTool("pdftotext")) {
            missingTool = true;
            return {};
        }
        const TToolResult check = RunTool("qpdf --check '" + fileName + "'");
        EXPECT_EQ(check.Exit, 0) << check.Output;
        const TToolResult text = RunTool("pdftotext -layout '" + fileName + "' -");
        EXPECT_EQ(text.Exit, 0) << text.Output;
        return text.Output;
    }

    // The analysis report dialog as the wizard hands the class to it, shown.
    std::unique_ptr<TfrmAReport> OpenAnalysisDialog() {
        auto dialog = std::make_unique<TfrmAReport>(nullptr);
        dialog->MasterTable = work->qmtMaster;
        dialog->DataTable = work->qmtData;
        dialog->TotalPoints = work->TotalPossiblePoints();
        dialog->TestName = work->TestName;
        dialog->TestID = work->TestID;
        dialog->TestDate = reports->TestDate;
        dialog->FormNo = reports->FormNo;
        dialog->QtyQuestions = work->N;
        dialog->LogoImage = &reports->imgLogo;
        dialog->OddLabels = work->OddLabels;
        dialog->EvenLabels = work->EvenLabels;
        dialog->FormShow();
        return dialog;
    }

    std::string Golden(const std::string& name) const {
        return ReadWholeFile(std::string(OMR_TEST_DATA) + "/reports/" + name);
    }

    std::unique_ptr<TWorkReports> reports;
    bool missingTool = false;
};
