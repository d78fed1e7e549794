// xdnd-drop: a minimal X drag-and-drop source for tests of the real program.
//   xdnd-drop drop TITLE URI...   drops the URIs (text/uri-list) onto the centre of
//                                 the window titled TITLE
//   xdnd-drop geometry TITLE      prints that window's WxH+X+Y in root coordinates
//   xdnd-drop focus TITLE         gives that window the keyboard focus
// Waits up to 10 s for the window. Exit status 0 when the target accepted the drop.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/select.h>
#include <thread>

namespace {

// Bounds both the wait for the window and the wait for the target's answers in Drop.
constexpr auto TIMEOUT = std::chrono::seconds(10);

// Set once in main before any other function here uses it.
Display* display;

// Windows of programs that are ending vanish while the tree is walked: skip them
// instead of letting Xlib's default handler end this program.
int IgnoreVanishedWindow(Display*, XErrorEvent* error)
{
    // Returning 0 ignores the error for these codes. Any other X error is printed and ends the
    // program with status 1.
    if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch)
        return 0;
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "xdnd-drop: X error: %s\n", text);
    std::exit(1);
}

// With False the atom is created if it does not yet exist, so the call never returns None for
// these names.
Atom atom(const char* name)
{
    return XInternAtom(display, name, False);
}

// Tries _NET_WM_NAME, then WM_NAME, and the first non-empty value wins. The length 1024 is counted
// in 32-bit units. For 8-bit string properties count is the byte count. Returns an empty string
// when neither property gives a title.
std::string WindowTitle(Window window)
{
    Atom type;
    int format;
    unsigned long count, rest;
    unsigned char* data = nullptr;
    for (Atom property : {atom("_NET_WM_NAME"), XA_WM_NAME}) {
        if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                               &rest, &data) == Success && data) {
            std::string title(reinterpret_cast<char*>(data), count);
            XFree(data);
            if (!title.empty())
                return title;
        }
    }
    return {};
}

