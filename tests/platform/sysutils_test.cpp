/*
 * Checks the text, number, file name and file helpers, and the exceptions they raise. Conversions
 * are tested in pairs of accepted and refused input, and refused input must give the exact message
 * with the text quoted. The file tests work in temporary folders and run as a sequence in which
 * each step relies on the files left by the one before. File names are held as UTF-16 but must
 * lead back to the same bytes on disk, even where those are not UTF-8.
 */
#include <qd/sysutils.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// E is named by the caller and F is deduced. An exception of another type passes through and fails
// the test in gtest; no exception at all is recorded as a failure here.
template <typename E, typename F>
std::u16string MessageOf(F Call) {
  try {
    Call();
  } catch (const E& Error) {
    return Error.Message();
  }
  ADD_FAILURE() << "no exception";
  return u"";
}

}  // namespace

TEST(Exception, KeepsMessageAndGivesUtf8) {
  EConvertError Error(u"Gr\u00f6\u00dfe \u20ac");
  EXPECT_EQ(Error.Message(), u"Gr\u00f6\u00dfe \u20ac");
  // The literal is split before the "e", which would otherwise be read as one more hex digit of
  // the escape.
  EXPECT_STREQ(Error.what(), "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac");
  EXPECT_STREQ(Error.ClassName(), "EConvertError");
  Error.SetMessage(u"other");
  // The UTF-8 text must follow the new message and not stay at the one given first.
  EXPECT_STREQ(Error.what(), "other");
  // The reference keeps the temporary alive, and the name must be that of the real type even when
  // asked through the base.
  const Exception& Base = EFCreateError(u"x");
  EXPECT_STREQ(Base.ClassName(), "EFCreateError");
}

TEST(Exception, RaiseErrorThrowsTheDynamicType) {
  // The error is caught here by two of its base types, so handlers for a whole family of errors
  // work.
  EXPECT_THROW(RaiseError(EFOpenError(u"x")), EFileStreamError);
  EXPECT_THROW(RaiseError(EFOpenError(u"x")), EStreamError);
}

TEST(StrToInt, AcceptsDecimalIntegersWithBlanksAround) {
  const struct {
    const char16_t* Text;
    int32_t Value;
  } Cases[] = {{u"0", 0},           {u"42", 42},          {u" -17 ", -17},  {u"+5", 5},
               {u"007", 7},         {u"2147483647", INT32_MAX}, {u"-2147483648", INT32_MIN}};
  for (const auto& C : Cases) EXPECT_EQ(StrToInt(C.Text), C.Value) << WideToUtf8(C.Text);
}

TEST(StrToInt, RejectsOtherTextWithThePlatformMessage) {
  for (const char16_t* Text : {u"", u"  ", u"1.5", u"12a", u"a1", u"2147483648", u"--1", u"+-1", u"1 2", u"\uff11"}) {
    int32_t Value = 99;
    EXPECT_FALSE(TryStrToInt(Text, Value)) << WideToUtf8(Text);
    // A failed conversion leaves the caller's variable as it was.
    EXPECT_EQ(Value, 99);
    // The message quotes the text untrimmed, so two blanks appear as two blanks between the
    // quotes.
    EXPECT_EQ(MessageOf<EConvertError>([&] { StrToInt(Text); }),
              u"'" + std::u16string(Text) + u"' is not a valid integer value");
  }
}

TEST(StrToFloat, ReadsDecimalPointNumbersAndRejectsTheRest) {
  EXPECT_DOUBLE_EQ(StrToFloat(u"1.5"), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat(u" -0.25 "), -0.25);
  EXPECT_DOUBLE_EQ(StrToFloat(u"1e3"), 1000.0);
  EXPECT_DOUBLE_EQ(StrToFloat(u".5"), 0.5);
  EXPECT_DOUBLE_EQ(StrToFloat(u"+2."), 2.0);
  // Words such as "nan" and "inf" and hex numbers are refused although the C library's strtod
  // reads them. The comma is no decimal sign here.
  for (const char16_t* Text : {u"", u"1,5", u"nan", u"inf", u"1e", u".", u"0x10", u"1.5x"})
    EXPECT_EQ(MessageOf<EConvertError>([&] { StrToFloat(Text); }),
              u"'" + std::u16string(Text) + u"' is not a valid floating point value");
}

