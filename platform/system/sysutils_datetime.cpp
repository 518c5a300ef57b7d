// Dates and times: the platform's day count, the locale's formats in the platform's notation
// (converted from Qt's patterns) and FormatDateTime over them.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>

#include <qd/sysutils.h>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
// 0001-01-01 and 9999-12-31 as day counts.
constexpr double MinDateTime = -693593.0;
// The day after the last one, because the check excludes this bound: any time of day on 9999-12-31
// still passes.
constexpr double MaxDateTime = 2958466.0;

// The day with the count 0; 1900-01-01 is therefore day 2, and earlier days are negative.
const QDate& DayZero() {
  static const QDate Zero(1899, 12, 30);
  return Zero;
}

struct TDecodedDateTime {
  QDate Date;
  int Hour = 0;
  int Min = 0;
  int Sec = 0;
  int MSec = 0;
  // 0 (Sunday) .. 6 (Saturday), as the day-name tables count.
  int DayOfWeek() const { return Date.dayOfWeek() % 7; }
};

// Splits a day count into a date and a time of day. The whole part gives the day and the size of
// the fraction the time: 2.75 is 1900-01-01 18:00, and -1.25 is 1899-12-29 06:00.
TDecodedDateTime DecodeDateTime(TDateTime DateTime) {
  if (!std::isfinite(DateTime) || DateTime < MinDateTime || DateTime >= MaxDateTime)
    RaiseError(EConvertError(u"'" + FloatToStr(DateTime) + u"' is not a valid date and time"));
  const double Days = std::trunc(DateTime);
  // The fraction counts forward from midnight on either side of day zero.
  int64_t Time = std::llround(std::fabs(DateTime - Days) * MSecsPerDay);
  int64_t Day = static_cast<int64_t>(Days);
  // Rounding to milliseconds can fill up the day: 1.9999999999 gives 86400000, which becomes
  // midnight of day 2 instead of hour 24.
  if (Time >= MSecsPerDay) {
    Time -= MSecsPerDay;
    Day += DateTime >= 0 ? 1 : -1;
  }
  TDecodedDateTime D;
  D.Date = DayZero().addDays(Day);
  D.Hour = static_cast<int>(Time / 3600000);
  D.Min = static_cast<int>(Time / 60000 % 60);
  D.Sec = static_cast<int>(Time / 1000 % 60);
  D.MSec = static_cast<int>(Time % 1000);
  return D;
}

// ---------------------------------------------------------------------------------------------
// Qt patterns to the platform's format codes
// ---------------------------------------------------------------------------------------------

class TPatternConverter {
 public:
  explicit TPatternConverter(const QString& Pattern) : FPattern(Pattern.toStdU16String()) {}

  // Walks over runs of equal characters: pattern letters become codes at once, everything else
  // gathers in FLiteral until the next code or the end. "dd.MM.yyyy" becomes dd"."mm"."yyyy.
  std::u16string Convert() {
    size_t I = 0;
    while (I < FPattern.size()) {
      const char16_t C = FPattern[I];
      if (C == u'\'') {
        I = ReadQuoted(I + 1);
        continue;
      }
      size_t Count = 1;
      while (I + Count < FPattern.size() && FPattern[I + Count] == C) ++Count;
      if (!Code(C, Count, I)) {
        FLiteral.push_back(C);
        // Code refused the character, so just this one is taken as text; the rest of the run comes
        // round again one by one.
        Count = 1;
      }
      I += Count;
    }
    FlushLiteral();
    return FResult;
  }

 private:
  // Text in single quotes, '' standing for one quote; returns the index after it.
  size_t ReadQuoted(size_t I) {
    if (I < FPattern.size() && FPattern[I] == u'\'') {
      FLiteral.push_back(u'\'');
      return I + 1;
    }
    while (I < FPattern.size()) {
      if (FPattern[I] == u'\'') {
        if (I + 1 < FPattern.size() && FPattern[I + 1] == u'\'') {
          FLiteral.push_back(u'\'');
          I += 2;
          continue;
        }
        return I + 1;
      }
      FLiteral.push_back(FPattern[I++]);
    }
    // Without a closing quote the text runs to the end of the pattern.
    return I;
  }

