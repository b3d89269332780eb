/*
 * Reads, writes and edits zip archives on a QIODevice. Opening loads the central directory into
 * FFiles; entries are then read through a decompressor wrapped in a stream that checks size and
 * CRC, or appended at FEndFileData through a compressor. In an opened archive the first append
 * overwrites the old directory, so the entry list exists just in memory until Close writes it back
 * with a new end record. Compressors and decompressors come from one process-wide table keyed by
 * method. Entry streams read straight from the archive device and share its position, so finish
 * with one before using the archive for anything else.
 */
#include "foundation/QELZip.h"

#include "platform/rtl/SysUtils.h"

#include "platform/files/WholeFile.h"
#include "platform/rtl/CodePages.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>

#include <zlib.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KX_ZIP_CRC_FOLDING 1
#endif

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace kx {

namespace {

#ifdef KX_ZIP_CRC_FOLDING
// Lets these functions use carry-less multiplication although the rest of the build may target a
// processor without it. They may run only after CrcFolding() has returned true; on another
// processor the instructions would fault.
#define KX_CRC_TARGET [[gnu::target("pclmul,sse2")]]

KX_CRC_TARGET inline __m128i CrcBlock(const uint8_t* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }

// X folded onto Next by the constants K (X's halves times K's).
KX_CRC_TARGET inline __m128i CrcFold(__m128i X, __m128i K, __m128i Next)
{
    // The selector 0x00 multiplies the two low halves and 0x11 the two high halves. Both products
    // are XORed with Next, so the result stands in for X and Next together at Next's position.
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(X, K, 0x00), _mm_clmulepi64_si128(X, K, 0x11)), Next);
}

// The CRC of a whole number of 16-byte blocks, at least four, from the register state
// Crc (the running value inverted) to the register state after them: the blocks are
// folded four at a time by the polynomial's residues of x^(512 +- 32) and x^(128 +- 32),
// the last 128 bits reduced to 64, then to 32 by Barrett's method (the constants of the
// bit-reflected polynomial 0x104C11DB7).
KX_CRC_TARGET uint32_t FoldedCrcState(uint32_t Crc, const uint8_t* P, size_t Blocks)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    // XORing the register into the first four bytes has the same effect as starting the CRC with
    // that value. The first four blocks are loaded without a test, which is why fewer than four
    // would read past the buffer.
    __m128i x1 = _mm_xor_si128(CrcBlock(P), _mm_cvtsi32_si128(int(Crc)));
    __m128i x2 = CrcBlock(P + 16), x3 = CrcBlock(P + 32), x4 = CrcBlock(P + 48);
    size_t b = 4;
    // Four independent lanes, each folded 64 bytes ahead. With 10 blocks the loop runs once, for
    // blocks 4 to 7; at b = 8 fewer than four are left, and blocks 8 and 9 go to the single-block
    // loop after the lanes are merged.
    for (; b + 4 <= Blocks; b += 4) {
        const uint8_t* q = P + 16 * b;
        x1 = CrcFold(x1, k1k2, CrcBlock(q));
        x2 = CrcFold(x2, k1k2, CrcBlock(q + 16));
        x3 = CrcFold(x3, k1k2, CrcBlock(q + 32));
        x4 = CrcFold(x4, k1k2, CrcBlock(q + 48));
    }
    // The lanes stand 16 bytes apart, so they are merged from the earliest to the latest with the
    // constants for a distance of 128 bits. Another order would put the bits at the wrong powers
    // of x.
    x1 = CrcFold(x1, k3k4, x2);
    x1 = CrcFold(x1, k3k4, x3);
    x1 = CrcFold(x1, k3k4, x4);
    for (; b < Blocks; ++b) x1 = CrcFold(x1, k3k4, CrcBlock(P + 16 * b));
    // 128 bits to 64, then to 32.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
    // Barrett's step: the low 32 bits times the upper half of poly give the quotient, whose low 32
    // bits times the lower half give the multiple to cancel. After the XOR the remainder stands in
    // the second 32-bit lane, hence the shift by 4 bytes.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    return uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x1, t), 4)));
}

bool CrcFolding()
{
    // Asked once, on the first call, and remembered; the initialisation of a local static is
    // thread-safe.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") != 0;
    }();
    return has;
}
#endif

}  // namespace

// Continues a running CRC in zlib's convention: begin with 0 and pass each result to the next
// call, and the pieces give the same value as one call over the whole data. TZipEntryStream and
// Add rely on this to checksum data as it passes by.
uint32_t ZipCrc32(uint32_t Crc, const void* Data, size_t Size)
{
    const auto* p = static_cast<const uint8_t*>(Data);
#ifdef KX_ZIP_CRC_FOLDING
    // zlib's table method for short buffers and the tail of 15 bytes or fewer.
    if (Size >= 64 && CrcFolding()) {
        const size_t blocks = Size / 16;
        // zlib's running value is the inverted register, so it is inverted on the way in and again
        // on the way out. For Size = 100, six blocks (96 bytes) are folded here and the last 4
        // bytes go to zlib; the limit of 64 bytes guarantees the four blocks that the folding
        // needs.
        Crc = ~FoldedCrcState(~Crc, p, blocks);
        p += 16 * blocks;
        Size -= 16 * blocks;
    }
#endif
    return uint32_t(crc32_z(Crc, reinterpret_cast<const Bytef*>(p), Size));
}

