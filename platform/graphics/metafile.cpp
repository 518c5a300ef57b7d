#include <qd/metafile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <qd/emf_player.h>
#include <qd/emf_reader.h>
#include <qd/emf_recorder.h>
#include <qd/resourcelimits.h>
#include <qd/screen.h>

// =============================================================================================
// TMetafile
// =============================================================================================

namespace {

int ScreenPixelsPerInch() { return Screen->GetPixelsPerInch(); }

int32_t PixelsToHundredthsOfMm(int32_t Pixels) {
  return static_cast<int32_t>(std::nearbyint(Pixels * 2540.0 / ScreenPixelsPerInch()));
}
int32_t HundredthsOfMmToPixels(int32_t Value) {
  return static_cast<int32_t>(std::nearbyint(Value * double(ScreenPixelsPerInch()) / 2540.0));
}

}  // namespace

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    Clear();
    return;
  }
  if (auto* Other = dynamic_cast<TMetafile*>(Source)) {
    FData = Other->FData;
    FWidth = Other->FWidth;
    FHeight = Other->FHeight;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

bool TMetafile::GetEmpty() const { return FData == nullptr; }
int32_t TMetafile::GetWidth() const { return FWidth; }
int32_t TMetafile::GetHeight() const { return FHeight; }

void TMetafile::SetWidth(int32_t Value) {
  if (Value == FWidth) return;
  FWidth = std::max(Value, 0);
  Changed();
}

void TMetafile::SetHeight(int32_t Value) {
  if (Value == FHeight) return;
  FHeight = std::max(Value, 0);
  Changed();
}

int32_t TMetafile::GetMMWidth() const { return PixelsToHundredthsOfMm(FWidth); }
int32_t TMetafile::GetMMHeight() const { return PixelsToHundredthsOfMm(FHeight); }
void TMetafile::SetMMWidth(int32_t Value) { SetWidth(HundredthsOfMmToPixels(Value)); }
void TMetafile::SetMMHeight(int32_t Value) { SetHeight(HundredthsOfMmToPixels(Value)); }

HENHMETAFILE TMetafile::GetHandle() const { return FData.get(); }

void TMetafile::SetHandle(std::shared_ptr<const TEnhMetaFile> Value) {
  FData = std::move(Value);
  if (FData) {
    // The frame at the screen's resolution, whatever device the metafile was made for; a
    // hostile frame may span more pixels than an int reaches.
    const TEnhMetaFile::TInches Frame = FData->FrameInches();
    auto Pixels = [](double Inches) {
      return static_cast<int32_t>(
          std::clamp(std::nearbyint(Inches * ScreenPixelsPerInch()), 0.0, double(INT32_MAX)));
    };
    FWidth = Pixels(Frame.Width);
    FHeight = Pixels(Frame.Height);
  } else {
    FWidth = FHeight = 0;
  }
  Changed();
}

void TMetafile::Clear() { SetHandle(nullptr); }

void TMetafile::LoadFromStream(TStream* Stream) {
  constexpr size_t HeadSize = 8 + sizeof(TEmrHeader);
  std::vector<Byte> Data(HeadSize);
  if (Stream->Read(Data.data(), HeadSize) != int64_t(HeadSize))
    RaiseError(EInvalidGraphic(u"Metafile is not valid: the data is shorter than a header"));
  DWORD Type, Signature, Declared;
  std::memcpy(&Type, Data.data(), 4);
  std::memcpy(&Signature, Data.data() + 8 + offsetof(TEmrHeader, Signature), 4);
  std::memcpy(&Declared, Data.data() + 8 + offsetof(TEmrHeader, Bytes), 4);
  // Data of another kind is refused from its first bytes: the header check says what is wrong.
  if (Type != EMR_HEADER || Signature != EmfSignature || Declared < HeadSize) {
    const TEnhMetaFile Check(Data);
    RaiseError(EInvalidGraphic(u"Metafile is not valid: its header's byte count is wrong"));
  }
  // A file cut short is read to its end: its whole records can still be played, and the
  // metafile tells that it was cut (TEnhMetaFile::Truncated).
  int64_t Length = Declared;
  if (Stream->HasKnownSize())
    Length = std::min<int64_t>(Length, Stream->GetSize() - Stream->GetPosition() + int64_t(HeadSize));
  if (Length > GetResourceLimit(rlFileBytes))
    RaiseError(EOutOfResources(LimitMessage(
        rlFileBytes, u"the metafile would have " + IntToStr(Length) + u" bytes")));

  // The records are read one after the other by the sizes they give, a block ahead at most, so
  // that a header counting more bytes than its records fill (a gigabyte of zeros after it) is
  // read no further than a block past the record that makes no sense; the reader reports that
  // record.
  constexpr size_t Block = 64 * 1024;
  const size_t End = static_cast<size_t>(Length);
  bool StreamEnded = false;
  auto Holds = [&](size_t Bytes) {  // whether Data holds the first Bytes bytes, reading more
    while (Data.size() < Bytes && !StreamEnded) {
      const size_t Used = Data.size();
      const size_t Want = std::min(std::max(Bytes - Used, Block), End - Used);
      Data.resize(Used + Want);
      const int64_t Got = std::max<int64_t>(Stream->Read(Data.data() + Used, int64_t(Want)), 0);
      Data.resize(Used + static_cast<size_t>(Got));
      StreamEnded = static_cast<size_t>(Got) < Want;
    }
    return Data.size() >= Bytes;
  };
  for (size_t Offset = 0; Offset < End && Holds(std::min(Offset + 8, End));) {
    if (Offset + 8 > End) break;
    DWORD Size;
    std::memcpy(&Size, Data.data() + Offset + 4, 4);
    if (Size < 8 || Size % 4 != 0) break;
    if (Size > End - Offset) {
      Holds(End);  // the reader finds this record running past the end
      break;
    }
    Offset += Size;
  }
  SetHandle(std::make_shared<const TEnhMetaFile>(std::move(Data)));
}

void TMetafile::SaveToStream(TStream* Stream) {
  if (FData == nullptr) return;
  Stream->WriteBuffer(FData->Bytes().data(), static_cast<int64_t>(FData->Bytes().size()));
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (FData == nullptr) return;
  PlayEnhMetaFile(ACanvas->GetHandle(), FData.get(), &Rect);
}

// =============================================================================================
// TMetafileCanvas
// =============================================================================================

struct TMetafileCanvas::TImpl {
  TMetafile* Metafile;
  int PixelsPerInch;  // of the reference device
  std::unique_ptr<TRecordingDC> DC;
};

namespace {

std::u16string HeaderDescription(const std::u16string& CreatedBy, const std::u16string& Description) {
  if (CreatedBy.empty() && Description.empty()) return {};
  return CreatedBy + u'\0' + Description + u'\0' + u'\0';
}

}  // namespace

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice)
    : TMetafileCanvas(AMetafile, ReferenceDevice, u"", u"") {}

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice,
                                 const std::u16string& CreatedBy, const std::u16string& Description)
    : FImpl(std::make_unique<TImpl>()) {
  const int PixelsPerInch =
      ReferenceDevice ? ::GetDeviceCaps(ReferenceDevice, LOGPIXELSX) : Screen->GetPixelsPerInch();
  FImpl->Metafile = AMetafile;
  FImpl->PixelsPerInch = PixelsPerInch > 0 ? PixelsPerInch : Screen->GetPixelsPerInch();
  FImpl->DC = std::make_unique<TRecordingDC>(FImpl->PixelsPerInch,
                                             HeaderDescription(CreatedBy, Description));
  AttachHandle(FImpl->DC.get());
}

TMetafileCanvas::~TMetafileCanvas() {
  // The canvas hands its objects back first, so that the file ends with the stock ones.
  SetHandle(nullptr);
  // The metafile's size is in pixels of the screen; the frame is given in pixels of the
  // reference device.
  const int32_t W = FImpl->Metafile->GetWidth(), H = FImpl->Metafile->GetHeight();
  const double K = double(FImpl->PixelsPerInch) / Screen->GetPixelsPerInch();
  const RECT Frame{0, 0, static_cast<LONG>(std::nearbyint(W * K)), static_cast<LONG>(std::nearbyint(H * K))};
  std::vector<Byte> Bytes = FImpl->DC->Finish(W > 0 && H > 0 ? &Frame : nullptr);
  auto Data = std::make_shared<const TEnhMetaFile>(std::move(Bytes));
  if (W > 0 && H > 0) {
    FImpl->Metafile->FData = std::move(Data);
    FImpl->Metafile->Changed();
  } else {
    FImpl->Metafile->SetHandle(std::move(Data));
  }
}
