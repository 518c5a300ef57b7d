/*
 * Checks dates held as a double, with whole days counted from 1899-12-30 and the time of day as a
 * fraction, and their conversion to text by format codes. Most format tests share one sample
 * moment whose day, month, hour and minute differ, so mixed-up codes show. Expected texts are
 * either written out for a named locale or taken from QLocale, which keeps the tests independent
 * of the machine's own locale.
 */
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

#include <qd/sysutils.h>

namespace {

// Tuesday 2024-03-05 13:04:09.007.
TDateTime Sample() { return EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 9, 7); }

}  // namespace

TEST(DateTime, DayCountStartsAt1899_12_30) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  // From 1900-01-01, which is day 2, the count runs on to 45356; days before the start are
  // negative. A time is its share of 24 hours, so 6:00 is 6 / 24 = 0.25.
  EXPECT_EQ(EncodeDate(2024, 3, 5), 45356.0);
  EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // 2023 is no leap year, there is no year 0, and hours end at 23. Such values raise and do not
  // roll over into the next day or month.
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, NowIsTheLocalClock) {
  const QDateTime Before = QDateTime::currentDateTime();
  const TDateTime N = Now();
  const QDateTime After = QDateTime::currentDateTime();
  // Puts a Qt time on the same scale: days since the start plus milliseconds divided by the
  // 86400000 of a day.
  const auto AsDateTime = [](const QDateTime& T) {
    return QDate(1899, 12, 30).daysTo(T.date()) + T.time().msecsSinceStartOfDay() / 86400000.0;
  };
  // Now() must lie between two readings of the clock, however slow the run. The margin of 1e-9
  // days is about 0.09 ms and absorbs rounding.
  EXPECT_GE(N, AsDateTime(Before) - 1e-9);
  EXPECT_LE(N, AsDateTime(After) + 1e-9);
}

TEST(TFormatSettings, NumberSeparatorsAndCurrencyOfALocale) {
  const TFormatSettings US = TFormatSettings::Create(u"en_US");
  EXPECT_EQ(US.DecimalSeparator, u'.');
  EXPECT_EQ(US.ThousandSeparator, u',');
  EXPECT_EQ(US.CurrencyString, u"$");
  // German swaps the roles of point and comma, so settings mixed up between locales would show
  // here.
  const TFormatSettings German = TFormatSettings::Create(u"de_DE");
  EXPECT_EQ(German.DecimalSeparator, u',');
  EXPECT_EQ(German.ThousandSeparator, u'.');
  EXPECT_EQ(German.CurrencyString, u"\u20ac");
}

TEST(FormatDateTime, LetterCodes) {
  const TFormatSettings Settings = TFormatSettings::Create(u"en_US");
  // An am/pm marker anywhere in the format turns h to the 12-hour clock, so 13 becomes 1. The
  // forms with a slash keep the case they are written in, while "ampm" takes the locale's text. An
  // unclosed quote runs to the end of the format.
  const struct {
    const char16_t* Format;
    const char16_t* Text;
  } Cases[] = {
      {u"d dd ddd dddd", u"5 05 Tue Tuesday"},
      {u"m mm mmm mmmm", u"3 03 Mar March"},
      {u"yy yyyy", u"24 2024"},
      {u"h hh n nn s ss z zzz", u"13 13 4 04 9 09 7 007"},
      {u"hh:mm:ss", u"13:04:09"},            // m right after the hour is the minute
      {u"hh dd mm", u"13 05 03"},            // ... but not after another code
      {u"h:nn am/pm", u"1:04 pm"},
      {u"h:nn AM/PM", u"1:04 PM"},
      {u"h:nn a/p", u"1:04 p"},
      {u"h:nn ampm", u"1:04 PM"},
      {u"yyyy/mm/dd", u"2024/03/05"},
      {u"\"hh\" 'dd' h", u"hh dd 13"},       // quoted text is copied
      {u"x\"unterminated", u"xunterminated"},
      {u"aaaa aaa", u"Tuesday Tue"},
      {u"-", u"-"},
  };
  for (const auto& C : Cases) EXPECT_EQ(FormatDateTime(C.Format, Sample(), Settings), C.Text);
}

