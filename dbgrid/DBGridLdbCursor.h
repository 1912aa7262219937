#pragma once
// The engine-cursor window over the program's own database engine: a
// read-only clone of a database dataset's cursor (a query or table of the
// database client), walked by skipping, positioned by bookmark and by
// sequence number, its records read as the window's native values.

#include <memory>
#include <string>
#include <vector>

#include "dbgrid/DBGridCursor.h"
#include "platform/ldb/Ldb.h"

class TDataSet;
class TField;

class TgrLdbCursor : public TgrEngineCursor {
public:
    // Takes over clone (closed with the cursor). bookmarkHandle is the
    // handle the dataset's bookmarks carry, so that the clone's bookmarks
    // are the dataset's; fields are the dataset's fields by field number
    // (entry n - 1 for field n, none for a field the dataset leaves out).
    TgrLdbCursor(LdbHandle clone, LdbHandle bookmarkHandle, std::vector<const TField*> fields);
    ~TgrLdbCursor() override;

    void SetToBegin() override;
    void SetToEnd() override;
    int Next(TgrEngineRecord* record) override;
    int Prior(TgrEngineRecord* record) override;
    int Current(TgrEngineRecord* record) override;
    std::string GetBookmark() override;
    int GotoBookmark(const std::string& bookmark) override;
    std::string StatusMessage(int status) const override;
    // The records that pass the clone's filter (the dataset's, taken over
    // with the cursor), whatever the dataset's own count leaves out.
    Integer RecordCount() override;
    // The clone numbers its records in its order (1 the first shown).
    TgrSequenceKind SequenceKind() const override { return skSequenced; }
    int GetSequenceNumber(Integer& number) override;
    int GotoSequenceNumber(Integer number) override;
    Integer PhysicalRecordNumber() override;

private:
    struct FieldDesc {
        std::uint16_t Type = 0;
        std::uint32_t Length = 0, Offset = 0;
        const TField* Field = nullptr;
    };
    bool AtEof();
    // The record under the clone in the window's native values.
    int Read(TgrEngineRecord& record);
    Variant FieldValue(std::uint32_t fieldNo, const FieldDesc& f, const std::vector<char>& bytes);

    LdbHandle clone_;
    LdbHandle bookmarkHandle_;
    std::uint32_t recordLength_ = 0;
    std::vector<FieldDesc> fields_;
};

// A clone cursor for the window when the dataset offers one: a dataset of
// its own kind (TgrCursorDataSet) or an open database dataset; none
// otherwise.
bool OffersEngineCursor(TDataSet* dataSet);
std::unique_ptr<TgrEngineCursor> CloneEngineCursor(TDataSet* dataSet);
