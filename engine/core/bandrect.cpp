/*
 * Turns a page's size, margins and header and footer heights into a rectangle, applying the scale
 * to band rectangles but returning the page and margin rectangles unscaled.
 */
#include <qd/bandrect.h>

TqdRect qdCalculateBandRect(TqdPageSettings* APage, TqdReferencePoint AReferencePoint,
                            TqdBandType ABandType, double AScale) {
  const double W = APage->GetWidth(), H = APage->GetHeight();
  const double L = APage->GetLeftMargin(), T = APage->GetTopMargin();
  const double R = APage->GetRightMargin(), B = APage->GetBottomMargin();
  const double Header = APage->GetHeaderHeight(), Footer = APage->GetFooterHeight();
  switch (AReferencePoint) {
    case rpPage:
      return qdRect(0, 0, W, H);
    case rpMargin:
      return qdRect(L, T, W - R, H - B);
    case rpBand:
      break;
  }
  TqdRect Band;
  switch (ABandType) {
    case btContent:
      // On a page 1000 high with margins of 50, a header of 100 and a footer of 80, content runs
      // from 150 to 870.
      Band = qdRect(L, T + Header, W - R, H - Footer - B);
      break;
    case btHeader:
      Band = qdRect(L, T, W - R, T + Header);
      break;
    case btFooter:
      Band = qdRect(L, H - Footer - B, W - R, H - B);
      break;
    case btWatermark:
    case btStamp:
      Band = qdRect(L, T, W - R, H - B);
      break;
  }
  return qdRect(Band, AScale);
}