TEST(FloatToStr, UsesFifteenSignificantDigitsInTheGeneralFormat) {
  // Plain notation lasts up to 15 digits before the point, so 123456789012345 is written out but
  // 1e15, with 16, becomes "1E15". On the small side 0.0001 is still plain and 0.00001 turns to
  // "1E-5", with no zeros padding the exponent.
  const struct {
    double Value;
    const char16_t* Text;
  } Cases[] = {{0, u"0"},          {1.5, u"1.5"},        {-2, u"-2"},
               {0.1, u"0.1"},      {1.0 / 3, u"0.333333333333333"},
               {123456789012345.0, u"123456789012345"}, {1e15, u"1E15"},
               {1e20, u"1E20"},    {0.0001, u"0.0001"}, {0.00001, u"1E-5"},
               {1.5e-6, u"1.5E-6"}, {100, u"100"},  {0.00012, u"0.00012"}};
  for (const auto& C : Cases) EXPECT_EQ(FloatToStr(C.Value), C.Text) << C.Value;
}

TEST(StringHelpers, SameTextAndUpperCaseFoldOnlyAsciiLetters) {
  EXPECT_TRUE(SameText(u"Page ABC", u"page abc"));
  // These are the small and capital form of the same letter, which count as different because
  // folding stops at ASCII.
  EXPECT_FALSE(SameText(u"\u00e4", u"\u00c4"));
  EXPECT_FALSE(SameText(u"abc", u"abcd"));
  EXPECT_EQ(UpperCase(u"abc \u00e4\u00df"), u"ABC \u00e4\u00df");
  EXPECT_EQ(LowerCase(u"ABC \u00c4"), u"abc \u00c4");
}

TEST(StringHelpers, AnsiUpperCaseMapsAllScriptsAndKeepsTheLength) {
  // Unlike UpperCase above, this maps Latin letters with marks, Greek and Cyrillic.
  EXPECT_EQ(AnsiUpperCase(u"abc \u00e4\u00f6\u00fc \u03b1\u03b2 \u0436"), u"ABC \u00c4\u00d6\u00dc \u0391\u0392 \u0416");
  EXPECT_EQ(AnsiLowerCase(u"\u00c4\u0416X"), u"\u00e4\u0436x");
  // Sharp s has no one-character upper case: it stays, so positions stay where they were.
  EXPECT_EQ(AnsiUpperCase(u"stra\u00dfe").size(), 6u);
  // A character outside the BMP (Deseret small long I) maps through its surrogate pair.
  EXPECT_EQ(AnsiUpperCase(u"\U00010428"), u"\U00010400");
  // A lone surrogate is kept as it is.
  const std::u16string Lone(1, static_cast<char16_t>(0xD800));
  EXPECT_EQ(AnsiUpperCase(Lone), Lone);
}

TEST(StringHelpers, TrimAndPos) {
  // Trim also takes off control characters such as \x01 at either end; the blank inside stays.
  EXPECT_EQ(Trim(u" \t\r\n x y \x01"), u"x y");
  EXPECT_EQ(Trim(u"   "), u"");
  // Positions count from 1 and the first match wins: "ab" starts at the third character. That
  // leaves 0 free to mean no match, which is also the answer for an empty search text.
  EXPECT_EQ(Pos(u"ab", u"xxabab"), 3);
  EXPECT_EQ(Pos(u"q", u"abc"), 0);
  EXPECT_EQ(Pos(u"", u"abc"), 0);
}

TEST(FileNames, ExtensionPathAndNameOfTheLastComponent) {
  // The extension starts at the last dot, but only within the part after the last slash, so
  // "a.b/Report" has none. The path keeps its slash, which means path and file name joined give
  // the full name again.
  const struct {
    const char16_t* Name;
    const char16_t* Ext;
    const char16_t* Path;
    const char16_t* File;
  } Cases[] = {
      {u"/tmp/Report.jpg", u".jpg", u"/tmp/", u"Report.jpg"},
      {u"Report", u"", u"", u"Report"},
      {u"a.b/Report", u"", u"a.b/", u"Report"},
      {u"a/b.tar.gz", u".gz", u"a/", u"b.tar.gz"},
      {u"trailing.", u".", u"", u"trailing."},
      {u"dir/", u"", u"dir/", u""},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ExtractFileExt(C.Name), C.Ext);
    EXPECT_EQ(ExtractFilePath(C.Name), C.Path);
    EXPECT_EQ(ExtractFileName(C.Name), C.File);
  }
  // An empty extension removes the old one. A dot in the folder is left alone, and of several
  // extensions just the last is replaced.
  EXPECT_EQ(ChangeFileExt(u"Poster.JPG", u""), u"Poster");
  EXPECT_EQ(ChangeFileExt(u"dir.x/Poster", u".jpg"), u"dir.x/Poster.jpg");
  EXPECT_EQ(ChangeFileExt(u"a.b.c", u".d"), u"a.b.d");
}

