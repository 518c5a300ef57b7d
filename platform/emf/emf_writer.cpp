#include <qd/emf_writer.h>

#include <algorithm>
#include <cmath>

namespace {

// The reference screen is 20 x 15 inches, so that its size in millimetres (508 x 381) and in
// pixels are both whole at every resolution, and frames convert back to the same pixels.
constexpr LONG ScreenInchesX = 20, ScreenInchesY = 15;

constexpr size_t HeaderRecordSize =
    8 + sizeof(TEmrHeader) + sizeof(TEmrHeaderExtension1) + sizeof(TEmrHeaderExtension2);

// Bounds far out (text of huge advances, say) give more hundredths than an integer holds: the
// frame then stops at the integers' ends.
LONG PixelsToHundredthsOfMm(LONG Pixels, int PixelsPerInch) {
  return static_cast<LONG>(std::clamp(std::nearbyint(Pixels * 2540.0 / PixelsPerInch),
                                      double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

TEmfWriter::TEmfWriter(int PixelsPerInch, const std::u16string& Description)
    : FPixelsPerInch(PixelsPerInch) {
  const size_t DescriptionBytes = Description.size() * 2;
  FBytes.resize(HeaderRecordSize + Padded(DescriptionBytes), 0);
  FDescriptionChars = Description.size();
  if (DescriptionBytes > 0)
    std::memcpy(FBytes.data() + HeaderRecordSize, Description.data(), DescriptionBytes);
  FRecords = 1;
}

void TEmfWriter::AddBounds(const RECT& R) {
  if (R.Right < R.Left || R.Bottom < R.Top) return;
  if (!FHasBounds) {
    FBounds = R;
    FHasBounds = true;
    return;
  }
  FBounds.Left = std::min(FBounds.Left, R.Left);
  FBounds.Top = std::min(FBounds.Top, R.Top);
  FBounds.Right = std::max(FBounds.Right, R.Right);
  FBounds.Bottom = std::max(FBounds.Bottom, R.Bottom);
}

void TEmfWriter::NoteHandles(size_t Count) { FHandles = std::max(FHandles, Count); }

std::vector<Byte> TEmfWriter::Finish(const RECT* FramePixels) {
  // No palette: the entries' offset points just past the fixed part, and the last field
  // repeats the record's size.
  Append<EMR_EOF>(TEmrEof{0, 16, 20});

  const RECT Frame = FramePixels ? *FramePixels
                     : FHasBounds ? RECT{FBounds.Left, FBounds.Top, FBounds.Right + 1, FBounds.Bottom + 1}
                                  : RECT{0, 0, 0, 0};
  TEmrHeader H{};
  H.Bounds = FBounds;
  H.Frame = RECT{PixelsToHundredthsOfMm(Frame.Left, FPixelsPerInch),
                 PixelsToHundredthsOfMm(Frame.Top, FPixelsPerInch),
                 PixelsToHundredthsOfMm(Frame.Right, FPixelsPerInch),
                 PixelsToHundredthsOfMm(Frame.Bottom, FPixelsPerInch)};
  H.Signature = EmfSignature;
  H.Version = 0x10000;
  H.Bytes = static_cast<DWORD>(FBytes.size());
  H.Records = static_cast<DWORD>(FRecords);
  H.Handles = static_cast<Word>(std::min<size_t>(FHandles, 0xFFFF));
  H.DescriptionChars = static_cast<DWORD>(FDescriptionChars);
  H.DescriptionOffset = FDescriptionChars > 0 ? static_cast<DWORD>(HeaderRecordSize) : 0;
  H.DevicePixels = SIZE{ScreenInchesX * FPixelsPerInch, ScreenInchesY * FPixelsPerInch};
  H.DeviceMillimeters = SIZE{ScreenInchesX * 254 / 10, ScreenInchesY * 254 / 10};
  const TEmrHeaderExtension1 Ext1{};
  const TEmrHeaderExtension2 Ext2{SIZE{H.DeviceMillimeters.cx * 1000, H.DeviceMillimeters.cy * 1000}};

  const DWORD Head[2] = {EMR_HEADER,
                         static_cast<DWORD>(HeaderRecordSize + Padded(FDescriptionChars * 2))};
  std::memcpy(FBytes.data(), Head, 8);
  std::memcpy(FBytes.data() + 8, &H, sizeof(H));
  std::memcpy(FBytes.data() + 8 + sizeof(H), &Ext1, sizeof(Ext1));
  std::memcpy(FBytes.data() + 8 + sizeof(H) + sizeof(Ext1), &Ext2, sizeof(Ext2));
  return std::move(FBytes);
}
