// Project streams: primitives, blocks, and component records written and
// read back against a byte-exact golden record.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include "reportproject/VzCmHuff.h"
#include "reportproject/VzFiler.h"
#include "reportproject/VzLEBytes.h"

namespace {

// Copies the whole stream from position 0 into a string and leaves the position at the end, so a
// caller that reads the stream afterwards must seek back first. An empty stream skips the read and
// gives an empty string.
std::string StreamBytes(TMemoryStream& m) {
    std::string s(size_t(m.Size()), '\0');
    m.SetPosition(0);
    if (!s.empty()) m.ReadBuffer(s.data(), Integer(s.size()));
    return s;
}

// A small component with one property of each kind the records carry.
class TTestBox : public TVizeContainerComponent {
public:
    explicit TTestBox(TComponent* owner) : TVizeContainerComponent(owner) {}
    // Builds, registers and returns the class record once, because the static's initializer runs
    // on the first call only. Each test that reads a TTestBox record calls this first, so the name
    // "TTestBox" is known to the reader before any stream is read.
    static TVizeClassRef StaticClass() {
        static TVizeClass* cls = [] {
            auto* c = new TVizeClass("TTestBox", TVizeContainerComponent::StaticClass(),
                                     [](TComponent* o) { return new TTestBox(o); }, true);
            // Each property pairs a stream name with a getter and a setter. The enumeration and
            // set lists give member names in order, so Align 2 reads as alClient and Borders value
            // 8 (the fourth bit) as bdBottom.
            TVizeProps<TTestBox>(*c)
                .Integer("Width", &TTestBox::GetWidth, &TTestBox::SetWidth)
                .Float("Left", &TTestBox::GetLeft, &TTestBox::SetLeft)
                .String("Caption", &TTestBox::GetCaption, &TTestBox::SetCaption)
                .Enumeration("Align", {"alNone", "alTop", "alClient"}, &TTestBox::GetAlign, &TTestBox::SetAlign)
                .Set("Borders", {"bdLeft", "bdTop", "bdRight", "bdBottom"}, &TTestBox::GetBorders,
                     &TTestBox::SetBorders)
                .Char("Mark", &TTestBox::GetMark, &TTestBox::SetMark)
                .Object<TVizeComponent>("Link", &TTestBox::GetLink, &TTestBox::SetLink);
            RegisterVizeClass(c);
            return c;
        }();
        return cls;
    }
    TVizeClassRef VizeClass() const override { return StaticClass(); }

    Integer GetWidth() const { return width; }
    // The setters take Int64 from the property layer and narrow it to the field's type. Widening
    // in the getter and narrowing here keep every value the tests set, such as -5 and 0x10000000.
    void SetWidth(Int64 v) { width = Integer(v); }
    double GetLeft() const { return left; }
    void SetLeft(double v) { left = v; }
    std::string GetCaption() const { return caption; }
    void SetCaption(const std::string& v) { caption = v; }
    Int64 GetAlign() const { return align; }
    void SetAlign(Int64 v) { align = int(v); }
    Int64 GetBorders() const { return borders; }
    void SetBorders(Int64 v) { borders = int(v); }
    Int64 GetMark() const { return mark; }
    void SetMark(Int64 v) { mark = char(v); }
    TVizeComponent* GetLink() const { return link; }
    void SetLink(TVizeComponent* v) { link = v; }

    // The fields are public so tests can set and check values directly, without going through the
    // accessors.
    Integer width = 0;
    double left = 0;
    std::string caption;
    int align = 0, borders = 0;
    char mark = 0;
    TVizeComponent* link = nullptr;

    // Layout children (the container keeps its own list).
};

// Box1 with children Box2 (linked forward to Box3) and Box3 (linked back
// to Box1), all owned by Box1 as a page owns its controls.
struct Tree {
    // The root owner is named "Report1", and each reader below builds an owner of that same name.
    // OwnerPrefixAndMasterMark shows that reference names depend on the owner.
    TVizeContainerComponent owner{nullptr};
    TTestBox* box1;
    TTestBox* box2;
    TTestBox* box3;
    Tree() {
        owner.SetName("Report1");
        box1 = new TTestBox(&owner);
        box1->SetName("Box1");
        // Box2 and Box3 have Box1 as both owner and parent. ChildCount and GetChild on the
        // read-back item then list them in creation order, Box2 first.
        box2 = new TTestBox(box1);
        box2->SetName("Box2");
        box2->SetParent(box1);
        box3 = new TTestBox(box1);
        box3->SetName("Box3");
        box3->SetParent(box1);
        // The values cover a negative integer, a fraction, a text, two set bits (1|8, which reads
        // back as 9), an enumeration index, a char and a large width.
        box1->width = -5;
        box1->left = 1.5;
        box1->caption = "Scores";
        box1->borders = 1 | 8;
        box2->width = 0x10000000;
        box2->align = 2;
        box2->mark = 'x';
        // Box2 links forward to Box3, which the reader has not built yet when it meets Box2's
        // record, so that link waits as a pending reference. Box3 links back to Box1, which is
        // already built.
        box2->link = box3;
        box3->width = 300;
        box3->link = box1;
    }
};

// The OMR_TEST_DATA macro supplies the directory that holds the golden record.
std::string GoldenPath() { return std::string(OMR_TEST_DATA) + "/component-record.bin"; }

}  // namespace

