#pragma once
// A local peer (Qt's connection) as the relay's endpoint meets it, in the daemon's place: its
// authentication answered at once (EXTERNAL only; the peer's credentials were checked as it
// connected), then its Hello taken. The Hello is answered by the caller, from the daemon's name
// for the connection, once there is one. Never waits; its bounds are the caller's.
#include <poll.h>

#include <cstdint>
#include <string>

#include "system/relay/RelaySocket.h"

namespace korvel::ecs::relay {

class PeerHandshake
{
public:
    enum class State { Authenticating, Greeting, HelloCame, Failed };

    // `guid`: the server's guid the authentication's OK gives.
    PeerHandshake(int fd, std::string guid) : m_fd(fd), m_guid(std::move(guid)) {}
    ~PeerHandshake() { closeFd(m_fd); }
    PeerHandshake(const PeerHandshake&) = delete;
    PeerHandshake& operator=(const PeerHandshake&) = delete;

    State state() const { return m_state; }
    int fd() const { return m_fd; }
    short events() const;
    void onEvents(short revents);

    // What the connection hands on once Hello has come and is answered: the socket, what waits
    // to go to the peer (ending with the answer to Hello) and what the peer sent behind its Hello,
    // for the daemon.
    struct Greeted
    {
        int fd = -1;
        std::string toPeer;
        std::string fromPeer;
    };
    Greeted answerHello(const std::string& uniqueName);

private:
    void line(const std::string& text);
    void takeHello();
    void flush();
    void fail();

    int m_fd;
    const std::string m_guid;
    State m_state = State::Authenticating;
    std::string m_in;
    std::string m_out;
    bool m_saidNul = false;
    bool m_authenticated = false;
    int m_lines = 0;
    uint32_t m_helloSerial = 0;
};

}  // namespace korvel::ecs::relay
