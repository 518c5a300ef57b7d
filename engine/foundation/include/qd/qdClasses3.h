// The root component of the engine family, the list of wide strings in which text items keep
// their lines, the image exceptions and the character-set test of the text helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <qd/classes.h>
#include <qd/sysutils.h>

// The root of the family's components. About and Version are published for the designer
// only: writes are ignored and both always read as empty strings.
class TqdBaseComponent : public TComponent {
 public:
  explicit TqdBaseComponent(TComponent* AOwner);
  const char* ClassName() const override { return "TqdBaseComponent"; }
  const std::u16string& GetAbout() const { return FAbout; }
  void SetAbout(const std::u16string&) {}
  const std::u16string& GetVersion() const { return FVersion; }
  void SetVersion(const std::u16string&) {}

 private:
  std::u16string FAbout;
  std::u16string FVersion;
};

// An ordered list of wide strings indexed from 0. Reads outside the list give an empty string
// and writes outside it (other than at Count, which appends) do nothing.
class TWideStrings : public TObject {
 public:
  const char* ClassName() const override { return "TWideStrings"; }
  int32_t Add(const std::u16string& S);
  std::u16string Get(int32_t Index) const;
  void Put(int32_t Index, const std::u16string& S);
  void Insert(int32_t Index, const std::u16string& S);
  void Delete(int32_t Index);
  void Clear() { FWideStringList.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FWideStringList.size()); }
  int32_t IndexOf(const std::u16string& S) const;
  // Compares the letters A to Z without regard to case, every other character exactly.
  int32_t IndexOfIgnoreCase(const std::u16string& S) const;
  // Clears the list and splits Value into lines at CR, LF and CR LF; a NUL ends the text.
  void SetTextStr(const std::u16string& Value);
  // Reads the rest of the stream as UTF-16 little-endian text (an odd last byte is ignored).
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const std::u16string& FileName);

  std::u16string GetStrings(int32_t Index) const { return Get(Index); }
  void SetStrings(int32_t Index, const std::u16string& S) { Put(Index, S); }

 private:
  bool IsIndex(int32_t Index) const { return Index >= 0 && Index < Count(); }
  std::vector<std::u16string> FWideStringList;
};

QD_DECLARE_EXCEPTION(EImageExceptions, Exception)
QD_DECLARE_EXCEPTION(ExInvalidImageFormat, EImageExceptions)

// Whether W is one of the 8-bit characters of Sets (Windows-1252 bytes); False for any W
// above 255.
bool InOpSet(WideChar W, std::string_view Sets);
