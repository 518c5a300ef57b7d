/*
 * Checks the drawing classes that wrap platform objects: pens, brushes, fonts, bitmaps and
 * pictures. Properties are set on one object and then read from a copy made by Assign, or from the
 * logical record behind GetHandle, which shows whether property and handle agree. A handle is made
 * from the properties and made again after a change that affects it; SetHandle works the other way
 * and fills the properties from a given handle. Assign makes independent copies and raises
 * EConvertError for a source of the wrong class.
 */
#include <qd/graphics.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include <qd/screen.h>
#include <qd/sysutils.h>

namespace {

// Stops at the terminator or after LF_FACESIZE characters, so a name that fills the whole array is
// not read past its end.
std::u16string FaceOf(const LOGFONTW& Log) {
  std::u16string Face;
  for (int I = 0; I < LF_FACESIZE && Log.lfFaceName[I] != u'\0'; ++I) Face.push_back(Log.lfFaceName[I]);
  return Face;
}

// A failed read is recorded as a test failure, but the record is still returned, so the checks of
// the caller run on regardless.
LOGFONTW ReadLog(HFONT Font) {
  LOGFONTW Log;
  EXPECT_EQ(GetObjectW(Font, sizeof(Log), &Log), static_cast<int>(sizeof(Log)));
  return Log;
}

// Returns the message of an EConvertError. If nothing is raised, the fallback text matches none of
// the expected messages, so the comparison fails and shows why. Other exceptions pass through.
std::string MessageOf(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const EConvertError& E) {
    return E.what();
  }
  return "(nothing raised)";
}

}  // namespace

TEST(TPen, DefaultsAndAssignCopiesEveryProperty) {
  TPen Pen;
  EXPECT_EQ(Pen.GetColor(), clBlack);
  EXPECT_EQ(Pen.GetWidth(), 1);
  EXPECT_EQ(Pen.GetStyle(), psSolid);
  EXPECT_EQ(Pen.GetMode(), pmCopy);

  const struct Case {
    TColor Color;
    int32_t Width;
    TPenStyle Style;
    TPenMode Mode;
  } Cases[] = {{clRed, 3, psDash, pmXor},        {clWindowText, 0, psClear, pmNot},
               {0x123456, 7, psInsideFrame, pmMask}, {clBlue, 1, psDashDotDot, pmNotXor}};
  for (const Case& C : Cases) {
    TPen Source;
    Source.SetColor(C.Color);
    Source.SetWidth(C.Width);
    Source.SetStyle(C.Style);
    Source.SetMode(C.Mode);
    TPen Copy;
    int Changes = 0;
    Copy.SetOnChange([&](TObject* Sender) {
      EXPECT_EQ(Sender, &Copy);
      ++Changes;
    });
    Copy.Assign(&Source);
    EXPECT_EQ(Copy.GetColor(), C.Color);
    EXPECT_EQ(Copy.GetWidth(), C.Width);
    EXPECT_EQ(Copy.GetStyle(), C.Style);
    EXPECT_EQ(Copy.GetMode(), C.Mode);
    // Four properties change but the handler runs once: Assign reports the copy as a whole and not
    // property by property.
    EXPECT_EQ(Changes, 1);
    Source.SetColor(clLime);  // a copy, not a reference
    EXPECT_EQ(Copy.GetColor(), C.Color);
  }
}

TEST(TPen, WidthRefusesNegativeValues) {
  TPen Pen;
  Pen.SetWidth(5);
  // A negative width is ignored, not clamped: the earlier 5 stays. Zero is a valid width and is
  // stored.
  Pen.SetWidth(-2);
  EXPECT_EQ(Pen.GetWidth(), 5);
  Pen.SetWidth(0);
  EXPECT_EQ(Pen.GetWidth(), 0);
}

