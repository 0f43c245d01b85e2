// JPEG decoding through the system's imaging component.
#include "tools/components/JpegDecoder.h"

#include <limits>

namespace vexa::component {

std::unique_ptr<VideoFrame> CFramePool::Take() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_free.empty()) {
            std::unique_ptr<VideoFrame> frame = std::move(m_free.back());
            m_free.pop_back();
            return frame;
        }
    }
    return std::make_unique<VideoFrame>();
}

void CFramePool::Give(std::unique_ptr<VideoFrame> frame) noexcept {
    if (!frame) return;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_free.size() >= m_keep) return;  // dropped: its memory goes
    try {
        m_free.push_back(std::move(frame));
    } catch (...) {
    }
}

bool CJpegDecoder::Create() {
    if (m_factory) return true;
    return SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IWICImagingFactory, m_factory.put_void()));
}

bool CJpegDecoder::Decode(const unsigned char* data, size_t size, VideoFrame& frame) {
    if (!m_factory || !data || size == 0 || size > std::numeric_limits<DWORD>::max()) return false;
    ComPtr<IWICStream> stream;
    if (FAILED(m_factory->CreateStream(stream.put()))) return false;
    // The stream reads the caller's bytes in place.
    if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size)))) return false;
    // Only the JPEG decoder: a part that claims to be a JPEG but is some
    // other picture format is refused, not decoded by whatever matches.
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(m_factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.put()))) return false;
    if (FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand))) return false;
    ComPtr<IWICBitmapFrameDecode> source;
    if (FAILED(decoder->GetFrame(0, source.put()))) return false;
    UINT width = 0;
    UINT height = 0;
    if (FAILED(source->GetSize(&width, &height)) || width == 0 || height == 0 || width > kMaxFrameSide ||
        height > kMaxFrameSide || static_cast<unsigned long long>(width) * height > kMaxFramePixels)
        return false;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(m_factory->CreateFormatConverter(converter.put()))) return false;
    if (FAILED(converter->Initialize(source.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeCustom)))
        return false;
    try {
        frame.pixels.resize(static_cast<size_t>(width) * height);
    } catch (...) {
        return false;
    }
    const UINT stride = width * 4;
    const UINT bytes = stride * height;
    if (FAILED(converter->CopyPixels(nullptr, stride, bytes, reinterpret_cast<BYTE*>(frame.pixels.data()))))
        return false;
    frame.width = width;
    frame.height = height;
    return true;
}

}  // namespace vexa::component
