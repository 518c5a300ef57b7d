// Fonts from logical-font records, text records into text items placed at the top-left corner
// of their run, and the rectangles of block transfers without a source bitmap.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <qd/qdConsts3.h>
#include <qd/qdMetafileProcessor.h>
#include <qd/screendc.h>

// ---------------------------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------------------------

double TqdMetafileProcessor::GetSizeFromHeight(double AHeight) {
  HDC DC = GetDC(nullptr);
  const int LogPixelsY = DC != nullptr ? GetDeviceCaps(DC, LOGPIXELSY) : CPixelsPerInch;
  if (DC != nullptr) ReleaseDC(nullptr, DC);
  return qdRound(AHeight * -1 * 72 / (LogPixelsY > 0 ? LogPixelsY : CPixelsPerInch));
}

void TqdMetafileProcessor::SetMappedHeight(TFont* AFont, int32_t ALogHeight) const {
  // The height follows the whole mapping, world transform included: one logical unit up the
  // font's vertical axis is this long on the metafile's device.
  const TqdPoint Up = MapVector(0, 1);
  const double H = ALogHeight * std::hypot(Up.X, Up.Y);
  if (FMapMode == 0)
    AFont->SetSize(qdRound(GetSizeFromHeight(H)));
  else
    AFont->SetHeight(qdRound(H));
}

void TqdMetafileProcessor::SetMappedWidth(TFont* AFont, int32_t ALogWidth,
                                          int32_t AEscapement) const {
  const TqdPoint Along = BaselineVector(AEscapement);
  const double W = std::abs(ALogWidth * std::hypot(Along.X, Along.Y));
  LOGFONTW Log;
  if (!std::isfinite(W) || GetObjectW(AFont->GetHandle(), sizeof(Log), &Log) == 0) return;
  // The font has no width of its own: it takes over a logical font that has one.
  Log.lfWidth = std::max(qdRound(std::min(W, 1e6)), 1);
  AFont->SetHandle(CreateFontIndirectW(&Log));
}

void TqdMetafileProcessor::ExtCreateFontIndirect(const TEmfRecord& R) {
  const TEmrExtCreateFont F = R.Fixed<EMR_EXTCREATEFONTINDIRECTW>();
  const TEmrLogFont& Log = F.Font;
  std::unique_ptr<TqdGDIOBJ> Entry(CreateGDIRec(goFont));
  TqdFont* Font = Entry->FFont.get();
  size_t NameLength = 0;
  while (NameLength < LF_FACESIZE && Log.FaceName[NameLength] != 0) ++NameLength;
  Font->SetName(std::u16string(Log.FaceName, NameLength));
  Font->SetCharset(Log.CharSet);
  switch (Log.PitchAndFamily & 3) {
    case VARIABLE_PITCH: Font->SetPitch(fpVariable); break;
    case 3: Font->SetPitch(fpFixed); break;
    default: Font->SetPitch(fpDefault); break;
  }
  TFontStyles Style;
  if (Log.Italic != 0) Style.Include(fsItalic);
  if (Log.Weight == FW_BOLD) Style.Include(fsBold);
  if (Log.Underline != 0) Style.Include(fsUnderline);
  if (Log.StrikeOut != 0) Style.Include(fsStrikeOut);
  Font->SetStyle(Style);

  SetMappedHeight(Font, Log.Height);
  Font->SetLogHeight(Log.Height);
  Font->SetLogWidth(Log.Width);
  Font->SetRotateFont(Log.Escapement);
  StoreObject(std::move(Entry), F.Index);
}

// ---------------------------------------------------------------------------------------------
// Text records
// ---------------------------------------------------------------------------------------------

char16_t TqdMetafileProcessor::DoCharMapping(char16_t AChar) {
  return AChar == u'\u2019' ? u'\'' : AChar;
}

