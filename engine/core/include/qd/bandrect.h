// The band rectangle: where, in native page coordinates, the items of the band being recorded
// are placed, for each reference point and band.
#pragma once

#include <qd/doctypes.h>
#include <qd/qdUtils3.h>
#include <qd/settings.h>

// The rectangle of ABandType on a page with the settings APage (read in native units). With
// rpBand every edge is scaled by AScale, the vertical input resolution over the screen's.
TqdRect qdCalculateBandRect(TqdPageSettings* APage, TqdReferencePoint AReferencePoint,
                            TqdBandType ABandType, double AScale);
