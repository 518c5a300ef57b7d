// The screen: its resolution in pixels per inch (96 for the reference display, or the integer
// 48 .. 600 of the environment variable QD_SCREEN_PPI, read once), and the Qt application the
// platform layer draws text through, created on first use when the host program has none.
#pragma once

class TScreen {
 public:
  int GetPixelsPerInch() const;
};

extern TScreen* Screen;

// Makes sure a QGuiApplication exists; when none does and no display is reachable, the
// offscreen platform is chosen so that Qt does not abort the process.
void EnsureGuiApplication();

// Chooses Qt's offscreen platform when no display is reachable and no platform was asked for:
// called before a Qt application object is made, which would otherwise abort the process.
void ChooseOffscreenWithoutDisplay();

// Starts reading fontconfig's configuration and cache of installed fonts (most of what the first
// text costs) on a thread of its own; needs no Qt application, so a program calls it as early as
// it knows it will draw text. Nothing when the process is held to one thread (QD_THREADS=1);
// later calls return at once.
void StartReadingFontConfiguration();

// Starts reading the font configuration and the list of installed fonts (the larger part of the
// first text's cost) on a thread of its own, so that work done meanwhile, such as decoding and
// drawing images, hides it; makes the Qt application first. Nothing when the process is held to
// one thread (QD_THREADS=1); later calls return at once.
void PrepareFontsInBackground();
