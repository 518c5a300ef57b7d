#include "resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <qd/parallel.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Weights are fractions of 1 << WeightBits; each pixel's weights add up to exactly that, so a
// flat colour stays itself and channels never exceed 255.
constexpr int WeightBits = 14;
constexpr uint32_t WeightHalf = 1u << (WeightBits - 1);

// The source pixels and weights of every destination pixel along one axis, for the destination
// pixels from First to End - 1.
struct TTaps {
  int First = 0, End = 0;
  int Stride = 0;               // weights kept per destination pixel
  std::vector<int> Start;       // the first source pixel of each destination pixel
  std::vector<int> Count;       // how many source pixels from Start it reads
  std::vector<int32_t> Weights; // Stride per destination pixel, Count of them used

  int Size() const { return End - First; }
  const int32_t* WeightsOf(int I) const { return Weights.data() + static_cast<size_t>(I) * Stride; }
};

// The weights of the destination pixels D0 .. D1 - 1 along an axis. Shrinking, a pixel's
// footprint spans |Scale| source pixels and each source pixel weighs what of it lies inside;
// enlarging, the two source pixels nearest its centre weigh by their nearness. Pixels at the
// ends that meet no source pixel are left out.
TTaps TapsOf(const TResampleAxis& A, int D0, int D1) {
  const double Span = std::abs(A.Scale);
  const bool Shrink = Span > 1;
  const double Half = Shrink ? Span / 2 : 1;  // how far from its centre a pixel reads
  TTaps T;
  T.Stride = static_cast<int>(std::ceil(2 * Half)) + 2;
  const int N = std::max(D1 - D0, 0);
  T.Start.assign(N, 0);
  T.Count.assign(N, 0);
  T.Weights.assign(static_cast<size_t>(N) * T.Stride, 0);
  std::vector<double> Exact(T.Stride);
  int First = N, Last = -1;
  for (int I = 0; I < N; ++I) {
    const double Centre = A.Scale * (D0 + I + 0.5) + A.Offset;
    const double Low = std::max(Centre - Half, static_cast<double>(A.First));
    const double High = std::min(Centre + Half, static_cast<double>(A.End));
    if (!(Low < High)) continue;
    const int J0 = static_cast<int>(std::floor(Low));
    const int J1 = std::min(static_cast<int>(std::ceil(High)), J0 + T.Stride);
    double Total = 0;
    int Count = 0;
    for (int J = J0; J < J1; ++J) {
      const double W = Shrink ? std::min(J + 1.0, High) - std::max(static_cast<double>(J), Low)
                              : 1 - std::abs(J + 0.5 - Centre);
      Exact[Count++] = std::max(W, 0.0);
      Total += std::max(W, 0.0);
    }
    if (!(Total > 0)) continue;
    int32_t* W = T.Weights.data() + static_cast<size_t>(I) * T.Stride;
    int32_t Sum = 0;
    int Largest = 0;
    for (int K = 0; K < Count; ++K) {
      W[K] = static_cast<int32_t>(std::lround(Exact[K] / Total * (1 << WeightBits)));
      Sum += W[K];
      if (W[K] > W[Largest]) Largest = K;
    }
    W[Largest] += (1 << WeightBits) - Sum;
    T.Start[I] = J0;
    T.Count[I] = Count;
    First = std::min(First, I);
    Last = std::max(Last, I);
  }
  if (Last < First) return TTaps{D0, D0, T.Stride, {}, {}, {}};
  // Keep only the destination pixels from First to Last.
  T.Start.erase(T.Start.begin() + Last + 1, T.Start.end());
  T.Start.erase(T.Start.begin(), T.Start.begin() + First);
  T.Count.erase(T.Count.begin() + Last + 1, T.Count.end());
  T.Count.erase(T.Count.begin(), T.Count.begin() + First);
  T.Weights.erase(T.Weights.begin() + static_cast<ptrdiff_t>(Last + 1) * T.Stride, T.Weights.end());
  T.Weights.erase(T.Weights.begin(), T.Weights.begin() + static_cast<ptrdiff_t>(First) * T.Stride);
  T.First = D0 + First;
  T.End = D0 + Last + 1;
  return T;
}

#if defined(__SSE2__)

// The four channels of a pixel's sums (32 bits each) as the pixel.
inline QRgb PackSums(__m128i Sums) {
  Sums = _mm_srli_epi32(Sums, WeightBits);
  Sums = _mm_packs_epi32(Sums, Sums);
  return static_cast<QRgb>(_mm_cvtsi128_si32(_mm_packus_epi16(Sums, Sums)));
}

// Two weights as the 16-bit pairs of every 32-bit lane, for multiplying interleaved channels.
inline __m128i WeightPair(int32_t W0, int32_t W1) {
  return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(W1) << 16) | static_cast<uint32_t>(W0)));
}

