/*
 * Checks who frees whom among owned components, when removal notices go out, and how string lists
 * parse, write and own their contents. The component tests link TProbe objects that append to one
 * shared TLog, then look at the entries or counters after a deletion. The log is declared first
 * because it has to outlive the probes, whose destructors still write to it. Many list tests
 * flatten a list with Joined, so that one comparison covers item count, order and text.
 */
#include <qd/classes.h>

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <utility>

namespace {

// Brackets keep empty items visible: an item 1 followed by an empty one gives [1][], while a list
// without items gives an empty string.
std::u16string Joined(const TStrings& List) {
  std::u16string R;
  for (int32_t I = 0; I < List.GetCount(); ++I) R += u"[" + List.Get(I) + u"]";
  return R;
}

// ---------------------------------------------------------------------------------------------
// Components that count what they hear
// ---------------------------------------------------------------------------------------------

struct TLog {
  std::vector<std::string> Events;
};

// Logs its own destruction and the removals it hears about. It owns neither the log nor Reference.
class TProbe : public TComponent {
 public:
  TProbe(TComponent* AOwner, TLog* Log, std::string Name) : TComponent(AOwner), FLog(Log), FLabel(std::move(Name)) {}
  // This body runs before the base destructor frees owned components, so an owner's entry comes
  // ahead of those of its children.
  ~TProbe() override { FLog->Events.push_back("free " + FLabel); }
  const char* ClassName() const override { return "TProbe"; }
  TComponent* Reference = nullptr;
  int Removals = 0;
  std::function<void(TComponent*)> OnRemove;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    ++Removals;
    // The cast finds a TProbe while the leaving component is still whole. Once its destruction has
    // got down to TComponent the cast gives null and the entry reads ?, so the names expected in
    // the tests also prove that notices are sent early enough.
    const auto* Other = dynamic_cast<TProbe*>(AComponent);
    FLog->Events.push_back(FLabel + " hears " + (Other != nullptr ? Other->FLabel : std::string("?")));
    if (AComponent == Reference) Reference = nullptr;
    // Runs last, after the counter and Reference are up to date, because the hook may delete
    // further components and bring Notification back in.
    if (OnRemove) OnRemove(AComponent);
  }

 private:
  TLog* FLog;
  std::string FLabel;
};

class TPoint3 : public TPersistent {
 public:
  const char* ClassName() const override { return "TPoint3"; }
};

}  // namespace

// =============================================================================================
// TPersistent
// =============================================================================================

TEST(TPersistent, AssignWithoutAConversionNamesBothClasses) {
  TPoint3 A, B;
  try {
    A.Assign(&B);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"Cannot assign a TPoint3 to a TPoint3");
  }
  TStringList List;
  try {
    List.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"Cannot assign a nil to a TStringList");
  }
  try {
    List.Assign(&A);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"Cannot assign a TPoint3 to a TStringList");
  }
}

// =============================================================================================
// TComponent
// =============================================================================================

TEST(TComponent, OwnerFreesItsComponentsLastFirst) {
  TLog Log;
  auto* Owner = new TProbe(nullptr, &Log, "owner");
  auto* A = new TProbe(Owner, &Log, "a");
  new TProbe(Owner, &Log, "b");
  new TProbe(A, &Log, "a1");
  ASSERT_EQ(Owner->GetComponentCount(), 2);
  EXPECT_EQ(Owner->GetComponents(0), A);
  EXPECT_EQ(A->GetOwner(), Owner);
  EXPECT_THROW(Owner->GetComponents(2), EListError);
  delete Owner;
  // b goes first; when a goes, its sibling is gone already and its own child follows it.
  std::vector<std::string> Frees;
  std::copy_if(Log.Events.begin(), Log.Events.end(), std::back_inserter(Frees),
               [](const std::string& E) { return E.rfind("free ", 0) == 0; });
  // owner logs first, then its base part frees b and then a, whose own base part frees a1.
  EXPECT_EQ(Frees, (std::vector<std::string>{"free owner", "free b", "free a", "free a1"}));
  // a and its child heard of b while b was whole.
  EXPECT_LT(std::find(Log.Events.begin(), Log.Events.end(), "a1 hears b"),
            std::find(Log.Events.begin(), Log.Events.end(), "free b"));
}

TEST(TComponent, RemovalReachesTheOwnerAndItsOtherComponents) {
  TLog Log;
  TProbe Owner(nullptr, &Log, "owner");
  auto* A = new TProbe(&Owner, &Log, "a");
  auto* B = new TProbe(&Owner, &Log, "b");
  B->Reference = A;
  delete A;
  EXPECT_EQ(B->Reference, nullptr);
  EXPECT_EQ(Owner.Removals, 1);
  EXPECT_EQ(B->Removals, 1);
  EXPECT_EQ(Owner.GetComponentCount(), 1);
}

