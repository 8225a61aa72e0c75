#pragma once

#include <QEvent>

#include <string>

// Carries the absolute path (the file system's bytes) of a comic to the main window. Always sent
// synchronously, so the comic is open when the send returns.
class ComicLaunchEvent : public QEvent {
public:
    // Registered with the toolkit during static initialisation.
    static const int Event;

    explicit ComicLaunchEvent(const char* path);
    ~ComicLaunchEvent() override;

    std::string Path() const { return _path; }

private:
    std::string _path;
};
