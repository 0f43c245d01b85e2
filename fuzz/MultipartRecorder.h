// A sink that records what the multipart splitter hands over, for the
// splitter's fuzz check and its unit tests. Portable: no Windows header.
#pragma once

#include "tools/components/MjpegStream.h"

#include <string>
#include <utility>
#include <vector>

namespace vexa::fuzz {

// One part as it was handed over.
struct SeenPart {
    std::string contentType;
    bool hasContentLength = false;
    size_t contentLength = 0;
    std::string body;

    bool operator==(const SeenPart& other) const {
        return contentType == other.contentType && hasContentLength == other.hasContentLength &&
               contentLength == other.contentLength && body == other.body;
    }
};

// Appends every part to `parts` and asks the splitter to stop once
// `stopAfter` parts have come. It moves each body out, as a caller would
// take it: the splitter must not mind.
class CPartRecorder final : public component::CMultipartSplitter::Sink {
public:
    CPartRecorder(std::vector<SeenPart>& parts, size_t stopAfter) : m_parts(parts), m_stopAfter(stopAfter) {}

    bool OnPart(component::MultipartPart& part) override {
        SeenPart seen;
        seen.contentType = part.contentType;
        seen.hasContentLength = part.hasContentLength;
        seen.contentLength = part.contentLength;
        const std::vector<unsigned char> taken = std::move(part.body);
        seen.body.assign(taken.begin(), taken.end());
        m_parts.push_back(std::move(seen));
        return m_parts.size() < m_stopAfter;
    }

private:
    std::vector<SeenPart>& m_parts;
    size_t m_stopAfter;
};

}  // namespace vexa::fuzz
