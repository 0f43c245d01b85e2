// The record of notices already shown ("rss\poped.xml"): the keys of the
// newest 51, newest first. Portable; the caller converts keys to the system
// code page and writes the printed record to disk.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class TiXmlDocument;

namespace vexa {

class CPopedXml {
public:
    // More than this many entries and the oldest goes before a new one.
    static constexpr size_t kLimit = 50;
    // An entry keeps at most this many characters (bytes) of its text.
    static constexpr size_t kEntryChars = 32;

    CPopedXml() = default;
    CPopedXml(const CPopedXml&) = delete;
    CPopedXml& operator=(const CPopedXml&) = delete;

    // Replaces the entries with those of the file (opened "rb") or bytes.
    bool LoadXml(const char* fileName);
    bool LoadXmlBytes(const std::string& bytes);

    // `key` in the system code page; an empty key is never found or added.
    bool Contains(const std::string& key) const;
    void Add(const std::string& key);
    void Clear();

    // The record as TinyXML prints it, declaration first; false (and no
    // text) when there is nothing to save, so the old file stays.
    bool Print(std::string& text) const;

    std::vector<std::string> Entries() const;
    std::string GetError() const;

private:
    // Takes the entries of a parsed record; the caller holds the lock.
    bool ReadDocument(const TiXmlDocument& document);

    mutable std::mutex m_lock;
    std::vector<std::string> m_entries;  // newest first
    std::string m_strError;
};

}  // namespace vexa
