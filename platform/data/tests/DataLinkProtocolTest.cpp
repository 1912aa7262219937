// The shared data-link suite on the array-backed test dataset, plus the
// cases only a dataset that keeps its rows while closed can show.

#include <functional>

#include "platform/data/testing/ArrayDataSet.h"
#include "platform/data/testing/DataLinkConformance.h"

namespace {
// Builds a closed dataset with an integer ID and a 20-character Name. The conformance suite and
// every test below start from it.
std::unique_ptr<TDataSet> MakeArrayDataSet() {
    auto ds = std::make_unique<TArrayDataSet>();
    ds->FieldDefs().Add("ID", ftInteger);
    ds->FieldDefs().Add("Name", ftString, 20);
    return ds;
}

// Appends records with the IDs 1..count.
void AppendIds(TDataSet& ds, int count) {
    // Needs an open dataset. Each record is appended and then posted on its own, so the Name of
    // each record is left null.
    for (int i = 1; i <= count; ++i) {
        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(i);
        ds.Post();
    }
}
}  // namespace

// Runs the whole conformance suite once, with this factory as its only parameter. The name
// generator uses the factory's Name, so the instantiated tests end in "ArrayDataSet".
INSTANTIATE_TEST_SUITE_P(ArrayDataSet, DataLinkConformance,
                         ::testing::Values(DataSetFactory{"ArrayDataSet", MakeArrayDataSet}),
                         [](const auto& info) { return info.param.Name; });

// Checks the order of events on open. The link must already see a record count of 3 when
// ActiveChanged(True) arrives, and AfterOpen fires only after the link has been told.
TEST(DataLinkProtocol, OpenTellsTheLinkAfterTheFirstRecordsAreBuffered) {
    auto ds = MakeArrayDataSet();
    ds->Open();
    AppendIds(*ds, 5);
    // The five rows stay in the array dataset across Close, so the second Open below finds them
    // again.
    ds->Close();

    TDataSource source;
    source.SetDataSet(ds.get());
    RecordingDataLink link;
    // The buffer count is set before the link is attached, so the dataset fills three buffers on
    // open rather than one.
    link.SetBufferCount(3);
    link.SetDataSource(&source);
    link.LogRecordCount = true;
    int afterOpen = 0;
    ds->AfterOpen = [&](TDataSet*) {
        ++afterOpen;
        // A log of exactly one entry inside AfterOpen proves that the link notification comes
        // before the AfterOpen event.
        EXPECT_EQ(link.Log.size(), 1u);
    };
    ds->Open();
    EXPECT_EQ(link.Log, (std::vector<std::string>{"ActiveChanged(True) rc=3"}));
    EXPECT_EQ(afterOpen, 1);
    // The brackets mark the active record: the window holds the first three of the five rows, with
    // record 1 current.
    EXPECT_EQ(LinkWindow(link), "[1] 2 3");
    link.SetDataSource(nullptr);
}

// Two links on one source keep separate windows, and each hears a scroll distance measured against
// its own window.
TEST(DataLinkProtocol, LinksWithDifferentWindowsScrollByTheirOwnDistance) {
    auto ds = MakeArrayDataSet();
    ds->Open();
    AppendIds(*ds, 6);
    ds->First();
    TDataSource source;
    source.SetDataSet(ds.get());
    RecordingDataLink grid, edit;
    grid.SetBufferCount(4);
    grid.SetDataSource(&source);
    edit.SetDataSource(&source);  // one record
    // The dataset buffers as many records as the largest link window, 4 here, not the sum of the
    // windows.
    EXPECT_EQ(ds->BufferCount(), 4);
    // The attach notifications are dropped, so that only the scroll notifications are compared.
    grid.Log.clear();
    edit.Log.clear();

    // Moving from 1 to 2 stays inside the grid window 1..4, so the grid hears 0. The one-record
    // edit window must shift, so it hears 1.
    ds->Next();
    EXPECT_EQ(grid.Log.back(), "DataSetScrolled(0)");
    EXPECT_EQ(edit.Log.back(), "DataSetScrolled(1)");
    EXPECT_EQ(LinkWindow(edit), "[2]");
    // Record 5 lies one past the grid window 1..4, so that window shifts by 1 to 2..5. The edit
    // window follows the record by all 3 steps.
    ds->MoveBy(3);  // to 5: the grid window moves by one
    EXPECT_EQ(grid.Log.back(), "DataSetScrolled(1)");
    EXPECT_EQ(edit.Log.back(), "DataSetScrolled(3)");
    EXPECT_EQ(LinkWindow(grid), "2 3 4 [5]");

    // Shrinking the largest window keeps the current record in every window.
    grid.SetBufferCount(2);
    // The dataset buffer count drops to the new largest window. The grid keeps the current record
    // as its last row, so it shows 4 and 5.
    EXPECT_EQ(ds->BufferCount(), 2);
    EXPECT_EQ(LinkWindow(grid), "4 [5]");
    EXPECT_EQ(LinkWindow(edit), "[5]");
    grid.SetDataSource(nullptr);
    edit.SetDataSource(nullptr);
}

