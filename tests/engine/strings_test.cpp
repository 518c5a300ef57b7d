// The wide string list and the string helpers of the engine's foundation.
#include <gtest/gtest.h>

#include <memory>

#include <qd/qdClasses3.h>
#include <qd/qdDocUtils.h>
#include <qd/qdUtils3.h>

namespace {

// Copies the list into a vector, so that a whole list is compared at once and printed when it
// differs.
std::vector<std::u16string> Lines(const TWideStrings& L) {
  std::vector<std::u16string> Result;
  for (int32_t I = 0; I < L.Count(); ++I) Result.push_back(L.Get(I));
  return Result;
}

using V = std::vector<std::u16string>;

// Put at Count appends, as with u"b" at index 1. One further or at -1 it is ignored, and Get
// outside the list gives an empty string instead of an error.
TEST(WideStrings, PutAndGetOutsideTheList) {
  TWideStrings L;
  L.Add(u"a");
  L.Put(L.Count(), u"b");
  L.Put(L.Count() + 1, u"x");
  L.Put(-1, u"x");
  EXPECT_EQ(Lines(L), (V{u"a", u"b"}));
  EXPECT_EQ(L.Get(-1), u"");
  EXPECT_EQ(L.Get(L.Count()), u"");
  L.Put(0, u"c");
  EXPECT_EQ(L.Get(0), u"c");
}

TEST(WideStrings, InsertAndDelete) {
  // Valid positions run from 0 to Count: with two entries, 2 appends, while 3 and -1 leave the
  // list unchanged.
  struct Case {
    int32_t Index;
    V Expected;
  } Cases[] = {{0, {u"x", u"a", u"b"}}, {2, {u"a", u"b", u"x"}}, {3, {u"a", u"b"}},
               {-1, {u"a", u"b"}}};
  for (const Case& C : Cases) {
    TWideStrings L;
    L.Add(u"a");
    L.Add(u"b");
    L.Insert(C.Index, u"x");
    EXPECT_EQ(Lines(L), C.Expected) << C.Index;
  }
  TWideStrings L;
  L.Add(u"a");
  L.Delete(1);
  L.Delete(-1);
  EXPECT_EQ(L.Count(), 1);
  L.Delete(0);
  EXPECT_EQ(L.Count(), 0);
}

TEST(WideStrings, Search) {
  TWideStrings L;
  L.Add(u"Alpha");
  L.Add(u"beta");
  L.Add(u"\u00e9t\u00e9");
  EXPECT_EQ(L.IndexOf(u"beta"), 1);
  EXPECT_EQ(L.IndexOf(u"Beta"), -1);
  EXPECT_EQ(L.IndexOfIgnoreCase(u"BETA"), 1);
  EXPECT_EQ(L.IndexOfIgnoreCase(u"alpha"), 0);
  EXPECT_EQ(L.IndexOfIgnoreCase(u"\u00c9T\u00c9"), -1);  // only A to Z fold
}

// CR LF is one break, but LF CR is two: after b the LF ends its line and the CR ends an empty one.
// A break at the end adds no further line, and a null character ends the text.
TEST(WideStrings, SplittingText) {
  struct Case {
    std::u16string Text;
    V Expected;
  } Cases[] = {
      {u"a\r\nb\n\rc\r\n", {u"a", u"b", u"", u"c"}},
      {u"", {}},
      {u"one", {u"one"}},
      {u"a\rb", {u"a", u"b"}},
      {u"a\n\nb", {u"a", u"", u"b"}},
      {std::u16string(u"a\0b", 3), {u"a"}},
  };
  for (const Case& C : Cases) {
    TWideStrings L;
    // An entry from before, which SetTextStr must replace and not add to.
    L.Add(u"old");
    L.SetTextStr(C.Text);
    EXPECT_EQ(Lines(L), C.Expected);
  }
}

TEST(WideStrings, LoadFromStreamReadsUtf16LittleEndian) {
  TMemoryStream Stream;
  const Byte Bytes[] = {'x', 0, 'y', 0, 13, 0, 10, 0, 0xE9, 0, 'z'};  // odd last byte dropped
  Stream.WriteBuffer(Bytes, sizeof Bytes);
  // Reading starts at the stream's position, here after the two bytes of x. Of the 9 bytes left, 8
  // make y, CR, LF and U+00E9.
  Stream.SetPosition(2);
  TWideStrings L;
  L.LoadFromStream(&Stream);
  EXPECT_EQ(Lines(L), (V{u"y", u"\u00e9"}));
}

// Offsets and results count from 1, and 0 means not found. From offset 2 the match at 1 is passed
// over and 3 is returned; an empty search text or an offset past the end gives 0.
TEST(StringHelpers, PosEx) {
  struct Case {
    std::u16string Sub, S;
    uint32_t Offset;
    int32_t Expected;
  } Cases[] = {{u"ab", u"abab", 1, 1}, {u"ab", u"abab", 2, 3}, {u"ab", u"abab", 4, 0},
               {u"", u"abab", 1, 0},   {u"b", u"abab", 9, 0},  {u"abc", u"ab", 1, 0}};
  for (const Case& C : Cases) EXPECT_EQ(PosEx(C.Sub, C.S, C.Offset), C.Expected);
}

// Matches are taken from the left without overlap: in "aaa" the first two letters become b and the
// last one stays. An empty search text changes nothing.
TEST(StringHelpers, ReplaceStringIgnoresCase) {
  struct Case {
    std::u16string S, Old, New, Expected;
  } Cases[] = {
      {u"Page ABC", u"abc", u"3", u"Page 3"},
      {u"aaa", u"aa", u"b", u"ba"},
      {u"text", u"", u"x", u"text"},
      {u"", u"a", u"b", u""},
      {u"<%page%> of <%PAGE%>", u"<%Page%>", u"2", u"2 of 2"},
      {u"xyz", u"q", u"r", u"xyz"},
  };
  for (const Case& C : Cases) EXPECT_EQ(ReplaceString(C.S, C.Old, C.New), C.Expected);
}

TEST(StringHelpers, ReverseAndLineEnds) {
  EXPECT_EQ(ReverseString(u"abc"), u"cba");
  EXPECT_EQ(ReverseString(u""), u"");
  // One CR LF is removed, not all of them, and a lone CR or LF at the end stays.
  EXPECT_EQ(RemoveTerminalCRLF("x\r\n\r\n"), "x\r\n");
  EXPECT_EQ(RemoveTerminalCRLF("\r\n"), "");
  EXPECT_EQ(RemoveTerminalCRLF("x\n"), "x\n");
  EXPECT_EQ(RemoveTerminalCRLF("x\r"), "x\r");
  EXPECT_EQ(RemoveTerminalCRLF("\n"), "\n");
}

TEST(StringHelpers, InOpSet) {
  EXPECT_TRUE(InOpSet(u'5', "0123456789"));
  EXPECT_FALSE(InOpSet(u'a', "0123456789"));
  // The set holds bytes. Where char is signed, 0xE9 is negative, so it has to be compared as
  // unsigned to match U+00E9.
  EXPECT_TRUE(InOpSet(u'\u00e9', "\xe9"));
  EXPECT_FALSE(InOpSet(u'\u0165', "e"));  // 0x165 is above 255, even though 0x65 is 'e'
}

TEST(StringHelpers, FreeAndNilEmptiesTheOwnerFirst) {
  struct TWatch {
    std::unique_ptr<TWatch>* Owner;
    bool* SawEmpty;
    // The destructor records whether the owner is already empty while its object is being
    // destroyed, which is the order FreeAndNil has to keep.
    ~TWatch() { *SawEmpty = (*Owner == nullptr); }
  };
  // Declared before Owner, so it outlives the object that writes to it.
  bool SawEmpty = false;
  std::unique_ptr<TWatch> Owner;
  Owner.reset(new TWatch{&Owner, &SawEmpty});
  FreeAndNil(Owner);
  EXPECT_TRUE(SawEmpty);
  TWideStrings* Raw = new TWideStrings;
  FreeAndNil(Raw);
  EXPECT_EQ(Raw, nullptr);
}

}  // namespace
