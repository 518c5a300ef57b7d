/*
 * Implements copying between objects, a tree of components that own one another, and lists of
 * strings with attached objects. A component frees what it owns, and its removal is announced so
 * that others can drop their pointers to it. The general string list is written against primitives
 * such as Get, Insert and Clear, which TStringList supplies over a vector. Reading text, delimited
 * text or a file goes through them and replaces the previous items.
 */
#include <qd/classes.h>

#include <QString>
#include <QStringDecoder>
#include <algorithm>

// =============================================================================================
// TObject, TPersistent
// =============================================================================================

TObject::~TObject() = default;

namespace {

[[noreturn]] void RaiseAssignError(const TPersistent* Source, const TPersistent* Dest) {
  const std::string SourceName = Source != nullptr ? Source->ClassName() : "nil";
  RaiseError(EConvertError(u"Cannot assign a " + Utf8ToWide(SourceName) + u" to a " +
                           Utf8ToWide(Dest->ClassName())));
}

[[noreturn]] void RaiseListIndexError(int32_t Index) {
  RaiseError(EStringListError(u"List index out of bounds (" + IntToStr(Index) + u")"));
}

}  // namespace

// The source has the last word: a class can support a copy in its own Assign or in the source's
// AssignTo. If neither does, the base AssignTo raises the error.
void TPersistent::Assign(TPersistent* Source) {
  if (Source == nullptr) RaiseAssignError(nullptr, this);
  Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) { RaiseAssignError(this, Dest); }

// =============================================================================================
// TComponent
// =============================================================================================

namespace {

void EraseOne(std::vector<TComponent*>& List, TComponent* Item) {
  const auto It = std::find(List.begin(), List.end(), Item);
  if (It != List.end()) List.erase(It);
}

bool Contains(const std::vector<TComponent*>& List, const TComponent* Item) {
  return std::find(List.begin(), List.end(), Item) != List.end();
}

}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

// Defined here, out of line, so that the compiler pairs every allocation of a component with
// the class's own deallocation functions.
void* TComponent::operator new(std::size_t Size) { return ::operator new(Size); }

void TComponent::operator delete(void* Block) { ::operator delete(Block); }

// As a destroying delete this runs before any destructor, so the announcement goes out while the
// derived parts still exist and receivers can still cast the component to its real class. Inside
// ~TComponent only the base part is left.
void TComponent::operator delete(TComponent* Component, std::destroying_delete_t) {
  Component->AnnounceRemoval();
  // The start of the complete object is the address to give back; it can differ from Component
  // under multiple inheritance and must be found before the destructor runs.
  void* Block = dynamic_cast<void*>(Component);
  Component->~TComponent();
  ::operator delete(Block);
}

// Everyone who may hold a pointer to this component hears of its removal: the owner and,
// through it, the owner's other components; then the free-notification partners not reached
// that way.
void TComponent::AnnounceRemoval() {
  // Set before anyone is told, so that FreeNotification refuses new partners from here on and the
  // loop below comes to an end.
  FDestroying = true;
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
  while (!FFreeNotifies.empty()) {
    // Both ends of the link are cut before the call, so whatever the partner does in response,
    // this loop does not tell it again.
    TComponent* Partner = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    EraseOne(Partner->FFreeNotifies, this);
    Partner->Notification(this, opRemove);
  }
}

// The owned components are freed last inserted first. Each of them removes itself from
// FComponents on its way out, so a component freed by another one during this loop is never
// freed twice.
TComponent::~TComponent() {
  // After a delete expression this finds no owner and no partners left and does nothing. It
  // matters for a component destroyed without delete, such as a local variable, which has
  // announced nothing yet.
  AnnounceRemoval();
  while (!FComponents.empty()) delete FComponents.back();
}