TEST(FormatDateTime, TwelveHourClockAtMidnightAndNoon) {
  const TFormatSettings Settings = TFormatSettings::Create(u"en_US");
  // Hours 0 and 12 both show as 12. The value 0.75 is 18:00, shown as 6 even though the marker
  // stands before the hour.
  EXPECT_EQ(FormatDateTime(u"h ampm", 0.0, Settings), u"12 AM");
  EXPECT_EQ(FormatDateTime(u"h ampm", 0.5, Settings), u"12 PM");
  EXPECT_EQ(FormatDateTime(u"ampm h", 0.75, Settings), u"PM 6");
}

TEST(FormatDateTime, NegativeDaysKeepAForwardTime) {
  const TFormatSettings Settings = TFormatSettings::Create(u"en_US");
  // The fraction counts forward even when the day is negative: -1.25 is day -1, 1899-12-29, at
  // 0.25 of a day, 06:00. Plain arithmetic would give 18:00 on the 28th.
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn", -1.25, Settings), u"1899-12-29 06:00");
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd", -693593.0, Settings), u"0001-01-01");
}

TEST(FormatDateTime, RejectsValuesOutsideTheCalendar) {
  // Day 3e6 lies after 9999-12-31 (2958465) and -7e5 before 0001-01-01 (-693593).
  for (const double Value : {double(NAN), double(INFINITY), 3e6, -7e5})
    EXPECT_THROW(FormatDateTime(u"c", Value), EConvertError) << Value;
}

TEST(FormatDateTime, LocaleFormatsMatchQt) {
  const QDate Date(2024, 3, 5);
  for (const char* Name : {"en_US", "de_DE", "fr_FR", "ru_RU", "ja_JP", "C"}) {
    const QLocale Locale(QString::fromLatin1(Name));
    const TFormatSettings Settings = TFormatSettings::Create(FromQString(Locale.name()));
    EXPECT_EQ(FormatDateTime(u"ddddd", Sample(), Settings), FromQString(Locale.toString(Date, QLocale::ShortFormat)))
        << Name;
    EXPECT_EQ(FormatDateTime(u"dddddd", Sample(), Settings), FromQString(Locale.toString(Date, QLocale::LongFormat)))
        << Name;
    EXPECT_EQ(FormatDateTime(u"t", Sample(), Settings),
              FromQString(Locale.toString(QTime(13, 4, 9, 7), QLocale::ShortFormat)))
        << Name;
  }
}

TEST(FormatDateTime, TimeFormatsLeaveOutTheZone) {
  const TFormatSettings US = TFormatSettings::Create(u"en_US");
  // The separators are quoted in the stored pattern, so they are copied as they are.
  EXPECT_EQ(US.LongTimeFormat, u"h\":\"nn\":\"ss\" \"ampm");
  EXPECT_EQ(FormatDateTime(u"tt", Sample(), US), u"1:04:09 PM");
  EXPECT_EQ(US.DateSeparator, u'/');
  const TFormatSettings German = TFormatSettings::Create(u"de_DE");
  EXPECT_EQ(FormatDateTime(u"tt", Sample(), German), u"13:04:09");
  // A slash in a format stands for the locale's date separator, which is a point in German.
  EXPECT_EQ(FormatDateTime(u"dd/mm", Sample(), German), u"05.03");
  // Quoted text of a pattern stays text: the Russian long date ends in "г.".
  const TFormatSettings Russian = TFormatSettings::Create(u"ru_RU");
  // Compares the last two characters alone, so the rest of the long date may vary.
  EXPECT_EQ(FormatDateTime(u"dddddd", Sample(), Russian).substr(FormatDateTime(u"dddddd", Sample(), Russian).size() - 2),
            u"\u0433.");
}

TEST(FormatDateTime, UsesTheUserLocaleByDefault) {
  // The expected texts come from the system locale, so the test holds on any machine.
  const QLocale Locale = QLocale::system();
  const QDate Date(2024, 3, 5);
  const std::u16string ShortDate = FromQString(Locale.toString(Date, QLocale::ShortFormat));
  EXPECT_EQ(FormatDateTime(u"ddddd", Sample()), ShortDate);
  EXPECT_EQ(FormatDateTime(u"dddddd", Sample()), FromQString(Locale.toString(Date, QLocale::LongFormat)));
  // "c" joins the short date and the long time with a blank.
  EXPECT_EQ(FormatDateTime(u"c", Sample()), ShortDate + u" " + FormatDateTime(u"tt", Sample()));
  // At midnight exactly "c" is the date alone.
  EXPECT_EQ(FormatDateTime(u"c", EncodeDate(2024, 3, 5)), ShortDate);
  EXPECT_EQ(FormatDateTime(FormatSettings().ShortDateFormat, Sample()), ShortDate);
}
