#pragma once
// What the print system (CUPS) says about one printer queue (paper sources,
// copy limit, two-sided printing) and the jobs sent to it: a PDF document
// with the job's settings as options, and raw printer data as a job of its
// own that the queue passes to the printer unchanged.

#include <string>
#include <vector>

struct TCupsSource {
    int Number = 0;        // bin number the report library uses
    std::string Name;      // shown to the user
    std::string Keyword;   // the print system's name ("auto", "manual", "tray-1")
};

struct TCupsQueueInfo {
    bool Found = false;
    std::vector<TCupsSource> Sources;
    int DefaultSource = 0;  // bin number; 0 when the queue names none
    int MaxCopies = 1;
    bool TwoSided = false;
};

// The queue's capabilities; Found is false when the print system does not
// know the queue (or cannot be reached).
TCupsQueueInfo ReadCupsQueue(const std::string& queue);

struct TCupsJobOptions {
    int Copies = 1;
    bool Collate = false;
    int Duplex = 1;           // 1 one-sided, 2 long edge, 3 short edge; 0 not sent
    std::string Media;        // paper name ("A4", "Letter", "Custom.100x150mm")
    std::string Source;       // paper source keyword; empty: the queue's choice
};

// Sends a PDF file to the queue; raises EPrinter with the print system's
// message when the job is refused. Answers the job's id.
int SubmitCupsPdf(const std::string& queue, const std::string& title, const std::string& pdfFile,
                  const TCupsJobOptions& options);
// Sends raw printer data, in its pieces, as one job of its own (document
// format application/vnd.cups-raw). Answers the job's id.
int SubmitCupsRaw(const std::string& queue, const std::string& title, const std::vector<std::string>& pieces);

// Points this thread's print system client at a server (a socket path or a
// host name); an empty name returns to the system's default server.
void UsePrintServer(const std::string& server);
