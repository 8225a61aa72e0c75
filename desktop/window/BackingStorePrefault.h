#pragma once

#include <QObject>

#include <memory>

class QThreadPool;
class QWidget;

// A window's first frame writes its whole backing store, and the first touch of that
// memory costs the interface thread more than the painting: about 2,000 page faults for
// a full-screen window, and on a virtual machine a further trap per page at its first
// write even once the kernel has mapped it. Made ahead at the largest size the window
// takes on its screen, the store keeps its memory when the window then comes to its own
// size (the platform reuses a buffer down to half its size), and a worker maps the pages
// in and touches each while the window system maps and places the window. The toolkit
// neither paints nor resizes the store until the window's first expose; that event, or
// the window going first, stops the worker, so nothing touches a buffer the toolkit may
// then free. (A window whose flags or parent change before its first frame would lose its
// store too, unseen here: the main window's never do.)
class BackingStorePrefault : public QObject {
public:
    // Before `window` is first shown. Does nothing where the store is not a picture in
    // memory, or the window has no screen.
    static void Start(QWidget& window, QThreadPool& pool);

    ~BackingStorePrefault() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Touch;

    BackingStorePrefault(QWidget& window, std::shared_ptr<Touch> touch);
    // Returns once the worker will touch nothing more: at once when it has not begun,
    // else after the few pages it is on.
    void Stop();

    std::shared_ptr<Touch> _touch;
};
