// The calls that make device contexts: the screen's shared measuring context and memory
// contexts, both raster contexts (rasterdc.h). Every other call on a context is in gdi.h.
#pragma once

#include <qd/gdi.h>

// The screen's device context (Window 0 only): a measuring context at Screen.PixelsPerInch.
HDC GetDC(void* Window);
int ReleaseDC(void* Window, HDC DC);
// A memory device context with a 1 x 1 monochrome bitmap selected, as on the platform.
HDC CreateCompatibleDC(HDC DC);
BOOL DeleteDC(HDC DC);
