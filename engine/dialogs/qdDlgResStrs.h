// The texts of the setup dialogs: captions, list entries and combo entries, and the messages
// the dialogs show. Every caption a dialog shows is taken from here.
#pragma once

// --- Window captions --------------------------------------------------------------------------
inline constexpr char16_t SDocumentDlgCaption[] = u"Document Setup";
// TqdGraphicsDlg puts this in place of "Document Setup" after the base constructor has set its own
// caption, so the later call wins.
inline constexpr char16_t SGraphicsDlgCaption[] = u"Graphics Setup";
inline constexpr char16_t SJPEGEngineDlgCaption[] = u"JPEG Setup";
inline constexpr char16_t SPNGEngineDlgCaption[] = u"PNG Setup";
inline constexpr char16_t SPDFEngineDlgCaption[] = u"PDF Setup";
inline constexpr char16_t SImgPrvwDlgCaption[] = u"Preview";

// --- Pages: list entries and page captions ---------------------------------------------------
inline constexpr char16_t SPreferencesPage[] = u"Preferences";
// Each page caption serves twice: AddPage uses it as the list entry, and Localize as the window
// title of the page widget.
inline constexpr char16_t SContentPage[] = u"Content";
inline constexpr char16_t SBackgroundPage[] = u"Background";
// The '&' here is shown as it stands, because list items do not read it as a shortcut mark the way
// buttons do. The caption strip copies the list entry, so this spelling also appears above the
// page, while SQualityAndScalingPage goes only to the page widget's window title.
inline constexpr char16_t SQualityAndScalingEntry[] = u"Quality & Scaling";
inline constexpr char16_t SQualityAndScalingPage[] = u"Quality And Scaling";

// --- Buttons ----------------------------------------------------------------------------------
inline constexpr char16_t SOK[] = u"&OK";
// In button texts '&' marks the Alt shortcut. The letters O, C, S, P and L in this group differ
// from one another; with two equal letters Qt would only move the focus between the buttons
// instead of clicking one.
inline constexpr char16_t SCancel[] = u"&Cancel";
inline constexpr char16_t SSelectImage[] = u"&Select Image";
inline constexpr char16_t SPreview[] = u"&Preview";
// The mark stands before the l because Alt+C already belongs to Cancel, which is on screen
// together with this button.
inline constexpr char16_t SClear[] = u"C&lear";

// --- Preferences page -------------------------------------------------------------------------
inline constexpr char16_t SPageRange[] = u"Page Range";
inline constexpr char16_t SAllPages[] = u"All Pages";
inline constexpr char16_t SPages[] = u"Pages:";
// The sample uses just the characters that IsPageRangeKey lets through: digits, ',' and '-'. A
// sample with spaces after the commas could not be typed as shown.
inline constexpr char16_t SPageExample[] =
    u"Enter page numbers and/or page ranges separated by commas. For example, 1,3,5-12";
inline constexpr char16_t SUseImagesAsResources[] = u"Use Images As Resources";
inline constexpr char16_t SOpenAfterCreate[] = u"Open After Create";
inline constexpr char16_t SProcessAfterEachPage[] = u"Process After Each Page";

// --- Content page -----------------------------------------------------------------------------
inline constexpr char16_t SItemsToRender[] = u"Items To Render";
inline constexpr char16_t SText[] = u"Text";
inline constexpr char16_t SShape[] = u"Shape";
inline constexpr char16_t SImage[] = u"Image";
inline constexpr char16_t SImageSettings[] = u"Image Settings";
inline constexpr char16_t SOutputImageFormat[] = u"Output Image Format:";
inline constexpr char16_t SJPEGQuality[] = u"JPEG Quality:";
inline constexpr char16_t SImagePixelFormat[] = u"Image Pixel Format:";
// The trailing colon is for the label only. FieldName cuts it off for messages, so this one
// appears there as "Source DPI".
inline constexpr char16_t SSourceDPI[] = u"Source DPI:";
inline constexpr char16_t SDocInfo[] = u"Document Information";
// Localize pairs these five captions with their edits by position in two arrays, so a new field
// needs an entry in both.
inline constexpr char16_t SAuthor[] = u"Author:";
inline constexpr char16_t SCreator[] = u"Creator:";
inline constexpr char16_t SKeywords[] = u"Keywords:";
inline constexpr char16_t SSubject[] = u"Subject:";
inline constexpr char16_t STitle[] = u"Title:";

