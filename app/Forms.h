// The platform's application object as this program uses it: start-up, the main form, the
// message loop, and the default exception handler that shows an error's message in a message
// box and lets the program go on.
#pragma once

#include <QApplication>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication();

  void Initialize() {}
  // Whether the main form has the task bar button; every top-level window has one here.
  void SetMainFormOnTaskBar(bool Value) { FMainFormOnTaskBar = Value; }
  bool GetMainFormOnTaskBar() const { return FMainFormOnTaskBar; }
  // Creates a form of class T, stores it in Reference and, for the first form, makes it the
  // main form. The application owns the forms.
  template <typename T>
  void CreateForm(T*& Reference) {
    auto Form = std::make_unique<T>();
    Reference = Form.get();
    if (FMainForm == nullptr) FMainForm = Form.get();
    FForms.push_back(std::move(Form));
  }
  QWidget* GetMainForm() const { return FMainForm; }
  // Shows the main form and runs the message loop until it is closed; returns the exit code.
  int Run();
  // Runs an event handler; an exception it raises goes to HandleException.
  void Dispatch(const std::function<void()>& Handler);
  // The default exception handler: a message box with the error's message.
  void HandleException(const std::exception& E);
  // Replaces the message box, for tests; an empty handler restores it.
  void SetOnShowException(std::function<void(const std::u16string& Message)> Value) {
    FOnShowException = std::move(Value);
  }

 private:
  QApplication FQtApplication;
  std::vector<std::unique_ptr<QWidget>> FForms;
  QWidget* FMainForm = nullptr;
  bool FMainFormOnTaskBar = false;
  std::function<void(const std::u16string&)> FOnShowException;
};

// The one application object, from the start of the program to its end.
extern TApplication* Application;
