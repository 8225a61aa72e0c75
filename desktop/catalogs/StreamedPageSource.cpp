#include "StreamedPageSource.h"

#include "CatalogClient.h"

#include <QTimer>

StreamedPageSource::StreamedPageSource(CatalogClient* client, const Velloran::CatalogPageStream& stream, int readAhead,
                                       QObject* parent)
    : QObject(parent), _client(client), _stream(stream), _readAhead(readAhead) {
    connect(_client, &CatalogClient::ImageReady, this, &StreamedPageSource::Received);
    connect(_client, &CatalogClient::Failed, this, &StreamedPageSource::Refused);
}

int StreamedPageSource::WidthStep(int width) {
    constexpr int step = 256;
    return qMax(step, (width + step - 1) / step * step);
}

void StreamedPageSource::RequestPage(int index, int width) {
    if (index < 0 || index >= _stream.pageCount) {
        QTimer::singleShot(0, this, [this, index] {
            emit PageFailed(index, QStringLiteral("This comic has no page %1.").arg(index + 1));
        });
        return;
    }
    width = WidthStep(width);
    // Pages out of reach of this one are no longer worth their transfer.
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->index < index - 1 || it->index > index + _readAhead) {
            _client->Cancel(it.key());
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _held.begin(); it != _held.end();)
        it = (it.key() < index - _readAhead || it.key() > index + _readAhead) ? _held.erase(it) : std::next(it);

    Fetch(index, width, true);
    for (int next = index + 1; next <= index + _readAhead && next < _stream.pageCount; ++next)
        Fetch(next, width, false);
}

void StreamedPageSource::Fetch(int index, int width, bool wanted) {
    const auto held = _held.constFind(index);
    if (held != _held.cend() && held->width >= width) {
        if (wanted) {
            const QImage image = held->image;
            QTimer::singleShot(0, this, [this, index, image] { emit PageReady(index, image); });
        }
        return;
    }
    for (Pending& pending : _pending) {
        if (pending.index == index && pending.width >= width) {
            pending.wanted = pending.wanted || wanted;
            return;
        }
    }
    const QUrl address(QString::fromStdString(_stream.PageAddress(index, width)));
    _pending.insert(_client->FetchImage(address), {index, width, wanted});
}

void StreamedPageSource::Received(int request, const QImage& image) {
    const auto found = _pending.constFind(request);
    if (found == _pending.cend())
        return;
    const Pending pending = *found;
    _pending.erase(found);
    _held.insert(pending.index, {image, pending.width});
    if (pending.wanted)
        emit PageReady(pending.index, image);
}

void StreamedPageSource::Refused(int request, const QString& message) {
    const auto found = _pending.constFind(request);
    if (found == _pending.cend())
        return;
    const Pending pending = *found;
    _pending.erase(found);
    if (pending.wanted)
        emit PageFailed(pending.index, message);
}
