/*
 * Carries a path, which must not be null, as its own copy inside a Qt event.
 */
#pragma once

#include <QEvent>

#include <string>

class ComicLaunchEvent : public QEvent {
public:
    static const int Event;
    explicit ComicLaunchEvent(const char* path) : QEvent(static_cast<QEvent::Type>(Event)), _path(path) {}
    std::string Path() const { return _path; }

private:
    std::string _path;
};