TComponent* TComponent::GetComponents(int32_t Index) const {
  if (Index < 0 || Index >= GetComponentCount())
    RaiseError(EListError(u"List index out of bounds (" + IntToStr(Index) + u")"));
  return FComponents[static_cast<size_t>(Index)];
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner == this) return;
  // Walks from here up to the root: if A owns B, B.InsertComponent(A) meets A on the way and
  // raises. A cycle would leave this walk without an end.
  for (const TComponent* C = this; C != nullptr; C = C->FOwner)
    if (C == AComponent) RaiseError(EInvalidOperation(u"A component cannot own itself"));
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent->FOwner != this) return;
  Notification(AComponent, opRemove);
  EraseOne(FComponents, AComponent);
  AComponent->FOwner = nullptr;
}

// Links are kept on both sides: whichever component goes first tells the other and leaves no
// pointer to itself behind. Asking twice, or from the other side, adds nothing.
void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this || FDestroying || AComponent->FDestroying) return;
  if (!Contains(FFreeNotifies, AComponent)) FFreeNotifies.push_back(AComponent);
  if (!Contains(AComponent->FFreeNotifies, this)) AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr) return;
  EraseOne(FFreeNotifies, AComponent);
  EraseOne(AComponent->FFreeNotifies, this);
}

// Passes the news on to every owned component, last first. A component may free others while
// it handles the call: the ones gone from the list by then are skipped, and none hears twice.
void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
  // The copy can come to hold pointers to components already freed; the check in the loop compares
  // addresses only and does not follow them.
  const std::vector<TComponent*> Receivers = FComponents;
  for (auto It = Receivers.rbegin(); It != Receivers.rend(); ++It)
    if (Contains(FComponents, *It)) (*It)->Notification(AComponent, Operation);
}

// =============================================================================================
// TStrings
// =============================================================================================

int32_t TStrings::Add(const std::u16string& S) {
  const int32_t Index = GetCount();
  Insert(Index, S);
  return Index;
}

int32_t TStrings::AddObject(const std::u16string& S, TObject* AObject) {
  const int32_t Index = Add(S);
  PutObject(Index, AObject);
  return Index;
}

int32_t TStrings::IndexOf(const std::u16string& S) const {
  const int32_t Count = GetCount();
  for (int32_t I = 0; I < Count; ++I)
    if (SameText(Get(I), S)) return I;
  return -1;
}

// Every item gets a line end, the last included: "a" and "b" give "a\r\nb\r\n", which SetText
// reads back as two items. A list of one empty string thus differs from an empty list.
std::u16string TStrings::GetText() const {
  std::u16string Result;
  const int32_t Count = GetCount();
  for (int32_t I = 0; I < Count; ++I) Result += Get(I) + u"\r\n";
  return Result;
}

// CR LF, a lone CR and a lone LF each end one item, so "a\r\n\nb" gives "a", "" and "b". A line
// end that closes the text opens no further item.
void TStrings::SetText(const std::u16string& Value) {
  Clear();
  size_t I = 0;
  while (I < Value.size()) {
    size_t End = I;
    while (End < Value.size() && Value[End] != u'\r' && Value[End] != u'\n') ++End;
    Add(Value.substr(I, End - I));
    I = End;
    if (I < Value.size() && Value[I] == u'\r') ++I;
    if (I < Value.size() && Value[I] == u'\n') ++I;
  }
}

