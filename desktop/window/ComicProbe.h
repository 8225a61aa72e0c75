#pragma once

#include "ComicInfo.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <string>

class QWidget;

// Lists a comic once before its tab opens: asks for its password where it needs one
// and reads its ComicInfo.xml. Comics asked for are probed one after another, in
// order, on a worker; only a comic that wants a password is prompted for (and read
// again) on the interface thread.
class ComicProbe : public QObject {
    Q_OBJECT
public:
    using Ready = std::function<void(const std::string& path, const Velloran::ComicInfo& info)>;
    using Failed = std::function<void(const QString& failure)>;

    // `ready` and `failed` are called on the interface thread, once per request.
    ComicProbe(QWidget* parent, Ready ready, Failed failed);

    void Request(const std::string& path);
    // True while a comic asked for has not been answered yet.
    bool Busy() const { return _running || !_waiting.empty(); }

    // The same probe, whole, on the calling thread. False, with the reason in
    // `failure`, when the comic cannot be listed or the user gave up on the password.
    static bool Probe(QWidget* parent, const std::string& path, Velloran::ComicInfo& info, QString& failure);

private:
    struct Outcome {
        bool locked = false;
        bool failed = false;
        std::string failure; // untranslated
        Velloran::ComicInfo info;
    };

    // Lists the comic and reads its information; throws EncryptedComicException while
    // a password is missing, and what the readers throw for a comic that cannot be listed.
    static void Read(const std::string& path, Velloran::ComicInfo& info);
    static Outcome Examine(const std::string& path);
    void StartNext();
    void Answer(const std::string& path, const Outcome& outcome);

    QWidget* _parent;
    Ready _ready;
    Failed _failed;
    std::deque<std::string> _waiting;
    bool _running = false;
};
