#include <qd/jpegcodec.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <cstdio>  // jpeglib.h needs FILE declared before it

#include <jpeglib.h>
#include <jerror.h>

#include <qd/resourcelimits.h>
#include <qd/sysutils.h>
#include "jpegencoder.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Error manager
// ---------------------------------------------------------------------------------------------

// libjpeg's error manager extended with the jump target of RunGuarded, the text of the fatal
// error and the first warning, and what a premature end of data needs to know of the decoder.
struct TErrorManager {
  jpeg_error_mgr Pub;  // first member: libjpeg hands us &Pub as cinfo->err
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = "";
  char FirstWarning[JMSG_LENGTH_MAX] = "";
  bool DecodingPixels = false;  // jpeg_start_decompress has been called
  bool MultiScan = false;       // the image has several scans (progressive, for one)
  bool Ended = false;           // the data ended early; later errors follow from that
};

TErrorManager* ErrorOf(j_common_ptr Info) { return reinterpret_cast<TErrorManager*>(Info->err); }

// Formats the fatal error and jumps to RunGuarded. An error that follows a premature end (a
// table cut in half reads as a bogus table) is reported as the premature end it is.
[[noreturn]] void JumpToGuard(j_common_ptr Info) {
  TErrorManager* Error = ErrorOf(Info);
  if (Error->Ended) Info->err->msg_code = JWRN_JPEG_EOF;
  (*Info->err->format_message)(Info, Error->Message);
  std::longjmp(Error->Jump, 1);
}

// libjpeg calls this for a fatal error and requires that it not return.
void ErrorExit(j_common_ptr Info) { JumpToGuard(Info); }

// True when a datastream that ends here leaves nothing decoded to show: still in the markers
// before the first scan, within the first scan of a multi-scan image, or before the first rows
// of a single-scan one.
bool NothingDecoded(j_common_ptr Info) {
  const TErrorManager* Error = ErrorOf(Info);
  if (!Info->is_decompressor || !Error->DecodingPixels) return true;
  auto* Decompress = reinterpret_cast<j_decompress_ptr>(Info);
  return Error->MultiScan ? Decompress->input_scan_number <= 1 : Decompress->output_scanline == 0;
}

// Warnings (level -1) are counted in num_warnings and the first one's text is kept; a premature
// end with nothing decoded is fatal. Trace messages (level >= 0) are ignored. Nothing is printed.
void EmitMessage(j_common_ptr Info, int Level) {
  if (Level >= 0) return;
  if (Info->err->msg_code == JWRN_JPEG_EOF) {
    ErrorOf(Info)->Ended = true;
    if (NothingDecoded(Info)) JumpToGuard(Info);
  }
  if (Info->err->num_warnings++ == 0) (*Info->err->format_message)(Info, ErrorOf(Info)->FirstWarning);
}

void OutputMessage(j_common_ptr) {}

jpeg_error_mgr* InstallErrorManager(TErrorManager& Error) {
  jpeg_std_error(&Error.Pub);
  Error.Pub.error_exit = ErrorExit;
  Error.Pub.emit_message = EmitMessage;
  Error.Pub.output_message = OutputMessage;
  return &Error.Pub;
}

[[noreturn]] void RaiseJPEGError(const char* Message) {
  RaiseError(EInvalidGraphic(AnsiToWide(Message)));
}

using TLibjpegStep = void (*)(j_common_ptr Info);

// The one landing place of libjpeg's errors: runs Step, which calls libjpeg; when libjpeg fails,
// ErrorExit longjmps here, the JPEG object is destroyed and EInvalidGraphic is raised with the
// library's message. Neither this frame nor Step's, nor any callback libjpeg may jump out of,
// holds an object with a destructor, so the jump skips none.
void RunGuarded(j_common_ptr Info, TLibjpegStep Step) {
  if (setjmp(ErrorOf(Info)->Jump) != 0) {
    jpeg_destroy(Info);
    RaiseJPEGError(ErrorOf(Info)->Message);
  }
  Step(Info);
}

