// Placeholders: page number and count at the drawing stage, dates and times in the user's
// locale, the document information, names handed to OnCalcVariables, the two stages, and a
// handler whose value holds placeholders again.
#include <gtest/gtest.h>

#include <qd/sysutils.h>
#include "items_engine.h"

namespace {

// Draws each text item as its first line with every placeholder replaced.
class TDrawingEngine : public TItemsEngine {
 public:
  std::vector<std::u16string> Drawn;

 protected:
  void EncodeText(TqdTextItem* AObject) override {
    Drawn.push_back(ReplacePlaceHolders(AObject->GetLines()->Get(0), true));
  }
};

// An engine on page 2 of 2 with document information and a handler that answers Total with
// 42, leaves Empty empty and gives any other name in brackets.
class Placeholders : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine.GetDocInfo()->SetTitle(u"Poster");
    Engine.GetDocInfo()->SetAuthor(u"Me");
    Engine.GetDocInfo()->SetCreator(u"Project1");
    Engine.GetDocInfo()->SetSubject(u"Protest");
    Engine.BeginDoc();
    Engine.NewPage();
  }
  void TearDown() override { Engine.EndDoc(); }
  void Answer() {
    Engine.SetOnCalcVariables(
        [this](TqdCustomDocumentEngine* Sender, const std::u16string& Name, std::u16string& Value) {
          EXPECT_EQ(Sender, &Engine);
          Asked.push_back(Name);
          if (Name == u"Total") Value = u"42";
          else if (Name != u"Empty") Value = u"[" + Name + u"]";
        });
  }
  TItemsEngine Engine;
  std::vector<std::u16string> Asked;
};

TEST_F(Placeholders, EachKindInBothStages) {
  Answer();
  struct Case {
    bool Drawing;
    std::u16string Text, Expected;
  } Cases[] = {
      {true, u"Page <%Pg#%> of <%PgCnt%>", u"Page 2 of 2"},
      {true, u"<%pg#%>/<%PGCNT%>", u"2/2"},
      {false, u"<%Pg#%> of <%PgCnt%>", u"<%Pg#%> of <%PgCnt%>"},
      {false, u"<%pg#%>", u"[pg#]"},
      {true, u"<%title%> by <%AUTHOR%>", u"Poster by Me"},
      {false, u"<%Creator%>: <%Subject%>", u"Project1: Protest"},
      {true, u"<%Total%> + <%total%>", u"42 + 42"},
      {true, u"a<%Empty%>b", u"ab"},
      {true, u"<%Unknown%>", u"[Unknown]"},
      {true, u"<%%>", u"<%%>"},
      {true, u"<%", u"<%"},
      {true, u"%><%", u"%><%"},
      {true, u"<%a<%Total%>", u"<%a42"},
      {true, u"<%<%Total%>", u"<%42"},
      {true, u"", u""},
      {true, u"no placeholder", u"no placeholder"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(Engine.ReplacePlaceHolders(C.Text, C.Drawing), C.Expected) << WideToUtf8(C.Text);
  // The empty name is never asked for, the page information only in other letter case.
  EXPECT_EQ(Asked, (std::vector<std::u16string>{u"pg#", u"Total", u"Empty", u"Unknown", u"Total",
                                                u"Total"}));
}

TEST_F(Placeholders, OtherNamesStayWithoutAHandler) {
  EXPECT_EQ(Engine.ReplacePlaceHolders(u"<%Total%> <%Title%>", true), u"<%Total%> Poster");
}

TEST_F(Placeholders, NothingIsReplacedWhenVariablesAreNotCalculated) {
  Answer();
  Engine.GetPreferences()->SetCalculateVariables(false);
  const std::u16string Text = u"<%Pg#%> <%Title%> <%ShortDate%> <%Total%>";
  EXPECT_EQ(Engine.ReplacePlaceHolders(Text, true), Text);
  EXPECT_TRUE(Asked.empty());
}

TEST_F(Placeholders, DatesAndTimesInTheUsersLocale) {
  const TFormatSettings& F = FormatSettings();
  struct Case {
    std::u16string Name, Format;
  } Cases[] = {{u"<%ShortDate%>", F.ShortDateFormat},
               {u"<%shorttime%>", F.ShortTimeFormat},
               {u"<%LongDate%>", F.LongDateFormat},
               {u"<%LONGTIME%>", F.LongTimeFormat}};
  for (const Case& C : Cases) {
    // The clock may pass a boundary during the call: either reading is right.
    const std::u16string Before = FormatDateTime(C.Format, Now());
    const std::u16string Result = Engine.ReplacePlaceHolders(u"(" + C.Name + u")", false);
    const std::u16string After = FormatDateTime(C.Format, Now());
    EXPECT_FALSE(Before.empty());
    EXPECT_TRUE(Result == u"(" + Before + u")" || Result == u"(" + After + u")")
        << WideToUtf8(C.Name) << " gave " << WideToUtf8(Result);
  }
}

TEST_F(Placeholders, AHandlerReturningItsOwnPlaceholderCannotLoopForever) {
  int Calls = 0;
  Engine.SetOnCalcVariables([&Calls](TqdCustomDocumentEngine*, const std::u16string&,
                                     std::u16string& Value) {
    ++Calls;
    Value = u"ab<%Again%>";
  });
  const std::u16string Result = Engine.ReplacePlaceHolders(u"<%Again%>", true);
  EXPECT_EQ(Calls, 1000);
  EXPECT_NE(Result.find(u"<%Again%>"), std::u16string::npos);

  Calls = 0;
  Engine.SetOnCalcVariables([&Calls](TqdCustomDocumentEngine*, const std::u16string&,
                                     std::u16string& Value) {
    ++Calls;
    Value = u"<%Twice%><%Twice%>";
  });
  const std::u16string Doubled = Engine.ReplacePlaceHolders(u"x<%Twice%>", true);
  EXPECT_LE(Doubled.size(), size_t{1} << 16) << "the text stops growing";
  EXPECT_LT(Calls, 1000);
}

TEST(PlaceholdersOnPages, PageNumberAndCountWhenThePagesAreDrawn) {
  struct Case {
    bool EachPage;
    std::vector<std::u16string> Expected;
  } Cases[] = {{false, {u"1/3", u"2/3", u"3/3"}}, {true, {u"1/1", u"2/2", u"3/3"}}};
  for (const Case& C : Cases) {
    TDrawingEngine Engine;
    Engine.GetPreferences()->SetProcessAfterEachPage(C.EachPage);
    Engine.BeginDoc();
    for (int Page = 1; Page <= 3; ++Page) {
      if (Page > 1) Engine.NewPage();
      Engine.TextOut(10, 10, u"<%Pg#%>/<%PgCnt%>");
    }
    Engine.EndDoc();
    EXPECT_EQ(Engine.Drawn, C.Expected) << C.EachPage;
  }
}

}  // namespace
