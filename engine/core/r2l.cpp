// Right-to-left text. The conversion reads the string once, gathering runs of characters of
// one class; at each change of class the finished run is emitted into a list of pieces:
// left-to-right text is appended behind the pieces (and moves the insert index past itself),
// right-to-left text is inserted at the insert index, in front of what was inserted there
// before, which reverses the order of right-to-left runs and of what lies between them.
#include <qd/r2l.h>

#include <algorithm>
#include <vector>

#include <qd/engine.h>
#include <qd/qdClasses3.h>

bool CheckNumber(WideChar C) { return C >= 0x0030 && C <= 0x0039; }

bool CheckSplChar(WideChar C) {
  return (C >= 0x0020 && C <= 0x002F) || (C >= 0x003A && C <= 0x0040) ||
         (C >= 0x005B && C <= 0x0060) || (C >= 0x007B && C <= 0x007E);
}

bool CheckR2L(WideChar C) {
  return (C >= 0x0590 && C <= 0x05FF) || (C >= 0xFB1E && C <= 0xFB4F) ||
         (C >= 0x0600 && C <= 0x06FF) || (C >= 0xFB50 && C <= 0xFDFF) ||
         (C >= 0xFE70 && C <= 0xFEFF);
}

namespace {

enum TCharClass { ccNone, ccDigit, ccSpecial, ccR2L, ccOther };

// ---------------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------------

class TNumberScanner {
 public:
  TNumberScanner(const std::u16string& S, const TFormatSettings& Settings)
      : FS(S), FSettings(Settings) {}

  // Which characters of the string belong to a number.
  std::vector<bool> Mark() const {
    std::vector<bool> InNumber(FS.size(), false);
    size_t I = 0;
    while (I < FS.size()) {
      const size_t End = NumberEnd(I);
      if (End == I) {
        ++I;
        continue;
      }
      std::fill(InNumber.begin() + static_cast<std::ptrdiff_t>(I),
                InNumber.begin() + static_cast<std::ptrdiff_t>(End), true);
      I = End;
    }
    return InNumber;
  }

 private:
  bool DigitAt(size_t I) const { return I < FS.size() && CheckNumber(FS[I]); }
  bool SignAt(size_t I) const { return I < FS.size() && (FS[I] == u'-' || FS[I] == u'+'); }

  // The length of a currency symbol at I: the locale's currency string or "$"; 0 for none.
  size_t CurrencyAt(size_t I) const {
    const std::u16string& Currency = FSettings.CurrencyString;
    if (!Currency.empty() && FS.compare(I, Currency.size(), Currency) == 0) return Currency.size();
    return I < FS.size() && FS[I] == u'$' ? 1 : 0;
  }

  bool SeparatorAt(size_t I) const {
    if (I >= FS.size()) return false;
    const WideChar C = FS[I];
    return C == FSettings.ThousandSeparator || C == FSettings.DecimalSeparator ||
           C == FSettings.TimeSeparator || C == FSettings.DateSeparator || C == u'$';
  }

  // Where a number that starts at Start ends; Start when none starts there. A sign starts a
  // number only where a word or another number does not end.
  size_t NumberEnd(size_t Start) const {
    size_t P = Start;
    const size_t Prefix = CurrencyAt(P);
    if (Prefix > 0 && (DigitAt(P + Prefix) || (SignAt(P + Prefix) && DigitAt(P + Prefix + 1))))
      P += Prefix;
    const bool AfterWord = Start > 0 && !CheckSplChar(FS[Start - 1]);
    if (SignAt(P) && DigitAt(P + 1) && (P > Start || !AfterWord)) ++P;
    if (!DigitAt(P)) return Start;
    for (;;) {
      while (DigitAt(P)) ++P;
      if (!(SeparatorAt(P) && DigitAt(P + 1))) break;
      ++P;
    }
    if (P < FS.size() && FS[P] == u'%') ++P;
    return P + CurrencyAt(P);
  }