TqdPoint TqdMetafileProcessor::GetTopLeftPosition(double ReferenceX, double ReferenceY,
                                                  const std::u16string& Text, double ATextWidth,
                                                  TFont* Font, int32_t Rotation) const {
  using A = TqdEMFAlignment;
  const double Alpha = Rotation * std::numbers::pi / 180;
  const double Ry = static_cast<double>(CPixelsPerInch) / FEngine->FInputYRes;
  // The height above the baseline; a font given by its cell height has a negative size.
  const double S = std::abs(double(Font->GetSize())) * Font->GetPixelsPerInch() / 72.0 * Ry;
  const double T = TextSize(Text, Font).cy * Ry;
  double H = 0;
  if (FTextAlignment.Contains(A::TA_CENTER)) H = ATextWidth / 2;
  if (FTextAlignment.Contains(A::TA_RIGHT)) H = ATextWidth;
  double V = 0;
  if (FTextAlignment.Contains(A::TA_BASELINE)) V = S;
  if (FTextAlignment.Contains(A::TA_BOTTOM)) V = T;
  return qdPoint(ReferenceX - H * std::cos(Alpha) - V * std::sin(Alpha),
                 ReferenceY + H * std::sin(Alpha) - V * std::cos(Alpha));
}

void TqdMetafileProcessor::TextBackground(const RECT& ARect) {
  const TqdPoint P0 = PagePoint(ARect.Left, ARect.Top);
  const TqdPoint P1 = PagePoint(ARect.Right, ARect.Bottom);
  if (P0.X != P1.X && P0.Y != P1.Y) {
    // The opaque box covers exactly its pixels, as a block fill does, in the background colour
    // whatever brush is selected.
    TBrush Background;
    Background.SetColor(FBKColor);
    Background.SetStyle(bsSolid);
    AppendAreaFill(P0, P1, &Background);
    return;
  }
  auto Item = CreateShapeItem(stLine);
  Item->SetPoints({P0, P1});
  Item->SetPen(FCurrentPen.get());
  Item->SetBrush(FCurrentBrush.get());
  Item->GetPen()->SetColor(FCurrentBrush->GetColor());
  AppendItem(std::move(Item));
}

void TqdMetafileProcessor::ExtTextOut(const TEmfRecord& R) {
  TextRun(ReadExtTextOut(R).Run, R.Type() == EMR_EXTTEXTOUTA);
}

