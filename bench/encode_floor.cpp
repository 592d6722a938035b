// The floor for the benchmark: libjpeg-turbo alone, with Pictovert's encoder settings, on an
// uncompressed 24-bit or 8-bit palette bitmap (BITMAPINFOHEADER, either row order).
//
//   encode_floor --stream BMP JPG    a fresh process reading a few rows at a time and feeding them
//                                    to the encoder, writing JPG: what a converter cannot beat
//   encode_floor --memory BMP [N]    in one process: the file read into (warm) memory, then the
//                                    best of N encodings from memory and the best of N reads,
//                                    printed as "encode_ms=... read_ms=..."
//
// Built by bench/run.sh with g++ directly; not part of the program.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "encode_floor: %s\n", what.c_str());
    std::exit(1);
}

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// What the benchmark's own inputs need of a bitmap header, nothing more.
struct Layout {
    int width = 0, height = 0;
    bool bottomUp = true;
    int bits = 0;             // 24 or 8
    std::size_t rowSize = 0;  // stored bytes per row, padding included
    std::uint64_t pixelOffset = 0;
    std::uint8_t palette[256][3] = {};  // blue, green, red
};

Layout ReadLayout(int fd) {
    std::uint8_t head[54 + 1024];
    ssize_t got = pread(fd, head, sizeof head, 0);
    if (got < 54 || head[0] != 'B' || head[1] != 'M' || Le32(head + 14) != 40)
        Fail("not a bitmap with a 40-byte header");
    Layout layout;
    layout.width = int(Le32(head + 18));
    std::int32_t height = std::int32_t(Le32(head + 22));
    layout.bottomUp = height > 0;
    layout.height = height > 0 ? height : -height;
    layout.bits = Le16(head + 28);
    if (Le32(head + 30) != 0 || (layout.bits != 24 && layout.bits != 8))
        Fail("only uncompressed 24-bit and 8-bit bitmaps are measured");
    layout.rowSize = (std::size_t(layout.width) * layout.bits + 31) / 32 * 4;
    layout.pixelOffset = Le32(head + 10);
    if (layout.bits == 8) {
        std::uint32_t colours = Le32(head + 46) ? Le32(head + 46) : 256;
        if (colours > 256 || got < ssize_t(54 + colours * 4))
            Fail("palette cut short");
        for (std::uint32_t i = 0; i < colours; ++i)
            std::memcpy(layout.palette[i], head + 54 + i * 4, 3);
    }
    return layout;
}

// libjpeg's output into a fixed buffer flushed to a descriptor (or dropped when fd < 0): no
// growing in-memory stream, so the floor touches no fresh memory for its output.
struct FdDestination {
    jpeg_destination_mgr manager{};
    int fd = -1;
    std::uint8_t buffer[64 * 1024];

    static void Init(j_compress_ptr cinfo) {
        auto* self = reinterpret_cast<FdDestination*>(cinfo->dest);
        self->manager.next_output_byte = self->buffer;
        self->manager.free_in_buffer = sizeof self->buffer;
    }
    static void Flush(FdDestination* self, std::size_t count) {
        if (self->fd >= 0 && write(self->fd, self->buffer, count) != ssize_t(count))
            Fail("write failed");
    }
    static boolean Empty(j_compress_ptr cinfo) {
        auto* self = reinterpret_cast<FdDestination*>(cinfo->dest);
        Flush(self, sizeof self->buffer);
        Init(cinfo);
        return TRUE;
    }
    static void Term(j_compress_ptr cinfo) {
        auto* self = reinterpret_cast<FdDestination*>(cinfo->dest);
        Flush(self, sizeof self->buffer - self->manager.free_in_buffer);
    }
};

constexpr int kBand = 16;  // one iMCU row at 4:2:0: what the encoder consumes at once

