// The data channel and the direct data view: channel encodings and damaged
// frames, a connection served in this process, and connections served by
// another process (forked) through the named events and shared buffer.
// Every wait is bounded: a child that hangs is killed after its deadline.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/Prompts.h"
#include "report/VSFWriter.h"
#include "reportproject/VizeException.h"
#include "reportproject/VpCon.h"
#include "reportproject/VzDataView.h"
#include "reportproject/VzInit.h"
#include "reportproject/VzProj.h"
#include "reportproject/tests/ChildProcess.h"
#include "reportproject/tests/RowBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Age is an Integer so rows go through WriteIntegerData and the integer filter.
struct Person {
    std::string Name;
    Integer Age;
};
// Two rows share age 31, which lets the filter test keep exactly two rows.
const std::vector<Person> People = {{"Ann", 31}, {"Bob", 45}, {"Cleo", 31}, {"Dan", 27}};

// Serves the people table from a connection component: columns Name and
// Age; with the local filter, rows whose Age differs from the filter's are
// left out.
struct PeopleSource {
    // pos is the row cursor shared by all callbacks. OnGetRow and OnValidateRow index rows[pos],
    // so the channel must not call them once OnEOF reports true.
    std::vector<Person> rows = People;
    size_t pos = 0;
    std::vector<std::string> sorts;
    bool restored = false;

    void Attach(TVizeDataConnect& c) {
        c.OnOpen = [this](TVizeDataConnect*) { pos = 0; };
        c.OnGetCols = [](TVizeDataConnect* s) {
            s->WriteColumn("Name", dtString, 20, "Full name", "Who");
            s->WriteColumn("Age", dtInteger, 4);
        };
        c.OnFirst = [this](TVizeDataConnect*) { pos = 0; };
        c.OnNext = [this](TVizeDataConnect*) { ++pos; };
        c.OnEOF = [this](TVizeDataConnect*) { return pos >= rows.size(); };
        c.OnGetRow = [this](TVizeDataConnect* s) {
            s->WriteStringData(0, rows[pos].Name);
            s->WriteIntegerData(1, rows[pos].Age);
        };
        // Column 1 is Age. With no filter set every row passes; otherwise only rows whose age
        // equals FilterInteger pass.
        c.OnValidateRow = [this](TVizeDataConnect* s) {
            const TVizeConnectColumn& age = s->Columns()[1];
            return !age.FilterSet || age.FilterInteger == rows[pos].Age;
        };
        // Sort keys are read until an empty string, so an empty key cannot be sent. Each request
        // replaces the last one.
        c.OnSetSort = [this](TVizeDataConnect* s) {
            sorts.clear();
            for (std::string key; !(key = s->Request().ReadString()).empty();) sorts.push_back(key);
        };
        c.OnRestore = [this](TVizeDataConnect*) { restored = true; };
    }
};

// A server process for the people table; it ends after the restore
// request, when the stop event is set, or after its deadline.
int ServePeople(const std::string& name, bool runTime) {
    TVizeDataConnect connect(nullptr);
    connect.SetName(name);
    PeopleSource source;
    source.Attach(connect);
    TVizeDataServer server(connect, runTime);
    // The stop event's name carries the per-test prefix, so stopping one test's servers never
    // reaches another's.
    TSharedHandle stop = OpenSharedManualEvent(VizeObjectNamePrefix() + "stop");
    auto until = Clock::now() + std::chrono::seconds(8);
    // 3 is returned only when the deadline passes first. A restore request or the stop event gives
    // 0.
    int status = 3;
    while (status == 3 && Clock::now() < until)
        if (server.ServeOnce(20) == dcRestore || WaitSharedEvent(stop, 0)) status = 0;
    CloseSharedHandle(stop);
    return status;
}

class DataChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeReportProject();
        // Any channel left by an earlier test is freed before the name prefix changes.
        FreeVizeDataChannel();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The prefix makes named events and buffers unique per process and per test, so runs in
        // parallel or in sequence do not meet.
        VizeObjectNamePrefix() = "rviews-" + std::to_string(getpid()) + "-" + info->name() + "-";
        std::replace(VizeObjectNamePrefix().begin(), VizeObjectNamePrefix().end(), '/', '_');
        view = new TVizeDataView(&project);
        view->SetName("People");
        view->SetParent(&project);
        nameField = AddField<TVizeStringField>("Name", "PeopleName");
        ageField = AddField<TVizeIntegerField>("Age", "PeopleAge");
    }
    // The project is cleared first, then the channel is freed, then the prefix is reset for the
    // next test.
    void TearDown() override {
        project.Clear();
        FreeVizeDataChannel();
        VizeObjectNamePrefix().clear();
    }
    template <class F>
    F* AddField(const std::string& fieldName, const std::string& name) {
        // The project owns the field and the view is its parent. fieldName is the column it reads;
        // name is the component's own name.
        auto* f = new F(&project);
        f->SetName(name);
        f->SetFieldName(fieldName);
        f->SetParent(view);
        return f;
    }
    // "Name Age" of every row from First to the end.
    std::vector<std::string> ReadAll() {
        // ReadAll starts at First, so the view's earlier position does not matter.
        std::vector<std::string> out;
        for (view->First(); !view->Eof(); view->Next())
            out.push_back(nameField->AsString() + " " + std::to_string(ageField->AsInteger()));
        return out;
    }

    TVizeProjectManager project{nullptr};
    TVizeDataView* view = nullptr;
    TVizeStringField* nameField = nullptr;
    TVizeIntegerField* ageField = nullptr;
};

const std::vector<std::string> AllPeople = {"Ann 31", "Bob 45", "Cleo 31", "Dan 27"};

}  // namespace

// Each frame has 8 zero header bytes; the cursor reads and writes after them. The payload is a
// kind, a length, then bytes, and ends with kind 0. Kind 2 chunks are skipped.
TEST(DataChannelCursorTest, DamagedFramesAreRefusedWithAClearError) {
    auto le = RowBuilder::Le32;
    struct Case {
        const char* name;
        std::string payload;
        const char* error;  // null: reads "ok"
    } cases[] = {
        {"plain string", le(1) + le(2) + "ok" + le(0), nullptr},
        {"kind-2 chunk skipped", le(2) + le(3) + "xyz" + le(1) + le(2) + "ok" + le(0), nullptr},
        {"length past the end", le(1) + le(1000) + "ok" + le(0), "1000 bytes"},
        {"negative length", le(1) + le(-5) + "ok" + le(0), "-5 bytes"},
        {"no closing kind", le(1) + le(2) + "ok", "runs past the end"},
        {"cut inside the length", le(1) + "\x02", "runs past the end"},
    };
    for (const Case& c : cases) {
        std::vector<Byte> frame(8, 0);
        frame.insert(frame.end(), c.payload.begin(), c.payload.end());
        TVizeChannelCursor in(frame.data(), frame.size());
        if (!c.error) {
            EXPECT_EQ(in.ReadString(), "ok") << c.name;
            continue;
        }
        try {
            in.ReadString();
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EVizeException& e) {
            EXPECT_NE(e.Message.find(c.error), std::string::npos) << c.name << ": " << e.Message;
        }
    }
    // Writes stop at the buffer's end too.
    std::vector<Byte> small(12, 0);
    TVizeChannelCursor out(small.data(), small.size());
    out.WriteInteger(7);
    EXPECT_THROW(out.WriteByte(1), EVizeException);
    // Position 8 is where the first write began, so 7 reads back.
    out.SetPos(8);
    EXPECT_EQ(out.ReadInteger(), 7);
}

