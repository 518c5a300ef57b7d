// Controls and helpers shared by the setup dialogs: enabling a group of controls with the
// colours of their state, combos whose entries carry the ordinal of their value, the picture
// view (an image of a TPicture) and the colour swatch.
#pragma once

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>

#include <qd/graphics.h>
#include <qd/types.h>

// A text of the string table as Qt's string.
inline QString Caption(const char16_t* AText) { return QString::fromUtf16(AText); }
// A label for ABuddy (its accelerator focuses ABuddy), with ACaption when given.
QLabel* NewLabel(QWidget* AParent, QWidget* ABuddy, const char16_t* ACaption = nullptr);

// A control of a form and its name there.
struct TqdNamedControl {
  QObject* Control;
  const char* Name;
};
// Gives every control its name in the form (QObject::objectName), by which tests,
// accessibility tools and users' scripts find it (QObject::findChild).
void NameControls(std::initializer_list<TqdNamedControl> AControls);
// A control member named as the member, for NameControls.
#define QD_NAMED(Control) TqdNamedControl{Control, #Control}

// Enables or disables every control inside AControl, depth first; edits and combos take the
// window colour when enabled and the inactive-border colour when disabled. AControl itself is
// left as it is.
void SetControlsEnabled(QWidget* AControl, bool AState);
// Enables or disables one control; an edit or combo takes the colour of its state.
void SetControlEnabled(QWidget* AControl, bool AState);
// Fills ACombo with AEntries; each entry carries its position (the ordinal of its value).
template <size_t N>
void FillOrdinalCombo(QComboBox* ACombo, const char16_t* const (&AEntries)[N]) {
  ACombo->clear();
  for (size_t I = 0; I < N; ++I)
    ACombo->addItem(QString::fromUtf16(AEntries[I]), static_cast<int>(I));
}
// Selects the entry carrying AOrdinal; no entry is selected when none carries it.
void SelectOrdinal(QComboBox* ACombo, int AOrdinal);
// The ordinal carried by the selected entry, or -1 when none is selected.
int SelectedOrdinal(const QComboBox* ACombo);
// The graphic drawn at its own size; a null image for no graphic or an empty one.
QImage GraphicToImage(TGraphic* AGraphic);
// A platform colour (system colours resolved) as Qt's, and an opaque Qt colour as a platform one.
QColor ColorToQColor(TColor AColor);
TColor QColorToColor(const QColor& AColor);

// An image control showing a picture it owns, stretched to the control or at its own size.
class TqdPictureView : public QWidget {
 public:
  explicit TqdPictureView(QWidget* AParent = nullptr);
  ~TqdPictureView() override;
  // The picture shown; after changing it through the pointer call PictureChanged.
  TPicture* GetPicture() const { return FPicture.get(); }
  void PictureChanged();
  // Whether a non-empty graphic is shown.
  bool HasGraphic() const;
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool Value);
  // The shown picture as Qt draws it (null when there is none).
  const QImage& GetImage() const { return FImage; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  std::unique_ptr<TPicture> FPicture;
  QImage FImage;
  bool FStretch = false;
};

// A filled rectangle in a colour (the platform's shape control), reporting mouse presses and
// releases with the button and the point in its own coordinates.
class TqdColorSwatch : public QWidget {
 public:
  using TMouseEvent = std::function<void(Qt::MouseButton Button, const QPoint& Point)>;
  explicit TqdColorSwatch(QWidget* AParent = nullptr);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  void SetOnMouseDown(TMouseEvent Value) { FOnMouseDown = std::move(Value); }
  void SetOnMouseUp(TMouseEvent Value) { FOnMouseUp = std::move(Value); }

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  TColor FColor = clWhite;
  TMouseEvent FOnMouseDown;
  TMouseEvent FOnMouseUp;
};
