// The JPEG writer: one compression per call, with libjpeg's setjmp/longjmp error pattern.
//
// libjpeg reports a fatal error by calling error_exit, which must not return. Unwinding a C++
// exception through the C library is not safe, so error_exit jumps back into WriteJpeg instead;
// the frame that holds the jump point has no objects with destructors, and the caller raises the
// program's error after the call has returned.
#include "convert/JpegWriter.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings and traces are not shown anywhere, and no text is ever formatted.
void EmitMessage(j_common_ptr, int) {
}
void OutputMessage(j_common_ptr) {
}
void FormatMessage(j_common_ptr, char* buffer) {
    buffer[0] = '\0';
}

struct FileDestination {
    jpeg_destination_mgr pub;
    int fd;
    JOCTET* buffer;
    std::size_t size;
    std::uint64_t written;
    int writeErrno;
};

// Writes all `count` bytes or records why not.
bool WriteAll(FileDestination* dest, const JOCTET* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(dest->fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            dest->writeErrno = done < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
        dest->written += static_cast<std::uint64_t>(done);
    }
    return true;
}

void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<FileDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->size;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<FileDestination*>(cinfo->dest);
    // libjpeg calls this when the buffer is full, whatever free_in_buffer says.
    if (!WriteAll(dest, dest->buffer, dest->size))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->size;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<FileDestination*>(cinfo->dest);
    if (!WriteAll(dest, dest->buffer, dest->size - dest->pub.free_in_buffer))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Everything the program sets, including what jpeg_set_defaults already gives in this release, so
// that another release's defaults cannot change the file.
void ApplySettings(jpeg_compress_struct* cinfo, const JpegJob& job) {
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, job.quality.Value(), TRUE);
    cinfo->dct_method = JDCT_ISLOW;
    cinfo->optimize_coding = job.optimizeCoding ? TRUE : FALSE;
    cinfo->arith_code = FALSE;
    cinfo->smoothing_factor = 0;
    cinfo->restart_interval = 0;
    cinfo->restart_in_rows = 0;
    cinfo->write_JFIF_header = TRUE;
    cinfo->JFIF_major_version = 1;
    cinfo->JFIF_minor_version = 1;
    cinfo->density_unit = job.density.unit;
    cinfo->X_density = job.density.x;
    cinfo->Y_density = job.density.y;
    cinfo->write_Adobe_marker = FALSE;
    // After the colour space is settled: the scans are made for its components.
    if (job.progressive)
        jpeg_simple_progression(cinfo);
}

}  // namespace

std::uint64_t JpegWorkingMemory(std::uint32_t width, std::uint32_t height, bool wholePicture) {
    if (width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return 0;
    // With 4:2:0 sampling a 16 x 16 square of pixels is four luminance blocks and one of each
    // chroma, of 64 two-byte coefficients each.
    const std::uint64_t columns = (width + 15) / 16;
    const std::uint64_t rows = (height + 15) / 16;
    constexpr std::uint64_t kBlockBytes = DCTSIZE2 * sizeof(JCOEF);
    const std::uint64_t coefficients = wholePicture ? columns * rows * 6 * kBlockBytes : 0;
    // The sample rows of one band of blocks, tables and the library's own structures: under 32
    // bytes a pixel column and 256 KiB besides, taken twice over so that another release has room.
    const std::uint64_t rowsAndTables = columns * 16 * 64 + 1024 * 1024;
    return coefficients + rowsAndTables;
}

JpegResult WriteJpeg(const JpegJob& job) noexcept {
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    FileDestination dest;
    std::memset(&cinfo, 0, sizeof cinfo);  // a failed create must leave nothing to free
    std::memset(&dest, 0, sizeof dest);

    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ErrorExit;
    errors.pub.emit_message = EmitMessage;
    errors.pub.output_message = OutputMessage;
    errors.pub.format_message = FormatMessage;

    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutputBuffer;
    dest.pub.term_destination = TermDestination;
    dest.fd = job.outputFd;
    dest.buffer = job.outputBuffer;
    dest.size = job.outputBufferSize;

    if (setjmp(errors.jump)) {
        JpegResult failed;
        if (dest.writeErrno != 0) {
            failed.outcome = JpegOutcome::WriteFailed;
            failed.writeErrno = dest.writeErrno;
        } else {
            failed.outcome = JpegOutcome::EncoderError;
            failed.messageCode = errors.pub.msg_code;
        }
        failed.bytesWritten = dest.written;
        jpeg_destroy_compress(&cinfo);
        return failed;
    }

    jpeg_create_compress(&cinfo);
    cinfo.dest = &dest.pub;
    cinfo.image_width = job.width;
    cinfo.image_height = job.height;
    cinfo.input_components = static_cast<int>(job.bytesPerPixel);
    // The bitmap's own byte order goes in as it is; libjpeg's colour conversion reorders.
    cinfo.in_color_space = job.bytesPerPixel == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    ApplySettings(&cinfo, job);
    if (job.memoryLimit > 0)
        cinfo.mem->max_memory_to_use = job.memoryLimit;
    jpeg_start_compress(&cinfo, TRUE);
    // Split over as many APP2 markers as it needs, each numbered, as readers expect.
    if (job.iccProfileSize > 0)
        jpeg_write_icc_profile(&cinfo, job.iccProfile, job.iccProfileSize);

    while (cinfo.next_scanline < cinfo.image_height) {
        std::uint8_t** rows = nullptr;
        const unsigned count = job.nextRows(job.rowsContext, &rows, cinfo.image_height - cinfo.next_scanline);
        if (count == 0) {
            JpegResult failed;
            failed.outcome = JpegOutcome::RowsFailed;
            failed.bytesWritten = dest.written;
            jpeg_destroy_compress(&cinfo);
            return failed;
        }
        jpeg_write_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_compress(&cinfo);

    JpegResult written;
    written.bytesWritten = dest.written;
    jpeg_destroy_compress(&cinfo);
    return written;
}