// --- Background page --------------------------------------------------------------------------
inline constexpr char16_t SBackgroundDisplayType[] = u"Display Type:";
inline constexpr char16_t SBackgroundColor[] = u"Background Color:";
inline constexpr char16_t SBackgroundColorHint[] = u"Click to Select Background Color";
// Qt splits the list at ";;" and reads the patterns between the parentheses, separated by spaces.
// The first entry is the one preselected, so it has to repeat the patterns of all the entries
// after it; a new format belongs in both places.
inline constexpr char16_t SPictureFilter[] =
    u"All pictures (*.jpg *.jpeg *.bmp *.emf);;JPEG Image File (*.jpg *.jpeg);;"
    u"Bitmaps (*.bmp);;Enhanced Metafiles (*.emf)";
inline constexpr char16_t SSelectImageTitle[] = u"Select Background Image";
inline constexpr char16_t SColorDialogTitle[] = u"Background Color";

// --- Quality and scaling page -----------------------------------------------------------------
inline constexpr char16_t SPixelFormat[] = u"Pixel Format:";
inline constexpr char16_t SScaleX[] = u"Scale X:";
inline constexpr char16_t SScaleY[] = u"Scale Y:";
inline constexpr char16_t SMonochrome[] = u"Monochrome";
inline constexpr char16_t SQuality[] = u"Quality:";
inline constexpr char16_t SProgressiveEncoding[] = u"Progressive Encoding";
inline constexpr char16_t SChromaSubsampling[] = u"Chroma Subsampling:";
inline constexpr char16_t SGrayscale[] = u"Grayscale";
inline constexpr char16_t SCompressionLevel[] = u"Compression Level:";

// --- Combo entries, in the ordinal order of their values -------------------------------------
inline constexpr const char16_t* SOutputImageFormats[] = {
    u"BMP", u"JPEG", u"GIF", u"PNG", u"Metafile", u"CCITT3", u"CCITT4"};
// The dialogs cast the selected position to TPixelFormat, so an entry's place is its value:
// "Device" is 0 and "24 bit" is 6. Inserting or moving an entry changes what gets stored. Both the
// image pixel format and the page pixel format combos are filled from this list.
inline constexpr const char16_t* SPixelFormats[] = {
    u"Device", u"1 bit", u"4 bit", u"8 bit", u"15 bit", u"16 bit", u"24 bit", u"32 bit"};
// Colour for every 2 x 2 pixels, every pair of pixels side by side, every pixel.
inline constexpr const char16_t* SChromaSubsamplings[] = {u"4:2:0 (smallest files)", u"4:2:2",
                                                          u"4:4:4 (colour of every pixel)"};
// After "Tile" at 0 the places run row by row, so the position is 1 + 3 * row + column: "Center"
// is 1 + 3 + 1 = 5 and "Bottom-Center" is 1 + 6 + 1 = 8. The position is cast to
// TqdBackgroundDisplayType when written back.
inline constexpr const char16_t* SBackgroundDisplayTypes[] = {
    u"Tile",        u"Top-Left", u"Top-Center",   u"Top-Right",     u"Center-Left",
    u"Center",      u"Center-Right", u"Bottom-Left", u"Bottom-Center", u"Bottom-Right"};

// --- Messages ---------------------------------------------------------------------------------
// Shown when a field does not hold a valid value: %1 the field's name, %2 its text, %3 what
// it takes.
inline constexpr char16_t SInvalidField[] = u"%1 \"%2\" is not valid: enter %3.";
// The texts from here to SNumberAbove0 fill %3 of SInvalidField, in the middle of a sentence. They
// therefore start in lower case and carry no full stop.
inline constexpr char16_t SWholeNumberFrom1To100[] = u"a whole number from 1 to 100";
inline constexpr char16_t SWholeNumberFrom0To9[] =
    u"a whole number from 0 (fastest) to 9 (smallest files)";
inline constexpr char16_t SWholeNumberAbove0[] = u"a whole number greater than 0";
inline constexpr char16_t SNumberAbove0[] = u"a number greater than 0, such as 1 or 0.5";
// The text of the exception follows on a new line, hence the colon at the end.
inline constexpr char16_t SImageNotLoaded[] = u"The image could not be loaded:";
inline constexpr char16_t SInvalidFieldTitle[] = u"Invalid value";
