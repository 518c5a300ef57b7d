/*
 * Holds the settings groups used by an engine or shared through a TqdDocSettings: preferences,
 * page layout, document information and image output. Setters of the first three groups offer a
 * change to the attached engines and then store it, so an engine whose value differs from the old
 * shared one keeps its own. For these groups Assign copies the fields directly, without telling
 * attached engines, and leaves a source of another class to TPersistent. Page lengths set by a
 * caller are stored multiplied by FNativeFactor.
 */
#include <qd/settings.h>

#include <qd/docsettings.h>
#include <qd/engine.h>
#include <qd/qdClasses3.h>
#include <qd/qdConsts3.h>
#include <qd/qdDocResStrs.h>

namespace {

// A settings object of a TqdDocSettings passes a change on to every attached engine whose own
// value still equals the old shared one (exact comparison), then stores it. Select picks the
// engine's object of the same class, or null to leave that engine out.
template <typename TSettings, typename TValue, typename TSelect>
void PassOn(TqdDocSettings* Parent, TSelect Select, TValue TSettings::*Field, const TValue& Old,
            const TValue& New) {
  // Null when no shared settings stand behind the object, as for a page whose FParent is not a
  // TqdDocSettings.
  if (Parent == nullptr) return;
  for (TqdCustomDocumentEngine* Engine : Parent->GetEngineList()) {
    TSettings* Target = Select(Engine);
    // Equality is the only test, so an engine's own value counts as shared whenever it matches.
    // With the shared flag false and engines holding false and true, setting true changes the
    // first; setting false afterwards changes both. The write bypasses the engine object's setter.
    if (Target != nullptr && Target->*Field == Old) Target->*Field = New;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TqdPreferences
// ---------------------------------------------------------------------------------------------

TqdPreferences::TqdPreferences(TqdDocSettings* AParent) : FParent(AParent) {}

void TqdPreferences::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TqdPreferences*>(Source)) {
    FProcessAfterEachPage = S->FProcessAfterEachPage;
    FOutputToUserStream = S->FOutputToUserStream;
    FOpenAfterCreate = S->FOpenAfterCreate;
    FEmailAfterCreate = S->FEmailAfterCreate;
    FShowSetupDialog = S->FShowSetupDialog;
    FCalculateVariables = S->FCalculateVariables;
    FUseImagesAsResources = S->FUseImagesAsResources;
    return;
  }
  TPersistent::Assign(Source);
}

void TqdPreferences::SetFlag(bool TqdPreferences::*Field, bool Value) {
  PassOn(FParent, [](TqdCustomDocumentEngine* E) { return E->GetPreferences(); }, Field,
         this->*Field, Value);
  // Stored last: PassOn receives a reference to this very field as the old value, and storing
  // first would make it compare the engines with the new one.
  this->*Field = Value;
}

void TqdPreferences::SetProcessAfterEachPage(bool Value) {
  SetFlag(&TqdPreferences::FProcessAfterEachPage, Value);
}
void TqdPreferences::SetOutputToUserStream(bool Value) {
  SetFlag(&TqdPreferences::FOutputToUserStream, Value);
}
void TqdPreferences::SetOpenAfterCreate(bool Value) {
  SetFlag(&TqdPreferences::FOpenAfterCreate, Value);
}
void TqdPreferences::SetEmailAfterCreate(bool Value) {
  SetFlag(&TqdPreferences::FEmailAfterCreate, Value);
}
void TqdPreferences::SetShowSetupDialog(bool Value) {
  SetFlag(&TqdPreferences::FShowSetupDialog, Value);
}
void TqdPreferences::SetUseImagesAsResources(bool Value) {
  SetFlag(&TqdPreferences::FUseImagesAsResources, Value);
}

// ---------------------------------------------------------------------------------------------
// TqdPageSettings
// ---------------------------------------------------------------------------------------------

TqdPageSettings::TqdPageSettings(TObject* AParent) : FParent(AParent) { SetPaperSize(A4); }

// Paper size, orientation, width and height are copied together as they stand. Going through
// SetOrientation could swap a width and height that were already copied in turned form.
void TqdPageSettings::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TqdPageSettings*>(Source)) {
    FPaperSize = S->FPaperSize;
    FWidth = S->FWidth;
    FHeight = S->FHeight;
    FFooterHeight = S->FFooterHeight;
    FHeaderHeight = S->FHeaderHeight;
    FLeftMargin = S->FLeftMargin;
    FBinNumber = S->FBinNumber;
    FRightMargin = S->FRightMargin;
    FTopMargin = S->FTopMargin;
    FBottomMargin = S->FBottomMargin;
    FOrientation = S->FOrientation;
    return;
  }
  TPersistent::Assign(Source);
}

// Value is in the caller's unit: with an FNativeFactor of 10, 2.5 is stored as 25. OnlyCustom is
// set for width and height, which a fixed paper size determines, so the call is ignored unless the
// paper is Custom.
void TqdPageSettings::SetLength(double TqdPageSettings::*Field, double Value, bool OnlyCustom) {
  if (OnlyCustom && FPaperSize != Custom) return;
  const double Stored = Value * FNativeFactor;
  PassOn(
      dynamic_cast<TqdDocSettings*>(FParent),
      [OnlyCustom](TqdCustomDocumentEngine* E) {
        // An engine on a fixed paper size is left out of a width or height change, which would
        // contradict its FPaperSize; margins still reach it.
        TqdPageSettings* Page = E->GetPage();
        return OnlyCustom && Page->FPaperSize != Custom ? nullptr : Page;
      },
      Field, this->*Field, Stored);
  this->*Field = Stored;
}

