// Decodes JPEG frames with the system's imaging component into 32-bit BGRX
// pixels, top row first. One decoder belongs to one thread, which has
// entered COM (any apartment); it reuses its pixel buffers, so a stream of
// frames of one size allocates nothing after the first few.
#pragma once

#include "framework/ComPtr.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vexa::component {

// Frames are at most this many pixels on a side, and this many in all
// (1920 x 1200): a few dozen frames must fit a 32-bit process beside its host.
constexpr UINT kMaxFrameSide = 4096;
constexpr UINT kMaxFramePixels = 1920 * 1200;

struct VideoFrame {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> pixels;  // width * height, BGRX, top-down
    unsigned long long arrivalMs = 0;  // GetTickCount64 when its last byte came
};

// Recycles frames, so that their pixel vectors keep their memory: a decoder
// takes a frame from the pool and whoever shows it gives it back. Any thread.
class CFramePool {
public:
    explicit CFramePool(size_t keep) : m_keep(keep) {}
    std::unique_ptr<VideoFrame> Take();
    void Give(std::unique_ptr<VideoFrame> frame) noexcept;

private:
    const size_t m_keep;
    std::mutex m_lock;
    std::vector<std::unique_ptr<VideoFrame>> m_free;
};

class CJpegDecoder {
public:
    CJpegDecoder() = default;
    CJpegDecoder(const CJpegDecoder&) = delete;
    CJpegDecoder& operator=(const CJpegDecoder&) = delete;

    // Creates the imaging factory; false when the system has none.
    bool Create();
    // Decodes one JPEG picture into `frame` (its pixels resized as needed).
    // False for anything that is not a JPEG the system can decode, and for
    // a picture over kMaxFrameSide on a side or kMaxFramePixels in all.
    bool Decode(const unsigned char* data, size_t size, VideoFrame& frame);

private:
    ComPtr<IWICImagingFactory> m_factory;
};

}  // namespace vexa::component