// A disabled source reports dsInactive while the dataset stays open. Its link hears one
// deactivation, and then one activation when the source is enabled again.
TEST(DataLinkProtocol, DisablingTheSourceDeactivatesItsLinks) {
    auto ds = MakeArrayDataSet();
    ds->Open();
    TDataSource source;
    source.SetDataSet(ds.get());
    RecordingDataLink link;
    link.SetDataSource(&source);
    // Clearing the log drops the ActiveChanged(True) sent on attach.
    link.Log.clear();
    source.SetEnabled(false);
    EXPECT_EQ(source.State(), dsInactive);
    source.SetEnabled(true);
    EXPECT_EQ(link.Log, (std::vector<std::string>{"ActiveChanged(False)", "ActiveChanged(True)"}));
    link.SetDataSource(nullptr);
}

// Traces the source events through an auto edit and a post. Attaching to an open dataset gives
// Browse and a null data change. Post reports OnUpdateData before the state returns to Browse.
TEST(DataLinkProtocol, DataSourceEventsAndAutoEdit) {
    auto ds = MakeArrayDataSet();
    ds->Open();
    ds->Append();
    ds->FieldByName("ID")->SetAsInteger(1);
    ds->Post();
    TDataSource source;
    std::vector<std::string> log;
    source.OnStateChange = [&](TDataSource* s) { log.push_back(std::string("state ") + DataSetStateName(s->State())); };
    source.OnDataChange = [&](TDataSource*, TField* f) { log.push_back("data " + (f ? f->FieldName() : "nil")); };
    source.OnUpdateData = [&](TDataSource*) { log.push_back("update"); };
    source.SetDataSet(ds.get());
    source.Edit();
    ds->FieldByName("Name")->SetAsString("A");
    ds->Post();
    EXPECT_EQ(log, (std::vector<std::string>{"state Browse", "data nil", "state Edit", "data nil", "data Name",
                                             "update", "state Browse", "data nil"}));
    // With AutoEdit off, Edit on the source leaves the dataset in dsBrowse.
    source.SetAutoEdit(false);
    source.Edit();
    EXPECT_EQ(ds->State(), dsBrowse);
}

// The detail reports masterSource as its own source, so masterSource would end up feeding itself;
// SetDataSet refuses this with EDatabaseError.
TEST(DataLinkProtocol, DataSourceRefusesCircularLinks) {
    // A detail dataset whose master source is fed by the detail itself.
    struct Detail : TArrayDataSet {
        TDataSource* Master = nullptr;
        TDataSource* GetDataSource() override { return Master; }
    };
    Detail detail;
    TDataSource masterSource;
    detail.Master = &masterSource;
    EXPECT_THROW(masterSource.SetDataSet(&detail), EDatabaseError);
}

namespace {
// A dataset that holds its link notifications while Held is set.
class HoldingDataSet : public TArrayDataSet {
public:
    bool Held = false;

protected:
    // The dataset asks this override whether to hold its link notifications, so toggling Held
    // takes effect at once.
    bool NotificationsHeld() override { return Held; }
};
}  // namespace

