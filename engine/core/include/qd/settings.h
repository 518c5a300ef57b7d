// The settings objects an engine owns: preferences, page settings (paper size, orientation,
// margins and band heights), document information and image settings. Objects that belong to
// a TqdDocSettings pass each change on to the attached engines that still hold the old value.
#pragma once

#include <cstdint>
#include <string>

#include <qd/classes.h>
#include <qd/doctypes.h>
#include <qd/graphics.h>
#include <qd/jpeg.h>
#include <qd/units.h>

class TqdDocSettings;
class TqdCustomDocumentEngine;

// Output preferences of a document. Assign copies the seven flags, not the parent.
class TqdPreferences : public TPersistent {
 public:
  TqdPreferences() : TqdPreferences(nullptr) {}
  explicit TqdPreferences(TqdDocSettings* AParent);
  const char* ClassName() const override { return "TqdPreferences"; }
  void Assign(TPersistent* Source) override;

  bool GetProcessAfterEachPage() const { return FProcessAfterEachPage; }
  void SetProcessAfterEachPage(bool Value);  // default False
  bool GetOutputToUserStream() const { return FOutputToUserStream; }
  void SetOutputToUserStream(bool Value);  // default False
  bool GetOpenAfterCreate() const { return FOpenAfterCreate; }
  void SetOpenAfterCreate(bool Value);  // default True
  bool GetEmailAfterCreate() const { return FEmailAfterCreate; }
  void SetEmailAfterCreate(bool Value);  // default False; stored only
  bool GetShowSetupDialog() const { return FShowSetupDialog; }
  void SetShowSetupDialog(bool Value);  // default True
  bool GetCalculateVariables() const { return FCalculateVariables; }
  void SetCalculateVariables(bool Value) { FCalculateVariables = Value; }  // never passed on
  bool GetUseImagesAsResources() const { return FUseImagesAsResources; }
  void SetUseImagesAsResources(bool Value);  // default True

 private:
  void SetFlag(bool TqdPreferences::*Field, bool Value);
  TqdDocSettings* FParent;
  bool FProcessAfterEachPage = false;
  bool FOutputToUserStream = false;
  bool FOpenAfterCreate = true;
  bool FEmailAfterCreate = false;
  bool FShowSetupDialog = true;
  bool FCalculateVariables = true;
  bool FUseImagesAsResources = true;
};

// A factory of the preferences class an engine creates (GetPreferencesClassName).
using TqdPreferencesClass = TqdPreferences* (*)();

// Page size, orientation, margins and band heights. Lengths are stored in native units and
// read and written in the owner's measurement unit (stored value / FNativeFactor). Width and
// Height can be written only for the Custom paper size.
class TqdPageSettings : public TPersistent {
 public:
  // AParent: the owning engine or TqdDocSettings (not owned), or null.
  explicit TqdPageSettings(TObject* AParent);
  const char* ClassName() const override { return "TqdPageSettings"; }
  // Copies size, paper, orientation, margins, band heights and bin as stored; neither the
  // parent nor the factor.
  void Assign(TPersistent* Source) override;

  TqdPaperSize GetPaperSize() const { return FPaperSize; }
  // Not Custom: width and height from the paper table (exchanged in landscape), also when the
  // size is chosen again. Custom keeps the current width and height.
  void SetPaperSize(TqdPaperSize Value);
  TPrinterOrientation GetOrientation() const { return FOrientation; }
  // Exchanges width and height when the orientation changes; margins stay.
  void SetOrientation(TPrinterOrientation Value);
  double GetWidth() const { return FWidth / FNativeFactor; }
  void SetWidth(double Value);
  double GetHeight() const { return FHeight / FNativeFactor; }
  void SetHeight(double Value);
  double GetLeftMargin() const { return FLeftMargin / FNativeFactor; }
  void SetLeftMargin(double Value);
  double GetRightMargin() const { return FRightMargin / FNativeFactor; }
  void SetRightMargin(double Value);
  double GetTopMargin() const { return FTopMargin / FNativeFactor; }
  void SetTopMargin(double Value);
  double GetBottomMargin() const { return FBottomMargin / FNativeFactor; }
  void SetBottomMargin(double Value);
  double GetHeaderHeight() const { return FHeaderHeight / FNativeFactor; }
  void SetHeaderHeight(double Value);
  double GetFooterHeight() const { return FFooterHeight / FNativeFactor; }
  void SetFooterHeight(double Value);
  int32_t GetBinNumber() const { return FBinNumber; }
  void SetBinNumber(int32_t Value) { FBinNumber = Value; }

