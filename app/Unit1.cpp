#include "Unit1.h"

#include <QFont>

#include <qd/fonts.h>
#include <qd/screen.h>
#include <qd/types.h>
#include "Forms.h"
#include "Posters.h"

TForm1* Form1 = nullptr;

namespace {

// The form was designed at 96 pixels per inch; the platform scales it to the screen's.
int Scaled(int Value) { return Value * Screen->GetPixelsPerInch() / 96; }

}  // namespace

TForm1::TForm1() : Button1(new QPushButton(this)) {
  setWindowTitle(QStringLiteral("Dynamische Bilderzeugung"));
  resize(Scaled(297), Scaled(84));
  const COLORREF Face = ColorToRGB(clBtnFace);
  QPalette Colours = palette();
  Colours.setColor(QPalette::Window, QColor(GetRValue(Face), GetGValue(Face), GetBValue(Face)));
  setPalette(Colours);
  setAutoFillBackground(true);
  // "Tahoma", height -11: an 11-pixel character height at 96 pixels per inch.
  QFont Font(ResolveFamilyName(QStringLiteral("Tahoma")));
  Font.setPixelSize(Scaled(11));
  setFont(Font);

  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setText(QStringLiteral("Hier klicken!"));
  Button1->setGeometry(Scaled(8), Scaled(8), Scaled(281), Scaled(68));
  Button1->setFocus();
  QObject::connect(Button1, &QPushButton::clicked, this,
                   [this] { Application->Dispatch([this] { Button1Click(nullptr); }); });
}

void TForm1::Button1Click(TObject* Sender) { MakeProtestPosters(TPosterJob()); }
