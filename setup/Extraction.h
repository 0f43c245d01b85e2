// The installer's extraction worker: unpacks the payload into the temporary
// folder, copies each file into the target folder, and reports its progress
// and status on the installer dialog. Rolls back its temporary files when it
// fails or is cancelled; ends by posting the OK command to the dialog.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace vexa {

struct ExtractionJob {
    HWND dialog = nullptr;          // owner of the controls and message boxes
    HANDLE cancelEvent = nullptr;   // manual-reset; signalled when the dialog closes
    HMODULE resourceModule = nullptr;  // holds the "SETUP" resource (null: this program)
    // When not empty, used instead of the "SETUP" resource (one zlib stream).
    std::vector<unsigned char> packedPayload;
    // With its trailing backslash. Empty (the system gave none): the worker
    // stops with the temporary-file message before writing anything.
    std::wstring tempFolder;
    std::wstring targetFolder;  // with its trailing backslash
    // Set only when every step succeeded, before the OK command is posted.
    std::wstring controlPath;
    std::wstring filterPath;
    // Set after the two paths, so the dialog reads them only when complete.
    std::atomic<bool> finished{false};
};

// The worker's body; runs on the worker thread and returns 0. Reaches the
// dialog only through its controls' messages, message boxes it owns and the
// final posted command.
DWORD RunExtraction(ExtractionJob& job);

// The user's temporary folder with its trailing backslash; empty when the
// system gives none.
std::wstring DefaultTempFolder();

}  // namespace vexa
