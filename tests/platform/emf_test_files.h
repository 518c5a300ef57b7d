// Enhanced metafiles written word by word for the tests of the reader, the player and the
// metafile classes: a header, the records a test adds, EMR_EOF.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <qd/emf_records.h>

class TEmfTestFile {
 public:
  // A picture frame of Width x Height pixels on a 96 dpi reference screen of 20 x 15 inches.
  explicit TEmfTestFile(int Width = 100, int Height = 100) {
    FWords = {EMR_HEADER, 88, 0, 0, DWORD(Width - 1), DWORD(Height - 1), 0, 0,
              DWORD(Width * 2540 / 96), DWORD(Height * 2540 / 96), EmfSignature, 0x10000,
              0 /* bytes */, 0 /* records */, 8 /* handles */, 0, 0, 0, 1920, 1440, 508, 381};
  }
  // Another picture frame (.01 mm) and reference device (pixels and millimetres) than the
  // screen's; the bounds stay.
  TEmfTestFile& SetFrame(const RECT& HundredthsOfMm) {
    FWords[6] = DWORD(HundredthsOfMm.Left);
    FWords[7] = DWORD(HundredthsOfMm.Top);
    FWords[8] = DWORD(HundredthsOfMm.Right);
    FWords[9] = DWORD(HundredthsOfMm.Bottom);
    return *this;
  }
  TEmfTestFile& SetDevice(const SIZE& Pixels, const SIZE& Millimeters) {
    FWords[18] = DWORD(Pixels.cx);
    FWords[19] = DWORD(Pixels.cy);
    FWords[20] = DWORD(Millimeters.cx);
    FWords[21] = DWORD(Millimeters.cy);
    return *this;
  }
  // Appends a record of Type whose size is 8 plus the parameters' (or Size when given).
  TEmfTestFile& Add(DWORD Type, const std::vector<DWORD>& Params, DWORD Size = 0) {
    FWords.push_back(Type);
    FWords.push_back(Size ? Size : DWORD(8 + Params.size() * 4));
    FWords.insert(FWords.end(), Params.begin(), Params.end());
    ++FRecords;
    return *this;
  }
  // The records that fill Box (device pixels) with Colour (0x00BBGGRR) without an outline,
  // the brush made at object index 1.
  TEmfTestFile& AddSolidBox(const RECT& Box, DWORD Colour) {
    return Add(EMR_CREATEBRUSHINDIRECT, {1, 0 /* BS_SOLID */, Colour, 0})
        .Add(EMR_SELECTOBJECT, {1})
        .Add(EMR_SELECTOBJECT, {0x80000008 /* the stock null pen */})
        .Add(EMR_RECTANGLE, {DWORD(Box.Left), DWORD(Box.Top), DWORD(Box.Right), DWORD(Box.Bottom)});
  }
  // Two 16-bit values as one parameter word.
  static DWORD Pair(int16_t Low, int16_t High) {
    return DWORD(uint16_t(Low)) | (DWORD(uint16_t(High)) << 16);
  }
  static DWORD Float(float F) {
    DWORD D;
    std::memcpy(&D, &F, 4);
    return D;
  }
  // The face name of a logical font as the 16 words of its field.
  static std::vector<DWORD> FaceNameWords(const char16_t* Name) {
    std::vector<DWORD> W(16, 0);
    std::memcpy(W.data(), Name, std::char_traits<char16_t>::length(Name) * 2);
    return W;
  }
  // The whole file, EMR_EOF appended and the header's counts filled in.
  std::vector<Byte> Bytes() const {
    std::vector<DWORD> W = FWords;
    W.insert(W.end(), {EMR_EOF, 20, 0, 16, 20});
    W[12] = DWORD(W.size() * 4);
    W[13] = DWORD(FRecords + 2);
    std::vector<Byte> B(W.size() * 4);
    std::memcpy(B.data(), W.data(), B.size());
    return B;
  }

 private:
  std::vector<DWORD> FWords;
  size_t FRecords = 0;
};

// EMR_SMALLTEXTOUT records drawing "HH" in a 40-pixel em of Liberation Sans from (20, 20): the
// characters as bytes without a rectangle, and as 16-bit units with an opaque rectangle.
struct TSmallTextCase {
  const char* Name;
  DWORD Options;
  std::vector<DWORD> Rect;  // empty, or left, top, right, bottom
  std::vector<DWORD> Text;
};
inline const TSmallTextCase SmallTextCases[] = {
    {"bytes, no rectangle", ETO_NO_RECT | ETO_SMALL_CHARS, {}, {0x4848}},
    {"16-bit units, opaque rectangle", ETO_OPAQUE, {10, 10, 150, 80}, {0x00480048}},
};

// A Width x Height metafile of one case: the font selected, the background colour red, the record.
inline std::vector<Byte> SmallTextFile(int Width, int Height, const TSmallTextCase& C) {
  std::vector<DWORD> Font = {1, DWORD(-40), 0, 0, 0, FW_NORMAL, 0, 0};
  const std::vector<DWORD> Name = TEmfTestFile::FaceNameWords(u"Liberation Sans");
  Font.insert(Font.end(), Name.begin(), Name.end());
  std::vector<DWORD> Small = {20, 20, 2, C.Options, GM_COMPATIBLE, TEmfTestFile::Float(1), TEmfTestFile::Float(1)};
  Small.insert(Small.end(), C.Rect.begin(), C.Rect.end());
  Small.insert(Small.end(), C.Text.begin(), C.Text.end());
  return TEmfTestFile(Width, Height)
      .Add(EMR_EXTCREATEFONTINDIRECTW, Font)
      .Add(EMR_SELECTOBJECT, {1})
      .Add(EMR_SETBKCOLOR, {0x0000FF})
      .Add(EMR_SMALLTEXTOUT, Small)
      .Bytes();
}
