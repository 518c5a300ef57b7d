/*
 * Routes Qt's messages through one process-wide handler that takes the program's name from a
 * global.
 */
#include "toolkitmessages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace {

// Holds the caller's pointer, not a copy: the text must outlive the handler's use.
const char* GProgram = "";

void ShowFatalOnly(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
  if (Type == QtFatalMsg) std::fprintf(stderr, "%s: %s\n", GProgram, Message.toLocal8Bit().constData());
}

}  // namespace

void QuietToolkitMessages(const char* Program) {
  GProgram = Program;
  qInstallMessageHandler(ShowFatalOnly);
}