TEST(TPen, HandleHoldsTheLogicalPenAndIsRemadeAfterAChange) {
  TPen Pen;
  Pen.SetColor(clRed);
  Pen.SetWidth(4);
  Pen.SetStyle(psDot);
  LOGPEN Log;
  ASSERT_EQ(GetObjectW(Pen.GetHandle(), sizeof(Log), &Log), static_cast<int>(sizeof(Log)));
  EXPECT_EQ(Log.lopnColor, ColorToRGB(clRed));
  EXPECT_EQ(Log.lopnWidth.X, 4);
  EXPECT_EQ(Log.lopnStyle & PS_STYLE_MASK, PS_DOT);
  // clWindowText stands for a system colour and is resolved when the pen is made. The record
  // therefore holds plain black, 0, and asking for the handle again after the change has to give a
  // new pen.
  Pen.SetColor(clWindowText);
  ASSERT_EQ(GetObjectW(Pen.GetHandle(), sizeof(Log), &Log), static_cast<int>(sizeof(Log)));
  EXPECT_EQ(Log.lopnColor, 0u);

  TPen Adopted;
  // Adopting a handle reads its record back into the properties, so style, width and colour come
  // from the pen that was passed in.
  Adopted.SetHandle(CreatePen(PS_DASH, 2, RGB(1, 2, 3)));
  EXPECT_EQ(Adopted.GetStyle(), psDash);
  EXPECT_EQ(Adopted.GetWidth(), 2);
  EXPECT_EQ(Adopted.GetColor(), static_cast<TColor>(RGB(1, 2, 3)));
}

TEST(TBrush, AssignCopiesColourStyleAndADeepCopyOfThePattern) {
  TBrush Brush;
  EXPECT_EQ(Brush.GetColor(), clWhite);
  EXPECT_EQ(Brush.GetStyle(), bsSolid);
  EXPECT_EQ(Brush.GetBitmap(), nullptr);

  for (TBrushStyle Style : {bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross}) {
    TBrush Source;
    Source.SetColor(clNavy);
    Source.SetStyle(Style);
    TBrush Copy;
    Copy.Assign(&Source);
    EXPECT_EQ(Copy.GetColor(), clNavy);
    EXPECT_EQ(Copy.GetStyle(), Style);
    LOGBRUSH Log;
    ASSERT_EQ(GetObjectW(Copy.GetHandle(), sizeof(Log), &Log), static_cast<int>(sizeof(Log)));
    // The two styles without lines have brush kinds of their own; the six others share BS_HATCHED
    // and differ in lbHatch.
    const UINT Expected = Style == bsSolid ? BS_SOLID : Style == bsClear ? BS_NULL : BS_HATCHED;
    EXPECT_EQ(Log.lbStyle, Expected) << Style;
    // The hatch number is the distance from bsHorizontal, so bsHorizontal gives 0 and bsDiagCross
    // gives 5. This holds only while the styles stay in the order of the platform's hatch
    // constants.
    if (Expected == BS_HATCHED) EXPECT_EQ(Log.lbHatch, static_cast<uintptr_t>(Style - bsHorizontal));
  }

  TBitmap Pattern(8, 8);
  Pattern.GetCanvas()->SetPixels(0, 0, clRed);
  TBrush Source;
  Source.SetBitmap(&Pattern);
  TBrush Copy;
  Copy.Assign(&Source);
  ASSERT_NE(Copy.GetBitmap(), nullptr);
  EXPECT_NE(Copy.GetBitmap(), Source.GetBitmap());
  // Paints on the pattern the source brush holds. If the two brushes shared pixels, the copy would
  // turn blue as well.
  Source.GetBitmap()->GetCanvas()->SetPixels(0, 0, clBlue);
  EXPECT_EQ(Copy.GetBitmap()->GetCanvas()->GetPixels(0, 0), clRed);
  LOGBRUSH Log;
  ASSERT_EQ(GetObjectW(Copy.GetHandle(), sizeof(Log), &Log), static_cast<int>(sizeof(Log)));
  EXPECT_EQ(Log.lbStyle, BS_PATTERN);
  Copy.SetBitmap(nullptr);
  EXPECT_EQ(Copy.GetBitmap(), nullptr);
}