namespace {

constexpr uint32_t SigLocal = 0x04034B50;
constexpr uint32_t SigCentral = 0x02014B50;
constexpr uint32_t SigEnd = 0x06054B50;
constexpr uint32_t SigEnd64 = 0x06064B50;
constexpr uint32_t SigLocator64 = 0x07064B50;
constexpr uint16_t Zip64ExtraId = 0x0001;
constexpr uint16_t UnicodePathExtraId = 0x7075;
constexpr uint32_t Max32 = 0xFFFFFFFFu;
constexpr uint64_t FourGiB = 0x100000000ull;
// One MiB. It is both the chunk size for copying and the limit up to which Add builds an entry in
// memory, so a change affects both.
constexpr int CopyBufferSize = 1 << 20;
// The fixed sizes include the 4-byte signature. Code that has already read the signature subtracts
// 4, as PositionStream does with its 26-byte buffer.
constexpr int CentralFixedSize = 46;
constexpr int LocalFixedSize = 30;
constexpr int EndFixedSize = 22;
// The archive comment has a 16-bit length, so an end record that closes the stream starts at most
// 65535 + 22 = 65557 bytes before its end.
constexpr int MaxEndSearch = 0xFFFF + EndFixedSize;

// GCC with the sanitizers takes an empty array's one-byte data for what the callers read
// (they read only arrays of four bytes and more) and reports it out of bounds.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
// Goes through unsigned bytes: a plain char may be negative, and its sign bits would spill into
// the upper half. Building the value byte by byte also makes it independent of alignment and of
// the host's byte order.
uint16_t get16(const char* p)
{
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    return uint16_t(u[0] | (u[1] << 8));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
uint32_t get32(const char* p)
{
    return uint32_t(get16(p)) | (uint32_t(get16(p + 2)) << 16);
}
uint64_t get64(const char* p)
{
    return uint64_t(get32(p)) | (uint64_t(get32(p + 4)) << 32);
}
// Low byte first, as zip stores its numbers: 0x1234 becomes 34 12. put32 and put64 build on this
// and so keep the same order.
void put16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void put32(QByteArray& b, uint32_t v)
{
    put16(b, uint16_t(v & 0xFFFF));
    put16(b, uint16_t(v >> 16));
}
void put64(QByteArray& b, uint64_t v)
{
    put32(b, uint32_t(v & Max32));
    put32(b, uint32_t(v >> 32));
}

[[noreturn]] void raise(const QString& msg)
{
    throw EZipException(msg);
}
[[noreturn]] void raiseRead()
{
    raise(QStringLiteral("Error reading zip file"));
}
[[noreturn]] void raiseWrite()
{
    raise(QStringLiteral("Error writing zip file"));
}

void readExact(QIODevice* s, char* buf, qint64 n)
{
    // A device may deliver less than was asked for, so reading goes on until n bytes are there. A
    // result of 0 counts as an error as well, since the loop would otherwise never end on a stream
    // that is cut short.
    qint64 done = 0;
    while (done < n) {
        const qint64 r = s->read(buf + done, n - done);
        if (r <= 0)
            raiseRead();
        done += r;
    }
}
QByteArray readBytes(QIODevice* s, qint64 n)
{
    // The whole size is allocated before the first byte is read. Callers therefore pass small
    // numbers: 16-bit lengths, fixed record sizes or the search window of at most 65557 bytes.
    QByteArray b(n, Qt::Uninitialized);
    if (n > 0)
        readExact(s, b.data(), n);
    return b;
}
void writeExact(QIODevice* s, const QByteArray& b)
{
    if (s->write(b) != b.size())
        raiseWrite();
}
// A seek flushes a file's write buffer: skipped when the device is there already.
void seekForWrite(QIODevice* s, int64_t pos)
{
    if (s->pos() != pos && !s->seek(pos))
        raiseWrite();
}
void seekTo(QIODevice* s, int64_t pos)
{
    // Offsets from an archive are unsigned 64-bit values cast to signed; one above the signed
    // range arrives here as a negative number and is reported as a read error.
    if (pos < 0 || !s->seek(pos))
        raiseRead();
}

// Walks the extra blocks (16-bit id, 16-bit size, data) for the first block
// with the given id; dataPos/dataSize locate its data.
bool findExtraBlock(const QByteArray& extra, uint16_t id, int& dataPos, int& dataSize)
{
    int p = 0;
    while (p + 4 <= extra.size()) {
        const uint16_t bid = get16(extra.constData() + p);
        const int size = get16(extra.constData() + p + 2);
        // A block with the right id whose declared size runs past the end is not accepted. The
        // step below then moves p beyond the array and the search ends with false.
        if (bid == id && p + 4 + size <= extra.size()) {
            dataPos = p + 4;
            dataSize = size;
            return true;
        }
        p += 4 + size;
    }
    return false;
}

// Removes every block with the id, not just the first, so a caller can append a new one without
// leaving a duplicate.
QByteArray withoutExtraBlock(const QByteArray& extra, uint16_t id)
{
    QByteArray out;
    int p = 0;
    while (p + 4 <= extra.size()) {
        const uint16_t bid = get16(extra.constData() + p);
        const int size = get16(extra.constData() + p + 2);
        // A last block that declares more than is left is cut to the bytes present. len is at
        // least 4 here, because the loop condition guarantees a full block header, so the walk
        // moves on in each round.
        const int len = std::min<int>(4 + size, extra.size() - p);
        if (bid != id)
            out.append(extra.constData() + p, len);
        p += len;
    }
    if (p < extra.size())  // a torn trailing block stays as it was
        out.append(extra.constData() + p, extra.size() - p);
    return out;
}

// One value of the Zip64 block: which = 0 uncompressed size, 1 compressed
// size, 2 local-header offset. A block of 28 bytes holds all four values in
// their fixed places; any other block holds only the values whose header
// field is marked, in that order (the format's rule, used by every tool).
bool zip64Value(const TZipHeader& h, int which, uint64_t& out)
{
    // out is left untouched on false; the callers fill it with the 32-bit field first and so keep
    // that value. Example: with compressed size and offset marked but not the uncompressed size, a
    // 16-byte block holds the compressed size at 0 and the offset at 8, because unmarked values
    // take no room.
    int pos = 0;
    int size = 0;
    if (!findExtraBlock(h.ExtraField, Zip64ExtraId, pos, size))
        return false;
    const char* d = h.ExtraField.constData() + pos;
    if (size == 28) {
        out = get64(d + 8 * which);
        return true;
    }
    int p = 0;
    const bool marked[3] = {h.UncompressedSize == Max32, h.CompressedSize == Max32, h.LocalHeaderOffset >= Max32};
    for (int i = 0; i < 3; ++i) {
        if (!marked[i])
            continue;
        if (i == which) {
            if (p + 8 > size)
                return false;
            out = get64(d + p);
            return true;
        }
        p += 8;
    }
    // An 8-byte block of an entry whose sizes are not marked holds the offset.
    if (which == 2 && size == 8) {
        out = get64(d);
        return true;
    }
    return false;
}

// Sets all three values at once, because the presence and order of the values in the block depend
// on one another. 0xFFFFFFFF is the mark for "see the block", so 0xFFFFFFFE is the largest value
// stored directly. Example: u = 5 GiB, c = 1000 and o = 0 mark only the uncompressed size and give
// a block with 8 bytes of data.
void setZip64Values(TZipHeader& h, uint64_t u, uint64_t c, uint64_t o)
{
    const bool su = u > 0xFFFFFFFEull;
    const bool sc = c > 0xFFFFFFFEull;
    const bool so = o > 0xFFFFFFFEull;
    h.UncompressedSize = su ? Max32 : uint32_t(u);
    h.CompressedSize = sc ? Max32 : uint32_t(c);
    h.LocalHeaderOffset = so ? Max32 : o;
    // The old block goes first, even when no new one follows: a value that has become small again
    // must not leave a block behind that no field refers to.
    h.ExtraField = withoutExtraBlock(h.ExtraField, Zip64ExtraId);
    if (su || sc || so) {
        QByteArray block;
        put16(block, Zip64ExtraId);
        put16(block, uint16_t(8 * (int(su) + int(sc) + int(so))));
        if (su)
            put64(block, u);
        if (sc)
            put64(block, c);
        if (so)
            put64(block, o);
        h.ExtraField.append(block);
    }
    h.ExtraFieldLength = uint16_t(std::min<qsizetype>(h.ExtraField.size(), 0xFFFF));
}

// UTF-8 names are written as a Unix host writes them, with the file mode in
// the high half of the external attributes; unzip would otherwise take an
// MS-DOS host's names for code page 437 whatever their flag says. Code page
// 437 names keep the MS-DOS host.
constexpr uint16_t UnixHost = 3u << 8;

uint32_t unixMode(QFileDevice::Permissions p)
{
    // 0100000 is the Unix file type for a regular file; the permission bits are added to it. Read
    // and write for the owner and read for the others give 0100644.
    uint32_t m = 0100000;
    if (p & QFileDevice::ReadOwner) m |= 0400;
    if (p & QFileDevice::WriteOwner) m |= 0200;
    if (p & QFileDevice::ExeOwner) m |= 0100;
    if (p & QFileDevice::ReadGroup) m |= 0040;
    if (p & QFileDevice::WriteGroup) m |= 0020;
    if (p & QFileDevice::ExeGroup) m |= 0010;
    if (p & QFileDevice::ReadOther) m |= 0004;
    if (p & QFileDevice::WriteOther) m |= 0002;
    if (p & QFileDevice::ExeOther) m |= 0001;
    return m;
}


bool decodeUtf8Strict(const QByteArray& b, QString& out)
{
    // Stateless makes a sequence that is cut off at the end count as an error instead of being
    // kept for a later call. Without it a code page name ending in a lead byte could pass as
    // UTF-8. out is assigned even when the result is false.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = dec.decode(b);
    return !dec.hasError();
}

// Hosts whose names without the UTF-8 flag are in the PC code page 437:
// MS-DOS/FAT, OS/2 HPFS, NTFS, VFAT.
bool isOemHost(uint16_t madeBy)
{
    // The high byte of the version-made-by field is the host and the low byte the version, so
    // 0x0314 is host 3 (Unix) with version 2.0.
    const int host = madeBy >> 8;
    return host == 0 || host == 6 || host == 11 || host == 14;
}

QString decodeEntryText(const QByteArray& bytes, uint16_t flag, uint16_t madeBy)
{
    // The flag decides first. Without it, strict UTF-8 is tried for hosts outside the code page
    // 437 group, and code page 437 takes whatever remains. Plain ASCII names read the same on each
    // of these ways.
    if (flag & ZipFlagUTF8)
        return QString::fromUtf8(bytes);
    QString s;
    // Unix tools store the system's UTF-8 bytes without setting the flag.
    if (!isOemHost(madeBy) && decodeUtf8Strict(bytes, s))
        return s;
    return CodePageToString(TCodePage::cp437, bytes);
}

// ---------------------------------------------------------------------------
// Devices of the compression handlers.

// A device whose work reports progress; the archive relays it.
class TZipProgressDevice : public QIODevice {
public:
    // Receives the number of uncompressed bytes handled so far. Relay sets it; it may be empty and
    // is tested before each call. The stored stream does not call it, so Extract and Add report
    // the final total themselves.
    std::function<void(int64_t)> Progress;
    // Completes the output (compressors); false on a write error.
    virtual bool Finish() { return true; }
    bool isSequential() const override { return true; }
};

// Method 0: passes reading and writing through to the archive device.
class TStoredStream : public TZipProgressDevice {
public:
    // Takes over the open mode of the device below, which must therefore be open already.
    // Unbuffered keeps QIODevice from reading ahead, so the archive's position is exactly behind
    // the bytes the caller received. Nothing here knows where the entry ends; TZipEntryStream
    // limits the reads to the entry's size.
    explicit TStoredStream(QIODevice* s) : FStream(s) { open(FStream->openMode() | QIODevice::Unbuffered); }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return FStream->read(data, maxSize); }
    qint64 writeData(const char* data, qint64 maxSize) override { return FStream->write(data, maxSize); }

private:
    QIODevice* FStream;
};

// Method 8 reading: raw inflate of exactly the entry's compressed bytes.
class TZDecompressionStream : public TZipProgressDevice {
public:
    TZDecompressionStream(QIODevice* source, uint64_t compressedSize)
        : FSource(source), FLeft(compressedSize), FInBuf(new char[InBufSize])
    {
        // Negative window bits select raw deflate data without zlib's header and checksum, which
        // is how zip stores it. The entry's own CRC-32 is checked by TZipEntryStream.
        if (inflateInit2(&FZ, -15) != Z_OK)
            raise(QStringLiteral("Error initialising the inflate stream"));
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~TZDecompressionStream() override { inflateEnd(&FZ); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (FEnded || maxSize <= 0)
            return 0;
        FZ.next_out = reinterpret_cast<Bytef*>(data);
        FZ.avail_out = uInt(std::min<qint64>(maxSize, INT_MAX));
        // Runs until the caller's buffer is full or the deflate stream ends. Input left over in
        // the buffer stays in FZ for the next call.
        while (FZ.avail_out > 0) {
            if (FZ.avail_in == 0 && FLeft > 0) {
                // Limited by FLeft, so the reader does not take bytes that belong to whatever
                // follows the entry in the archive.
                const qint64 n = FSource->read(FInBuf.get(), qint64(std::min<uint64_t>(FLeft, InBufSize)));
                if (n <= 0) {
                    setErrorString(QStringLiteral("the archive ends inside the compressed data"));
                    return -1;
                }
                FLeft -= uint64_t(n);
                FZ.next_in = reinterpret_cast<Bytef*>(FInBuf.get());
                FZ.avail_in = uInt(n);
            }
            const int rc = inflate(&FZ, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                FEnded = true;
                break;
            }
            // No input is left anywhere and inflate still cannot go on: the data stops before its
            // end mark. This must be tested first, since the check below lets Z_BUF_ERROR pass as
            // a harmless lack of room or input.
            if (rc == Z_BUF_ERROR && FZ.avail_in == 0 && FLeft == 0) {
                setErrorString(QStringLiteral("the compressed data ends early"));
                return -1;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                setErrorString(QStringLiteral("invalid compressed data"));
                return -1;
            }
        }
        const qint64 produced = qint64(FZ.next_out - reinterpret_cast<Bytef*>(data));
        if (Progress)
            Progress(int64_t(FZ.total_out));
        return produced;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr uint64_t InBufSize = 1 << 16;
    QIODevice* FSource;
    uint64_t FLeft;
    std::unique_ptr<char[]> FInBuf;  // not zero-filled: an archive of many small entries makes many
    z_stream FZ{};
    bool FEnded = false;
};

// Method 8 writing: raw deflate at zlib's default level into the archive.
class TZCompressionStream : public TZipProgressDevice {
public:
    explicit TZCompressionStream(QIODevice* dest) : FDest(dest), FOutBuf(new char[OutBufSize])
    {
        if (deflateInit2(&FZ, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            raise(QStringLiteral("Error initialising the deflate stream"));
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~TZCompressionStream() override { deflateEnd(&FZ); }
    bool Finish() override
    {
        if (FFinished)
            return true;
        // Set before the work, so a second call does not run deflate again on a finished stream.
        // Without Finish the bytes still held inside zlib and the end mark would be missing from
        // the output.
        FFinished = true;
        return Pump(nullptr, 0, Z_FINISH);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            // zlib counts its input in a 32-bit unsigned field, so larger writes are passed on in
            // parts.
            const qint64 part = std::min<qint64>(size - done, INT_MAX);
            if (!Pump(data + done, part, Z_NO_FLUSH))
                return -1;
            done += part;
        }
        if (Progress)
            Progress(int64_t(FZ.total_in));
        return size;
    }

private:
    // Gives one piece of input to deflate and writes out whatever it produces. The input must stay
    // valid only during the call, because the loop does not return success before zlib has
    // consumed it.
    bool Pump(const char* data, qint64 size, int flush)
    {
        FZ.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        FZ.avail_in = uInt(size);
        for (;;) {
            FZ.next_out = reinterpret_cast<Bytef*>(FOutBuf.get());
            FZ.avail_out = uInt(OutBufSize);
            const int rc = deflate(&FZ, flush);
            if (rc == Z_STREAM_ERROR)
                return false;
            const qint64 have = qint64(OutBufSize - FZ.avail_out);
            if (have > 0 && FDest->write(FOutBuf.get(), have) != have)
                return false;
            // A completely filled output buffer may mean that more is waiting, so success needs
            // room left over. If the last output fills exactly 65536 bytes, the next round
            // produces nothing, perhaps with Z_BUF_ERROR, and ends the loop. When finishing, only
            // Z_STREAM_END proves that the end mark is out.
            if (flush == Z_FINISH ? rc == Z_STREAM_END : (FZ.avail_in == 0 && FZ.avail_out != 0))
                return true;
        }
    }

    static constexpr size_t OutBufSize = 1 << 16;
    QIODevice* FDest;
    std::unique_ptr<char[]> FOutBuf;
    z_stream FZ{};
    bool FFinished = false;
};

// Either side may be empty for a method that works in one direction only; Read and Add test their
// side before calling it.
struct THandlerPair {
    TStreamConstructor Compress;
    TStreamConstructor Decompress;
};

// A static inside the function is created on first use, so handlers can be registered even while
// other static objects are being initialised. The table is shared by every TZipFile and changed
// without a lock: register before threads start working with archives.
std::map<uint16_t, THandlerPair>& handlers()
{
    static std::map<uint16_t, THandlerPair> table = [] {
        std::map<uint16_t, THandlerPair> t;
        auto stored = [](QIODevice* s, TZipFile*, const TZipHeader&) -> std::unique_ptr<QIODevice> {
            return std::make_unique<TStoredStream>(s);
        };
        t[zcStored] = {stored, stored};
        t[zcDeflate] = {[](QIODevice* s, TZipFile*, const TZipHeader&) -> std::unique_ptr<QIODevice> {
                            return std::make_unique<TZCompressionStream>(s);
                        },
                        [](QIODevice* s, TZipFile*, const TZipHeader& h) -> std::unique_ptr<QIODevice> {
                            // The inflater needs the compressed size up front to know where to
                            // stop reading. Read therefore passes the central header, whose sizes
                            // are filled in even when the local header leaves them to a data
                            // descriptor.
                            return std::make_unique<TZDecompressionStream>(s, h.GetCompressedSize());
                        }};
        return t;
    }();
    return table;
}

// The end of the central directory as found on a stream.
struct TEndInfo {
    uint64_t Entries = 0;
    uint64_t DirSize = 0;
    uint64_t DirOffset = 0;
};

// Finds the end record nearest the end of the stream (and a Zip64 record
// before it). False when there is none or the Zip64 parts are broken.
bool findEndRecord(QIODevice* s, TEndInfo& info, QByteArray* comment)
{
    // Works on absolute positions and moves the stream; a caller that needs the old position must
    // restore it. Reading errors are thrown, while false means that no usable record was found.
    const int64_t size = s->size();
    const int64_t window = std::min<int64_t>(size, MaxEndSearch);
    if (window < EndFixedSize)
        return false;
    seekTo(s, size - window);
    const QByteArray tail = readBytes(s, window);
    int64_t hit = -1;
    // Searches backwards, so that the last signature in the stream wins over older ones that may
    // stand further ahead.
    for (int64_t i = window - EndFixedSize; i >= 0; --i) {
        if (get32(tail.constData() + i) == SigEnd) {
            hit = i;
            break;
        }
    }
    if (hit < 0)
        return false;
    const char* r = tail.constData() + hit;
    const int64_t endPos = size - window + hit;
    info.Entries = get16(r + 10);
    info.DirSize = get32(r + 12);
    info.DirOffset = get32(r + 16);
    const int commentLen = get16(r + 20);
    if (comment) {
        comment->clear();
        if (commentLen > 0) {
            // A comment that claims more bytes than the stream still has is cut to what is there
            // instead of failing the whole archive.
            seekTo(s, endPos + EndFixedSize);
            *comment = readBytes(s, std::min<int64_t>(commentLen, size - endPos - EndFixedSize));
        }
    }
    // A Zip64 locator right before the end record names the Zip64 record,
    // whose values hold whatever did not fit into the end record.
    bool zip64 = false;
    // The locator takes 20 bytes directly before the end record and gives the position of the
    // Zip64 record at its offset 8. The fixed part of that record is 56 bytes, and its 64-bit
    // values replace all three taken from the end record.
    if (endPos >= 20) {
        seekTo(s, endPos - 20);
        const QByteArray loc = readBytes(s, 20);
        if (get32(loc.constData()) == SigLocator64) {
            const uint64_t recPos = get64(loc.constData() + 8);
            if (recPos + 56 <= uint64_t(size)) {
                seekTo(s, int64_t(recPos));
                const QByteArray rec = readBytes(s, 56);
                if (get32(rec.constData()) == SigEnd64) {
                    info.Entries = get64(rec.constData() + 32);
                    info.DirSize = get64(rec.constData() + 40);
                    info.DirOffset = get64(rec.constData() + 48);
                    zip64 = true;
                }
            }
        }
    }
    if (zip64)
        return true;
    // A marked offset without a usable Zip64 record says nothing about where the directory is.
    if (info.DirOffset == Max32)
        return false;
    // Archives above 4 GiB written with only the low 32 bits of the offset:
    // try the offset plus multiples of 4 GiB.
    uint64_t off = info.DirOffset;
    // Example: a directory at 0x140000000 was stored as 0x40000000. The first probe finds no
    // signature there, the second adds 4 GiB and does. The end signature is accepted too, because
    // in an archive without entries the directory's position is that of the end record. If no
    // probe matches, the offset stays as stored.
    while (int64_t(off) + 4 < size) {
        seekTo(s, int64_t(off));
        char sig[4];
        readExact(s, sig, 4);
        const uint32_t v = get32(sig);
        if (v == SigCentral || v == SigEnd) {
            info.DirOffset = off;
            break;
        }
        off += FourGiB;
    }
    return true;
}

// Builds the directory entry from the header as it stands. The lengths come from the byte arrays,
// not from the length fields, and are cut to 16 bits; the arrays must already be within 65535
// bytes, which checkLengths and cutTo64K see to when entries are added or comments set.
QByteArray centralRecord(const TZipHeader& h)
{
    QByteArray b;
    b.reserve(CentralFixedSize + h.FileName.size() + h.ExtraField.size() + h.FileComment.size());
    put32(b, SigCentral);
    put16(b, h.MadeByVersion);
    put16(b, h.RequiredVersion);
    put16(b, h.Flag);
    put16(b, h.CompressionMethod);
    put32(b, h.ModifiedDateTime);
    put32(b, h.CRC32);
    put32(b, h.CompressedSize);
    put32(b, h.UncompressedSize);
    put16(b, uint16_t(h.FileName.size()));
    put16(b, uint16_t(h.ExtraField.size()));
    put16(b, uint16_t(h.FileComment.size()));
    put16(b, h.DiskNumberStart);
    put16(b, h.InternalAttributes);
    put32(b, h.ExternalAttributes);
    put32(b, uint32_t(std::min<uint64_t>(h.LocalHeaderOffset, Max32)));
    b.append(h.FileName);
    b.append(h.ExtraField);
    b.append(h.FileComment);
    return b;
}

void raiseVersions(TZipHeader& h)
{
    // Only the low byte is the version; the host in the high byte must survive. 0x0300 becomes
    // 0x0314, that is Unix with version 2.0, the version that deflate needs.
    if ((h.MadeByVersion & 0xFF) < 20)
        h.MadeByVersion = uint16_t((h.MadeByVersion & 0xFF00) | 20);
    if (h.RequiredVersion < 20)
        h.RequiredVersion = 20;
}

// Zip64 entries need a reader of version 4.5.
void raiseVersionsForZip64(TZipHeader& h)
{
    if (!h.HasZip64Block())
        return;
    if ((h.MadeByVersion & 0xFF) < 45)
        h.MadeByVersion = uint16_t((h.MadeByVersion & 0xFF00) | 45);
    if (h.RequiredVersion < 45)
        h.RequiredVersion = 45;
}

void checkLengths(const TZipHeader& h)
{
    if (h.FileName.size() > 0xFFFF)
        raise(QStringLiteral("Zip file entry name too long"));
    // The reserve of 32 bytes leaves room for the Zip64 block added later: at most 4 + 24 bytes in
    // the directory and 4 + 16 in the local header.
    if (h.ExtraField.size() > 0xFFFF - 32)
        raise(QStringLiteral("Zip file entry extra field too long"));
}

QByteArray cutTo64K(QByteArray b)
{
    if (b.size() > 0xFFFF)
        b.truncate(0xFFFF);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------

QString ZipCompressionName(uint16_t method)
{
    // Looks at the low byte only, like the handler lookups do, so a method with bits set above it
    // gets the same name as the handler that would be used.
    switch (method & 0xFF) {
    case 0: return QStringLiteral("Stored");
    case 1: return QStringLiteral("Shrunk");
    case 2: return QStringLiteral("Reduced1");
    case 3: return QStringLiteral("Reduced2");
    case 4: return QStringLiteral("Reduced3");
    case 5: return QStringLiteral("Reduced4");
    case 6: return QStringLiteral("Imploded");
    case 7: return QStringLiteral("Tokenized");
    case 8: return QStringLiteral("Deflated");
    case 9: return QStringLiteral("Deflated64");
    case 10: return QStringLiteral("Imploded(TERSE)");
    case 12: return QStringLiteral("BZIP2");
    case 14: return QStringLiteral("LZMA");
    case 18: return QStringLiteral("TERSE");
    case 19: return QStringLiteral("LZ77");
    case 97: return QStringLiteral("WavPack");
    case 98: return QStringLiteral("PPMd version I, Rev 1");
    default: return QStringLiteral("Unknown");
    }
}

uint64_t TZipHeader::GetUncompressedSize() const
{
    uint64_t v = UncompressedSize;
    // The block is consulted only for a marked field. If the block is missing or too short, v
    // keeps 0xFFFFFFFF and the caller gets that as the size.
    if (UncompressedSize == Max32)
        zip64Value(*this, 0, v);
    return v;
}

uint64_t TZipHeader::GetCompressedSize() const
{
    uint64_t v = CompressedSize;
    if (CompressedSize == Max32)
        zip64Value(*this, 1, v);
    return v;
}

uint64_t TZipHeader::GetLocalHeaderOffset() const
{
    uint64_t v = LocalHeaderOffset;
    if (LocalHeaderOffset >= Max32)
        zip64Value(*this, 2, v);
    return v;
}

void TZipHeader::SetUncompressedSize(uint64_t value)
{
    // The other two values are read before the call changes anything. They may live in the very
    // block that is about to be rebuilt, and reading them from the raw fields would lose values
    // above 4 GiB.
    setZip64Values(*this, value, GetCompressedSize(), GetLocalHeaderOffset());
}

void TZipHeader::SetCompressedSize(uint64_t value)
{
    setZip64Values(*this, GetUncompressedSize(), value, GetLocalHeaderOffset());
}

void TZipHeader::SetLocalHeaderOffset(uint64_t value)
{
    setZip64Values(*this, GetUncompressedSize(), GetCompressedSize(), value);
}

bool TZipHeader::HasZip64Block() const
{
    int pos = 0;
    int size = 0;
    return findExtraBlock(ExtraField, Zip64ExtraId, pos, size);
}

// ---------------------------------------------------------------------------

TZipEntryStream::TZipEntryStream(std::unique_ptr<QIODevice> source, const TZipHeader& central, QString name,
                                 bool probeEnd)
    : FSource(std::move(source)),
      FSize(central.GetUncompressedSize()),
      FExpectedCRC(central.CRC32),
      FName(std::move(name)),
      FProbeEnd(probeEnd)
{
    // Unbuffered, so a read goes straight to readData with the caller's buffer and FDone matches
    // what was delivered. Size, CRC and name were copied above; the stream does not depend on the
    // entry list, but its source still reads from the archive device.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TZipEntryStream::~TZipEntryStream() = default;

qint64 TZipEntryStream::bytesAvailable() const
{
    // Counts the uncompressed bytes still expected according to the directory, whether or not the
    // archive really holds them.
    return qint64(FSize - FDone) + QIODevice::bytesAvailable();
}

void TZipEntryStream::Fail(const QString& why)
{
    // Keeps the first reason. A later failure is usually a consequence of the first and would hide
    // it.
    if (!FFailed) {
        FFailed = true;
        setErrorString(QStringLiteral("Damaged zip file entry \"%1\": %2").arg(FName, why));
    }
}

void TZipEntryStream::CheckEnd()
{
    if (FChecked)
        return;
    // Done once, as the probe consumes input. The probe comes before the CRC comparison so that
    // data that is too long is reported as such. Asking the inflater for one byte more also makes
    // it run to its end mark, which it may not have reached when the last byte was delivered.
    FChecked = true;
    if (FProbeEnd) {
        char c;
        const qint64 r = FSource->read(&c, 1);
        if (r > 0)
            Fail(QStringLiteral("the data is longer than its size in the central directory"));
        else if (r < 0)
            Fail(FSource->errorString());
    }
    if (!FFailed && FCRC != FExpectedCRC)
        Fail(QStringLiteral("the CRC-32 does not match the central directory"));
}

qint64 TZipEntryStream::readData(char* data, qint64 maxSize)
{
    if (FFailed)
        return -1;
    // An empty entry has nothing left from the start, so its first read goes directly to the final
    // check.
    const uint64_t left = FSize - FDone;
    if (left == 0) {
        CheckEnd();
        return FFailed ? -1 : 0;
    }
    const qint64 want = qint64(std::min<uint64_t>(uint64_t(maxSize), left));
    const qint64 n = want > 0 ? FSource->read(data, want) : 0;
    if (n < 0) {
        Fail(FSource->errorString());
        return -1;
    }
    if (n == 0) {
        if (want > 0)
            Fail(QStringLiteral("the data is shorter than its size in the central directory"));
        return FFailed ? -1 : 0;
    }
    FCRC = ZipCrc32(FCRC, data, size_t(n));
    FDone += uint64_t(n);
    // Checked together with the last bytes rather than on the next read: a caller that stops after
    // exactly the expected size would otherwise miss the failure.
    if (FDone == FSize) {
        CheckEnd();
        if (FFailed)
            return -1;  // the last part of a damaged entry is never handed out
    }
    return n;
}

void TZipEntryStream::Drain()
{
    // Usually nothing is left: a buffer only for a rest that is really there.
    if (FDone < FSize) {
        // Reads and discards the rest in pieces of at most 64 KiB, so that the CRC covers the
        // whole entry. The outcome is not returned; callers look at Failed() afterwards.
        const qint64 size = qint64(std::min<uint64_t>(FSize - FDone, 1 << 16));
        std::unique_ptr<char[]> buf(new char[size_t(size)]);
        while (read(buf.get(), size) > 0) {
        }
    }
    // Covers an entry of size zero that was never read. If the last read has made the check
    // already, CheckEnd returns at once.
    if (FDone == FSize)
        CheckEnd();
}

// ---------------------------------------------------------------------------

TZipFile::TZipFile() = default;

TZipFile::~TZipFile()
{
    try {
        Close();
    } catch (...) {
        // A destructor must not throw; callers that care close explicitly.
    }
}

void TZipFile::RegisterCompressionHandler(uint16_t Compression, TStreamConstructor CompressStream,
                                          TStreamConstructor DecompressStream)
{
    // Replaces an existing pair, including the built-in ones for stored and deflate. Lookups use
    // the low byte of the method, so a handler registered under a number above 255 is not found.
    handlers()[Compression] = {std::move(CompressStream), std::move(DecompressStream)};
}

bool TZipFile::IsValid(const QString& ZipFileName)
{
    QFile f(ZipFileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    try {
        TEndInfo info;
        // Looks for the end record only; the directory and the entries are not read, so true does
        // not promise that Open succeeds.
        return findEndRecord(&f, info, nullptr);
    } catch (...) {
        return false;
    }
}

bool TZipFile::IsValidStream(QIODevice* ZipFileStream)
{
    try {
        // The position is put back after the search, so the caller can go on with the stream where
        // it was.
        const qint64 pos = ZipFileStream->pos();
        TEndInfo info;
        const bool ok = findEndRecord(ZipFileStream, info, nullptr);
        ZipFileStream->seek(pos);
        return ok;
    } catch (...) {
        return false;
    }
}

void TZipFile::ExtractZipFile(const QString& ZipFileName, const QString& Path, const TZipProgressEvent& ZipProgress)
{
    TZipFile zip;
    zip.SetOnProgress(ZipProgress);
    zip.Open(ZipFileName, zmRead);
    zip.ExtractAll(Path);
    zip.Close();
}

void TZipFile::ZipDirectoryContents(const QString& ZipFileName, const QString& Path, uint16_t Compression,
                                    const TZipProgressEvent& ZipProgress)
{
    QStringList files;
    QDirIterator it(Path, QStringList{QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    // An older archive of the name stays until the new one is whole, but is not zipped.
    const QFileInfo target(ZipFileName);
    while (it.hasNext()) {
        const QString f = it.next();
        if (QFileInfo(f) != target) files << f;
    }
    files.sort();
    const QDir base(Path);
    // Declared before zip, so it is destroyed after it: if an Add throws, the destructor of zip
    // still writes its directory to a living device, and the missing Commit keeps the result from
    // being committed.
    TWholeFileWriter out(ZipFileName);
    TZipFile zip;
    zip.SetOnProgress(ZipProgress);
    zip.Open(&out.Device(), zmWrite);
    for (const QString& f : files) {
        QString rel = base.relativeFilePath(f);
        rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
        zip.Add(f, rel, Compression);
    }
    // Close writes the directory and the end record, so it has to come before Commit. Called
    // explicitly, it also lets a write error reach the caller, which the destructor would swallow.
    zip.Close();
    out.Commit();
}

bool TZipFile::GetUTF8PathFromExtraField(const TZipHeader& AHeader, QString& AFileName)
{
    AFileName.clear();
    const QByteArray& x = AHeader.ExtraField;
    const int len = int(x.size());
    if (len < 2)
        return false;
    // Tries every byte position for the id instead of walking from block to block. From the id on,
    // the layout is: size at 2, a version byte at 4, the CRC of the plain name at 5 and the UTF-8
    // name at 9. For a name of 8 bytes the size field is 5 + 8 = 13. The first id found decides;
    // there is no further search if its contents do not fit.
    for (int i = 0; i + 2 <= len; ++i) {
        if (get16(x.constData() + i) != UnicodePathExtraId)
            continue;
        if (i + 9 > len)
            return false;
        const int size = get16(x.constData() + i + 2);
        const uint32_t nameCrc = get32(x.constData() + i + 5);
        const uint32_t actual = uint32_t(
            crc32_z(0, reinterpret_cast<const Bytef*>(AHeader.FileName.constData()), size_t(AHeader.FileName.size())));
        // The CRC ties the block to the name it was made for. If a tool has renamed the entry
        // without updating the block, the values differ and the caller falls back to the plain
        // name.
        if (nameCrc != actual || size < 5 || i + 4 + size > len)
            return false;
        AFileName = QString::fromUtf8(x.constData() + i + 9, size - 5);
        return true;
    }
    return false;
}

// Decides before the data is written whether the local header needs room for 64-bit sizes, since
// the header's length cannot change once data follows it. A negative count means an unknown size
// and takes the room as a precaution.
bool TZipFile::LocalHeaderNeedsZip64(int64_t Count, uint16_t Compression)
{
    if (Count < 0)
        return true;
    const uint64_t n = uint64_t(Count);
    constexpr uint64_t limit = 0xFFFFFFFEull;
    switch (Compression & 0xFF) {
    case zcStored:
        return n > limit;
    case zcDeflate:
        // zlib's worst case for raw deflate at the default settings.
        return n + (n >> 12) + (n >> 14) + (n >> 25) + 13 > limit;
    default:
        // The growth under a registered method is unknown, so half the range is kept in reserve.
        return n > 0x7FFFFFFFull;
    }
}

// ---------------------------------------------------------------------------

void TZipFile::Open(const QString& ZipFileName, TZipMode OpenMode)
{
    Close();
    QIODevice::OpenMode qm;
    switch (OpenMode) {
    case zmRead: qm = QIODevice::ReadOnly; break;
    case zmReadWrite: qm = QIODevice::ReadWrite | QIODevice::ExistingOnly; break;
    case zmWrite: qm = QIODevice::ReadWrite | QIODevice::Truncate; break;
    default: raise(QStringLiteral("Invalid argument"));
    }
    auto file = std::make_unique<QFile>(ZipFileName);
    if (!file->open(qm))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(ZipFileName, file->errorString()));
    // The stream overload calls Close, which resets FFileStream. The file may be handed over only
    // afterwards, or it would be deleted while being opened. If the call throws, the local pointer
    // closes the file.
    Open(file.get(), OpenMode);
    FFileStream = std::move(file);
}

void TZipFile::Open(QIODevice* ZipFileStream, TZipMode OpenMode)
{
    Close();
    if (OpenMode != zmRead && OpenMode != zmReadWrite && OpenMode != zmWrite)
        raise(QStringLiteral("Invalid argument"));
    // An empty stream is an error only for reading; in zmReadWrite it counts as a new archive
    // without entries.
    if (OpenMode == zmRead && ZipFileStream->size() == 0)
        raise(QStringLiteral("Stream read error"));
    FStream = ZipFileStream;
    FStartFileData = FStream->pos();
    if (OpenMode == zmRead || OpenMode == zmReadWrite) {
        try {
            ReadCentralHeader();
        } catch (...) {
            FStream = nullptr;
            FFiles.clear();
            ForgetNames();
            FComment.clear();
            FEndFileData = 0;
            FUTF8Support = true;
            throw;
        }
    }
    // Set last. While the directory is being read the mode is still zmClosed, so after a failure
    // neither Close nor the destructor writes a new directory over an archive that could not be
    // understood.
    FMode = OpenMode;
}

void TZipFile::ReadCentralHeader()
{
    FFiles.clear();
    ForgetNames();
    if (FStream->size() == 0)
        return;
    TEndInfo info;
    if (!findEndRecord(FStream, info, &FComment))
        raiseRead();
    seekTo(FStream, int64_t(info.DirOffset));
    // New entries begin where the old directory stands and overwrite it. From the first Add on,
    // the archive is complete again only after Close has written the directory from FFiles.
    FEndFileData = int64_t(info.DirOffset);
    // A damaged count must not make us reserve absurd amounts of memory.
    FFiles.reserve(qsizetype(std::min<uint64_t>(info.Entries, uint64_t(FStream->size() / CentralFixedSize) + 1)));
    bool allUtf8 = true;
    char fixed[CentralFixedSize];
    // The records follow one another without gaps, so each one must be read with its name, extra
    // field and comment, in that order, to reach the next.
    for (uint64_t i = 0; i < info.Entries; ++i) {
        readExact(FStream, fixed, 4);
        if (get32(fixed) != SigCentral)
            raise(QStringLiteral("Invalid Zip Central Header signature"));
        readExact(FStream, fixed + 4, CentralFixedSize - 4);
        TZipHeader h;
        h.MadeByVersion = get16(fixed + 4);
        h.RequiredVersion = get16(fixed + 6);
        h.Flag = get16(fixed + 8);
        h.CompressionMethod = get16(fixed + 10);
        h.ModifiedDateTime = get32(fixed + 12);
        h.CRC32 = get32(fixed + 16);
        h.CompressedSize = get32(fixed + 20);
        h.UncompressedSize = get32(fixed + 24);
        h.FileNameLength = get16(fixed + 28);
        h.ExtraFieldLength = get16(fixed + 30);
        h.FileCommentLength = get16(fixed + 32);
        h.DiskNumberStart = get16(fixed + 34);
        h.InternalAttributes = get16(fixed + 36);
        h.ExternalAttributes = get32(fixed + 38);
        h.LocalHeaderOffset = get32(fixed + 42);
        h.FileName = readBytes(FStream, h.FileNameLength);
        h.ExtraField = readBytes(FStream, h.ExtraFieldLength);
        h.FileComment = readBytes(FStream, h.FileCommentLength);
        if (!(h.Flag & ZipFlagUTF8))
            allUtf8 = false;
        FFiles.append(std::move(h));
    }
    // A single entry without the UTF-8 flag switches new names and the archive comment to code
    // page 437, in keeping with the existing ones. An archive with no entries ends up with UTF-8.
    FUTF8Support = allUtf8;
}

void TZipFile::Close()
{
    // Resets the object on every way out, including an exception during writing. The archive is
    // closed afterwards in any case, and a second Close finds zmClosed and writes nothing.
    struct TCleanup {
        TZipFile* z;
        ~TCleanup()
        {
            z->FMode = zmClosed;
            z->FFiles.clear();
            z->ForgetNames();
            z->FStream = nullptr;
            z->FFileStream.reset();
            z->FEndFileData = 0;
            z->FCurrentHeader = nullptr;
            z->FCurrentFile.clear();
        }
    } cleanup{this};
    if (FMode != zmReadWrite && FMode != zmWrite)
        return;
    // The directory goes right behind the last complete entry, over whatever an interrupted Add or
    // the old directory left there.
    seekForWrite(FStream, FEndFileData);
    QByteArray buf;
    int64_t dirSize = 0;
    for (const TZipHeader& h : FFiles) {
        buf.append(centralRecord(h));
        // Written in portions of about 64 KiB, so the directory of a large archive is neither held
        // in memory twice nor written in one small call per entry.
        if (buf.size() >= (1 << 16)) {
            writeExact(FStream, buf);
            dirSize += buf.size();
            buf.clear();
        }
    }
    writeExact(FStream, buf);
    dirSize += buf.size();
    const uint64_t count = uint64_t(FFiles.size());
    const uint64_t offset = uint64_t(FEndFileData);
    const QByteArray comment = cutTo64K(FComment);
    QByteArray end;
    // The limits themselves count as too large, because 0xFFFF and 0xFFFFFFFF are marks. With
    // 70000 entries the end record says 65535 and the Zip64 record holds 70000. The position must
    // be taken before anything is written, since the locator below refers to it.
    if (count >= 0xFFFF || uint64_t(dirSize) >= Max32 || offset >= Max32) {
        const uint64_t recPos = uint64_t(FStream->pos());
        put32(end, SigEnd64);
        // The size field counts what follows it: 56 bytes for the whole record less 12 for the
        // signature and the field itself.
        put64(end, 44);
        put16(end, 45);
        put16(end, 45);
        put32(end, 0);
        put32(end, 0);
        put64(end, count);
        put64(end, count);
        put64(end, uint64_t(dirSize));
        put64(end, offset);
        put32(end, SigLocator64);
        put32(end, 0);
        put64(end, recPos);
        put32(end, 1);
    }
    put32(end, SigEnd);
    put16(end, 0);
    put16(end, 0);
    put16(end, uint16_t(std::min<uint64_t>(count, 0xFFFF)));
    put16(end, uint16_t(std::min<uint64_t>(count, 0xFFFF)));
    put32(end, uint32_t(std::min<uint64_t>(uint64_t(dirSize), Max32)));
    put32(end, uint32_t(std::min<uint64_t>(offset, Max32)));
    put16(end, uint16_t(comment.size()));
    end.append(comment);
    writeExact(FStream, end);
    // An archive rewritten in place may have become shorter: drop the old
    // tail, or the old end record would be found again.
    const qint64 endPos = FStream->pos();
    // A file is flushed before its size is compared, so that buffered bytes count. A QBuffer is
    // cut in its byte array; a device of another kind keeps its length.
    if (auto* fd = qobject_cast<QFileDevice*>(FStream)) {
        if (!fd->flush() || (fd->size() > endPos && !fd->resize(endPos)))
            raiseWrite();
    } else if (auto* b = qobject_cast<QBuffer*>(FStream)) {
        if (b->size() > endPos)
            b->buffer().truncate(endPos);
    }
}

// ---------------------------------------------------------------------------

void TZipFile::CheckOpen() const
{
    if (FMode == zmClosed)
        raise(QStringLiteral("File must be open"));
}

void TZipFile::CheckRead() const
{
    if (FMode != zmRead && FMode != zmReadWrite)
        raise(QStringLiteral("File must be open for reading"));
}

void TZipFile::CheckWrite() const
{
    if (FMode != zmReadWrite && FMode != zmWrite)
        raise(QStringLiteral("File must be open for writing"));
}

const TZipHeader& TZipFile::EntryAt(int Index) const
{
    // The one bounds check for indexes into FFiles in the accessors; some callers use it for the
    // check alone and then take a reference they can modify.
    if (Index < 0 || Index >= FFiles.size())
        raise(QStringLiteral("Argument out of range"));
    return FFiles[Index];
}

QString TZipFile::DecodeName(const TZipHeader& h) const
{
    // The Unicode path block matters only without the UTF-8 flag, since with the flag the plain
    // name is UTF-8 already.
    if (!(h.Flag & ZipFlagUTF8)) {
        QString unicode;
        if (GetUTF8PathFromExtraField(h, unicode))
            return unicode;
    }
    return decodeEntryText(h.FileName, h.Flag, h.MadeByVersion);
}

QByteArray TZipFile::EncodeText(const QString& s) const
{
    // Follows the archive-wide setting, for new names and the archive comment. Existing entries
    // are decoded by their own flag instead, because an archive may contain both kinds.
    return FUTF8Support ? s.toUtf8() : StringToCodePage(TCodePage::cp437, s);
}

QString TZipFile::DecodeText(const QByteArray& b) const
{
    return FUTF8Support ? QString::fromUtf8(b) : CodePageToString(TCodePage::cp437, b);
}

int TZipFile::FileCount() const
{
    CheckOpen();
    return int(FFiles.size());
}

QStringList TZipFile::FileNames() const
{
    CheckOpen();
    QStringList out;
    out.reserve(FFiles.size());
    for (const TZipHeader& h : FFiles)
        out << DecodeName(h);
    return out;
}

QList<TZipHeader> TZipFile::FileInfos() const
{
    CheckOpen();
    return FFiles;
}

QString TZipFile::FileName(int Index) const
{
    CheckOpen();
    return DecodeName(EntryAt(Index));
}

TZipHeader TZipFile::FileInfo(int Index) const
{
    CheckOpen();
    return EntryAt(Index);
}

QString TZipFile::FileComment(int Index) const
{
    CheckOpen();
    const TZipHeader& h = EntryAt(Index);
    return decodeEntryText(h.FileComment, h.Flag, h.MadeByVersion);
}

void TZipFile::SetFileComment(int Index, const QString& Value)
{
    CheckWrite();
    EntryAt(Index);
    TZipHeader& h = FFiles[Index];
    // Encoded by the entry's own flag, not by FUTF8Support, because FileComment() decodes it by
    // that flag. The change stays in memory until Close writes the directory.
    h.FileComment = cutTo64K((h.Flag & ZipFlagUTF8) ? Value.toUtf8() : StringToCodePage(TCodePage::cp437, Value));
    h.FileCommentLength = uint16_t(h.FileComment.size());
}

QString TZipFile::Comment() const
{
    CheckOpen();
    return DecodeText(FComment);
}

void TZipFile::SetComment(const QString& Value)
{
    CheckWrite();
    FComment = cutTo64K(EncodeText(Value));
}

void TZipFile::SetUTF8Support(bool Value)
{
    // Setting the present value again is accepted in any state, even when closed. A real change
    // needs an archive open for writing and without entries, so that all names follow the same
    // encoding.
    if (Value == FUTF8Support)
        return;
    CheckWrite();
    if (!FFiles.isEmpty())
        raise(QStringLiteral("Zip file must be empty"));
    FUTF8Support = Value;
}

namespace {
// The key of a name in the lookup: ASCII letters in lower case, everything else as it is.
QString asciiLowerKey(const QString& name)
{
    QString key = name;
    for (QChar& c : key)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(char16_t(c.unicode() + ('a' - 'A')));
    return key;
}
}  // namespace

int TZipFile::IndexOf(const QString& FileName) const
{
    // A hashed index: reading every entry of a large archive by name must not cost
    // the square of the entry count.
    if (!FNameIndexValid) {
        // Built on the first lookup after ForgetNames. Of several entries whose names differ at
        // most in ASCII case, the first one keeps its place, as a search from the front would find
        // it.
        FNameIndex.clear();
        FNameIndex.reserve(FFiles.size());
        for (qsizetype i = 0; i < FFiles.size(); ++i) {
            const QString key = asciiLowerKey(DecodeName(FFiles[i]));
            if (!FNameIndex.contains(key))
                FNameIndex.insert(key, int(i));
        }
        FNameIndexValid = true;
    }
    const auto it = FNameIndex.constFind(asciiLowerKey(FileName));
    return it == FNameIndex.cend() ? -1 : it.value();
}

void TZipFile::EntryAppended()
{
    // Without a valid index there is nothing to maintain; the next lookup builds it from all
    // entries. Call this directly after the append, as it takes the last entry. A name that is
    // already present keeps its older index.
    if (!FNameIndexValid)
        return;
    const QString key = asciiLowerKey(DecodeName(FFiles.back()));
    if (!FNameIndex.contains(key))
        FNameIndex.insert(key, int(FFiles.size() - 1));
}

uint32_t TZipFile::CurrentZipDateTime()
{
    // The local time costs a look at the time-zone data on every call; within one
    // second of the clock it is the same (the zip time counts in two seconds).
    if (FZipTimeFixed) return FZipTime;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != FZipTimeSecond) {
        FZipTimeSecond = now;
        FZipTime = DateTimeToZipDateTime(QDateTime::fromSecsSinceEpoch(now, Qt::LocalTime));
    }
    return FZipTime;
}

char* TZipFile::CopyBuffer()
{
    // One buffer per archive, made on first use and shared by Extract, Add and AddFromStream. Its
    // contents are valid only until the next of these runs.
    if (!FCopyBuffer)
        FCopyBuffer.reset(new char[CopyBufferSize]);
    return FCopyBuffer.get();
}

// ---------------------------------------------------------------------------

void TZipFile::PositionStream(int index, TZipHeader* LocalHeader)
{
    // Leaves the archive device at the first byte of the entry's data; Read and AddFromStream
    // depend on that and read on without another seek.
    CheckRead();
    if (index < 0 || index >= FFiles.size())
        raise(QStringLiteral("The specified file was not found"));
    TZipHeader& central = FFiles[index];
    const int64_t size = FStream->size();
    char sig[4];
    seekTo(FStream, FStartFileData + int64_t(central.GetLocalHeaderOffset()));
    bool found = FStream->read(sig, 4) == 4 && get32(sig) == SigLocal;
    if (!found) {
        // Archives above 4 GiB that kept only the low 32 bits of the offset.
        uint64_t field = central.LocalHeaderOffset;
        while (FStartFileData + int64_t(field) + 4 < size) {
            seekTo(FStream, FStartFileData + int64_t(field));
            readExact(FStream, sig, 4);
            if (get32(sig) == SigLocal) {
                // The position found is stored in the entry, so the search is not repeated for it
                // and Close writes the full offset to the directory.
                central.SetLocalHeaderOffset(field);
                found = true;
                break;
            }
            field += FourGiB;
        }
    }
    if (!found)
        raise(QStringLiteral("Invalid Zip Local Header signature"));
    char f[LocalFixedSize - 4];
    // The signature has been consumed, so offsets here are 4 lower than in the record: the name
    // length at 26 is found at f + 22.
    readExact(FStream, f, sizeof f);
    TZipHeader local;
    local.RequiredVersion = get16(f);
    local.Flag = get16(f + 2);
    local.CompressionMethod = get16(f + 4);
    local.ModifiedDateTime = get32(f + 6);
    local.CRC32 = get32(f + 10);
    local.CompressedSize = get32(f + 14);
    local.UncompressedSize = get32(f + 18);
    local.FileNameLength = get16(f + 22);
    local.ExtraFieldLength = get16(f + 24);
    // Name and extra field are read even if no header is wanted, because this moves the stream to
    // the data. Their lengths must come from the local header; the extra field in particular often
    // differs from the one in the directory.
    local.FileName = readBytes(FStream, local.FileNameLength);
    local.ExtraField = readBytes(FStream, local.ExtraFieldLength);
    if (LocalHeader)
        *LocalHeader = std::move(local);
}

void TZipFile::Relay(QIODevice* dev)
{
    // Handlers registered from outside that do not derive from TZipProgressDevice work as well,
    // just without progress reports. The callback keeps a pointer to this archive, so the archive
    // must outlive the stream.
    if (auto* p = dynamic_cast<TZipProgressDevice*>(dev)) {
        p->Progress = [this](int64_t pos) {
            if (FOnProgress)
                FOnProgress(this, FCurrentFile, FCurrentHeader ? *FCurrentHeader : TZipHeader{}, pos);
        };
    }
}

void TZipFile::Read(int Index, std::unique_ptr<TZipEntryStream>& Stream, TZipHeader& LocalHeader)
{
    LocalHeader = TZipHeader{};
    PositionStream(Index, &LocalHeader);
    const TZipHeader& central = FFiles[Index];
    const QString name = DecodeName(central);
    // Bit 0 of the flag marks an encrypted entry. It is refused here because the decompressor
    // would take the encrypted bytes for damaged data.
    if (central.Flag & 1)
        raise(QStringLiteral("Encrypted zip file entries are not supported: %1").arg(name));
    const auto it = handlers().find(central.CompressionMethod & 0xFF);
    if (it == handlers().end() || !it->second.Decompress)
        raise(QStringLiteral("The zip file entry \"%1\" is compressed with a method this program cannot read: %2 "
                             "(method %3)")
                  .arg(name, ZipCompressionName(central.CompressionMethod))
                  .arg(central.CompressionMethod));
    // A stored entry is read by its uncompressed size, as no decompressor finds its end. If the
    // sizes differed, the reading would stop too early or run into the next record.
    if ((central.CompressionMethod & 0xFF) == zcStored && central.GetCompressedSize() != central.GetUncompressedSize())
        raise(QStringLiteral("Damaged zip file entry \"%1\": stored sizes differ").arg(name));
    std::unique_ptr<QIODevice> dec = it->second.Decompress(FStream, this, central);
    Relay(dec.get());
    // Only the inflater knows the end of its own data. Probing a stored stream would return a byte
    // of the next record and report a sound entry as too long.
    const bool probe = dynamic_cast<TZDecompressionStream*>(dec.get()) != nullptr;
    Stream = std::make_unique<TZipEntryStream>(std::move(dec), central, name, probe);
}

void TZipFile::Read(const QString& FileName, std::unique_ptr<TZipEntryStream>& Stream, TZipHeader& LocalHeader)
{
    const int i = IndexOf(FileName);
    if (i < 0)
        raise(QStringLiteral("The specified file was not found"));
    Read(i, Stream, LocalHeader);
}

void TZipFile::Read(int Index, QByteArray& Bytes)
{
    std::unique_ptr<TZipEntryStream> s;
    TZipHeader local;
    Read(Index, s, local);
    const uint64_t size = FFiles[Index].GetUncompressedSize();
    if (size > uint64_t(std::numeric_limits<qsizetype>::max() / 2) || size > uint64_t(INT_MAX))
        raise(QStringLiteral("Zip file entry too large to read into memory: %1").arg(DecodeName(FFiles[Index])));
    // The array grows with the bytes that arrive, at most doubling at a time: the size
    // an entry declares is not reserved before its data shows it is real.
    Bytes.clear();
    qint64 done = 0;
    while (done < qint64(size)) {
        // At least 64 KiB and at most as much as has arrived already. For a declared size of
        // 200000 and full reads the steps are 65536, 65536 and 68928.
        const qint64 step = std::min<qint64>(qint64(size) - done, std::max<qint64>(done, 1 << 16));
        Bytes.resize(done + step);
        const qint64 n = s->read(Bytes.data() + done, step);
        if (n <= 0)
            break;
        done += n;
    }
    Bytes.resize(done);
    // The loop does not run for an empty entry, so the final check happens here. The stream's own
    // message is raised first, since it names the entry and the reason; the general read error is
    // just the fallback.
    s->Drain();
    if (s->Failed())
        raise(s->errorString());
    if (done != qint64(size))
        raiseRead();
}

void TZipFile::Read(const QString& FileName, QByteArray& Bytes)
{
    const int i = IndexOf(FileName);
    if (i < 0)
        raise(QStringLiteral("The specified file was not found"));
    Read(i, Bytes);
}

void TZipFile::Extract(int Index, const QString& Path, bool CreateSubdirs)
{
    std::unique_ptr<TZipEntryStream> s;
    TZipHeader local;
    Read(Index, s, local);
    // FCurrentHeader points to a local variable of this call and must not outlive it. The struct
    // is declared after that variable and so clears the pointer before it goes away, also on an
    // exception.
    struct TClear {
        TZipFile* z;
        ~TClear()
        {
            z->FCurrentHeader = nullptr;
            z->FCurrentFile.clear();
        }
    } clear{this};
    FCurrentHeader = &local;
    const TZipHeader& central = FFiles[Index];
    QString name;
    // The Unicode path of the local header has priority; otherwise the name comes from the
    // directory entry.
    if (!GetUTF8PathFromExtraField(local, name))
        name = DecodeName(central);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Checked before the first folder is created, and after the backslashes have been turned, so a
    // refused name leaves no trace on disk.
    if (!IsSafeZipEntryName(name))
        raise(QStringLiteral("Zip file entry would be written outside the target folder: %1").arg(name));
    // Without subfolders only the last part counts: "a/b/c.txt" becomes "c.txt". A folder entry
    // such as "a/b/" becomes empty, so that a non-empty Path gives a target ending in a slash,
    // which is treated as a folder below.
    const QString rel = CreateSubdirs ? name : name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    QString target = Path.isEmpty() ? rel
                     : Path.endsWith(QLatin1Char('/')) ? Path + rel
                                                       : Path + QLatin1Char('/') + rel;
    const bool isFolder = target.endsWith(QLatin1Char('/'));
    if (CreateSubdirs) {
        const int slash = int(target.lastIndexOf(QLatin1Char('/')));
        if (slash > 0 && !QDir().mkpath(target.left(slash)))
            throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(target.left(slash)));
    }
    if (isFolder)
        return;
    TWholeFileWriter out(target);
    FCurrentFile = target;
    char* buf = CopyBuffer();
    qint64 total = 0;
    for (;;) {
        const qint64 n = s->read(buf, CopyBufferSize);
        if (n <= 0)
            break;
        // Wraps the buffer without copying it, so the array is valid only for the duration of this
        // call.
        out.Write(QByteArray::fromRawData(buf, qsizetype(n)));
        total += n;
    }
    s->Drain();
    // The total is compared as well, so that an entry which ends early is not committed even if
    // the stream reported no error.
    if (s->Failed() || total != qint64(central.GetUncompressedSize())) {
        out.Cancel();
        raise(s->Failed() ? s->errorString() : QStringLiteral("Error reading zip file"));
    }
    if (FOnProgress)
        FOnProgress(this, FCurrentFile, local, total);
    out.Commit();
    FCurrentFile.clear();
    // Done after Commit, when the finished file stands under its final name; setting the time
    // earlier would be undone by later writes. A date that does not exist is skipped and the file
    // keeps its current time.
    const QDateTime when = ZipDateTimeToDateTime(local.ModifiedDateTime);
    if (when.isValid()) {
        QFile f(target);
        if (f.open(QIODevice::ReadOnly))
            f.setFileTime(when, QFileDevice::FileModificationTime);
    }
    // Below 256 the host byte is 0, that is MS-DOS, where bit 0 of the attributes means read-only.
    // The attributes are taken from the directory entry because local headers have none.
    if (central.MadeByVersion < 256 && (central.ExternalAttributes & 0x01))
        QFile::setPermissions(target, QFile::permissions(target)
                                          & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser
                                              | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

void TZipFile::Extract(const QString& FileName, const QString& Path, bool CreateSubdirs)
{
    const int i = IndexOf(FileName);
    if (i < 0)
        raise(QStringLiteral("The specified file was not found"));
    Extract(i, Path, CreateSubdirs);
}

void TZipFile::ExtractAll(const QString& Path)
{
    CheckRead();
    // Works in directory order and stops at the first entry that fails; files extracted before it
    // remain.
    for (int i = 0; i < FFiles.size(); ++i)
        Extract(i, Path, true);
}

// ---------------------------------------------------------------------------

void TZipFile::WriteLocalHeader(const TZipHeader& h, bool zip64Sizes)
{
    // The entry's own block follows the rules of the directory and may contain the offset or just
    // one size, so it is replaced here. Add writes this header twice for large entries and must
    // pass the same zip64Sizes both times: the block takes 20 bytes, and a different length would
    // overwrite data or leave a gap.
    QByteArray extra = withoutExtraBlock(h.ExtraField, Zip64ExtraId);
    if (zip64Sizes) {
        // The local header carries both sizes whenever it uses the block.
        put16(extra, Zip64ExtraId);
        put16(extra, 16);
        put64(extra, h.GetUncompressedSize());
        put64(extra, h.GetCompressedSize());
    }
    QByteArray b;
    b.reserve(LocalFixedSize + h.FileName.size() + extra.size());
    put32(b, SigLocal);
    put16(b, zip64Sizes ? std::max<uint16_t>(h.RequiredVersion, 45) : h.RequiredVersion);
    put16(b, h.Flag);
    put16(b, h.CompressionMethod);
    put32(b, h.ModifiedDateTime);
    put32(b, h.CRC32);
    put32(b, zip64Sizes ? Max32 : uint32_t(h.GetCompressedSize()));
    put32(b, zip64Sizes ? Max32 : uint32_t(h.GetUncompressedSize()));
    put16(b, uint16_t(h.FileName.size()));
    put16(b, uint16_t(extra.size()));
    b.append(h.FileName);
    b.append(extra);
    // The place comes from the header itself, so SetLocalHeaderOffset must have been called
    // before.
    seekForWrite(FStream, int64_t(h.GetLocalHeaderOffset()));
    if (FStream->write(b) != b.size())
        raiseWrite();
}

void TZipFile::Add(QIODevice* Data, TZipHeader LocalHeader, PZipHeader CentralHeader)
{
    // FEndFileData moves on only at the very end. If anything below throws, the entry is not
    // listed and the next Add or Close writes over its partial data.
    const int64_t offset = FEndFileData;
    seekForWrite(FStream, offset);
    raiseVersions(LocalHeader);
    checkLengths(LocalHeader);
    LocalHeader.FileNameLength = uint16_t(LocalHeader.FileName.size());
    LocalHeader.ExtraFieldLength = uint16_t(LocalHeader.ExtraField.size());
    if (CentralHeader) {
        raiseVersions(*CentralHeader);
        checkLengths(*CentralHeader);
        CentralHeader->FileNameLength = uint16_t(CentralHeader->FileName.size());
        CentralHeader->ExtraFieldLength = uint16_t(CentralHeader->ExtraField.size());
        CentralHeader->FileComment = cutTo64K(CentralHeader->FileComment);
        CentralHeader->FileCommentLength = uint16_t(CentralHeader->FileComment.size());
    } else {
        LocalHeader.FileComment = cutTo64K(LocalHeader.FileComment);
        LocalHeader.FileCommentLength = uint16_t(LocalHeader.FileComment.size());
    }
    // Counts from the current position, so data the caller has already consumed is not added. A
    // sequential device has no known size and is read until it ends.
    const int64_t count = Data->isSequential() ? -1 : Data->size() - Data->pos();
    const bool zip64 = LocalHeaderNeedsZip64(count, LocalHeader.CompressionMethod);
    LocalHeader.SetUncompressedSize(count > 0 ? uint64_t(count) : 0);
    LocalHeader.SetLocalHeaderOffset(uint64_t(offset));
    // The checksum continues from the value in the header passed in, rather than starting from a
    // fixed one.
    const uint32_t crcStart = LocalHeader.CRC32;
    // Looked up before anything is written, so an unknown method leaves the archive as it was.
    const auto it = handlers().find(LocalHeader.CompressionMethod & 0xFF);
    if (it == handlers().end() || !it->second.Compress)
        raise(QStringLiteral("Support for compression method not registered: %1")
                  .arg(ZipCompressionName(LocalHeader.CompressionMethod)));

    // An entry that fits the copy buffer is read, checksummed and compressed in memory
    // first and then written once, local header with its final values and data: no
    // seek back to the header per entry, so many small entries cost what their bytes
    // cost. Larger entries stream through the buffer and get their header rewritten.
    const bool inMemory = count >= 0 && count <= CopyBufferSize;
    QByteArray packed;
    uLong crc = crcStart;
    uint64_t copied = 0;
    int64_t dataStart = 0;
    if (!inMemory) {
        WriteLocalHeader(LocalHeader, zip64);
        dataStart = FStream->pos();
    }
    {
        struct TClear {
            TZipFile* z;
            ~TClear() { z->FCurrentHeader = nullptr; }
        } clear{this};
        FCurrentHeader = &LocalHeader;
        QBuffer sink(&packed);
        if (inMemory)
            sink.open(QIODevice::WriteOnly);
        // The sink must be open by now, because the stored stream copies the open mode of its
        // target when it is created.
        std::unique_ptr<QIODevice> comp = it->second.Compress(inMemory ? &sink : FStream, this, LocalHeader);
        Relay(comp.get());
        char* buf = CopyBuffer();
        for (;;) {
            // With a known size exactly that many bytes are read at most, even if the source grows
            // meanwhile; the header was laid out for that size.
            const qint64 want = count < 0 ? qint64(CopyBufferSize)
                                          : qint64(std::min<uint64_t>(CopyBufferSize, uint64_t(count) - copied));
            if (want == 0)
                break;
            const qint64 n = Data->read(buf, want);
            if (n < 0)
                throw EInOutError(QStringLiteral("Error reading the data to add: %1").arg(Data->errorString()));
            if (n == 0)
                break;
            crc = ZipCrc32(uint32_t(crc), buf, size_t(n));
            if (comp->write(buf, n) != n)
                raiseWrite();
            copied += uint64_t(n);
        }
        // Finish flushes the compressor's last bytes, so it must come before the compressed size
        // is taken from the sink or the archive position.
        auto* pd = dynamic_cast<TZipProgressDevice*>(comp.get());
        if (pd ? !pd->Finish() : false)
            raiseWrite();
        comp->close();
        if (FOnProgress)
            FOnProgress(this, FCurrentFile, LocalHeader, int64_t(copied));
    }
    const uint64_t compressed = inMemory ? uint64_t(packed.size()) : uint64_t(FStream->pos() - dataStart);
    // The header was laid out without room for 64-bit sizes, so a result that needs them cannot be
    // recorded any more.
    if (!zip64 && (compressed > 0xFFFFFFFEull || copied > 0xFFFFFFFEull))
        raise(QStringLiteral("Zip file entry too large: %1").arg(QString::fromUtf8(LocalHeader.FileName)));
    LocalHeader.SetUncompressedSize(copied);
    LocalHeader.SetCompressedSize(compressed);
    LocalHeader.CRC32 = uint32_t(crc);
    TZipHeader central = CentralHeader ? *CentralHeader : LocalHeader;
    if (CentralHeader) {
        central.SetCompressedSize(compressed);
        central.SetUncompressedSize(copied);
        central.SetLocalHeaderOffset(uint64_t(offset));
        central.CRC32 = LocalHeader.CRC32;
    }
    // For a streamed entry this replaces the provisional header with the final sizes and CRC. For
    // an entry in memory it is the first write, and the packed data follows directly.
    WriteLocalHeader(LocalHeader, zip64);
    if (inMemory && FStream->write(packed) != packed.size())
        raiseWrite();
    // After rewriting the header of a streamed entry the device stands behind that header, not
    // behind the data, so the end is calculated from the start of the data and its length.
    FEndFileData = inMemory ? FStream->pos() : dataStart + int64_t(compressed);
    raiseVersionsForZip64(central);
    FFiles.append(std::move(central));
    EntryAppended();
}

void TZipFile::CommonAddChecks(const QString& name, uint16_t compression) const
{
    if (name.isEmpty())
        raise(QStringLiteral("File name must not be empty"));
    CheckWrite();
    const auto it = handlers().find(compression & 0xFF);
    if (it == handlers().end())
        raise(QStringLiteral("Support for compression method not registered: %1").arg(ZipCompressionName(compression)));
}

void TZipFile::Add(const QString& FileName, const QString& ArchiveFileName, uint16_t Compression)
{
    CommonAddChecks(FileName, Compression);
    struct TClear {
        TZipFile* z;
        ~TClear() { z->FCurrentFile.clear(); }
    } clear{this};
    FCurrentFile = FileName;
    QFile src(FileName);
    if (!src.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, src.errorString()));
    const QFileInfo fi(FileName);
    TZipHeader h;
    h.CompressionMethod = Compression;
    h.ModifiedDateTime = DateTimeToZipDateTime(fi.lastModified());
    // A provisional value; the device overload replaces it with the number of bytes actually read.
    h.UncompressedSize = uint32_t(std::min<int64_t>(fi.size(), Max32));
    h.ExternalAttributes = fi.isWritable() ? 0 : 0x01;
    const QString name = ArchiveFileName.isEmpty() ? fi.fileName() : ArchiveFileName;
    if (FUTF8Support) {
        h.Flag |= ZipFlagUTF8;
        h.MadeByVersion = UnixHost;
        h.ExternalAttributes |= unixMode(fi.permissions()) << 16;
    }
    h.FileName = EncodeText(name);
    Add(&src, std::move(h), nullptr);
}

void TZipFile::Add(const QByteArray& Data, const QString& ArchiveFileName, uint16_t Compression)
{
    // QByteArray shares its data implicitly, so this copies no bytes; QBuffer just needs an array
    // it may point to.
    QByteArray copy = Data;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    Add(&buf, ArchiveFileName, Compression, 0);
}

void TZipFile::Add(QIODevice* Data, const QString& ArchiveFileName, uint16_t Compression, uint32_t AExternalAttributes)
{
    CommonAddChecks(ArchiveFileName, Compression);
    TZipHeader h;
    h.CompressionMethod = Compression;
    h.ModifiedDateTime = CurrentZipDateTime();
    h.ExternalAttributes = AExternalAttributes;
    if (FUTF8Support) {
        h.Flag |= ZipFlagUTF8;
        h.MadeByVersion = UnixHost;
        // A regular file with mode 0644. If the read-only bit 0x01 is set, the three write bits
        // are removed, giving 0100444.
        h.ExternalAttributes |= uint32_t(0100644 & ((AExternalAttributes & 0x01) ? ~0222 : ~0)) << 16;
    }
    h.FileName = EncodeText(ArchiveFileName);
    Add(Data, std::move(h), nullptr);
}

void TZipFile::AddFromStream(TZipFile& fromZip, int index, TZipHeader LocalHeader)
{
    // Copies an entry in its compressed form: nothing is unpacked, so the CRC is taken over
    // unchecked and the method needs no handler. The sizes in LocalHeader must be those of the
    // source entry, as they determine how many bytes are copied. An invalid index is refused here
    // before anything is written.
    fromZip.EntryAt(index);
    CheckWrite();
    seekForWrite(FStream, FEndFileData);
    raiseVersions(LocalHeader);
    checkLengths(LocalHeader);
    // The copy gets its real sizes and CRC in the local header and no data
    // descriptor after the data.
    LocalHeader.Flag &= uint16_t(~ZipFlagDataDescriptor);
    LocalHeader.SetLocalHeaderOffset(uint64_t(FEndFileData));
    const uint64_t csize = LocalHeader.GetCompressedSize();
    const bool zip64 = LocalHeader.GetUncompressedSize() > 0xFFFFFFFEull || csize > 0xFFFFFFFEull;
    WriteLocalHeader(LocalHeader, zip64);
    // Moves the source archive to the entry's data, directly before the copying starts. The source
    // must be open for reading.
    fromZip.PositionStream(index);
    char* buf = CopyBuffer();
    uint64_t left = csize;
    while (left > 0) {
        const qint64 want = qint64(std::min<uint64_t>(left, CopyBufferSize));
        readExact(fromZip.FStream, buf, want);
        if (FStream->write(buf, want) != want)
            raiseWrite();
        left -= uint64_t(want);
    }
    FEndFileData = FStream->pos();
    LocalHeader.FileNameLength = uint16_t(LocalHeader.FileName.size());
    LocalHeader.ExtraFieldLength = uint16_t(LocalHeader.ExtraField.size());
    LocalHeader.FileCommentLength = uint16_t(LocalHeader.FileComment.size());
    raiseVersionsForZip64(LocalHeader);
    FFiles.append(std::move(LocalHeader));
    EntryAppended();
}

void TZipFile::AddFromZipFile(TZipFile& fromZip, int index)
{
    // An index past the end is ignored without an error, while a negative one reaches EntryAt and
    // raises.
    if (index >= fromZip.FFiles.size())
        return;
    CheckWrite();
    const TZipHeader& src = fromZip.EntryAt(index);
    TZipHeader h;
    h.MadeByVersion = src.MadeByVersion;
    h.RequiredVersion = src.RequiredVersion;
    h.Flag = src.Flag;
    h.CompressionMethod = src.CompressionMethod;
    h.ModifiedDateTime = src.ModifiedDateTime;
    h.CRC32 = src.CRC32;
    h.FileName = src.FileName;
    h.FileNameLength = src.FileNameLength;
    h.ExtraFieldLength = src.ExtraFieldLength;
    h.InternalAttributes = src.InternalAttributes;
    h.ExternalAttributes = src.ExternalAttributes;
    // The source's Zip64 block is rebuilt from the real sizes.
    h.ExtraField = withoutExtraBlock(src.ExtraField, Zip64ExtraId);
    // The setters write the Zip64 block into ExtraField, so they must follow the assignment above,
    // which would otherwise wipe it out.
    h.SetUncompressedSize(src.GetUncompressedSize());
    h.SetCompressedSize(src.GetCompressedSize());
    struct TClear {
        TZipFile* z;
        ~TClear() { z->FCurrentFile.clear(); }
    } clear{this};
    AddFromStream(fromZip, index, std::move(h));
}

// ---------------------------------------------------------------------------

uint32_t DateTimeToZipDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    const QDate d = value.date();
    const QTime t = value.time();
    // The year has 7 bits counted from 1980, so 1980 + 127 = 2107 is the last one. Other dates
    // give 0, which stands for no date: its month and day are 0, and decoding it returns an
    // invalid value.
    if (d.year() < 1980 || d.year() > 2107)
        return 0;
    // Seconds are stored in steps of two, so an odd second is rounded down. 14:30:20 on 5 March
    // 2024 gives 10 + 960 + 28672 = 29642 here and 5 + 96 + 22528 = 22629 for the date.
    const uint32_t lo = uint32_t(t.second() / 2 + t.minute() * 32 + t.hour() * 2048);
    const uint32_t hi = uint32_t(d.day() + d.month() * 32 + (d.year() - 1980) * 512);
    return (hi << 16) | lo;
}

QDateTime ZipDateTimeToDateTime(uint32_t value)
{
    // Takes the bit fields apart again: 7 bits year, 4 month, 5 day, 5 hour, 6 minute, 5 second.
    // The fields can hold impossible values, such as month 15 or second 62, so date and time are
    // validated before use.
    const int year = int(value >> 25) + 1980;
    const int month = int((value >> 21) & 15);
    const int day = int((value >> 16) & 31);
    const int hour = int((value >> 11) & 31);
    const int minute = int((value >> 5) & 63);
    const int second = int(value & 31) * 2;
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::LocalTime);
}

bool IsSafeZipEntryName(const QString& name)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return false;
    QString n = name;
    // Backslashes count as separators on every platform, so a name written with them meets the
    // same tests below.
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.startsWith(QLatin1Char('/')))
        return false;
    // Refuses a drive letter such as "C:x", which would be resolved against that drive instead of
    // the target folder.
    if (n.size() >= 2 && n[1] == QLatin1Char(':') && n[0].isLetter())
        return false;
    const QStringList parts = n.split(QLatin1Char('/'));
    for (const QString& p : parts)
        if (p == QLatin1String(".."))
            return false;
    return true;
}

}  // namespace kx
