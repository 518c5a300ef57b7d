// Writing to a stream: a two-page document rendered into memory instead of files, as a server
// would before it sends the pages on. The stream receives each page's JPEG datastream after the
// one before; the end of each page is noted as it is written, and the pages are then saved from
// memory as Ticket-1.jpg and Ticket-2.jpg (with --png, PNG files Ticket-1.png and Ticket-2.png).
// With --pdf the stream receives one PDF document of both pages when the document ends, saved
// as Tickets.pdf.
//
//   stream_output [--png | --pdf] FOLDER
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <qd/qdJPEGEng.h>
#include <qd/qdPDFEng.h>
#include <qd/qdPNGEng.h>

namespace {

// Renders the tickets into Stream; returns where each page ends in it. TEngine: TqdJPEGEngine
// for JPEG pages, TqdPNGEngine for PNG pages, TqdPDFEngine for a PDF document (written whole
// when the document ends: its pages end nowhere in between).
template <typename TEngine>
std::vector<int64_t> RenderTickets(TMemoryStream& Stream) {
  TEngine Engine(nullptr);
  Engine.GetPreferences()->SetShowSetupDialog(false);
  Engine.GetPreferences()->SetOpenAfterCreate(false);
  Engine.GetPreferences()->SetOutputToUserStream(true);
  Engine.SetUserStream(&Stream);  // not owned; set before BeginDoc
  std::vector<int64_t> PageEnds;
  Engine.SetOnAfterEndPage(
      [&](TqdCustomDocumentEngine*) { PageEnds.push_back(Stream.GetPosition()); });

  Engine.SetMeasurementUnit(muPixels);
  Engine.GetPage()->SetPaperSize(Custom);
  Engine.GetPage()->SetWidth(400);
  Engine.GetPage()->SetHeight(160);
  Engine.GetFont()->SetName(u"Arial");
  Engine.GetFont()->SetSize(20);

  Engine.BeginDoc();
  for (int Ticket = 1; Ticket <= 2; ++Ticket) {
    if (Ticket > 1) Engine.NewPage();
    Engine.GetBrush()->SetColor(Ticket == 1 ? TColor(0x60C060) : TColor(0x4080F0));  // $BBGGRR
    Engine.Rectangle(10, 10, 390, 150, true);
    // Text takes the brush too: the window colour (white) leaves the text cell transparent.
    Engine.GetBrush()->SetColor(clWhite);
    Engine.TextOut(30, 60, u"Admit one - ticket " + IntToStr(Ticket));
  }
  Engine.EndDoc();
  return PageEnds;
}

}  // namespace

int main(int argc, char** argv) {
  // --png before the folder: the same pages as PNG files; --pdf: one PDF document.
  const bool PNG = argc > 1 && std::string(argv[1]) == "--png";
  const bool PDF = argc > 1 && std::string(argv[1]) == "--pdf";
  if (PNG || PDF) {
    --argc;
    ++argv;
  }
  if (argc != 2) {
    std::fprintf(stderr, "Usage: stream_output [--png | --pdf] FOLDER\n");
    return 2;
  }
  try {
    TMemoryStream Stream;
    if (PDF) {
      RenderTickets<TqdPDFEngine>(Stream);
      const std::filesystem::path File = std::filesystem::path(argv[1]) / "Tickets.pdf";
      std::ofstream Out(File, std::ios::binary);
      Out.write(reinterpret_cast<const char*>(Stream.GetMemory()), static_cast<std::streamsize>(Stream.GetSize()));
      if (!Out) throw std::runtime_error("cannot write " + File.string());
      std::printf("%s: %lld bytes\n", File.c_str(), static_cast<long long>(Stream.GetSize()));
      return 0;
    }
    const std::vector<int64_t> PageEnds =
        PNG ? RenderTickets<TqdPNGEngine>(Stream) : RenderTickets<TqdJPEGEngine>(Stream);
    const std::string Extension = PNG ? ".png" : ".jpg";
    int64_t Start = 0;
    for (size_t Page = 0; Page < PageEnds.size(); ++Page) {
      const std::filesystem::path File =
          std::filesystem::path(argv[1]) / ("Ticket-" + std::to_string(Page + 1) + Extension);
      std::ofstream Out(File, std::ios::binary);
      Out.write(reinterpret_cast<const char*>(Stream.GetMemory() + Start),
                static_cast<std::streamsize>(PageEnds[Page] - Start));
      if (!Out) throw std::runtime_error("cannot write " + File.string());
      std::printf("%s: %lld bytes\n", File.c_str(), static_cast<long long>(PageEnds[Page] - Start));
      Start = PageEnds[Page];
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "stream_output: %s\n", E.what());
    return 1;
  }
  return 0;
}
