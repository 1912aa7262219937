#pragma once
// Small file utilities: copying a file and testing a file's attributes.

#include <string>

// Attribute bits of FileHasAttributes.
constexpr int faReadOnly = 0x01;
constexpr int faDirectory = 0x10;

class TStream;

// Copies source to dest, replacing an older dest only when the copy is
// whole. A dest naming an existing folder receives the copy under the
// source's own name. Raises EFOpenError "Cannot open file %s" when the
// source cannot be read and EFileWriteError, an EFCreateError (the file
// and the cause in plain words), when the destination cannot be written.
void CopyFile(const std::string& source, const std::string& dest);
// Writes the source's bytes to out from its position; raises EFOpenError
// "Cannot open file %s" when the source cannot be read.
void CopyFileInto(const std::string& source, TStream& out);

// True when the file's attributes can be read and hold every bit of
// `attributes`; false for a file that does not exist.
bool FileHasAttributes(const std::string& fileName, int attributes);
