// The Motion JPEG stream's splitter on arbitrary bytes. The input is three
// fields: a Content-Type value (its boundary, or the field itself taken as
// the boundary when it names none), control bytes (the first picks the
// frame cap, the rest the sizes of the reads) and the response body. The
// body is fed whole, byte by byte and in the reads the control bytes give:
// the same parts and the same end must come out every time, every part a
// JPEG start within the cap and found in the body in order, and the
// splitter's buffers within the cap and its overhead after every read.
#include "fuzz/FuzzCheck.h"
#include "fuzz/MultipartRecorder.h"
#include "tools/components/MjpegStream.h"

#include <algorithm>

namespace vexa::fuzz {
namespace {

using component::CMultipartSplitter;
using component::MultipartError;
using component::MultipartState;

using Seen = SeenPart;

struct Outcome {
    std::vector<Seen> parts;
    MultipartState state = MultipartState::Running;
    MultipartError error = MultipartError::None;
    std::string complaint;
};

// Feeds `body` in reads of the sizes `sizes` gives in turn (0: all at once).
Outcome Run(const std::string& boundary, size_t cap, const std::string& body, const std::string& sizes,
            size_t stopAfter = static_cast<size_t>(-1)) {
    Outcome outcome;
    CPartRecorder recorder(outcome.parts, stopAfter);
    CMultipartSplitter splitter(boundary, recorder, cap);
    size_t at = 0;
    size_t turn = 0;
    while (at < body.size()) {
        size_t read = body.size() - at;
        if (!sizes.empty()) {
            const auto next = static_cast<unsigned char>(sizes[turn++ % sizes.size()]);
            read = std::min(read, static_cast<size_t>(next) + 1);
        }
        const bool running = splitter.Feed(body.data() + at, read);
        at += read;
        if (running != (splitter.State() == MultipartState::Running))
            outcome.complaint = "Feed's result differs from the state";
        if (splitter.BufferCapacity() > cap + component::kMultipartOverhead)
            outcome.complaint = "the splitter holds " + std::to_string(splitter.BufferCapacity()) + " bytes";
        if (!running) {
            // Nothing more is taken once the stream is over.
            const size_t after = outcome.parts.size();
            if (splitter.Feed(body.data(), body.size()) || outcome.parts.size() != after)
                outcome.complaint = "bytes were taken after the end";
            break;
        }
    }
    splitter.Finish();
    outcome.state = splitter.State();
    outcome.error = splitter.Error();
    if (outcome.state == MultipartState::Running) outcome.complaint = "still running after Finish";
    if ((outcome.state == MultipartState::Failed) == (outcome.error == MultipartError::None))
        outcome.complaint = "the error does not match the state";
    return outcome;
}

std::string Compare(const Outcome& expected, const Outcome& got, const char* how) {
    if (!got.complaint.empty()) return std::string(how) + ": " + got.complaint;
    if (got.parts.size() != expected.parts.size())
        return std::string(how) + ": " + std::to_string(got.parts.size()) + " parts where " +
               std::to_string(expected.parts.size()) + " came in one read";
    if (!(got.parts == expected.parts)) return std::string(how) + ": other parts than in one read";
    if (got.state != expected.state || got.error != expected.error)
        return std::string(how) + ": ends with " + component::MultipartErrorText(got.error) + " where one read gives " +
               component::MultipartErrorText(expected.error);
    return {};
}

std::string CheckParts(const Outcome& outcome, size_t cap, const std::string& body) {
    size_t from = 0;
    for (const Seen& part : outcome.parts) {
        if (part.body.size() > cap) return "a part over the cap";
        if (part.body.size() < 2 || part.body[0] != '\xFF' || part.body[1] != '\xD8') return "a part without SOI";
        if (part.hasContentLength && part.contentLength != part.body.size())
            return "a part's body differs from its Content-Length";
        if (!part.contentType.empty() && !component::IsJpegContentType(part.contentType))
            return "a part of type " + part.contentType;
        const size_t found = body.find(part.body, from);
        if (found == std::string::npos) return "a part's body is not in the stream after the previous one";
        from = found + part.body.size();
    }
    return {};
}

// A boundary the parser gives must carry a frame through the splitter.
std::string CheckBoundary(const std::string& boundary) {
    if (boundary.empty() || boundary.size() > component::kMaxBoundary || boundary.back() == ' ')
        return "BoundaryFromContentType gave a boundary of " + std::to_string(boundary.size()) + " bytes";
    for (const char c : boundary)
        if (c < 0x20 || c > 0x7E) return "BoundaryFromContentType gave a boundary with a control byte";
    const std::string frame = "\xFF\xD8 frame \xFF\xD9";
    const std::string body =
        "--" + boundary + "\r\nContent-Type: image/jpeg\r\n\r\n" + frame + "\r\n--" + boundary + "--\r\n";
    const Outcome outcome = Run(boundary, component::kMaxMjpegFrame, body, "");
    if (!outcome.complaint.empty()) return outcome.complaint;
    if (outcome.parts.size() != 1 || outcome.parts[0].body != frame || outcome.state != MultipartState::Ended)
        return "a frame framed by the boundary \"" + boundary + "\" does not come through";
    return {};
}

}  // namespace

std::string CheckMjpegStream(const unsigned char* data, size_t size) {
    const auto f = SplitFields(std::string(reinterpret_cast<const char*>(data), size), 3);
    const std::string& contentType = f[0];
    const std::string& control = f[1];
    const std::string& body = f[2];

    std::string boundary;
    if (component::BoundaryFromContentType(contentType, boundary)) {
        const std::string complaint = CheckBoundary(boundary);
        if (!complaint.empty()) return complaint;
    } else {
        boundary = contentType;
    }

    static const size_t caps[] = {1, 64, 1024, component::kMaxMjpegFrame};
    const size_t cap = caps[control.empty() ? 0 : static_cast<unsigned char>(control[0]) % 4];
    const std::string sizes = control.size() > 1 ? control.substr(1) : std::string(1, '\x06');

    const Outcome whole = Run(boundary, cap, body, "");
    if (!whole.complaint.empty()) return "one read: " + whole.complaint;
    const bool usable = !boundary.empty() && boundary.size() <= component::kMaxBoundary &&
                        boundary.find_first_of("\r\n") == std::string::npos;
    if (!usable && (whole.error != MultipartError::BadBoundary || !whole.parts.empty()))
        return "an unusable boundary was taken";
    std::string complaint = CheckParts(whole, cap, body);
    if (!complaint.empty()) return complaint;

    complaint = Compare(whole, Run(boundary, cap, body, std::string(1, '\0')), "byte by byte");
    if (!complaint.empty()) return complaint;
    complaint = Compare(whole, Run(boundary, cap, body, sizes), "in the given reads");
    if (!complaint.empty()) return complaint;

    // A sink that stops at the first part gets that part and no other.
    if (!whole.parts.empty()) {
        const Outcome stopped = Run(boundary, cap, body, sizes, 1);
        if (stopped.parts.size() != 1 || !(stopped.parts[0] == whole.parts[0]) ||
            stopped.error != MultipartError::Stopped)
            return "a sink that stops still gets parts";
    }
    return {};
}

}  // namespace vexa::fuzz
