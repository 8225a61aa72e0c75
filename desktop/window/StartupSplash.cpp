#include "window/StartupSplash.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace {

// As long as the toolkit's own splash waits for a window manager.
constexpr int MappingWaitMs = 1000;

} // namespace

StartupSplash::StartupSplash(const QPixmap& picture) : QSplashScreen(picture) {}

void StartupSplash::ShowPainted() {
    show();
    if (!_painted) {
        QEventLoop wait;
        _waitForPaint = &wait;
        QTimer::singleShot(MappingWaitMs, &wait, &QEventLoop::quit);
        wait.exec();
        _waitForPaint = nullptr;
    }
    QApplication::processEvents();
}

void StartupSplash::FinishOn(QWidget& window, std::function<void()> then) {
    _window = &window;
    _then = std::move(then);
    if (!window.windowHandle())
        window.createWinId();
    if (window.windowHandle()->isExposed()) {
        QMetaObject::invokeMethod(this, &StartupSplash::Finish, Qt::QueuedConnection);
        return;
    }
    window.windowHandle()->installEventFilter(this);
    QTimer::singleShot(MappingWaitMs, this, &StartupSplash::Finish);
}

bool StartupSplash::event(QEvent* event) {
    // Shown, the base class would poll until mapped; the paint below ends the wait instead.
    if (event->type() == QEvent::Show)
        return QWidget::event(event);
    const bool handled = QSplashScreen::event(event);
    if (event->type() == QEvent::Paint) {
        _painted = true;
        if (_waitForPaint)
            _waitForPaint->quit();
    }
    return handled;
}

// Queued, so the window's first frame, painted as this expose is delivered, comes first.
bool StartupSplash::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && _window && watched == _window->windowHandle() &&
        _window->windowHandle()->isExposed())
        QMetaObject::invokeMethod(this, &StartupSplash::Finish, Qt::QueuedConnection);
    return QSplashScreen::eventFilter(watched, event);
}

void StartupSplash::Finish() {
    if (!_then)
        return;
    if (_window && _window->windowHandle())
        _window->windowHandle()->removeEventFilter(this);
    close();
    std::exchange(_then, nullptr)();
}