// Filters one row along its length: Out[I] takes the weighted source pixels of pixel I. Two
// source pixels at a time: their channels interleaved as 16-bit pairs, multiplied by the two
// weights and added in one step.
void FilterRow(const QRgb* Row, const TTaps& T, QRgb* Out) {
  const __m128i Zero = _mm_setzero_si128();
  for (int I = 0; I < T.Size(); ++I) {
    const QRgb* S = Row + T.Start[I];
    const int32_t* W = T.WeightsOf(I);
    const int Count = T.Count[I];
    __m128i Sums = _mm_set1_epi32(static_cast<int32_t>(WeightHalf));
    int K = 0;
    for (; K + 1 < Count; K += 2) {
      const __m128i Two = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(S + K)), Zero);
      const __m128i Pairs = _mm_unpacklo_epi16(Two, _mm_unpackhi_epi64(Two, Two));
      Sums = _mm_add_epi32(Sums, _mm_madd_epi16(Pairs, WeightPair(W[K], W[K + 1])));
    }
    if (K < Count) {
      const __m128i One = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(S[K])), Zero);
      Sums = _mm_add_epi32(Sums, _mm_madd_epi16(_mm_unpacklo_epi16(One, Zero), WeightPair(W[K], 0)));
    }
    Out[I] = PackSums(Sums);
  }
}

// Filters across rows: Out takes, column by column, the weighted rows Rows[0 .. Count - 1];
// four columns at a time, two rows at a time as in FilterRow.
void FilterColumns(const QRgb* const* Rows, const int32_t* W, int Count, int Width, QRgb* Out) {
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Half = _mm_set1_epi32(static_cast<int32_t>(WeightHalf));
  int X = 0;
  for (; X + 4 <= Width; X += 4) {
    __m128i S0 = Half, S1 = Half, S2 = Half, S3 = Half;
    int K = 0;
    const auto Add = [&](__m128i A, __m128i B, __m128i Weights) {
      const __m128i Lo = _mm_unpacklo_epi8(A, Zero), Hi = _mm_unpackhi_epi8(A, Zero);
      const __m128i BLo = _mm_unpacklo_epi8(B, Zero), BHi = _mm_unpackhi_epi8(B, Zero);
      S0 = _mm_add_epi32(S0, _mm_madd_epi16(_mm_unpacklo_epi16(Lo, BLo), Weights));
      S1 = _mm_add_epi32(S1, _mm_madd_epi16(_mm_unpackhi_epi16(Lo, BLo), Weights));
      S2 = _mm_add_epi32(S2, _mm_madd_epi16(_mm_unpacklo_epi16(Hi, BHi), Weights));
      S3 = _mm_add_epi32(S3, _mm_madd_epi16(_mm_unpackhi_epi16(Hi, BHi), Weights));
    };
    for (; K + 1 < Count; K += 2)
      Add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[K] + X)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[K + 1] + X)), WeightPair(W[K], W[K + 1]));
    if (K < Count) Add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Rows[K] + X)), Zero, WeightPair(W[K], 0));
    Out[X] = PackSums(S0);
    Out[X + 1] = PackSums(S1);
    Out[X + 2] = PackSums(S2);
    Out[X + 3] = PackSums(S3);
  }
  for (; X < Width; ++X) {
    __m128i Sums = Half;
    for (int K = 0; K < Count; ++K) {
      const __m128i One = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(Rows[K][X])), Zero);
      Sums = _mm_add_epi32(Sums, _mm_madd_epi16(_mm_unpacklo_epi16(One, Zero), WeightPair(W[K], 0)));
    }
    Out[X] = PackSums(Sums);
  }
}

#else

// One filtered pixel from four channel sums of weighted bytes.
inline QRgb Pack(uint32_t B, uint32_t G, uint32_t R, uint32_t A) {
  return ((A >> WeightBits) << 24) | ((R >> WeightBits) << 16) | ((G >> WeightBits) << 8) | (B >> WeightBits);
}

// Filters one row along its length: Out[I] takes the weighted source pixels of pixel I.
void FilterRow(const QRgb* Row, const TTaps& T, QRgb* Out) {
  for (int I = 0; I < T.Size(); ++I) {
    const QRgb* S = Row + T.Start[I];
    const int32_t* W = T.WeightsOf(I);
    uint32_t B = WeightHalf, G = WeightHalf, R = WeightHalf, A = WeightHalf;
    for (int K = 0; K < T.Count[I]; ++K) {
      const QRgb P = S[K];
      const uint32_t Wk = static_cast<uint32_t>(W[K]);
      B += (P & 0xFF) * Wk;
      G += ((P >> 8) & 0xFF) * Wk;
      R += ((P >> 16) & 0xFF) * Wk;
      A += (P >> 24) * Wk;
    }
    Out[I] = Pack(B, G, R, A);
  }
}