TEST_F(DataChannelTest, ConnectionInThisProcessServesRowsFilterAndSort) {
    TVizeDataConnect connect(nullptr);
    connect.SetName("people");  // found ignoring case
    PeopleSource source;
    source.Attach(connect);
    view->SetConnectionName("People");

    EXPECT_EQ(ReadAll(), AllPeople);
    // A field is found by its qualified "View.Field" name as well as its plain name. DataIndex 1
    // is Age's column position.
    ASSERT_NE(view->FieldByName("People.Name"), nullptr);
    EXPECT_EQ(view->FieldByName("Name"), nameField);
    EXPECT_EQ(ageField->DataIndex(), 1);

    // The field's value goes typed to the local filter: on Ann's row, only
    // the 31-year-olds pass.
    connect.LocalFilter = true;
    view->First();
    // The filter value is the field's text on the current row, "31". It arrives as an integer in
    // FilterInteger, and OnValidateRow then drops the other ages.
    view->SetFilter({{"Age", "=", ageField->AsString(), ageField}});
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{"Ann 31", "Cleo 31"}));
    EXPECT_EQ(connect.Columns()[1].FilterInteger, 31);
    view->SetFilter({});
    EXPECT_FALSE(connect.Columns()[1].FilterSet);

    view->SetSort({"Age", "Name"});
    EXPECT_EQ(source.sorts, (std::vector<std::string>{"Age", "Name"}));

    std::vector<TVizeDataFieldInfo> fields;
    // AfterReport sends restore and closes the view. GetFields still reports the columns
    // afterwards, with the WriteColumn arguments as full name, description, type and width.
    view->AfterReport();
    EXPECT_TRUE(source.restored);
    EXPECT_FALSE(view->Opened());
    view->GetFields(fields);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].FieldName, "Name");
    EXPECT_EQ(fields[0].FullName, "Full name");
    EXPECT_EQ(fields[0].Description, "Who");
    EXPECT_EQ(fields[1].DataType, dtInteger);
    EXPECT_EQ(fields[1].Width, 4);
}

TEST_F(DataChannelTest, AConnectionFreedWhileOpenFailsTheRequestInsteadOfBeingCalled) {
    auto* connect = new TVizeDataConnect(nullptr);
    connect->SetName("People");
    PeopleSource source;
    source.Attach(*connect);
    view->SetConnectionName("People");
    view->First();
    EXPECT_EQ(nameField->AsString(), "Ann");
    // After the connection is deleted, Next must not call its callbacks. The view ends at Eof
    // instead.
    delete connect;
    view->Next();
    EXPECT_TRUE(view->Eof());
}

TEST_F(DataChannelTest, ARowLargerThanTheSharedBufferComesThroughAnAlternateBuffer) {
    TVizeDataConnect connect(nullptr);
    connect.SetName("People");
    PeopleSource source;
    // The first name is 100003 bytes, more than the shared buffer takes, so First receives it in
    // an alternate buffer.
    source.rows = {{std::string(100000, 'x') + "end", 1}, {"Small", 2}};
    source.Attach(connect);
    view->SetConnectionName("People");
    view->First();
    EXPECT_NE(VizeDataChannel().AlternateNumber(), 0);
    EXPECT_EQ(nameField->AsString().size(), 100003u);
    EXPECT_EQ(nameField->AsString().substr(100000), "end");
    view->Next();
    // The small second row comes back in the main buffer, and AlternateNumber drops to 0.
    EXPECT_EQ(VizeDataChannel().AlternateNumber(), 0);
    EXPECT_EQ(nameField->AsString(), "Small");
}

TEST_F(DataChannelTest, AFieldOfTheWrongTypeIsNamedInTheError) {
    TVizeDataConnect connect(nullptr);
    connect.SetName("People");
    PeopleSource source;
    source.Attach(connect);
    view->SetConnectionName("People");
    // Age's integer field is detached and replaced by a string field bound to the same column.
    // First then throws, naming the view, the field and both types.
    ageField->SetParent(nullptr);
    AddField<TVizeStringField>("Age", "PeopleAgeText");
    try {
        view->First();
        FAIL() << "no error";
    } catch (const EVizeException& e) {
        EXPECT_EQ(e.Message,
                  "Field People:Age.  Datatype expected: dtString  Datatype found: dtInteger");
    }
}

