/*
 * Reads one queue's capabilities from CUPS and sends jobs to it. ReadCupsQueue holds the queue's
 * destination and its copied info in a TDest, which frees both when it goes out of scope. It turns
 * the supported and default values of media-source, copies and sides into a TCupsQueueInfo,
 * numbering sources with SourceNumber and naming them with Localize or, failing that, SourceName.
 * SubmitCupsPdf sends the job settings as options in one cupsPrintFile2 call, while SubmitCupsRaw
 * streams its pieces through create, start, write and finish on the default connection.
 * UsePrintServer changes which server all these later calls reach.
 */
#include "platform/print/CupsQueue.h"

#include <cups/cups.h>

#include <algorithm>

#include "platform/print/Printers.h"

namespace {

// The queue's entry and its capabilities, freed together.
class TDest {
public:
    explicit TDest(const std::string& queue) {
        dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
        // Info is requested only for a destination that was found. Found needs both, so a queue
        // whose info cannot be copied is treated as unknown, and every lookup then returns null.
        if (dest_) info_ = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest_);
    }
    ~TDest() {
        if (info_) cupsFreeDestInfo(info_);
        if (dest_) cupsFreeDests(1, dest_);
    }
    TDest(const TDest&) = delete;
    TDest& operator=(const TDest&) = delete;
    bool Found() const { return dest_ && info_; }
    ipp_attribute_t* Supported(const char* option) {
        return Found() ? cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest_, info_, option) : nullptr;
    }
    ipp_attribute_t* Default(const char* option) {
        return Found() ? cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest_, info_, option) : nullptr;
    }
    // The print system's text for a value; empty when it has none.
    std::string Localize(const char* option, const char* value) {
        const char* text = Found() ? cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, dest_, info_, option, value) : nullptr;
        // Text equal to the keyword itself counts as none, so the caller falls back to SourceName;
        // for example, "tray-2" localized as "tray-2" is shown as "Tray 2".
        return text && *text && std::string(text) != value ? text : std::string();
    }

private:
    cups_dest_t* dest_ = nullptr;
    cups_dinfo_t* info_ = nullptr;
};

// The report library numbers paper sources as printer drivers do: the
// usual trays by fixed numbers, every other source from 256 up.
int SourceNumber(const std::string& keyword, int index) {
    static const struct {
        const char* Keyword;
        int Number;
    } known[] = {{"top", 1}, {"upper", 1}, {"bottom", 2}, {"lower", 2}, {"middle", 3}, {"manual", 4},
                 {"envelope", 5}, {"auto", 7}, {"main-roll", 8}, {"large-capacity", 11}, {"main", 14}};
    for (const auto& k : known)
        if (keyword == k.Keyword) return k.Number;
    // index is the keyword's position in the supported list, so unknown sources stay distinct; for
    // example, "tray-3" at index 2 gets 258.
    return 256 + index;
}

// A readable name of a paper source the print system gives no text for.
std::string SourceName(const std::string& keyword) {
    static const struct {
        const char* Keyword;
        const char* Name;
    } known[] = {{"auto", "Automatically Select"}, {"top", "Upper Tray"},      {"upper", "Upper Tray"},
                 {"bottom", "Lower Tray"},         {"lower", "Lower Tray"},    {"middle", "Middle Tray"},
                 {"manual", "Manual Feed"},        {"envelope", "Envelope Feeder"}, {"main", "Main Tray"},
                 {"large-capacity", "Large Capacity Tray"}};
    for (const auto& k : known)
        if (keyword == k.Keyword) return k.Name;
    // "tray-2" reads "Tray 2".
    std::string name = keyword;
    std::replace(name.begin(), name.end(), '-', ' ');
    // Only an ASCII lowercase first letter is capitalized; other characters are kept as they are.
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 'a' + 'A');
    return name;
}

std::string AttributeText(ipp_attribute_t* attr, int i) {
    const char* s = ippGetString(attr, i, nullptr);
    return s ? s : "";
}

}  // namespace

