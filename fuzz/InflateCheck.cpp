// The installer's inflateFile on arbitrary bytes, through files as the
// installer uses it: its result and output must match a one-shot inflate of
// the same bytes in memory, and a destination that refuses every write must
// fail whenever there is something to write.
#include "fuzz/FuzzCheck.h"
#include "setup/Inflate.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vexa::fuzz {
namespace {

// A file for the life of the object.
class WorkFile {
public:
    explicit WorkFile(const std::string& name) : m_path(WorkPath(name)) {}
    ~WorkFile() { std::remove(m_path.c_str()); }
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

class OpenFile {
public:
    OpenFile(const std::string& path, const char* mode) : m_file(std::fopen(path.c_str(), mode)) {}
    ~OpenFile() {
        if (m_file) std::fclose(m_file);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    std::FILE* get() const { return m_file; }

private:
    std::FILE* m_file;
};

bool WriteAll(const std::string& path, const unsigned char* data, size_t size) {
    OpenFile file(path, "wb");
    return file.get() && std::fwrite(data, 1, size, file.get()) == size && std::fflush(file.get()) == 0;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What inflateFile should report for these bytes, and what it should write.
int InflateInMemory(const unsigned char* data, size_t size, std::string& out) {
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK) return Z_MEM_ERROR;
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = static_cast<uInt>(size);
    int status;
    do {
        unsigned char buffer[65536];
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
    } while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
    inflateEnd(&stream);
    if (status == Z_STREAM_END) return 0;
    // Running out of input before the end, trailer included, is a stream cut short.
    if (status == Z_OK || status == Z_BUF_ERROR) return Z_BUF_ERROR;
    return status;
}

}  // namespace

std::string CheckInflate(const unsigned char* data, size_t size) {
    std::string expected;
    const int expectedResult = InflateInMemory(data, size, expected);
    if (expectedResult == Z_MEM_ERROR) return {};

    const WorkFile source("inflate-source.z");
    const WorkFile destination("inflate-output.bin");
    if (!WriteAll(source.path(), data, size)) return "the source file could not be written";

    const int result = inflateFile(source.path(), destination.path());
    if (result != expectedResult)
        return "inflateFile returned " + std::to_string(result) + " where " + std::to_string(expectedResult) +
               " was expected";
    if (result == 0 && ReadAll(destination.path()) != expected) return "inflateFile wrote other bytes than zlib gives";

    // A destination opened for reading takes no byte.
    OpenFile in(source.path(), "rb");
    OpenFile readOnly(source.path(), "rb");
    if (!in.get() || !readOnly.get()) return "the source file could not be opened";
    const int refused = inflateFile(in.get(), readOnly.get());
    if (expected.empty() ? refused != expectedResult : refused != -1)
        return "inflateFile returned " + std::to_string(refused) + " on a destination that takes nothing";
    return {};
}

}  // namespace vexa::fuzz
