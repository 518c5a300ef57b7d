// qdposter's setup dialogs live in a module next to the program (qdposter-setup.so), so that a
// run without --setup never loads QtWidgets; this loads the module and installs its dialogs.
#pragma once

// The module's entry point: installs the setup dialogs (qdInstallSetupDialogs).
extern "C" void qdposterInstallSetupDialogs();

// Loads the module from the program's own folder (or the installed module folder) and calls its entry point; raises
// std::runtime_error with the loader's message when the module cannot be loaded.
void LoadSetupDialogs();