namespace {

// S in Quote characters, each Quote inside doubled.
std::u16string QuotedString(const std::u16string& S, WideChar Quote) {
  std::u16string R(1, Quote);
  for (const char16_t C : S) {
    R.push_back(C);
    if (C == Quote) R.push_back(Quote);
  }
  R.push_back(Quote);
  return R;
}

// The quoted item starting at I (on the opening quote): the text up to the closing quote, each
// doubled quote standing for one. An item without a closing quote runs to the end of the text,
// every character kept. I ends after the closing quote.
std::u16string ExtractQuotedItem(const std::u16string& Value, size_t& I, WideChar Quote) {
  std::u16string Item;
  ++I;
  while (I < Value.size()) {
    if (Value[I] == Quote) {
      if (I + 1 < Value.size() && Value[I + 1] == Quote) {
        Item.push_back(Quote);
        I += 2;
        continue;
      }
      ++I;
      return Item;
    }
    Item.push_back(Value[I++]);
  }
  return Item;
}

bool IsSeparatorBlank(char16_t C) { return C <= u' '; }

std::u16string JoinDelimited(const TStrings& List, WideChar Delimiter, WideChar Quote) {
  const int32_t Count = List.GetCount();
  // A single empty item is written as two quotes, so that it reads back as one item.
  if (Count == 1 && List.Get(0).empty()) return std::u16string{Quote, Quote};
  std::u16string Result;
  for (int32_t I = 0; I < Count; ++I) {
    const std::u16string S = List.Get(I);
    // Quotes go to the items that SplitDelimited would otherwise cut or misread. An empty item
    // among others needs none: "a", "" and "b" become a,,b and read back as three items.
    const bool NeedsQuotes = std::any_of(S.begin(), S.end(), [&](char16_t C) {
      return IsSeparatorBlank(C) || C == Quote || C == Delimiter;
    });
    if (I > 0) Result.push_back(Delimiter);
    Result += NeedsQuotes ? QuotedString(S, Quote) : S;
  }
  return Result;
}

void SplitDelimited(TStrings& List, const std::u16string& Value, WideChar Delimiter, WideChar Quote) {
  List.Clear();
  size_t I = 0;
  const auto SkipBlanks = [&] {
    while (I < Value.size() && IsSeparatorBlank(Value[I])) ++I;
  };
  SkipBlanks();
  // Blanks separate items as delimiters do: a b, c gives three. At a delimiter the unquoted branch
  // adds an empty item without moving I; the delimiter step below then moves it, so each pass
  // makes progress.
  while (I < Value.size()) {
    if (Value[I] == Quote) {
      List.Add(ExtractQuotedItem(Value, I, Quote));
    } else {
      const size_t Start = I;
      while (I < Value.size() && !IsSeparatorBlank(Value[I]) && Value[I] != Delimiter) ++I;
      List.Add(Value.substr(Start, I - Start));
    }
    SkipBlanks();
    if (I < Value.size() && Value[I] == Delimiter) {
      // A delimiter that ends the text closes one more, empty item.
      if (I + 1 == Value.size()) List.Add(std::u16string());
      ++I;
      SkipBlanks();
    }
  }
}

}  // namespace

std::u16string TStrings::GetCommaText() const { return JoinDelimited(*this, u',', u'"'); }

void TStrings::SetCommaText(const std::u16string& Value) { SplitDelimited(*this, Value, u',', u'"'); }

std::u16string TStrings::GetDelimitedText() const { return JoinDelimited(*this, FDelimiter, FQuoteChar); }

void TStrings::SetDelimitedText(const std::u16string& Value) {
  SplitDelimited(*this, Value, FDelimiter, FQuoteChar);
}

