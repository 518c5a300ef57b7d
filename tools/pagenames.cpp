/*
 * Turns input names into page paths that stay distinct even where case is ignored. The folded form
 * of each name goes into a set for comparison, while the name as written goes into the result.
 */
#include "pagenames.h"

#include <QString>
#include <set>

#include <qd/sysutils.h>

namespace {

// A name as a folder that ignores case sees it.
std::u16string Folded(const std::u16string& Name) {
  const QString Text = QString::fromUtf16(Name.data(), qsizetype(Name.size())).toCaseFolded();
  return std::u16string(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size()));
}

}  // namespace

std::vector<std::u16string> PageNames(const std::u16string& Folder,
                                      const std::vector<std::u16string>& Files) {
  // An empty Folder gets no slash, which would point at the root.
  const std::u16string Prefix = Folder.empty() || Folder.back() == u'/' ? Folder : Folder + u"/";
  std::set<std::u16string> Used;
  std::vector<std::u16string> Names;
  for (const std::u16string& File : Files) {
    std::u16string Base = File == u"-" ? u"stdin" : ChangeFileExt(ExtractFileName(File), u"");
    if (Base.empty()) Base = u"page";
    std::u16string Name = Base;
    // The files a.emf, x/A.emf and a-2.emf give a, A-2 and a-2-2.
    for (int N = 2; !Used.insert(Folded(Name)).second; ++N) Name = Base + u"-" + IntToStr(N);
    Names.push_back(Prefix + Name);
  }
  return Names;
}
