// The entry point of qdposter's setup module (see setupmodule.h).
#include <qd/qdDialogs.h>
#include "setupmodule.h"

extern "C" void qdposterInstallSetupDialogs() { qdInstallSetupDialogs(); }
