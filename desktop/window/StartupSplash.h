#pragma once

#include <QPointer>
#include <QSplashScreen>

#include <functional>

class QEventLoop;

// The picture on screen while the window is made. The toolkit's splash screen polls for
// being mapped, sleeping ten milliseconds between looks, both when it is shown and when
// it finishes on a window; this one waits on the window system's events instead, so the
// window is built, and later painted, as soon as the screen allows.
class StartupSplash : public QSplashScreen {
public:
    explicit StartupSplash(const QPixmap& picture);

    // Returns once the picture is painted, or after a second without an answer (no window
    // manager, or one that never maps it), having then processed pending events once.
    void ShowPainted();
    // Closes the splash when `window` is first on screen, then calls `then`: the first
    // frame is not kept waiting for what comes after it.
    void FinishOn(QWidget& window, std::function<void()> then);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Finish();

    bool _painted = false;
    QEventLoop* _waitForPaint = nullptr;
    QPointer<QWidget> _window;
    std::function<void()> _then;
};
