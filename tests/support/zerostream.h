// A stream of Size bytes that holds Head and then zeros, without holding the zeros: a sparse
// file, or with no known size a device or a pipe that never ends. It counts the bytes read from
// it, so a test can tell how far a loader read.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include <qd/classes.h>

namespace qdtest {

class TZeroStream : public TStream {
 public:
  // Size INT64_MAX with KnownSize false: a stream that never ends.
  TZeroStream(std::vector<Byte> Head, int64_t Size, bool KnownSize)
      : FHead(std::move(Head)), FSize(Size), FKnownSize(KnownSize) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t N = std::max<int64_t>(std::min(Count, FSize - FPosition), 0);
    if (N == 0) return 0;
    auto* Out = static_cast<Byte*>(Buffer);
    std::memset(Out, 0, static_cast<size_t>(N));
    for (int64_t I = 0; I < N && FPosition + I < int64_t(FHead.size()); ++I) Out[I] = FHead[FPosition + I];
    FPosition += N;
    FBytesRead += N;
    return N;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (!FKnownSize && !(Offset == 0 && Origin == soCurrent))
      RaiseError(EStreamError(u"Stream seek error. Illegal seek"));
    FPosition = (Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : FSize) + Offset;
    return FPosition;
  }
  bool HasKnownSize() override { return FKnownSize; }
  int64_t BytesRead() const { return FBytesRead; }

 private:
  std::vector<Byte> FHead;
  int64_t FSize;
  bool FKnownSize;
  int64_t FPosition = 0;
  int64_t FBytesRead = 0;
};

}  // namespace qdtest
