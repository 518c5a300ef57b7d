// The stream classes: the base with its exact-count reads and writes, the memory stream and the
// file stream over POSIX file descriptors.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <qd/classes.h>
#include <qd/resourcelimits.h>

namespace {

std::u16string SystemErrorText(int Error) { return Utf8ToWide(std::strerror(Error)); }

// Origin + Offset, or false when it would overflow or fall before the beginning.
bool OffsetPosition(int64_t Origin, int64_t Offset, int64_t& Result) {
  // Result is written even when the sum overflows, so a caller may use it only after true.
  return !__builtin_add_overflow(Origin, Offset, &Result) && Result >= 0;
}

}  // namespace

// =============================================================================================
// TStream
// =============================================================================================

void TStream::SetSize(int64_t NewSize) {
  RaiseError(EStreamError(u"The stream " + Utf8ToWide(ClassName()) + u" cannot change its size"));
}

// Measures by seeking to the end and then returns to the old position, so the caller's next read
// or write is unaffected. The stream must be able to seek.
int64_t TStream::GetSize() {
  const int64_t Position = Seek(0, soCurrent);
  const int64_t Size = Seek(0, soEnd);
  Seek(Position, soBeginning);
  return Size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  // Read may return fewer bytes at the end of the data; here that is an error. A Count of 0
  // succeeds without calling Read, so Buffer is not touched.
  if (Count < 0 || (Count > 0 && Read(Buffer, Count) != Count)) RaiseError(EReadError(u"Stream read error"));
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count < 0 || (Count > 0 && Write(Buffer, Count) != Count))
    RaiseError(EWriteError(u"Stream write error"));
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  // A Count of 0 means the whole source from its beginning, not "nothing": a caller with no bytes
  // left to copy must not call this. The source has to be able to seek in this case.
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  if (Count < 0) RaiseError(EReadError(u"Stream read error"));
  constexpr int64_t BufferSize = 64 * 1024;
  // No larger than the copy needs: 100 bytes get a buffer of 100, while 150000 bytes go through
  // 65536 in chunks of 65536, 65536 and 18928.
  std::vector<Byte> Buffer(static_cast<size_t>(std::min(Count, BufferSize)));
  for (int64_t Left = Count; Left > 0;) {
    const int64_t Chunk = std::min(Left, BufferSize);
    // A source that ends early raises here, after the earlier chunks have already been written.
    Source->ReadBuffer(Buffer.data(), Chunk);
    WriteBuffer(Buffer.data(), Chunk);
    Left -= Chunk;
  }
  return Count;
}

namespace {

[[noreturn]] void RaiseTooLarge(const std::u16string& Asked) {
  RaiseError(EOutOfResources(LimitMessage(rlFileBytes, Asked)));
}

}  // namespace

// Reads from the current position to the end, at most the rlFileBytes limit. The first HeadSize
// bytes go to CheckHead before the rest is read, so a check that raises stops the work before
// memory for the whole data is taken.
std::vector<Byte> ReadStreamToEnd(TStream* Stream, size_t HeadSize,
                                  const std::function<void(const Byte* Head, size_t Size)>& CheckHead) {
  const int64_t Limit = GetResourceLimit(rlFileBytes);
  std::vector<Byte> Data(HeadSize);
  if (HeadSize > 0) {
    // A negative result of Read counts as nothing read. CheckHead may therefore get fewer than
    // HeadSize bytes, or none, and must look at Size.
    Data.resize(static_cast<size_t>(std::max<int64_t>(Stream->Read(Data.data(), int64_t(HeadSize)), 0)));
    CheckHead(Data.data(), Data.size());
    if (Data.size() < HeadSize) return Data;  // the stream ended within the head
  }
  if (Stream->HasKnownSize()) {
    // The head has been consumed already, so it is added to what lies after the position. The
    // limit is checked on this sum before the buffer grows.
    const int64_t Total = int64_t(HeadSize) + std::max<int64_t>(Stream->GetSize() - Stream->GetPosition(), 0);
    if (Total > Limit) RaiseTooLarge(u"the data has " + IntToStr(Total) + u" bytes");
    if (Total == int64_t(HeadSize)) return Data;
    Data.resize(static_cast<size_t>(Total));
    // Cut to what really arrived, in case the stream delivers less than its size promised.
    Data.resize(HeadSize + static_cast<size_t>(std::max<int64_t>(
                               Stream->Read(Data.data() + HeadSize, Total - int64_t(HeadSize)), 0)));
    return Data;
  }
  constexpr int64_t Block = 64 * 1024;
  for (;;) {
    const int64_t Used = int64_t(Data.size());
    // One byte beyond the limit is asked for, to tell data of exactly that length from longer
    // data. With a limit of 100, 100 bytes leave Want at 1 and the next read finds the end; a
    // 101st byte makes Want 0 and raises.
    const int64_t Want = std::min(Block, Limit + 1 - Used);
    if (Want <= 0) RaiseTooLarge(u"the data goes on beyond " + IntToStr(Limit) + u" bytes");
    Data.resize(static_cast<size_t>(Used + Want));
    const int64_t Got = std::max<int64_t>(Stream->Read(Data.data() + Used, Want), 0);
    Data.resize(static_cast<size_t>(Used + Got));
    // Only an empty read ends the data; a short one may just mean that no more has arrived yet.
    if (Got == 0) return Data;
  }
}

