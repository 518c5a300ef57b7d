// Support of the tests that draw played metafiles: the page the import and the graphics engine
// make of a metafile, and the same metafile played straight onto a bitmap by the player, both
// checked by what they show.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "gfxtesting.h"
#include "metafile_testing.h"

// The metafile's page through the import and the graphics engine, and the metafile played onto
// a bitmap of the same size (Side x Side pixels), each checked by Check.
inline void CheckImportedAndPlayed(TMetafile* Metafile, int Side,
                                   const std::function<void(const QImage&)>& Check) {
  TCapturingEngine Engine(Side, Side);
  const QImage Imported = Engine.Render([&] { Engine.PlayMetafile(Metafile); });
  TBitmap Played(Side, Side);
  Played.SetPixelFormat(pf24bit);
  Played.GetCanvas()->StretchDraw(Rect(0, 0, Side, Side), Metafile);
  {
    SCOPED_TRACE("imported");
    Check(Imported);
  }
  SCOPED_TRACE("played");
  Check(Played.Image());
}