// ---------------------------------------------------------------------------------------------
// Decoding
// ---------------------------------------------------------------------------------------------

// A decompressor over a buffer; destroyed with its owner, also when a step fails. The target
// rows are plain pointers because the steps may be left by a longjmp.
struct TDecoder {
  jpeg_decompress_struct Info{};
  TErrorManager Error;
  const Byte* Data;
  size_t Size;
  uchar* Bits = nullptr;
  qsizetype BytesPerLine = 0;
  // The part of the image to deliver, in its pixels; all of it unless told otherwise.
  JDIMENSION X = 0, Y = 0, Width = 0, Height = 0;
  // Rows of a cropped decode are read here first: libjpeg delivers whole blocks around the part.
  std::vector<Byte> Scratch;

  TDecoder(const Byte* AData, size_t ASize) : Data(AData), Size(ASize) {
    Info.err = InstallErrorManager(Error);
    Info.client_data = this;
  }
  ~TDecoder() { jpeg_destroy_decompress(&Info); }
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;

  static TDecoder& Of(j_common_ptr Info) { return *static_cast<TDecoder*>(Info->client_data); }
};

// Creates the decompressor over the buffer and reads the markers up to the first scan.
void OpenStep(j_common_ptr Common) {
  TDecoder& D = TDecoder::Of(Common);
  jpeg_create_decompress(&D.Info);
  jpeg_mem_src(&D.Info, D.Data, static_cast<unsigned long>(D.Size));
  jpeg_read_header(&D.Info, TRUE);
}

bool IsCMYK(const jpeg_decompress_struct& Info) {
  return Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
}

// Limits decoding to the columns of the part, with one block of the widest component on each
// side: smooth chroma upsampling treats the edges of a cropped row as image edges, so the
// columns next to them may differ from a whole decode, and those are left out. Returns the
// part's first column within the rows libjpeg then delivers.
JDIMENSION CropColumns(TDecoder& D) {
  jpeg_decompress_struct& Info = D.Info;
  if (D.X == 0 && D.Width == Info.output_width) return 0;
  const JDIMENSION Margin = static_cast<JDIMENSION>(Info.max_h_samp_factor) * DCTSIZE;
  JDIMENSION Left = D.X > Margin ? D.X - Margin : 0;
  const JDIMENSION Right = std::min(Info.output_width, D.X + D.Width + Margin);
  JDIMENSION Width = Right - Left;
  jpeg_crop_scanline(&Info, &Left, &Width);  // moves Left to a block boundary
  return D.X - Left;
}

// Decodes the part's rows into the target: colour images straight as B, G, R, A bytes (QImage's
// RGB32 in memory), CMYK as C, M, Y, K bytes converted afterwards. Rows above the part are
// skipped and rows below it are not decoded at all.
void DecodeStep(j_common_ptr Common) {
  TDecoder& D = TDecoder::Of(Common);
  jpeg_decompress_struct& Info = D.Info;
  constexpr J_COLOR_SPACE Rgb32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  Info.out_color_space = IsCMYK(Info) ? JCS_CMYK : Rgb32;
  D.Error.MultiScan = jpeg_has_multiple_scans(&Info);
  D.Error.DecodingPixels = true;
  jpeg_start_decompress(&Info);
  const JDIMENSION Left = CropColumns(D);
  const bool Direct = Left == 0 && Info.output_width == D.Width;
  if (D.Y > 0) jpeg_skip_scanlines(&Info, D.Y);
  const JDIMENSION End = D.Y + D.Height;
  constexpr JDIMENSION MaxRows = 16;
  const size_t ScratchLine = size_t{Info.output_width} * 4;
  while (Info.output_scanline < End) {
    JSAMPROW Rows[MaxRows];
    const JDIMENSION First = Info.output_scanline;
    const JDIMENSION Count = std::min(MaxRows, End - First);
    for (JDIMENSION I = 0; I < Count; ++I)
      Rows[I] = Direct ? D.Bits + qsizetype(First - D.Y + I) * D.BytesPerLine : D.Scratch.data() + I * ScratchLine;
    const JDIMENSION Got = jpeg_read_scanlines(&Info, Rows, Count);
    if (!Direct)
      for (JDIMENSION I = 0; I < Got; ++I)
        std::memcpy(D.Bits + qsizetype(First - D.Y + I) * D.BytesPerLine, Rows[I] + size_t{Left} * 4,
                    size_t{D.Width} * 4);
    if (Got == 0) break;  // finish reports the missing rows
  }
  // The rest of the image is not needed; a whole decode reads to the end and reports damage there.
  if (End == Info.output_height) jpeg_finish_decompress(&Info);
}

