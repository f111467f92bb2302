/*
 * Serves the engine's file reads from one byte vector in memory and decodes BMP pictures from
 * bytes. UsePackInMemory points a single static TMemoryFiles at the caller's vector and installs
 * it with SetFiles. Each OpenRead then returns a TMemoryFile reading by offset from that vector,
 * whatever path is asked for. Whole reads fail, every file is missing and writes fail. DecodeBmp
 * fills a TImage with 0x00RRGGBB pixels, top row first.
 */
#include "platform/web/WebPlatform.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/Files.h"
#include "platform/Platform.h"

namespace {

// The top byte is widened before the shift by 24, so a byte of 0x80 or more stays in unsigned
// range.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

class TMemoryFile : public IReadFile {
public:
    explicit TMemoryFile(const std::vector<uint8_t>& bytes) : Bytes(bytes) {}
    int64_t Size() const override { return static_cast<int64_t>(Bytes.size()); }
    bool ReadAt(void* to, size_t count, int64_t at) override
    {
        // Comparing count with the room left after at keeps at + count from overflowing; a read
        // ending exactly at the end succeeds.
        if (at < 0 || static_cast<uint64_t>(at) > Bytes.size() || count > Bytes.size() - static_cast<size_t>(at))
            return false;
        std::memcpy(to, Bytes.data() + at, count);
        return true;
    }

private:
    // A reference, so the vector must outlive every file opened from it.
    const std::vector<uint8_t>& Bytes;
};

class TMemoryFiles : public IFiles {
public:
    const std::vector<uint8_t>* Pack = nullptr;
    std::unique_ptr<IReadFile> OpenRead(const std::string&, std::string& error) override
    {
        if (!Pack) {
            error = "No asset pack was given";
            return nullptr;
        }
        return std::make_unique<TMemoryFile>(*Pack);
    }
    bool ReadWhole(const std::string&, std::vector<uint8_t>&) override { return false; }
    bool Missing(const std::string&) override { return true; }
    bool WriteAtomically(const std::string&, const std::vector<uint8_t>&, bool (*)(const std::string&)) override
    {
        return false;
    }
};

TMemoryFiles MemoryFiles;

} // namespace

// Only the pointer is kept; with a null pack, each later open fails with an error.
void UsePackInMemory(const std::vector<uint8_t>* pack)
{
    MemoryFiles.Pack = pack;
    SetFiles(&MemoryFiles);
}

// The pack's pictures: uncompressed BMP images of 8, 24 or 32 bits per pixel
// (the art generator writes 24), read as the native platform's reader reads them.
bool DecodeBmp(const uint8_t* data, size_t size, TImage& out)
{
    if (!data || size < 54 || data[0] != 'B' || data[1] != 'M')
        return false;
    const uint32_t dataAt = U32(data + 10), headerSize = U32(data + 14);
    if (headerSize < 40 || headerSize > 1024 || 14 + size_t(headerSize) > size)
        return false;
    const int32_t width = static_cast<int32_t>(U32(data + 18)), rawHeight = static_cast<int32_t>(U32(data + 22));
    const uint16_t bits = U16(data + 28);
    const uint32_t compression = U32(data + 30);
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || int64_t(width) * height > 32 * 1024 * 1024)
        return false;
    if (!(compression == 0 || (compression == 3 && bits == 32)) || !(bits == 8 || bits == 24 || bits == 32))
        return false;
    // Rows are padded to four bytes: width 5 at 24 bits gives 15 + 3 = 18, masked down to 16.
    const size_t rowBytes = (size_t(width) * bits / 8 + 3) & ~size_t(3);
    if (dataAt > size || rowBytes * size_t(height) > size - dataAt)
        return false;
    // Entries past the file's colour count stay 0, so an index beyond them reads as black.
    uint32_t palette[256] = {};
    if (bits == 8) {
        uint32_t colours = U32(data + 46);
        if (colours == 0 || colours > 256)
            colours = 256;
        const size_t at = 14 + headerSize;
        if (at + size_t(colours) * 4 > dataAt)
            return false;
        // Entries are stored blue, green, red, spare; masking the spare byte leaves 0x00RRGGBB,
        // the layout the 24- and 32-bit pixels get below.
        for (uint32_t i = 0; i < colours; ++i)
            palette[i] = U32(data + at + i * 4) & 0x00FFFFFF;
    }
    out.Width = width;
    out.Height = static_cast<int32_t>(height);
    out.Pixels.assign(size_t(width) * size_t(height), 0);
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* src = data + dataAt + rowBytes * size_t(row);
        // A positive height means the bottom row comes first, so file row 0 lands in the last
        // output row.
        uint32_t* to = out.Pixels.data() + size_t(topDown ? row : height - 1 - row) * size_t(width);
        if (bits == 8)
            for (int32_t x = 0; x < width; ++x)
                to[x] = palette[src[x]];
        else
            for (int32_t x = 0; x < width; ++x, src += bits / 8)
                to[x] = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
    }
    return true;
}
