// The platform's class library core: objects that can copy each other (TPersistent), owned
// components that notify each other of their removal (TComponent), the string list with its
// comma-text splitting, and the stream classes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <qd/sysutils.h>
#include <qd/types.h>

// The root of the class library: a virtual destructor and the class name the platform reports.
class TObject {
 public:
  virtual ~TObject();
  virtual const char* ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// An object whose state can be copied from another with Assign.
class TPersistent : public TObject {
 public:
  const char* ClassName() const override { return "TPersistent"; }
  // Copies Source into this object. The base asks Source to copy itself into this object
  // (AssignTo); when neither side knows the other, EConvertError "Cannot assign a X to a Y"
  // is raised, with X the class of Source (or "nil") and Y the class of this object.
  virtual void Assign(TPersistent* Source);

 protected:
  virtual void AssignTo(TPersistent* Dest);
};

enum TOperation { opInsert, opRemove };

// A component owned by another: freeing the owner frees its components, in reverse order of
// insertion. Components that refer to each other ask for a notification (FreeNotification)
// and get Notification(Component, opRemove) when the other is freed.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  const char* ClassName() const override { return "TComponent"; }

  TComponent* GetOwner() const { return FOwner; }
  int32_t GetComponentCount() const { return static_cast<int32_t>(FComponents.size()); }
  TComponent* GetComponents(int32_t Index) const;
  const std::u16string& GetName() const { return FName; }
  void SetName(const std::u16string& Value) { FName = Value; }

  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  // Asks for Notification(this, opRemove) to reach AComponent when this component is freed
  // (and the other way round).
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // A component freed with delete first tells its owner (and through it the owner's other
  // components) and its free-notification partners of its removal, while the whole object is
  // still alive, and only then runs its destructors. A component destroyed otherwise (one on
  // the stack) does the same from the TComponent destructor.
  void operator delete(TComponent* Component, std::destroying_delete_t);
  // Plain allocation; the second delete frees the memory when a constructor throws.
  static void* operator new(std::size_t Size);
  static void operator delete(void* Block);

 protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 private:
  void AnnounceRemoval();
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  std::u16string FName;
  bool FDestroying = false;
};

// ---------------------------------------------------------------------------------------------
// String lists
// ---------------------------------------------------------------------------------------------

// The text of a file's bytes: UTF-16 (either byte order) after a byte order mark, otherwise
// UTF-8 (a byte order mark skipped). AnsiFallback: bytes that are not valid UTF-8 and carry no
// mark are read as Windows-1252 instead.
std::u16string TextFromBytes(const char* Data, int64_t Size, bool AnsiFallback = false);

class TStrings : public TPersistent {
 public:
  const char* ClassName() const override { return "TStrings"; }
  virtual int32_t GetCount() const = 0;
  virtual std::u16string Get(int32_t Index) const = 0;
  virtual void Put(int32_t Index, const std::u16string& S) = 0;
  virtual TObject* GetObject(int32_t Index) const = 0;
  virtual void PutObject(int32_t Index, TObject* AObject) = 0;
  virtual void Insert(int32_t Index, const std::u16string& S) = 0;
  virtual void Delete(int32_t Index) = 0;
  virtual void Clear() = 0;

  int32_t Add(const std::u16string& S);
  int32_t AddObject(const std::u16string& S, TObject* AObject);
  virtual int32_t IndexOf(const std::u16string& S) const;  // compared with SameText
  std::u16string GetStrings(int32_t Index) const { return Get(Index); }
  void SetStrings(int32_t Index, const std::u16string& S) { Put(Index, S); }
  int32_t Count() const { return GetCount(); }

  // The lines joined by CR LF, each followed by one.
  std::u16string GetText() const;
  // Splits at CR, LF and CR LF.
  void SetText(const std::u16string& Value);

  // Comma text: items separated by commas; an item holding a blank, a comma or a quote is
  // written in double quotes with quotes doubled.
  std::u16string GetCommaText() const;
  // Clears the list and splits Value: blanks and control characters (code <= 32) separate items
  // as commas do; a run of such characters around one comma counts once; an item beginning
  // with a double quote runs to the matching quote, doubled quotes standing for one.
  void SetCommaText(const std::u16string& Value);
  std::u16string GetDelimitedText() const;
  void SetDelimitedText(const std::u16string& Value);
  WideChar GetDelimiter() const { return FDelimiter; }
  void SetDelimiter(WideChar Value) { FDelimiter = Value; }
  WideChar GetQuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(WideChar Value) { FQuoteChar = Value; }

  void LoadFromFile(const std::u16string& FileName);  // UTF-8 text, or UTF-16 with a BOM
  void SaveToFile(const std::u16string& FileName) const;  // UTF-8
  // Copies the strings, the delimiter and the quote character, and the objects as references;
  // a list that owns its objects does not take another list's (its objects stay nil).
  void Assign(TPersistent* Source) override;