TJPEGHeader OpenAndCheck(TDecoder& D) {
  RunGuarded(reinterpret_cast<j_common_ptr>(&D.Info), OpenStep);
  const int64_t Pixels = int64_t{D.Info.image_width} * D.Info.image_height;
  if (Pixels > GetResourceLimit(rlImagePixels))
    RaiseError(EInvalidGraphic(LimitMessage(
        rlImagePixels, u"the JPEG image would have " + IntToStr(D.Info.image_width) + u" x " +
                           IntToStr(D.Info.image_height) + u" = " + IntToStr(Pixels) + u" pixels")));
  return TJPEGHeader{static_cast<int32_t>(D.Info.image_width),
                     static_cast<int32_t>(D.Info.image_height)};
}

Byte MultiplyChannels(int A, int B) { return static_cast<Byte>((A * B + 127) / 255); }

// C, M, Y, K bytes to B, G, R, A in place. Files with an Adobe marker (Photoshop's convention)
// store the channels inverted, so there the stored values are already 255 - ink.
void ConvertCMYKRows(QImage& Image, bool Inverted) {
  for (int Y = 0; Y < Image.height(); ++Y) {
    auto* Pixel = reinterpret_cast<QRgb*>(Image.scanLine(Y));
    const Byte* Ink = reinterpret_cast<const Byte*>(Pixel);
    for (int X = 0; X < Image.width(); ++X, Ink += 4) {
      const int C = Inverted ? Ink[0] : 255 - Ink[0];
      const int M = Inverted ? Ink[1] : 255 - Ink[1];
      const int Yl = Inverted ? Ink[2] : 255 - Ink[2];
      const int K = Inverted ? Ink[3] : 255 - Ink[3];
      Pixel[X] = qRgb(MultiplyChannels(C, K), MultiplyChannels(M, K), MultiplyChannels(Yl, K));
    }
  }
}

