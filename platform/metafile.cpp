/*
 * Plays enhanced metafiles record by record, keeps one as a resizable picture, and records new
 * ones from drawing calls. Playback is an enumeration whose callback sends each record to the
 * player that owns the handle table it was given. TMetafile holds the finished bytes by shared
 * pointer beside a size in screen pixels, which can be changed without touching the bytes.
 * TMetafileCanvas draws into a recording device context, and the result reaches its TMetafile only
 * when the canvas is destroyed, so the canvas must go before the picture is used.
 */
#include "metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "emf_player.h"
#include "emf_reader.h"
#include "emf_recorder.h"
#include "screen.h"

// =============================================================================================
// Enumeration and playback
// =============================================================================================

namespace {

// Marks the record a callback is handed, and the one before it again afterwards, so that
// nested enumerations keep their places.
class TCurrentRecord {
 public:
  // Exchanging in an empty place is how the outer enumeration's place is read out, for the
  // destructor to put back on every way out, including an exception from the callback.
  TCurrentRecord() : FPrevious(ExchangeCurrentEmfRecord({})) {}
  ~TCurrentRecord() { ExchangeCurrentEmfRecord(FPrevious); }
  TCurrentRecord(const TCurrentRecord&) = delete;
  TCurrentRecord& operator=(const TCurrentRecord&) = delete;
  void Set(const TEmfRecord& R) {
    // The place returned here is dropped on purpose: it belongs to this same enumeration, while
    // FPrevious must keep the outer one.
    ExchangeCurrentEmfRecord({reinterpret_cast<const ENHMETARECORD*>(R.Data()), R.Index(), R.Offset()});
  }

 private:
  TEmfRecordPlace FPrevious;
};

// A record that can't be played returns FALSE, which is 0 and so ends the enumeration.
int PlayEveryRecord(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record, int, intptr_t) {
  return PlayEnhMetaFileRecord(DC, Table, Record, 0);
}

}  // namespace

// Returns FALSE as soon as Proc returns 0, and TRUE once the reader has no more records. A player
// exists only when both DC and Rect are given; otherwise Proc gets a table of null handles, which
// serves for inspecting records.
BOOL EnumEnhMetaFile(HDC DC, HENHMETAFILE Metafile, ENHMFENUMPROC Proc, intptr_t Data,
                     const RECT* Rect) {
  if (Metafile == nullptr || Proc == nullptr) return FALSE;
  std::unique_ptr<TEmfPlayer> Player;
  // At least one entry, so that a header that counts 0 handles still gives Proc a real table and a
  // count of 1.
  std::vector<HGDIOBJ> Table(std::max<size_t>(Metafile->Header().Handles, 1), nullptr);
  if (DC != nullptr && Rect != nullptr) Player = std::make_unique<TEmfPlayer>(DC, *Metafile, *Rect);
  HANDLETABLE* Handles = Player ? Player->HandleTable() : reinterpret_cast<HANDLETABLE*>(Table.data());
  const int Count = Player ? Player->HandleCount() : static_cast<int>(Table.size());

  TEmfReader Reader(*Metafile);
  TEmfRecord R(nullptr, 0, 0, 0);
  TCurrentRecord Current;
  while (Reader.Next(R)) {
    Current.Set(R);
    if (Proc(DC, Handles, reinterpret_cast<const ENHMETARECORD*>(R.Data()), Count, Data) == 0)
      return FALSE;
  }
  return TRUE;
}

BOOL PlayEnhMetaFile(HDC DC, HENHMETAFILE Metafile, const RECT* Rect) {
  if (DC == nullptr || Metafile == nullptr || Rect == nullptr) return FALSE;
  return EnumEnhMetaFile(DC, Metafile, PlayEveryRecord, 0, Rect);
}

// The table is the key to the running player, so a callback must pass on the table and DC it was
// handed. TRUE means that the record was given to the player, not that it drew anything.
BOOL PlayEnhMetaFileRecord(HDC DC, HANDLETABLE* Table, const ENHMETARECORD* Record, UINT) {
  TEmfPlayer* Player = TEmfPlayer::Active(Table);
  if (Player == nullptr || Player->DC() != DC || Record == nullptr) return FALSE;
  Player->Play(TEmfRecord::FromRecord(Record));
  return TRUE;
}

// With no Header it returns the size needed; otherwise it copies at most Size bytes and returns
// how many, so a Size of 20 yields the first 20 bytes and 20.
UINT GetEnhMetaFileHeader(HENHMETAFILE Metafile, UINT Size, ENHMETAHEADER* Header) {
  if (Metafile == nullptr) return 0;
  static_assert(sizeof(ENHMETAHEADER) == 8 + sizeof(TEmrHeader));
  if (Header == nullptr) return sizeof(ENHMETAHEADER);
  const size_t N = std::min<size_t>(Size, sizeof(ENHMETAHEADER));
  ENHMETAHEADER Full;
  std::memcpy(&Full, Metafile->Bytes().data(), sizeof(Full));
  std::memcpy(Header, &Full, N);
  return static_cast<UINT>(N);
}

// =============================================================================================
// TMetafile
// =============================================================================================