TEST(StreamHelper, IndexEncoding) {
    struct Case {
        Integer value;
        std::string bytes;
    };
    // Each pair sits on a length boundary: the largest value of one encoded length next to the
    // smallest of the next, from one byte for 0..127 up to four bytes for 0x1FFFFFFF. Lengths are
    // passed explicitly where the bytes hold a zero, since a plain literal would end at it.
    std::vector<Case> cases = {{0, std::string(1, '\0')},
                               {127, "\x7F"},
                               {128, "\x80\x80"},
                               {0x3FFF, "\xBF\xFF"},
                               {0x4000, std::string("\xC0\x40\x00", 3)},
                               {0x1FFFFF, "\xDF\xFF\xFF"},
                               {0x200000, std::string("\xE0\x20\x00\x00", 4)},
                               {0x1FFFFFFF, "\xFF\xFF\xFF\xFF"}};
    // Project streams and module files share the encoding.
    for (const Case& c : cases) {
        TMemoryStream m;
        TStreamHelper h(m);
        // The same value goes through the stream helper and then through the module writer. Both
        // must give identical bytes and both must read the value back.
        h.WriteIndex(c.value);
        EXPECT_EQ(StreamBytes(m), c.bytes) << c.value;
        m.SetPosition(0);
        EXPECT_EQ(h.ReadIndex(), c.value);
        TModuleWriter w;
        w.Index(std::uint32_t(c.value));
        EXPECT_EQ(std::string(w.Out.begin(), w.Out.end()), c.bytes) << c.value;
        TModuleReader r(w.Out.data(), w.Out.size());
        EXPECT_EQ(r.Index(), std::uint32_t(c.value));
        // A Remaining of 0 shows the module reader took exactly as many bytes as were written, no
        // more and no fewer.
        EXPECT_EQ(r.Remaining(), 0u);
    }
    // An index cut short is the reader's own error.
    TModuleReader cut(reinterpret_cast<const std::uint8_t*>("\xC0\x40"), 2);
    // The three-byte form begins 0xC0, as in the 0x4000 case, but only two bytes follow here.
    EXPECT_THROW(cut.Index(), EVizeException);
    TMemoryStream shortStream;
    shortStream.WriteBuffer("\xE0\x20", 2);
    shortStream.SetPosition(0);
    TStreamHelper sh(shortStream);
    EXPECT_THROW(sh.ReadIndex(), EReadError);
}

TEST(StreamHelper, PrimitivesBlocksAndShortStreams) {
    // Both methods must give the same values back. Only the bytes inside each block differ between
    // them.
    for (Byte method : {cmStored, cmCompressed}) {
        TMemoryStream m;
        {
            TStreamHelper h(m);
            h.CompressionMethod = method;
            h.WriteString("head");
            h.BeginWriteBlock();
            h.WriteSmallInt(-2);
            h.WriteInt64(-3);
            h.WriteFloat(0.1);
            h.WriteString(std::string(300, 'a'));
            // Nested blocks are allowed, including one with no content at all.
            h.BeginWriteBlock();  // an empty nested block
            h.EndWriteBlock();
            h.EndWriteBlock();
            h.WriteString("");
            h.WriteString("tail");
        }
        TStreamHelper h(m);
        m.SetPosition(0);
        EXPECT_EQ(h.ReadString(), "head");
        h.BeginReadBlock();
        EXPECT_EQ(h.ReadSmallInt(), -2);
        EXPECT_EQ(h.ReadInt64(), -3);
        EXPECT_EQ(h.ReadFloat(), 0.1);
        EXPECT_EQ(h.ReadString(), std::string(300, 'a'));
        h.BeginReadBlock();
        // AtEnd is answered within the innermost open block. It is true here because the nested
        // block is empty, and true again after leaving it because the outer block's content has
        // all been read.
        EXPECT_TRUE(h.AtEnd());
        h.EndReadBlock();
        EXPECT_TRUE(h.AtEnd());
        h.EndReadBlock();
        EXPECT_EQ(h.ReadString(), "");
        EXPECT_EQ(h.ReadString(), "tail");
        // Reading past the last byte of the stream throws EReadError rather than returning a
        // value.
        EXPECT_THROW(h.ReadByte(), EReadError);
        // Skipping the block lands on what follows it.
        m.SetPosition(5);
        // "head" takes five bytes (a length byte and four characters), so position 5 is the first
        // byte of the outer block. SkipBlock passes over it, nested block included, without
        // reading what is inside.
        h.SkipBlock();
        EXPECT_EQ(h.ReadString(), "");
        EXPECT_EQ(h.ReadString(), "tail");
    }
    // A block size or string length beyond the stream is a read error.
    TMemoryStream bad;
    // From position 0 these bytes are read as a block header whose size runs past the six bytes
    // the stream holds. From position 1 they start a string whose length overruns the stream in
    // the same way.
    bad.WriteBuffer("\x00\xFF\xFF\x00\x00x", 6);
    TStreamHelper h(bad);
    bad.SetPosition(0);
    EXPECT_THROW(h.BeginReadBlock(), EReadError);
    bad.SetPosition(1);
    EXPECT_THROW(h.ReadString(), EReadError);
    // An unknown compression method is refused.
    TMemoryStream odd;
    // The layout matches the cases around it: a method byte, four size bytes, then a single data
    // byte.
    odd.WriteBuffer("\x05\x01\x00\x00\x00z", 6);
    TStreamHelper o(odd);
    odd.SetPosition(0);
    EXPECT_THROW(o.BeginReadBlock(), EVizeException);
    // Skipping takes the method as one byte, whatever its value.
    TMemoryStream high;
    high.WriteBuffer("\x90\x01\x00\x00\x00z\x04tail", 11);
    TStreamHelper hs(high);
    high.SetPosition(0);
    // Here 0x90 is taken as the method, four bytes as the size 1, and 'z' as the data that is
    // skipped. Read as an index, 0x90 would fall in the two-byte range of IndexEncoding and move
    // every later offset.
    hs.SkipBlock();
    EXPECT_EQ(hs.ReadString(), "tail");
}