// Filters across rows: Out takes, column by column, the weighted rows Rows[0 .. Count - 1].
void FilterColumns(const QRgb* const* Rows, const int32_t* W, int Count, int Width, QRgb* Out) {
  for (int X = 0; X < Width; ++X) {
    uint32_t B = WeightHalf, G = WeightHalf, R = WeightHalf, A = WeightHalf;
    for (int K = 0; K < Count; ++K) {
      const QRgb P = Rows[K][X];
      const uint32_t Wk = static_cast<uint32_t>(W[K]);
      B += (P & 0xFF) * Wk;
      G += ((P >> 8) & 0xFF) * Wk;
      R += ((P >> 16) & 0xFF) * Wk;
      A += (P >> 24) * Wk;
    }
    Out[X] = Pack(B, G, R, A);
  }
}

#endif

// Runs Task over Count rows in pieces, spread over the cores when there is enough work.
template <typename TTask>
void ForRows(int Count, int64_t WorkPerRow, const TTask& Task) {
  constexpr int64_t WorthSpreading = 1 << 21;  // weighted pixels below which one core is faster
  const int Piece = 16;
  if (Count <= Piece || int64_t{Count} * WorkPerRow < WorthSpreading) {
    Task(0, Count);
    return;
  }
  const int Pieces = (Count + Piece - 1) / Piece;
  ParallelFor(static_cast<size_t>(Pieces), [&](size_t P) {
    const int From = static_cast<int>(P) * Piece;
    Task(From, std::min(From + Piece, Count));
  });
}

}  // namespace

TResampled Resample(const QImage& Source, const TResampleAxis& X, const TResampleAxis& Y, const QRect& Wanted) {
  const TTaps Columns = TapsOf(X, Wanted.left(), Wanted.right() + 1);
  const TTaps Rows = TapsOf(Y, Wanted.top(), Wanted.bottom() + 1);
  if (Columns.Size() == 0 || Rows.Size() == 0) return {};

  // The source pixels read, premultiplied when they carry straight alpha.
  const int SourceTop = *std::min_element(Rows.Start.begin(), Rows.Start.end());
  int SourceBottom = SourceTop;
  for (int I = 0; I < Rows.Size(); ++I) SourceBottom = std::max(SourceBottom, Rows.Start[I] + Rows.Count[I]);
  const bool Straight = Source.format() == QImage::Format_ARGB32;
  QImage Premultiplied;
  if (Straight) {
    const int Left = *std::min_element(Columns.Start.begin(), Columns.Start.end());
    int Right = Left;
    for (int I = 0; I < Columns.Size(); ++I) Right = std::max(Right, Columns.Start[I] + Columns.Count[I]);
    Premultiplied = Source.copy(0, SourceTop, Right, SourceBottom - SourceTop)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  const auto SourceRow = [&](int SY) {
    return Straight ? reinterpret_cast<const QRgb*>(Premultiplied.constScanLine(SY - SourceTop))
                    : reinterpret_cast<const QRgb*>(Source.constScanLine(SY));
  };

  // Along the rows first, for every source row some destination row reads.
  const int Width = Columns.Size();
  const int Between = SourceBottom - SourceTop;
  // Every pixel of it is written before it is read.
  const std::unique_ptr<QRgb[]> Across(new QRgb[static_cast<size_t>(Width) * Between]);
  ForRows(Between, int64_t{Width} * Columns.Stride, [&](int From, int To) {
    for (int R = From; R < To; ++R)
      FilterRow(SourceRow(SourceTop + R), Columns, Across.get() + static_cast<size_t>(R) * Width);
  });

  // Then across them.
  TResampled Result;
  Result.Area = QRect(Columns.First, Rows.First, Width, Rows.Size());
  Result.Pixels = QImage(Result.Area.size(), Straight ? QImage::Format_ARGB32_Premultiplied : Source.format());
  if (Result.Pixels.isNull()) return {};
  ForRows(Rows.Size(), int64_t{Width} * Rows.Stride, [&](int From, int To) {
    std::vector<const QRgb*> Taps(static_cast<size_t>(Rows.Stride));
    for (int I = From; I < To; ++I) {
      for (int K = 0; K < Rows.Count[I]; ++K)
        Taps[K] = Across.get() + static_cast<size_t>(Rows.Start[I] + K - SourceTop) * Width;
      FilterColumns(Taps.data(), Rows.WeightsOf(I), Rows.Count[I], Width,
                    reinterpret_cast<QRgb*>(Result.Pixels.scanLine(I)));
    }
  });
  if (Straight) Result.Pixels = std::move(Result.Pixels).convertToFormat(QImage::Format_ARGB32);
  return Result;
}
