#include "app/RecordWalk.h"

#include "platform/data/DataSet.h"

void KeepingPosition(TDataSet* data, const std::function<void()>& run) {
    if (!data || !data->Active()) {
        run();
        return;
    }
    const TBookmark mark = data->IsEmpty() ? TBookmark() : data->GetBookmark();
    data->DisableControls();
    // Back to the record first, then the controls: enabling them first would
    // show them wherever the work stopped and scroll them back afterwards.
    // Controls are let go even when going back fails.
    auto restore = [&] {
        try {
            if (!mark.empty() && data->Active() && data->BookmarkValid(mark)) data->GotoBookmark(mark);
        } catch (...) {
            data->EnableControls();
            throw;
        }
        data->EnableControls();
    };
    try {
        run();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void ForEachRecord(TDataSet* data, const std::function<bool()>& visit) {
    if (!data || !data->Active() || data->IsEmpty()) return;
    KeepingPosition(data, [&] {
        for (data->First(); !data->Eof(); data->Next())
            if (!visit()) break;
    });
}
