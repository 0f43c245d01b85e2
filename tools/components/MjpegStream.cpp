// The boundary of a multipart/x-mixed-replace response and the splitter of
// its body into JPEG frames. Every phase takes at most what decides its next
// step (one line, one piece of body), so the result never depends on how
// the bytes were split into reads.
#include "MjpegStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vexa::component {
namespace {

// The longest delimiter line: "--", the boundary, the padding, CR LF. A
// line one byte shorter is always decided.
constexpr size_t kMaxDelimiterLine = 2 + kMaxBoundary + kMaxTransportPadding + 2;
static_assert(kMaxDelimiterLine + 4 <= kMultipartSlack,
              "the slack must hold a delimiter line and the line end before it");

// No cap is larger, so a cap plus the slack never overflows.
constexpr size_t kLargestFrameCap = size_t(1) << 30;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const std::string& text, const char* lower) {
    const size_t size = std::strlen(lower);
    if (text.size() != size) return false;
    for (size_t i = 0; i < size; ++i)
        if (LowerAscii(text[i]) != lower[i]) return false;
    return true;
}

std::string TrimBlanks(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Plain decimal digits, nothing else; saturates past `limit` (the caller
// only needs to know that the value is over it).
bool ParseLength(const std::string& text, size_t limit, size_t& value) {
    if (text.empty()) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        if (value <= limit) value = value * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

}  // namespace

bool BoundaryFromContentType(const std::string& contentType, std::string& boundary) {
    const std::string& s = contentType;
    const size_t n = s.size();
    const size_t semicolon = s.find(';');
    if (!EqualsNoCase(TrimBlanks(s.substr(0, semicolon)), "multipart/x-mixed-replace")) return false;

    size_t i = semicolon;
    bool found = false;
    std::string value;
    while (i < n) {
        ++i;  // past ';'
        while (i < n && IsBlank(s[i])) ++i;
        if (i == n) break;         // a trailing ';'
        if (s[i] == ';') continue;  // an empty parameter
        const size_t nameStart = i;
        while (i < n && s[i] != '=' && s[i] != ';') ++i;
        if (i == n || s[i] != '=') return false;
        const std::string name = TrimBlanks(s.substr(nameStart, i - nameStart));
        if (name.empty()) return false;
        ++i;  // past '='
        while (i < n && IsBlank(s[i])) ++i;
        std::string parameter;
        if (i < n && s[i] == '"') {
            bool closed = false;
            for (++i; i < n;) {
                const char c = s[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (i == n) return false;
                    parameter += s[i++];
                } else {
                    parameter += c;
                }
            }
            if (!closed) return false;
            while (i < n && IsBlank(s[i])) ++i;
            if (i < n && s[i] != ';') return false;
        } else {
            const size_t start = i;
            while (i < n && s[i] != ';') ++i;
            parameter = TrimBlanks(s.substr(start, i - start));
            if (parameter.find('"') != std::string::npos) return false;
        }
        if (EqualsNoCase(name, "boundary")) {
            if (found) return false;  // two boundaries: which one would the server use?
            found = true;
            value = parameter;
        }
    }
    if (!found || value.empty() || value.size() > kMaxBoundary || value.back() == ' ') return false;
    for (const char c : value)
        if (c < 0x20 || c > 0x7E) return false;
    boundary = value;
    return true;
}

bool IsJpegContentType(const std::string& contentType) {
    const std::string type = TrimBlanks(contentType.substr(0, contentType.find(';')));
    return EqualsNoCase(type, "image/jpeg") || EqualsNoCase(type, "image/jpg");
}

const char* MultipartErrorText(MultipartError error) {
    switch (error) {
    case MultipartError::None: return "no error";
    case MultipartError::BadBoundary: return "the boundary is not usable";
    case MultipartError::NoDelimiter: return "no boundary at the start of the stream";
    case MultipartError::BadDelimiter: return "no boundary after a frame";
    case MultipartError::HeaderTooLong: return "a frame's headers are too long";
    case MultipartError::TooManyHeaders: return "a frame has too many headers";
    case MultipartError::BadHeader: return "a frame's header is malformed";
    case MultipartError::BadContentLength: return "a frame's Content-Length is malformed";
    case MultipartError::PartTooLarge: return "a frame is too large";
    case MultipartError::NotJpeg: return "a frame is not a JPEG picture";
    case MultipartError::Truncated: return "the stream ended before its last boundary";
    case MultipartError::Stopped: return "stopped";
    case MultipartError::OutOfMemory: return "out of memory";
    }
    return "unknown error";
}

CMultipartSplitter::CMultipartSplitter(const std::string& boundary, Sink& sink, size_t maxFrame)
    : m_sink(sink), m_maxFrame(std::min(maxFrame, kLargestFrameCap)) {
    if (boundary.empty() || boundary.size() > kMaxBoundary || boundary.find_first_of("\r\n") != std::string::npos) {
        Fail(MultipartError::BadBoundary);
        return;
    }
    m_delimiters.push_back("--" + boundary);
    if (boundary.size() > 2 && boundary.compare(0, 2, "--") == 0) m_delimiters.push_back(boundary);
    m_line.reserve(kMaxPartHeaderBlock);
}

bool CMultipartSplitter::Feed(const char* data, size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    try {
        while (size > 0 && m_state == MultipartState::Running) {
            size_t used = 0;
            switch (m_phase) {
            case Phase::Preamble: used = FeedPreamble(bytes, size); break;
            case Phase::Gap: used = FeedGap(bytes, size); break;
            case Phase::Headers: used = FeedHeaders(bytes, size); break;
            case Phase::LengthBody: used = FeedLengthBody(bytes, size); break;
            case Phase::ScanBody: used = FeedScanBody(bytes, size); break;
            }
            bytes += used;
            size -= used;
        }
    } catch (const std::bad_alloc&) {
        Fail(MultipartError::OutOfMemory);
    }
    return m_state == MultipartState::Running;
}

void CMultipartSplitter::Finish() {
    if (m_state == MultipartState::Running) Fail(MultipartError::Truncated);
}

// A line that begins with a delimiter: Open or Close once decided, Other as
// soon as it cannot be one, NeedMore while it still may. Once decided, the
// answer stands whatever bytes follow. The first delimiter settles which
// spelling the stream uses.
CMultipartSplitter::LineKind CMultipartSplitter::ClassifyLine(const unsigned char* line, size_t size) {
    for (size_t d = 0; d < m_delimiters.size(); ++d) {
        const std::string& delimiter = m_delimiters[d];
        LineKind kind = LineKind::Other;
        if (std::memcmp(line, delimiter.data(), std::min(size, delimiter.size())) != 0) {
            kind = LineKind::Other;
        } else if (size <= delimiter.size()) {
            kind = LineKind::NeedMore;
        } else {
            const unsigned char* rest = line + delimiter.size();
            const size_t left = size - delimiter.size();
            if (rest[0] == '-') {
                kind = left < 2 ? LineKind::NeedMore : rest[1] == '-' ? LineKind::Close : LineKind::Other;
            } else {
                size_t i = 0;
                while (i < left && (rest[i] == ' ' || rest[i] == '\t')) ++i;
                if (i > kMaxTransportPadding) kind = LineKind::Other;
                else if (i == left) kind = LineKind::NeedMore;
                else if (rest[i] == '\n') kind = LineKind::Open;
                else if (rest[i] != '\r') kind = LineKind::Other;
                else if (i + 1 == left) kind = LineKind::NeedMore;
                else kind = rest[i + 1] == '\n' ? LineKind::Open : LineKind::Other;
            }
        }
        // The RFC's spelling first: while it is undecided, so is the line.
        if (kind != LineKind::Other) {
            if (kind != LineKind::NeedMore && m_delimiters.size() > 1) {
                std::string chosen = m_delimiters[d];
                m_delimiters.assign(1, std::move(chosen));
            }
            return kind;
        }
    }
    return LineKind::Other;
}

size_t CMultipartSplitter::FeedPreamble(const unsigned char* data, size_t size) {
    if (m_skipLine) {
        const auto* lf = static_cast<const unsigned char*>(std::memchr(data, '\n', size));
        const size_t take = lf ? static_cast<size_t>(lf - data) + 1 : size;
        m_consumed += take;
        if (lf) m_skipLine = false;
        // The earliest a delimiter line can still begin.
        if ((m_skipLine ? m_consumed + 1 : m_consumed) > kMaxMjpegPreamble) Fail(MultipartError::NoDelimiter);
        return take;
    }
    const size_t limit = std::min(size, kMaxDelimiterLine + 1 - m_line.size());
    const auto* lf = static_cast<const unsigned char*>(std::memchr(data, '\n', limit));
    const size_t take = lf ? static_cast<size_t>(lf - data) + 1 : limit;
    m_line.append(reinterpret_cast<const char*>(data), take);
    switch (ClassifyLine(reinterpret_cast<const unsigned char*>(m_line.data()), m_line.size())) {
    case LineKind::NeedMore:
        return take;
    case LineKind::Other: {
        const bool ended = m_line.back() == '\n';
        m_consumed += m_line.size();
        m_line.clear();
        m_skipLine = !ended;
        if ((m_skipLine ? m_consumed + 1 : m_consumed) > kMaxMjpegPreamble) Fail(MultipartError::NoDelimiter);
        return take;
    }
    case LineKind::Open:
        StartHeaders();
        return take;
    case LineKind::Close:
        m_line.clear();
        m_state = MultipartState::Ended;
        return size;
    }
    return take;
}

size_t CMultipartSplitter::FeedGap(const unsigned char* data, size_t size) {
    if (m_line.empty() && (data[0] == '\r' || data[0] == '\n')) {
        if (++m_gap > kMaxDelimiterGap) Fail(MultipartError::BadDelimiter);
        return 1;
    }
    const size_t limit = std::min(size, kMaxDelimiterLine + 1 - m_line.size());
    const auto* lf = static_cast<const unsigned char*>(std::memchr(data, '\n', limit));
    const size_t take = lf ? static_cast<size_t>(lf - data) + 1 : limit;
    m_line.append(reinterpret_cast<const char*>(data), take);
    switch (ClassifyLine(reinterpret_cast<const unsigned char*>(m_line.data()), m_line.size())) {
    case LineKind::NeedMore:
        return take;
    case LineKind::Other:
        Fail(MultipartError::BadDelimiter);
        return take;
    case LineKind::Open:
        StartHeaders();
        return take;
    case LineKind::Close:
        m_line.clear();
        m_state = MultipartState::Ended;
        return size;
    }
    return take;
}

void CMultipartSplitter::StartHeaders() {
    m_line.clear();
    m_headerBytes = 0;
    m_headerLines = 0;
    m_part.contentType.clear();
    m_part.hasContentLength = false;
    m_part.contentLength = 0;
    m_phase = Phase::Headers;
}

size_t CMultipartSplitter::FeedHeaders(const unsigned char* data, size_t size) {
    const auto* lf = static_cast<const unsigned char*>(std::memchr(data, '\n', size));
    const size_t take = lf ? static_cast<size_t>(lf - data) + 1 : size;
    if (take > kMaxPartHeaderBlock - m_headerBytes) {
        Fail(MultipartError::HeaderTooLong);
        return take;
    }
    m_headerBytes += take;
    m_line.append(reinterpret_cast<const char*>(data), take);
    if (!lf) return take;

    m_line.pop_back();
    if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
    if (m_line.empty()) {
        StartBody();
    } else if (++m_headerLines > kMaxPartHeaders) {
        Fail(MultipartError::TooManyHeaders);
    } else if (HeaderLine(m_line)) {
        m_line.clear();
    }
    return take;
}

// One header line, its line end removed. False when it ends the stream.
bool CMultipartSplitter::HeaderLine(const std::string& line) {
    const size_t colon = line.find(':');
    // A folded line (one that begins with a blank) continues the previous
    // header; no camera folds, so it is taken for a malformed stream.
    if (IsBlank(line[0]) || colon == std::string::npos) {
        Fail(MultipartError::BadHeader);
        return false;
    }
    const std::string name = TrimBlanks(line.substr(0, colon));
    std::string value = TrimBlanks(line.substr(colon + 1));
    if (name.empty()) {
        Fail(MultipartError::BadHeader);
        return false;
    }
    if (EqualsNoCase(name, "content-type")) {
        if (!IsJpegContentType(value)) {
            Fail(MultipartError::NotJpeg);
            return false;
        }
        // Moved, not copied: the kept value takes no more room than itself.
        m_part.contentType = std::move(value);
    } else if (EqualsNoCase(name, "content-length")) {
        size_t length = 0;
        if (!ParseLength(value, m_maxFrame, length) ||
            (m_part.hasContentLength && length != m_part.contentLength)) {
            Fail(MultipartError::BadContentLength);
            return false;
        }
        if (length > m_maxFrame) {
            Fail(MultipartError::PartTooLarge);
            return false;
        }
        m_part.hasContentLength = true;
        m_part.contentLength = length;
    }
    return true;
}

void CMultipartSplitter::StartBody() {
    m_line.clear();
    m_part.body.clear();
    m_jpegChecked = false;
    if (m_part.hasContentLength) {
        // Fewer than two bytes cannot hold the SOI marker.
        if (m_part.contentLength < 2) {
            Fail(MultipartError::NotJpeg);
            return;
        }
        m_part.body.reserve(m_part.contentLength);
        m_phase = Phase::LengthBody;
    } else {
        m_lineStart = 0;
        m_lineCandidate = false;
        m_phase = Phase::ScanBody;
    }
}

// Room for `needed` bytes of body, grown geometrically but never past the
// cap and its slack (a vector's reserve takes exactly what it is asked).
void CMultipartSplitter::GrowBody(size_t needed) {
    std::vector<unsigned char>& body = m_part.body;
    if (body.capacity() >= needed) return;
    const size_t limit = m_maxFrame + kMultipartSlack;
    body.reserve(std::min(std::max({needed, body.capacity() * 2, size_t(4096)}), limit));
}

// The SOI marker, checked once the body has two bytes. False when it ends
// the stream.
bool CMultipartSplitter::CheckJpegStart() {
    const std::vector<unsigned char>& body = m_part.body;
    if (m_jpegChecked || body.size() < 2) return true;
    if (body[0] != 0xFF || body[1] != 0xD8) {
        Fail(MultipartError::NotJpeg);
        return false;
    }
    m_jpegChecked = true;
    return true;
}

size_t CMultipartSplitter::FeedLengthBody(const unsigned char* data, size_t size) {
    std::vector<unsigned char>& body = m_part.body;
    const size_t take = std::min(size, m_part.contentLength - body.size());
    body.insert(body.end(), data, data + take);
    if (!CheckJpegStart()) return take;
    if (body.size() == m_part.contentLength) {
        Deliver(false);
        m_gap = 0;
        m_line.clear();
        m_phase = Phase::Gap;
    }
    return take;
}

size_t CMultipartSplitter::FeedScanBody(const unsigned char* data, size_t size) {
    std::vector<unsigned char>& body = m_part.body;
    // Never past the cap and its slack: before that the part has failed.
    const size_t room = m_maxFrame + kMultipartSlack - body.size();
    const size_t limit = std::min(size, room);
    const auto* lf = static_cast<const unsigned char*>(std::memchr(data, '\n', limit));
    const size_t take = lf ? static_cast<size_t>(lf - data) + 1 : limit;
    GrowBody(body.size() + take);
    body.insert(body.end(), data, data + take);
    if (!CheckJpegStart()) return take;

    if (m_lineCandidate) {
        const LineKind kind = ClassifyLine(body.data() + m_lineStart, body.size() - m_lineStart);
        if (kind == LineKind::Open || kind == LineKind::Close) {
            // The CR LF (or LF) before the delimiter belongs to it.
            size_t end = m_lineStart - 1;
            if (end > 0 && body[end - 1] == '\r') --end;
            if (end > m_maxFrame) {
                Fail(MultipartError::PartTooLarge);
                return take;
            }
            body.resize(end);
            Deliver(kind == LineKind::Close);
            if (m_state == MultipartState::Running) StartHeaders();
            return kind == LineKind::Close ? size : take;
        }
        if (kind == LineKind::Other) m_lineCandidate = false;
    }
    if (body.back() == '\n') {
        m_lineStart = body.size();
        m_lineCandidate = true;
    }

    // The least this body can come to: up to the line that may still be a
    // delimiter, or else all of it but a CR that a line end may claim.
    size_t least = 0;
    if (m_lineCandidate) {
        least = m_lineStart - 1;
        if (least > 0 && body[least - 1] == '\r') --least;
    } else {
        least = body.size();
        if (body.back() == '\r') --least;
    }
    if (least > m_maxFrame) Fail(MultipartError::PartTooLarge);
    return take;
}

void CMultipartSplitter::Deliver(bool closing) {
    const bool more = m_sink.OnPart(m_part);
    m_part.contentType.clear();
    m_part.hasContentLength = false;
    m_part.contentLength = 0;
    m_part.body.clear();
    if (!more) Fail(MultipartError::Stopped);
    else if (closing) m_state = MultipartState::Ended;
}

void CMultipartSplitter::Fail(MultipartError error) {
    m_state = MultipartState::Failed;
    m_error = error;
    std::vector<unsigned char>().swap(m_part.body);
}

}  // namespace vexa::component
