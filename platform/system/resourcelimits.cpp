#include <qd/resourcelimits.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

constexpr std::array<TResourceLimitInfo, ResourceLimitCount> GInfo = {{
    // A page of 200 million pixels is some 600 MB of bitmap: larger than the largest real
    // drawing seen (188 million pixels, a plot that declares a frame of 3 x 4 m).
    {"PAGE_PIXELS", "pixels", "of a page", 200'000'000, int64_t{1} << 40},
    // Painting costs a fraction of a nanosecond a pixel: four billion pixels are a few seconds
    // of drawing, the largest page covered twenty times over. Real drawings paint each pixel a
    // few times.
    {"PAGE_WORK", "pixels painted", "while drawing a page", 4'000'000'000, int64_t{1} << 50},
    // 2^27 pixels are 512 MiB as 32-bit pixels, a photograph of 134 megapixels; the platform
    // makes no bitmap beyond 2^28 pixels (1 GiB), so that is as far as the limit goes.
    {"IMAGE_PIXELS", "pixels", "of an image", int64_t{1} << 27, int64_t{1} << 28},
    // The largest sample metafile has 3.5 MB, the largest photograph under 1 MB.
    {"FILE_BYTES", "bytes", "of a file", int64_t{256} << 20, int64_t{1} << 40},
    // A book of a thousand pages has some 30 000 paragraphs. Every paragraph costs the reader
    // some 20 microseconds and over a kilobyte whether it holds text or not: 100 000 empty
    // ones take two seconds to read.
    {"RTF_PARAGRAPHS", "paragraphs", "of a rich text", 100'000, int64_t{1} << 31},
}};

// Per limit: the value in force, whether its variable held a bad value that no value set since
// has replaced, and the message for that (written once, when the environment is read).
std::array<std::atomic<int64_t>, ResourceLimitCount> GValues{};
std::array<std::atomic<bool>, ResourceLimitCount> GBad{};
std::array<std::u16string, ResourceLimitCount> GErrors;
std::once_flag GRead;

std::u16string VariableName(TResourceLimit Limit) {
  return u"QD_LIMIT_" + Utf8ToWide(GInfo[Limit].Name);
}

std::u16string RangeText(TResourceLimit Limit) {
  return u"a whole number from 1 to " + IntToStr(GInfo[Limit].Maximum);
}

void ReadEnvironment() {
  for (int I = 0; I < ResourceLimitCount; ++I) {
    const auto Limit = static_cast<TResourceLimit>(I);
    const std::string Variable = WideToUtf8(VariableName(Limit));
    const char* Text = std::getenv(Variable.c_str());
    int64_t Value = GInfo[Limit].Default;
    // An empty variable is taken as unset, as the shell's VAR= means.
    if (Text != nullptr && *Text != '\0' && !ParseResourceLimit(Limit, Text, Value)) {
      GErrors[Limit] = VariableName(Limit) + u" must be " + RangeText(Limit) + u", not '" +
                       Utf8ToWide(Text) + u"'";
      GBad[Limit] = true;
    }
    GValues[Limit] = Value;
  }
}

void EnsureRead() { std::call_once(GRead, ReadEnvironment); }

}  // namespace

const TResourceLimitInfo& ResourceLimitInfo(TResourceLimit Limit) { return GInfo[Limit]; }

bool ParseResourceLimit(TResourceLimit Limit, const std::string& Text, int64_t& Value) {
  if (Text.empty()) return false;
  int64_t Parsed = 0;
  for (const char C : Text) {
    if (C < '0' || C > '9') return false;
    Parsed = Parsed * 10 + (C - '0');
    if (Parsed > GInfo[Limit].Maximum) return false;
  }
  if (Parsed < 1) return false;
  Value = Parsed;
  return true;
}

void CheckResourceLimits() {
  for (int I = 0; I < ResourceLimitCount; ++I) GetResourceLimit(static_cast<TResourceLimit>(I));
}

int64_t GetResourceLimit(TResourceLimit Limit) {
  EnsureRead();
  if (GBad[Limit]) RaiseError(ELimitError(GErrors[Limit]));
  return GValues[Limit];
}

void SetResourceLimit(TResourceLimit Limit, int64_t Value) {
  if (Value < 1 || Value > GInfo[Limit].Maximum)
    RaiseError(ELimitError(u"the limit " + Utf8ToWide(GInfo[Limit].Name) + u" must be " +
                           RangeText(Limit)));
  EnsureRead();
  GValues[Limit] = Value;
  GBad[Limit] = false;
}

std::u16string LimitMessage(TResourceLimit Limit, const std::u16string& Asked,
                            const std::u16string& Option) {
  const TResourceLimitInfo& Info = GInfo[Limit];
  return Asked + u", more than the limit of " + IntToStr(GetResourceLimit(Limit)) + u" " +
         Utf8ToWide(Info.Unit) + u" " + Utf8ToWide(Info.What) + u"; raise it with " +
         (Option.empty() ? u"" : Option + u" N or ") + VariableName(Limit) + u"=N";
}
