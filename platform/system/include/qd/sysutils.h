// The platform's exception classes, the one function every exception of the platform layer is
// raised through, and the small string, number, file and date helpers the engine relies on.
#pragma once

#include <exception>
#include <string>

#include <qd/types.h>

// The root of every error of the platform and the engine: carries its message exactly as given.
class Exception : public std::exception {
 public:
  explicit Exception(std::u16string Message);
  ~Exception() override;
  const std::u16string& Message() const { return FMessage; }
  void SetMessage(std::u16string Message);
  // The message in UTF-8, for std::exception users.
  const char* what() const noexcept override { return FUtf8.c_str(); }
  // The class name as the platform spells it ("Exception", "EConvertError", ...).
  virtual const char* ClassName() const { return "Exception"; }

 private:
  std::u16string FMessage;
  std::string FUtf8;
};

// Declares an exception class derived from Base with the platform's name.
#define QD_DECLARE_EXCEPTION(Name, Base)                                   \
  class Name : public Base {                                               \
   public:                                                                 \
    using Base::Base;                                                      \
    const char* ClassName() const override { return #Name; }               \
  };

QD_DECLARE_EXCEPTION(EConvertError, Exception)
QD_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
QD_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)
QD_DECLARE_EXCEPTION(EInvalidOperation, Exception)
QD_DECLARE_EXCEPTION(EOutOfResources, Exception)
QD_DECLARE_EXCEPTION(EListError, Exception)
QD_DECLARE_EXCEPTION(EStringListError, Exception)
QD_DECLARE_EXCEPTION(EStreamError, Exception)
QD_DECLARE_EXCEPTION(EFileStreamError, EStreamError)
QD_DECLARE_EXCEPTION(EFCreateError, EFileStreamError)
QD_DECLARE_EXCEPTION(EFOpenError, EFileStreamError)
QD_DECLARE_EXCEPTION(EReadError, EStreamError)
QD_DECLARE_EXCEPTION(EWriteError, EStreamError)
QD_DECLARE_EXCEPTION(EInOutError, Exception)
QD_DECLARE_EXCEPTION(EOSError, Exception)
QD_DECLARE_EXCEPTION(EInvalidMetafile, EInvalidGraphic)

// Every exception of the platform layer is raised through this one function, so a single
// breakpoint sees them all. It copies E and throws the copy with its dynamic type.
template <typename E>
[[noreturn]] void RaiseError(E Error) {
  throw Error;
}

// ---------------------------------------------------------------------------------------------
// Strings and numbers
// ---------------------------------------------------------------------------------------------

std::u16string IntToStr(int64_t Value);
// Whole text must be a decimal integer (optional sign, optional blanks around); otherwise
// EConvertError "'X' is not a valid integer value".
int32_t StrToInt(const std::u16string& S);
bool TryStrToInt(const std::u16string& S, int32_t& Value);
// Decimal point '.', as in the platform's default format settings for this program.
double StrToFloat(const std::u16string& S);
bool TryStrToFloat(const std::u16string& S, double& Value);
std::u16string FloatToStr(double Value);
// Compare with the letters A to Z folded to upper case; other characters must match exactly.
bool SameText(const std::u16string& A, const std::u16string& B);
std::u16string UpperCase(const std::u16string& S);   // A..Z only
std::u16string LowerCase(const std::u16string& S);   // A..Z only
std::u16string AnsiUpperCase(const std::u16string& S);  // full Unicode upper-casing
std::u16string AnsiLowerCase(const std::u16string& S);
std::u16string Trim(const std::u16string& S);           // removes characters <= ' ' at both ends
// Position of Sub in S counted from 1, 0 when absent (the platform's Pos / AnsiPos).
int32_t Pos(const std::u16string& Sub, const std::u16string& S);

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------

bool FileExists(const std::u16string& FileName);
bool DirectoryExists(const std::u16string& Name);
bool DeleteFile(const std::u16string& FileName);
// Renames or moves a file; an existing NewName is replaced in one step (POSIX rename), so a
// file written under a temporary name can be moved into place without a moment of absence.
bool RenameFile(const std::u16string& OldName, const std::u16string& NewName);
// A second name, NewName, for the file ExistingName (a hard link: both names share one content
// until one is replaced or deleted). A symbolic link gets a name of its own, not its target.
// False when NewName exists, ExistingName is missing or a folder, or the file system has no
// such links.
bool LinkFile(const std::u16string& ExistingName, const std::u16string& NewName);
// The extension with its dot ("." + ext), or empty; a dot inside a folder name does not count.
std::u16string ExtractFileExt(const std::u16string& FileName);
std::u16string ExtractFilePath(const std::u16string& FileName);  // with the trailing '/'
std::u16string ExtractFileName(const std::u16string& FileName);
std::u16string ChangeFileExt(const std::u16string& FileName, const std::u16string& Extension);
std::u16string GetCurrentDir();
// FileName made absolute against the current folder, with "." and ".." folded.
std::u16string ExpandFileName(const std::u16string& FileName);

// ---------------------------------------------------------------------------------------------
// Dates and times
// ---------------------------------------------------------------------------------------------

// Days since 1899-12-30 with the time as the fraction, as the platform counts them. Before that
// day the whole part counts back and the fraction still counts forward: -1.25 is 1899-12-29 6:00.
using TDateTime = double;
TDateTime Now();
// Invalid parts: EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(Word Year, Word Month, Word Day);
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);

// The date, time and number texts of a locale in the platform's notation: formats use the codes
// of FormatDateTime; day names are indexed from Sunday (0) to Saturday (6), months from 0.
struct TFormatSettings {
  WideChar DateSeparator = u'/';
  WideChar TimeSeparator = u':';
  WideChar DecimalSeparator = u'.';
  WideChar ThousandSeparator = u',';
  std::u16string CurrencyString;
  std::u16string ShortDateFormat;
  std::u16string LongDateFormat;
  std::u16string ShortTimeFormat;
  std::u16string LongTimeFormat;
  std::u16string TimeAMString;
  std::u16string TimePMString;
  std::u16string ShortMonthNames[12];
  std::u16string LongMonthNames[12];
  std::u16string ShortDayNames[7];
  std::u16string LongDayNames[7];
  // The settings of a named locale ("de_DE"; an empty name is the user's locale).
  static TFormatSettings Create(const std::u16string& LocaleName);
};
// The user's locale (QLocale::system()), read once.
const TFormatSettings& FormatSettings();

// The platform's FormatDateTime over the user's locale: "c" (short date and long time; the time
// left out at midnight exactly), "ddddd" (short date), "dddddd" (long date), "t" (short time),
// "tt" (long time), and the letter codes d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z
// zzz am/pm a/p ampm ("m" right after an hour is the minute), "/" and ":" for the locale's
// separators, with text in double or single quotes copied as it stands. The hour is on the
// 12-hour clock when an am/pm code is in the format. A value outside the years 1 to 9999:
// EConvertError.
std::u16string FormatDateTime(const std::u16string& Format, TDateTime DateTime);
std::u16string FormatDateTime(const std::u16string& Format, TDateTime DateTime,
                              const TFormatSettings& Settings);
