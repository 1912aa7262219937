#include "app/ProgramStart.h"

#include <cstdio>
#include <exception>

#include "app/AppSettings.h"
#include "app/Brand.h"
#include "app/BrandResources.h"
#include "app/ComSelectWindow.h"
#include "app/fmTestMain.h"
#include "app/uLogFileOq.h"
#include "platform/core/Exception.h"
#include "platform/core/Program.h"
#include "platform/core/ReplacingFileStream.h"
#include "platform/core/Strings.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "report/RenderHTML.h"
#include "reportproject/VzInit.h"

void RemoveFilesOfKilledSaves() {
    // A web report's pictures are written in a folder beside its pages.
    auto clean = [](const std::string& folder) {
        RemoveStaleTemporaries(folder);
        RemoveStaleWebPictureTemporaries(folder);
    };
    clean(ProgramFolder());
    const std::string lastDir = Trim(ReadWizardSettings(SettingsFilePath()).LastDir);
    if (!lastDir.empty()) clean(lastDir);
}

int RunProgram(int& argc, char** argv) {
    // Qt takes its own options off the command line first, so the first
    // argument the program reads is its own ("TRACE", "GREEN").
    CreateGuiApplication(argc, argv);
    SetCommandLine(argc, argv);
    UseBrandDataFolder();
    RemoveFilesOfKilledSaves();
    try {
        InitializeLogModule();
    } catch (const std::exception& e) {
        // Diagnostics were asked for and cannot be written: say why where
        // the user looks, not only on a terminal.
        Exception reason(ProgramFolder() + "SIOUSR.LOG: " + e.what());
        std::fprintf(stderr, "%s\n", reason.what());
        Application->ShowException(reason);
        return 1;
    }
    Application->Initialize();
    // The report project engine's modules register their classes.
    InitializeReportProject();
    {
        TBitmap icon;
        LoadEmbeddedBitmap(CurrentBrand() == TBrand::Ombrix ? kOmbrixAboutGlyph : kVeltraneAboutGlyph, &icon);
        Application->SetIcon(&icon);
    }
    InstallWindowServices();
    TfrmMain* frmMain = nullptr;
    Application->CreateForm(frmMain);
    Application->Run();
    RemoveWindowServices();
    FinalizeLogModule();
    return 0;
}
