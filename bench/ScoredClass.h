#pragma once
// A scored class for the benchmarks that print or save its reports, and
// the pages of the PDF file they write.

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "app/TestWorkData.h"

inline constexpr int kScoredClassQuestions = 50;

// Pages of a written PDF: its page objects.
inline int PdfPages(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string pdf = text.str();
    int pages = 0;
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

// A scored class of the given students: kScoredClassQuestions questions in
// three groups, penalties on every fifth, answers drawn from a fixed seed.
inline void FillClass(TTestWorkData& work, int students) {
    std::mt19937 rng(2026);
    work.N = kScoredClassQuestions;
    work.Q = kScoredClassQuestions;
    work.D = 6;
    work.RebuildTables();
    work.qmtGroups->Open();
    work.qmtGroups->AppendRecord({Variant(1), Variant(std::string("Overall Group"))});
    work.qmtGroups->AppendRecord({Variant(2), Variant(std::string("First half"))});
    work.qmtGroups->AppendRecord({Variant(3), Variant(std::string("Second half"))});
    work.qmtQGroups->Open();
    for (int n = 1; n <= kScoredClassQuestions; ++n)
        work.qmtQGroups->AppendRecord({Variant(n), Variant(std::string(n <= kScoredClassQuestions / 2 ? "(1,2)" : "(1,3)"))});
    static const char kChoices[] = "ABCDE";
    static const char kMarks[] = "ABCDEABCDEABCDEAAAAA-?";
    work.qmtMaster->Append();
    work.qmtMaster->FieldByName("RecNo")->SetAsInteger(1);
    for (int n = 1; n <= kScoredClassQuestions; ++n) {
        const std::string no = std::to_string(n);
        work.qmtMaster->FieldByName("Q" + no)->SetAsString(std::string(1, kChoices[rng() % 5]));
        work.qmtMaster->FieldByName("P" + no)->SetAsString(std::to_string(1 + rng() % 3));
        if (n % 5 == 0) work.qmtMaster->FieldByName("S" + no)->SetAsString("0.5");
    }
    work.qmtMaster->Post();
    for (int s = 0; s < students; ++s) {
        work.qmtData->Append();
        work.qmtData->FieldByName("RecNo")->SetAsInteger(s + 1);
        work.qmtData->FieldByName("IDNo")->SetAsLargeInt(100000 + s);
        for (int n = 1; n <= kScoredClassQuestions; ++n)
            work.qmtData->FieldByName("Q" + std::to_string(n))
                ->SetAsString(std::string(1, kMarks[rng() % (sizeof kMarks - 1)]));
        work.qmtData->Post();
    }
    work.OutputShow();
}
