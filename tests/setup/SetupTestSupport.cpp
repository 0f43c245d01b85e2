// Payloads, folder listings and file times for the installer tests.
#include "tests/setup/SetupTestSupport.h"

#include "framework/Handles.h"
#include "setup/Registration.h"
#include "tests/support/Processes.h"
#include "tests/support/Pump.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace vexa::test {

// Returns the zlib stream packed at the strongest level, or an empty vector if compress2 fails.
// The buffer starts at compressBound, the worst case for this input, and is then cut to the size
// zlib reports.
std::vector<unsigned char> Compress(const std::vector<unsigned char>& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<unsigned char> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// Inflates into a 64 KiB buffer again and again, appending whatever each pass produced. Only a
// stream that reaches Z_STREAM_END is returned; a cut-off or corrupt stream stops the loop with
// another status and gives an empty vector.
std::vector<unsigned char> Decompress(const unsigned char* data, size_t size) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return {};
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    std::vector<unsigned char> out;
    unsigned char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof(buffer);
        status = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof(buffer) - stream.avail_out));
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : std::vector<unsigned char>();
}

// Bytes follow from index and seed alone. For seed 1, byte 0 is 7 and byte 256 is (7943 ^ 1) mod
// 256 = 6, so the `i >> 8` term shifts the pattern in each 256-byte block. Creation, access and
// write times lie one hour apart, and each seed step adds 86400 seconds.
PayloadFile MakePayloadFile(const std::string& name, size_t size, unsigned seed) {
    PayloadFile file;
    file.name = name;
    file.bytes.resize(size);
    for (size_t i = 0; i < size; ++i)
        file.bytes[i] = static_cast<unsigned char>((i * 31 + seed * 7) ^ (i >> 8));
    // 2001-09-09 plus a few days per seed, in whole seconds.
    file.creationTime = UnixTimeToFileTime(1000000000 + seed * 86400);
    file.lastAccessTime = UnixTimeToFileTime(1000003600 + seed * 86400);
    file.lastWriteTime = UnixTimeToFileTime(1000007200 + seed * 86400);
    return file;
}

// `folder` must end in a backslash, since `*` is appended directly. A missing folder gives an
// empty list. Names come back sorted, without "." and "..", so tests can compare whole vectors.
std::vector<std::wstring> ListFolder(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> ReadAll(const std::wstring& path) {
    // Sharing read and write lets this read a file that another handle holds open for writing.
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    std::vector<unsigned char> bytes;
    if (!file) return bytes;
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file.get(), &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // If the read fails the result is empty. Otherwise it is cut to the bytes actually read, and a
    // missing file also gives an empty vector.
    if (!bytes.empty() && !::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        bytes.clear();
    bytes.resize(read);
    return bytes;
}

bool ReadFileTimes(const std::wstring& path, FileTimes& times) {
    // Opening with only FILE_READ_ATTRIBUTES is enough for GetFileTime.
    UniqueFile file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    FILETIME c{}, a{}, w{};
    if (!file || !::GetFileTime(file.get(), &c, &a, &w)) return false;
    // Each FILETIME becomes one 64-bit count of 100 ns ticks, stored in the order creation,
    // access, write.
    auto join = [](const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
    times = {join(c), join(a), join(w)};
    return true;
}

// The system text is returned unchanged, with any trailing line break. A code the system has no
// text for yields an empty string, which is why callers assert it is non-empty.
std::wstring SystemText(HRESULT status) {
    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text = length && message ? std::wstring(message, length) : std::wstring();
    if (message) ::LocalFree(message);
    return text;
}

namespace {

// Laid out like the native partial value information: title index, type, data length, then up to
// 256 data bytes.
struct KeyValuePartial {
    ULONG titleIndex;
    ULONG type;
    ULONG dataLength;
    UCHAR data[256];
};
// Laid out like a native counted string: the lengths are in bytes, and the buffer needs no
// terminating zero.
struct CountedName {
    USHORT length;
    USHORT maximumLength;
    const wchar_t* buffer;
};
using QueryValueFn = LONG(WINAPI*)(HANDLE, const CountedName*, int, void*, ULONG, ULONG*);

}  // namespace

// Reads through the native call so the data comes back exactly as stored, with no terminator
// added. Any nonzero status, including data too large for the buffer, makes this return false.
bool ReadRawValue(HKEY key, const wchar_t* name, DWORD& type, std::vector<unsigned char>& bytes) {
    auto query = reinterpret_cast<QueryValueFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryValueKey")));
    if (!query) return false;
    const USHORT length = static_cast<USHORT>(wcslen(name) * sizeof(wchar_t));
    const CountedName counted{length, length, name};
    KeyValuePartial info{};
    ULONG size = 0;
    constexpr int kKeyValuePartialInformation = 2;
    if (query(key, &counted, kKeyValuePartialInformation, &info, sizeof(info), &size) != 0) return false;
    type = info.type;
    bytes.assign(info.data, info.data + info.dataLength);
    return true;
}

testing::AssertionResult SchemeValuesWritten() {
    DWORD type = 0;
    std::vector<unsigned char> raw;
    // The class id as 38 characters without a terminating zero.
    UniqueKey classes;
    if (::RegOpenKeyExW(HKEY_CLASSES_ROOT, kSchemeClassKey, 0, KEY_READ, classes.put()) != ERROR_SUCCESS)
        return testing::AssertionFailure() << "no class key";
    if (!ReadRawValue(classes.get(), kSchemeFilterValue, type, raw))
        return testing::AssertionFailure() << "no filter value";
    // The filter value must be REG_SZ and exactly 76 bytes long.
    if (type != REG_SZ || raw.size() != 38 * sizeof(wchar_t) ||
        std::wstring(reinterpret_cast<const wchar_t*>(raw.data()), 38) != L"{839BF696-ED63-4ce3-B8B9-8AF33ADCCF43}")
        return testing::AssertionFailure() << "filter value of type " << type << " and " << raw.size() << " bytes";

    UniqueKey player;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSchemePlayerKey, 0, KEY_READ, player.put()) != ERROR_SUCCESS)
        return testing::AssertionFailure() << "no player key";
    if (!ReadRawValue(player.get(), kSchemeRuntimeValue, type, raw))
        return testing::AssertionFailure() << "no runtime value";
    DWORD runtime = 0;
    // Copied only when the size matches, so a shorter value is never read past its end.
    if (raw.size() == sizeof(runtime)) std::memcpy(&runtime, raw.data(), sizeof(runtime));
    if (type != REG_DWORD || raw.size() != sizeof(runtime) || runtime != 7)
        return testing::AssertionFailure() << "runtime value of type " << type << ", " << raw.size()
                                           << " bytes, " << runtime;
    return testing::AssertionSuccess();
}

// Results are ignored, so keys that are already gone are fine. Keys that still have subkeys are
// not removed by this call.
void RemoveSchemeValues() {
    ::RegDeleteKeyW(HKEY_CLASSES_ROOT, kSchemeClassKey);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSchemePlayerKey);
}

// An Abort, Retry and Ignore button set together with non-empty text picks out the copy question
// from the OK-only boxes that the same process shows.
HWND WaitForCopyQuestion(DWORD pid, DWORD timeoutMs) {
    return WaitForMessageBox(pid, timeoutMs, [](HWND box) {
        return ::GetDlgItem(box, IDABORT) && ::GetDlgItem(box, IDRETRY) && ::GetDlgItem(box, IDIGNORE) &&
               !MessageBoxText(box).empty();
    });
}

}  // namespace vexa::test