  double GetNativeFactor() const { return FNativeFactor; }
  void SetNativeFactor(double Value) { FNativeFactor = Value; }

 private:
  void SetLength(double TqdPageSettings::*Field, double Value, bool OnlyCustom);
  double FFooterHeight = 0;
  double FWidth = 0;
  double FBottomMargin = 0;
  double FTopMargin = 0;
  double FHeight = 0;
  double FRightMargin = 0;
  double FLeftMargin = 0;
  double FHeaderHeight = 0;
  TqdPaperSize FPaperSize = A4;
  TPrinterOrientation FOrientation = poPortrait;
  int32_t FBinNumber = 0;
  TObject* FParent;
  double FNativeFactor = 1.0;
};

// Document information for the placeholders.
class TqdDocInfo : public TPersistent {
 public:
  explicit TqdDocInfo(TqdDocSettings* AParent = nullptr) : FParent(AParent) {}
  const char* ClassName() const override { return "TqdDocInfo"; }
  void Assign(TPersistent* Source) override;

  const std::u16string& GetCreator() const { return FCreator; }
  void SetCreator(const std::u16string& Value);
  const std::u16string& GetTitle() const { return FTitle; }
  void SetTitle(const std::u16string& Value);
  const std::u16string& GetKeywords() const { return FKeywords; }
  void SetKeywords(const std::u16string& Value);
  const std::u16string& GetAuthor() const { return FAuthor; }
  void SetAuthor(const std::u16string& Value);
  const std::u16string& GetSubject() const { return FSubject; }
  void SetSubject(const std::u16string& Value);

 private:
  void SetText(std::u16string TqdDocInfo::*Field, const std::u16string& Value);
  TqdDocSettings* FParent;
  std::u16string FCreator;
  std::u16string FTitle;
  std::u16string FKeywords;
  std::u16string FAuthor;
  std::u16string FSubject;
};

// How images are placed and embedded.
class TqdImageSettings : public TPersistent {
 public:
  // AParent: the owning engine (asked whether it accepts an output format) or another owner.
  explicit TqdImageSettings(TObject* AParent = nullptr);
  const char* ClassName() const override { return "TqdImageSettings"; }
  // Copies every setting; the output format goes through SetOutputImageFormat and may raise.
  void Assign(TPersistent* Source) override;

  bool GetCenter() const { return FCenter; }
  void SetCenter(bool Value) { FCenter = Value; }
  bool GetAutoSize() const { return FAutosize; }
  void SetAutoSize(bool Value) { FAutosize = Value; }
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool Value) { FStretch = Value; }
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool Value) { FTransparent = Value; }
  bool GetKeepAspectRatio() const { return FKeepAspectRatio; }
  void SetKeepAspectRatio(bool Value) { FKeepAspectRatio = Value; }
  int32_t GetInclination() const { return FInclination; }
  void SetInclination(int32_t Value) { FInclination = Value; }
  bool GetIsFrame() const { return FIsFrame; }
  void SetIsFrame(bool Value) { FIsFrame = Value; }
  TqdOutputImageFormat GetOutputImageFormat() const { return FOutputImageFormat; }
  // ExInvalidImageFormat "Invalid Image Format" when the owning engine refuses Value; the old
  // value stays.
  void SetOutputImageFormat(TqdOutputImageFormat Value);
  TPixelFormat GetImagePixelFormat() const { return FImagePixelFormat; }
  void SetImagePixelFormat(TPixelFormat Value) { FImagePixelFormat = Value; }
  TJPEGQualityRange GetJPEGQuality() const { return FJPEGQuality; }
  void SetJPEGQuality(TJPEGQualityRange Value) { FJPEGQuality = Value; }
  int32_t GetSourceDPI() const { return FSourceDPI; }
  void SetSourceDPI(int32_t Value) { FSourceDPI = Value; }

 private:
  TObject* FParent;
  bool FCenter = false;
  bool FAutosize = false;
  bool FStretch = false;
  bool FTransparent = false;
  bool FKeepAspectRatio = false;
  int32_t FInclination = 0;
  bool FIsFrame = false;
  TqdOutputImageFormat FOutputImageFormat = ifJPEG;
  TPixelFormat FImagePixelFormat = pf24bit;
  TJPEGQualityRange FJPEGQuality = 100;
  int32_t FSourceDPI;
};