// A column whose name needs brackets feeds the field named with them, as a
// driver data view's column does; a data text reads it by either spelling.
TEST_F(DataChannelTest, AColumnNamedWithABlankFeedsTheBracketedField) {
    TVizeDataConnect connect(nullptr);
    connect.SetName("People");
    PeopleSource source;
    source.Attach(connect);
    // The callbacks are replaced after Attach, because Attach sets its own.
    connect.OnGetCols = [](TVizeDataConnect* s) {
        s->WriteColumn("Name", dtString, 20);
        s->WriteColumn("Age", dtInteger, 4);
        s->WriteColumn("Home Town", dtString, 20);
    };
    const std::vector<std::string> towns = {"Ayr", "Bath", "Cork", "Derby"};
    connect.OnGetRow = [&](TVizeDataConnect* s) {
        s->WriteStringData(0, source.rows[source.pos].Name);
        s->WriteIntegerData(1, source.rows[source.pos].Age);
        s->WriteStringData(2, towns[source.pos]);
    };
    view->SetConnectionName("People");
    auto* town = AddField<TVizeStringField>("<Home Town>", "PeopleHome_Town");

    // First then Next leaves the second row current, so the town is the second entry.
    view->First();
    view->Next();
    EXPECT_EQ(town->DataIndex(), 2);
    EXPECT_EQ(town->AsString(), "Bath");
    EXPECT_EQ(view->FieldByName("Home Town"), town);
    EXPECT_EQ(TVizeBaseDataView::FieldText(view, "People.<Home Town>"), "Bath");
    EXPECT_EQ(EvaluateDataText(view, view, "People.<Home Town>"), "Bath");
    EXPECT_EQ(nameField->AsString(), "Bob");
}

TEST_F(DataChannelTest, AnotherProcessServesTheRowsOnRunTimeOrDesignTimeEvents) {
    for (bool runTime : {true, false}) {
        SCOPED_TRACE(runTime ? "run-time" : "design-time");
        // The channel is freed each round so the server of the previous round is not reused.
        FreeVizeDataChannel();
        // The forked child's ServePeople result is its exit status, which Wait returns.
        ChildProcess server([&] { return ServePeople("People", runTime); });
        ASSERT_TRUE(server.Started());
        view->SetConnectionName("People");
        EXPECT_EQ(ReadAll(), AllPeople);
        EXPECT_EQ(view->Connection().RunTime, runTime);
        EXPECT_EQ(view->Connection().Version, VizeChannelVersion);
        // The restore request ends the server's loop with status 0.
        view->AfterReport();  // restore ends the server
        EXPECT_EQ(server.Wait(), 0);
    }
}

TEST_F(DataChannelTest, TwoApplicationsAnnouncingOneNameAreReportedAsDuplicates) {
    // The parent opens the stop event before forking, so both children open the same manual event.
    TSharedHandle stop = OpenSharedManualEvent(VizeObjectNamePrefix() + "stop");
    ChildProcess a([] { return ServePeople("Twin", true); });
    ChildProcess b([] { return ServePeople("Twin", true); });
    // The children get time to start before the first refresh.
    usleep(100 * 1000);
    TVizeDataChannel& channel = VizeDataChannel();
    // A busy machine may keep an application from answering within the
    // round: a few rounds at most.
    for (int round = 0; round < 5; ++round) {
        channel.RefreshConnections();
        if (channel.RunTimeConnections() && channel.RunTimeConnections()->size() == 2) break;
    }
    ASSERT_NE(channel.RunTimeConnections(), nullptr);
    EXPECT_EQ(channel.RunTimeConnections()->size(), 2u);
    // IsConnectionUnique ignores case, so "twin" matches both servers.
    EXPECT_FALSE(channel.IsConnectionUnique("twin"));
    EXPECT_TRUE(channel.IsConnectionUnique("Other"));

    TScriptedPrompts prompts;
    // The scripted prompt expects exactly this text. Pending 0 and no failures show the error was
    // shown once.
    prompts.Answer(mrOk, "Error!  Duplicate data connections found with name \"Twin\".  Aborting report.");
    view->SetConnectionName("Twin");
    view->Activate();
    EXPECT_FALSE(view->Opened());
    EXPECT_EQ(prompts.Pending(), 0u);
    EXPECT_TRUE(prompts.Failures().empty());
    SetSharedEvent(stop);
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
    CloseSharedHandle(stop);
}

