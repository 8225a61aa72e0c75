#pragma once

#include <QObject>
#include <QString>

#include <string>
#include <vector>

class ComicProbe;
class QWidget;

// Tells what could not be opened in one box once a request is over, naming each file
// with its reason. A request is everything asked for before the window is idle again:
// the files of one command line, drop or Open dialog come together, however long each
// takes to be listed, instead of as a chain of boxes.
class ComicOpenReport : public QObject {
    Q_OBJECT
public:
    struct Failure {
        QString path;
        QString reason; // translated
    };

    // The box waits while `probe` still lists comics asked for.
    ComicOpenReport(QWidget* parent, const ComicProbe* probe);

    void Fail(const std::string& path, const QString& reason);
    // True while a failure is still to be told.
    bool Pending() const { return !_failures.empty(); }

    // The text and the list, one file a line, of the box telling `failures`.
    static void Describe(const std::vector<Failure>& failures, QString* text, QString* details);

private:
    void TellWhenIdle();

    QWidget* _parent;
    const ComicProbe* _probe;
    std::vector<Failure> _failures;
    bool _scheduled = false;
};