TEST(TFont, DefaultsFollowThePlatform) {
  TFont Font;
  const int Ppi = Screen->GetPixelsPerInch();
  EXPECT_EQ(Font.GetName(), u"Tahoma");
  EXPECT_EQ(Font.GetSize(), 8);
  // Adding 36, half of 72, rounds to the nearest pixel. At 96 per inch 8 * 96 + 36 = 804, and 804
  // / 72 gives 11. The minus sign marks a character height rather than a cell height.
  EXPECT_EQ(Font.GetHeight(), -((8 * Ppi + 36) / 72));
  if (Ppi == 96) EXPECT_EQ(Font.GetHeight(), -11);
  EXPECT_EQ(Font.GetColor(), clWindowText);
  EXPECT_EQ(Font.GetCharset(), DEFAULT_CHARSET);
  EXPECT_TRUE(Font.GetStyle().Empty());
  EXPECT_EQ(Font.GetPixelsPerInch(), Ppi);
}

TEST(TFont, SizeAndHeightConvertAtThePixelsPerInch) {
  // The heights are rounded: 10 points at 96 per inch are 13.33 pixels, stored as -13, and 1 point
  // at 300 is 4.17, stored as -4. Reading the size back has to round as well, since 13 pixels are
  // 9.75 points and must answer 10.
  const struct Case {
    int32_t PixelsPerInch, Size, Height;
  } Cases[] = {{96, 8, -11}, {96, 12, -16}, {96, 10, -13}, {72, 10, -10}, {120, 9, -15}, {300, 1, -4}};
  for (const Case& C : Cases) {
    TFont Font;
    // The resolution is set before the size because the conversion to a height uses it.
    Font.SetPixelsPerInch(C.PixelsPerInch);
    Font.SetSize(C.Size);
    EXPECT_EQ(Font.GetHeight(), C.Height) << C.PixelsPerInch << " ppi, " << C.Size << " pt";
    EXPECT_EQ(Font.GetSize(), C.Size);
  }
  TFont Cell;
  Cell.SetPixelsPerInch(96);
  Cell.SetHeight(16);  // a positive height is the cell height; the size reads negative
  // 16 * 72 / 96 = 12, with the sign opposite to that of the height.
  EXPECT_EQ(Cell.GetSize(), -12);
}