// =============================================================================================
// TMemoryStream
// =============================================================================================

namespace {

[[noreturn]] void RaiseOutOfMemory() {
  RaiseError(EStreamError(u"Out of memory while expanding memory stream"));
}

}  // namespace

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  const int64_t Size = GetSize();
  // Seek may have put the position beyond the end, which reads as the end of the data.
  if (Count <= 0 || FPosition >= Size) return 0;
  const int64_t N = std::min(Count, Size - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t End = 0;
  if (!OffsetPosition(FPosition, Count, End)) RaiseOutOfMemory();
  // Growing fills any gap left by a Seek beyond the end with zeros: at size 10 and position 20,
  // writing 5 bytes gives size 25 with bytes 10 to 19 zero. SetSize does not move the position
  // here, as it lies below End.
  if (End > GetSize()) SetSize(End);
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = End;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t Base = Origin == soBeginning ? 0 : (Origin == soCurrent ? FPosition : GetSize());
  int64_t Position = 0;
  // A position beyond the end is accepted and does not change the size; one before the beginning
  // raises.
  if (!OffsetPosition(Base, Offset, Position)) RaiseError(EStreamError(u"Invalid stream position"));
  FPosition = Position;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) RaiseError(EStreamError(u"Invalid stream size"));
  // resize throws bad_alloc when memory runs out and length_error when the size exceeds what a
  // vector can hold. Both become the same stream error, and the old data stays as it was.
  try {
    FData.resize(static_cast<size_t>(NewSize));
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory();
  } catch (const std::length_error&) {
    RaiseOutOfMemory();
  }
  FPosition = std::min(FPosition, NewSize);
}

