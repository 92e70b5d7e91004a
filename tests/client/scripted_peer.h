// A peer in the test process on 127.0.0.1 that takes one connection and
// runs a script against the client.
#pragma once

#include "loopback_port.h"

#include <winsock2.h>

#include <functional>
#include <string>

// A one-connection peer on 127.0.0.1 that runs a script against the client.
class ScriptedPeer {
public:
    using Script = std::function<void(SOCKET)>;
    explicit ScriptedPeer(Script script) : script_(std::move(script))
    {
        listener_ = loopbackListener(1, port_);
        thread_ = CreateThread(nullptr, 1 << 20, run, this, 0, nullptr);
    }
    ~ScriptedPeer()
    {
        finished();
        CloseHandle(thread_);
        closesocket(listener_);
    }
    int port() const { return port_; }
    // Waits for the script to end.
    bool finished() { return WaitForSingleObject(thread_, 10000) == WAIT_OBJECT_0; }

private:
    static DWORD WINAPI run(LPVOID p)
    {
        auto* self = static_cast<ScriptedPeer*>(p);
        SOCKET s = accept(self->listener_, nullptr, nullptr);
        if (s != INVALID_SOCKET) {
            self->script_(s);
            closesocket(s);
        }
        return 0;
    }
    Script script_;
    SOCKET listener_;
    HANDLE thread_;
    int port_ = 0;
};

// false when the connection would not take it all.
inline bool sendAll(SOCKET s, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        int n = send(s, text.data() + done, static_cast<int>(text.size() - done), 0);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

