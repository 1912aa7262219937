// The program links the serial library and the export engine, whose error
// families both have a page-number error: each must stay in its own family,
// or a catch for one would take or miss the other's.

#include <gtest/gtest.h>

#include "docexport/deDocUtils.h"
#include "serial/SioErrors.h"

TEST(ErrorFamilies, ThePageNumberErrorsOfSerialAndExportStayInTheirFamilies) {
    bool serialCaughtAsFax = false;
    try {
        CheckSerialResult(-8053);
    } catch (const EFax& e) {
        serialCaughtAsFax = true;
        EXPECT_EQ(e.ErrorCode, -8053);
    } catch (...) {
    }
    EXPECT_TRUE(serialCaughtAsFax);

    bool exportCaughtAsEngineError = false;
    try {
        throw EInvalidPageNumber();
    } catch (const ESioException&) {
    } catch (const EdeEngineError& e) {
        exportCaughtAsEngineError = true;
        EXPECT_EQ(e.Message, "Invalid Page Number");
    }
    EXPECT_TRUE(exportCaughtAsEngineError);
}