void TMemoryStream::Clear() {
  FData.clear();
  // clear alone keeps the memory; this asks for it to be given back.
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  // A stream of known size is loaded from its beginning, another from where it stands, since it
  // may be unable to seek.
  if (Stream->HasKnownSize()) Stream->SetPosition(0);
  // Read into a local vector first: if reading raises, this stream keeps its old contents and
  // position.
  std::vector<Byte> Data = ReadStreamToEnd(Stream, 0, [](const Byte*, size_t) {});
  FData = std::move(Data);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::u16string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

// Writes the whole data whatever the current position is, and leaves that position alone.
void TMemoryStream::SaveToStream(TStream* Stream) { Stream->WriteBuffer(FData.data(), GetSize()); }

void TMemoryStream::SaveToFile(const std::u16string& FileName) {
  TFileStream Stream(FileName, fmCreate);
  SaveToStream(&Stream);
}

// =============================================================================================
// TFileStream
// =============================================================================================

// Share modes have no POSIX counterpart that other programs would respect, so they are
// accepted and not applied. The file is opened without blocking (a FIFO would otherwise wait
// for a writer) and refused when it is a folder.
TFileStream::TFileStream(const std::u16string& FileName, uint16_t Mode) : FFileName(FileName) {
  // All bits of fmCreate must be set, not just some of them. The access bits are then not looked
  // at and the file is opened for both reading and writing.
  const bool Create = (Mode & fmCreate) == fmCreate;
  int Flags = O_CLOEXEC | O_NONBLOCK;
  if (Create) {
    Flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    // The two low bits choose the access; the value left over marks the mode as invalid, which
    // ends in an open error with EINVAL.
    switch (Mode & 3) {
      case fmOpenRead: Flags |= O_RDONLY; break;
      case fmOpenWrite: Flags |= O_WRONLY; break;
      case fmOpenReadWrite: Flags |= O_RDWR; break;
      default: Flags = -1; break;
    }
  }
  int Error = EINVAL;
  if (Flags != -1 && !FileName.empty()) {
    FHandle = ::open(FileNameToBytes(FileName).c_str(), Flags, 0666);
    // Kept at once, because the calls below may change errno before the message is built.
    Error = errno;
    struct stat Info;
    if (FHandle >= 0 && ::fstat(FHandle, &Info) == 0) {
      FRegular = S_ISREG(Info.st_mode);
      // Opening a folder for reading succeeds in POSIX, so it has to be found and refused here.
      if (S_ISDIR(Info.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        Error = EISDIR;
      }
    }
    // Non-blocking mode served only the opening. Left on, a read from an empty pipe would fail
    // with EAGAIN instead of waiting for data.
    if (FHandle >= 0) ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
  } else if (FileName.empty()) {
    Error = ENOENT;
  }
  if (FHandle < 0) {
    const std::u16string Text = u"\"" + ExpandFileName(FileName) + u"\". " + SystemErrorText(Error);
    if (Create) RaiseError(EFCreateError(u"Cannot create file " + Text));
    RaiseError(EFOpenError(u"Cannot open file " + Text));
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  auto* Bytes = static_cast<Byte*>(Buffer);
  int64_t Done = 0;
  // One read call may deliver less than asked, from a pipe for instance, so it is repeated until
  // Count bytes are there. A result below Count thus means the end was reached.
  while (Done < Count) {
    const ssize_t N = ::read(FHandle, Bytes + Done, static_cast<size_t>(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) RaiseError(EReadError(u"Stream read error. " + SystemErrorText(errno)));
    if (N == 0) break;
    Done += N;
  }
  return Done;
}

// A write either reaches the file completely or raises: a full disk is never a short success.
int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  const auto* Bytes = static_cast<const Byte*>(Buffer);
  int64_t Done = 0;
  while (Done < Count) {
    const ssize_t N = ::write(FHandle, Bytes + Done, static_cast<size_t>(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    // A write of 0 bytes is reported as a full disk; going on would loop without progress.
    if (N <= 0) RaiseError(EWriteError(u"Stream write error. " + SystemErrorText(N < 0 ? errno : ENOSPC)));
    Done += N;
  }
  return Done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int Whence = Origin == soBeginning ? SEEK_SET : (Origin == soCurrent ? SEEK_CUR : SEEK_END);
  const off_t Position = ::lseek(FHandle, Offset, Whence);
  // A pipe or terminal cannot seek, so it ends here with an error.
  if (Position < 0) RaiseError(EStreamError(u"Stream seek error. " + SystemErrorText(errno)));
  return Position;
}

void TFileStream::FlushToDisk() {
  int Result;
  // A signal may interrupt the call before the data is on the disk, so it is started again.
  do {
    Result = ::fdatasync(FHandle);
  } while (Result != 0 && errno == EINTR);
  if (Result != 0) RaiseError(EWriteError(u"Stream write error. " + SystemErrorText(errno)));
}

void TFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) RaiseError(EStreamError(u"Invalid stream size"));
  const int64_t Position = GetPosition();
  if (::ftruncate(FHandle, NewSize) != 0)
    RaiseError(EWriteError(u"Stream write error. " + SystemErrorText(errno)));
  // ftruncate does not move the position. Left beyond the new end, the next write would leave a
  // gap of zeros.
  if (Position > NewSize) Seek(NewSize, soBeginning);
}