  // Emits the code for a run of Count letters C at I; false when C is no pattern letter.
  // Count may be changed for letters that consume a following one (AP).
  bool Code(char16_t C, size_t& Count, size_t I) {
    switch (C) {
      // Held at four letters, because the formatter reads five or more as a whole short or long
      // date.
      case u'd': Emit(std::u16string(std::min<size_t>(Count, 4), u'd')); return true;
      case u'M': Emit(std::u16string(std::min<size_t>(Count, 4), u'm')); return true;
      case u'y': Emit(Count == 2 ? u"yy" : u"yyyy"); return true;
      case u'h':
      // Both of Qt's hour letters become the same code; the formatter picks the 12-hour clock when
      // an am/pm code follows.
      case u'H': Emit(Count == 1 ? u"h" : u"hh"); return true;
      // Minutes are written with n, since the formatter takes an m for the month unless it follows
      // an hour.
      case u'm': Emit(Count == 1 ? u"n" : u"nn"); return true;
      case u's': Emit(Count == 1 ? u"s" : u"ss"); return true;
      case u'z': Emit(Count >= 3 ? u"zzz" : u"z"); return true;
      case u'a':
      case u'A':
        // The run counted only equal letters, so the length is set anew: 2 for "AP" or "ap", 1 for
        // a single letter. Convert moves on by this Count.
        Count = 1;
        if (I + 1 < FPattern.size() && (FPattern[I + 1] == u'p' || FPattern[I + 1] == u'P')) Count = 2;
        Emit(u"ampm");
        return true;
      case u't':
        // The platform's formats have no time zone: the zone and the blanks before it go.
        while (!FLiteral.empty() && FLiteral.back() == u' ') FLiteral.pop_back();
        return true;
      default: return false;
    }
  }

  void Emit(const std::u16string& Code) {
    // Text gathered before the code has to go out first to keep the order of the pattern.
    FlushLiteral();
    FResult += Code;
  }

  // Literal text is quoted so that no letter or separator in it is read as a code.
  void FlushLiteral() {
    size_t I = 0;
    while (I < FLiteral.size()) {
      // A quoted text cannot contain its own quote character, so the kind is chosen by the first
      // character and changes where needed: a"b becomes "a" followed by '"b'. Since the first
      // character is never the chosen quote, each round takes at least one.
      const char16_t Quote = FLiteral[I] == u'"' ? u'\'' : u'"';
      size_t End = I;
      while (End < FLiteral.size() && FLiteral[End] != Quote) ++End;
      FResult += Quote + FLiteral.substr(I, End - I) + Quote;
      I = End;
    }
    FLiteral.clear();
  }

  std::u16string FPattern;
  // Text not yet written to FResult, still without quotes.
  std::u16string FLiteral;
  std::u16string FResult;
};

std::u16string ConvertPattern(const QString& Pattern) { return TPatternConverter(Pattern).Convert(); }

// The first character of a pattern outside quotes that is neither a letter nor a blank.
WideChar FirstSeparator(const QString& Pattern, WideChar Default) {
  bool Quoted = false;
  for (const QChar C : Pattern) {
    // A doubled quote switches twice and so leaves the state as it was.
    if (C == u'\'') Quoted = !Quoted;
    else if (!Quoted && !C.isLetter() && !C.isSpace()) return C.unicode();
  }
  return Default;
}