TEST(TComponent, FreeNotificationWorksBothWaysAcrossOwners) {
  TLog Log;
  auto* Engine = new TProbe(nullptr, &Log, "engine");
  auto* Dialog = new TProbe(nullptr, &Log, "dialog");
  Engine->Reference = Dialog;
  Dialog->Reference = Engine;
  // These two have no owner in common, so the registration is what makes the removal of one reach
  // the other.
  Dialog->FreeNotification(Engine);
  Dialog->FreeNotification(Engine);  // asking twice registers once
  delete Dialog;
  EXPECT_EQ(Engine->Reference, nullptr);
  EXPECT_EQ(Engine->Removals, 1);

  auto* Other = new TProbe(nullptr, &Log, "other");
  Other->Reference = Engine;
  Engine->FreeNotification(Other);
  delete Engine;
  EXPECT_EQ(Other->Reference, nullptr);
  EXPECT_EQ(Other->Removals, 1);
  delete Other;
}

TEST(TComponent, RemovedFreeNotificationIsNotSent) {
  TLog Log;
  TProbe A(nullptr, &Log, "a");
  auto* B = new TProbe(nullptr, &Log, "b");
  B->FreeNotification(&A);
  A.RemoveFreeNotification(B);
  delete B;
  EXPECT_EQ(A.Removals, 0);
}

TEST(TComponent, NotificationsComeWhileTheOwnedComponentsAreAlive) {
  TLog Log;
  auto* Form = new TProbe(nullptr, &Log, "form");
  auto* Engine = new TProbe(Form, &Log, "engine");
  auto* Dialog = new TProbe(Form, &Log, "dialog");
  auto* Outside = new TProbe(nullptr, &Log, "outside");
  Engine->Reference = Dialog;
  Dialog->FreeNotification(Engine);
  Outside->Reference = Engine;
  Engine->FreeNotification(Outside);
  delete Form;
  // The dialog (inserted last) goes first: the engine hears of it before it is freed, then the
  // outside component hears of the engine before the engine is freed.
  const std::vector<std::string>& E = Log.Events;
  // Gives the position of the first matching entry, or the log's size when there is none, so a
  // missing notice cannot pass as an early one.
  const auto At = [&](const std::string& S) { return std::find(E.begin(), E.end(), S) - E.begin(); };
  ASSERT_NE(At("engine hears dialog"), static_cast<long>(E.size()));
  EXPECT_LT(At("engine hears dialog"), At("free dialog"));
  EXPECT_LT(At("outside hears engine"), At("free engine"));
  EXPECT_EQ(Outside->Reference, nullptr);
  delete Outside;
}

TEST(TComponent, FreedThroughABasePointerStillAnnouncesItsRemovalFirst) {
  TLog Log;
  TProbe Watcher(nullptr, &Log, "watcher");
  auto* Item = new TProbe(nullptr, &Log, "item");
  Item->FreeNotification(&Watcher);
  {
    TStringList List;  // a list that owns its objects frees them as TObject
    List.SetOwnsObjects(true);
    List.AddObject(u"item", Item);
  }
  // The list deletes Item through a TObject pointer, yet the entry carries the name item, so the
  // notice went out before the TProbe part was destroyed.
  EXPECT_EQ(Log.Events, (std::vector<std::string>{"watcher hears item", "free item"}));
}

TEST(TComponent, ComponentFreedByAnotherDuringTheOwnersDestruction) {
  TLog Log;
  auto* Owner = new TProbe(nullptr, &Log, "owner");
  TProbe* C = new TProbe(Owner, &Log, "c");
  auto* A = new TProbe(Owner, &Log, "a");
  new TProbe(Owner, &Log, "b");
  // When b goes, a frees c; c must be freed once and hear nothing after that.
  A->OnRemove = [&C](TComponent* Gone) {
    // C is cleared before the delete starts. Freeing c sends a another notice, which runs this
    // hook again; it then finds null, and deleting null does nothing. Clearing it afterwards would
    // delete c twice.
    delete std::exchange(C, nullptr);
  };
  delete Owner;
  for (const char* Name : {"free a", "free b", "free c"})
    EXPECT_EQ(std::count(Log.Events.begin(), Log.Events.end(), Name), 1) << Name;
  EXPECT_EQ(std::count(Log.Events.begin(), Log.Events.end(), "a hears b"), 1);
}

