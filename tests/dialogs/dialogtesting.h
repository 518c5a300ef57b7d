// Helpers of the dialog tests: the widget application they run in (made once, offscreen, before
// any test) and a way to act on a modal window once it is up, while the code under test waits in
// its modal loop.
#pragma once

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include <qd/qdJPEGEngineDlg.h>

namespace qdtest {

// Runs Action on the next modal window that appears above the one active now.
void WhenModal(std::function<void(QWidget* Modal)> Action);

// Closes the next message box that comes up, keeping its text in AText (which must outlive the
// wait); a window of another kind is closed too and fails the test.
void CloseMessageWhenShown(QString& AText);

// Runs AAction on the setup dialog of the file engines once BeginDoc has shown it; another
// window is closed and fails the test.
void WhenSetupDialogShown(std::function<void(TqdJPEGEngineDlg*)> AAction);

// Makes AEngine draw pages of Width x Height pixels, show its setup dialog and open nothing.
void PrepareDialogEngine(TqdCustomGraphicsEngine* AEngine, double Width = 40, double Height = 30);
// Begins a document on AEngine, whose setup dialog is to be cancelled, and checks that the
// document was cancelled: not started, and no file in AFolder after drawing and EndDoc.
void ExpectCancelledDocument(TqdCustomGraphicsEngine* AEngine, const std::filesystem::path& AFolder);
// A JPEG engine prepared so.
std::unique_ptr<TqdJPEGEngine> MakeDialogEngine(double Width = 40, double Height = 30);

}  // namespace qdtest
