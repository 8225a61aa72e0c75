#include "window/ComicOpenReport.h"

#include "common/UserDialogs.h"
#include "window/ComicProbe.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

ComicOpenReport::ComicOpenReport(QWidget* parent, const ComicProbe* probe)
    : QObject(parent), _parent(parent), _probe(probe) {
    connect(probe, &ComicProbe::Settled, this, &ComicOpenReport::TellWhenIdle);
}

void ComicOpenReport::Fail(const std::string& path, const QString& reason) {
    _failures.push_back({QString::fromStdString(path), reason});
    // Once control is back in the event loop, the rest of the request has been asked for.
    if (!_scheduled) {
        _scheduled = true;
        QTimer::singleShot(0, this, [this] {
            _scheduled = false;
            TellWhenIdle();
        });
    }
}

void ComicOpenReport::TellWhenIdle() {
    if (_failures.empty() || _probe->Busy())
        return;
    // Failures of a request made while the box is up go into a box of their own.
    const std::vector<Failure> failures = std::move(_failures);
    _failures.clear();
    UserDialogs::MessageRequest request;
    request.parent = _parent;
    request.icon = QMessageBox::Critical;
    request.title = tr("Open");
    Describe(failures, &request.text, &request.informativeText);
    request.buttons = QMessageBox::Ok;
    UserDialogs::ShowMessage(request);
}

void ComicOpenReport::Describe(const std::vector<Failure>& failures, QString* text, QString* details) {
    // File names are short; two alike from different folders are told by their paths.
    const auto shown = [&failures](const Failure& failure) {
        const QString name = QFileInfo(failure.path).fileName();
        const bool alike = std::any_of(failures.begin(), failures.end(), [&](const Failure& other) {
            return other.path != failure.path && QFileInfo(other.path).fileName() == name;
        });
        return alike || name.isEmpty() ? failure.path : name;
    };
    if (failures.size() == 1) {
        *text = tr("Could not open “%1”.").arg(shown(failures.front()));
        *details = failures.front().reason;
        return;
    }
    *text = tr("%1 comics could not be opened.").arg(failures.size());
    QStringList lines;
    for (const Failure& failure : failures)
        lines.append(tr("%1: %2").arg(shown(failure), failure.reason));
    *details = lines.join('\n');
}