TEST(TComponent, InsertMovesBetweenOwnersAndRefusesCycles) {
  TLog Log;
  TProbe First(nullptr, &Log, "first");
  TProbe Second(nullptr, &Log, "second");
  auto* C = new TProbe(&First, &Log, "c");
  Second.InsertComponent(C);
  EXPECT_EQ(First.GetComponentCount(), 0);
  EXPECT_EQ(Second.GetComponentCount(), 1);
  EXPECT_EQ(C->GetOwner(), &Second);
  // Second already owns C, so putting it under C would close a loop of owners.
  EXPECT_THROW(C->InsertComponent(&Second), EInvalidOperation);
  EXPECT_THROW(C->InsertComponent(C), EInvalidOperation);
  Second.RemoveComponent(C);
  EXPECT_EQ(C->GetOwner(), nullptr);
  delete C;
  EXPECT_EQ(Second.GetComponentCount(), 0);
}

// =============================================================================================
// TStrings, TStringList
// =============================================================================================

TEST(TStrings, CommaTextSplitting) {
  const struct {
    const char16_t* Text;
    const char16_t* Items;
  } Cases[] = {
      {u"1,3,5-12", u"[1][3][5-12]"},
      {u"2 4", u"[2][4]"},                       // blanks separate as commas do
      {u"  1 ,  2  ", u"[1][2]"},                // a run of blanks around a comma counts once
      {u"1\t2\r\n3", u"[1][2][3]"},              // so do control characters
      {u"1,,2", u"[1][][2]"},                    // two commas give an empty item
      {u",1", u"[][1]"},
      {u"1,", u"[1][]"},                         // a trailing comma closes an empty item
      {u"1, ", u"[1]"},                          // ... but not when blanks follow it
      {u"\"a b\",c", u"[a b][c]"},               // quotes keep blanks inside the item
      {u"\"say \"\"hi\"\"\"", u"[say \"hi\"]"},  // doubled quotes stand for one
      {u"\"\"", u"[]"},
      {u"\"a\"b", u"[a][b]"},                    // text after the closing quote is the next item
      {u"\"12", u"[12]"},                        // an unclosed quote runs to the end, all kept
      {u"\"1\"\"2", u"[1\"2]"},
      {u"a\"b", u"[a\"b]"},                      // a quote inside an item is a character
      {u"", u""},
      {u"   ", u""},
  };
  TStringList List;
  for (const auto& C : Cases) {
    // The leftover item shows that setting the text replaces the contents, also for inputs that
    // yield no items.
    List.Add(u"stale");
    List.SetCommaText(C.Text);
    EXPECT_EQ(Joined(List), C.Items) << WideToUtf8(C.Text);
  }
}

TEST(TStrings, CommaTextRoundTrips) {
  TStringList List;
  for (const char16_t* S : {u"plain", u"with blank", u"a,b", u"q\"uote", u"", u"tab\there"}) List.Add(S);
  // Blanks, commas, quotes and control characters force quoting, while an empty item among others
  // is written as nothing between two commas.
  EXPECT_EQ(List.GetCommaText(), u"plain,\"with blank\",\"a,b\",\"q\"\"uote\",,\"tab\there\"");
  TStringList Back;
  Back.SetCommaText(List.GetCommaText());
  EXPECT_EQ(Joined(Back), Joined(List));

  TStringList One;
  One.Add(u"");
  // A lone empty item has to be quoted, since an empty text would read back as a list without
  // items.
  EXPECT_EQ(One.GetCommaText(), u"\"\"");
  Back.SetCommaText(One.GetCommaText());
  EXPECT_EQ(Back.GetCount(), 1);
}

TEST(TStrings, DelimitedTextUsesTheListsDelimiterAndQuote) {
  TStringList List;
  List.SetDelimiter(u';');
  List.SetQuoteChar(u'\'');
  List.SetDelimitedText(u"a;'b;c' d;;");
  // The blank after the closing quote ends b;c, so d is an item of its own. The first semicolon
  // after d ends it, the second ends an empty item, and the end of the text closes another.
  EXPECT_EQ(Joined(List), u"[a][b;c][d][][]");
  EXPECT_EQ(List.GetDelimitedText(), u"a;'b;c';d;;");
  // Comma text keeps its own rules whatever the delimiter.
  EXPECT_EQ(List.GetCommaText(), u"a,b;c,d,,");
}

TEST(TStrings, TextSplitsAtEveryLineBreak) {
  TStringList List;
  List.SetText(u"a\r\nb\nc\rd\n\re");
  // \r\n counts as one break, but \n\r counts as two, which leaves the empty item before e.
  EXPECT_EQ(Joined(List), u"[a][b][c][d][][e]");
  List.SetText(u"x\r\n");
  EXPECT_EQ(Joined(List), u"[x]");
  List.SetText(u"");
  EXPECT_EQ(List.GetCount(), 0);
  List.Add(u"1");
  List.Add(u"2");
  EXPECT_EQ(List.GetText(), u"1\r\n2\r\n");
}