TFormatSettings SettingsOfLocale(const QLocale& Locale) {
  TFormatSettings S;
  // In the converted formats the locale's separators are quoted text. DateSeparator and
  // TimeSeparator below serve formats that contain a bare '/' or ':'.
  S.ShortDateFormat = ConvertPattern(Locale.dateFormat(QLocale::ShortFormat));
  S.LongDateFormat = ConvertPattern(Locale.dateFormat(QLocale::LongFormat));
  S.ShortTimeFormat = ConvertPattern(Locale.timeFormat(QLocale::ShortFormat));
  S.LongTimeFormat = ConvertPattern(Locale.timeFormat(QLocale::LongFormat));
  S.DateSeparator = FirstSeparator(Locale.dateFormat(QLocale::ShortFormat), u'/');
  S.TimeSeparator = FirstSeparator(Locale.timeFormat(QLocale::LongFormat), u':');
  // The setting holds one UTF-16 unit, so only the first of the locale's text is kept; the default
  // covers a locale that has none.
  S.DecimalSeparator = Locale.decimalPoint().isEmpty() ? u'.' : Locale.decimalPoint().at(0).unicode();
  S.ThousandSeparator = Locale.groupSeparator().isEmpty() ? u',' : Locale.groupSeparator().at(0).unicode();
  S.CurrencyString = Locale.currencySymbol().toStdU16String();
  S.TimeAMString = Locale.amText().toStdU16String();
  S.TimePMString = Locale.pmText().toStdU16String();
  for (int M = 0; M < 12; ++M) {
    S.ShortMonthNames[M] = Locale.monthName(M + 1, QLocale::ShortFormat).toStdU16String();
    S.LongMonthNames[M] = Locale.monthName(M + 1, QLocale::LongFormat).toStdU16String();
  }
  for (int D = 0; D < 7; ++D) {
    const int QtDay = D == 0 ? 7 : D;  // Qt counts from Monday (1) to Sunday (7)
    S.ShortDayNames[D] = Locale.dayName(QtDay, QLocale::ShortFormat).toStdU16String();
    S.LongDayNames[D] = Locale.dayName(QtDay, QLocale::LongFormat).toStdU16String();
  }
  return S;
}

// ---------------------------------------------------------------------------------------------
// FormatDateTime
// ---------------------------------------------------------------------------------------------

char16_t UpperAscii(char16_t C) { return C >= u'a' && C <= u'z' ? C - 32 : C; }

bool StartsWithIgnoringCase(const std::u16string& S, size_t At, const std::u16string& Prefix) {
  // Near the end substr returns a shorter text, and SameText then fails on the length. At must not
  // lie beyond the end of S.
  return SameText(S.substr(At, Prefix.size()), Prefix);
}

// Holds only references to the value and the settings, so both must outlive it. FResult keeps
// growing, also through nested formats, so one object serves one call of Format.
class TDateTimeFormatter {
 public:
  TDateTimeFormatter(const TDecodedDateTime& Value, const TFormatSettings& Settings)
      : FValue(Value), FSettings(Settings) {}

  std::u16string Format(const std::u16string& Format) {
    Append(Format, 0);
    return FResult;
  }

 private:
  void AppendNumber(int Number, size_t Digits) {
    std::u16string Text;
    for (char C : std::to_string(Number)) Text.push_back(static_cast<char16_t>(C));
    // Fills up with zeros but never cuts: 7 with two digits gives "07", 123 stays "123".
    if (Text.size() < Digits) FResult.append(Digits - Text.size(), u'0');
    FResult += Text;
  }

