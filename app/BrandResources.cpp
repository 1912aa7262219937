/*
 * Gives each brand its maker line and loads pictures compiled into the program by name.
 * LoadEmbeddedBitmap walks the kEmbeddedImages table, and LoadEmbeddedPicture goes through it via
 * a temporary bitmap.
 */
#include "app/BrandResources.h"

#include <cstring>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/gui/Bitmap.h"

const char* const kOmbrixLogo = "OmbrixLogo.bmp";
const char* const kVeltraneLogo = "VeltraneLogo.bmp";
const char* const kOmbrixAboutGlyph = "OmbrixAbout.bmp";
const char* const kVeltraneAboutGlyph = "VeltraneAbout.bmp";
const char* const kScanMasterPicture = "ScanMaster.bmp";
const char* const kScanTestsPicture = "ScanTests.bmp";
const char* const kVeltraneScanMasterPicture = "VeltraneScanMaster.bmp";
const char* const kVeltraneScanTestsPicture = "VeltraneScanTests.bmp";

std::string BrandMakerLine(TBrand brand) {
    return brand == TBrand::Ombrix ? "Copyright (C) Ombrix Scanning Systems.  All rights reserved."
                                   : "Copyright (C) Veltrane Machine Works.  All rights reserved.";
}

// The scan stops at the entry with a null name. The first entry whose name matches exactly wins,
// and its bytes are copied into a vector for the bitmap to load.
void LoadEmbeddedBitmap(const std::string& name, TBitmap* bitmap) {
    for (const TEmbeddedImage* e = kEmbeddedImages; e->Name; ++e) {
        if (name == e->Name) {
            bitmap->LoadFromBytes(std::vector<std::uint8_t>(e->Data, e->Data + e->Size));
            return;
        }
    }
    throw EResNotFound("Resource " + name + " not found");
}

void LoadEmbeddedPicture(const std::string& name, TPicture* picture) {
    TBitmap bitmap;
    // An unknown name throws here, before the picture is touched. The bitmap is local, so the
    // picture keeps only what SetGraphic takes from it.
    LoadEmbeddedBitmap(name, &bitmap);
    picture->SetGraphic(&bitmap);
}