// Held notifications are dropped, not queued. The record is still marked modified and the field's
// OnChange still fires, but the link hears nothing, even after Held is cleared.
TEST(DataLinkProtocol, HeldNotificationsStillMarkTheRecordModified) {
    HoldingDataSet ds;
    ds.FieldDefs().Add("ID", ftInteger);
    ds.FieldDefs().Add("Name", ftString, 20);
    ds.Open();
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(1);
    ds.Post();
    TDataSource source;
    source.SetDataSet(&ds);
    RecordingDataLink link;
    link.SetDataSource(&source);
    int changes = 0;
    ds.FieldByName("Name")->OnChange = [&](TField*) { ++changes; };
    // The log is cleared so the attach notifications don't hide the missing ones.
    link.Log.clear();

    ds.Held = true;
    ds.Edit();
    ds.FieldByName("Name")->SetAsString("held");
    EXPECT_TRUE(link.Log.empty());
    EXPECT_TRUE(ds.Modified());
    EXPECT_EQ(changes, 1);
    ds.Post();
    ds.Held = false;
    EXPECT_TRUE(link.Log.empty());
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "held");

    ds.Edit();
    ds.FieldByName("Name")->SetAsString("told");
    EXPECT_EQ(link.Log.back(), "RecordChanged(Name)");
    link.SetDataSource(nullptr);
}

namespace {
// A link that tells a record read again apart from a change of all.
class RefreshLink : public RecordingDataLink {
protected:
    // Logs the refresh with its distance, so each case can tell a refresh apart from
    // DataSetChanged.
    void RecordRefreshed(int distance) override { Log.push_back("RecordRefreshed(" + std::to_string(distance) + ")"); }
};
}  // namespace

// Each case starts from five records, a three-record window and record 1 current. It runs its
// setup, clears the log, runs its action, and then checks the last notification and the window;
// "_" marks an appended record not yet posted.
TEST(DataLinkProtocol, AChangeOfTheCurrentRecordAloneIsToldAsARecordRefresh) {
    struct Case {
        const char* name;
        std::function<void(TDataSet&)> setup, action;
        std::string last;  // the last notification the link hears
        std::string window;
    };
    auto name = [](TDataSet& d, const char* v) { d.FieldByName("Name")->SetAsString(v); };
    auto none = [](TDataSet&) {};
    const Case cases[] = {
        {"an edit posted in place", [&](TDataSet& d) { d.Next(); d.Edit(); name(d, "X"); },
         [](TDataSet& d) { d.Post(); }, "RecordRefreshed(0)", "1 [2] 3"},
        {"fields set with the controls disabled", [](TDataSet& d) { d.Edit(); },
         [&](TDataSet& d) {
             d.DisableControls();
             name(d, "X");
             d.EnableControls();
         },
         "RecordRefreshed(0)", "[1] 2 3"},
        {"an append after the last record", [](TDataSet& d) { d.Last(); }, [](TDataSet& d) { d.Append(); },
         "RecordRefreshed(1)", "4 5 [_]"},
        {"an appended record posted", [](TDataSet& d) { d.Last(); d.Append(); d.FieldByName("ID")->SetAsInteger(6); },
         [](TDataSet& d) { d.Post(); }, "RecordRefreshed(0)", "4 5 [6]"},
        // Anything more is a change of all.
        {"an edit started with the controls disabled", none,
         [](TDataSet& d) {
             d.DisableControls();
             d.Edit();
             d.EnableControls();
         },
         "DataSetChanged", "[1] 2 3"},
        {"a move with the controls disabled", none,
         [](TDataSet& d) {
             d.DisableControls();
             d.Next();
             d.EnableControls();
         },
         "DataSetChanged", "1 [2] 3"},
        {"an edit cancelled", [&](TDataSet& d) { d.Edit(); name(d, "X"); }, [](TDataSet& d) { d.Cancel(); },
         "DataSetChanged", "[1] 2 3"},
        {"an append with the last record out of the window", none, [](TDataSet& d) { d.Append(); },
         "DataSetChanged", "4 5 [_]"},
    };
    // A fresh dataset, source and link for each case keeps one case's edits and moves out of the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = MakeArrayDataSet();
        ds->Open();
        AppendIds(*ds, 5);
        ds->First();
        TDataSource source;
        source.SetDataSet(ds.get());
        RefreshLink link;
        link.SetBufferCount(3);
        link.SetDataSource(&source);
        c.setup(*ds);
        link.Log.clear();
        c.action(*ds);
        // ASSERT instead of EXPECT, so back() is never called on an empty log.
        ASSERT_FALSE(link.Log.empty());
        EXPECT_EQ(link.Log.back(), c.last);
        EXPECT_EQ(LinkWindow(link), c.window);
        link.SetDataSource(nullptr);
    }
}
