#pragma once

// Small helpers for tests that drive the page view and its widget: pages with a marked
// corner, and mouse and key events sent as the window system would send them.

#include "reading/ComicView.h"
#include "EventLoopWait.h"
#include "TestArchive.h"
#include "TestImages.h"

#include <QApplication>
#include <QBuffer>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <ostream>
#include <string>
#include <vector>

// Readable colours in test failures.
inline void PrintTo(const QColor& color, std::ostream* out) { *out << color.name(QColor::HexArgb).toStdString(); }

namespace TestSupport {

// PNG bytes of a page filled with `fill` whose top-left `cornerSize` square is `corner`.
inline QByteArray MarkedPageBytes(int width, int height, const QColor& fill, const QColor& corner, int cornerSize) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    painter.fillRect(0, 0, cornerSize, cornerSize, corner);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// PNG bytes of a page of `fill` inside a white frame `frame` pixels wide.
inline QByteArray FramedPageBytes(int width, int height, int frame, const QColor& fill) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(frame, frame, width - 2 * frame, height - 2 * frame, fill);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline void SendMouse(QGraphicsView& view, QEvent::Type type, const QPoint& position, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QWidget* viewport = view.viewport();
    QMouseEvent event(type, QPointF(position), QPointF(viewport->mapToGlobal(position)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// A press and a release at the same place: a click without movement.
inline void Click(QGraphicsView& view, const QPoint& position, Qt::MouseButton button = Qt::LeftButton) {
    SendMouse(view, QEvent::MouseButtonPress, position, button, button);
    SendMouse(view, QEvent::MouseButtonRelease, position, button, Qt::NoButton);
}

inline void MoveMouse(QGraphicsView& view, const QPoint& position) {
    SendMouse(view, QEvent::MouseMove, position, Qt::NoButton, Qt::NoButton);
}

inline void PressKey(QWidget& widget, int key, const QString& text = QString(),
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &event);
}

// Pages load in the background: waits until the view shows its target page and has
// nothing left to read.
inline bool WaitSettled(ComicView& view) {
    return ProcessEventsUntil([&view] { return view.Settled(); });
}

// What the viewport shows right now.
inline QImage GrabViewport(QGraphicsView& view) { return view.viewport()->grab().toImage(); }

} // namespace TestSupport
