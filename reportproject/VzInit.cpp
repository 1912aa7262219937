/*
 * Initializes each report project module in a fixed order, then the script engine, then each
 * procedure in the registration list; calls after the first return at once.
 */
#include "reportproject/VzInit.h"

#include "reportproject/VzClass.h"
#include "reportproject/VzControl.h"
#include "reportproject/VzCsBars.h"
#include "reportproject/VzCsData.h"
#include "reportproject/VzCsDraw.h"
#include "reportproject/VzCsStd.h"
#include "reportproject/VzDLBase.h"
#include "reportproject/VzData.h"
#include "reportproject/VzDatabase.h"
#include "reportproject/VzDataField.h"
#include "reportproject/VzDataView.h"
#include "reportproject/VzDriverDataView.h"
#include "reportproject/VzLEModule.h"
#include "reportproject/VzProj.h"
#include "reportproject/VzSecurity.h"
#include "reportproject/VpCon.h"

void InitializeReportProject() {
    static bool done = false;
    if (done) return;
    // The flag is set before any module runs, so a call made again during initialization returns
    // at once instead of starting it over.
    done = true;
    InitializeVzClass();
    InitializeVzControl();
    InitializeVzProj();
    InitializeVzData();
    InitializeVzDataField();
    InitializeVzDataView();
    InitializeVpCon();
    InitializeVzCsDraw();
    InitializeVzSecurity();
    InitializeVzCsBars();
    InitializeVzCsStd();
    InitializeVzCsData();
    InitializeVzDLBase();
    InitializeVzDatabase();
    InitializeVzDriverDataView();
    // Compiled modules of loaded projects run on the byte-code machine.
    InitializeScriptEngine();
    // Registered procedures run last, after all the built-in modules and the script engine are
    // initialized.
    for (const TVizeRegistration& r : RegistrationList()) r.Procedure();
}
