// Motion JPEG streams for tests: JPEG pictures made with the system's
// imaging component, and a feed that a loopback test server streams as
// multipart/x-mixed-replace, frame by frame at a set pace or one frame per
// release of the test, with faults (a connection cut inside a frame, a
// stream that stalls).
#pragma once

#include "framework/Handles.h"
#include "tests/support/HttpTestServer.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vexa::test {

// A baseline JPEG of width x height in `colour`, with a white square of a
// tenth of the height whose left edge is at `marker` pixels: pictures that
// differ frame by frame. Empty when the imaging component fails. The
// calling thread must have entered COM.
std::string MakeTestJpeg(int width, int height, COLORREF colour, int marker);

// One part of a stream: the delimiter line, its headers and the picture.
std::string MjpegPart(const std::string& jpeg, const std::string& boundary, bool withLength = true);

// How one connection of a feed goes.
struct MjpegConnection {
    size_t frames = 0;        // frames sent before the connection closes (0: until the client goes)
    size_t cutBytes = 0;      // then this many bytes of the next part, then the close
    bool gated = false;       // each frame waits for Release() (or the server's stop)
    bool stallAfter = false;  // after `frames`, hold the connection open without a byte until the server stops
};

class CMjpegFeed {
public:
    static constexpr char kBoundary[] = "vexatestframe";

    // Frames are sent in turn, `intervalMs` apart, looping over `jpegs`.
    explicit CMjpegFeed(std::vector<std::string> jpegs, DWORD intervalMs = 40);

    using Connection = MjpegConnection;
    // The answer for one connection.
    HttpReply Reply(const Connection& connection = Connection()) const;

    // Lets `frames` more frames of gated connections go.
    void Release(LONG frames) const;
    long FramesSent() const noexcept { return m_state->sent.load(); }
    int OpenStreams() const noexcept { return m_state->open.load(); }
    const std::vector<std::string>& Jpegs() const noexcept { return m_state->jpegs; }

private:
    struct State {
        std::vector<std::string> jpegs;
        DWORD intervalMs = 40;
        std::atomic<long> sent{0};
        std::atomic<int> open{0};
        UniqueHandle gate;  // semaphore: one count per released frame
    };
    std::shared_ptr<State> m_state;
};

}  // namespace vexa::test
