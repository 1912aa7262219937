// Layouts kept in a registry value: either the layout's bytes themselves
// (a binary value) or, when a file name is given, the layout written to
// that file and the value holding the file's full path.

#include <vector>

#include "grid/TSGrid.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Registry.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Streams.h"

// With a file name, the layout goes to that file and the value holds the expanded full path; with
// an empty name, the layout's bytes are stored as a binary value. A key that cannot be opened or
// created throws ERegistryException instead of returning.
void TgrBaseGrid::SaveLayoutToRegistry(const std::string& keyPath, const std::string& valueName, bool saveData,
                                       const TgrPropIdSet& ids, TgrPropKinds kinds, const std::string& fileName) {
    std::unique_ptr<TRegistry> reg = OpenRegistryPath(keyPath, true);
    if (!reg) throw ERegistryException("Registry Create Failed");
    if (!fileName.empty()) {
        std::string fullName = ExpandFileName(fileName);
        {
            // Commit runs only after SaveLayoutToStream has returned. The block closes the stream
            // before the registry value is made to name the file.
            TReplacingFileStream file(fullName);
            SaveLayoutToStream(file, kinds, saveData, ids);
            file.Commit();
        }
        // The full path is stored, not the name as given, so loading from this value does not
        // depend on the current directory.
        reg->WriteString(valueName, fullName);
        return;
    }
    TMemoryStream stream;
    SaveLayoutToStream(stream, kinds, saveData, ids);
    // Memory() points at Size() bytes of the stream, and those bytes are copied into the vector
    // that WriteBinaryData takes.
    const Byte* bytes = reinterpret_cast<const Byte*>(stream.Memory());
    reg->WriteBinaryData(valueName, std::vector<Byte>(bytes, bytes + stream.Size()));
}

void TgrBaseGrid::SaveLayoutToRegistryAll(const std::string& keyPath, const std::string& valueName, bool saveData,
                                          const std::string& fileName) {
    // Saves every property id for all four kinds: grid, columns, rows and cells.
    SaveLayoutToRegistry(keyPath, valueName, saveData, TgrPropIdSet::All(), PropKindBit(pkGrid) |
                         PropKindBit(pkCols) | PropKindBit(pkRows) | PropKindBit(pkCells), fileName);
}

// The value's type picks the source, matching the two forms SaveLayoutToRegistry writes: a string
// or expand-string value names a file, and a binary value holds the layout bytes. It returns false
// for a missing key or value, an empty file name or any other type; true means a load ran.
bool TgrBaseGrid::LoadLayoutFromRegistry(const std::string& keyPath, const std::string& valueName, bool byDataCol) {
    // Opened with create set to false, so loading never makes a key.
    std::unique_ptr<TRegistry> reg = OpenRegistryPath(keyPath, false);
    if (!reg || !reg->ValueExists(valueName)) return false;
    switch (reg->GetDataType(valueName)) {
        case rdString:
        case rdExpandString: {
            std::string fileName = reg->ReadString(valueName);
            if (fileName.empty()) return false;
            LoadLayoutFromFile(fileName, byDataCol);
            return true;
        }
        case rdBinary: {
            std::vector<Byte> data = reg->ReadBinaryData(valueName);
            TMemoryStream stream;
            // An empty binary value leaves the stream empty, yet it is still loaded and true is
            // returned.
            if (!data.empty()) stream.WriteBuffer(data.data(), Integer(data.size()));
            // The stream is rewound after being filled so that the load reads from its first byte.
            stream.Seek(0, soBeginning);
            LoadLayoutFromStream(stream, byDataCol);
            return true;
        }
        default: return false;
    }
}
