/*
 * Keeps an ordered list of UTF-16 lines and fills it from a text, a stream or a file. Loading is a
 * chain: LoadFromFile opens the stream, LoadFromStream turns its bytes into one string, and
 * SetTextStr replaces the list with that string's lines. Access by index is checked before the
 * vector is touched. A separate function looks up a wide character in a set of bytes.
 */
#include <qd/qdClasses3.h>

#include <algorithm>

TqdBaseComponent::TqdBaseComponent(TComponent* AOwner) : TComponent(AOwner) {}

// ---------------------------------------------------------------------------------------------
// TWideStrings
// ---------------------------------------------------------------------------------------------

int32_t TWideStrings::Add(const std::u16string& S) {
  FWideStringList.push_back(S);
  return Count() - 1;
}

std::u16string TWideStrings::Get(int32_t Index) const {
  return IsIndex(Index) ? FWideStringList[Index] : std::u16string();
}

void TWideStrings::Put(int32_t Index, const std::u16string& S) {
  if (IsIndex(Index))
    FWideStringList[Index] = S;
  else if (Index == Count())
    Add(S);
}

void TWideStrings::Insert(int32_t Index, const std::u16string& S) {
  if (IsIndex(Index))
    FWideStringList.insert(FWideStringList.begin() + Index, S);
  else if (Index == Count())
    Add(S);
}

void TWideStrings::Delete(int32_t Index) {
  if (IsIndex(Index)) FWideStringList.erase(FWideStringList.begin() + Index);
}

// With duplicates the lowest index is returned, and -1 when there is no match.
int32_t TWideStrings::IndexOf(const std::u16string& S) const {
  const auto Found = std::find(FWideStringList.begin(), FWideStringList.end(), S);
  return Found == FWideStringList.end() ? -1
                                        : static_cast<int32_t>(Found - FWideStringList.begin());
}

int32_t TWideStrings::IndexOfIgnoreCase(const std::u16string& S) const {
  for (int32_t I = 0; I < Count(); ++I)
    if (SameText(FWideStringList[I], S)) return I;
  return -1;
}

// "a\r\n\r\nb" gives "a", "" and "b". A line end that closes the text adds no empty line after it,
// so "a\r\n" gives just "a".
void TWideStrings::SetTextStr(const std::u16string& Value) {
  Clear();
  size_t P = 0;
  while (P < Value.size()) {
    const size_t Start = P;
    while (P < Value.size() && Value[P] != u'\r' && Value[P] != u'\n' && Value[P] != u'\0') ++P;
    Add(Value.substr(Start, P - Start));
    if (P >= Value.size() || Value[P] == u'\0') break;
    if (Value[P] == u'\r') {
      ++P;
      // Takes the LF together with its CR; otherwise each CR LF would add an empty line.
      if (P < Value.size() && Value[P] == u'\n') ++P;
    } else {
      ++P;
    }
  }
}

void TWideStrings::LoadFromStream(TStream* Stream) {
  const int64_t Size = Stream->GetSize() - Stream->GetPosition();
  std::u16string Text;
  // With fewer than two bytes left Text stays empty, and SetTextStr then only clears the list.
  if (Size > 1) {
    std::vector<Byte> Bytes(static_cast<size_t>(Size));
    Stream->ReadBuffer(Bytes.data(), Size);
    Text.resize(Bytes.size() / 2);
    for (size_t I = 0; I < Text.size(); ++I)
      Text[I] = static_cast<char16_t>(Bytes[2 * I] | (Bytes[2 * I + 1] << 8));
  }
  SetTextStr(Text);
}

void TWideStrings::LoadFromFile(const std::u16string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

bool InOpSet(WideChar W, std::string_view Sets) {
  if (W > 255) return false;
  // The cast matters where char is signed: byte 0xE9 would otherwise compare as a negative number
  // and never equal 233.
  return std::any_of(Sets.begin(), Sets.end(),
                     [W](char C) { return static_cast<unsigned char>(C) == W; });
}
