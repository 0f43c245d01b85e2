// Fetching from the content server: XML files with validation, the version
// comment of a server file and the version-number file, on top of the
// cancellable WinINet layer of framework/InternetFetch.h. Every routine can
// be stopped from another thread through the CFetchControl it is given.
#pragma once

#include "framework/InternetFetch.h"

#include <functional>
#include <string>

class TiXmlDocument;

namespace vexa {

// Decides whether the bytes of a downloaded XML file may replace the local
// copy (the XML gate, the reader's root element, and whatever else the
// caller checks).
using XmlValidator = std::function<bool(const std::string& bytes)>;

// Downloads http://address+path and, once `validate` accepts its bytes,
// makes exactly those bytes the new localFile (written to localFile + ".tmp"
// and moved into place). Up to 5 attempts; an answer over the XML size cap,
// cut short, or refused by `validate` counts as invalid, and after the fifth
// invalid file the user is told. localFile is never touched otherwise.
bool DownloadXml(CFetchControl& control, const std::string& address, const std::string& path,
                 const std::wstring& localFile, const XmlValidator& validate);

// One attempt of the above for a whole URL, with the session's limits:
// once `validate` accepts the body, exactly those bytes become localFile.
// A body that `validate` refuses is kept in localFile + ".tmp" (for a look
// at what the server sent) and localFile stays as it was; a body over the
// XML size cap or cut short is not kept at all.
bool DownloadXmlOnce(CFetchControl& control, const std::string& url, const FetchLimits& limits,
                     const std::wstring& localFile, const XmlValidator& validate);

// Reads the version comment from the first 300 bytes of http://address+path.
bool GetRemoteVersion(CFetchControl& control, const std::string& address, const std::string& path,
                      std::string& version);

// The same for a whole URL, with the session's limits. When `date` is given
// it receives the answer's Date header (its fields as sent, in GMT) and
// *hasDate tells whether there was one; both are set on every answer with
// status 200, also when no version comment follows.
bool GetUrlVersion(CFetchControl& control, const std::string& url, const FetchLimits& limits,
                   std::string& version, SYSTEMTIME* date = nullptr, bool* hasDate = nullptr);

// Reads the version range ("VL:" low, "VH:" high) from the server's
// version-number file, asking caches along the way not to answer.
bool GetVersionNumber(CFetchControl& control, const std::string& address, std::string& low, std::string& high);

}  // namespace vexa
