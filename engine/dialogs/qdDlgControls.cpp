// Controls and helpers shared by the setup dialogs.
#include <qd/qdDlgControls.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

// ---------------------------------------------------------------------------------------------
// Enabling controls
// ---------------------------------------------------------------------------------------------

namespace {

bool IsEditOrCombo(const QWidget* AControl) {
  return qobject_cast<const QLineEdit*>(AControl) != nullptr ||
         qobject_cast<const QComboBox*>(AControl) != nullptr;
}

// The colour of an edit or combo in its state: the window colour, or the inactive-border
// colour when disabled. The disabled palette group is set too, since Qt paints disabled
// controls from it.
void SetStateColor(QWidget* AControl, bool AState) {
  // The colour is resolved when this runs and stored in the control's own palette, so it stays as
  // it is until the state is set again.
  const QColor Color = ColorToQColor(AState ? clWindow : clInactiveBorder);
  QPalette Palette = AControl->palette();
  Palette.setColor(QPalette::Active, QPalette::Base, Color);
  Palette.setColor(QPalette::Inactive, QPalette::Base, Color);
  Palette.setColor(QPalette::Disabled, QPalette::Base, Color);
  AControl->setPalette(Palette);
}

}  // namespace

// AParent owns the label and deletes it with its other children. Without a caption the text stays
// empty for the caller to set.
QLabel* NewLabel(QWidget* AParent, QWidget* ABuddy, const char16_t* ACaption) {
  auto* Label = new QLabel(AParent);
  if (ACaption != nullptr) Label->setText(Caption(ACaption));
  Label->setBuddy(ABuddy);
  return Label;
}

void NameControls(std::initializer_list<TqdNamedControl> AControls) {
  for (const TqdNamedControl& Named : AControls)
    Named.Control->setObjectName(QString::fromLatin1(Named.Name));
}

void SetControlEnabled(QWidget* AControl, bool AState) {
  if (IsEditOrCombo(AControl)) SetStateColor(AControl, AState);
  AControl->setEnabled(AState);
}

void SetControlsEnabled(QWidget* AControl, bool AState) {
  // Only direct children are listed because the recursion reaches the deeper ones. Each child is
  // set after its contents: Qt keeps a control enabled inside a still disabled parent inactive,
  // and activates it once that parent is enabled.
  for (QWidget* Child : AControl->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // A combo's or edit's own parts (its line edit, its list) follow the control itself.
    if (!IsEditOrCombo(Child) && !Child->findChildren<QWidget*>().isEmpty())
      SetControlsEnabled(Child, AState);
    SetControlEnabled(Child, AState);
  }
}

// ---------------------------------------------------------------------------------------------
// Combos and colours
// ---------------------------------------------------------------------------------------------

void SelectOrdinal(QComboBox* ACombo, int AOrdinal) {
  // findData gives -1 when no entry carries the ordinal, and index -1 clears the selection.
  ACombo->setCurrentIndex(ACombo->findData(AOrdinal));
}

int SelectedOrdinal(const QComboBox* ACombo) {
  if (ACombo->currentIndex() < 0) return -1;
  // This reads the int stored by FillOrdinalCombo. An entry added without data would read as 0,
  // the same as the first ordinal.
  return ACombo->currentData().toInt();
}

QImage GraphicToImage(TGraphic* AGraphic) {
  if (AGraphic == nullptr || AGraphic->GetEmpty()) return {};
  TBitmap Bitmap(AGraphic->GetWidth(), AGraphic->GetHeight());
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.GetCanvas()->Draw(0, 0, AGraphic);
  // The deep copy owns its pixels, so the result outlives the local bitmap.
  return Bitmap.Image().copy();
}

// A COLORREF keeps red in its lowest byte: 0x0080FF becomes red 255, green 128, blue 0.
QColor ColorToQColor(TColor AColor) {
  const COLORREF C = ColorToRGB(AColor);
  return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
}

// Alpha is dropped. A system colour that went through ColorToQColor comes back as its plain RGB
// value, no longer tied to the system setting.
TColor QColorToColor(const QColor& AColor) {
  return static_cast<TColor>(RGB(static_cast<Byte>(AColor.red()), static_cast<Byte>(AColor.green()),
                                 static_cast<Byte>(AColor.blue())));
}

// ---------------------------------------------------------------------------------------------
// Picture view
// ---------------------------------------------------------------------------------------------

TqdPictureView::TqdPictureView(QWidget* AParent)
    : QWidget(AParent), FPicture(std::make_unique<TPicture>()) {}

TqdPictureView::~TqdPictureView() = default;

// FImage is a rendering of the picture refreshed only here; painting and HasGraphic read it, not
// the picture. An empty graphic makes it null.
void TqdPictureView::PictureChanged() {
  FImage = GraphicToImage(FPicture->GetGraphic());
  update();
}

bool TqdPictureView::HasGraphic() const { return !FImage.isNull(); }

void TqdPictureView::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  update();
}

void TqdPictureView::paintEvent(QPaintEvent*) {
  if (FImage.isNull()) return;
  QPainter Painter(this);
  if (FStretch) {
    Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Both axes scale independently, so proportions can change: a 200x100 image in a 100x100 view
    // is squeezed to half its width.
    Painter.drawImage(rect(), FImage);
  } else {
    // Drawn from the top left corner; whatever exceeds the control is clipped.
    Painter.drawImage(0, 0, FImage);
  }
}

// ---------------------------------------------------------------------------------------------
// Colour swatch
// ---------------------------------------------------------------------------------------------

TqdColorSwatch::TqdColorSwatch(QWidget* AParent) : QWidget(AParent) {
  setCursor(Qt::PointingHandCursor);
}

void TqdColorSwatch::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  update();
}

void TqdColorSwatch::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Painter.setPen(Qt::black);
  Painter.setBrush(ColorToQColor(FColor));
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so for a 40x20
  // swatch a 39x19 rectangle keeps the right and bottom edges visible.
  Painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TqdColorSwatch::mousePressEvent(QMouseEvent* Event) {
  // An empty std::function would throw when called, hence the test. The base handler is not
  // called, so the press stays accepted and does not pass on to the parent.
  if (FOnMouseDown) FOnMouseDown(Event->button(), Event->position().toPoint());
}

void TqdColorSwatch::mouseReleaseEvent(QMouseEvent* Event) {
  // Qt sends the release to the widget that took the press, so the point can lie outside the
  // swatch, even at negative coordinates.
  if (FOnMouseUp) FOnMouseUp(Event->button(), Event->position().toPoint());
}