TEST_F(DataChannelTest, AWaitCallbackAnsweringOneEndsTheRequestAtOnce) {
    TVizeDataChannel& channel = VizeDataChannel();
    // RefreshNeeded false skips the refresh, so the wait is the only thing OpenConnection spends
    // time on.
    channel.RefreshNeeded = false;
    std::vector<std::string> calls;
    channel.OnWaitProgress = [&](TVizeDataChannel*, int round, int& answer, bool first, const std::string& name,
                                 int command, int limit) {
        calls.push_back(std::to_string(round) + (first ? " first " : " ") + name + " " + std::to_string(command) +
                        " " + std::to_string(limit));
        // Setting answer to 1 ends the wait at once. The second recorded call, round -1 with limit
        // 0, comes after the first and closes the wait.
        answer = 1;
    };
    TVizeDataConnection connection;
    auto start = Clock::now();
    EXPECT_FALSE(channel.OpenConnection("Nobody", connection));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(calls, (std::vector<std::string>{"1 first Nobody 11 600", "-1 Nobody 11 0"}));

    // A view whose connection cannot be opened says so.
    TScriptedPrompts prompts;
    prompts.Answer(mrOk, "Error!  Could not open data connection \"Nobody\".  Aborting report.");
    view->SetConnectionName("Nobody");
    view->First();
    EXPECT_TRUE(prompts.Failures().empty());
    EXPECT_EQ(prompts.Pending(), 0u);
    EXPECT_FALSE(view->Opened());

    // With a report running, the failure aborts it.
    TVzVSFWriter report(nullptr);
    // With a report attached to the project, the same failure throws EReportAbort and marks the
    // report aborted.
    project.SetBaseReport(&report);
    prompts.Answer(mrOk, "Error!  Could not open data connection \"Nobody\".  Aborting report.");
    EXPECT_THROW(view->First(), EReportAbort);
    EXPECT_TRUE(report.Aborted());
}

