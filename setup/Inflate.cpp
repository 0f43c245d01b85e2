// Inflating the installer's packed data file in 4096-byte steps.
#include "setup/Inflate.h"

#include <zlib.h>

namespace vexa {
namespace {

// Writes what inflate put in the output buffer; false on a short write.
bool WriteOut(const unsigned char* buffer, const z_stream& stream, std::FILE* destination) {
    const size_t have = kInflateBufferSize - stream.avail_out;
    return have == 0 || std::fwrite(buffer, 1, have, destination) == have;
}

class StreamFile {
public:
    StreamFile(const std::string& path, const char* mode) : m_file(std::fopen(path.c_str(), mode)) {}
    ~StreamFile() {
        if (m_file)
            std::fclose(m_file);
    }
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;
    std::FILE* get() const { return m_file; }

private:
    std::FILE* m_file;
};

}  // namespace

int inflateFile(std::FILE* source, std::FILE* destination) {
    unsigned char in[kInflateBufferSize];
    unsigned char out[kInflateBufferSize];
    z_stream stream = {};
    int status = inflateInit(&stream);
    if (status != Z_OK)
        return status;

    bool writeFailed = false;
    bool readFailed = false;
    // Main loop: feed the input a buffer at a time until the stream ends, an
    // error shows or the source runs dry.
    for (;;) {
        if (stream.avail_in == 0) {
            const size_t got = std::fread(in, 1, sizeof in, source);
            if (got == 0) {
                readFailed = std::ferror(source) != 0;
                break;
            }
            stream.next_in = in;
            stream.avail_in = static_cast<uInt>(got);
        }
        stream.next_out = out;
        stream.avail_out = sizeof out;
        status = inflate(&stream, Z_NO_FLUSH);
        if (!WriteOut(out, stream, destination)) {
            writeFailed = true;
            break;
        }
        if (status != Z_OK)
            break;
    }

    // Finish loop: flush what inflate still holds once the source is dry.
    // With Z_FINISH zlib reports a stream that needs more input as
    // Z_BUF_ERROR, so a stream cut short (even in its trailer) ends as a
    // failure. The same status with a full output buffer only means "more
    // to come" and goes round again.
    if (!writeFailed && !readFailed && status == Z_OK) {
        for (;;) {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            status = inflate(&stream, Z_FINISH);
            const bool wrote = stream.avail_out != sizeof out;
            if (!WriteOut(out, stream, destination)) {
                writeFailed = true;
                break;
            }
            const bool more = status == Z_OK || (status == Z_BUF_ERROR && stream.avail_out == 0);
            if (!wrote || !more)
                break;
        }
    }
    inflateEnd(&stream);

    if (writeFailed)
        return -1;
    if (readFailed)
        return Z_ERRNO;
    // Only the end of the stream is success: a Z_OK here means the data
    // stopped before its end.
    return status == Z_STREAM_END ? 0 : (status == Z_OK ? Z_BUF_ERROR : status);
}

int inflateFile(const std::string& sourcePath, const std::string& destinationPath) {
    const StreamFile source(sourcePath, "rb");
    if (!source.get())
        return Z_ERRNO;
    const StreamFile destination(destinationPath, "wb");
    if (!destination.get())
        return Z_ERRNO;
    int result = inflateFile(source.get(), destination.get());
    // Buffered bytes that cannot be stored count as a short write too.
    if (std::fflush(destination.get()) != 0 && result == 0)
        result = -1;
    return result;
}

}  // namespace vexa
