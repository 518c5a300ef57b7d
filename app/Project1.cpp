// The main program: one window whose button composes the two posters.
#include "Forms.h"
#include "Unit1.h"

int main(int argc, char** argv) {
  TApplication App(argc, argv);
  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(Form1);
  return Application->Run();
}
