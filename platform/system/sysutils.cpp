/*
 * Supplies basic routines on UTF-16 strings: exception messages, conversions between numbers and
 * text, case mapping and searching, and work on files and their names. The Try conversions do the
 * parsing and change their output only on success; StrToInt and StrToFloat call them and raise
 * EConvertError on failure. Case functions come in an ASCII form and a Unicode form, and both keep
 * the length of the string. File names are turned into bytes just before the system call, and the
 * file operations report failure as false without saying why.
 */
#include <qd/sysutils.h>

#include <QChar>
#include <QDir>
#include <QString>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// =============================================================================================
// Exception
// =============================================================================================

Exception::Exception(std::u16string Message) : FMessage(std::move(Message)), FUtf8(WideToUtf8(FMessage)) {}

Exception::~Exception() = default;

void Exception::SetMessage(std::u16string Message) {
  FMessage = std::move(Message);
  // The UTF-8 copy has to be made anew with each change, or the two texts would differ.
  FUtf8 = WideToUtf8(FMessage);
}

// =============================================================================================
// Numbers
// =============================================================================================

namespace {

// Control characters such as tab and line feed count as blanks too; a no-break space (U+00A0) does
// not.
bool IsBlank(char16_t C) { return C <= u' '; }

// The text between leading and trailing blanks as ASCII, or false when it holds anything else.
bool TrimmedAscii(const std::u16string& S, std::string& Out) {
  size_t First = 0;
  size_t Last = S.size();
  while (First < Last && IsBlank(S[First])) ++First;
  while (Last > First && IsBlank(S[Last - 1])) --Last;
  Out.clear();
  for (size_t I = First; I < Last; ++I) {
    // Refused before the cast, which would cut a wider character down to some unrelated ASCII one.
    // Blanks inside the text are kept, and the number parsers refuse them.
    if (S[I] > 0x7F) return false;
    Out.push_back(static_cast<char>(S[I]));
  }
  return true;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// A decimal number: sign, digits with an optional '.' and fraction, an optional exponent.
bool IsDecimalNumber(std::string_view T) {
  // Checks the form before from_chars sees the text, since from_chars would also take "inf" and
  // "nan". "5.", ".5" and "-1e3" pass; ".", "1e" and an empty text do not.
  size_t I = 0;
  if (I < T.size() && (T[I] == '+' || T[I] == '-')) ++I;
  size_t Digits = 0;
  while (I < T.size() && IsDigit(T[I])) ++I, ++Digits;
  if (I < T.size() && T[I] == '.') {
    ++I;
    while (I < T.size() && IsDigit(T[I])) ++I, ++Digits;
  }
  // Digits on both sides of the point are counted together, so one on either side is enough.
  if (Digits == 0) return false;
  if (I < T.size() && (T[I] == 'e' || T[I] == 'E')) {
    ++I;
    if (I < T.size() && (T[I] == '+' || T[I] == '-')) ++I;
    size_t ExponentDigits = 0;
    while (I < T.size() && IsDigit(T[I])) ++I, ++ExponentDigits;
    if (ExponentDigits == 0) return false;
  }
  return I == T.size();
}

std::u16string AsciiToWide(std::string_view S) { return std::u16string(S.begin(), S.end()); }

}  // namespace

std::u16string IntToStr(int64_t Value) { return AsciiToWide(std::to_string(Value)); }

bool TryStrToInt(const std::u16string& S, int32_t& Value) {
  std::string T;
  if (!TrimmedAscii(S, T) || T.empty()) return false;
  const char* First = T.data();
  const char* Last = T.data() + T.size();
  // from_chars takes a '-' but no '+'; after a '+' a digit must follow.
  if (*First == '+' && (++First == Last || !IsDigit(*First))) return false;
  int32_t Parsed = 0;
  const auto [End, Error] = std::from_chars(First, Last, Parsed, 10);
  // from_chars stops at the first character that is no digit, so "12a" is caught by End, and
  // "2147483648" by the range error.
  if (Error != std::errc() || End != Last) return false;
  Value = Parsed;
  return true;
}

int32_t StrToInt(const std::u16string& S) {
  int32_t Value = 0;
  if (!TryStrToInt(S, Value)) RaiseError(EConvertError(u"'" + S + u"' is not a valid integer value"));
  return Value;
}

bool TryStrToFloat(const std::u16string& S, double& Value) {
  std::string T;
  if (!TrimmedAscii(S, T) || !IsDecimalNumber(T)) return false;
  const char* First = T.data();
  // from_chars takes no '+'. IsDecimalNumber has already refused a second sign after it, such as
  // "+-5".
  if (*First == '+') ++First;
  double Parsed = 0;
  const auto [End, Error] = std::from_chars(First, T.data() + T.size(), Parsed);
  // A number outside the range of double, such as "1e999", is refused rather than turned into
  // infinity.
  if (Error != std::errc() || End != T.data() + T.size()) return false;
  Value = Parsed;
  return true;
}

double StrToFloat(const std::u16string& S) {
  double Value = 0;
  if (!TryStrToFloat(S, Value))
    RaiseError(EConvertError(u"'" + S + u"' is not a valid floating point value"));
  return Value;
}

// The platform's general format with 15 significant digits: fixed notation while the integer
// part has at most 15 digits and the first significant digit is at most four places after the
// point (0.0001), scientific otherwise ("1E20", "1E-5", "1.5E-6").
std::u16string FloatToStr(double Value) {
  if (std::isnan(Value)) return u"NAN";
  if (std::isinf(Value)) return Value > 0 ? u"INF" : u"-INF";
  // Catches negative zero as well, which would otherwise come out as "-0".
  if (Value == 0) return u"0";
  char Buffer[40];
  // One digit before the point and 14 after it make the 15 significant digits, already rounded:
  // 0.1 + 0.2 gives 3.00000000000000e-01 and in the end "0.3".
  std::snprintf(Buffer, sizeof Buffer, "%.14e", Value);
  // Buffer: [-]D.DDDDDDDDDDDDDDe[+-]XX
  std::string Text(Buffer);
  const size_t EPos = Text.find('e');
  const int Exponent = std::stoi(Text.substr(EPos + 1));
  const bool Negative = Text[0] == '-';
  std::string Digits;
  // Only the digits are taken, so it does not matter which decimal point the C locale makes
  // snprintf write.
  for (size_t I = Negative ? 1 : 0; I < EPos; ++I)
    if (IsDigit(Text[I])) Digits.push_back(Text[I]);
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();

  std::string Result = Negative ? "-" : "";
  if (Exponent < 15 && Exponent >= -4) {
    if (Exponent < 0) {
      // 0.00012 has the exponent -4 and the digits "12": three zeros go between the point and the
      // digits.
      Result += "0." + std::string(static_cast<size_t>(-Exponent - 1), '0') + Digits;
    } else {
      // 1234.5 has the exponent 3 and the digits "12345", so four digits stand before the point.
      // For 1500 the digits are "15", and two zeros fill up the integer part.
      const size_t IntegerDigits = static_cast<size_t>(Exponent) + 1;
      if (Digits.size() <= IntegerDigits) {
        Result += Digits + std::string(IntegerDigits - Digits.size(), '0');
      } else {
        Result += Digits.substr(0, IntegerDigits) + "." + Digits.substr(IntegerDigits);
      }
    }
  } else {
    Result += Digits.substr(0, 1);
    if (Digits.size() > 1) Result += "." + Digits.substr(1);
    // to_string writes neither a plus sign nor leading zeros, hence "1E20" and "1E-5".
    Result += "E" + std::to_string(Exponent);
  }
  return AsciiToWide(Result);
}

// =============================================================================================
// Strings
// =============================================================================================

namespace {

char16_t AsciiUpper(char16_t C) { return C >= u'a' && C <= u'z' ? C - (u'a' - u'A') : C; }
char16_t AsciiLower(char16_t C) { return C >= u'A' && C <= u'Z' ? C + (u'a' - u'A') : C; }

// Maps every character with its simple (one to one) Unicode case mapping, so the result has
// the length of S and positions found in it are positions in S.
template <typename Mapping>
std::u16string MapCase(const std::u16string& S, Mapping Map) {
  std::u16string R = S;
  for (size_t I = 0; I < R.size(); ++I) {
    char32_t C = R[I];
    // A surrogate pair is mapped as one character; a surrogate without its partner is mapped
    // alone.
    const bool Pair = QChar::isHighSurrogate(C) && I + 1 < R.size() && QChar::isLowSurrogate(R[I + 1]);
    if (Pair) C = QChar::surrogateToUcs4(R[I], R[I + 1]);
    const char32_t M = Map(C);
    // A mapping is stored only if it needs as many units as the original. Otherwise the character
    // stays as it is, which keeps the length and the positions.
    if (Pair && QChar::requiresSurrogates(M)) {
      R[I] = QChar::highSurrogate(M);
      R[I + 1] = QChar::lowSurrogate(M);
    } else if (!Pair && !QChar::requiresSurrogates(M)) {
      R[I] = static_cast<char16_t>(M);
    }
    // The low half has been handled together with the high one.
    if (Pair) ++I;
  }
  return R;
}

}  // namespace

bool SameText(const std::u16string& A, const std::u16string& B) {
  // Comparing unit by unit is enough, because ASCII case mapping never changes the length. Letters
  // beyond ASCII must match exactly: "É" and "é" differ here.
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (AsciiUpper(A[I]) != AsciiUpper(B[I])) return false;
  return true;
}

std::u16string UpperCase(const std::u16string& S) {
  std::u16string R = S;
  for (char16_t& C : R) C = AsciiUpper(C);
  return R;
}

std::u16string LowerCase(const std::u16string& S) {
  std::u16string R = S;
  for (char16_t& C : R) C = AsciiLower(C);
  return R;
}

std::u16string AnsiUpperCase(const std::u16string& S) {
  // Characters whose upper case is longer stay unchanged: "ß" does not become "SS".
  return MapCase(S, [](char32_t C) { return static_cast<char32_t>(QChar::toUpper(C)); });
}

std::u16string AnsiLowerCase(const std::u16string& S) {
  return MapCase(S, [](char32_t C) { return static_cast<char32_t>(QChar::toLower(C)); });
}

std::u16string Trim(const std::u16string& S) {
  size_t First = 0;
  size_t Last = S.size();
  while (First < Last && IsBlank(S[First])) ++First;
  while (Last > First && IsBlank(S[Last - 1])) --Last;
  return S.substr(First, Last - First);
}

int32_t Pos(const std::u16string& Sub, const std::u16string& S) {
  // Positions count from 1 and 0 means not found, so "b" in "abc" is at 2. An empty Sub counts as
  // not found, whereas find would report it at the start.
  if (Sub.empty()) return 0;
  const size_t Found = S.find(Sub);
  return Found == std::u16string::npos ? 0 : static_cast<int32_t>(Found) + 1;
}

// =============================================================================================
// Files
// =============================================================================================

namespace {

bool StatFile(const std::u16string& Name, struct stat& Info) {
  // stat follows symbolic links, so a link whose target is gone counts as missing. Info is filled
  // only when the result is true.
  return !Name.empty() && ::stat(FileNameToBytes(Name).c_str(), &Info) == 0;
}

// Index just after the last '/', 0 when there is none.
size_t FileNameStart(const std::u16string& FileName) {
  const size_t Slash = FileName.rfind(u'/');
  return Slash == std::u16string::npos ? 0 : Slash + 1;
}

// Index of the dot that starts the extension of the last path component, or npos.
size_t ExtensionDot(const std::u16string& FileName) {
  const size_t Dot = FileName.rfind(u'.');
  // A dot in a folder name is no extension: "a.d/file" has none. A dot that begins the name does
  // count, so the extension of ".profile" is the whole name.
  if (Dot == std::u16string::npos || Dot < FileNameStart(FileName)) return std::u16string::npos;
  return Dot;
}

}  // namespace

bool FileExists(const std::u16string& FileName) {
  struct stat Info;
  // Anything that is not a folder passes, devices and pipes included.
  return StatFile(FileName, Info) && !S_ISDIR(Info.st_mode);
}

bool DirectoryExists(const std::u16string& Name) {
  struct stat Info;
  return StatFile(Name, Info) && S_ISDIR(Info.st_mode);
}

bool DeleteFile(const std::u16string& FileName) {
  return !FileName.empty() && ::unlink(FileNameToBytes(FileName).c_str()) == 0;
}

bool RenameFile(const std::u16string& OldName, const std::u16string& NewName) {
  if (OldName.empty() || NewName.empty()) return false;
  // An existing file under NewName is replaced. Both names must be on the same file system, or the
  // call fails.
  return std::rename(FileNameToBytes(OldName).c_str(), FileNameToBytes(NewName).c_str()) == 0;
}

bool LinkFile(const std::u16string& ExistingName, const std::u16string& NewName) {
  if (ExistingName.empty() || NewName.empty()) return false;
  // Unlike RenameFile, this fails when NewName already exists, and ExistingName stays in place.
  return ::linkat(AT_FDCWD, FileNameToBytes(ExistingName).c_str(), AT_FDCWD,
                  FileNameToBytes(NewName).c_str(), 0) == 0;
}

std::u16string ExtractFileExt(const std::u16string& FileName) {
  const size_t Dot = ExtensionDot(FileName);
  return Dot == std::u16string::npos ? std::u16string() : FileName.substr(Dot);
}

std::u16string ExtractFilePath(const std::u16string& FileName) {
  // The final slash is kept, so the path and ExtractFileName joined give FileName again.
  return FileName.substr(0, FileNameStart(FileName));
}

std::u16string ExtractFileName(const std::u16string& FileName) {
  return FileName.substr(FileNameStart(FileName));
}

std::u16string ChangeFileExt(const std::u16string& FileName, const std::u16string& Extension) {
  const size_t Dot = ExtensionDot(FileName);
  // Extension brings its own dot: "a.txt" with ".bak" gives "a.bak". An empty one removes the old
  // extension, and a name without an extension just gets the new one appended.
  return (Dot == std::u16string::npos ? FileName : FileName.substr(0, Dot)) + Extension;
}

std::u16string GetCurrentDir() {
  std::string Bytes(256, '\0');
  while (::getcwd(Bytes.data(), Bytes.size()) == nullptr) {
    // ERANGE only means that the buffer is too short, so it is doubled. With another error a
    // longer buffer would not help, and Qt is asked instead.
    if (errno != ERANGE) return FromQString(QDir::currentPath());
    Bytes.resize(Bytes.size() * 2);
  }
  // Cuts off the unused rest of the buffer, which would otherwise stay in the name as zeros.
  Bytes.resize(std::strlen(Bytes.c_str()));
  return FileNameFromBytes(Bytes);
}

std::u16string ExpandFileName(const std::u16string& FileName) {
  if (FileName.empty()) return FileName;
  const std::u16string Absolute = FileName[0] == u'/' ? FileName : GetCurrentDir() + u'/' + FileName;
  // cleanPath works on the text alone: in the folder /a/b, "../x" becomes "/a/x". The file need
  // not exist, and symbolic links are not resolved.
  return FromQString(QDir::cleanPath(ToQString(Absolute)));
}