// A compressed block holding a run of one byte is a few thousandths of what
// it expands to: expanding stops at the helper's cap, and the default cap
// refuses a block of 64 MiB and one byte packed into 27 KB.
TEST(StreamHelper, ABlockExpandingBeyondItsCapIsRefused) {
    // Packs a run of zero bytes of the given length into one compressed block, followed by the
    // string "tail".
    auto block = [](Int64 bytes) {
        TMemoryStream run;
        run.SetSize(bytes);  // zeros
        run.SetPosition(0);
        TMemoryStream m;
        TStreamHelper h(m);
        h.CompressionMethod = cmCompressed;
        h.BeginWriteBlock();
        h.Stream().CopyFrom(run, 0);
        h.EndWriteBlock();
        h.WriteString("tail");
        return StreamBytes(m);
    };
    struct Case {
        Int64 bytes;
        Int64 cap;  // 0: the default
        bool refused;
    };
    // A block that expands to exactly the cap is accepted and one byte more is refused, so the cap
    // is inclusive. The last case uses the default cap.
    const Case cases[] = {
        {1 << 20, 1 << 20, false},
        {(1 << 20) + 1, 1 << 20, true},
        {VizeMaxExpandedBlock + 1, 0, true},
    };
    for (const Case& c : cases) {
        const std::string bytes = block(c.bytes);
        if (c.cap == 0) {
            // The packed form stays under 30000 bytes, so the refusal comes from the expanded size
            // and not from the size of the stream.
            EXPECT_LT(bytes.size(), 30000u);
        }
        TMemoryStream m;
        m.WriteBuffer(bytes.data(), Integer(bytes.size()));
        m.SetPosition(0);
        TStreamHelper h(m);
        // A cap of 0 in the table leaves the helper's own default untouched.
        if (c.cap) h.MaxExpandedBlock = c.cap;
        if (c.refused) {
            EXPECT_THROW(h.BeginReadBlock(), EReadError) << c.bytes;
            continue;
        }
        h.BeginReadBlock();
        // Inside an open read block, Stream() holds the expanded bytes, so its size equals the
        // length of the run.
        EXPECT_EQ(h.Stream().Size(), c.bytes);
        h.EndReadBlock();
        EXPECT_EQ(h.ReadString(), "tail");
    }
}

// A set bit without a member name is left out; the properties after the
// set still read back.
TEST(ComponentRecord, SetMembersWithoutANameAreSkipped) {
    // Registers TTestBox so the reader can create the record's class by name.
    TTestBox::StaticClass();
    TVizeContainerComponent owner(nullptr);
    owner.SetName("Report1");
    auto* box = new TTestBox(&owner);
    box->SetName("Box1");
    // Borders names only four members, so bits 1 and 4 have names and bit 64 has none. Only the
    // two named bits, 1|4, come back.
    box->borders = 1 | 4 | 64;
    box->mark = 'q';
    TMemoryStream m;
    {
        TStreamHelper h(m);
        TVizeWriter w(h);
        w.WriteComponent(box, true);
    }
    TVizeContainerComponent owner2(nullptr);
    owner2.SetName("Report1");
    auto* item = new TTestBox(&owner2);
    m.SetPosition(0);
    TStreamHelper h(m);
    TVizeReader r(h);
    ASSERT_TRUE(r.ReadRootItem(item));
    EXPECT_EQ(item->borders, 1 | 4);
    EXPECT_EQ(item->mark, 'q');
    // The record is consumed to its end even though a set bit was dropped.
    EXPECT_TRUE(h.AtEnd());
}

