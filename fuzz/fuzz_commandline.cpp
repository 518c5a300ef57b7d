// Fuzz target of the tools' command lines: the bytes, cut at each NUL, are the arguments of
// qdrender and of qdposter (option names, values in every form, operands that are no UTF-8),
// read as the tools read them. A command line is either read or refused with a one-line usage
// error; the file names read become page names that stay inside the output folder, differ from
// each other even where a folder ignores case, and come back to the same bytes.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <qd/types.h>
#include "fuzz_support.h"
#include "pagenames.h"
#include "posteroptions.h"
#include "renderoptions.h"

namespace {

std::vector<std::string> Arguments(const uint8_t* Data, size_t Size) {
  std::vector<std::string> Result(1);
  for (size_t I = 0; I < Size; ++I) {
    if (Data[I] == 0) Result.emplace_back();
    else Result.back().push_back(static_cast<char>(Data[I]));
  }
  return Result;
}

void CheckUsageError(const std::string& Error) {
  FUZZ_CHECK(Error.find('\n') == std::string::npos);
  FUZZ_CHECK(Error.find('\r') == std::string::npos);
}

std::u16string Folded(const std::u16string& Name) {
  const QString Text = QString::fromUtf16(Name.data(), qsizetype(Name.size())).toCaseFolded();
  return std::u16string(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 4096) return 0;
  const std::vector<std::string> Args = Arguments(Data, Size);

  const TRenderCommand Render = ReadRenderCommand(Args);
  CheckUsageError(Render.Error);
  if (Render.Error.empty() && Render.Action == caRun) {
    const TRenderOptions& O = Render.Options;
    FUZZ_CHECK(!O.Files.empty() && !O.Output.empty());
    FUZZ_CHECK(O.Quality >= 1 && O.Quality <= 100 && O.Compression >= 0 && O.Compression <= 9);
    FUZZ_CHECK(O.Jobs <= 1024 && O.Width >= 0 && O.Height >= 0 && O.Scale <= 100);
  }

  const TPosterCommand Poster = ReadPosterCommand(Args);
  CheckUsageError(Poster.Error);

  // Every argument as a file name, and the output folder as the first one.
  std::vector<std::u16string> Files;
  for (const std::string& Arg : Args) {
    const std::u16string Name = FileNameFromBytes(Arg);
    FUZZ_CHECK(FileNameToBytes(Name) == Arg);
    Files.push_back(Name);
  }
  const std::u16string Folder = Files.front().empty() ? u"out" : Files.front();
  const std::vector<std::u16string> Pages = PageNames(Folder, Files);
  FUZZ_CHECK(Pages.size() == Files.size());
  const std::u16string Prefix = Folder.back() == u'/' ? Folder : Folder + u"/";
  std::set<std::u16string> Seen;
  for (const std::u16string& Page : Pages) {
    FUZZ_CHECK(Page.size() > Prefix.size() && Page.compare(0, Prefix.size(), Prefix) == 0);
    const std::u16string Name = Page.substr(Prefix.size());
    FUZZ_CHECK(Name.find(u'/') == std::u16string::npos);
    FUZZ_CHECK(Seen.insert(Folded(Name)).second);
  }
  return 0;
}