TCupsQueueInfo ReadCupsQueue(const std::string& queue) {
    TCupsQueueInfo info;
    TDest dest(queue);
    if (!dest.Found()) return info;
    info.Found = true;
    if (ipp_attribute_t* sources = dest.Supported("media-source")) {
        for (int i = 0; i < ippGetCount(sources); ++i) {
            std::string keyword = AttributeText(sources, i);
            if (keyword.empty()) continue;
            // For example, "top" at index 0 gets 1; "upper" at index 1 would also map to 1, so it
            // gets 257 instead.
            int number = SourceNumber(keyword, i);
            // Two keywords of one fixed number keep the first.
            if (std::any_of(info.Sources.begin(), info.Sources.end(),
                            [&](const TCupsSource& s) { return s.Number == number; }))
                number = 256 + i;
            std::string name = dest.Localize("media-source", keyword.c_str());
            info.Sources.push_back({number, name.empty() ? SourceName(keyword) : name, keyword});
        }
    }
    if (ipp_attribute_t* def = dest.Default("media-source")) {
        std::string keyword = AttributeText(def, 0);
        for (const TCupsSource& s : info.Sources)
            if (s.Keyword == keyword) info.DefaultSource = s.Number;
    }
    // When the queue names no default, or its default matches no listed source, the first source
    // becomes the default; it stays 0 only when there are no sources.
    if (!info.DefaultSource && !info.Sources.empty()) info.DefaultSource = info.Sources.front().Number;
    if (ipp_attribute_t* copies = dest.Supported("copies")) {
        int upper = 1;
        // Copies is usually a range such as 1-999, whose upper bound is taken; a single integer is
        // used as it is. The max with 1 keeps the limit at least 1, even for 0 or a negative
        // value.
        if (ippGetValueTag(copies) == IPP_TAG_RANGE)
            ippGetRange(copies, 0, &upper);
        else
            upper = ippGetInteger(copies, 0);
        info.MaxCopies = std::max(1, upper);
    }
    if (ipp_attribute_t* sides = dest.Supported("sides"))
        for (int i = 0; i < ippGetCount(sides); ++i)
            if (AttributeText(sides, i).rfind("two-sided", 0) == 0) info.TwoSided = true;
    return info;
}

int SubmitCupsPdf(const std::string& queue, const std::string& title, const std::string& pdfFile,
                  const TCupsJobOptions& o) {
    cups_option_t* options = nullptr;
    int count = 0;
    // Copies below 1 are sent as 1; collation is sent only when more than one copy is asked for.
    count = cupsAddOption("copies", std::to_string(std::max(1, o.Copies)).c_str(), count, &options);
    if (o.Copies > 1)
        count = cupsAddOption("multiple-document-handling",
                              o.Collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies",
                              count, &options);
    // A Duplex outside 1..3, such as 0, sends no sides option, so the queue's own default applies;
    // 2 maps to sides[1], "two-sided-long-edge".
    if (o.Duplex >= 1 && o.Duplex <= 3) {
        static const char* sides[] = {"one-sided", "two-sided-long-edge", "two-sided-short-edge"};
        count = cupsAddOption("sides", sides[o.Duplex - 1], count, &options);
    }
    if (!o.Media.empty()) count = cupsAddOption("media", o.Media.c_str(), count, &options);
    if (!o.Source.empty()) count = cupsAddOption("media-source", o.Source.c_str(), count, &options);
    int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), pdfFile.c_str(), title.c_str(), count, options);
    // The options are freed before the failure check, so the throw below leaks nothing.
    cupsFreeOptions(count, options);
    if (id == 0) throw EPrinter("The printer \"" + queue + "\" refused the print job: " + cupsLastErrorString());
    return id;
}

int SubmitCupsRaw(const std::string& queue, const std::string& title, const std::vector<std::string>& pieces) {
    auto fail = [&] {
        throw EPrinter("The printer \"" + queue + "\" refused the printer data: " + cupsLastErrorString());
    };
    int id = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
    if (id == 0) fail();
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), id, title.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE)
        fail();
    for (const std::string& piece : pieces)
        if (!piece.empty() && cupsWriteRequestData(CUPS_HTTP_DEFAULT, piece.data(), piece.size()) != HTTP_STATUS_CONTINUE) {
            // The started document request is finished before throwing, so the connection is not
            // left in the middle of a request.
            cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
            fail();
        }
    // Statuses up to IPP_STATUS_OK_EVENTS_COMPLETE are the successful ones; anything higher is an
    // error.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) fail();
    return id;
}

// An empty name passes null, which returns the client to the default server.
void UsePrintServer(const std::string& server) { cupsSetServer(server.empty() ? nullptr : server.c_str()); }