TEST(ComponentRecord, WritesTheGoldenRecordAndReadsItBack) {
    TTestBox::StaticClass();
    Tree t;
    TMemoryStream m;
    {
        TStreamHelper h(m);
        TVizeWriter w(h);
        w.WriteComponent(t.box1, true);
    }
    std::string bytes = StreamBytes(m);
    // With OMR_UPDATE_GOLDEN set, the golden file is rewritten from this run before the
    // comparison. The comparison then passes by construction.
    if (std::getenv("OMR_UPDATE_GOLDEN")) {
        std::ofstream(GoldenPath(), std::ios::binary) << bytes;
    }
    std::ifstream in(GoldenPath(), std::ios::binary);
    std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The comparison is byte for byte, so any change in the record layout, in property order or in
    // value encoding fails here.
    EXPECT_EQ(bytes, golden);

    // Read into a fresh item of the same class under an owner of the same
    // name.
    TVizeContainerComponent owner(nullptr);
    owner.SetName("Report1");
    auto* item = new TTestBox(&owner);
    TStreamHelper h(m);
    m.SetPosition(0);
    TVizeReader r(h);
    // ReadRootItem fills the existing item in place rather than creating a new root; its children
    // are created from their class names.
    ASSERT_TRUE(r.ReadRootItem(item));
    EXPECT_EQ(item->Name(), "Box1");
    EXPECT_EQ(item->width, -5);
    EXPECT_EQ(item->left, 1.5);
    EXPECT_EQ(item->caption, "Scores");
    EXPECT_EQ(item->borders, 9);
    ASSERT_EQ(item->ChildCount(), 2);
    auto* b2 = dynamic_cast<TTestBox*>(item->GetChild(0));
    auto* b3 = dynamic_cast<TTestBox*>(item->GetChild(1));
    ASSERT_TRUE(b2 && b3);
    EXPECT_EQ(b2->Name(), "Box2");
    EXPECT_EQ(b2->width, 0x10000000);
    EXPECT_EQ(b2->align, 2);
    EXPECT_EQ(b2->mark, 'x');
    EXPECT_EQ(b2->link, b3);  // read before Box3 existed
    EXPECT_EQ(b3->link, item);
    // No reference is left waiting once the whole record has been read. Box2's forward link was
    // resolved when Box3 was read.
    EXPECT_EQ(r.PendingReferences(), 0);
    EXPECT_TRUE(h.AtEnd());
}

TEST(ComponentRecord, UnknownClassesAndPropertiesAreSkipped) {
    TTestBox::StaticClass();
    // Box1 holding an unknown record (with a known child) and then Box9;
    // Box9 has an unknown property and a link that never resolves.
    TMemoryStream m;
    {
        // This stream is built by hand in the record layout: a zero byte, the class name, the
        // component name, the byte 8, name/value pairs ended by an empty name, and then the child
        // count as an index.
        TStreamHelper h(m);
        h.WriteByte(0);
        h.WriteString("TTestBox");
        h.WriteString("Box1");
        h.WriteByte(8);
        h.WriteString("");
        // Box1 declares two children: first the unknown TGadget record, then Box9.
        h.WriteIndex(2);
        h.WriteByte(0);
        h.WriteString("TGadget");
        h.WriteString("G1");
        h.WriteByte(8);
        h.WriteString("Speed");
        // Speed is a property the reader has no class for. The reader must still pass over its
        // type byte and its float value to find the record's end.
        h.WriteByte(5);
        h.WriteFloat(2);
        h.WriteString("");
        // TGadget has one child, Inner. That child is skipped along with its unknown parent even
        // though TTestBox is registered, as the FindComponent check confirms.
        h.WriteIndex(1);
        h.WriteByte(0);
        h.WriteString("TTestBox");
        h.WriteString("Inner");
        h.WriteByte(8);
        h.WriteString("");
        h.WriteIndex(0);
        h.WriteByte(0);
        h.WriteString("TTestBox");
        h.WriteString("Box9");
        h.WriteByte(8);
        // Colour is not a TTestBox property, so its text value is skipped and reading continues
        // with Link.
        h.WriteString("Colour");
        h.WriteByte(7);
        h.WriteString("red");
        h.WriteString("");
        h.WriteString("Link");
        // "*Nowhere" names no component in the tree, so the link stays pending after the read.
        h.WriteByte(0);
        h.WriteString("*Nowhere");
        h.WriteString("Width");
        // The index 7 written after type byte 2 reads back as a width of -7.
        h.WriteByte(2);
        h.WriteIndex(7);
        h.WriteString("");
        h.WriteIndex(0);
    }
    std::vector<std::string> messages;
    // Saves the current message hook and captures the reader's messages instead, then restores the
    // hook once the read is done.
    auto shown = VizeUnknownClassMessage();
    VizeUnknownClassMessage() = [&](const std::string& msg) { messages.push_back(msg); };
    TVizeContainerComponent owner(nullptr);
    owner.SetName("Report1");
    auto* item = new TTestBox(&owner);
    TStreamHelper h(m);
    m.SetPosition(0);
    TVizeReader r(h);
    ASSERT_TRUE(r.ReadRootItem(item));
    VizeUnknownClassMessage() = shown;
    ASSERT_EQ(messages.size(), 1u);
    // Only one message is produced, for TGadget. Unknown properties produce none, and so does the
    // known class nested inside the unknown one.
    EXPECT_EQ(messages[0],
              "Unknown class \"TGadget\" found.  You will need to include the unit containing this component to "
              "your uses clause.");
    ASSERT_EQ(item->ChildCount(), 1);
    auto* b9 = dynamic_cast<TTestBox*>(item->GetChild(0));
    ASSERT_NE(b9, nullptr);
    EXPECT_EQ(b9->width, -7);
    EXPECT_EQ(item->FindComponent("Inner"), nullptr);
    // The reference to "*Nowhere" is the only one still waiting after the read.
    EXPECT_EQ(r.PendingReferences(), 1);
    // Applying the fixups resolves nothing here and leaves the link null.
    r.ApplyFixups();
    EXPECT_EQ(b9->link, nullptr);
    EXPECT_TRUE(h.AtEnd());
}

