// Fuzz target of the setup dialogs' number fields: the bytes as the texts typed into the JPEG
// setup dialog's quality, source DPI, horizontal and vertical scale and page range fields (one
// field a line), checked by the dialog's OK rules and written back to a JPEG engine. A text
// the dialog accepts reaches the engine as the value it names, within its field's range; the
// checking and the writing parsers agree on every text; and the dialog accepts again the
// values it shows when it is opened on the engine it wrote.
#include <QApplication>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <qd/qdJPEGEngineDlg.h>
#include <qd/sysutils.h>
#include "fuzz_support.h"

namespace {

// The dialog with its OK steps within reach: the rules, the writing and the loading.
class TFuzzDialog : public TqdJPEGEngineDlg {
 public:
  TFuzzDialog() : TqdJPEGEngineDlg(nullptr) {}
  using TqdJPEGEngineDlg::FindInvalidInput;
  using TqdJPEGEngineDlg::FormShow;
  using TqdJPEGEngineDlg::WriteControls;
};

std::vector<std::u16string> SplitLines(const std::u16string& AText) {
  std::vector<std::u16string> Lines(1);
  for (const char16_t C : AText) {
    if (C == u'\n') Lines.emplace_back();
    else Lines.back().push_back(C);
  }
  return Lines;
}

// The text's value as the checking parsers and as the writing parsers (which raise instead of
// answering false) see it: both must agree, and a finite number must survive its own display.
void CheckParsersAgree(const std::u16string& AText) {
  int32_t Whole = 0;
  const bool IsWhole = TryStrToInt(AText, Whole);
  try {
    FUZZ_CHECK(StrToInt(AText) == Whole && IsWhole);
  } catch (const EConvertError&) {
    FUZZ_CHECK(!IsWhole);
  }
  double Number = 0;
  const bool IsNumber = TryStrToFloat(AText, Number);
  try {
    const double Written = StrToFloat(AText);
    FUZZ_CHECK(IsNumber && (Written == Number || (std::isnan(Written) && std::isnan(Number))));
  } catch (const EConvertError&) {
    FUZZ_CHECK(!IsNumber);
  }
  if (IsNumber && std::isfinite(Number)) {
    double Shown = 0;
    FUZZ_CHECK(TryStrToFloat(FloatToStr(Number), Shown));
    FUZZ_CHECK(std::fabs(Shown - Number) <= std::fabs(Number) * 1e-14);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static int Argc = 1;
  static char Name[] = "fuzz_dialogfields";
  static char* Argv[] = {Name, nullptr};
  static QApplication Application(Argc, Argv);

  std::vector<std::u16string> Fields = SplitLines(FuzzText(Data, Size));
  Fields.resize(5);
  for (const std::u16string& Field : Fields) CheckParsersAgree(Field);

  // One dialog on one engine for the whole run, as making a dialog takes far longer than a check:
  // every input sets the fields it checks, and the engine holds only what a dialog wrote.
  static TqdJPEGEngine Engine(nullptr);
  static TFuzzDialog Dialog;
  static const bool Attached = (Dialog.SetEngine(&Engine), true);
  (void)Attached;
  Dialog.FormShow();
  Dialog.edQuality->setText(QString::fromStdU16String(Fields[0]));
  Dialog.edSourceDPI->setText(QString::fromStdU16String(Fields[1]));
  Dialog.edScaleX->setText(QString::fromStdU16String(Fields[2]));
  Dialog.edScaleY->setText(QString::fromStdU16String(Fields[3]));
  Dialog.rbtnPages->setChecked(true);
  Dialog.edPages->setText(QString::fromStdU16String(Fields[4]));
  // A line edit keeps at most its maximum length of text, without line breaks.
  const std::u16string Quality = Dialog.edQuality->text().toStdU16String();
  const std::u16string DPI = Dialog.edSourceDPI->text().toStdU16String();
  const std::u16string ScaleX = Dialog.edScaleX->text().toStdU16String();
  const std::u16string ScaleY = Dialog.edScaleY->text().toStdU16String();

  const TqdInvalidInput Invalid = Dialog.FindInvalidInput();
  if (Invalid.Control != nullptr) {
    FUZZ_CHECK(!Invalid.Message.empty());
    return 0;
  }
  Dialog.WriteControls();
  int32_t Whole = 0;
  FUZZ_CHECK(TryStrToInt(Quality, Whole) && Engine.GetQuality() == Whole);
  FUZZ_CHECK(Whole >= 1 && Whole <= 100);
  FUZZ_CHECK(TryStrToInt(DPI, Whole) && Engine.GetImageSettings()->GetSourceDPI() == Whole);
  FUZZ_CHECK(Whole > 0);
  for (const auto& [Text, Value] : {std::pair{ScaleX, Engine.GetScaleX()},
                                    std::pair{ScaleY, Engine.GetScaleY()}}) {
    double Number = 0;
    FUZZ_CHECK(TryStrToFloat(Text, Number) && Value == Number);
    FUZZ_CHECK(std::isfinite(Value) && Value > 0);
  }

  // Opened again on the engine it wrote, the dialog shows values it accepts.
  Dialog.FormShow();
  FUZZ_CHECK(Dialog.FindInvalidInput().Control == nullptr);
  return 0;
}
