// Feeds arbitrary bytes, as the recorder simulator would send them, to the
// client side of the wire protocol the two SDK stand-ins share: the socket's
// message framing, then every message read the way the stand-ins read it (a
// login reply, an open reply, frames), and the frames of an opened stream
// written into the Dahua stand-in's frame container as it hands them to its
// data callback.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "DhDavWriter.h"
#include "devicewire/WireProtocol.h"
#include "devicewire/WireSocket.h"

using namespace devicewire;

namespace {

void ReadLoginReply(const WireMessage& msg) {
    WireReader r(msg.payload);
    r.U32();
    std::vector<uint8_t> token = r.Block();
    r.U32();
    r.U32();
    if (!r.Failed() && token.size() > msg.payload.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    // The whole input fits the socket's buffer at libFuzzer's sizes; the
    // writing end is closed, so the reader meets the end of the bytes.
    int sendBuffer = static_cast<int>(size) + 4096;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::close(fds[1]);

    WireSocket socket(fds[0]);
    DhDavWriter writer;
    WireMessage msg;
    while (socket.Receive(msg, 1000) == 0) {
        switch (msg.type) {
        case WIRE_LOGIN_REPLY:
            ReadLoginReply(msg);
            break;
        case WIRE_OPEN_REPLY: {
            const WireOpenReply reply = ParseOpenReply(msg);
            if (reply.result == WIRE_OK && !writer.IsOpen()) writer.Open(reply);
            break;
        }
        default: {
            WireFrame frame;
            if (ParseFrame(msg, frame)) {
                if (frame.data + frame.size != msg.payload.data() + msg.payload.size()) __builtin_trap();
                if (writer.IsOpen()) writer.Write(frame);
            }
            break;
        }
        }
    }
    if (writer.IsOpen()) writer.Finish();
    writer.Take();
    return 0;
}