TEST(Files, ExistDeleteRenameAndExpand) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const std::u16string Folder = FromQString(Dir.path());
  const std::u16string A = Folder + u"/\u00e4.txt";
  const std::u16string B = Folder + u"/b.txt";
  std::ofstream(WideToUtf8(A)) << "a";
  std::ofstream(WideToUtf8(B)) << "b";

  EXPECT_TRUE(FileExists(A));
  EXPECT_FALSE(FileExists(Folder));
  EXPECT_TRUE(DirectoryExists(Folder));
  EXPECT_FALSE(DirectoryExists(A));
  EXPECT_FALSE(FileExists(u""));

  // Renaming onto an existing file replaces it.
  EXPECT_TRUE(RenameFile(A, B));
  EXPECT_FALSE(FileExists(A));
  std::ifstream In(WideToUtf8(B));
  // The content shows that the file from A took over the name B. In stays open while B is replaced
  // and deleted below, which POSIX systems allow.
  EXPECT_EQ(In.get(), 'a');
  // A is gone after the first rename, so a second one has nothing to move.
  EXPECT_FALSE(RenameFile(A, B));

  // A second name shares the content and outlives the first name's replacement.
  const std::u16string Link = Folder + u"/link.txt";
  EXPECT_TRUE(LinkFile(B, Link));
  // A link is refused when the new name is taken, when the source is missing and when the source
  // is a folder.
  EXPECT_FALSE(LinkFile(B, Link));
  EXPECT_FALSE(LinkFile(A, Folder + u"/none.txt"));
  EXPECT_FALSE(LinkFile(Folder, Folder + u"/folder.txt"));
  std::ofstream(WideToUtf8(A)) << "new";
  EXPECT_TRUE(RenameFile(A, B));
  std::ifstream Kept(WideToUtf8(Link));
  // The rename gave the name B to another file, while Link still leads to the old content "a" and
  // not to "new".
  EXPECT_EQ(Kept.get(), 'a');
  EXPECT_TRUE(DeleteFile(Link));

  EXPECT_TRUE(DeleteFile(B));
  EXPECT_FALSE(DeleteFile(B));

  // The ".." is resolved from the text alone, since no folder x exists here. A relative name is
  // completed with the current folder.
  EXPECT_EQ(ExpandFileName(Folder + u"/x/../y.txt"), Folder + u"/y.txt");
  EXPECT_EQ(ExpandFileName(u"rel.txt"), GetCurrentDir() + u"/rel.txt");
  EXPECT_EQ(GetCurrentDir(), FromQString(QDir::currentPath()));
}

TEST(FileNames, BytesThatAreNotUtf8SurviveTheRoundTrip) {
  struct TCase {
    const char* Bytes;
    std::u16string Name;
  };
  // A byte that is not part of valid UTF-8 becomes the single unit 0xDC00 plus the byte, so 0xE9
  // turns into 0xDCE9. Valid UTF-8 never decodes to a lone surrogate, so these units can be told
  // apart and turned back. Each byte of a bad sequence is kept separately, as the two of \xc0\xaf
  // show.
  const TCase Cases[] = {
      {"plain.jpg", u"plain.jpg"},
      {"gr\xc3\xb6\xc3\x9f" "e.jpg", u"gr\u00f6\u00dfe.jpg"},
      {"\xf0\x9f\x93\xb7", u"\U0001F4F7"},
      {"caf\xe9.jpg", u"caf\xdce9.jpg"},             // Latin-1, not UTF-8
      {"\xc0\xaf", u"\xdcc0\xdcaf"},                 // an overlong slash
      {"\xed\xa0\x80", u"\xdced\xdca0\xdc80"},       // an encoded surrogate
      {"\xe2\x82", u"\xdce2\xdc82"},                 // a sequence cut short
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Bytes);
    EXPECT_EQ(FileNameFromBytes(Case.Bytes), Case.Name);
    // The way back must give the same bytes, or a file listed under such a name could not be
    // opened.
    EXPECT_EQ(FileNameToBytes(Case.Name), Case.Bytes);
  }
}

TEST(Files, ANameThatIsNotUtf8OpensAsItIs) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const std::string Bytes = Dir.path().toStdString() + "/caf\xe9.txt";
  // The file is made from the raw bytes, so the helpers meet a name they did not produce
  // themselves.
  std::ofstream(Bytes) << "latin";
  const std::u16string Name = FileNameFromBytes(Bytes);
  EXPECT_TRUE(FileExists(Name));
  const std::u16string Other = FileNameFromBytes(Dir.path().toStdString() + "/\xff.txt");
  EXPECT_TRUE(RenameFile(Name, Other));
  // Looks for the new name by its bytes, which proves that the rename put the single byte 0xFF on
  // disk and not an encoded surrogate.
  EXPECT_TRUE(std::ifstream(Dir.path().toStdString() + "/\xff.txt").good());
  EXPECT_TRUE(DeleteFile(Other));
  EXPECT_FALSE(FileExists(Other));
}
