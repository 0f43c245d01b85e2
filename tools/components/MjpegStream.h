// Motion JPEG over HTTP: the boundary named by a multipart/x-mixed-replace
// Content-Type, and a push parser that splits the response body into its
// parts as the bytes arrive, one JPEG frame per part. Portable: no Windows
// header; the bytes come from any reader in reads of any size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexa::component {

// Limits of the stream. A frame (one part's body) is at most the splitter's
// cap, kMaxMjpegFrame unless told otherwise; the first delimiter must begin
// within kMaxMjpegPreamble bytes of the body; a part's header block (its
// lines, line ends and the blank line) is at most kMaxPartHeaderBlock bytes
// and kMaxPartHeaders lines.
constexpr size_t kMaxMjpegFrame = 4 * 1024 * 1024;
constexpr size_t kMaxMjpegPreamble = 64 * 1024;
constexpr size_t kMaxPartHeaderBlock = 8 * 1024;
constexpr size_t kMaxPartHeaders = 64;
// A boundary is 1 to 70 characters; a delimiter line may carry up to
// kMaxTransportPadding blanks between the boundary and its line end.
constexpr size_t kMaxBoundary = 70;
constexpr size_t kMaxTransportPadding = 64;
// Between a part taken by its Content-Length and the next delimiter, up to
// this many CR and LF bytes, in any mix (none at all included).
constexpr size_t kMaxDelimiterGap = 8;
// What a splitter holds beyond its frame cap, at most: the tail of a body
// that may still turn out to be the next delimiter, the current header line
// and the Content-Type value kept from it.
constexpr size_t kMultipartSlack = 256;
constexpr size_t kMultipartOverhead = kMultipartSlack + 2 * kMaxPartHeaderBlock;

// The boundary of a Content-Type value "multipart/x-mixed-replace;
// boundary=...": the type and parameter names match without regard to case,
// blanks around ';' and '=' are allowed, and the value may be a token or a
// quoted string (backslash escapes undone). Other parameters are skipped.
// False for another media type, a missing, empty or repeated boundary
// parameter, a malformed parameter list, and a boundary over kMaxBoundary
// bytes, with a byte outside printable ASCII or ending in a blank.
// The value is kept as sent: a boundary that itself begins with "--" (as
// some servers send it) stays so, and the splitter takes either spelling on
// the wire (see CMultipartSplitter).
bool BoundaryFromContentType(const std::string& contentType, std::string& boundary);

// Whether a part's Content-Type value names a JPEG picture: "image/jpeg",
// or the "image/jpg" some cameras send, without regard to case, parameters
// after ';' ignored.
bool IsJpegContentType(const std::string& contentType);

// One part of the stream.
struct MultipartPart {
    std::string contentType;        // as sent, blanks trimmed; empty when absent
    bool hasContentLength = false;
    size_t contentLength = 0;       // equals body.size() when present
    std::vector<unsigned char> body;
};

enum class MultipartState {
    Running,  // more bytes are welcome
    Ended,    // the closing delimiter came; bytes after it are ignored
    Failed,   // Error() tells why; nothing more is taken
};

enum class MultipartError {
    None,
    BadBoundary,       // the boundary given is empty, too long or has a line end
    NoDelimiter,       // no delimiter began within kMaxMjpegPreamble bytes
    BadDelimiter,      // a part taken by length is not followed by a delimiter
    HeaderTooLong,     // a header block over kMaxPartHeaderBlock bytes
    TooManyHeaders,    // more than kMaxPartHeaders header lines
    BadHeader,         // a header line without a name and ':' (or a folded one)
    BadContentLength,  // not plain decimal digits, or two different values
    PartTooLarge,      // a part over the frame cap, by its length or its bytes
    NotJpeg,           // a Content-Type other than JPEG, or no SOI marker FF D8
    Truncated,         // Finish() before the closing delimiter
    Stopped,           // the sink asked to stop
    OutOfMemory,
};

// A short English text for the debugger output.
const char* MultipartErrorText(MultipartError error);