namespace {

// A record of class `cls` holding `depth` records nested one inside the
// other (named B1, B2, ...), or, with `objects`, a property "Extra" whose
// value nests that many unknown property objects.
std::string NestedRecord(const std::string& cls, int depth, bool objects) {
    TMemoryStream m;
    TStreamHelper h(m);
    // Opens one record: a zero byte, the class name, the component name, and the byte 8 that
    // starts its properties.
    auto open = [&](const std::string& className, const std::string& name) {
        h.WriteByte(0);
        h.WriteString(className);
        h.WriteString(name);
        h.WriteByte(8);
    };
    open("TTestBox", "Box1");
    // In this mode the nesting lies in property values rather than in child records. Each "Extra"
    // opens an object whose pairs follow it.
    if (objects) {
        for (int i = 0; i < depth; ++i) {
            h.WriteString("Extra");
            h.WriteByte(8);  // a nested object: its pairs follow
        }
        // Writes depth + 1 empty names: one closes each nested object and the last closes Box1's
        // own list. Box1 then gets a child count of 0.
        for (int i = 0; i <= depth; ++i) h.WriteString("");
        h.WriteIndex(0);
        return StreamBytes(m);
    }
    h.WriteString("");
    // Each level gives the record before it one child and ends the new record's properties at
    // once, so its child count comes next.
    for (int i = 1; i <= depth; ++i) {
        h.WriteIndex(1);
        open(cls, "B" + std::to_string(i));
        h.WriteString("");
    }
    h.WriteIndex(0);  // the innermost record ends every record around it
    return StreamBytes(m);
}

}  // namespace

// Records and property objects nest as deep as a project needs; a stream
// nesting deeper is refused with the reader's error instead of running the
// reader off the stack, and what was read stays usable.
TEST(ComponentRecord, NestingBeyondTheLimitIsRefused) {
    TTestBox::StaticClass();
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    };
    // VizeMaxNesting - 1 nested records under the root is the deepest stream accepted. One more
    // level is refused. The 30,000-deep cases show that the refusal also covers skipped unknown
    // records and unknown property objects.
    const Case cases[] = {
        {"boxes as deep as allowed", NestedRecord("TTestBox", VizeMaxNesting - 1, false), false},
        {"unknown objects as deep as allowed", NestedRecord("", VizeMaxNesting - 1, true), false},
        {"one box too deep", NestedRecord("TTestBox", VizeMaxNesting, false), true},
        {"boxes 30,000 deep", NestedRecord("TTestBox", 30000, false), true},
        {"unknown records 30,000 deep", NestedRecord("TGadget", 30000, false), true},
        {"unknown objects 30,000 deep", NestedRecord("", 30000, true), true},
    };
    auto shown = VizeUnknownClassMessage();
    // Silences the unknown-class message for the TGadget and unknown-object cases and restores the
    // previous hook after the loop.
    VizeUnknownClassMessage() = [](const std::string&) {};
    for (const Case& c : cases) {
        TVizeContainerComponent owner(nullptr);
        owner.SetName("Report1");
        auto* item = new TTestBox(&owner);
        TMemoryStream m;
        m.WriteBuffer(c.bytes.data(), Integer(c.bytes.size()));
        m.SetPosition(0);
        TStreamHelper h(m);
        TVizeReader r(h);
        if (c.refused) {
            // A refused stream throws EReadError whatever its kind: known boxes, unknown records
            // or unknown objects.
            EXPECT_THROW(r.ReadRootItem(item), EReadError) << c.what;
        } else {
            EXPECT_TRUE(r.ReadRootItem(item)) << c.what;
            EXPECT_TRUE(h.AtEnd()) << c.what;
        }
        // The boxes read before the refusal hang together.
        int depth = 0;
        // Counts the levels by following each first child down from the root. For unknown records
        // and objects nothing is built, so the count stays 0.
        for (TVizeComponent* b = item; b->ChildCount() > 0; b = b->GetChild(0)) ++depth;
        if (!c.refused && std::string(c.what).rfind("boxes", 0) == 0) {
            EXPECT_EQ(depth, VizeMaxNesting - 1);
        }
        // Even after a refusal, the boxes already read never reach the limit.
        EXPECT_LT(depth, VizeMaxNesting) << c.what;
    }
    VizeUnknownClassMessage() = shown;
}