// Encodes the picture; `fillBand(first, count, rows)` points rows[0..count) at the BGR bytes of
// top-down rows first..first+count-1.
template <typename BandSource>
void Encode(const Layout& layout, int outFd, BandSource fillBand) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);  // the default handler exits: fine for a measuring tool
    jpeg_create_compress(&cinfo);

    FdDestination destination;
    destination.fd = outFd;
    destination.manager.init_destination = FdDestination::Init;
    destination.manager.empty_output_buffer = FdDestination::Empty;
    destination.manager.term_destination = FdDestination::Term;
    cinfo.dest = &destination.manager;

    // Pictovert's settings: the library's defaults (baseline, 4:2:0, Annex K tables, accurate
    // integer DCT, JFIF 1.01 at 1:1), the quality forced to baseline, bitmap byte order as input.
    cinfo.image_width = JDIMENSION(layout.width);
    cinfo.image_height = JDIMENSION(layout.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    JSAMPROW rows[kBand];
    while (cinfo.next_scanline < cinfo.image_height) {
        int count = std::min<int>(kBand, int(cinfo.image_height - cinfo.next_scanline));
        fillBand(int(cinfo.next_scanline), count, rows);
        jpeg_write_scanlines(&cinfo, rows, JDIMENSION(count));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}

// Where top-down row `row` is stored, counted in rows from the start of the pixel data.
int StoredIndex(const Layout& layout, int row) {
    return layout.bottomUp ? layout.height - 1 - row : row;
}

// Points `rows` at stored rows (in `stored`, indexed by their stored position minus `storedBase`),
// expanding palette rows into `expanded` (kBand rows of width * 3 bytes).
void PointRows(const Layout& layout, std::uint8_t* stored, int storedBase, int first, int count, std::uint8_t* expanded,
               JSAMPROW* rows) {
    for (int i = 0; i < count; ++i) {
        std::uint8_t* row = stored + std::size_t(StoredIndex(layout, first + i) - storedBase) * layout.rowSize;
        if (layout.bits == 24) {
            rows[i] = row;
            continue;
        }
        std::uint8_t* out = expanded + std::size_t(i) * layout.width * 3;
        for (int x = 0; x < layout.width; ++x)
            std::memcpy(out + x * 3, layout.palette[row[x]], 3);
        rows[i] = out;
    }
}

void ReadExactly(int fd, std::uint8_t* into, std::size_t count, std::uint64_t offset) {
    while (count > 0) {
        ssize_t got = pread(fd, into, count, off_t(offset));
        if (got <= 0)
            Fail("short read");
        into += got, count -= std::size_t(got), offset += std::uint64_t(got);
    }
}

int Stream(const char* bmpPath, const char* jpgPath) {
    int in = open(bmpPath, O_RDONLY);
    if (in < 0)
        Fail(std::string("cannot open ") + bmpPath);
    Layout layout = ReadLayout(in);
    int out = open(jpgPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        Fail(std::string("cannot create ") + jpgPath);
    // One band of stored rows and one of expanded rows, reused to the end: a few hundred KiB.
    std::vector<std::uint8_t> stored(layout.rowSize * kBand), expanded(std::size_t(layout.width) * 3 * kBand);
    Encode(layout, out, [&](int first, int count, JSAMPROW* rows) {
        // The band's rows lie side by side in the file, in reverse order when bottom-up.
        int lowest = std::min(StoredIndex(layout, first), StoredIndex(layout, first + count - 1));
        ReadExactly(in, stored.data(), layout.rowSize * count,
                    layout.pixelOffset + std::uint64_t(lowest) * layout.rowSize);
        PointRows(layout, stored.data(), lowest, first, count, expanded.data(), rows);
    });
    close(out);
    close(in);
    return 0;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

int Memory(const char* bmpPath, int repeat) {
    int in = open(bmpPath, O_RDONLY);
    if (in < 0)
        Fail(std::string("cannot open ") + bmpPath);
    Layout layout = ReadLayout(in);
    off_t size = lseek(in, 0, SEEK_END);
    if (std::uint64_t(size) < layout.pixelOffset + layout.rowSize * std::uint64_t(layout.height))
        Fail("pixel data cut short");
    std::vector<std::uint8_t> file(static_cast<std::size_t>(size));  // touched once here, warm afterwards
    std::vector<std::uint8_t> expanded(std::size_t(layout.width) * 3 * kBand);

    double bestRead = 1e9, bestEncode = 1e9;
    for (int round = 0; round < repeat; ++round) {
        auto start = std::chrono::steady_clock::now();
        ReadExactly(in, file.data(), file.size(), 0);
        bestRead = std::min(bestRead, Milliseconds(std::chrono::steady_clock::now() - start));

        start = std::chrono::steady_clock::now();
        Encode(layout, -1, [&](int first, int count, JSAMPROW* rows) {
            PointRows(layout, file.data() + layout.pixelOffset, 0, first, count, expanded.data(), rows);
        });
        bestEncode = std::min(bestEncode, Milliseconds(std::chrono::steady_clock::now() - start));
    }
    close(in);
    std::printf("encode_ms=%.1f read_ms=%.1f\n", bestEncode, bestRead);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--stream") == 0)
        return Stream(argv[2], argv[3]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--memory") == 0)
        return Memory(argv[2], argc == 4 ? std::max(1, std::atoi(argv[3])) : 10);
    std::fprintf(stderr, "usage: encode_floor --stream BMP JPG | --memory BMP [REPEAT]\n");
    return 2;
}
