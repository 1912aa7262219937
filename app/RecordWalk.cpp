#include "app/RecordWalk.h"

#include <exception>

#include "platform/data/DataSet.h"

void KeepingPosition(TDataSet* data, const std::function<void()>& run) {
    if (!data || !data->Active()) {
        run();
        return;
    }
    const TBookmark mark = data->IsEmpty() ? TBookmark() : data->GetBookmark();
    data->DisableControls();
    // The first failure is the one reported: a failed way back does not
    // hide what stopped the work.
    std::exception_ptr failure;
    try {
        run();
    } catch (...) {
        failure = std::current_exception();
    }
    // Back to the record first, then the controls: enabling them first would
    // show them wherever the work stopped and scroll them back afterwards.
    try {
        if (!mark.empty() && data->Active() && data->BookmarkValid(mark)) data->GotoBookmark(mark);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    data->EnableControls();
    if (failure) std::rethrow_exception(failure);
}

void ForEachRecord(TDataSet* data, const std::function<bool()>& visit) {
    if (!data || !data->Active() || data->IsEmpty()) return;
    KeepingPosition(data, [&] {
        for (data->First(); !data->Eof(); data->Next())
            if (!visit()) break;
    });
}