namespace {

// A component that keeps raw bytes as a defined property.
class TTestNote : public TVizeComponent, public IVizeDefinesProperties {
public:
    explicit TTestNote(TComponent* owner) : TVizeComponent(owner) {}
    static TVizeClassRef StaticClass() {
        static TVizeClass* cls = [] {
            auto* c = new TVizeClass("TTestNote", TVizeComponent::StaticClass(),
                                     [](TComponent* o) { return new TTestNote(o); }, true);
            RegisterVizeClass(c);
            return c;
        }();
        return cls;
    }
    TVizeClassRef VizeClass() const override { return StaticClass(); }
    // Gives the "Data" property a reader and a writer on raw streams. hasData decides whether the
    // property is written at all.
    void DefineProperties(TVizeFiler& filer) override {
        filer.DefineBinaryProperty(
            "Data",
            [this](TStream& s) {
                // The reader is handed a stream sized to the stored bytes, so its Size is the
                // payload length.
                data.assign(size_t(s.Size()), '\0');
                if (!data.empty()) s.ReadBuffer(data.data(), Integer(data.size()));
                read = true;
            },
            [this](TStream& s) {
                // An empty payload writes nothing, and the record then carries a count of 0.
                if (!data.empty()) s.WriteBuffer(data.data(), Integer(data.size()));
            },
            hasData);
    }
    std::string data;
    // When false, the writer leaves the Data property out completely.
    bool hasData = true;
    bool read = false;
};

}  // namespace

TEST(ComponentRecord, DefinedPropertiesCarryTheirBytes) {
    TTestNote::StaticClass();
    // One payload has a zero byte in the middle, and the length 9 keeps all of it. The other
    // payload is empty.
    for (std::string payload : {std::string("raw\0bytes", 9), std::string()}) {
        TVizeContainerComponent owner(nullptr);
        owner.SetName("P");
        auto* n = new TTestNote(&owner);
        n->SetName("Note1");
        n->data = payload;
        TMemoryStream m;
        {
            TStreamHelper h(m);
            TVizeWriter w(h);
            w.WriteComponent(n, false);
            h.WriteString("after");
        }
        // The literal is split after "\x04" and "\x05" because the following letters are hex
        // digits and would otherwise join the escape. A payload length of 9 or 0 fits in the
        // single count byte. The trailing "\0\0" ends the property list and gives a child count of
        // 0.
        std::string expect = std::string("\0\x09TTestNote\x05Note1\x08\x04" "Data", 23) + char(payload.size()) +
                             payload + std::string("\0\0\x05" "after", 8);
        EXPECT_EQ(StreamBytes(m), expect);
        TVizeContainerComponent owner2(nullptr);
        owner2.SetName("P");
        auto* back = new TTestNote(&owner2);
        TStreamHelper h(m);
        m.SetPosition(0);
        TVizeReader r(h);
        ASSERT_TRUE(r.ReadRootItem(back));
        EXPECT_TRUE(back->read);
        EXPECT_EQ(back->data, payload);
        // Reading "after" here shows the reader consumed exactly the count's bytes of payload.
        EXPECT_EQ(h.ReadString(), "after");  // nothing beyond the count consumed
    }
    // Without data nothing is written for the property.
    TTestNote quiet(nullptr);
    // With hasData false the property record is omitted. Only the byte 8 and the empty name that
    // ends the list remain.
    quiet.hasData = false;
    TMemoryStream m;
    TStreamHelper h(m);
    TVizeWriter w(h);
    w.WriteProperties(quiet);
    EXPECT_EQ(StreamBytes(m), std::string("\x08\x00", 2));
}

