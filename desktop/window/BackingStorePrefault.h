#pragma once

class QThreadPool;
class QWidget;

// A window's first frame writes its whole backing store, and faulting that memory in a
// page at a time costs the interface thread more than the painting: about 2,000 faults
// for a full-screen window. Made ahead at the largest size the window takes on its
// screen, the store keeps its memory when the window then comes to its own size (the
// platform reuses a buffer down to half its size), and a worker maps the pages in while
// the window system maps and places the window.
class BackingStorePrefault {
public:
    // Before `window` is first shown. Does nothing where the store is not a picture in
    // memory, or the window has no screen.
    static void Start(QWidget& window, QThreadPool& pool);
};
