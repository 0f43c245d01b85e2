// Test pictures and the streaming of a Motion JPEG feed.
#include "tests/support/MjpegFeed.h"

#include "framework/ComPtr.h"

#include <wincodec.h>

#include <algorithm>

namespace vexa::test {

std::string MakeTestJpeg(int width, int height, COLORREF colour, int marker) {
    if (width <= 0 || height <= 0) return std::string();
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  factory.put_void())))
        return std::string();
    ComPtr<IStream> stream;
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.put()))) return std::string();
    ComPtr<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.put())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)))
        return std::string();
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    if (FAILED(encoder->CreateNewFrame(frame.put(), options.put())) || FAILED(frame->Initialize(options.get())) ||
        FAILED(frame->SetSize(width, height)))
        return std::string();
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(frame->SetPixelFormat(&format)) || !::IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        return std::string();
    const UINT stride = static_cast<UINT>(width) * 3;
    std::vector<BYTE> pixels(static_cast<size_t>(stride) * height);
    const int side = std::max(4, height / 10);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool square = x >= marker && x < marker + side && y >= 4 && y < 4 + side;
            BYTE* p = &pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
            p[0] = square ? 255 : GetBValue(colour);
            p[1] = square ? 255 : GetGValue(colour);
            p[2] = square ? 255 : GetRValue(colour);
        }
    if (FAILED(frame->WritePixels(height, stride, static_cast<UINT>(pixels.size()), pixels.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return std::string();
    HGLOBAL memory = nullptr;
    if (FAILED(::GetHGlobalFromStream(stream.get(), &memory))) return std::string();
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return std::string();
    const void* bytes = ::GlobalLock(memory);
    if (!bytes) return std::string();
    std::string jpeg(static_cast<const char*>(bytes), static_cast<size_t>(stat.cbSize.QuadPart));
    ::GlobalUnlock(memory);
    return jpeg;
}

std::string MjpegPart(const std::string& jpeg, const std::string& boundary, bool withLength) {
    std::string part = "--" + boundary + "\r\nContent-Type: image/jpeg\r\n";
    if (withLength) part += "Content-Length: " + std::to_string(jpeg.size()) + "\r\n";
    return part + "\r\n" + jpeg + "\r\n";
}

CMjpegFeed::CMjpegFeed(std::vector<std::string> jpegs, DWORD intervalMs) : m_state(std::make_shared<State>()) {
    m_state->jpegs = std::move(jpegs);
    m_state->intervalMs = intervalMs;
    m_state->gate.reset(::CreateSemaphoreW(nullptr, 0, 1 << 20, nullptr));
}

void CMjpegFeed::Release(LONG frames) const { ::ReleaseSemaphore(m_state->gate.get(), frames, nullptr); }

HttpReply CMjpegFeed::Reply(const Connection& connection) const {
    HttpReply reply;
    reply.contentType = std::string("multipart/x-mixed-replace; boundary=") + kBoundary;
    reply.headers.emplace_back("Cache-Control", "no-cache");
    const std::shared_ptr<State> state = m_state;
    reply.stream = [state, connection](const HttpReply::StreamWriter& write, HANDLE stopping) {
        ++state->open;
        const ULONGLONG start = ::GetTickCount64();
        for (size_t index = 0;; ++index) {
            const std::string part = MjpegPart(state->jpegs[index % state->jpegs.size()], kBoundary);
            if (connection.frames != 0 && index == connection.frames) {
                if (connection.cutBytes) write(part.data(), std::min(connection.cutBytes, part.size()));
                if (connection.stallAfter) ::WaitForSingleObject(stopping, INFINITE);
                break;
            }
            if (connection.gated) {
                const HANDLE either[] = {state->gate.get(), stopping};
                if (::WaitForMultipleObjects(2, either, FALSE, INFINITE) != WAIT_OBJECT_0) break;
            } else if (index > 0) {
                // On an absolute schedule, so the pace does not drift.
                const ULONGLONG due = start + static_cast<ULONGLONG>(index) * state->intervalMs;
                const ULONGLONG now = ::GetTickCount64();
                if (due > now && ::WaitForSingleObject(stopping, static_cast<DWORD>(due - now)) == WAIT_OBJECT_0)
                    break;
            }
            if (!write(part.data(), part.size())) break;
            ++state->sent;
        }
        --state->open;
    };
    return reply;
}

}  // namespace vexa::test
