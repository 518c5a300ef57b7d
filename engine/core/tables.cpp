// Tables: a grid recorded row by row, whose rows grow with their cells' text and images and
// whose columns can grow with their text. Closing a table spreads its rows over as many pages
// as they need and puts the one table item on each of them; each page draws its own rows, the
// first page with the title row.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>

#include <qd/engine.h>
#include <qd/items.h>

namespace {

// The height a row may have: the content height of a page (PageSettings read in the
// measurement unit, F the native factor) less the table's title height.
double RowLimit(const TqdPageSettings* APage, double F, const TqdTableSettings* ASettings) {
  const double Content = APage->GetHeight() - APage->GetBottomMargin() - APage->GetFooterHeight() -
                         APage->GetTopMargin() - APage->GetHeaderHeight();
  return Content * F - ASettings->GetTitleHeight();
}

// The first item of ACells that belongs to column AColumn; null when there is none.
TqdDocumentItem* CellContent(TqdItemList* ACells, int32_t AColumn) {
  if (ACells == nullptr) return nullptr;
  for (TqdDocumentItem* Item : *ACells) {
    if (auto* Text = dynamic_cast<TqdTextItem*>(Item); Text != nullptr && Text->GetX() == AColumn)
      return Item;
    if (auto* Image = dynamic_cast<TqdImageItem*>(Item);
        Image != nullptr && Image->GetX() == AColumn)
      return Item;
  }
  return nullptr;
}

// The cell of column AColumnNo in the row being recorded: the row, its column and the row's
// items. Nothing when the table has no such row or column.
struct TCurrentCell {
  int32_t Row;
  TqdColumn* Column;
  TqdItemList* Cells;
};

std::optional<TCurrentCell> CurrentCell(TqdTableItem& ATable, int32_t AColumnNo) {
  const int32_t Row = ATable.GetRowCount();
  TqdColumn* Column = ATable.GetColumns(AColumnNo);
  TqdItemList* Cells = ATable.GetRowItemsList(Row);
  if (Row < 0 || Column == nullptr || Cells == nullptr ||
      static_cast<size_t>(Row) >= ATable.GetRowHeights().size())
    return std::nullopt;
  return TCurrentCell{Row, Column, Cells};
}

void RemoveEmptyFirstLine(TWideStrings* ALines) {
  if (ALines->Count() > 0 && ALines->Get(0).empty()) ALines->Delete(0);
}

// The rows a table draws on one page: the title row when it stands there, then Count rows
// from First, the first of them at Top (native page coordinates); Last on its last page.
struct TPageRows {
  bool Last = false;
  bool WithTitle = false;
  int32_t First = 0;
  int32_t Count = 0;
  double Top = 0;
};

// The rows of ATable on page APageNo (APage, null when it is gone), from its row distribution
// (ADistribution: the page it began on, the rows of each of its pages, 0). On its later pages
// the table continues at the top of the page's content. Nothing when the page holds none of
// its rows.
std::optional<TPageRows> RowsOfPage(TqdTableItem& ATable, const std::vector<int32_t>& ADistribution,
                                    int32_t APageNo, const TqdPageItem* APage) {
  const int32_t Pages = static_cast<int32_t>(ADistribution.size()) - 2;
  // A table kept on one page (in a band, which is drawn on every page) draws that page's rows.
  const int32_t P = Pages == 1 ? 0 : APageNo - ADistribution[0];
  if (P < 0 || P >= Pages) return std::nullopt;
  TqdTableSettings* Settings = ATable.GetSettings();
  TPageRows Rows;
  Rows.Last = P == Pages - 1;
  Rows.WithTitle = Settings->GetEnableTitle() && (P == 0 || Settings->GetRepeatTitleRow());
  Rows.First = std::accumulate(ADistribution.begin() + 1, ADistribution.begin() + 1 + P, 0);
  Rows.Count = ADistribution[P + 1];
  Rows.Top = ATable.GetY();
  if (P > 0 && APage != nullptr)
    Rows.Top = APage->GetSettings()->GetTopMargin() + APage->GetSettings()->GetHeaderHeight();
  return Rows;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Columns and the table item
// ---------------------------------------------------------------------------------------------

void TqdColumn::SetWidth(double Value) {
  FWidth = Value;
  if (FOnchange) FOnchange(FWidth);
}

void TqdColumn::Assign(const TqdColumn* Source) {
  FWidth = Source->FWidth;
  FAlignment = Source->FAlignment;
  FTitle = Source->FTitle;
}

TqdTableItem::TqdTableItem(TqdCustomDocumentEngine* AParent, int32_t AColCount)
    : FParent(AParent),
      FColCount(std::max(AColCount, 0)),
      FFont(std::make_unique<TFont>()),
      FBrush(std::make_unique<TBrush>()),
      FPen(std::make_unique<TPen>()) {
  FColumns.reserve(FColCount);
  for (int32_t I = 0; I < FColCount; ++I) {
    auto Column = std::make_unique<TqdColumn>();
    Column->SetOnchange([this](double& Value) { ChangeValue(Value); });
    FColumns.push_back(Column.release());
  }
}

TqdTableItem::~TqdTableItem() {
  for (TqdColumn* Column : FColumns) delete Column;
  for (TqdItemList& Cells : FRowItemsList)
    for (TqdDocumentItem* Item : Cells) delete Item;
}

TqdColumn* TqdTableItem::GetColumns(int32_t Index) const {
  if (Index < 0 || Index >= FColCount || static_cast<size_t>(Index) >= FColumns.size())
    return nullptr;
  return FColumns[Index];
}

void TqdTableItem::SetColumns(int32_t Index, const TqdColumn* Value) {
  TqdColumn* Column = GetColumns(Index);
  if (Column != nullptr && Value != nullptr) Column->Assign(Value);
}

TqdItemList* TqdTableItem::GetRowItemsList(int32_t Index) {
  if (Index < 0 || static_cast<size_t>(Index) >= FRowItemsList.size()) return nullptr;
  return &FRowItemsList[Index];
}

double TqdTableItem::CalculateRowHeight() const {
  double Result = FSettings.GetEnableTitle() ? FSettings.GetTitleHeight() : 0;
  const size_t Rows = std::min(FRowHeights.size(), static_cast<size_t>(FRowCount + 1));
  for (size_t I = 0; I < Rows; ++I) Result += FRowHeights[I];
  return Result;
}

std::vector<TqdColumn*>* TqdTableItem::GetColumnsList() {
  for (TqdColumn* Column : FColumns)
    if (Column != nullptr) Column->SetWidth(FSettings.GetColumnWidth());
  return &FColumns;
}

void TqdTableItem::ChangeValue(double&) {}

// ---------------------------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::SetTableSettings(TqdTableSettings* Value) {
  if (Value == nullptr) return;
  FTableSettings->SetAutoAdjustColumnWidth(Value->GetAutoAdjustColumnWidth());
  FTableSettings->SetEnableTitle(Value->GetEnableTitle());
  FTableSettings->SetRepeatTitleRow(Value->GetRepeatTitleRow());
  FTableSettings->SetColumnWidth(Value->GetColumnWidth());
  FTableSettings->SetRowHeight(Value->GetRowHeight());
  FTableSettings->SetTitleHeight(Value->GetTitleHeight());
  FTableSettings->SetInternalMargin(Value->GetInternalMargin());
}

void TqdCustomDocumentEngine::DiscardTable() {
  if (FIsTableStarted) FreeAndNil(FTableItem);
  FTableItem = nullptr;
  FIsTableStarted = false;
}

std::vector<TqdColumn*>* TqdCustomDocumentEngine::BeginTable(double X, double Y,
                                                             int32_t NoColumns) {
  if (!FIsDocumentStarted) return nullptr;
  const double Left = NativeXPos(X) + FBandRect.Left;
  const double Top = NativeYPos(Y) + FBandRect.Top;
  if (!IsDocumentItemInRange(Left, Top)) return nullptr;
  // A table begun while another is open replaces it.
  DiscardTable();
  auto* Table = new TqdTableItem(this, NoColumns);
  Table->SetSettings(FTableSettings.get());
  Table->SetX(Left);
  Table->SetY(Top);
  Table->SetMaxWidth(FBandRect.Right - Left);
  Table->SetMaxHeight(FBandRect.Bottom - Top);
  Table->SetFont(FFont.get());
  Table->SetPen(FPen.get());
  Table->SetBrush(FBrush.get());
  FTableItem = Table;
  FIsTableStarted = true;
  return Table->GetColumnsList();
}

double TqdCustomDocumentEngine::AddTableRow(double ANativeHeight) {
  TqdTableItem* Table = FTableItem;
  const double Limit = RowLimit(FPage.get(), FNativeConversionFactor, Table->GetSettings());
  Table->AddRowItems();
  const double Used = Table->CalculateRowHeight();
  Table->SetRowCount(Table->GetRowCount() + 1);
  // A row higher than a page's content is cut to it.
  const bool Cut = ANativeHeight > Limit;
  Table->GetRowHeights().push_back(Cut ? qdRound(std::floor(Limit)) : qdRound(ANativeHeight));
  const double Height = Cut ? Limit : ANativeHeight;
  return (FBandRect.Bottom - Table->GetY() - Used - Height) / FNativeConversionFactor;
}

double TqdCustomDocumentEngine::NewRow(double Height) {
  if (!FIsTableStarted) return -1 / FNativeConversionFactor;
  return AddTableRow(NativeYPos(Height));
}

double TqdCustomDocumentEngine::NewRow() {
  if (!FIsTableStarted) return -1 / FNativeConversionFactor;
  TqdTableSettings* Settings = FTableItem->GetSettings();
  const double Limit = RowLimit(FPage.get(), FNativeConversionFactor, Settings);
  // Too high a default row height is lowered for the rest of the table.
  if (Settings->GetRowHeight() > Limit) Settings->SetRowHeight(Limit - 1);
  return AddTableRow(Settings->GetRowHeight());
}

void TqdCustomDocumentEngine::TextOut(int32_t ColumnNo, const std::u16string& Text) {
  if (!CanRecordText() || !FIsTableStarted) return;
  TqdTableItem* Table = FTableItem;
  const std::optional<TCurrentCell> Cell = CurrentCell(*Table, ColumnNo);
  if (!Cell) return;
  const auto [Row, Column, Cells] = *Cell;
  FNoSorting = false;
  // The item's position is its cell: X the column, Y the row.
  auto Item = std::make_unique<TqdTextItem>();
  Item->SetX(ColumnNo);
  Item->SetY(Row);
  Item->SetFont(FFont.get());
  Item->SetBrush(FBrush.get());
  Item->SetBiDiMode(FBiDiMode);

  TqdTableSettings* Settings = Table->GetSettings();
  const TqdRect Margin = Settings->GetInternalMargin();
  const int32_t ML = qdRound(Margin.Left), MR = qdRound(Margin.Right);
  const int32_t MT = qdRound(Margin.Top), MB = qdRound(Margin.Bottom);
  const bool AutoAdjust = Settings->GetAutoAdjustColumnWidth();
  const double Width = qdRound(Column->GetWidth()) - ML - MR;
  const int32_t Needed = WrapTextIntoLines(ReplacePlaceHolders(Text, false), Width, Width,
                                           Item->GetLines(), AutoAdjust, Item->GetFont()) +
                         ML + MR;
  // Columns widen with their text, never narrow.
  if (AutoAdjust && Needed > Column->GetWidth()) Column->SetWidth(Needed);
  const int32_t NeededHeight =
      qdRound(LineHeight(Item->GetFont()) * Item->GetLines()->Count()) + MT + MB;
  int32_t& RowHeight = Table->GetRowHeights()[Row];
  RowHeight = std::max(RowHeight, NeededHeight);
  Cells->push_back(Item.release());
}

void TqdCustomDocumentEngine::DrawImage(int32_t ColumnNo, double Width, double Height,
                                        TGraphic* AGraphic) {
  if (!CanRecordImage() || !FIsTableStarted || AGraphic == nullptr) return;
  TqdTableItem* Table = FTableItem;
  const std::optional<TCurrentCell> Cell = CurrentCell(*Table, ColumnNo);
  if (!Cell) return;
  const auto [Row, Column, Cells] = *Cell;
  const int32_t Index = AddImageAsResource(AGraphic, FPreferences->GetUseImagesAsResources());
  const TGraphic* Graphic = GetGraphicResource(Index);
  if (Graphic == nullptr) return;

  auto Item = std::make_unique<TqdImageItem>();
  Item->SetSettings(FImageSettings.get());
  Item->SetBrush(FBrush.get());
  if (FImageSettings->GetIsFrame()) {
    Item->SetFrame(FFrame.get());
    Item->SetPen(FPen.get());
  }
  Item->SetIndexNo(Index);
  Item->SetX(ColumnNo);
  Item->SetY(Row);

  const bool AutoSize = Item->GetSettings()->GetAutoSize();
  const double ImageWidth = AutoSize ? Graphic->GetWidth() : NativeXPos(Width);
  const double ImageHeight = AutoSize ? Graphic->GetHeight() : NativeYPos(Height);
  const TqdRect Margin = Table->GetSettings()->GetInternalMargin();
  const double MarginX = Margin.Left + Margin.Right, MarginY = Margin.Top + Margin.Bottom;
  int32_t W = qdRound(MarginX + ImageWidth);
  int32_t H = qdRound(MarginY + ImageHeight);
  if (Table->GetSettings()->GetAutoAdjustColumnWidth()) {
    if (W > Column->GetWidth()) Column->SetWidth(W);
  } else {
    // Limited to the column, the image keeps its proportions.
    W = std::min(W, qdRound(Column->GetWidth()));
    H = ImageWidth > 0 ? qdRound((W - MarginX) * ImageHeight / ImageWidth + MarginY)
                       : qdRound(MarginY);
  }
  int32_t& RowHeight = Table->GetRowHeights()[Row];
  RowHeight = std::max(RowHeight, H);
  Item->GetSettings()->SetAutoSize(false);
  Item->SetWidth(W - MarginX);
  Item->SetHeight(H - MarginY);
  Item->SetDisplayRect(qdRect(0, 0, Item->GetWidth(), Item->GetHeight()));
  Cells->push_back(Item.release());
}

// ---------------------------------------------------------------------------------------------
// Closing: the rows on each page
// ---------------------------------------------------------------------------------------------

void TqdCustomDocumentEngine::DistributeTableRows(TqdTableItem* ATable) {
  // Each table keeps its own distribution, found by its number, so tables that share a page,
  // or pages drawn out of the order of recording, never take each other's rows.
  const auto T = static_cast<int32_t>(RowsOnPage.size());
  FTablenumber = T;
  ATable->SetTableNumber(T);
  RowsOnPage.emplace_back();
  TableOnLastpage.push_back(false);
  std::vector<int32_t>& Distribution = RowsOnPage[T];
  Distribution.push_back(FCurrentPage);

  const TqdPageSettings* P = GetPages(FCurrentPage - 1)->GetSettings();
  const double Top = P->GetTopMargin() + P->GetHeaderHeight();
  const double Bottom = P->GetHeight() - P->GetBottomMargin() - P->GetFooterHeight();
  const double Content = Bottom - Top;
  TqdTableSettings* Settings = ATable->GetSettings();
  const bool Title = Settings->GetEnableTitle();
  // The rows of later pages start below a repeated title row, as high as it is drawn.
  const double LaterTop =
      Top + (Title && Settings->GetRepeatTitleRow() ? TitleRowHeight(ATable) : 0);
  double Y = ATable->GetY() + (Title ? Settings->GetTitleHeight() : 0);
  // A band is drawn on every page: a table in it stays on one page.
  const bool Paginate = FIsAutoPaginate && FBandType == btContent;
  std::vector<int32_t>& Heights = ATable->GetRowHeights();
  const int32_t Rows = std::min(ATable->GetRowCount() + 1, static_cast<int32_t>(Heights.size()));
  int32_t N = 0;
  for (int32_t R = 0; R < Rows; ++R) {
    // A row higher than the content moves to a page of its own, cut to the content.
    Y += Heights[R];
    if (Heights[R] > Content) Heights[R] = qdRound(std::floor(Content));
    ++N;
    const bool FirstOnLaterPage = N == 1 && Distribution.size() > 1;
    if (Y <= Bottom || FirstOnLaterPage) continue;
    Distribution.push_back(N - 1);
    if (!Paginate) {
      N = -1;
      break;
    }
    Y = LaterTop;
    N = 0;
    --R;
  }
  if (N >= 0) Distribution.push_back(N);
  Distribution.push_back(0);
}

int32_t TqdCustomDocumentEngine::TableLastPage(const TqdTableItem* ATable) const {
  const int32_t T = ATable->GetTableNumber();
  if (T < 0 || static_cast<size_t>(T) >= RowsOnPage.size()) return FCurrentPage;
  const std::vector<int32_t>& Distribution = RowsOnPage[T];
  return Distribution[0] + static_cast<int32_t>(Distribution.size()) - 3;
}

void TqdCustomDocumentEngine::EndTable() {
  if (!FIsDocumentStarted || !FIsTableStarted) return;
  TqdTableItem* Table = FTableItem;
  FTableItem = nullptr;
  FIsTableStarted = false;
  DistributeTableRows(Table);
  const int32_t LastPage = TableLastPage(Table);
  AddDocumentItem(Table);
  // The whole distribution is settled before the next page begins, so a page drawn as soon
  // as the next one begins already knows its rows. The table continues on the pages that
  // follow its first one: those that exist already, then new ones.
  while (FCurrentPage < LastPage) {
    if (FCurrentPage < FPageCount)
      SetWorkingPage(FCurrentPage + 1);
    else
      NewPage();
    if (!FIsDocumentStarted) return;
    AddDocumentItem(Table);
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

double TqdCustomDocumentEngine::TitleRowHeight(TqdTableItem* ATable) {
  TqdTableSettings* Settings = ATable->GetSettings();
  const TqdRect Margin = Settings->GetInternalMargin();
  double Height = Settings->GetTitleHeight();
  for (int32_t C = 0; C < ATable->GetColCount(); ++C) {
    TqdColumn* Column = ATable->GetColumns(C);
    if (Column == nullptr) break;
    TWideStrings Lines;
    const double Width = Column->GetWidth() - Margin.Left - Margin.Right;
    WrapTextIntoLines(ReplacePlaceHolders(Column->GetTitle(), true), Width, Width, &Lines,
                      Settings->GetAutoAdjustColumnWidth(), ATable->GetFont());
    RemoveEmptyFirstLine(&Lines);
    Height = std::max(Height,
                      Lines.Count() * LineHeight(ATable->GetFont()) + Margin.Top + Margin.Bottom);
  }
  return Height;
}

std::optional<double> TqdCustomDocumentEngine::TableBottom(TqdTableItem* ATable) {
  const int32_t T = ATable->GetTableNumber();
  if (T < 0 || static_cast<size_t>(T) >= RowsOnPage.size()) return std::nullopt;
  const std::optional<TPageRows> Rows =
      RowsOfPage(*ATable, RowsOnPage[T], FCurrentPage, GetPages(FCurrentPage - 1));
  if (!Rows) return std::nullopt;
  const std::vector<int32_t>& Heights = ATable->GetRowHeights();
  double Bottom = Rows->Top + (Rows->WithTitle ? TitleRowHeight(ATable) : 0);
  for (int32_t R = Rows->First; R < Rows->First + Rows->Count; ++R) {
    if (R >= static_cast<int32_t>(Heights.size())) break;
    Bottom += Heights[R];
  }
  return Bottom;
}

void TqdCustomDocumentEngine::EncodeTable(TqdTableItem* AObject) {
  const int32_t T = AObject->GetTableNumber();
  if (T < 0 || static_cast<size_t>(T) >= RowsOnPage.size()) return;
  const std::optional<TPageRows> Rows =
      RowsOfPage(*AObject, RowsOnPage[T], FCurrentPage, GetPages(FCurrentPage - 1));
  if (!Rows) return;
  FTablenumber = T;
  TableOnLastpage[T] = Rows->Last;

  TqdTextItem Title;
  double TitleHeight = 0;
  if (Rows->WithTitle) {
    Title.SetFont(AObject->GetFont());
    Title.SetTextEffects(AObject->GetTextEffects());
    TitleHeight = TitleRowHeight(AObject);
  }
  // The title row (-1) first where it stands on this page, then the page's rows.
  std::vector<int32_t> Drawn;
  if (Rows->WithTitle) Drawn.push_back(-1);
  for (int32_t R = Rows->First; R < Rows->First + Rows->Count; ++R) Drawn.push_back(R);

  const std::vector<int32_t>& Heights = AObject->GetRowHeights();
  double Y = Rows->Top;
  std::vector<TCellLine> Lines;
  for (const int32_t R : Drawn) {
    if (R >= static_cast<int32_t>(Heights.size())) break;
    double Height = R == -1 ? TitleHeight : Heights[R];
    double X = AObject->GetX();
    for (int32_t C = 0; C < AObject->GetColCount(); ++C) {
      TqdColumn* Column = AObject->GetColumns(C);
      // Columns that start beyond the band's right edge are not drawn.
      if (Column == nullptr || X - AObject->GetX() >= AObject->GetMaxWidth()) break;
      EncodeTableCell(AObject, R, C, X, Y, Height, &Title, Lines);
      X += Column->GetWidth();
    }
    Y += Height;
  }
  for (const TCellLine& Line : Lines) EncodeLine(Line.X1, Line.Y1, Line.X2, Line.Y2, Line.Pen.get());
}

void TqdCustomDocumentEngine::EncodeTableCell(TqdTableItem* ATable, int32_t ARow, int32_t AColumn,
                                              double X, double Y, double& Height,
                                              TqdTextItem* ATitle,
                                              std::vector<TCellLine>& Lines) {
  TqdColumn* Column = ATable->GetColumns(AColumn);
  const double Width = Column->GetWidth();
  auto CellPen = std::make_shared<TPen>();
  TPen& Pen = *CellPen;
  Pen.Assign(ATable->GetPen());
  TBrush Brush;
  Brush.Assign(ATable->GetBrush());
  TFont Font;
  Font.Assign(ATable->GetFont());
  TqdFrame Frame;
  TqdHAlignment Align = Column->GetAlignment();
  if (FOnCellDraw) FOnCellDraw(this, ARow, AColumn, &Pen, &Brush, &Font, &Frame, Align);

  TqdTableSettings* Settings = ATable->GetSettings();
  const TqdRect Margin = Settings->GetInternalMargin();
  if (ARow == -1) {
    // The title in the cell's own font; the title row grows when it needs more room.
    TWideStrings* Lines = ATitle->GetLines();
    Lines->Clear();
    const double TextWidth = Width - Margin.Left - Margin.Right;
    WrapTextIntoLines(ReplacePlaceHolders(Column->GetTitle(), true), TextWidth, TextWidth, Lines,
                      Settings->GetAutoAdjustColumnWidth(), &Font);
    RemoveEmptyFirstLine(Lines);
    Height = std::max(Height, Lines->Count() * LineHeight(&Font) + Margin.Top + Margin.Bottom);
  }

  EncodeBackground(X, Y, X + Width, Y + Height, &Pen, &Brush);
  if (Frame.GetIsLeft()) Lines.push_back({X, Y, X, Y + Height, CellPen});
  if (Frame.GetIsTop()) Lines.push_back({X, Y, X + Width, Y, CellPen});
  if (Frame.GetIsRight()) Lines.push_back({X + Width, Y, X + Width, Y + Height, CellPen});
  if (Frame.GetIsBottom()) Lines.push_back({X, Y + Height, X + Width, Y + Height, CellPen});
  if (Margin.Left + Margin.Right >= Width || Margin.Top + Margin.Bottom >= Height) return;

  TqdDocumentItem* Content =
      ARow == -1 ? ATitle : CellContent(ATable->GetRowItemsList(ARow), AColumn);
  if (auto* Text = dynamic_cast<TqdTextItem*>(Content)) {
    // Laid out at the cell; the item keeps its cell address and its text for other pages.
    const double CellX = Text->GetX(), CellY = Text->GetY();
    const std::u16string FirstLine = Text->GetLines()->Get(0);
    Text->SetFont(&Font);
    Text->SetBrush(&Brush);
    if (Text->GetLines()->Count() > 0)
      Text->GetLines()->Put(0, ReplacePlaceHolders(FirstLine, true));
    Text->SetX(X);
    Text->SetY(Y);
    ProcessTextRect(Text, Align, vaTop, Width, Height, Margin);
    Text->SetX(CellX);
    Text->SetY(CellY);
    if (Text->GetLines()->Count() > 0) Text->GetLines()->Put(0, FirstLine);
  } else if (auto* Image = dynamic_cast<TqdImageItem*>(Content)) {
    const double CellX = Image->GetX(), CellY = Image->GetY();
    const double ImageWidth = Image->GetWidth(), ImageHeight = Image->GetHeight();
    const TqdRect Display = Image->GetDisplayRect();
    Image->SetPen(&Pen);
    Image->SetBrush(&Brush);
    Image->SetX(X + Margin.Left);
    Image->SetY(Y + Margin.Top);
    Image->SetWidth(std::min(ImageWidth, Width - Margin.Left - Margin.Right));
    Image->SetHeight(std::min(ImageHeight, Height - Margin.Top - Margin.Bottom));
    Image->SetDisplayRect(qdRect(Image->GetX(), Image->GetY(), Image->GetX() + Image->GetWidth(),
                                 Image->GetY() + Image->GetHeight()));
    EncodeImage(Image);
    Image->SetX(CellX);
    Image->SetY(CellY);
    Image->SetWidth(ImageWidth);
    Image->SetHeight(ImageHeight);
    Image->SetDisplayRect(Display);
  }
}