bool Viewable(Window window)
{
    XWindowAttributes attributes;
    // A failed query counts as not viewable.
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Depth-first, so that a window framed by a window manager is found too.
std::optional<Window> FindWindow(Window parent, const std::string& title)
{
    Window root, parentOut, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    // XQueryTree lists children bottom to top, so walking from the last child finds the topmost
    // match first. A child that is not viewable or has another title is still searched below,
    // where a managed program's own window can sit.
    for (unsigned i = count; i-- > 0 && !found;) {
        if (Viewable(children[i]) && WindowTitle(children[i]) == title)
            found = children[i];
        else
            found = FindWindow(children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

std::optional<Window> WaitForWindow(const std::string& title)
{
    const auto deadline = std::chrono::steady_clock::now() + TIMEOUT;
    while (std::chrono::steady_clock::now() < deadline) {
        // The tree is searched again on each round because the window may appear only after the
        // program starts.
        if (auto window = FindWindow(DefaultRootWindow(display), title))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

struct TRect {
    int x, y;
    unsigned width, height;
};

// XGetGeometry gives x and y relative to the parent; XTranslateCoordinates then replaces them with
// the window's origin in root coordinates.
TRect RootGeometry(Window window)
{
    Window root, child;
    int x, y;
    unsigned width, height, border, depth;
    XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
    XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    return {x, y, width, height};
}

// Format 32 carries five longs. By XDND convention, l0 names the source window.
void SendXdnd(Window target, const char* message, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = atom(message);
    event.xclient.format = 32;
    long data[5] = {l0, l1, l2, l3, l4};
    std::memcpy(event.xclient.data.l, data, sizeof data);
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// Sleeps in select for at most 50 ms per round, so the deadline is checked even when no traffic
// arrives. Returns false once the deadline has passed with nothing queued.
bool NextEvent(XEvent& event, std::chrono::steady_clock::time_point deadline)
{
    while (!XPending(display)) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        timeval wait{0, 50000};
        select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &wait);
    }
    XNextEvent(display, &event);
    return true;
}

// Only a request for text/uri-list is given data. Any other target gets property None, which
// refuses it. A requestor that names no property gets the data under the target's name.
void AnswerSelectionRequest(const XSelectionRequestEvent& request, const std::string& uriList)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.target == atom("text/uri-list")) {
        const Atom property = request.property != None ? request.property : request.target;
        XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uriList.data()), int(uriList.size()));
        reply.xselection.property = property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

int Drop(Window target, const std::string& uriList)
{
    // A 1x1 window owns XdndSelection, so the target's selection requests come to this client.
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atom("XdndSelection"), source, CurrentTime);
    const TRect rect = RootGeometry(target);
    // Packs x into the high 16 bits and y into the low 16 bits. For example, a 400x300 window at
    // 100,50 has its centre at 300,200, which gives (300<<16)|200.
    const long position = (long(rect.x + int(rect.width) / 2) << 16) | long(rect.y + int(rect.height) / 2);

    // 5L << 24 puts version 5 in the top byte. The list bit stays clear because the one type is
    // given in l2.
    SendXdnd(target, "XdndEnter", long(source), 5L << 24, long(atom("text/uri-list")), 0, 0);
    SendXdnd(target, "XdndPosition", long(source), 0, position, CurrentTime, long(atom("XdndActionCopy")));

    const auto deadline = std::chrono::steady_clock::now() + TIMEOUT;
    XEvent event;
    while (NextEvent(event, deadline)) {
        if (event.type == SelectionRequest) {
            AnswerSelectionRequest(event.xselectionrequest, uriList);
        } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")) {
            // Bit 0 of l1 in XdndStatus says whether the target will accept. On refusal, XdndLeave
            // ends the drag and the status is 2.
            if (!(event.xclient.data.l[1] & 1)) {
                SendXdnd(target, "XdndLeave", long(source), 0, 0, 0, 0);
                std::fprintf(stderr, "xdnd-drop: the target refused the drag\n");
                return 2;
            }
            // Drop is sent after each accepting status. Selection requests that follow are
            // answered in the same loop.
            SendXdnd(target, "XdndDrop", long(source), 0, CurrentTime, 0, 0);
        } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished")) {
            // The result is 0 if XdndFinished reports acceptance and 2 if not; status 1 is
            // reserved for no answer before TIMEOUT.
            const bool accepted = event.xclient.data.l[1] & 1;
            if (!accepted)
                std::fprintf(stderr, "xdnd-drop: the target did not accept the drop\n");
            return accepted ? 0 : 2;
        }
    }
    std::fprintf(stderr, "xdnd-drop: no answer from the target\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // mode stays empty unless there is at least a mode and a title, so short argument lists fall
    // through to the usage message.
    const std::string mode = argc > 2 ? argv[1] : "";
    // Geometry and focus take exactly a title; drop needs at least one URI. Status 64 is the usual
    // usage-error code.
    if (!((mode == "geometry" || mode == "focus") && argc == 3) && !(mode == "drop" && argc > 3)) {
        std::fprintf(stderr, "usage: xdnd-drop drop TITLE URI... | xdnd-drop geometry TITLE | xdnd-drop focus TITLE\n");
        return 64;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xdnd-drop: cannot open the display\n");
        return 1;
    }
    // Installed before the tree walk, where vanished windows would otherwise end the program.
    XSetErrorHandler(IgnoreVanishedWindow);
    const auto target = WaitForWindow(argv[2]);
    if (!target) {
        std::fprintf(stderr, "xdnd-drop: no window titled \"%s\"\n", argv[2]);
        return 1;
    }
    if (mode == "focus") {
        // As a window manager gives the keyboard to a window the user clicked.
        XSetInputFocus(display, *target, RevertToParent, CurrentTime);
        // XSync makes sure the server has handled the focus request before the program exits.
        XSync(display, False);
        return 0;
    }
    if (mode == "geometry") {
        const TRect rect = RootGeometry(*target);
        std::printf("%ux%u+%d+%d\n", rect.width, rect.height, rect.x, rect.y);
        return 0;
    }
    std::string uriList;
    // A text/uri-list line ends with CRLF, including the last one.
    for (int i = 3; i < argc; ++i)
        uriList += std::string(argv[i]) + "\r\n";
    return Drop(*target, uriList);
}
