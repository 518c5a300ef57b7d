// The value types and enumerations of the document engine: points, the engine's status,
// capabilities and item kinds, bands and reference points, alignments, backgrounds, image
// formats, text effects, shapes and paths.
#pragma once

#include <cstdint>
#include <vector>

#include <qd/qdDocConsts.h>
#include <qd/types.h>

struct TqdPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TqdPoint&, const TqdPoint&) = default;
};
using TqdPoints = std::vector<TqdPoint>;

TqdPoint qdPoint(double X, double Y);

enum TqdEngineStatus { esNone, esStarted, esFinished, esCancelled, esError };

enum TqdCapabilityKind {
  ckText, ckImage, ckShape, ckHeader, ckFooter, ckWatermark, ckStamp, ckImageStretch,
  ckImageFrame, ckInputRes
};
using TqdCapabilities = TSet<TqdCapabilityKind>;

enum TqdItemsToRenderKind { irText, irImage, irShape };
using TqdItemsToRender = TSet<TqdItemsToRenderKind>;

enum TqdReferencePoint { rpPage, rpMargin, rpBand };
enum TqdBandType { btContent, btHeader, btFooter, btWatermark, btStamp };

enum TqdHAlignment { haLeft, haRight, haCenter, haJustify, haGeneral };
enum TqdVAlignment { vaTop, vaCenter, vaBottom };

enum TqdBackgroundDisplayType {
  dtTile, dtTopLeft, dtTopCenter, dtTopRight, dtCenterLeft, dtCenter, dtCenterRight,
  dtBottomLeft, dtBottomCenter, dtBottomRight
};

enum TqdOutputImageFormat { ifBMP, ifJPEG, ifGIF, ifPNG, ifMetafile, ifCCITT3, ifCCITT4 };

enum TqdTextRenderMode { trmFill, trmStroke, trmFillStroke };
enum TqdTextRise { trNormal, trSuperscript, trSubscript };

enum TqdShapeType : uint8_t {
  stLine, stRectangle, stRoundRect, stEllipse, stPolygon, stPolyLine, stArc, stChord, stPie,
  stPolyBezier
};
enum TqdPenJoinStyle : uint8_t { pjsNone, pjsBevel, pjsMiter, pjsRound };
enum TqdPenCapStyle : uint8_t { pcsNone, pcsRound, pcsSquare, pcsFlat };
// How an open shape meets the current position of the drawing it came from: a figure of its
// own that leaves the current position alone (the shape calls, polylines and Bézier chains of a
// metafile), drawn from the current position after a move to it, which starts a new figure
// there, or drawn on from the current position, continuing the figure that ends there. The last
// two leave the current position at the shape's last point.
enum TqdFigureLink : uint8_t { flOwnFigure, flAfterMove, flContinued };

enum TqdPathOperation : uint8_t {
  poBeginPath, poEndPath, poCloseFigure, poAbortPath, poFillPath, poStrokeAndFillPath,
  poStrokePath, poSelectClipPath
};

// The platform's printer orientation and reading order, as the settings and text items keep
// them.
enum TPrinterOrientation { poPortrait, poLandscape };
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