  // The nested formats (ddddd, c, t, ...) are expanded two levels deep at most, so a locale
  // format that names itself cannot recurse without end.
  void Append(const std::u16string& F, int Level) {
    if (Level >= 2) return;
    bool Use12HourClock = false;
    char16_t LastToken = 0;
    size_t I = 0;
    while (I < F.size()) {
      const char16_t Starter = F[I++];
      char16_t Token = UpperAscii(Starter);
      if (Token >= u'A' && Token <= u'Z') {
        // An m after an hour means minutes, as in "hh:mm". Separators do not change LastToken, but
        // letters do, so the m in "h:n m" is the month again.
        if (Token == u'M' && LastToken == u'H') Token = u'N';
        LastToken = Token;
      }
      size_t Count = 1;
      // Counts further copies of Starter exactly as written, so a change between upper and lower
      // case begins a new code.
      auto GetCount = [&] {
        while (I < F.size() && F[I] == Starter) ++I, ++Count;
      };
      switch (Token) {
        case u'Y':
          GetCount();
          // One or two letters give two digits, so 2007 becomes "07"; three or more give "2007".
          if (Count <= 2) AppendNumber(FValue.Date.year() % 100, 2);
          else AppendNumber(FValue.Date.year(), 4);
          break;
        case u'M':
          GetCount();
          if (Count <= 2) AppendNumber(FValue.Date.month(), Count);
          else if (Count == 3) FResult += FSettings.ShortMonthNames[FValue.Date.month() - 1];
          else FResult += FSettings.LongMonthNames[FValue.Date.month() - 1];
          break;
        case u'D':
          // One or two letters give the day number, three or four the name of the weekday, five
          // the short date format and more the long one.
          GetCount();
          if (Count <= 2) AppendNumber(FValue.Date.day(), Count);
          else if (Count == 3) FResult += FSettings.ShortDayNames[FValue.DayOfWeek()];
          else if (Count == 4) FResult += FSettings.LongDayNames[FValue.DayOfWeek()];
          else if (Count == 5) Append(FSettings.ShortDateFormat, Level + 1);
          else Append(FSettings.LongDateFormat, Level + 1);
          break;
        case u'H': {
          GetCount();
          // Once an am/pm code is found, later hours of the same format use the 12-hour clock too.
          // A nested format begins with its own flag.
          Use12HourClock = Use12HourClock || AmPmFollows(F, I);
          int Hour = FValue.Hour;
          // Midnight and noon both show as 12: hour 0 becomes 12, 12 stays, and 13 becomes 1.
          if (Use12HourClock) Hour = Hour == 0 ? 12 : (Hour > 12 ? Hour - 12 : Hour);
          AppendNumber(Hour, std::min<size_t>(Count, 2));
          break;
        }
        case u'N':
          GetCount();
          AppendNumber(FValue.Min, std::min<size_t>(Count, 2));
          break;
        case u'S':
          GetCount();
          AppendNumber(FValue.Sec, std::min<size_t>(Count, 2));
          break;
        case u'Z':
          GetCount();
          // The count only sets the least number of digits: 7 ms is "7" with z and "007" with zzz.
          AppendNumber(FValue.MSec, std::min<size_t>(Count, 3));
          break;
        case u'T':
          GetCount();
          Append(Count == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, Level + 1);
          break;
        case u'C':
          GetCount();
          Append(FSettings.ShortDateFormat, Level + 1);
          // At exactly midnight only the date is written, without a blank or a time.
          if (FValue.Hour != 0 || FValue.Min != 0 || FValue.Sec != 0 || FValue.MSec != 0) {
            FResult += u' ';
            Append(FSettings.LongTimeFormat, Level + 1);
          }
          break;
        case u'A':
          AppendAmPm(F, I, Starter, Use12HourClock);
          break;
        case u'/':
          // A separator of 0 means that none is written.
          if (FSettings.DateSeparator != 0) FResult += FSettings.DateSeparator;
          break;
        case u':':
          if (FSettings.TimeSeparator != 0) FResult += FSettings.TimeSeparator;
          break;
        case u'\'':
        case u'"': {
          // The text ends at the same kind of quote that opened it, so the other kind may stand
          // inside; FlushLiteral relies on this. Without a closing quote the rest of the format is
          // text.
          const size_t End = F.find(Starter, I);
          const size_t Stop = End == std::u16string::npos ? F.size() : End;
          FResult += F.substr(I, Stop - I);
          I = End == std::u16string::npos ? F.size() : End + 1;
          break;
        }
        default:
          // Starter rather than Token, so a letter that is no code keeps its case.
          FResult += Starter;
          break;
      }
    }
  }

  // Whether the first 'a' after the hour (outside quotes, before the next hour) begins an
  // am/pm code: then the hour is on the 12-hour clock.
  static bool AmPmFollows(const std::u16string& F, size_t I) {
    bool Quoted = false;
    for (; I < F.size(); ++I) {
      const char16_t C = F[I];
      if (C == u'\'' || C == u'"') {
        Quoted = !Quoted;
      } else if (!Quoted && (C == u'a' || C == u'A')) {
        return StartsWithIgnoringCase(F, I, u"AM/PM") || StartsWithIgnoringCase(F, I, u"A/P") ||
               StartsWithIgnoringCase(F, I, u"AMPM");
      } else if (!Quoted && (C == u'h' || C == u'H')) {
        // The next hour looks for its own am/pm code.
        return false;
      }
    }
    return false;
  }

