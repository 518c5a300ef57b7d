/*
 * Holds the resolution and the factor computed from it, which must be defined in that order.
 */
#include <qd/qdConsts3.h>

#include <qd/screen.h>

namespace {
const int32_t GPixelsPerInch = Screen->GetPixelsPerInch();
const double GPointsToPixels = GPixelsPerInch / 72.0;
}  // namespace

const int32_t& CPixelsPerInch = GPixelsPerInch;
const double& CPointsToPixels = GPointsToPixels;
