/*
 * Tests TRegistry with its key store placed, through OMR_HOME, in a fresh folder per test, so no
 * key from another run is seen. It covers creating and opening keys, typed values whose names
 * match without case, separate stores per root, refused key names, and a failed write that keeps
 * every value of the key.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Registry.h"
#include "platform/core/tests/FullDiskSupport.h"
#include "platform/core/tests/TextTestSupport.h"

namespace {

// Points the program folder (and so the key store) at a fresh folder.
class RegistryTest : public ::testing::Test {
protected:
    // Saves any existing OMR_HOME so TearDown can restore it, or unset it if there was none.
    void SetUp() override {
        const char* old = std::getenv("OMR_HOME");
        hadHome_ = old != nullptr;
        if (old) oldHome_ = old;
        ::setenv("OMR_HOME", home_.Path().c_str(), 1);
    }
    void TearDown() override {
        if (hadHome_) ::setenv("OMR_HOME", oldHome_.c_str(), 1);
        else ::unsetenv("OMR_HOME");
    }
    TempFolder home_;
    bool hadHome_ = false;
    std::string oldHome_;
};

}  // namespace

TEST_F(RegistryTest, KeysAreCreatedOpenedAndHoldTypedValues) {
    TRegistry reg;
    // Opening without the create flag fails for a key that does not exist yet.
    EXPECT_FALSE(reg.OpenKey("\\Software\\Grid", false));
    EXPECT_TRUE(reg.OpenKey("\\Software\\Grid", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Grid");
    // A value containing "=" and a CRLF is stored and read back unchanged.
    reg.WriteString("Path", "a=b\r\nc");
    reg.WriteInteger("Count", -7);
    reg.WriteBinaryData("Layout", {0, 255, 10});
    reg.CloseKey();

    TRegistry again;
    ASSERT_TRUE(again.OpenKey("\\SOFTWARE\\grid", false));  // names without case
    EXPECT_EQ(again.ReadString("path"), "a=b\r\nc");
    EXPECT_EQ(again.ReadInteger("Count"), -7);
    EXPECT_EQ(again.ReadBinaryData("Layout"), (std::vector<Byte>{0, 255, 10}));
    EXPECT_EQ(again.GetDataType("Layout"), rdBinary);
    EXPECT_EQ(again.GetDataType("Missing"), rdUnknown);
    EXPECT_EQ(again.ReadString("Missing"), "");
    // Reading a string value as an integer raises instead of returning a default.
    EXPECT_THROW(again.ReadInteger("Path"), ERegistryException);
    EXPECT_TRUE(again.DeleteValue("Count"));
    EXPECT_FALSE(again.ValueExists("Count"));

    // Roots are separate stores.
    TRegistry machine;
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(machine.KeyExists("\\Software\\Grid"));
}

TEST_F(RegistryTest, UnusableKeyNamesAreRefused) {
    TRegistry reg;
    // Names containing ".." or "/" are refused even when creation is allowed.
    EXPECT_FALSE(reg.OpenKey("\\Software\\..\\..\\etc", true));
    EXPECT_FALSE(reg.OpenKey("\\a/b", true));
    // Both opens failed, so no key is open and the write raises.
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);
}

// A value that cannot be written (the process may not make so long a file)
// raises and leaves the key's values as they were, the one written too.
TEST_F(RegistryTest, AFailedWriteKeepsTheKeysValues) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Grid", true));
    reg.WriteString("Layout", "old");
    reg.WriteString("Path", "kept");
    reg.WriteInteger("Count", 7);
    {
        // Limited to this block so that the reads below are not affected.
        TFileSizeLimit limit(1000);
        EXPECT_THROW(reg.WriteString("Layout", std::string(4000, 'x')), ERegistryException);
    }
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("\\Software\\Grid", false));
    EXPECT_EQ(again.ReadString("Path"), "kept");
    EXPECT_EQ(again.ReadInteger("Count"), 7);
    // Even the value whose write failed keeps its old text.
    EXPECT_EQ(again.ReadString("Layout"), "old");
}
