// The object table of the processor: storing, deleting and selecting objects, the stock
// objects, and the pens, plain brushes and palettes made from their records.
#include <vector>

#include <qd/qdMetafileProcessor.h>

namespace {

constexpr Cardinal StockFlag = 0x80000000u;

TPenStyle PenStyleOf(DWORD Style) {
  static constexpr TPenStyle Styles[] = {psSolid,      psDash,  psDot,        psDashDot,
                                         psDashDotDot, psClear, psInsideFrame};
  return Style < std::size(Styles) ? Styles[Style] : psSolid;
}

// A mapped pen width in whole page pixels, rounded; 0, a hairline, when it is less than one
// pixel. A hairline stays one device pixel wide at any scale of the page, as the platform's
// width-0 pens do, where a pen of one page pixel would widen with the page.
int32_t PenWidth(double AMapped) {
  const double Magnitude = std::abs(AMapped);
  return Magnitude < 1 ? 0 : qdRound(Magnitude);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------

void TqdMetafileProcessor::StoreObject(std::unique_ptr<TqdGDIOBJ> AObject, Cardinal AIndex) {
  // Index 0 names the metafile itself; an object "stored" there could never be selected.
  if (AIndex == 0) return;
  FGDIOBJ = AObject.get();
  if (FGDIOBJList.size() < AIndex)
    FGDIOBJList.push_back(std::move(AObject));
  else
    FGDIOBJList[AIndex - 1] = std::move(AObject);
}

void TqdMetafileProcessor::DeleteObject(Cardinal AIndex) {
  if (AIndex == 0 || AIndex > FGDIOBJList.size()) return;
  // The entry is replaced, not removed, so that later objects keep their positions.
  std::unique_ptr<TqdGDIOBJ>& Entry = FGDIOBJList[AIndex - 1];
  if (FGDIOBJ == Entry.get()) FGDIOBJ = nullptr;
  Entry.reset(CreateGDIRec(goNone));
}

void TqdMetafileProcessor::SelectObject(Cardinal AIndex) {
  if (AIndex == 0) {
    SelectStockObject(0);
    return;
  }
  if ((AIndex & StockFlag) != 0) {
    SelectStockObject(AIndex & ~StockFlag);
    return;
  }
  if (AIndex > FGDIOBJList.size()) return;
  const TqdGDIOBJ& Entry = *FGDIOBJList[AIndex - 1];
  switch (Entry.FGDIOBJType) {
    case goPen:
      FCurrentPen->Assign(Entry.FPen.get());
      break;
    case goBrush:
      FCurrentBrush->Assign(Entry.FBrush.get());
      break;
    case goFont: {
      FCurrentFont->Assign(Entry.FFont.get());
      std::vector<Byte> CharSets;
      GetSupportedCharSets(FCurrentFont->GetName(), CharSets);
      const bool SymbolOnly = CharSets.size() == 1 && CharSets[0] == SYMBOL_CHARSET;
      FSymbolCharsetFontIdx = SymbolOnly ? -1 : 1;
      break;
    }
    case goPalette:
    case goNone:
      break;
  }
}

void TqdMetafileProcessor::StockBrush(Cardinal AIndex, TBrush& ABrush) {
  TBrush Fresh;
  ABrush.Assign(&Fresh);
  switch (AIndex) {
    case LTGRAY_BRUSH:
      ABrush.SetColor(clSilver);
      break;
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
      ABrush.SetColor(clGray);
      break;
    case BLACK_BRUSH:
      ABrush.SetColor(clBlack);
      break;
    case NULL_BRUSH:
      ABrush.SetStyle(bsClear);
      break;
    default:
      break;
  }
}

void TqdMetafileProcessor::SelectStockObject(Cardinal AihObject) {
  switch (AihObject) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
    case DC_BRUSH:
      StockBrush(AihObject, *FCurrentBrush);
      break;
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
    case DC_PEN: {
      TPen Fresh;
      FCurrentPen->Assign(&Fresh);
      FCurrentPen->SetWidth(0);  // the stock pens are hairlines
      if (AihObject == WHITE_PEN) FCurrentPen->SetColor(clWhite);
      if (AihObject == BLACK_PEN) FCurrentPen->SetColor(clBlack);
      if (AihObject == NULL_PEN) FCurrentPen->SetStyle(psClear);
      break;
    }
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT: {
      TqdFont Fresh;
      FCurrentFont->Assign(&Fresh);
      break;
    }
    case DEFAULT_PALETTE:
      FCurrentPalette->FLogPalette = TqdLogPaletteHeader();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Pens, brushes, palettes
// ---------------------------------------------------------------------------------------------

void TqdMetafileProcessor::CreatePen(const TEmfRecord& R) {
  const TEmrCreatePen P = R.Fixed<EMR_CREATEPEN>();
  std::unique_ptr<TqdGDIOBJ> Entry(CreateGDIRec(goPen));
  const LONG Width = P.Pen.Width.X;
  // Width 0 is the cosmetic pen, a hairline whatever the mapping.
  Entry->FPen->SetWidth(Width != 0 ? PenWidth(ApplyMMToPenWidth(Width)) : 0);
  Entry->FPen->SetStyle(PenStyleOf(P.Pen.Style));
  Entry->FPen->SetColor(GetColorValue(P.Pen.Color));
  StoreObject(std::move(Entry), P.Index);
}

void TqdMetafileProcessor::ExtCreatePen(const TEmfRecord& R) {
  const TEmfExtPen P = ReadExtPen(R);
  const TEmrExtLogPen& Pen = P.Fixed.Pen;
  std::unique_ptr<TqdGDIOBJ> Entry(CreateGDIRec(goPen));
  // A cosmetic pen is a hairline whatever its width and the mapping; a geometric one of
  // width 0 is drawn one device pixel wide.
  const bool Cosmetic = (Pen.PenStyle & PS_TYPE_MASK) != PS_GEOMETRIC;
  Entry->FPen->SetWidth(Cosmetic || Pen.Width == 0 ? 0 : PenWidth(ApplyMMToPenWidth(Pen.Width)));
  Entry->FPen->SetStyle(PenStyleOf(Pen.PenStyle & PS_STYLE_MASK));
  Entry->FPen->SetColor(GetColorValue(Pen.Color));
  if ((Pen.PenStyle & PS_TYPE_MASK) == PS_GEOMETRIC) {
    // The pen itself keeps its ends and joins too, so that every copy of it (the current pen,
    // the pens of figures and path strokes) draws with them.
    switch (Pen.PenStyle & PS_JOIN_MASK) {
      case PS_JOIN_ROUND: Entry->FPenJoinStyle = pjsRound; break;
      case PS_JOIN_BEVEL:
        Entry->FPenJoinStyle = pjsBevel;
        Entry->FPen->SetJoin(pjBevel);
        break;
      case PS_JOIN_MITER:
        Entry->FPenJoinStyle = pjsMiter;
        Entry->FPen->SetJoin(pjMiter);
        break;
      default: Entry->FPenJoinStyle = pjsNone; break;
    }
    switch (Pen.PenStyle & PS_ENDCAP_MASK) {
      case PS_ENDCAP_ROUND: Entry->FPenCapStyle = pcsRound; break;
      case PS_ENDCAP_SQUARE:
        Entry->FPenCapStyle = pcsSquare;
        Entry->FPen->SetEndCap(pecSquare);
        break;
      case PS_ENDCAP_FLAT:
        Entry->FPenCapStyle = pcsFlat;
        Entry->FPen->SetEndCap(pecFlat);
        break;
      default: Entry->FPenCapStyle = pcsNone; break;
    }
  }
  StoreObject(std::move(Entry), P.Fixed.Index);
}

void TqdMetafileProcessor::CreateBrushIndirect(const TEmfRecord& R) {
  const TEmrCreateBrush B = R.Fixed<EMR_CREATEBRUSHINDIRECT>();
  std::unique_ptr<TqdGDIOBJ> Entry(CreateGDIRec(goBrush));
  TBrush* Brush = Entry->FBrush.get();
  Brush->SetBitmap(nullptr);
  // The colour is kept as the record gives it.
  Brush->SetColor(static_cast<TColor>(B.Brush.Color));
  if (B.Brush.Style == BS_NULL) {
    Brush->SetStyle(bsClear);
  } else if (B.Brush.Style == BS_HATCHED) {
    static constexpr TBrushStyle Hatches[] = {bsHorizontal, bsVertical, bsFDiagonal,
                                              bsBDiagonal,  bsCross,    bsDiagCross};
    Brush->SetStyle(B.Brush.Hatch < std::size(Hatches) ? Hatches[B.Brush.Hatch] : bsSolid);
  } else {
    Brush->SetStyle(bsSolid);
  }
  StoreObject(std::move(Entry), B.Index);
}

void TqdMetafileProcessor::CreatePalette(const TEmfRecord& R) {
  const TEmrCreatePalette P = R.Fixed<EMR_CREATEPALETTE>();
  std::unique_ptr<TqdGDIOBJ> Entry(CreateGDIRec(goPalette));
  TqdLogPaletteHeader& Header = Entry->FPalette->FLogPalette;
  Header.palVersion = P.Version;
  Header.palNumEntries = P.NumEntries;
  const std::vector<RGBQUAD> Entries = ReadPaletteEntries(R);
  if (!Entries.empty()) Header.palFirstEntry = Entries.front();
  StoreObject(std::move(Entry), P.Index);
}

void TqdMetafileProcessor::SelectPalette(Cardinal AIndex) {
  if ((AIndex & StockFlag) != 0)
    SelectStockObject(AIndex & ~StockFlag);
  else if (AIndex != 0 && AIndex <= FGDIOBJList.size())
    FCurrentPalette->FLogPalette = FGDIOBJList[AIndex - 1]->FPalette->FLogPalette;
}
