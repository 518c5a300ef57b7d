// The poster job of the program: two posters composed from one photograph and written as JPEG
// (or PNG, or PDF) files through the JPEG (or PNG, or PDF) engine. The window's button and the qdposter tool both run it.
#pragma once

#include <functional>
#include <string>

struct TPosterJob {
  // The photograph; a relative name is taken from the current folder.
  std::u16string Photo = u"protest.jpg";
  // Posters written as PNG files (Protest11.png, Protest21.png) instead of JPEG.
  bool PNG = false;
  // Posters written as PDF files (Protest1.pdf, Protest2.pdf: one file per poster) instead of
  // JPEG; takes precedence over PNG.
  bool PDF = false;
  // Folder that receives Protest11.jpg and Protest21.jpg, with a trailing '/'; empty: the
  // current folder.
  std::u16string OutputFolder;
  // Whether the first file of each poster is opened with the shell right after it is written.
  bool OpenAfterCreate = true;
  // Whether the engine's setup dialog is shown before each poster; a poster whose dialog
  // is cancelled is not written. The program needs a widget application and the dialogs
  // installed (qdInstallSetupDialogs) for it to appear.
  bool ShowSetupDialog = false;
  // Told the name of each file once it is written; may be empty.
  std::function<void(const std::u16string& FileName)> OnFileWritten;
  // Told what is wrong with a photograph that is damaged where the posters show it but can be
  // drawn as far as it reads (a datastream that ends early or holds corrupt data), before any
  // poster is made; damage below the part the posters show does not touch them and is not read.
  // May be empty.
  std::function<void(const std::u16string& Warning)> OnWarning;
  // Whether such a warning fails the job instead: EInvalidGraphic with the warning's text, and
  // no poster written.
  bool Strict = false;
};

// Loads the photograph, decodes the part the posters show and writes both posters, overwriting
// earlier ones. A photograph that is missing, not a JPEG or beyond the limits on images and
// files raises the platform's file, image or resource error before any engine is made or any
// file written; a poster file that cannot be written raises EFileCreateError, and a failure on
// the second poster leaves the first one in place.
void MakeProtestPosters(const TPosterJob& AJob);
