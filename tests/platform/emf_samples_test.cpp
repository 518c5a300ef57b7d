// Every enhanced metafile of the shared sample folder (made by other programs, some corrupted on
// purpose) loads, walks and plays onto a bitmap, or is refused with the platform's clear error.
#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>

#include <qd/classes.h>
#include <qd/graphics.h>
#include <qd/metafile.h>

namespace {

int CountRecord(HDC, HANDLETABLE*, const ENHMETARECORD*, int, intptr_t Data) {
  ++*reinterpret_cast<int*>(Data);
  return 1;
}

}  // namespace

TEST(EmfSamples, EveryFileLoadsWalksAndPlaysOrIsRefusedClearly) {
  const char* Shared = std::getenv("QD_SHARED");
  const QDir Folder(QString::fromUtf8(Shared ? Shared : "") + "/emf-samples");
  if (Shared == nullptr || !Folder.exists()) GTEST_SKIP() << "no sample folder";
  const QStringList Files = Folder.entryList({"*.emf"}, QDir::Files, QDir::Name);
  ASSERT_FALSE(Files.isEmpty());
  int Played = 0, Refused = 0;
  for (const QString& Name : Files) {
    SCOPED_TRACE(Name.toStdString());
    TMetafile M;
    try {
      M.LoadFromFile(FromQString(Folder.filePath(Name)));
      int Records = 0;
      EnumEnhMetaFile(nullptr, M.GetHandle(), CountRecord, reinterpret_cast<intptr_t>(&Records), nullptr);
      EXPECT_GE(Records, 2);
      TBitmap B(160, 120);
      B.GetCanvas()->StretchDraw(Rect(0, 0, 160, 120), &M);
      ++Played;
    } catch (const EInvalidGraphic& E) {
      // A refusal says what is wrong and, for a record, where.
      const std::string Why = E.what();
      EXPECT_TRUE(Why.find("Metafile is not valid: ") == 0 || Why.find("Invalid metafile record ") == 0) << Why;
      ++Refused;
    }
  }
  RecordProperty("played", Played);
  RecordProperty("refused", Refused);
  EXPECT_GT(Played, Refused);
}
