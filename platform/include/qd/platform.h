// The whole platform layer: the services of the desktop platform that the engine is written
// against, provided over Qt and libjpeg.
#pragma once

#include <qd/classes.h>
#include <qd/devicecontext.h>
#include <qd/gdi.h>
#include <qd/graphics.h>
#include <qd/jpeg.h>
#include <qd/metafile.h>
#include <qd/pngwriter.h>
#include <qd/resourcelimits.h>
#include <qd/richedit.h>
#include <qd/screen.h>
#include <qd/screendc.h>
#include <qd/shell.h>
#include <qd/sysutils.h>
#include <qd/types.h>
