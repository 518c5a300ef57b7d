// The setup dialogs of the engine family (Qt Widgets): the document and graphics dialogs, the
// dialog of the JPEG, PNG and PDF engines and the preview window, and the call that makes
// engines show them.
#pragma once

#include <qd/qdDocumentDlg.h>
#include <qd/qdGraphicsDlg.h>
#include <qd/qdImgPrvwDlg.h>
#include <qd/qdJPEGEngineDlg.h>

// Makes the JPEG, PNG and PDF engines show their setup dialog (ShowSetupModal) and makes sure a
// widget application exists, creating one when the program has none yet. Call it at program
// start, before any engine is used: a program that has already made a QGuiApplication without
// widgets cannot show dialogs, and the call raises Exception then. Until it is called, engines
// show no dialog and proceed as if OK had been chosen.
void qdInstallSetupDialogs();
