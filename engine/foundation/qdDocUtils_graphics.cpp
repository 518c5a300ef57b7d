// The helpers of qdDocUtils that measure text or touch pixels.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <qd/gdi.h>
#include <qd/jpeg.h>
#include <qd/qdDocUtils.h>
#include <qd/qdUtils3.h>

namespace {

// Appends the share of Extra that falls on the next of Gaps remaining gaps.
void AppendGapBlanks(std::u16string& Result, int64_t& Extra, int64_t Gaps) {
  // Dividing by the gaps still left spreads the remainder and uses up Extra exactly: 5 blanks over
  // 3 gaps give 1, then 4 / 2 = 2, then 2 / 1 = 2.
  const int64_t Blanks = Extra / Gaps;
  // A negative Extra, from a text that is already too wide, adds nothing.
  if (Blanks <= 0) return;
  Result.append(static_cast<size_t>(Blanks), u' ');
  Extra -= Blanks;
}

// The pieces joined together give S again: each word keeps the blank that ends it, and leading
// blanks stay with the first word. "  ab cd" gives "  ab " and "cd". A text of blanks alone gives
// no words.
std::vector<std::u16string> SplitWords(const std::u16string& S) {
  std::vector<std::u16string> Words;
  size_t Scan = 0;
  while (Scan < S.size() && S[Scan] == u' ') ++Scan;
  size_t WordStart = 0;
  for (size_t I = Scan; I < S.size(); ++I) {
    if (I == S.size() - 1 || S[I] == u' ') {
      Words.push_back(S.substr(WordStart, I - WordStart + 1));
      WordStart = I + 1;
    }
  }
  return Words;
}

}  // namespace

std::u16string GetJustifiedText(const std::u16string& AString, TFont* AFont, double AWidth) {
  std::u16string Result;
  if (AString.empty()) return Result;
  const int32_t BlankWidth = TextSize(u" ", AFont).cx;
  // Guards the division below.
  if (BlankWidth <= 0) return AString;
  // Truncation keeps the result from growing past AWidth: 30 spare pixels with a blank of 4 give 7
  // blanks, not 8.
  const double Blanks = std::trunc((AWidth - TextSize(AString, AFont).cx) / BlankWidth);
  // Far beyond any real line; the bound only keeps the conversion defined.
  int64_t Extra = static_cast<int64_t>(std::clamp(Blanks, -1.0e9, 1.0e9));
  const std::vector<std::u16string> Words = SplitWords(AString);
  if (Words.size() > 1) {
    for (size_t I = 0; I < Words.size(); ++I) {
      Result += Words[I];
      if (I + 1 < Words.size()) AppendGapBlanks(Result, Extra, Words.size() - 1 - I);
    }
  } else {
    // With fewer than two words the blanks go between the characters: "abc" with 4 to spend
    // becomes "a  b  c".
    for (size_t I = 0; I < AString.size(); ++I) {
      Result += AString[I];
      if (I + 1 < AString.size()) AppendGapBlanks(Result, Extra, AString.size() - 1 - I);
    }
  }
  return Result;
}

TBitmap* GetRotatedBitmap(TBitmap* ABitmap, double& AX, double& AY, double Angle,
                          TColor ABackgroundColor) {
  const double R = Angle * 3.1415926535897932385 / 180;
  const double S = std::sin(R), C = std::cos(R);
  const int32_t W = ABitmap->GetWidth(), H = ABitmap->GetHeight();
  const auto Round = qdRound;

  // The turned corners, with the source's top-left corner as the origin: bottom left, bottom
  // right, top right and top left. Their bounding box gives the size of the result. A 100 by 50
  // bitmap turned by 90 degrees spans X 0 to 50 and Y -100 to 0, so the result is 50 by 100.
  TPoint P[4];
  P[0] = Point(Round(H * S), Round(H * C));
  P[1] = Point(Round(W * C + P[0].X), Round(P[0].Y - W * S));
  P[2] = Point(Round(W * C), Round(-W * S));
  P[3] = Point(0, 0);
  int32_t X1 = P[0].X, X2 = P[0].X, Y1 = P[0].Y, Y2 = P[0].Y;
  for (const TPoint& Corner : P) {
    X1 = std::min(X1, Corner.X);
    X2 = std::max(X2, Corner.X);
    Y1 = std::min(Y1, Corner.Y);
    Y2 = std::max(Y2, Corner.Y);
  }
  // Moves the box to start at (0, 0). P[3] then tells where the source's top-left corner lies in
  // the result, (0, 100) in that example, and is what AX and AY are reduced by at the end.
  for (TPoint& Corner : P) Corner = Point(Corner.X - X1, Corner.Y - Y1);

  auto* Result = new TBitmap;
  try {
    Result->SetPixelFormat(ABitmap->GetPixelFormat());
    Result->SetSize(std::abs(X2 - X1), std::abs(Y2 - Y1));
    TCanvas* Dest = Result->GetCanvas();
    Dest->GetBrush()->SetColor(ABackgroundColor);
    Dest->GetBrush()->SetStyle(bsSolid);
    Dest->FillRect(Rect(0, 0, Result->GetWidth(), Result->GetHeight()));
    TCanvas* Source = ABitmap->GetCanvas();
    for (int32_t I = 0; I < Result->GetHeight(); ++I) {
      for (int32_t J = 0; J < Result->GetWidth(); ++J) {
        // Goes backwards, turning each target pixel back into the source, so that rounding leaves
        // no holes in the picture. Targets that fall outside the source keep the background
        // colour.
        const double U = I + Y1, V = J + X1;
        const int32_t SY = Round(U * C + V * S), SX = Round(V * C - U * S);
        if (SX >= 0 && SX < W && SY >= 0 && SY < H) Dest->SetPixels(J, I, Source->GetPixels(SX, SY));
      }
    }
  } catch (...) {
    // Nothing else owns the new bitmap yet, so it is freed here before the exception goes on.
    delete Result;
    throw;
  }
  AX -= P[3].X;
  AY -= P[3].Y;
  return Result;
}

namespace {

// Whether AGraphic is a picture of colours that averaging can only improve when it is drawn at
// another size: a photograph, or a bitmap of more than one bit without a transparent colour.
bool IsSmoothPicture(TGraphic* AGraphic) {
  // A null AGraphic fails both casts and counts as not smooth.
  if (dynamic_cast<TJPEGImage*>(AGraphic) != nullptr) return true;
  auto* Bitmap = dynamic_cast<TBitmap*>(AGraphic);
  return Bitmap != nullptr && Bitmap->GetPixelFormat() != pf1bit && !Bitmap->GetMonochrome() &&
         !Bitmap->GetTransparent();
}

}  // namespace

TqdPictureStretchMode::TqdPictureStretchMode(TCanvas* ACanvas, TGraphic* AGraphic, int AMode) {
  const int Mode = AMode != 0 ? AMode : IsSmoothPicture(AGraphic) ? HALFTONE : 0;
  if (ACanvas == nullptr || Mode == 0) return;
  HDC DC = ACanvas->GetHandle();
  // FDC stays null when the mode is already right, and the destructor then has nothing to restore.
  if (GetStretchBltMode(DC) == Mode) return;
  // The destructor uses this same handle, so it has to stay valid as long as the object lives.
  FDC = DC;
  FOldMode = SetStretchBltMode(DC, Mode);
}

TqdPictureStretchMode::~TqdPictureStretchMode() {
  if (FDC != nullptr) SetStretchBltMode(FDC, FOldMode);
}