// Splits a multipart body into parts. Feed() takes the bytes in reads of
// any size (a delimiter or a header may be split across reads) and hands
// each part to the sink as soon as it is complete; the parts and the final
// state do not depend on how the bytes were split into reads.
//
//  - Bytes before the first delimiter line are skipped; that line must
//    begin at the start of the body or of a line, within kMaxMjpegPreamble.
//  - A delimiter line is "--" + boundary, then up to kMaxTransportPadding
//    blanks and CR LF or a bare LF; "--" + boundary + "--" closes the stream.
//    A boundary that begins with "--" may also appear on the wire without
//    the extra "--": the first delimiter decides which spelling the stream
//    uses, and every later one must use it too.
//  - Header lines end in CR LF or a bare LF; a blank line ends the block.
//    Content-Type and Content-Length are read, other headers are skipped.
//  - A part with a Content-Length is taken by its length and handed over at
//    once (a live stream's frame is not held back until the next one
//    begins); up to kMaxDelimiterGap CR and LF bytes may follow (none
//    included), then the delimiter must. A part without one runs to the
//    next delimiter line, whose preceding CR LF or LF is not part of the
//    body; it is handed over once that line is complete, which a server
//    that writes the delimiter before each frame sends with the next frame.
//  - Every frame is checked to be a JPEG here, so a stream of something else
//    ends at its first part instead of after megabytes of it: a Content-Type
//    other than IsJpegContentType, or a body that does not begin with the SOI
//    marker FF D8 (seen at its second byte), ends the stream with NotJpeg.
//    Whether the rest of the picture decodes is the decoder's concern.
//  - A part over the cap fails as soon as that is certain: at its
//    Content-Length, or once its bytes exceed the cap by more than a
//    delimiter could take back.
//
// Errors are final. The splitter holds at most cap + kMultipartOverhead
// bytes (BufferCapacity()), whatever the size of the reads.
class CMultipartSplitter {
public:
    class Sink {
    public:
        // A complete part. Its body may be moved out. False stops the
        // stream (Error() becomes Stopped). Must not call back into Feed().
        virtual bool OnPart(MultipartPart& part) = 0;

    protected:
        ~Sink() = default;
    };

    // `boundary` as BoundaryFromContentType gives it; `maxFrame` caps a
    // part's body.
    CMultipartSplitter(const std::string& boundary, Sink& sink, size_t maxFrame = kMaxMjpegFrame);
    CMultipartSplitter(const CMultipartSplitter&) = delete;
    CMultipartSplitter& operator=(const CMultipartSplitter&) = delete;

    // Takes the next bytes; true while the stream is still running. A
    // failed allocation, the sink's included, ends the stream with
    // OutOfMemory; anything else the sink throws passes through.
    bool Feed(const char* data, size_t size);
    // The connection ended: a stream still running fails with Truncated (a
    // part without a Content-Length whose delimiter never came is dropped).
    void Finish();

    MultipartState State() const noexcept { return m_state; }
    MultipartError Error() const noexcept { return m_error; }
    size_t MaxFrame() const noexcept { return m_maxFrame; }
    // The bytes of memory the splitter's buffers hold.
    size_t BufferCapacity() const noexcept {
        return m_part.body.capacity() + m_line.capacity() + m_part.contentType.capacity();
    }

private:
    enum class Phase { Preamble, Gap, Headers, LengthBody, ScanBody };
    enum class LineKind { NeedMore, Other, Open, Close };

    LineKind ClassifyLine(const unsigned char* line, size_t size);
    size_t FeedPreamble(const unsigned char* data, size_t size);
    size_t FeedGap(const unsigned char* data, size_t size);
    size_t FeedHeaders(const unsigned char* data, size_t size);
    size_t FeedLengthBody(const unsigned char* data, size_t size);
    size_t FeedScanBody(const unsigned char* data, size_t size);

    void StartHeaders();
    bool HeaderLine(const std::string& line);
    void StartBody();
    void GrowBody(size_t needed);
    bool CheckJpegStart();
    void Deliver(bool closing);
    void Fail(MultipartError error);

    Sink& m_sink;
    size_t m_maxFrame;
    // The delimiters that may open a line: "--" + boundary, and for a
    // boundary beginning with "--" the boundary alone, until the first
    // delimiter settles which one the stream uses.
    std::vector<std::string> m_delimiters;
    MultipartState m_state = MultipartState::Running;
    MultipartError m_error = MultipartError::None;
    Phase m_phase = Phase::Preamble;

    // The current line of the preamble, the gap or the header block.
    std::string m_line;
    bool m_skipLine = false;      // preamble: the rest of this line is no delimiter
    size_t m_consumed = 0;        // preamble: bytes before the current line
    size_t m_gap = 0;             // gap: CR and LF bytes so far
    size_t m_headerBytes = 0;     // header block so far
    size_t m_headerLines = 0;

    // The part being read; in ScanBody its body may end in a line that is
    // still being read and may prove to be the next delimiter.
    MultipartPart m_part;
    bool m_jpegChecked = false;
    size_t m_lineStart = 0;       // ScanBody: start of the body's last line (0: none)
    bool m_lineCandidate = false; // ScanBody: that line may still be a delimiter
};

}  // namespace vexa::component