std::u16string TextFromBytes(const char* Data, int64_t Size, bool AnsiFallback) {
  const auto Starts = [&](std::initializer_list<unsigned char> Mark) {
    if (Size < static_cast<int64_t>(Mark.size())) return false;
    size_t I = 0;
    for (const unsigned char B : Mark)
      if (static_cast<unsigned char>(Data[I++]) != B) return false;
    return true;
  };
  std::u16string Text;
  if (Starts({0xFF, 0xFE}) || Starts({0xFE, 0xFF})) {
    const bool LittleEndian = Starts({0xFF, 0xFE});
    // Starts behind the mark and takes whole pairs, so an odd last byte is dropped. FF FE 41 00
    // and FE FF 00 41 both give "A".
    for (int64_t I = 2; I + 1 < Size; I += 2) {
      const auto Lo = static_cast<unsigned char>(Data[LittleEndian ? I : I + 1]);
      const auto Hi = static_cast<unsigned char>(Data[LittleEndian ? I + 1 : I]);
      Text.push_back(static_cast<char16_t>(Lo | (Hi << 8)));
    }
    return Text;
  }
  const int64_t Skip = Starts({0xEF, 0xBB, 0xBF}) ? 3 : 0;
  QStringDecoder Decoder(QStringDecoder::Utf8);
  const QString Decoded = Decoder(QByteArrayView(Data + Skip, Size - Skip));
  // Only text without a mark may fall back to the ANSI reading, and then all of it is converted
  // anew from the first byte.
  if (AnsiFallback && Skip == 0 && Decoder.hasError())
    return AnsiToWide(std::string(Data, static_cast<size_t>(Size)));
  return Decoded.toStdU16String();
}

void TStrings::LoadFromFile(const std::u16string& FileName) {
  TMemoryStream Stream;
  // The file is loaded before SetText clears the list, so a load that raises leaves the old items
  // in place.
  Stream.LoadFromFile(FileName);
  SetText(TextFromBytes(reinterpret_cast<const char*>(Stream.GetMemory()), Stream.GetSize()));
}

void TStrings::SaveToFile(const std::u16string& FileName) const {
  // Converted before the file is created, so an error up to here leaves an existing file as it
  // was. No byte order mark is added.
  const std::string Bytes = WideToUtf8(GetText());
  TFileStream Stream(FileName, fmCreate);
  Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

void TStrings::Assign(TPersistent* Source) {
  const auto* Strings = dynamic_cast<TStrings*>(Source);
  if (Strings == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (Strings == this) return;
  const auto* OwningList = dynamic_cast<TStringList*>(this);
  // A list that owns its objects gets null in their place: the source keeps its pointers, and an
  // owner here would free the objects behind its back.
  const bool TakesObjects = OwningList == nullptr || !OwningList->GetOwnsObjects();
  Clear();
  const int32_t Count = Strings->GetCount();
  for (int32_t I = 0; I < Count; ++I)
    AddObject(Strings->Get(I), TakesObjects ? Strings->GetObject(I) : nullptr);
  SetDelimiter(Strings->GetDelimiter());
  SetQuoteChar(Strings->GetQuoteChar());
}

// =============================================================================================
// TStringList
// =============================================================================================

TStringList::~TStringList() { Clear(); }

void TStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) RaiseListIndexError(Index);
}

std::u16string TStringList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)].S;
}

void TStringList::Put(int32_t Index, const std::u16string& S) {
  CheckIndex(Index);
  FItems[static_cast<size_t>(Index)].S = S;
}

TObject* TStringList::GetObject(int32_t Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)].Object;
}

void TStringList::PutObject(int32_t Index, TObject* AObject) {
  CheckIndex(Index);
  TObject*& Slot = FItems[static_cast<size_t>(Index)].Object;
  // Storing the object already there must not free it.
  if (FOwnsObjects && Slot != AObject) delete Slot;
  Slot = AObject;
}

void TStringList::Insert(int32_t Index, const std::u16string& S) {
  if (Index < 0 || Index > GetCount()) RaiseListIndexError(Index);
  FItems.insert(FItems.begin() + Index, TItem{S, nullptr});
}

void TStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  TObject* Object = FItems[static_cast<size_t>(Index)].Object;
  // The item leaves the list before its object is freed, so a destructor that looks at the list no
  // longer finds it.
  FItems.erase(FItems.begin() + Index);
  if (FOwnsObjects) delete Object;
}

void TStringList::Clear() {
  // The swap empties the list first, so destructors run by the loop below find no items in it.
  std::vector<TItem> Items;
  Items.swap(FItems);
  if (FOwnsObjects)
    for (const TItem& Item : Items) delete Item.Object;
}
