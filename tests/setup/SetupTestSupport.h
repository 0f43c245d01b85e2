// Helpers of the installer tests: payloads, folders and the installed state
// (files, class registrations and scheme values).
#pragma once

#include "setup/Payload.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace vexa::test {

// One zlib stream of `bytes`.
std::vector<unsigned char> Compress(const std::vector<unsigned char>& bytes);
// The whole inflated stream; empty when it is not one complete stream.
std::vector<unsigned char> Decompress(const unsigned char* data, size_t size);
// A file of `size` bytes with distinct contents and times.
PayloadFile MakePayloadFile(const std::string& name, size_t size, unsigned seed);

// Names in `folder` (files and folders, without "." and ".."), sorted.
std::vector<std::wstring> ListFolder(const std::wstring& folder);
std::vector<unsigned char> ReadAll(const std::wstring& path);

struct FileTimes {
    uint64_t creation = 0, access = 0, write = 0;
};
bool ReadFileTimes(const std::wstring& path, FileTimes& times);
// The system's text for `status`; empty when it has none.
std::wstring SystemText(HRESULT status);

// A value's type and bytes exactly as stored (the registry functions of
// advapi32 may add a terminating zero to a string that has none).
bool ReadRawValue(HKEY key, const wchar_t* name, DWORD& type, std::vector<unsigned char>& bytes);
// Both scheme values, each with its exact type and bytes.
testing::AssertionResult SchemeValuesWritten();
void RemoveSchemeValues();

// The visible Abort/Retry/Ignore question of the copy step shown by process
// `pid`; null when none came in time. Pumps this thread's messages.
HWND WaitForCopyQuestion(DWORD pid, DWORD timeoutMs);

}  // namespace vexa::test
