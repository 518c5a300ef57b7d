// Smooth resampling that keeps its recent results: a picture drawn again at the same size and
// place (the same photograph on every page of a report) is resampled once. A result is handed
// out again only for a source whose pixels equal, byte for byte, a copy of those it was made
// from, so that no change to the caller's picture, made through whatever handle, can bring back
// an old rendition.
#pragma once

#include "resample.h"

// Resample(Source, X, Y, Wanted), or its earlier result for the same pixels and arguments. A
// request is kept from the second time its arguments come (a picture drawn once costs only the
// note of its arguments); the kept sources and results together stay within a few tens of MiB.
TResampled ResampleReusing(const QImage& Source, const TResampleAxis& X, const TResampleAxis& Y, const QRect& Wanted);
