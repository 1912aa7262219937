/*
 * Turns engine failures into exceptions that carry the engine's code, the native SQL code parsed
 * from the message and, when a dataset is given, its names and paths. CheckAdsResult fetches the
 * engine's last error text and throws ELdbDatabaseError, and RaiseLdbError throws one with the
 * caller's text. A thread-local flag is set while an ELdbDatabaseError is being built and is
 * cleared when the build finishes or any such error is destroyed. While the flag is set, a nested
 * CheckAdsResult returns without throwing and a nested constructor leaves its error empty.
 * EngineSqlCode and EngineResultCode read the codes back from either exception class.
 */
#include "dbclient/LdbError.h"

#include <cstring>

#include "dbclient/LdbDataSet.h"
#include "platform/core/Strings.h"

namespace {

// Kept per thread, so an error being built on one thread does not silence failures on another.
thread_local bool raisingEngineError = false;

// The text after "NativeError = " up to the next ";" as a number; 0 when the
// message is no SQL error or the text is not a number.
Integer NativeSqlCode(const std::string& message) {
    // The markers are searched for in an upper-cased copy, so their case does not matter, but the
    // number is cut from the original message. Example: "Error 7200: ... NativeError = 2121; ..."
    // gives 2121.
    std::string upper = UpperCase(message);
    if (upper.find("ERROR 7200:") == std::string::npos) return 0;
    const std::string marker = "NATIVEERROR = ";
    std::size_t at = upper.find(marker);
    if (at == std::string::npos) return 0;
    std::size_t start = at + marker.size();
    // Without a following ";" the number runs to the end of the message.
    std::size_t end = message.find(';', start);
    std::string text = message.substr(start, end == std::string::npos ? std::string::npos : end - start);
    Integer value = 0;
    // Surrounding blanks are trimmed first; text that is not a number yields 0.
    return TryStrToInt(Trim(text), value) ? value : 0;
}

// The name after the word column, a blank and a double quote, up to the
// next double quote (at most 900 characters).
std::string ColumnNameIn(const std::string& message) {
    const std::string marker = "column \"";
    std::size_t at = message.find(marker);
    if (at == std::string::npos) return {};
    std::size_t start = at + marker.size();
    // Without a closing quote the name runs to the end of the message.
    std::size_t end = message.find('"', start);
    std::string name = message.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return Utf8Copy(name, 1, 900);
}

}  // namespace

bool RaisingEngineError() { return raisingEngineError; }
void SetRaisingEngineError(bool value) { raisingEngineError = value; }

ELdbDatabaseError::ELdbDatabaseError(TLdbDataSet* dataSet, const std::string& message, Integer code)
    : EDatabaseError(std::string()) {
    // A nested construction returns at once, leaving every field at its default and the message as
    // the base class set it, empty.
    if (raisingEngineError) return;
    // The flag is set before the dataset getters run, so a CheckAdsResult failing inside them
    // returns instead of throwing a second error.
    raisingEngineError = true;
    EngineErrorCode = code;
    try {
        if (dataSet) {
            DataSetName = dataSet->Name();
            DataSetOwnerName = dataSet->Owner() ? dataSet->Owner()->Name() : std::string();
            DatabaseName = dataSet->DatabaseName();
            TableName = dataSet->TableName();
            DatabasePath = dataSet->DatabasePath();
            // Only codes 5147 to 5149 have a column name in their text.
            if (code >= 5147 && code <= 5149) ColumnName = ColumnNameIn(message);
        }
        SQLErrorCode = NativeSqlCode(message);
    } catch (...) {
        // The context is a courtesy; the error itself must get through.
    }
    // The message is assigned after the try, so it is set even when gathering the context failed.
    Message = DataSetName.empty() ? message : DataSetName + ": " + message;
    raisingEngineError = false;
}

// Any ELdbDatabaseError going away clears the flag, including the copies made while the exception
// is thrown and caught.
ELdbDatabaseError::~ELdbDatabaseError() { raisingEngineError = false; }

LdbError::LdbError(Integer code) : EngineErrorCode(code) {
    LdbResult c = static_cast<LdbResult>(code);
    char buffer[601] = {};
    std::uint16_t len = 600;
    // The buffer holds 600 characters and a terminating zero; when the engine call fails, the
    // engine's error display is called with a fixed text and Message is not set from the buffer.
    if (LdbGetLastError(&c, buffer, &len) == LdbSuccess)
        Message = buffer;
    else
        LdbShowError("Ldb Exception Error");
    SQLErrorCode = NativeSqlCode(Message);
}

Integer EngineSqlCode(const Exception& e) {
    if (const auto* d = dynamic_cast<const ELdbDatabaseError*>(&e)) return d->SQLErrorCode;
    if (const auto* l = dynamic_cast<const LdbError*>(&e)) return l->SQLErrorCode;
    return 0;
}

Integer EngineResultCode(const Exception& e) {
    if (const auto* d = dynamic_cast<const ELdbDatabaseError*>(&e)) return d->EngineErrorCode;
    if (const auto* l = dynamic_cast<const LdbError*>(&e)) return l->EngineErrorCode;
    return 0;
}

void CheckAdsResult(TLdbDataSet* dataSet, LdbResult code) {
    if (code == LdbSuccess) return;
    // While an error is being built on this thread, a failed result is dropped without throwing,
    // which stops the dataset getters from recursing into a new error.
    if (raisingEngineError) return;
    char buffer[601] = {};
    std::uint16_t len = 600;
    LdbGetLastError(&code, buffer, &len);
    // The terminator is forced even if the engine filled the whole buffer; strnlen then stops at
    // the first zero.
    buffer[600] = 0;
    throw ELdbDatabaseError(dataSet, std::string(buffer, strnlen(buffer, 601)), static_cast<Integer>(code));
}

void RaiseLdbError(TLdbDataSet* dataSet, const std::string& message, Integer code) {
    throw ELdbDatabaseError(dataSet, message, code);
}
