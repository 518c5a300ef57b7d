// The main form: one window, "Dynamische Bilderzeugung", with one button that writes the two
// posters from protest.jpg in the current folder.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <qd/classes.h>

class TForm1 : public QWidget {
 public:
  TForm1();

  // The button that fills the client area but for an 8-pixel edge; owned by the form.
  QPushButton* Button1;
  // Makes both posters; an error reaches the application's exception handler.
  void Button1Click(TObject* Sender);
};

extern TForm1* Form1;
