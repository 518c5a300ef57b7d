// The rich edit control of the platform, without a window: formatted text kept in a
// QTextDocument, loaded from RTF or plain text, and laid out page by page into a rectangle of
// any device context (the EM_FORMATRANGE service), drawn through the calls of gdi.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <qd/classes.h>
#include <qd/gdi.h>
#include <qd/types.h>

class QTextDocument;
class TRichEdit;
struct TParagraphRuns;

// A range of character positions: cpMin up to, not including, cpMax; cpMax -1 is the end.
struct CHARRANGE {
  LONG cpMin = 0;
  LONG cpMax = 0;
};

// What FormatRange lays out: the characters chrg into the rectangle rc (twips, 1440 per inch,
// relative to the device context's origin) of hdc. rcPage and hdcTarget describe the page and
// the device the layout is meant for; the layout measures on hdc, which it draws on.
struct FORMATRANGE {
  HDC hdc = nullptr;
  HDC hdcTarget = nullptr;
  RECT rc;
  RECT rcPage;
  CHARRANGE chrg;
};

// The lines of a rich edit control: one string per paragraph. Changing a line replaces its
// text and formatting with plain text in the control's default format.
class TRichEditStrings : public TStrings {
 public:
  explicit TRichEditStrings(TRichEdit* AControl) : FControl(AControl) {}
  const char* ClassName() const override { return "TRichEditStrings"; }
  int32_t GetCount() const override;
  // Index outside 0 .. Count-1: EStringListError "List index out of bounds (N)".
  std::u16string Get(int32_t Index) const override;
  void Put(int32_t Index, const std::u16string& S) override;
  TObject* GetObject(int32_t) const override { return nullptr; }
  void PutObject(int32_t, TObject*) override {}
  // Index 0 .. Count; line breaks inside S start further paragraphs.
  void Insert(int32_t Index, const std::u16string& S) override;
  void Delete(int32_t Index) override;
  void Clear() override;

  // Replaces the content with the file's: RTF when the data begins with "{\rtf", plain text
  // otherwise (UTF-16 with a byte order mark, UTF-8 with or without one, else Windows-1252).
  // Files larger than RtfMaxDataSize raise EParserError; a failure leaves the content as it was.
  void LoadFromFile(const std::u16string& FileName);
  // As LoadFromFile, from the stream's position to its end.
  void LoadFromStream(TStream* Stream);

 private:
  void CheckIndex(int32_t Index) const;
  TRichEdit* FControl;
};

// A rich edit control. Character positions count UTF-16 code units, with one position for
// each paragraph break; the text length is the position after the last character.
class TRichEdit : public TComponent {
 public:
  explicit TRichEdit(TComponent* AOwner);
  ~TRichEdit() override;
  const char* ClassName() const override { return "TRichEdit"; }

  TRichEditStrings* GetLines() const { return FLines.get(); }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  // The background colour of the control; clWindow by default. FormatRange does not paint
  // it: the caller fills the rectangle it lays out into.
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  int32_t GetTextLength() const;

  // The content; owned by the control and replaced as a whole by the loads of Lines. Runs
  // without a font family or size of their own take those of the document's default font,
  // the platform's default font.
  QTextDocument* GetDocument() const { return FDocument.get(); }

  // EM_FORMATRANGE: lays out the characters from Range->chrg.cpMin into Range->rc, line by
  // line, as far as whole lines fit, and draws them on Range->hdc when Render is true (clipped
  // to the rectangle, transparent background, each run in its font and colour). Returns the
  // position of the first character not laid out: the end of the range when all of it fits,
  // cpMin when not even one line does, and -1 for a request that cannot be served (no device
  // context, cpMin outside the text, cpMax below cpMin and not -1). The runs of the paragraph
  // laid out last are kept for the next call (a long paragraph continued page by page is read
  // once), until the content changes or FormatRange(nullptr, ...) releases them (result 0).
  int32_t FormatRange(const FORMATRANGE* Range, bool Render);

 private:
  friend class TRichEditStrings;
  // Takes over Document as the new content.
  void SetDocument(std::unique_ptr<QTextDocument> Document);

  std::unique_ptr<QTextDocument> FDocument;
  std::unique_ptr<TParagraphRuns> FRuns;  // FormatRange's cache
  std::unique_ptr<TRichEditStrings> FLines;
  TColor FColor = clWindow;
};
