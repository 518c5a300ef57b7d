// The shared controls of the setup dialogs: enabling a group with the colours of its state,
// combos carrying the ordinals of their values, the picture view and the colour conversions.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <qd/qdDlgControls.h>
#include "dialogtesting.h"
#include "qdDlgResStrs.h"

namespace {

// The Base role is the fill behind the text of an entry field, so it is the colour the state of an
// edit or combo shows in.
QColor BaseColor(const QWidget* AControl) { return AControl->palette().color(QPalette::Base); }

}  // namespace

TEST(SetControlsEnabled, ReachesNestedControlsAndColoursEditsAndCombos) {
  QWidget Form;
  auto* Group = new QGroupBox(&Form);
  // Edit ends up two group boxes below the form. Qt disables descendants together with their
  // parent, but the Base colour reaches Edit only if the helper walks down through both boxes.
  auto* Inner = new QGroupBox(Group);
  auto* Edit = new QLineEdit(Inner);
  auto* Check = new QCheckBox(Group);
  auto* Combo = new QComboBox(&Form);

  SetControlsEnabled(&Form, false);
  EXPECT_TRUE(Form.isEnabled()) << "the control itself is left alone";
  for (QWidget* Control : {static_cast<QWidget*>(Group), static_cast<QWidget*>(Inner),
                           static_cast<QWidget*>(Edit), static_cast<QWidget*>(Check),
                           static_cast<QWidget*>(Combo)})
    EXPECT_FALSE(Control->isEnabled());
  EXPECT_EQ(BaseColor(Edit), ColorToQColor(clInactiveBorder));
  EXPECT_EQ(BaseColor(Combo), ColorToQColor(clInactiveBorder));

  SetControlsEnabled(&Form, true);
  EXPECT_TRUE(Edit->isEnabled());
  EXPECT_TRUE(Check->isEnabled());
  EXPECT_EQ(BaseColor(Edit), ColorToQColor(clWindow));
  EXPECT_EQ(BaseColor(Combo), ColorToQColor(clWindow));
}

TEST(OrdinalCombo, EntriesCarryTheirOrdinalAndSelectByIt) {
  QComboBox Combo;
  FillOrdinalCombo(&Combo, SBackgroundDisplayTypes);
  ASSERT_EQ(Combo.count(), 10);
  // The ordinal equals the position in the list. A missing value would read as 0 and pass for
  // entry 0, so the nine other entries carry the proof.
  for (int I = 0; I < Combo.count(); ++I) EXPECT_EQ(Combo.itemData(I).toInt(), I);
  SelectOrdinal(&Combo, dtCenter);
  EXPECT_EQ(Combo.currentText(), "Center");
  EXPECT_EQ(SelectedOrdinal(&Combo), dtCenter);
  // The ordinals run from 0 to 9, so 42 matches nothing. The selection made above must be dropped
  // rather than kept, which the -1 shows.
  SelectOrdinal(&Combo, 42);
  EXPECT_EQ(SelectedOrdinal(&Combo), -1) << "no entry carries the ordinal";
}

TEST(PictureView, ShowsThePictureItOwns) {
  TqdPictureView View;
  EXPECT_FALSE(View.HasGraphic());
  TBitmap Bitmap(6, 4);
  Bitmap.GetCanvas()->GetBrush()->SetColor(clRed);
  Bitmap.GetCanvas()->FillRect(Rect(0, 0, 6, 4));
  View.GetPicture()->Assign(&Bitmap);
  // Each Assign here is followed by PictureChanged before the view is asked about its picture.
  View.PictureChanged();
  ASSERT_TRUE(View.HasGraphic());
  EXPECT_EQ(View.GetImage().size(), QSize(6, 4));
  EXPECT_EQ(QColor(View.GetImage().pixel(3, 2)), QColor(Qt::red));
  View.GetPicture()->Assign(nullptr);
  View.PictureChanged();
  EXPECT_FALSE(View.HasGraphic());
}

TEST(Colors, SystemColoursResolveAndQtColoursRoundTrip) {
  EXPECT_EQ(ColorToQColor(clWindow), QColor(255, 255, 255));
  EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
  // RGB packs red into the lowest byte, giving 0x030201, while a QRgb holds red above green and
  // blue. Three different components make a swapped order visible.
  EXPECT_EQ(QColorToColor(QColor(1, 2, 3)), static_cast<TColor>(RGB(1, 2, 3)));
}
