// Helpers of the dialog tests: the widget application they run in (made once, offscreen, before
// any test) and a way to act on a modal window once it is up, while the code under test waits in
// its modal loop.
#pragma once

#include <QApplication>
#include <QWidget>
#include <functional>
#include <memory>

#include <qd/qdJPEGEng.h>

namespace qdtest {

// Runs Action on the next modal window that appears above the one active now.
void WhenModal(std::function<void(QWidget* Modal)> Action);

// Closes the next message box that comes up, keeping its text in AText (which must outlive the
// wait); a window of another kind is closed too and fails the test.
void CloseMessageWhenShown(QString& AText);

// A JPEG engine for pages of Width x Height pixels that shows its setup dialog and opens nothing.
std::unique_ptr<TqdJPEGEngine> MakeDialogEngine(double Width = 40, double Height = 30);

}  // namespace qdtest