TEST(TFont, AssignCopiesEveryPropertyAndKeepsThePointSizeAcrossResolutions) {
  TFont Source;
  Source.SetName(u"Comic Sans MS");
  Source.SetHeight(-40);
  Source.SetColor(clRed);
  Source.SetStyle({fsBold, fsUnderline});
  Source.SetCharset(GREEK_CHARSET);
  Source.SetPitch(fpFixed);
  Source.SetQuality(fqAntialiased);
  Source.SetOrientation(450);
  TFont Copy;
  Copy.Assign(&Source);
  EXPECT_EQ(Copy.GetName(), u"Comic Sans MS");
  EXPECT_EQ(Copy.GetHeight(), -40);
  EXPECT_EQ(Copy.GetColor(), clRed);
  EXPECT_EQ(Copy.GetStyle(), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(Copy.GetCharset(), GREEK_CHARSET);
  EXPECT_EQ(Copy.GetPitch(), fpFixed);
  EXPECT_EQ(Copy.GetQuality(), fqAntialiased);
  EXPECT_EQ(Copy.GetOrientation(), 450);

  TFont Printer;
  // The target has its own resolution, and Assign keeps the point size rather than the pixel
  // height. The source's 12 points are -16 at 96 per inch and become 12 * 300 / 72 = 50, so -50,
  // at 300.
  Printer.SetPixelsPerInch(300);
  Source.SetPixelsPerInch(96);
  Source.SetSize(12);
  Printer.Assign(&Source);
  EXPECT_EQ(Printer.GetSize(), 12);
  EXPECT_EQ(Printer.GetHeight(), -50);
}

TEST(TFont, HandleCarriesTheLogicalFont) {
  TFont Font;
  Font.SetName(u"Times New Roman");
  Font.SetHeight(-24);
  Font.SetStyle({fsBold, fsItalic, fsStrikeOut});
  Font.SetCharset(ANSI_CHARSET);
  Font.SetPitch(fpVariable);
  Font.SetOrientation(50);
  const LOGFONTW Log = ReadLog(Font.GetHandle());
  EXPECT_EQ(FaceOf(Log), u"Times New Roman");
  EXPECT_EQ(Log.lfHeight, -24);
  EXPECT_EQ(Log.lfWeight, FW_BOLD);
  EXPECT_EQ(Log.lfItalic, 1);
  EXPECT_EQ(Log.lfUnderline, 0);
  EXPECT_EQ(Log.lfStrikeOut, 1);
  EXPECT_EQ(Log.lfCharSet, ANSI_CHARSET);
  // The pitch sits in the two lowest bits; the mask drops the font family stored above them.
  EXPECT_EQ(Log.lfPitchAndFamily & 3, VARIABLE_PITCH);
  // One property feeds both angle fields. The unit is a tenth of a degree, so 50 means 5 degrees.
  EXPECT_EQ(Log.lfEscapement, 50);
  EXPECT_EQ(Log.lfOrientation, 50);
  EXPECT_EQ(Log.lfOutPrecision, OUT_DEFAULT_PRECIS);

  // Handle identity shows whether the font was remade: a change of colour must keep the same
  // handle, while the change of size below must show up in the record.
  HFONT Before = Font.GetHandle();
  Font.SetColor(clBlue);  // the colour is no part of the logical font
  EXPECT_EQ(Font.GetHandle(), Before);
  Font.SetSize(20);
  EXPECT_EQ(ReadLog(Font.GetHandle()).lfHeight, Font.GetHeight());
}

TEST(TFont, AdoptsAHandleMadeFromItsOwnRecord) {
  // The rotation of text: the font's record with a new escapement and TrueType-only output,
  // made into a font that the TFont takes over.
  TFont Font;
  Font.SetName(u"Arial");
  Font.SetSize(30);
  Font.SetStyle({fsItalic});
  LOGFONTW Log = ReadLog(Font.GetHandle());
  // Only the escapement is changed and lfOrientation keeps its old value. The property then
  // answers 50 from the escapement, and the record read back is compared with Log.lfOrientation,
  // not with 50, because an adopted record is kept as it was given.
  Log.lfEscapement = 50;
  Log.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  HFONT Rotated = CreateFontIndirectW(&Log);
  Font.SetHandle(Rotated);
  EXPECT_EQ(Font.GetHandle(), Rotated);
  EXPECT_EQ(Font.GetName(), u"Arial");
  EXPECT_EQ(Font.GetSize(), 30);
  EXPECT_EQ(Font.GetStyle(), TFontStyles{fsItalic});
  EXPECT_EQ(Font.GetOrientation(), 50);
  const LOGFONTW Read = ReadLog(Font.GetHandle());
  EXPECT_EQ(Read.lfEscapement, 50);
  EXPECT_EQ(Read.lfOrientation, Log.lfOrientation);
  EXPECT_EQ(Read.lfOutPrecision, OUT_TT_ONLY_PRECIS);

  // A later change remakes the font from the adopted record.
  Font.SetStyle({fsBold});
  const LOGFONTW Remade = ReadLog(Font.GetHandle());
  EXPECT_EQ(Remade.lfWeight, FW_BOLD);
  // SetStyle replaces the whole set, so italic is gone although the adopted record had it.
  EXPECT_EQ(Remade.lfItalic, 0);
  EXPECT_EQ(Remade.lfEscapement, 50);
  EXPECT_EQ(Remade.lfOutPrecision, OUT_TT_ONLY_PRECIS);

  // Copying a plain font brings back the defaults of its own.
  TFont Plain;
  Font.Assign(&Plain);
  EXPECT_EQ(ReadLog(Font.GetHandle()).lfOutPrecision, OUT_DEFAULT_PRECIS);
  EXPECT_EQ(ReadLog(Font.GetHandle()).lfEscapement, 0);
}

TEST(TPersistentAssign, UnsupportedSourcesRaiseEConvertError) {
  TPen Pen;
  TBrush Brush;
  TFont Font;
  TBitmap Bitmap;
  TPicture Picture;
  EXPECT_EQ(MessageOf([&] { Pen.Assign(&Brush); }), "Cannot assign a TBrush to a TPen");
  EXPECT_EQ(MessageOf([&] { Brush.Assign(&Font); }), "Cannot assign a TFont to a TBrush");
  EXPECT_EQ(MessageOf([&] { Font.Assign(&Pen); }), "Cannot assign a TPen to a TFont");
  // A null source has no class to name and appears as "nil" in the message.
  EXPECT_EQ(MessageOf([&] { Font.Assign(nullptr); }), "Cannot assign a nil to a TFont");
  EXPECT_EQ(MessageOf([&] { Bitmap.Assign(&Pen); }), "Cannot assign a TPen to a TBitmap");
  EXPECT_EQ(MessageOf([&] { Picture.Assign(&Font); }), "Cannot assign a TFont to a TPicture");
}

TEST(TPicture, HoldsCopiesAndLoadsByExtension) {
  TBitmap Bitmap(3, 2);
  Bitmap.GetCanvas()->SetPixels(1, 1, clRed);
  TPicture Picture;
  int Changes = 0;
  Picture.SetOnChange([&](TObject*) { ++Changes; });
  Picture.SetGraphic(&Bitmap);
  ASSERT_NE(Picture.GetGraphic(), nullptr);
  // The picture keeps a copy of its own, so the caller's bitmap may change or go away afterwards.
  EXPECT_NE(Picture.GetGraphic(), &Bitmap);
  EXPECT_STREQ(Picture.GetGraphic()->ClassName(), "TBitmap");
  EXPECT_EQ(Picture.GetWidth(), 3);
  EXPECT_EQ(Picture.GetHeight(), 2);
  // Only a lower bound: a single SetGraphic may notify more than once.
  EXPECT_GE(Changes, 1);

  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  // The upper-case extension checks that the format is found whatever the case of the letters.
  const std::u16string File = QDir(Dir.path()).filePath("picture.BMP").toStdU16String();
  Picture.SaveToFile(File);
  TPicture Loaded;
  Loaded.LoadFromFile(File);
  ASSERT_NE(Loaded.GetGraphic(), nullptr);
  EXPECT_STREQ(Loaded.GetGraphic()->ClassName(), "TBitmap");
  EXPECT_EQ(Loaded.GetBitmap()->GetCanvas()->GetPixels(1, 1), clRed);

  try {
    // No such file exists, yet the error speaks of the extension: that is looked at before the
    // file is opened.
    Loaded.LoadFromFile(QDir(Dir.path()).filePath("picture.xyz").toStdU16String());
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(E.Message(), u"Unknown picture file extension (.xyz)");
  }
  EXPECT_STREQ(Loaded.GetGraphic()->ClassName(), "TBitmap");  // kept on failure

  // Assigning null empties a picture, whereas a font raises an error for it. Asking for the bitmap
  // afterwards creates an empty one instead of returning null.
  Loaded.Assign(nullptr);
  EXPECT_EQ(Loaded.GetGraphic(), nullptr);
  TBitmap* Fresh = Loaded.GetBitmap();
  ASSERT_NE(Fresh, nullptr);
  EXPECT_TRUE(Fresh->GetEmpty());
}