namespace {

int ScreenPixelsPerInch() { return Screen->GetPixelsPerInch(); }

// At 96 pixels per inch, 96 pixels give 2540. The product is taken in double, as it could overflow
// an int32_t.
int32_t PixelsToHundredthsOfMm(int32_t Pixels) {
  return static_cast<int32_t>(std::nearbyint(Pixels * 2540.0 / ScreenPixelsPerInch()));
}
int32_t HundredthsOfMmToPixels(int32_t Value) {
  return static_cast<int32_t>(std::nearbyint(Value * double(ScreenPixelsPerInch()) / 2540.0));
}

// The largest metafile read from a stream.
constexpr int64_t MaxMetafileBytes = int64_t{1} << 30;

}  // namespace

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

// Another metafile's data is shared, not copied; it is const, and each picture replaces only its
// own pointer, so later changes to one don't reach the other.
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

// Changes only the nominal size, with negative values stored as 0. It may be set before there is
// any data: a TMetafileCanvas reads it as the size of the frame to record.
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
// Sizes are kept in whole pixels, so a value may not read back as set: at 96 pixels per inch, 100
// becomes 4 pixels, which read back as 106.
void TMetafile::SetMMWidth(int32_t Value) { SetWidth(HundredthsOfMmToPixels(Value)); }
void TMetafile::SetMMHeight(int32_t Value) { SetHeight(HundredthsOfMmToPixels(Value)); }

// The metafile keeps ownership; the pointer must not be used after the data is replaced unless
// something else shares it.
HENHMETAFILE TMetafile::GetHandle() const { return FData.get(); }

void TMetafile::SetHandle(std::shared_ptr<const TEnhMetaFile> Value) {
  FData = std::move(Value);
  if (FData) {
    // The frame at the screen's resolution, whatever device the metafile was made for; a
    // hostile frame may span more pixels than an int reaches.
    const TEnhMetaFile::TInches Frame = FData->FrameInches();
    // Clamped before the cast, because converting a double outside the range of int32_t is
    // undefined. Two inches at 96 pixels per inch give 192.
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
  // The header says how long the metafile is; read exactly that much.
  Byte Head[8 + sizeof(TEmrHeader)];
  if (Stream->Read(Head, sizeof(Head)) != int64_t(sizeof(Head)))
    RaiseError(EInvalidGraphic(u"Metafile is not valid: the data is shorter than a header"));
  DWORD Bytes;
  // Copied out bytewise, since Head is a plain byte array with no promise of alignment for a
  // DWORD.
  std::memcpy(&Bytes, Head + 8 + offsetof(TEmrHeader, Bytes), 4);
  // The position is already past the head, so its length is added back to count from the
  // metafile's start.
  const int64_t Available = Stream->GetSize() - Stream->GetPosition() + int64_t(sizeof(Head));
  // A file cut short is read to its end: its whole records can still be played, and the
  // metafile tells that it was cut (TEnhMetaFile::Truncated).
  const int64_t Length = std::min<int64_t>(Bytes, Available);
  if (Bytes < sizeof(Head) || Length > MaxMetafileBytes) {
    // Not the size of an enhanced metafile: let the header check say what is wrong first.
    TEnhMetaFile Check(std::vector<Byte>(Head, Head + sizeof(Head)));
    RaiseError(EInvalidGraphic(u"Metafile is not valid: its header's byte count is wrong"));
  }
  std::vector<Byte> Data(static_cast<size_t>(Length));
  std::memcpy(Data.data(), Head, sizeof(Head));
  Stream->ReadBuffer(Data.data() + sizeof(Head), Length - int64_t(sizeof(Head)));
  // The old picture is replaced only here, after the whole read, so an exception before this
  // leaves it as it was.
  SetHandle(std::make_shared<const TEnhMetaFile>(std::move(Data)));
}

// Writes the bytes unchanged, so a size set through SetWidth or SetHeight isn't saved; loading
// takes it from the frame again.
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
  // Not owned; it must outlive the canvas, whose destructor writes to it.
  TMetafile* Metafile;
  int PixelsPerInch;  // of the reference device
  std::unique_ptr<TRecordingDC> DC;
};

namespace {

// Each string ends in a null and one more closes the pair: "App" and "Pic" make 9 characters. Two
// empty strings give no description at all.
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
  // A device that reports no usable resolution is treated like the screen.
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
  // With a screen of 96 and a reference device of 600 pixels per inch, K is 6.25, and a width of
  // 800 becomes a frame 5000 wide.
  const double K = double(FImpl->PixelsPerInch) / Screen->GetPixelsPerInch();
  const RECT Frame{0, 0, static_cast<LONG>(std::nearbyint(W * K)), static_cast<LONG>(std::nearbyint(H * K))};
  std::vector<Byte> Bytes = FImpl->DC->Finish(W > 0 && H > 0 ? &Frame : nullptr);
  auto Data = std::make_shared<const TEnhMetaFile>(std::move(Bytes));
  // A size chosen beforehand is kept by setting FData directly, as SetHandle would work it out
  // anew from the rounded frame. If either side is 0, both come from the recorded frame instead.
  if (W > 0 && H > 0) {
    FImpl->Metafile->FData = std::move(Data);
    FImpl->Metafile->Changed();
  } else {
    FImpl->Metafile->SetHandle(std::move(Data));
  }
}