// A hand-made server: the first row comes in alternate buffer 3, the second
// reply announces more bytes than it holds.
TEST_F(DataChannelTest, AlternateBufferRepliesAreReadAndOverlongRowsRefused) {
    const std::string prefix = VizeObjectNamePrefix();
    ChildProcess server([&] {
        TSharedHandle data = OpenSharedEvent(VizeChannelNames::Data("Raw", true));
        TSharedHandle ack = OpenSharedEvent(VizeChannelNames::Ack("Raw", true));
        TSharedHandle alt = nullptr;
        // The hand-made server gives up after 8 seconds, so a missed request cannot hang the test.
        auto until = Clock::now() + std::chrono::seconds(8);
        while (Clock::now() < until) {
            if (!WaitSharedEvent(data, 20)) continue;
            // The shared buffer and the reply event are opened anew for each request. The command
            // is at the start of the buffer and replies are written from offset 8.
            TSharedHandle memory = OpenSharedMemory(VizeChannelNames::Buffer(), 0);
            TSharedHandle reply = OpenSharedEvent(VizeChannelNames::Reply());
            auto* view = static_cast<Byte*>(MapSharedMemory(memory));
            TVizeChannelCursor io(view, SharedMemorySize(memory));
            int command = io.ReadInteger();
            io.SetPos(8);
            Integer alternate = 0;
            switch (command) {
                case dcConnect:
                    io.WriteString("Raw");
                    io.WriteByte(1);
                    io.WriteInteger(1);
                    io.WriteInteger(VizeChannelVersion);
                    break;
                case dcGetColumns:
                    io.WriteInteger(1);
                    // One column is described by string pairs ended by an empty string.
                    for (const char* s : {"N", "Name", "T", "dtString", "X", "skipped", ""}) io.WriteString(s);
                    break;
                case dcFirst: {
                    RowBuilder row(2);
                    // Column 1 is sent as null.
                    row.Str(0, "Alt").Null(1);
                    TVizeDataRow bytes;
                    row.Into(bytes);
                    // alt stays open after the reply, so buffer 3 exists while the engine reads
                    // the row.
                    alt = OpenSharedMemory(VizeChannelNames::Alternate(3), 256);
                    TVizeChannelCursor a(static_cast<Byte*>(MapSharedMemory(alt)), 256);
                    a.WriteByte(0);
                    a.WriteInteger(bytes.Size());
                    a.WriteBuf(bytes.Data(), size_t(bytes.Size()));
                    alternate = 3;
                    break;
                }
                case dcNext:
                    io.WriteByte(0);
                    // The reply announces 1000000 bytes but holds none, which the engine must
                    // refuse.
                    io.WriteInteger(1000000);
                    break;
                default:
                    break;
            }
            // The alternate number, 0 or 3, goes into the header.
            io.WriteHeader(alternate);
            // Connect is answered on the ack event; every other command on the reply event.
            if (command == dcConnect)
                SetSharedEvent(ack);
            else
                SetSharedEvent(reply);
            CloseSharedMemory(memory, view);
            CloseSharedHandle(reply);
            if (command == dcRestore) break;
        }
        CloseSharedHandle(alt);
        CloseSharedHandle(data);
        CloseSharedHandle(ack);
        // 0 is returned only when restore ended the loop before the deadline.
        return Clock::now() < until ? 0 : 3;
    });
    VizeDataChannel().RefreshNeeded = false;
    view->SetConnectionName("Raw");
    // Only the Name field stays bound, matching the single column served.
    ageField->SetParent(nullptr);
    view->First();
    EXPECT_EQ(VizeDataChannel().AlternateNumber(), 3);
    EXPECT_EQ(nameField->AsString(), "Alt");
    try {
        view->Next();
        ADD_FAILURE() << "overlong row accepted";
    } catch (const EVizeException& e) {
        EXPECT_NE(e.Message.find("sent a row of 1000000 bytes"), std::string::npos) << e.Message;
    }
    view->AfterReport();
    EXPECT_EQ(server.Wait(), 0);
    // The prefix must be unchanged, so the child's work has not touched the parent's names.
    EXPECT_EQ(prefix, VizeObjectNamePrefix());
}

TEST_F(DataChannelTest, ControlIsReentrantAndReleasingTooOftenRaises) {
    TVizeDataChannel& channel = VizeDataChannel();
    // Control is counted. Two gains need two releases, and a third release throws.
    ASSERT_TRUE(channel.GainControl());
    ASSERT_TRUE(channel.GainControl());
    EXPECT_EQ(channel.ControlCount(), 2);
    channel.ReleaseControl();
    channel.ReleaseControl();
    EXPECT_THROW(channel.ReleaseControl(), EReportPrinter);
    // The lock was given back: another engine (process) can take it.
    ChildProcess other([] {
        // The child can take the named mutex within 2000 only if the parent released it when the
        // count reached zero.
        TSharedHandle lock = OpenSharedMutex(VizeChannelNames::Lock());
        return lock && WaitSharedEvent(lock, 2000) ? 0 : 1;
    });
    EXPECT_EQ(other.Wait(), 0);
}
