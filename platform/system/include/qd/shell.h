// The shell: opening a file in the desktop's default application. Tests and headless tools
// replace the open call with a hook, so nothing is ever opened by them.
#pragma once

#include <functional>
#include <string>

constexpr int SW_SHOWNORMAL = 1;

// Opens File with the verb (only "Open" is supported) through the desktop's default viewer,
// without waiting. Returns a value greater than 32 on success, as on the platform; a failure is
// reported by the return value only: 2 when the file does not exist, 31 otherwise. A relative
// File is taken from Directory when one is given. Without a hook, nothing is opened where no
// display is reachable (neither DISPLAY nor WAYLAND_DISPLAY, or the offscreen platform): 31.
intptr_t ShellExecuteW(void* Window, const char16_t* Operation, const char16_t* File,
                       const char16_t* Parameters, const char16_t* Directory, int ShowCmd);

// Replaces the open call: the hook gets the verb and the file; an empty hook restores the
// desktop's viewer. Returns the hook that was in place.
using TShellOpenHook = std::function<bool(const std::u16string& Verb, const std::u16string& File)>;
TShellOpenHook SetShellOpenHook(TShellOpenHook Hook);