TEST(ComponentReferences, OwnerPrefixAndMasterMark) {
    TVizeContainerComponent project(nullptr);
    project.SetName("Project");
    TVizeContainerComponent page1(&project), page2(&project);
    page1.SetName("Page1");
    page2.SetName("Page2");
    // A component that reports itself as a master item, so its reference name gets the "*" mark.
    struct TMaster : TVizeComponent {
        using TVizeComponent::TVizeComponent;
        bool IsMasterItem() const override { return true; }
    };
    auto* local = new TVizeComponent(&page1);
    local->SetName("Local");
    auto* other = new TVizeComponent(&page2);
    other->SetName("Other");
    auto* master = new TMaster(&page2);
    master->SetName("Master");
    EXPECT_EQ(VizeReferenceName(local, &page1), "Local");
    EXPECT_EQ(VizeReferenceName(other, &page1), "Page2.Other");
    // A reference that leaves the page keeps the owner prefix and puts "*" in front of the whole
    // name for a master item.
    EXPECT_EQ(VizeReferenceName(master, &page1), "*Page2.Master");
    // Page2 shares the project as its owner with Page1, so its name needs no prefix.
    EXPECT_EQ(VizeReferenceName(&page2, &page1), "Page2");  // owned by the project
}

// A record cut short inside Box3's properties: the reader's error path
// frees Box3, which Box2 already links to and which itself waits for Box4.
TEST(ComponentReferences, AFreedComponentLeavesNoLinkOrPendingReference) {
    TTestBox::StaticClass();
    Tree t;
    // Box4 comes after Box3 in the record, so Box3's link to Box4 is a forward reference that is
    // still pending when Box3's properties end.
    auto* box4 = new TTestBox(t.box1);
    box4->SetName("Box4");
    box4->SetParent(t.box1);
    t.box3->link = box4;
    TMemoryStream m;
    {
        TStreamHelper h(m);
        TVizeWriter w(h);
        w.WriteComponent(t.box1, true);
    }
    std::string bytes = StreamBytes(m);
    // Box2's Link value "Box3" appears earlier in the record, so rfind lands on Box3's own name.
    // The split literal keeps 'B' from joining the hex escape.
    size_t box3 = bytes.rfind("\x04" "Box3");
    size_t link = bytes.find("\x04" "Link", box3);
    ASSERT_NE(link, std::string::npos);
    // "\x04Link" is 5 bytes, then 1 type byte, then 5 bytes for "\x04Box4". The cut falls right
    // after the pending reference and before the rest of Box3's record.
    bytes.resize(link + 5 + 1 + 5);  // up to the end of the reference to Box4
    TMemoryStream cut;
    cut.WriteBuffer(bytes.data(), Integer(bytes.size()));
    cut.SetPosition(0);

    TVizeContainerComponent owner(nullptr);
    owner.SetName("Report1");
    auto* item = new TTestBox(&owner);
    TStreamHelper h(cut);
    TVizeReader r(h);
    EXPECT_ANY_THROW(r.ReadRootItem(item));
    // Box3 was freed on the error path and Box2 is the only child that survives.
    ASSERT_EQ(item->ChildCount(), 1);
    auto* b2 = dynamic_cast<TTestBox*>(item->GetChild(0));
    ASSERT_NE(b2, nullptr);
    // Freeing Box3 cleared Box2's link to it, and dropped Box3's own wait for Box4.
    EXPECT_EQ(b2->link, nullptr);
    EXPECT_EQ(r.PendingReferences(), 0);
    // Runs after the error with nothing left to apply, so it must not touch the freed Box3.
    r.ApplyFixups();

    // Freed later, by anyone: the link read from the stream is cleared too.
    TVizeContainerComponent owner2(nullptr);
    owner2.SetName("Report1");
    auto* b1 = new TTestBox(&owner2);
    TMemoryStream whole;
    {
        TStreamHelper wh(whole);
        TVizeWriter w(wh);
        w.WriteComponent(t.box1, true);
    }
    whole.SetPosition(0);
    TStreamHelper h2(whole);
    TVizeReader r2(h2);
    ASSERT_TRUE(r2.ReadRootItem(b1));
    auto* c2 = dynamic_cast<TTestBox*>(b1->GetChild(0));
    ASSERT_TRUE(c2 && c2->link);
    // Deleting Box3 directly, outside any reader, still clears the link that Box2 read from the
    // stream.
    delete c2->link;
    EXPECT_EQ(c2->link, nullptr);
}

