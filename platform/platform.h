// The whole platform layer: the services of the desktop platform that the engine is written
// against, provided over Qt and libjpeg.
#pragma once

#include "classes.h"
#include "devicecontext.h"
#include "gdi.h"
#include "graphics.h"
#include "jpeg.h"
#include "metafile.h"
#include "pngwriter.h"
#include "resourcelimits.h"
#include "richedit.h"
#include "screen.h"
#include "shell.h"
#include "sysutils.h"
#include "types.h"