void TqdPageSettings::SetWidth(double Value) { SetLength(&TqdPageSettings::FWidth, Value, true); }
void TqdPageSettings::SetHeight(double Value) {
  SetLength(&TqdPageSettings::FHeight, Value, true);
}
void TqdPageSettings::SetLeftMargin(double Value) {
  SetLength(&TqdPageSettings::FLeftMargin, Value, false);
}
void TqdPageSettings::SetRightMargin(double Value) {
  SetLength(&TqdPageSettings::FRightMargin, Value, false);
}
void TqdPageSettings::SetTopMargin(double Value) {
  SetLength(&TqdPageSettings::FTopMargin, Value, false);
}
void TqdPageSettings::SetBottomMargin(double Value) {
  SetLength(&TqdPageSettings::FBottomMargin, Value, false);
}
void TqdPageSettings::SetHeaderHeight(double Value) {
  SetLength(&TqdPageSettings::FHeaderHeight, Value, false);
}
void TqdPageSettings::SetFooterHeight(double Value) {
  SetLength(&TqdPageSettings::FFooterHeight, Value, false);
}

void TqdPageSettings::SetPaperSize(TqdPaperSize Value) {
  if (auto* Parent = dynamic_cast<TqdDocSettings*>(FParent)) {
    // Runs before FPaperSize changes, because engines are matched against the old size. Each
    // matching page goes through its own SetPaperSize and so uses its own orientation, which may
    // differ from the shared one.
    for (TqdCustomDocumentEngine* Engine : Parent->GetEngineList())
      if (Engine->GetPage()->FPaperSize == FPaperSize) Engine->GetPage()->SetPaperSize(Value);
  }
  FPaperSize = Value;
  // Custom keeps the current width and height as a starting point; from now on SetWidth and
  // SetHeight take effect.
  if (Value == Custom) return;
  const TqdPaperDimension Size = PaperSizeToNative(Value, FOrientation);
  FWidth = Size.Width;
  FHeight = Size.Height;
}

void TqdPageSettings::SetOrientation(TPrinterOrientation Value) {
  // The swap below depends on this: repeating the same orientation would otherwise turn the page
  // back.
  if (Value == FOrientation) return;
  if (auto* Parent = dynamic_cast<TqdDocSettings*>(FParent)) {
    for (TqdCustomDocumentEngine* Engine : Parent->GetEngineList())
      if (Engine->GetPage()->FOrientation == FOrientation) Engine->GetPage()->SetOrientation(Value);
  }
  // Swapping also turns a Custom page, which has no dimensions to look up: 210 by 297 becomes 297
  // by 210.
  std::swap(FWidth, FHeight);
  FOrientation = Value;
}

// ---------------------------------------------------------------------------------------------
// TqdDocInfo
// ---------------------------------------------------------------------------------------------

void TqdDocInfo::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TqdDocInfo*>(Source)) {
    FAuthor = S->FAuthor;
    FCreator = S->FCreator;
    FKeywords = S->FKeywords;
    FSubject = S->FSubject;
    FTitle = S->FTitle;
    return;
  }
  TPersistent::Assign(Source);
}

// With a shared title of "Draft" and engines holding "Draft" and "Report", setting "Final" changes
// the first engine and leaves "Report" alone.
void TqdDocInfo::SetText(std::u16string TqdDocInfo::*Field, const std::u16string& Value) {
  PassOn(FParent, [](TqdCustomDocumentEngine* E) { return E->GetDocInfo(); }, Field,
         this->*Field, Value);
  this->*Field = Value;
}

void TqdDocInfo::SetCreator(const std::u16string& Value) { SetText(&TqdDocInfo::FCreator, Value); }
void TqdDocInfo::SetTitle(const std::u16string& Value) { SetText(&TqdDocInfo::FTitle, Value); }
void TqdDocInfo::SetKeywords(const std::u16string& Value) {
  SetText(&TqdDocInfo::FKeywords, Value);
}
void TqdDocInfo::SetAuthor(const std::u16string& Value) { SetText(&TqdDocInfo::FAuthor, Value); }
void TqdDocInfo::SetSubject(const std::u16string& Value) { SetText(&TqdDocInfo::FSubject, Value); }

// ---------------------------------------------------------------------------------------------
// TqdImageSettings
// ---------------------------------------------------------------------------------------------

TqdImageSettings::TqdImageSettings(TObject* AParent)
    : FParent(AParent), FSourceDPI(CPixelsPerInch) {}

void TqdImageSettings::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TqdImageSettings*>(Source)) {
    FCenter = S->FCenter;
    FAutosize = S->FAutosize;
    FStretch = S->FStretch;
    FTransparent = S->FTransparent;
    FKeepAspectRatio = S->FKeepAspectRatio;
    FInclination = S->FInclination;
    // Set through the setter so that an engine owning the target checks the format, which may come
    // from another engine's settings.
    SetOutputImageFormat(S->FOutputImageFormat);
    FImagePixelFormat = S->FImagePixelFormat;
    FJPEGQuality = S->FJPEGQuality;
    SetSourceDPI(S->FSourceDPI);
    FIsFrame = S->FIsFrame;
    return;
  }
  TPersistent::Assign(Source);
}

// The check needs an engine as parent; the copy inside a TqdEngineState, for example, takes any
// format.
void TqdImageSettings::SetOutputImageFormat(TqdOutputImageFormat Value) {
  if (auto* Engine = dynamic_cast<TqdCustomDocumentEngine*>(FParent)) {
    std::u16string S;
    if (!Engine->CheckOutputImageFormat(Value, S)) RaiseError(ExInvalidImageFormat(SInvalidImageFormat));
  }
  FOutputImageFormat = Value;
}