void TqdMetafileProcessor::TextRun(const TEmfTextRun& ARun, bool AAnsi) {
  using A = TqdEMFAlignment;
  const TEmrText& Fixed = ARun.Text;
  const RECT& Box = Fixed.Rect;
  const bool EmptyRect = Box.Left == 0 && Box.Top == 0 && Box.Right == -1 && Box.Bottom == -1;
  if ((Fixed.Options & ETO_OPAQUE) != 0 && !EmptyRect && FProcessShape) TextBackground(Box);
  if (Fixed.NumChars == 0) return;

  std::u16string Text;
  bool IsWide = false;
  if (AAnsi) {
    std::string Bytes;
    for (char C : ARun.Ansi)
      if (C != 0) Bytes.push_back(C);
    Text = AnsiToWide(Bytes);
  } else {
    for (char16_t Unit : ARun.Wide) {
      if (Unit == 0) continue;
      if (FSymbolCharsetFontIdx == 1) {
        const char16_t Mapped = DoCharMapping(Unit);
        if (Mapped > 255) IsWide = true;
        Text.push_back(Mapped);
      } else {
        // A symbol font's private-use area U+F0xx stands for its byte codes.
        Text.push_back(static_cast<char16_t>(Unit & 0xFF));
      }
    }
  }

  auto Item = CreateTextItem();
  Item->SetIsWideString(IsWide);
  Item->GetLines()->Add(Text);
  Item->SetFont(FCurrentFont.get());
  // As a device context does, the logical height is mapped with the mapping the text is drawn
  // under, which may have changed since the font was made.
  const int32_t Escapement = FCurrentFont->GetRotateFont();
  if (FCurrentFont->GetLogHeight() != 0)
    SetMappedHeight(Item->GetFont(), FCurrentFont->GetLogHeight());
  if (FCurrentFont->GetLogWidth() != 0)
    SetMappedWidth(Item->GetFont(), FCurrentFont->GetLogWidth(), Escapement);
  const int32_t Angle = qdRound(TextDirection(Escapement));
  Item->SetRotationAngle(Angle == 360 ? 0 : Angle);

  // One advance per character; with ETO_PDY the record holds x and y pairs. The advances run
  // along the baseline: a logical unit that way is this long on the page.
  const std::vector<int>& Dx = ARun.Dx;
  const size_t Step = (Fixed.Options & ETO_PDY) != 0 ? 2 : 1;
  const TqdPoint Along = BaselineVector(Escapement);
  const double Scale = std::hypot(Along.X, Along.Y);
  double TextWidth = 0;
  if (!Dx.empty()) {
    std::vector<double>& Advances = Item->GetCharSpaceArray();
    for (size_t I = 0; I < Fixed.NumChars; ++I) {
      Advances.push_back(Dx[I * Step] * Scale);
      TextWidth += Advances.back();
    }
  } else {
    // Without advances the run is as wide as its text measures.
    TextWidth = TextSize(Text, Item->GetFont()).cx;
  }

  const bool UpdateCP = FTextAlignment.Contains(A::TA_UPDATECP) && FCombineCharsToSentence;
  TqdPoint P;
  if (UpdateCP) {
    P = ApplyMMWithOrigin(FCurrentPathPoint.X, FCurrentPathPoint.Y);
    P.X += FUpdatePathX;
  } else {
    P = ApplyMMWithOrigin(Fixed.Reference.X, Fixed.Reference.Y);
  }
  P = qdPoint(P.X + FStartX, P.Y + FStartY);

  if ((Fixed.Options & ETO_CLIPPED) != 0) {
    const TqdRect Clip = ApplyMMToRect(qdRect(Box.Left, Box.Top, Box.Right, Box.Bottom));
    Item->SetIsClipRect(true);
    Item->SetClipRect(qdRect(Clip.Left + FStartX, Clip.Top + FStartY, Clip.Right + FStartX,
                             Clip.Bottom + FStartY));
  }
  if (UpdateCP) {
    const double W = TextSize(Text, Item->GetFont()).cx;
    FUpdatePathX += FTextAlignment.Contains(A::TA_RIGHT) ? -W : W;
  }
  if (FTextAlignment.Contains(A::TA_RTLREADING)) Item->SetBiDiMode(bdRightToLeft);

  P = GetTopLeftPosition(P.X, P.Y, Text, TextWidth, Item->GetFont(), Item->GetRotationAngle());
  Item->SetX(P.X);
  Item->SetY(P.Y);
  Item->GetFont()->SetColor(FTextColor);
  // A transparent background has no colour to show: the clear brush takes the window colour,
  // which the back ends draw as no background at all.
  if (FBKMode == TRANSPARENT) {
    Item->GetBrush()->SetStyle(bsClear);
    Item->GetBrush()->SetColor(clWindow);
  } else {
    Item->GetBrush()->SetColor(FBKColor);
  }
  FPTextList->push_back(Item.release());
}

// ---------------------------------------------------------------------------------------------
// Block transfers without a source bitmap
// ---------------------------------------------------------------------------------------------

void TqdMetafileProcessor::SourcelessBlt(const TqdRect& ARect) {
  if ((FProcessText && !FPTextList->empty()) || FProcessShape) {
    FStretchBltRect = ARect;
    FJustProcessedStretchBltShape = true;
  }
  if (!FJustProcessedStretchBltShape || !FProcessShape) return;
  const TqdRect& B = FStretchBltRect;
  const bool IsRect = B.Left != B.Right && B.Top != B.Bottom;
  auto Item = CreateShapeItem(IsRect ? stRectangle : stLine);
  Item->SetPen(FCurrentPen.get());
  Item->SetBrush(FCurrentBrush.get());
  if (IsRect) {
    if (FBKMode == OPAQUE)
      Item->GetPen()->SetColor(FBKColor);
    else
      Item->GetPen()->SetStyle(psClear);
    if (FROP2 == R2_COPYPEN) Item->GetPen()->SetColor(Item->GetBrush()->GetColor());
  } else {
    Item->GetPen()->SetColor(FCurrentBrush->GetColor());
  }
  const double Rx = static_cast<double>(CPixelsPerInch) / FEngine->FInputXRes;
  const double Ry = static_cast<double>(CPixelsPerInch) / FEngine->FInputYRes;
  Item->SetPoints({qdPoint(B.Left * Rx + FStartX, B.Top * Ry + FStartY),
                   qdPoint(B.Right * Rx + FStartX, B.Bottom * Ry + FStartY)});
  AppendItem(std::move(Item));
  FJustProcessedStretchBltShape = false;
}
