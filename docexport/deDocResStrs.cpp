/*
 * Defines the engine's user-visible texts declared in the header, and the exception types that
 * report four of them. All are ordinary mutable std::string and vector globals, so replacing one
 * before use changes what dialogs, setup captions and errors show. The name lists are indexed by
 * enumeration value, so an entry's position is its meaning: SdePaperSizeNames[8] is "A4", and the
 * size table in deDocSettings.cpp holds that paper's inches at the same index. The exception
 * constructors read their message variable each time an exception is built, so a replacement made
 * at start-up reaches every later throw.
 */
#include "docexport/deDocResStrs.h"

#include "docexport/deDocUtils.h"

std::string SdeInvalidPageNumber = "Invalid Page Number";
std::string SdeFileCreateError =
    "File could not be created!\r\n\r\nPossible cause: It could be in use by some other application";
std::string SdeUnknownGraphics = "Unknown Graphics format";
std::string SdeInvalidEngineState = "Not a valid Engine State identifier";
std::string SdeRtfNoTile = "The RTF Engine does not support Tile display type";
// A printf-style template: %d takes the chosen code page as an integer, and the wording ends with
// a colon before the list of affected texts.
std::string SdeExcelCharactersLost =
    "No code page of an Excel workbook holds every text of this one. In code page %d, the one chosen, "
    "these texts lost characters (written as \"?\"):";
std::string SdeExcelImageFormats = "The Excel Engine supports only  BMP and Metafile image formats";
std::string SdeRtfUnsupportedFormat = "The RTF Engine does not support this format";
std::string SdeInvalidZStreamOperation = "Invalid ZStream operation!";
// The \r\n\r\n pairs on both sides of %s set the file name apart on its own line, with an empty
// line before and after it.
std::string SdeNoProgramToOpen =
    "The file was created, but no program to open it was found:\r\n\r\n%s\r\n\r\n"
    "Open it with a program that reads this kind of file.";

std::string SdeRtfDescription = "Rich Text Format";
std::string SdeExcelDescription = "Microsoft Excel Workbook";

std::string SdeHttpMarker = "http://";
std::string SdeFtpMarker = "ftp://";
std::string SdeWwwMarker = "www.";

// The example 1,3,5-12 names pages 1 and 3 and pages 5 through 12, ten pages in all.
std::string SdePageRangeHint =
    "Enter page numbers and/or page ranges separated by commas. For example, 1,3,5-12";

// 41 names, one for each row of the size table behind PaperSizeInches, ending with "Custom", whose
// size there is zero by zero.
std::vector<std::string> SdePaperSizeNames = {
    "Letter", "Letter Small", "Tabloid", "Ledger", "Legal", "Statement", "Executive", "A3", "A4",
    "A4 Small", "A5", "B4", "B5", "Folio", "Quarto", "10 X 14", "11 X 17", "Note", "Env 10", "Env 11",
    "Env 12", "Env 14", "C Sheet", "D Sheet", "E Sheet", "Env DL", "Env C5", "Env C3", "Env C4",
    "Env C6", "Env C65", "Env B4", "Env B5", "Env B6", "Env Italy", "Env Monarch", "Env Personal",
    "Fanfold US", "Fanfold Std German", "ISO B4", "Custom"};
// Index 0 is portrait and 1 is landscape, matching the poPortrait and poLandscape names published
// for TdePageSettings.
std::vector<std::string> SdeOrientationNames = {"Portrait", "LandScape"};
std::vector<std::string> SdeImageFormatNames = {"BMP", "JPEG", "GIF", "PNG", "Metafile", "CCITT3", "CCITT4"};
// Entries 1 to 7 name bit depths; "Device" and "Custom" at the two ends name no depth.
std::vector<std::string> SdePixelFormatNames = {"Device", "1 bit", "4 bit", "8 bit", "15 bit",
                                                "16 bit", "24 bit", "32 bit", "Custom"};
// Index 0 is "Tile", the display type that SdeRtfNoTile says the RTF engine refuses.
std::vector<std::string> SdeDisplayTypeNames = {"Tile", "Top-Left", "Top-Center", "Top-Right",
                                                "Center-Left", "Center", "Center-Right", "Bottom-Left",
                                                "Bottom-Center", "Bottom-Right"};

// Labels ending in a colon keep that colon as part of the text, so a replacement has to supply it
// too.
std::string SdePreferences = "Preferences", SdeContent = "Content", SdeBackground = "Background",
            SdeFormatting = "Formatting", SdePreview = "Preview", SdePageRange = "Page Range",
            SdeAllPages = "All Pages", SdePages = "Pages:", SdePageMargins = "Page Margins",
            SdeOpenAfterCreate = "Open After Create", SdeEmailAfterCreate = "Email After Create",
            SdeProcessAfterEachPage = "Process After Each Page",
            SdeUseImagesAsResources = "Use Images As Resources", SdeItemsToRender = "Items To Render",
            SdeText = "Text", SdeImage = "Image", SdeShape = "Shape",
            SdeOutputImageFormat = "Output Image Format:", SdeJpegQuality = "JPEG Quality:",
            SdeImagePixelFormat = "Image Pixel Format:", SdeSourceDpi = "Source DPI:",
            SdeBackgroundImage = "Background Image:", SdeBackgroundDisplayType = "Background Display Type:",
            SdeBackgroundColor = "Background Color:", SdeSelectImage = "Select Image", SdeClear = "Clear",
            SdeDocumentInformation = "Document Information", SdeAuthor = "Author:",
            SdeCreator = "Creator:", SdeKeywords = "Keywords:", SdeSubject = "Subject:",
            SdeTitle = "Title:", SdeOK = "OK", SdeCancel = "Cancel", SdeRtfSetup = "RTF Setup",
            SdeGraphicDataInBinary = "Graphic Data In Binary", SdeEncodingType = "Encoding Type",
            SdePositionalAccuracy = "Positional Accuracy", SdeEaseOfEditing = "Ease Of Editing",
            SdeActiveHyperLinks = "Active HyperLinks", SdeExcelSetup = "Excel Setup",
            SdePagesPerWorkSheet = "Pages Per WorkSheet:", SdePrintGridLines = "Print Grid Lines",
            SdeAutoFormatCells = "Auto Format Cells", SdeColumnSpacing = "Column Spacing:",
            SdeRowSpacing = "Row Spacing:", SdeScaleX = "Scale X:", SdeScaleY = "Scale Y:";

// Each exception passes its message variable to EdeEngineError at construction, so it shows the
// text current at the throw, not the text present at program start.
EInvalidPageNumber::EInvalidPageNumber() : EdeEngineError(SdeInvalidPageNumber) {}
EFileCreateError::EFileCreateError() : EdeEngineError(SdeFileCreateError) {}
EUnsupportedGraphics::EUnsupportedGraphics() : EdeEngineError(SdeUnknownGraphics) {}
EInvalidEngineState::EInvalidEngineState() : EdeEngineError(SdeInvalidEngineState) {}