TEST(TStrings, IndexOfIgnoresAsciiCase) {
  TStringList List;
  List.Add(u"Alpha");
  List.Add(u"\u00c4rger");
  EXPECT_EQ(List.IndexOf(u"ALPHA"), 0);
  // Folding covers ASCII letters alone: the lower-case umlaut differs from the stored capital,
  // while the next check has the same capital and differs in ASCII letters.
  EXPECT_EQ(List.IndexOf(u"\u00e4rger"), -1);
  EXPECT_EQ(List.IndexOf(u"\u00c4RGER"), 1);
  EXPECT_EQ(List.IndexOf(u"none"), -1);
}

TEST(TStringList, IndexesOutsideTheListRaise) {
  TStringList List;
  List.Add(u"a");
  // Both returns must have the same type for the lambda's return type to be deduced, so the
  // fallback text is built as a std::u16string.
  const auto Message = [](auto Call) {
    try {
      Call();
    } catch (const EStringListError& E) {
      return E.Message();
    }
    return std::u16string(u"no exception");
  };
  EXPECT_EQ(Message([&] { List.Get(1); }), u"List index out of bounds (1)");
  EXPECT_EQ(Message([&] { List.Get(-1); }), u"List index out of bounds (-1)");
  EXPECT_EQ(Message([&] { List.Put(5, u"x"); }), u"List index out of bounds (5)");
  EXPECT_EQ(Message([&] { List.Delete(1); }), u"List index out of bounds (1)");
  // The count itself is a valid place to insert, as the append at 1 below shows, so with one item
  // 2 is the first index refused.
  EXPECT_EQ(Message([&] { List.Insert(2, u"x"); }), u"List index out of bounds (2)");
  EXPECT_EQ(Message([&] { List.GetObject(3); }), u"List index out of bounds (3)");
  List.Insert(1, u"b");
  List.Insert(0, u"z");
  EXPECT_EQ(Joined(List), u"[z][a][b]");
}

namespace {
// Counts live instances in the caller's integer, which has to outlive them.
struct TCounted : TObject {
  explicit TCounted(int* Alive) : FAlive(Alive) { ++*FAlive; }
  ~TCounted() override { --*FAlive; }
  int* FAlive;
};
}  // namespace

TEST(TStringList, OwnsObjectsFreesWhatItDrops) {
  int Alive = 0;
  {
    TStringList List;
    List.SetOwnsObjects(true);
    List.AddObject(u"a", new TCounted(&Alive));
    List.AddObject(u"b", new TCounted(&Alive));
    List.AddObject(u"c", new TCounted(&Alive));
    List.Delete(0);
    EXPECT_EQ(Alive, 2);
    List.PutObject(0, new TCounted(&Alive));
    // The new object raises the count to 3 and freeing the replaced one brings it back to 2.
    EXPECT_EQ(Alive, 2);
    TStringList Copy;
    Copy.SetOwnsObjects(true);
    Copy.Assign(&List);  // an owning list does not take another list's objects
    EXPECT_EQ(Copy.GetObject(0), nullptr);
    EXPECT_EQ(Joined(Copy), u"[b][c]");
  }
  EXPECT_EQ(Alive, 0);

  // Lives on the stack, so no list may free it; both lists below leave ownership off.
  TCounted Kept(&Alive);
  {
    TStringList List;
    List.AddObject(u"k", &Kept);
    TStringList Copy;
    Copy.Assign(&List);
    EXPECT_EQ(Copy.GetObject(0), &Kept);
  }
  EXPECT_EQ(Alive, 1);
}

TEST(TStrings, FilesInUtf8AndUtf16) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const std::u16string Name = FromQString(Dir.path()) + u"/lines.txt";
  TStringList List;
  List.Add(u"caf\u00e9");
  List.Add(u"\u20ac 5");
  List.SaveToFile(Name);
  TStringList Back;
  Back.LoadFromFile(Name);
  EXPECT_EQ(Joined(Back), u"[caf\u00e9][\u20ac 5]");

  const unsigned char Utf16[] = {0xFF, 0xFE, 'h', 0, 'i', 0, '\n', 0, 0xAC, 0x20};
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // LoadFromFile opens it.
  std::ofstream(WideToUtf8(Name), std::ios::binary).write(reinterpret_cast<const char*>(Utf16), sizeof Utf16);
  Back.LoadFromFile(Name);
  // The byte order mark picks the encoding and does not become part of the first item.
  EXPECT_EQ(Joined(Back), u"[hi][\u20ac]");

  const unsigned char Utf8Bom[] = {0xEF, 0xBB, 0xBF, 'o', 'k'};
  std::ofstream(WideToUtf8(Name), std::ios::binary).write(reinterpret_cast<const char*>(Utf8Bom), sizeof Utf8Bom);
  Back.LoadFromFile(Name);
  EXPECT_EQ(Joined(Back), u"[ok]");

  EXPECT_THROW(Back.LoadFromFile(Name + u".missing"), EFOpenError);
}
