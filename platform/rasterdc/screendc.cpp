// The screen's shared context and memory contexts, handed out and taken back.
#include <qd/screendc.h>

#include <qd/devicecontext.h>
#include <qd/rasterdc.h>

namespace {

// Users of the screen's shared context between GetDC and ReleaseDC; the last release brings
// it back to its initial state, so one user's selections do not leak into the next.
int ScreenUsers = 0;

}  // namespace

HDC GetDC(void* Window) {
  if (Window != nullptr) return nullptr;
  ++ScreenUsers;
  return ScreenDC();
}

int ReleaseDC(void* Window, HDC DC) {
  if (Window != nullptr || DC == nullptr || DC != ScreenDC() || ScreenUsers == 0) return 0;
  if (--ScreenUsers == 0) DC->ResetState();
  return 1;
}

HDC CreateCompatibleDC(HDC DC) {
  return new TMemoryDC(DC != nullptr ? DC->LogPixels() : ScreenDC()->LogPixels());
}

BOOL DeleteDC(HDC DC) {
  if (DC == nullptr || DC == ScreenDC()) return FALSE;
  delete DC;
  return TRUE;
}