  const std::u16string& FS;
  const TFormatSettings& FSettings;
};

// ---------------------------------------------------------------------------------------------
// Visual order
// ---------------------------------------------------------------------------------------------

WideChar Mirrored(WideChar C) {
  switch (C) {
    case u'(': return u')';
    case u')': return u'(';
    case u'<': return u'>';
    case u'>': return u'<';
    case u'[': return u']';
    case u']': return u'[';
    case u'{': return u'}';
    case u'}': return u'{';
    default: return C;
  }
}

class TVisualOrder {
 public:
  std::u16string Convert(const std::u16string& S, const std::vector<bool>& InNumber) {
    const size_t Length = S.size();
    for (size_t I = 0; I < Length; ++I) {
      WideChar C = S[I];
      const TCharClass Class = InNumber[I] ? ccDigit : ClassOf(C);
      // The last two characters are never mirrored (positions counted from 1: I + 1 < Length - 1).
      if (Class == ccSpecial && FPieces.Count() > 0 && I + 2 < Length) C = Mirrored(C);
      if (Class != FState) {
        EmitOnChange(Class);
        FRun.clear();
      }
      if (Class == ccR2L) FRun.insert(FRun.begin(), C);  // the run is kept reversed
      else FRun.push_back(C);
      FState = Class;
    }
    EmitAtEnd();
    std::u16string Result;
    for (int32_t I = 0; I < FPieces.Count(); ++I) Result += FPieces.Get(I);
    return Result;
  }

 private:
  static TCharClass ClassOf(WideChar C) {
    if (CheckNumber(C)) return ccDigit;
    if (CheckSplChar(C)) return ccSpecial;
    if (CheckR2L(C)) return ccR2L;
    return ccOther;
  }

  bool LeftToRightContext() const { return !FPending.empty() || FPieces.Count() == 0; }
  void Append(const std::u16string& Text) { FPending += Text; }
  void Insert(const std::u16string& Text) { FPieces.Insert(FInsertIndex, Text); }
  // Adds the pending text as a piece; later right-to-left text goes behind it.
  void AddPending() {
    FPieces.Add(FPending);
    FPending.clear();
    FInsertIndex = FPieces.Count();
  }

  // Emits the finished run when a character of class New follows it.
  void EmitOnChange(TCharClass New) {
    switch (FState) {
      case ccNone: return;
      case ccR2L: return Insert(FRun);
      case ccOther:
        Append(FRun);
        if (New == ccR2L) AddPending();
        return;
      case ccDigit:
      case ccSpecial:
        if (FState == ccSpecial && New == ccOther) return Append(FRun);
        if (LeftToRightContext()) {
          Append(FRun);
          if (New == ccR2L) AddPending();
          return;
        }
        if (FState == ccSpecial && New == ccR2L) return Insert(std::u16string(FRun.rbegin(), FRun.rend()));
        return Insert(FRun);
    }
  }

  void EmitAtEnd() {
    switch (FState) {
      case ccNone: return;
      case ccR2L: return Insert(FRun);
      case ccOther:
        Append(FRun);
        return AddPending();
      case ccDigit:
      case ccSpecial:
        if (LeftToRightContext()) {
          Append(FRun);
          return AddPending();
        }
        if (FState == ccDigit) return Insert(FRun);
        FPieces.Add(FRun);
        return;
    }
  }

  TCharClass FState = ccNone;
  std::u16string FRun;
  std::u16string FPending;
  TWideStrings FPieces;
  int32_t FInsertIndex = 0;
};

}  // namespace

std::u16string R2LVisualOrder(const std::u16string& OriginalStr, const TFormatSettings& Settings) {
  return TVisualOrder().Convert(OriginalStr, TNumberScanner(OriginalStr, Settings).Mark());
}

std::u16string TqdCustomDocumentEngine::R2LString(const std::u16string& OriginalStr) {
  return R2LVisualOrder(OriginalStr, FormatSettings());
}