 private:
  WideChar FDelimiter = u',';
  WideChar FQuoteChar = u'"';
};

class TStringList : public TStrings {
 public:
  TStringList() = default;
  ~TStringList() override;
  const char* ClassName() const override { return "TStringList"; }
  int32_t GetCount() const override { return static_cast<int32_t>(FItems.size()); }
  // Index outside 0 .. Count-1: EStringListError "List index out of bounds (N)".
  std::u16string Get(int32_t Index) const override;
  void Put(int32_t Index, const std::u16string& S) override;
  TObject* GetObject(int32_t Index) const override;
  void PutObject(int32_t Index, TObject* AObject) override;
  void Insert(int32_t Index, const std::u16string& S) override;
  void Delete(int32_t Index) override;
  void Clear() override;
  // With OwnsObjects the list frees its objects when they are deleted or the list is freed.
  bool GetOwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

 private:
  struct TItem {
    std::u16string S;
    TObject* Object = nullptr;
  };
  void CheckIndex(int32_t Index) const;
  std::vector<TItem> FItems;
  bool FOwnsObjects = false;
};

// ---------------------------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------------------------

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  const char* ClassName() const override { return "TStream"; }
  // Reads up to Count bytes; returns how many were read.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Writes up to Count bytes; returns how many were written.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // A position before the beginning raises EStreamError.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  // The base raises EStreamError: a stream that can change its size overrides it.
  virtual void SetSize(int64_t NewSize);

  int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }
  virtual int64_t GetSize();
  // Whether GetSize tells where the data ends. A stream over a pipe or a device (a terminal,
  // /dev/zero) has no size of its own and ends only where a read ends it.
  virtual bool HasKnownSize() { return true; }
  // Reads exactly Count bytes or raises EReadError "Stream read error".
  void ReadBuffer(void* Buffer, int64_t Count);
  // Writes exactly Count bytes or raises EWriteError "Stream write error".
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source (Count 0: all of Source from its beginning); returns the count.
  // A short source raises EReadError, a failed write EWriteError.
  int64_t CopyFrom(TStream* Source, int64_t Count);
};

// A stream over a growable block of memory that it owns.
class TMemoryStream : public TStream {
 public:
  const char* ClassName() const override { return "TMemoryStream"; }
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
  void Clear();
  Byte* GetMemory() { return FData.data(); }
  const Byte* GetMemory() const { return FData.data(); }
  // The whole of Stream, from its beginning (from where it stands when it cannot seek: a pipe
  // or a device), read as ReadStreamToEnd reads: beyond the limit on bytes of a file it raises
  // EOutOfResources and the content stays as it was.
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const std::u16string& FileName);
  void SaveToStream(TStream* Stream);
  void SaveToFile(const std::u16string& FileName);

 private:
  std::vector<Byte> FData;
  int64_t FPosition = 0;
};

// File open modes: one access mode or'ed with one share mode, or fmCreate alone.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream over a file. Opening failures raise EFOpenError "Cannot open file "NAME". REASON";
// creation failures EFCreateError "Cannot create file "NAME". REASON" (NAME made absolute,
// REASON the system's text). A write that does not reach the file completely (a full disk)
// raises EWriteError "Stream write error. REASON"; a failed read EReadError. Share modes are
// accepted and not applied (POSIX has no locks that other programs must respect).
class TFileStream : public TStream {
 public:
  TFileStream(const std::u16string& FileName, uint16_t Mode);
  ~TFileStream() override;
  const char* ClassName() const override { return "TFileStream"; }
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  // Waits until the data written so far is on the storage device (fdatasync), so that a
  // crash after a following rename cannot leave the file empty; EWriteError when it fails.
  void FlushToDisk();
  // Only a regular file knows its size.
  bool HasKnownSize() override { return FRegular; }
  const std::u16string& GetFileName() const { return FFileName; }

 private:
  std::u16string FFileName;
  int FHandle = -1;
  bool FRegular = false;
};

// The bytes from Stream's position to its end, for a loader that needs the whole of them, read
// with the end in sight. The first HeadSize bytes (fewer when the stream ends sooner) are read
// first and given to CheckHead, which raises when they do not begin the way the loader's data
// does: nothing more is read of a file of another kind. A stream that knows its size is then
// read by that size, one that does not (a pipe, a device) in blocks until it ends. Data of more
// bytes than the limit on bytes of a file raises EOutOfResources naming the limit, before it is
// read where the size is known and after no more than the limit otherwise.
std::vector<Byte> ReadStreamToEnd(TStream* Stream, size_t HeadSize,
                                  const std::function<void(const Byte* Head, size_t Size)>& CheckHead);