void ConvertToGrey(QImage& Image) {
  for (int Y = 0; Y < Image.height(); ++Y) {
    auto* Pixel = reinterpret_cast<QRgb*>(Image.scanLine(Y));
    for (int X = 0; X < Image.width(); ++X) {
      const int Grey = (qRed(Pixel[X]) * 299 + qGreen(Pixel[X]) * 587 + qBlue(Pixel[X]) * 114 + 500) / 1000;
      Pixel[X] = qRgb(Grey, Grey, Grey);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------------------------

// Resizes without letting std::bad_alloc cross libjpeg's C frames; false when memory ran out.
bool TryResize(std::vector<Byte>& Buffer, size_t Size) noexcept {
  try {
    Buffer.resize(Size);
    return true;
  } catch (...) {
    return false;
  }
}

// A destination manager that grows a vector owned outside the guarded steps.
struct TMemoryDestination {
  jpeg_destination_mgr Pub;  // first member: libjpeg hands us &Pub as cinfo->dest
  std::vector<Byte>* Out;
};

TMemoryDestination* DestinationOf(j_compress_ptr Info) {
  return reinterpret_cast<TMemoryDestination*>(Info->dest);
}

// Makes the buffer Size bytes long and points libjpeg at the part from Used on.
void ProvideSpace(j_compress_ptr Info, size_t Used, size_t Size) {
  TMemoryDestination* Dest = DestinationOf(Info);
  if (!TryResize(*Dest->Out, Size)) ERREXIT1(Info, JERR_OUT_OF_MEMORY, 0);
  Dest->Pub.next_output_byte = Dest->Out->data() + Used;
  Dest->Pub.free_in_buffer = Size - Used;
}

void InitDestination(j_compress_ptr Info) { ProvideSpace(Info, 0, 64 * 1024); }

// Called when the buffer is full: doubles it.
boolean EmptyOutputBuffer(j_compress_ptr Info) {
  const size_t Used = DestinationOf(Info)->Out->size();
  ProvideSpace(Info, Used, Used * 2);
  return TRUE;
}

void TermDestination(j_compress_ptr Info) {
  TMemoryDestination* Dest = DestinationOf(Info);
  Dest->Out->resize(Dest->Out->size() - Dest->Pub.free_in_buffer);  // shrinking: no allocation
}

// A compressor writing into Out; destroyed with its owner, also when a step fails.
struct TEncoder {
  jpeg_compress_struct Info{};
  TErrorManager Error;
  TMemoryDestination Destination;
  const uchar* Bits;
  qsizetype BytesPerLine;
  JDIMENSION Width, Height;
  J_COLOR_SPACE InputSpace;
  int InputComponents;
  TJPEGEncodeOptions Options;

  TEncoder(std::vector<Byte>& Out, const QImage& Image, const TJPEGEncodeOptions& AOptions)
      : Bits(Image.constBits()),
        BytesPerLine(Image.bytesPerLine()),
        Width(static_cast<JDIMENSION>(Image.width())),
        Height(static_cast<JDIMENSION>(Image.height())),
        Options(AOptions) {
    Info.err = InstallErrorManager(Error);
    Info.client_data = this;
    Destination.Pub.init_destination = InitDestination;
    Destination.Pub.empty_output_buffer = EmptyOutputBuffer;
    Destination.Pub.term_destination = TermDestination;
    Destination.Out = &Out;
    if (Image.format() == QImage::Format_RGB888) {
      InputSpace = JCS_RGB;
      InputComponents = 3;
    } else {
      InputSpace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
      InputComponents = 4;
    }
  }
  ~TEncoder() { jpeg_destroy_compress(&Info); }
  TEncoder(const TEncoder&) = delete;
  TEncoder& operator=(const TEncoder&) = delete;

  static TEncoder& Of(j_common_ptr Info) { return *static_cast<TEncoder*>(Info->client_data); }
};

// The parameters every encode starts from: libjpeg's defaults, grey output when asked, the
// chroma sampling, the quality with baseline-compatible tables and, when asked, the simple
// progression script.
void SetParameters(TEncoder& E) {
  jpeg_compress_struct& Info = E.Info;
  jpeg_create_compress(&Info);
  Info.dest = &E.Destination.Pub;
  Info.image_width = E.Width;
  Info.image_height = E.Height;
  Info.in_color_space = E.InputSpace;
  Info.input_components = E.InputComponents;
  jpeg_set_defaults(&Info);
  if (E.Options.Grayscale) {
    jpeg_set_colorspace(&Info, JCS_GRAYSCALE);
  } else {
    // The chroma components stay 1 x 1; the luminance's factors say how many pixels share
    // one chroma sample.
    Info.comp_info[0].h_samp_factor = E.Options.Chroma == jcs444 ? 1 : 2;
    Info.comp_info[0].v_samp_factor = E.Options.Chroma == jcs420 ? 2 : 1;
  }
  jpeg_set_quality(&Info, std::clamp(E.Options.Quality, 1, 100), TRUE);
  if (E.Options.Progressive) jpeg_simple_progression(&Info);
}

void EncodeStep(j_common_ptr Common) {
  TEncoder& E = TEncoder::Of(Common);
  jpeg_compress_struct& Info = E.Info;
  SetParameters(E);
  jpeg_start_compress(&Info, TRUE);
  while (Info.next_scanline < Info.image_height) {
    JSAMPROW Row = const_cast<JSAMPROW>(E.Bits + qsizetype(Info.next_scanline) * E.BytesPerLine);
    jpeg_write_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_compress(&Info);
}

void ParametersStep(j_common_ptr Common) { SetParameters(TEncoder::Of(Common)); }

// The parameters libjpeg set, as a plan for the parallel encoder. A plan that needs something
// of libjpeg this encoder does not do (restart markers, smoothing, another DCT, arithmetic
// coding, an Adobe marker) is left with no scans, so libjpeg writes that image.
TJPEGEncodePlan PlanOf(const jpeg_compress_struct& Info) {
  TJPEGEncodePlan Plan;
  Plan.Width = static_cast<int32_t>(Info.image_width);
  Plan.Height = static_cast<int32_t>(Info.image_height);
  Plan.Grayscale = Info.jpeg_color_space == JCS_GRAYSCALE;
  if (Info.jpeg_color_space != (Plan.Grayscale ? JCS_GRAYSCALE : JCS_YCbCr) || Info.arith_code ||
      Info.restart_interval != 0 || Info.restart_in_rows != 0 || Info.smoothing_factor != 0 ||
      Info.dct_method != JDCT_ISLOW || Info.data_precision != 8 || !Info.write_JFIF_header ||
      Info.write_Adobe_marker || Info.scan_info == nullptr)
    return Plan;
  for (int T = 0; T < NUM_QUANT_TBLS; ++T)
    if (Info.quant_tbl_ptrs[T] != nullptr)
      std::copy(Info.quant_tbl_ptrs[T]->quantval, Info.quant_tbl_ptrs[T]->quantval + DCTSIZE2,
                Plan.QuantTables[size_t(T)].begin());
  for (int C = 0; C < Info.num_components; ++C) {
    const jpeg_component_info& Component = Info.comp_info[C];
    Plan.Components.push_back(TJPEGComponentPlan{
        static_cast<uint8_t>(Component.component_id), static_cast<uint8_t>(Component.h_samp_factor),
        static_cast<uint8_t>(Component.v_samp_factor), static_cast<uint8_t>(Component.quant_tbl_no),
        static_cast<uint8_t>(Component.dc_tbl_no), static_cast<uint8_t>(Component.ac_tbl_no)});
  }
  for (int S = 0; S < Info.num_scans; ++S) {
    const jpeg_scan_info& Scan = Info.scan_info[S];
    TJPEGScanPlan Step;
    Step.Components.assign(Scan.component_index, Scan.component_index + Scan.comps_in_scan);
    Step.Ss = static_cast<uint8_t>(Scan.Ss);
    Step.Se = static_cast<uint8_t>(Scan.Se);
    Step.Ah = static_cast<uint8_t>(Scan.Ah);
    Step.Al = static_cast<uint8_t>(Scan.Al);
    Plan.Scans.push_back(std::move(Step));
  }
  Plan.JfifMajor = Info.JFIF_major_version;
  Plan.JfifMinor = Info.JFIF_minor_version;
  Plan.DensityUnit = Info.density_unit;
  Plan.XDensity = Info.X_density;
  Plan.YDensity = Info.Y_density;
  return Plan;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public entry points
// ---------------------------------------------------------------------------------------------

TJPEGHeader ReadJPEGHeader(const Byte* Data, size_t Size) {
  TDecoder D(Data, Size);
  return OpenAndCheck(D);
}

TJPEGWarnings DecodeJPEGRegion(const Byte* Data, size_t Size, const QRect& Region, QImage& Target,
                               bool Grayscale) {
  TDecoder D(Data, Size);
  const TJPEGHeader Header = OpenAndCheck(D);
  if (!QRect(0, 0, Header.Width, Header.Height).contains(Region) || Region.isEmpty())
    RaiseError(EInvalidGraphic(u"The part to decode lies outside the JPEG image"));
  if (Target.format() != QImage::Format_RGB32 || Target.size() != Region.size())
    RaiseError(EInvalidGraphic(u"The decoding target does not match the JPEG image"));
  D.Bits = Target.bits();
  D.BytesPerLine = Target.bytesPerLine();
  D.X = static_cast<JDIMENSION>(Region.x());
  D.Y = static_cast<JDIMENSION>(Region.y());
  D.Width = static_cast<JDIMENSION>(Region.width());
  D.Height = static_cast<JDIMENSION>(Region.height());
  if (Region.width() < Header.Width) D.Scratch.resize(size_t{16} * 4 * static_cast<size_t>(Header.Width));
  RunGuarded(reinterpret_cast<j_common_ptr>(&D.Info), DecodeStep);
  if (IsCMYK(D.Info)) ConvertCMYKRows(Target, D.Info.saw_Adobe_marker);
  if (Grayscale) ConvertToGrey(Target);
  TJPEGWarnings Warnings;
  Warnings.Count = static_cast<int32_t>(D.Error.Pub.num_warnings);
  if (Warnings.Count > 0) Warnings.First = AnsiToWide(D.Error.FirstWarning);
  return Warnings;
}

TJPEGWarnings DecodeJPEG(const Byte* Data, size_t Size, QImage& Target, bool Grayscale) {
  const TJPEGHeader Header = ReadJPEGHeader(Data, Size);
  if (Target.width() != Header.Width || Target.height() != Header.Height)
    RaiseError(EInvalidGraphic(u"The decoding target does not match the JPEG image"));
  return DecodeJPEGRegion(Data, Size, QRect(0, 0, Header.Width, Header.Height), Target, Grayscale);
}

QImage DecodeJPEG(const Byte* Data, size_t Size, bool Grayscale, TJPEGWarnings* Warnings) {
  const TJPEGHeader Header = ReadJPEGHeader(Data, Size);
  QImage Image(Header.Width, Header.Height, QImage::Format_RGB32);
  if (Image.isNull())
    RaiseError(EOutOfResources(u"Not enough memory for a JPEG image of " + IntToStr(Header.Width) +
                               u" x " + IntToStr(Header.Height) + u" pixels"));
  const TJPEGWarnings Report = DecodeJPEG(Data, Size, Image, Grayscale);
  if (Warnings) *Warnings = Report;
  return Image;
}

std::vector<Byte> EncodeJPEG(const QImage& Image, const TJPEGEncodeOptions& Options) {
  std::vector<Byte> Out;
  if (Image.width() <= 0 || Image.height() <= 0) return Out;
  const bool Direct = Image.format() == QImage::Format_RGB32 ||
                      Image.format() == QImage::Format_ARGB32 ||
                      Image.format() == QImage::Format_RGB888;
  const QImage Source = Direct ? Image : Image.convertToFormat(QImage::Format_RGB32);
  if (Options.Progressive) {
    // Progressive images are coded a scan per core; libjpeg only sets their parameters.
    TJPEGEncodePlan Plan;
    {
      TEncoder E(Out, Source, Options);
      RunGuarded(reinterpret_cast<j_common_ptr>(&E.Info), ParametersStep);
      Plan = PlanOf(E.Info);
    }
    if (CanEncodeInParallel(Plan)) return EncodeJPEGInParallel(Source, Plan);
  }
  TEncoder E(Out, Source, Options);
  RunGuarded(reinterpret_cast<j_common_ptr>(&E.Info), EncodeStep);
  return Out;
}