namespace {
// A list item with one property; TGhostItem is never registered, so a
// reader meets it as an unknown class.
class TTestItem : public TVizePersistent {
public:
    static TVizeClassRef StaticClass() {
        static TVizeClass* cls = [] {
            // The factory ignores its owner argument, so a list item is created without a
            // component owner.
            auto* c = new TVizeClass("TTestItem", TVizePersistent::StaticClass(),
                                     [](TComponent*) { return new TTestItem; }, false);
            TVizeProps<TTestItem>(*c).String("Text", &TTestItem::GetText, &TTestItem::SetText);
            RegisterVizeClass(c);
            return c;
        }();
        return cls;
    }
    TVizeClassRef VizeClass() const override { return StaticClass(); }
    std::string GetText() const { return text; }
    void SetText(const std::string& v) { text = v; }
    std::string text;
};
class TGhostItem : public TTestItem {
public:
    static TVizeClassRef StaticClass() {
        // The class record has no factory and is never registered, so the reader treats
        // "TGhostItem" as an unknown class.
        static const TVizeClass cls("TGhostItem", TTestItem::StaticClass(), nullptr, false);
        return &cls;
    }
    TVizeClassRef VizeClass() const override { return StaticClass(); }
};

class TTestListBox : public TVizeContainerComponent {
public:
    explicit TTestListBox(TComponent* owner) : TVizeContainerComponent(owner) {}
    static TVizeClassRef StaticClass() {
        static TVizeClass* cls = [] {
            // The class is registered under the stream name "TListBox", which differs from its C++
            // name. Records name this class, and the reader looks it up, by that registered name.
            auto* c = new TVizeClass("TListBox", TVizeContainerComponent::StaticClass(),
                                     [](TComponent* o) { return new TTestListBox(o); }, true);
            TVizeProps<TTestListBox>(*c)
                .Object<TVizeComponentList>("Targets", &TTestListBox::GetTargets, &TTestListBox::SetTargets)
                .Object<TVizePersistentList>("Items", &TTestListBox::GetItems, &TTestListBox::SetItems);
            RegisterVizeClass(c);
            return c;
        }();
        return cls;
    }
    TVizeClassRef VizeClass() const override { return StaticClass(); }
    TVizeComponentList* GetTargets() { return &targets; }
    void SetTargets(TVizeComponentList* v) {
        // A null list empties the targets; any other list is copied in.
        if (v) targets.Assign(*v); else targets.Clear();
    }
    TVizePersistentList* GetItems() { return &items; }
    // Ignores its argument: the list is reached through GetItems.
    void SetItems(TVizePersistentList*) {}
    TVizeComponentList targets;
    TVizePersistentList items;
};
}  // namespace

// A component list naming one component read later and one read before,
// and a persistent list whose middle item is of an unknown class.
TEST(ComponentRecord, ComponentAndPersistentListsRoundTrip) {
    TTestListBox::StaticClass();
    TTestItem::StaticClass();
    TVizeContainerComponent owner(nullptr);
    owner.SetName("Report1");
    auto* root = new TTestListBox(&owner);
    root->SetName("Root");
    auto* first = new TTestListBox(root);
    first->SetName("First");
    first->SetParent(root);
    auto* later = new TTestListBox(root);
    later->SetName("Later");
    later->SetParent(root);
    // Later is read after First, so this entry must wait for it. Root is read before First, so
    // that entry resolves at once.
    first->targets.Add(later);
    first->targets.Add(root);
    for (const char* t : {"one", "ghost", "three"}) {
        TTestItem* item = std::string(t) == "ghost" ? new TGhostItem : new TTestItem;
        item->text = t;
        first->items.Add(item);
    }
    TMemoryStream m;
    {
        TStreamHelper h(m);
        TVizeWriter w(h);
        // Writing the ghost item's record needs only its class name and properties.
        w.WriteComponent(root, true);
    }
    TVizeContainerComponent owner2(nullptr);
    owner2.SetName("Report1");
    auto* back = new TTestListBox(&owner2);
    m.SetPosition(0);
    TStreamHelper h(m);
    TVizeReader r(h);
    ASSERT_TRUE(r.ReadRootItem(back));
    EXPECT_TRUE(h.AtEnd());
    ASSERT_EQ(back->ChildCount(), 2);
    auto* first2 = dynamic_cast<TTestListBox*>(back->GetChild(0));
    auto* later2 = dynamic_cast<TTestListBox*>(back->GetChild(1));
    ASSERT_TRUE(first2 && later2);
    ASSERT_EQ(first2->targets.Count(), 2);
    EXPECT_EQ(first2->targets.Items(0), later2);  // resolved when Later was read
    EXPECT_EQ(first2->targets.Items(1), back);
    ASSERT_EQ(first2->items.Count(), 2);
    EXPECT_EQ(dynamic_cast<TTestItem*>(first2->items.Items(0))->text, "one");
    // The ghost item was skipped as an unknown class, so "three" moves up to index 1.
    EXPECT_EQ(dynamic_cast<TTestItem*>(first2->items.Items(1))->text, "three");
    // A listed component that is freed leaves the list.
    delete later2;
    // Freeing a listed component removes its entry from the list, leaving only the root.
    ASSERT_EQ(first2->targets.Count(), 1);
    EXPECT_EQ(first2->targets.Items(0), back);
}
