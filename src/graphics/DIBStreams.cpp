/*
 * Bounded copies out of memory and thin wrappers over C stdio, behind one stream interface. Read
 * may come up short and advances by what it delivered; ReadBuffer turns a short count into an
 * exception. The memory stream appends at its end but reads from a separate position, so written
 * bytes can be read back without a rewind.
 */
#include "graphics/DIBStreams.h"

#include "base/Errors.h"

#include <cstring>

void TBitmapStream::ReadBuffer(void* Buffer, size_t Count)
{
    if (Count && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

size_t TBitmapReadView::Read(void* Buffer, size_t Count)
{
    // FPos never passes FSize, so the subtraction cannot wrap, as FPos + Count could. With size 10
    // and position 8, a request for 5 yields 2, the next 0.
    const size_t N = Count < FSize - FPos ? Count : FSize - FPos;
    if (N) std::memcpy(Buffer, FData + FPos, N);
    FPos += N;
    return N;
}

void TBitmapReadView::Write(const void*, size_t Count)
{
    if (Count) throw EWriteError("Stream write error");
}

size_t TBitmapMemoryStream::Read(void* Buffer, size_t Count)
{
    const size_t Left = FBytes.size() - FPos;
    const size_t N = Count < Left ? Count : Left;
    if (N) std::memcpy(Buffer, FBytes.data() + FPos, N);
    FPos += N;
    return N;
}

void TBitmapMemoryStream::Write(const void* Buffer, size_t Count)
{
    const uint8_t* P = static_cast<const uint8_t*>(Buffer);
    FBytes.insert(FBytes.end(), P, P + Count);
}

TBitmapFileStream::TBitmapFileStream(const std::string& FileName, bool ForWriting) : FWriting(ForWriting)
{
    FFile = std::fopen(FileName.c_str(), ForWriting ? "wb" : "rb");
    if (!FFile) {
        const std::string Text = "Cannot open file \"" + FileName + "\"";
        if (ForWriting) throw EWriteError(Text);
        throw EReadError(Text);
    }
}

TBitmapFileStream::~TBitmapFileStream()
{
    // A failed flush goes unnoticed here; writers must call Close to learn of it.
    if (FFile) std::fclose(FFile);
}

size_t TBitmapFileStream::Read(void* Buffer, size_t Count)
{
    return Count ? std::fread(Buffer, 1, Count, FFile) : 0;
}

size_t TBitmapFileStream::Remaining()
{
    if (FWriting) return UnknownStreamSize;
#if defined(_WIN32)
    const int64_t Here = _ftelli64(FFile);
    if (Here < 0 || _fseeki64(FFile, 0, SEEK_END) != 0) return UnknownStreamSize;
    const int64_t End = _ftelli64(FFile);
    if (_fseeki64(FFile, Here, SEEK_SET) != 0) throw EReadError("Stream read error");
#else
    const off_t Here = ftello(FFile);
    if (Here < 0 || fseeko(FFile, 0, SEEK_END) != 0) return UnknownStreamSize;
    const off_t End = ftello(FFile);
    // Without the way back, later reads would start at the end.
    if (fseeko(FFile, Here, SEEK_SET) != 0) throw EReadError("Stream read error");
#endif
    // A failed tell gives -1, below Here, hence unknown.
    return End < Here ? UnknownStreamSize : size_t(End - Here);
}

void TBitmapFileStream::Write(const void* Buffer, size_t Count)
{
    if (Count && std::fwrite(Buffer, 1, Count, FFile) != Count) throw EWriteError("Stream write error");
}

void TBitmapFileStream::Close()
{
    if (!FFile) return;
    const int R = std::fclose(FFile);
    // Cleared before the throw, so the destructor cannot close it twice.
    FFile = nullptr;
    if (R != 0 && FWriting) throw EWriteError("Stream write error");
}

std::vector<uint8_t> ReadWholeFile(const std::string& FileName)
{
    TBitmapFileStream F(FileName, false);
    std::vector<uint8_t> Bytes;
    uint8_t Chunk[65536];
    for (;;) {
        const size_t N = F.Read(Chunk, sizeof Chunk);
        Bytes.insert(Bytes.end(), Chunk, Chunk + N);
        // A file of exactly 65536 bytes takes a second read, which returns 0.
        if (N < sizeof Chunk) break;
    }
    return Bytes;
}