  // At I - 1 stands an 'a': am/pm and a/p copy the letters as written, ampm the locale's
  // texts, aaa and aaaa the day names; any other 'a' is copied.
  void AppendAmPm(const std::u16string& F, size_t& I, char16_t Starter, bool& Use12HourClock) {
    // The order of the checks matters: "AAAA" has to come before "AAA", which would match its
    // first three letters and leave one over.
    const size_t At = I - 1;
    const bool Pm = FValue.Hour >= 12;
    if (StartsWithIgnoringCase(F, At, u"AM/PM")) {
      // In "am/pm" the second half begins three characters after the first, so 15:00 copies "pm"
      // and 9:00 "am", in the case the format uses.
      FResult += F.substr(Pm ? At + 3 : At, 2);
      I = At + 5;
      Use12HourClock = true;
    } else if (StartsWithIgnoringCase(F, At, u"A/P")) {
      FResult += F[Pm ? At + 2 : At];
      I = At + 3;
      Use12HourClock = true;
    } else if (StartsWithIgnoringCase(F, At, u"AMPM")) {
      FResult += Pm ? FSettings.TimePMString : FSettings.TimeAMString;
      I = At + 4;
      Use12HourClock = true;
    } else if (StartsWithIgnoringCase(F, At, u"AAAA")) {
      FResult += FSettings.LongDayNames[FValue.DayOfWeek()];
      I = At + 4;
    } else if (StartsWithIgnoringCase(F, At, u"AAA")) {
      FResult += FSettings.ShortDayNames[FValue.DayOfWeek()];
      I = At + 3;
    } else {
      FResult += Starter;
    }
  }

  const TDecodedDateTime& FValue;
  const TFormatSettings& FSettings;
  std::u16string FResult;
};

}  // namespace

TDateTime Now() {
  // The clock is read once, so the date and the time belong together even around midnight. Both
  // are local time.
  const QDateTime Current = QDateTime::currentDateTime();
  const int64_t Days = DayZero().daysTo(Current.date());
  return static_cast<double>(Days) + Current.time().msecsSinceStartOfDay() / static_cast<double>(MSecsPerDay);
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
  const QDate Date(Year, Month, Day);
  // QDate also takes years beyond 9999, so the range is checked separately. The result is a whole
  // number, midnight of that day: 1900-01-01 gives 2.
  if (Year < 1 || Year > 9999 || !Date.isValid()) RaiseError(EConvertError(u"Invalid argument to date encode"));
  return static_cast<double>(DayZero().daysTo(Date));
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
  if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000)
    RaiseError(EConvertError(u"Invalid argument to time encode"));
  // 18:00 gives 64800000 ms and so 0.75; the result is at least 0 and below 1. To join it to a day
  // before day zero, subtract it instead of adding, because DecodeDateTime reads the size of the
  // fraction.
  const int64_t MSecs = ((Hour * 60 + Min) * 60 + Sec) * int64_t{1000} + MSec;
  return static_cast<double>(MSecs) / MSecsPerDay;
}

TFormatSettings TFormatSettings::Create(const std::u16string& LocaleName) {
  // An empty name means the system's locale; for a name it does not know, QLocale uses the C
  // locale.
  return SettingsOfLocale(LocaleName.empty() ? QLocale::system() : QLocale(QString::fromStdU16String(LocaleName)));
}

const TFormatSettings& FormatSettings() {
  // Built on the first call and then kept, so a later change of the system's locale is not seen.
  // The reference stays valid until the program ends.
  static const TFormatSettings Settings = SettingsOfLocale(QLocale::system());
  return Settings;
}

std::u16string FormatDateTime(const std::u16string& Format, TDateTime DateTime,
                              const TFormatSettings& Settings) {
  // Raises for a value out of range before any text is made. Value is a named variable because the
  // formatter keeps a reference to it.
  const TDecodedDateTime Value = DecodeDateTime(DateTime);
  return TDateTimeFormatter(Value, Settings).Format(Format);
}

std::u16string FormatDateTime(const std::u16string& Format, TDateTime DateTime) {
  return FormatDateTime(Format, DateTime, FormatSettings());
}
