/*
 * Holds one graphic of any kind, owned by the picture, and reports changes to it through
 * FOnChange. A graphic arrives as a copy through SetGraphic, from a file through LoadFromFile, or
 * as a new bitmap made by GetBitmap. Each of them hooks the graphic's change event to Changed, so
 * later edits to the graphic itself are reported too.
 */
#include <qd/graphics.h>
#include <qd/jpeg.h>
#include <qd/metafile.h>

namespace {

// The graphic class for a file name's extension, or null.
std::unique_ptr<TGraphic> GraphicForExtension(const std::u16string& Extension) {
  // The extension includes its dot and its case does not matter: ".JPG" gives a TJPEGImage.
  const std::u16string Lower = LowerCase(Extension);
  if (Lower == u".bmp") return std::make_unique<TBitmap>();
  if (Lower == u".jpg" || Lower == u".jpeg") return std::make_unique<TJPEGImage>();
  if (Lower == u".emf") return std::make_unique<TMetafile>();
  return nullptr;
}

}  // namespace

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

void TPicture::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    SetGraphic(nullptr);
  } else if (auto* Picture = dynamic_cast<TPicture*>(Source)) {
    if (Picture != this) SetGraphic(Picture->GetGraphic());
  } else if (auto* Graphic = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(Graphic);
  } else {
    TPersistent::Assign(Source);
  }
}

// Stores a copy, so the caller keeps Value. Passing the graphic already held does nothing, while
// null always clears and notifies.
void TPicture::SetGraphic(TGraphic* Value) {
  if (Value == FGraphic.get() && Value != nullptr) return;
  std::unique_ptr<TGraphic> Copy;
  if (Value != nullptr) {
    Copy.reset(Value->NewEmpty());
    Copy->Assign(Value);
    // Hooked up after Assign, so filling the copy does not notify; the single Changed below does,
    // once the copy is in place.
    Copy->SetOnChange([this](TObject*) { Changed(); });
  }
  FGraphic = std::move(Copy);
  Changed();
}

// Any graphic that is not a bitmap is discarded and replaced by an empty bitmap, so even asking
// can change the picture. The picture owns the result.
TBitmap* TPicture::GetBitmap() {
  if (auto* Bitmap = dynamic_cast<TBitmap*>(FGraphic.get())) return Bitmap;
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetOnChange([this](TObject*) { Changed(); });
  TBitmap* Result = Bitmap.get();
  FGraphic = std::move(Bitmap);
  Changed();
  return Result;
}

int32_t TPicture::GetWidth() const { return FGraphic ? FGraphic->GetWidth() : 0; }

int32_t TPicture::GetHeight() const { return FGraphic ? FGraphic->GetHeight() : 0; }

void TPicture::LoadFromFile(const std::u16string& FileName) {
  const std::u16string Extension = ExtractFileExt(FileName);
  std::unique_ptr<TGraphic> Graphic = GraphicForExtension(Extension);
  if (!Graphic) RaiseError(EInvalidGraphic(u"Unknown picture file extension (" + Extension + u")"));
  // The picture keeps what it held until the new graphic has loaded.
  Graphic->LoadFromFile(FileName);
  Graphic->SetOnChange([this](TObject*) { Changed(); });
  FGraphic = std::move(Graphic);
  Changed();
}

void TPicture::SaveToFile(const std::u16string& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::Changed() {
  if (FOnChange) FOnChange(this);
}
