// Private to the rich edit control: the cache of its page layout.
#pragma once

#include <QTextFormat>
#include <cstdint>
#include <vector>

// The character runs of one paragraph: where each run starts (document positions, ascending)
// and its format. Read once and kept while a long paragraph is laid out page by page.
struct TParagraphRuns {
  int32_t BlockPosition = -1;
  std::vector<int32_t> Starts;
  std::vector<QTextCharFormat> Formats;
};
