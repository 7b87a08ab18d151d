// Reading the editor's texts and asks from a keeper's standard input.
#include "clipboard/keeperlink/editorinput.h"

#include "clipboard/keeperlink/protocol.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <unistd.h>
#include <utility>

// Drains standard input without blocking and splits it at NUL bytes into asks and texts. A piece
// that a read cuts short waits in `pending` for the next one. Each text overwrites `latest`, while
// the queue keeps its place among the asks.
bool EditorInput::read()
{
    while (open) {
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0)
            return true;
        char bytes[4096];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) {
            end();
            break;
        }
        for (const char byte : std::string_view(bytes, static_cast<std::size_t>(count))) {
            if (byte != '\0') {
                pending.push_back(byte);
            } else if (pending == KeeperProtocol::AskOthers) {
                pending.clear();
                messages.push_back(Message::Ask);
            } else {
                latest = std::exchange(pending, {});
                // Text, Text, Ask, Text queues as Text, Ask, Text.
                if (messages.empty() || messages.back() != Message::Text)
                    messages.push_back(Message::Text);
            }
        }
        if (pending.size() > KeeperProtocol::MaxTextBytes)
            return false;
    }
    return true;
}

bool EditorInput::readToEnd()
{
    while (open) {
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        // An interrupted wait falls through to read(), which polls again itself.
        if ((::poll(&ready, 1, -1) < 0 && errno != EINTR) || !read())
            return false;
    }
    return true;
}

int EditorInput::descriptor() const
{
    return open ? STDIN_FILENO : -1;
}

std::vector<EditorInput::Message> EditorInput::takeMessages()
{
    return std::exchange(messages, {});
}

void EditorInput::end()
{
    if (!open)
        return;
    open = false;
    // An unterminated piece becomes the latest text but queues no message.
    if (!pending.empty())
        latest = std::exchange(pending, {});
    // Descriptor 0 stays occupied, so no later open can be given that number.
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
    }
}
