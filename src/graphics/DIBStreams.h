// Byte streams the bitmap readers and writers work on: a read view over
// caller memory, a growing memory buffer and a file. Read answers how many
// bytes it delivered; ReadBuffer insists on all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What Remaining answers for a stream that cannot tell.
constexpr size_t UnknownStreamSize = SIZE_MAX;

class TBitmapStream {
public:
    virtual ~TBitmapStream() = default;
    virtual size_t Read(void* Buffer, size_t Count) = 0;
    // Bytes that can still be read, or UnknownStreamSize. Readers compare a
    // header's claims with it before they allocate.
    virtual size_t Remaining() { return UnknownStreamSize; }
    // Raises EWriteError "Stream write error" when not every byte is taken.
    virtual void Write(const void* Buffer, size_t Count) = 0;
    // Raises EReadError "Stream read error" when fewer than Count bytes come.
    void ReadBuffer(void* Buffer, size_t Count);
};

// Reads Size bytes at Data, which must outlive the stream.
class TBitmapReadView : public TBitmapStream {
public:
    TBitmapReadView(const void* Data, size_t Size)
        : FData(static_cast<const uint8_t*>(Data)), FSize(Size) {}
    size_t Read(void* Buffer, size_t Count) override;
    size_t Remaining() override { return FSize - FPos; }
    void Write(const void* Buffer, size_t Count) override;
    size_t Position() const { return FPos; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Collects written bytes; reads from the start of them.
class TBitmapMemoryStream : public TBitmapStream {
public:
    TBitmapMemoryStream() = default;
    explicit TBitmapMemoryStream(std::vector<uint8_t> Bytes) : FBytes(std::move(Bytes)) {}
    size_t Read(void* Buffer, size_t Count) override;
    size_t Remaining() override { return FBytes.size() - FPos; }
    void Write(const void* Buffer, size_t Count) override;
    const std::vector<uint8_t>& Bytes() const { return FBytes; }

private:
    std::vector<uint8_t> FBytes;
    size_t FPos = 0;
};

// A file opened for reading or, with ForWriting, created for writing.
// Raises EReadError (or EWriteError) "Cannot open file "<name>"".
class TBitmapFileStream : public TBitmapStream {
public:
    TBitmapFileStream(const std::string& FileName, bool ForWriting);
    ~TBitmapFileStream() override;
    TBitmapFileStream(const TBitmapFileStream&) = delete;
    TBitmapFileStream& operator=(const TBitmapFileStream&) = delete;
    size_t Read(void* Buffer, size_t Count) override;
    // From the file's length; unknown for a file that cannot seek (a pipe).
    size_t Remaining() override;
    void Write(const void* Buffer, size_t Count) override;
    // Closes the file; raises EWriteError if buffered bytes cannot be written.
    void Close();

private:
    std::FILE* FFile = nullptr;
    bool FWriting;
};

// Reads a whole file; raises EReadError when it cannot be opened or read.
std::vector<uint8_t> ReadWholeFile(const std::string& FileName);
